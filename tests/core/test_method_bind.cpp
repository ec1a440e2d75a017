#include "core/method_bind.h"

#include "core/class_db.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what its members received, so a test can tell whether and how a
// member ran.
class MbCalc : public Object {
	ZVCLASS(MbCalc, Object);

public:
	int calls = 0;
	int last_a = 0;
	int last_b = 0;
	Object *last_object = nullptr;
	Variant last_variant;
	String last_text;

	int add(int a, int b) {
		calls++;
		last_a = a;
		last_b = b;
		return a + b;
	}
	void take_object(Object *p_object) {
		calls++;
		last_object = p_object;
	}
	void take_calc(MbCalc *p_calc) {
		calls++;
		last_object = p_calc;
	}
	void take_variant(const Variant &p_value) {
		calls++;
		last_variant = p_value;
	}
	String type_name(Variant::Type p_type) const { return Variant::get_type_name(p_type); }
	Error echo_error(Error p_error) { return p_error; }
	MbCalc *self() { return this; }
	int64_t widen(int64_t p_a, uint64_t p_b) { return p_a + int64_t(p_b); }
	bool is_positive(int p_value) const { return p_value > 0; }
	String join(const StringName &p_name, const Vector<Variant> &p_values, Object *p_object) {
		calls++;
		last_object = p_object;
		return String(p_name) + ":" + itos(p_values.size());
	}
	int count_during(RefPtr p_ref) { return p_ref.is_null() ? -1 : p_ref.get_reference()->reference_get_count(); }
	RefPtr give(RefPtr p_ref) { return p_ref; }
	Ref<Reference> keep(const Ref<Reference> &p_ref) { return p_ref; }
	void kinds(bool, int64_t, uint64_t, float, StringName, IP_Address, Vector<Variant>, PoolVector<Face3>, RefPtr, Ref<Reference>, const Object *, const Variant &) {}

	Variant collect(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		calls++;
		last_a = p_argcount;
		Array values;
		for (int i = 0; i < p_argcount; i++) {
			values.push_back(*p_args[i]);
		}
		return values;
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &MbCalc::add, DEFVAL(5));
		ClassDB::bind_method(D_METHOD("take_object", "object"), &MbCalc::take_object);
		ClassDB::bind_method(D_METHOD("take_calc"), &MbCalc::take_calc);
		ClassDB::bind_method(D_METHOD("take_variant", "value"), &MbCalc::take_variant);
		ClassDB::bind_method(D_METHOD("type_name", "type"), &MbCalc::type_name);
		ClassDB::bind_method(D_METHOD("echo_error", "error"), &MbCalc::echo_error);
		ClassDB::bind_method(D_METHOD("self"), &MbCalc::self);
		ClassDB::bind_method(D_METHOD("widen", "a", "b"), &MbCalc::widen);
		ClassDB::bind_method(D_METHOD("keep", "ref"), &MbCalc::keep);
		MethodInfo collect_info("collect", PropertyInfo(Variant::STRING, "first"), PropertyInfo(Variant::INT, "second"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "collect", &MbCalc::collect, collect_info);
	}
};

MethodBind *calc_method(const char *p_name) {
	ClassDB::register_class<MbCalc>();
	return ClassDB::get_method("MbCalc", p_name);
}

Variant call_bind(MethodBind *p_bind, Object *p_object, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return p_bind->call(p_object, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error);
}

} // namespace

// --- Calls with Variants ---

