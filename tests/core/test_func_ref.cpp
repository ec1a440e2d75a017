#include "core/func_ref.h"

#include "core/class_db.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FrTarget : public Object {
	ZVCLASS(FrTarget, Object);

public:
	int sum(int p_a, int p_b) { return p_a + p_b; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("sum", "a", "b"), &FrTarget::sum);
	}
};

Variant call_func(FuncRef *p_ref, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return p_ref->call_func(ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error);
}

} // namespace

TEST(FuncRef, CallsTheMethodWithTheArgumentsUnchanged) {
	Ref<FuncRef> ref = memnew(FuncRef);
	FrTarget *target = memnew(FrTarget);
	ref->set_instance(target);
	ref->set_function("sum");

	Variant::CallError ce;
	EXPECT_EQ(int(call_func(ref.ptr(), { 2, 3 }, ce)), 5);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	// A mismatch comes from the method's own call.
	call_func(ref.ptr(), { 2, 3, 4 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 2);
	ref->set_function("missing");
	call_func(ref.ptr(), {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	memdelete(target);
}

TEST(FuncRef, FreedOrMissingObjectGivesInstanceIsNullSilently) {
	Ref<FuncRef> ref = memnew(FuncRef);
	ref->set_function("sum");
	ErrorCapture capture;
	Variant::CallError ce;
	EXPECT_EQ(call_func(ref.ptr(), { 1, 2 }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);

	FrTarget *target = memnew(FrTarget);
	ref->set_instance(target);
	memdelete(target);
	ce = Variant::CallError();
	EXPECT_EQ(call_func(ref.ptr(), { 1, 2 }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_TRUE(capture.empty());

	// Pointed at a new object, it works again.
	FrTarget *other = memnew(FrTarget);
	ref->set_instance(other);
	EXPECT_EQ(int(call_func(ref.ptr(), { 1, 2 }, ce)), 3);
	memdelete(other);
}

TEST(FuncRef, NullInstanceIsRefusedAndTheOldTargetStays) {
	Ref<FuncRef> ref = memnew(FuncRef);
	FrTarget *target = memnew(FrTarget);
	ref->set_instance(target);
	ref->set_function("sum");
	ErrorCapture capture;
	ref->set_instance(nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Parameter ' p_obj ' is null." }));
	Variant::CallError ce;
	EXPECT_EQ(int(call_func(ref.ptr(), { 4, 5 }, ce)), 9);
	memdelete(target);
}

TEST(FuncRef, DoesNotKeepAReferenceAlive) {
	Reference *counted = memnew(Reference);
	Ref<Reference> holder(counted);
	ObjectID id = counted->get_instance_id();
	Ref<FuncRef> ref = memnew(FuncRef);
	ref->set_instance(counted);
	ref->set_function("reference_get_count");
	EXPECT_EQ(counted->reference_get_count(), 1);
	holder.unref();
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(FuncRef, ScriptsReachItThroughTheClassDatabase) {
	ClassDB::register_class<FuncRef>();
	Object *made = ClassDB::instance("FuncRef");
	ASSERT_NE(made, nullptr);
	Ref<FuncRef> ref = Object::cast_to<FuncRef>(made);
	ASSERT_TRUE(ref.is_valid());
	FrTarget *target = memnew(FrTarget);
	ref->call("set_instance", target);
	ref->call("set_function", "sum");
	EXPECT_EQ(int(ref->call("call_func", 20, 22)), 42);

	MethodBind *call_func = ClassDB::get_method("FuncRef", "call_func");
	ASSERT_NE(call_func, nullptr);
	EXPECT_TRUE(call_func->is_vararg());
	EXPECT_EQ(call_func->get_argument_count(), 0);
	EXPECT_EQ(call_func->get_default_argument_count(), 0);
	memdelete(target);
}