TEST(MethodBind, CallChecksCountsAndTypesBeforeRunningTheMember) {
	MethodBind *add = calc_method("add");
	ASSERT_NE(add, nullptr);
	MbCalc calc;

	struct Case {
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		int result;
	};
	Dictionary not_an_int;
	const Case cases[] = {
		{ { 1, 2 }, Variant::CallError::CALL_OK, 0, 3 },
		{ { 1 }, Variant::CallError::CALL_OK, 0, 6 }, // b takes its default, 5
		{ { 1.9, true }, Variant::CallError::CALL_OK, 0, 2 }, // strict conversions
		{ { 1, "2" }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, 0 }, // text is not strict
		{ {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, 0 },
		{ { 1, 2, 3 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, 0 },
		{ { 1, not_an_int }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args.size());
		calc.calls = 0;
		Variant::CallError ce;
		ce.argument = -1;
		Variant ret = call_bind(add, &calc, c.args, ce);
		EXPECT_EQ(ce.error, c.error);
		if (c.error == Variant::CallError::CALL_OK) {
			EXPECT_EQ(int(ret), c.result);
			EXPECT_EQ(calc.calls, 1);
			continue;
		}
		EXPECT_EQ(ce.argument, c.argument);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(calc.calls, 0);
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(ce.expected, Variant::INT);
		}
	}
}

TEST(MethodBind, NullInstanceReportsAndFailsTheCall) {
	MethodBind *add = calc_method("add");
	ErrorCapture capture;
	Variant::CallError ce;
	Variant ret = call_bind(add, nullptr, { 1, 2 }, ce);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !instance ' is true. returned: Variant()");
	EXPECT_EQ(capture.errors[0].file, "core/method_bind.gen.inc");
}

TEST(MethodBind, NilPassesForObjectsAndAnythingForVariant) {
	MbCalc calc;
	Object other;
	Variant::CallError ce;

	calc.last_object = &calc;
	call_bind(calc_method("take_object"), &calc, { Variant() }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(calc.last_object, nullptr);

	call_bind(calc_method("take_object"), &calc, { Variant(&other) }, ce);
	EXPECT_EQ(calc.last_object, &other);

	// An object of another class arrives as null.
	call_bind(calc_method("take_calc"), &calc, { Variant(&other) }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(calc.last_object, nullptr);

	call_bind(calc_method("take_object"), &calc, { 3 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::OBJECT);

	const Variant values[] = { Variant(), 4, "text", Dictionary(), Variant(&other) };
	for (const Variant &v : values) {
		call_bind(calc_method("take_variant"), &calc, { v }, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(calc.last_variant == v);
	}
}

TEST(MethodBind, ResultsBecomeVariantsOfTheirType) {
	MbCalc calc;
	Variant::CallError ce;

	Variant name = call_bind(calc_method("type_name"), &calc, { int(Variant::VECTOR2) }, ce);
	EXPECT_EQ(str(name), "Vector2");
	Variant err = call_bind(calc_method("echo_error"), &calc, { int(ERR_BUSY) }, ce);
	EXPECT_EQ(err.get_type(), Variant::INT);
	EXPECT_EQ(int(err), int(ERR_BUSY));
	Variant self = call_bind(calc_method("self"), &calc, {}, ce);
	EXPECT_EQ(self.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)self, &calc);
	Variant wide = call_bind(calc_method("widen"), &calc, { int64_t(1) << 40, 2 }, ce);
	EXPECT_EQ(int64_t(wide), (int64_t(1) << 40) + 2);

	Ref<Reference> ref = memnew(Reference);
	Variant kept = call_bind(calc_method("keep"), &calc, { Variant(ref) }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ((Object *)kept, ref.ptr());
	EXPECT_EQ(ref->reference_get_count(), 2); // ours and the result's
	// An object that is not a Reference arrives as an empty Ref.
	Variant none = call_bind(calc_method("keep"), &calc, { Variant(&calc) }, ce);
	EXPECT_EQ((Object *)none, nullptr);
}

// --- Description ---

TEST(MethodBind, ArgumentInfoComesFromTheSignatureAndNames) {
	MethodBind *add = calc_method("add");
	EXPECT_EQ(str(add->get_argument_info(1).name), "b");
	EXPECT_EQ(add->get_argument_info(0).type, Variant::INT);
	EXPECT_EQ(add->get_return_info().type, Variant::INT);
	EXPECT_EQ(str(add->get_return_info().name), "");

	// Unnamed arguments are "arg" and their index.
	EXPECT_EQ(str(calc_method("take_calc")->get_argument_info(0).name), "arg0");

	PropertyInfo type_arg = calc_method("type_name")->get_argument_info(0);
	EXPECT_EQ(type_arg.type, Variant::INT);
	EXPECT_EQ(str(type_arg.class_name), "Variant.Type");
	EXPECT_EQ(type_arg.usage, 0x40007u);
	EXPECT_EQ(str(calc_method("echo_error")->get_argument_info(0).class_name), "Error");
	EXPECT_EQ(str(calc_method("echo_error")->get_return_info().class_name), "Error");

	PropertyInfo any = calc_method("take_variant")->get_argument_info(0);
	EXPECT_EQ(any.type, Variant::NIL);
	EXPECT_EQ(any.usage, 0x80007u);

	PropertyInfo self = calc_method("self")->get_return_info();
	EXPECT_EQ(self.type, Variant::OBJECT);
	EXPECT_EQ(str(self.class_name), "MbCalc");

	EXPECT_EQ(add->get_argument_type(-1), Variant::INT);
	EXPECT_EQ(add->get_argument_type(1), Variant::INT);

	ErrorCapture capture;
	EXPECT_EQ(add->get_argument_info(-1).type, Variant::NIL);
	EXPECT_EQ(add->get_argument_info(2).usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(add->get_argument_type(2), Variant::NIL);
	EXPECT_EQ(add->get_argument_type(-2), Variant::NIL);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_argument=-1 out of size (get_argument_count()=2)",
									   "Index p_argument=2 out of size (get_argument_count()=2)",
									   "Condition ' p_argument < -1 || p_argument > argument_count ' is true. returned: Variant::NIL",
									   "Condition ' p_argument < -1 || p_argument > argument_count ' is true. returned: Variant::NIL",
							   }));
}

TEST(MethodBind, TypeInfoCoversEveryParameterKind) {
	MethodBind *kinds = create_method_bind(&MbCalc::kinds);
	ASSERT_EQ(kinds->get_argument_count(), 12);
	struct Case {
		Variant::Type type;
		const char *class_name;
		PropertyHint hint;
		uint32_t usage;
	};
	const Case cases[] = {
		{ Variant::BOOL, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::INT, "", PROPERTY_HINT_NONE, 7 }, // int64_t is long here
		{ Variant::INT, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::REAL, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::STRING, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::STRING, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::ARRAY, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::POOL_VECTOR3_ARRAY, "", PROPERTY_HINT_NONE, 7 },
		{ Variant::OBJECT, "Reference", PROPERTY_HINT_RESOURCE_TYPE, 7 },
		{ Variant::OBJECT, "Reference", PROPERTY_HINT_RESOURCE_TYPE, 7 },
		{ Variant::OBJECT, "Object", PROPERTY_HINT_NONE, 7 },
		{ Variant::NIL, "", PROPERTY_HINT_NONE, 0x80007 },
	};
	for (int i = 0; i < 12; i++) {
		SCOPED_TRACE(i);
		PropertyInfo info = kinds->get_argument_info(i);
		EXPECT_EQ(info.type, cases[i].type);
		EXPECT_EQ(kinds->get_argument_type(i), cases[i].type);
		EXPECT_EQ(str(info.class_name), cases[i].class_name);
		EXPECT_EQ(info.hint, cases[i].hint);
		EXPECT_EQ(info.usage, cases[i].usage);
	}
	EXPECT_FALSE(kinds->has_return());
	EXPECT_FALSE(kinds->is_const());
	EXPECT_EQ(kinds->get_return_info().type, Variant::NIL);
	EXPECT_EQ(str(kinds->get_instance_class()), "MbCalc");
	memdelete(kinds);
}

TEST(MethodBind, FormsRecordConstnessAndResult) {
	MethodBind *forms[] = {
		create_method_bind(&MbCalc::add),
		create_method_bind(&MbCalc::is_positive),
		create_method_bind(&MbCalc::take_object),
		create_method_bind(&Object::get_class),
	};
	EXPECT_TRUE(forms[0]->has_return());
	EXPECT_FALSE(forms[0]->is_const());
	EXPECT_TRUE(forms[1]->has_return());
	EXPECT_TRUE(forms[1]->is_const());
	EXPECT_FALSE(forms[2]->has_return());
	EXPECT_EQ(forms[2]->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
	EXPECT_EQ(str(forms[3]->get_instance_class()), "Object");
	// The family's fixed names are the same classes.
	typedef MethodBind2R<int, int, int> AddForm;
	typedef MethodBind1RC<bool, int> PositiveForm;
	EXPECT_NE(dynamic_cast<AddForm *>(forms[0]), nullptr);
	EXPECT_NE(dynamic_cast<PositiveForm *>(forms[1]), nullptr);
	EXPECT_NE(dynamic_cast<MethodBind1<Object *> *>(forms[2]), nullptr);
	EXPECT_NE(dynamic_cast<MethodBind0RC<String> *>(forms[3]), nullptr);
	for (MethodBind *mb : forms) {
		memdelete(mb);
	}
}

TEST(MethodBind, ConsecutiveBindingsHaveConsecutiveIds) {
	MethodBind *first = create_method_bind(&MbCalc::add);
	MethodBind *second = create_method_bind(&MbCalc::self);
	EXPECT_EQ(second->get_method_id(), first->get_method_id() + 1);
	memdelete(first);
	memdelete(second);
}

TEST(MethodBind, BindingsMadeOnSeveralThreadsGetDistinctIds) {
	// A class may first initialise on a worker thread.
	const int threads = 4;
	const int per_thread = 200;
	std::vector<std::vector<int>> ids(threads);
	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++) {
		workers.emplace_back([&ids, t]() {
			for (int i = 0; i < per_thread; i++) {
				MethodBind *mb = create_method_bind(&MbCalc::add);
				ids[t].push_back(mb->get_method_id());
				memdelete(mb);
			}
		});
	}
	for (std::thread &w : workers) {
		w.join();
	}
	std::vector<int> all;
	for (const std::vector<int> &list : ids) {
		all.insert(all.end(), list.begin(), list.end());
	}
	std::sort(all.begin(), all.end());
	EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
	EXPECT_EQ(all.back() - all.front(), threads * per_thread - 1);
}

TEST(MethodBind, DefaultsAreStoredLastArgumentFirst) {
	MethodBind *add = create_method_bind(&MbCalc::add);
	EXPECT_FALSE(add->has_default_argument(1));
	EXPECT_EQ(add->get_default_argument(1).get_type(), Variant::NIL);

	add->set_default_arguments(varray(7, 5));
	EXPECT_EQ(add->get_default_argument_count(), 2);
	EXPECT_EQ(int(add->get_default_argument(1)), 7);
	EXPECT_EQ(int(add->get_default_argument(0)), 5);
	EXPECT_FALSE(add->has_default_argument(2));
	EXPECT_FALSE(add->has_default_argument(-1));

	MbCalc calc;
	Variant::CallError ce;
	EXPECT_EQ(int(call_bind(add, &calc, {}, ce)), 12);
	EXPECT_EQ(calc.last_a, 5);
	EXPECT_EQ(calc.last_b, 7);
	memdelete(add);
}

// --- Raw calls ---

TEST(MethodBind, PtrcallPassesRawValues) {
	MbCalc calc;

	MethodBind *add = create_method_bind(&MbCalc::add);
	int a = 2, b = 40, sum = 0;
	const void *add_args[] = { &a, &b };
	add->ptrcall(&calc, add_args, &sum);
	EXPECT_EQ(sum, 42);

	// A name travels as a String, an argument vector as an Array, an object
	// as its own pointer.
	MethodBind *join = create_method_bind(&MbCalc::join);
	String name = "n";
	Array values;
	values.push_back(1);
	values.push_back(2);
	String joined;
	const void *join_args[] = { &name, &values, &calc };
	join->ptrcall(&calc, join_args, &joined);
	EXPECT_EQ(str(joined), "n:2");
	EXPECT_EQ(calc.last_object, &calc);

	// A bool result is one byte, an enumeration a 32-bit integer.
	MethodBind *positive = create_method_bind(&MbCalc::is_positive);
	int value = 3;
	uint8_t bytes[2] = { 0xAA, 0xAA };
	const void *positive_args[] = { &value };
	positive->ptrcall(&calc, positive_args, bytes);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 0xAA);

	MethodBind *echo = create_method_bind(&MbCalc::echo_error);
	int32_t in = ERR_BUSY;
	int32_t out = 0;
	const void *echo_args[] = { &in };
	echo->ptrcall(&calc, echo_args, &out);
	EXPECT_EQ(out, int32_t(ERR_BUSY));

	for (MethodBind *mb : { add, join, positive, echo }) {
		memdelete(mb);
	}
}

TEST(MethodBind, PtrcallHoldsAndHandsOverReferences) {
	MbCalc calc;
	Ref<Reference> kept = memnew(Reference);

	// The argument is the object pointer; a reference is held for the call.
	MethodBind *count = create_method_bind(&MbCalc::count_during);
	int during = 0;
	const void *count_args[] = { kept.ptr() };
	count->ptrcall(&calc, count_args, &during);
	EXPECT_GE(during, 2);
	EXPECT_EQ(kept->reference_get_count(), 1);

	// The result slot holds one reference: the old object is released (and
	// freed, being its last), the new one referenced.
	Reference *old = memnew(Reference);
	old->init_ref();
	ObjectID old_id = old->get_instance_id();
	Reference *slot = old;
	MethodBind *give = create_method_bind(&MbCalc::give);
	const void *give_args[] = { kept.ptr() };
	give->ptrcall(&calc, give_args, &slot);
	EXPECT_EQ(slot, kept.ptr());
	EXPECT_EQ(kept->reference_get_count(), 2);
	EXPECT_EQ(ObjectDB::get_instance(old_id), nullptr);

	// The same object again leaves the count alone.
	give->ptrcall(&calc, give_args, &slot);
	EXPECT_EQ(kept->reference_get_count(), 2);

	MethodBind *keep = create_method_bind(&MbCalc::keep);
	const void *keep_args[] = { nullptr };
	keep->ptrcall(&calc, keep_args, &slot);
	EXPECT_EQ(slot, nullptr);
	EXPECT_EQ(kept->reference_get_count(), 1);

	for (MethodBind *mb : { count, give, keep }) {
		memdelete(mb);
	}
}

// --- Vararg bindings ---

TEST(MethodBindVarArg, DescribesItsArgumentsFromTheMethodInfo) {
	MethodBind *collect = calc_method("collect");
	ASSERT_NE(collect, nullptr);
	EXPECT_TRUE(collect->is_vararg());
	EXPECT_TRUE(collect->has_return());
	EXPECT_FALSE(collect->is_const());
	EXPECT_EQ(collect->get_argument_count(), 2);
	EXPECT_EQ(collect->get_argument_type(0), Variant::STRING);
	EXPECT_EQ(collect->get_argument_type(-1), Variant::NIL);
	EXPECT_EQ(str(collect->get_argument_info(1).name), "second");
	EXPECT_EQ(collect->get_argument_info(1).type, Variant::INT);
	EXPECT_EQ(collect->get_return_info().usage, 0x80007u);
	EXPECT_EQ(collect->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));

	PropertyInfo extra = collect->_gen_argument_type_info(5);
	EXPECT_EQ(str(extra.name), "arg_5");
	EXPECT_EQ(extra.type, Variant::NIL);
	EXPECT_EQ(extra.usage, 0x80007u);
	EXPECT_EQ(collect->_gen_argument_type(5), Variant::NIL);

	ErrorCapture capture;
	collect->get_argument_info(2);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_argument=2 out of size (get_argument_count()=2)" }));
}

TEST(MethodBindVarArg, CallForwardsEveryArgumentUnchecked) {
	MethodBind *collect = calc_method("collect");
	MbCalc calc;
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	Variant ret = call_bind(collect, &calc, { 1, "two", 3, 4, 5, 6, Dictionary() }, ce);
	// The member owns the error record; this one leaves it as it was.
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(calc.last_a, 7);
	Array values = ret;
	ASSERT_EQ(values.size(), 7);
	EXPECT_EQ(str(values[1]), "two");
}

TEST(MethodBindVarArg, NullInstanceAndPtrcallRunNothing) {
	MethodBind *collect = calc_method("collect");
	MbCalc calc;
	ErrorCapture capture;

	Variant::CallError ce;
	Variant ret = call_bind(collect, nullptr, { 1 }, ce);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);

	int arg = 1;
	const void *args[] = { &arg };
	int result = 77;
	collect->ptrcall(&calc, args, &result);
	EXPECT_EQ(result, 77);
	EXPECT_EQ(calc.calls, 0);

	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !instance ' is true. returned: Variant()");
	EXPECT_EQ(capture.errors[1].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[1].file, "core/method_bind.h");
}

TEST(MethodBindVarArg, SecondBindingOfANameIsRefused) {
	MethodBind *collect = calc_method("collect");
	ErrorCapture capture;
	MethodBind *again = ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "collect", &MbCalc::collect, MethodInfo("collect"));
	EXPECT_EQ(again, nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[0].explanation, "Method already bound: MbCalc::collect");
	EXPECT_EQ(ClassDB::get_method("MbCalc", "collect"), collect);

	// Method lists mark it vararg; the binding keeps its own flags.
	List<MethodInfo> methods;
	ClassDB::get_method_list("MbCalc", &methods, true);
	bool found = false;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		if (E->get().name == "collect") {
			found = true;
			EXPECT_EQ(E->get().flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_VARARG));
			EXPECT_EQ(E->get().arguments.size(), 2);
		}
	}
	EXPECT_TRUE(found);
}
