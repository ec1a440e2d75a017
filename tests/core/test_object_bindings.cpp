#include "core/class_db.h"
#include "core/object.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fingerprint of the class API depends on every column of this table,
// and on its order.
struct BoundMethod {
	const char *name;
	int arguments;
	bool is_const;
	bool returns;
	int defaults;
};

const BoundMethod object_methods[] = {
	{ "get_class", 0, true, true, 0 },
	{ "is_class", 1, true, true, 0 },
	{ "set", 2, false, false, 0 },
	{ "get", 1, true, true, 0 },
	{ "set_indexed", 2, false, false, 0 },
	{ "get_indexed", 1, true, true, 0 },
	{ "get_property_list", 0, true, true, 0 },
	{ "get_method_list", 0, true, true, 0 },
	{ "notification", 2, false, false, 1 },
	{ "get_instance_id", 0, true, true, 0 },
	{ "set_script", 1, false, false, 0 },
	{ "get_script", 0, true, true, 0 },
	{ "set_meta", 2, false, false, 0 },
	{ "get_meta", 1, true, true, 0 },
	{ "has_meta", 1, true, true, 0 },
	{ "get_meta_list", 0, true, true, 0 },
	{ "add_user_signal", 2, false, false, 1 },
	{ "has_user_signal", 1, true, true, 0 },
	{ "emit_signal", 1, false, true, 0 },
	{ "call", 1, false, true, 0 },
	{ "call_deferred", 1, false, true, 0 },
	{ "callv", 2, false, true, 0 },
	{ "has_method", 1, true, true, 0 },
	{ "get_signal_list", 0, true, true, 0 },
	{ "get_signal_connection_list", 1, true, true, 0 },
	{ "get_incoming_connections", 0, true, true, 0 },
	{ "connect", 5, false, true, 2 },
	{ "disconnect", 3, false, false, 0 },
	{ "is_connected", 3, true, true, 0 },
	{ "set_block_signals", 1, false, false, 0 },
	{ "is_blocking_signals", 0, true, true, 0 },
	{ "property_list_changed_notify", 0, false, false, 0 },
	{ "set_message_translation", 1, false, false, 0 },
	{ "can_translate_messages", 0, true, true, 0 },
	{ "tr", 1, true, true, 0 },
	{ "is_queued_for_deletion", 0, true, true, 0 },
};

class BindSource : public Object {
	ZVCLASS(BindSource, Object);

protected:
	static void _bind_methods() {
		ADD_SIGNAL(MethodInfo("sig"));
	}
};

void register_object() {
	// Any object registers Object and binds its methods.
	memdelete(memnew(Object));
}

} // namespace

TEST(ObjectBindings, ObjectBindsItsThirtySixMethodsInOrder) {
	register_object();
	ASSERT_EQ(sizeof(object_methods) / sizeof(object_methods[0]), 36u);

	List<MethodInfo> listed;
	ClassDB::get_method_list("Object", &listed, true);
	std::vector<std::string> names;
	for (List<MethodInfo>::Element *E = listed.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
	}
	std::vector<std::string> expected = { "free" };
	for (const BoundMethod &m : object_methods) {
		expected.push_back(m.name);
	}
	EXPECT_EQ(names, expected);

	for (const BoundMethod &m : object_methods) {
		SCOPED_TRACE(m.name);
		MethodBind *bind = ClassDB::get_method("Object", m.name);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->get_argument_count(), m.arguments);
		EXPECT_EQ(bind->is_const(), m.is_const);
		EXPECT_EQ(bind->has_return(), m.returns);
		EXPECT_EQ(bind->get_default_argument_count(), m.defaults);
		EXPECT_EQ(bind->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
	}
}

TEST(ObjectBindings, FreeIsAVirtualEntryWithoutABinding) {
	register_object();
	EXPECT_EQ(ClassDB::get_method("Object", "free"), nullptr);
	List<MethodInfo> all;
	ClassDB::get_method_list("Object", &all);
	ASSERT_FALSE(all.empty());
	EXPECT_EQ(str(all.front()->get().name), "free");
	Object *obj = memnew(Object);
	EXPECT_TRUE(obj->has_method("free"));
	memdelete(obj);
}

TEST(ObjectBindings, ArgumentsCarryTheirNamesTypesAndDefaults) {
	register_object();
	struct Arg {
		const char *method;
		int index;
		const char *name;
		Variant::Type type;
	};
	const Arg args[] = {
		{ "connect", -1, "", Variant::INT },
		{ "connect", 0, "signal", Variant::STRING },
		{ "connect", 1, "target", Variant::OBJECT },
		{ "connect", 2, "method", Variant::STRING },
		{ "connect", 3, "binds", Variant::ARRAY },
		{ "connect", 4, "flags", Variant::INT },
		{ "get_instance_id", -1, "", Variant::INT },
		{ "set_script", 0, "script", Variant::OBJECT },
		{ "get_meta_list", -1, "", Variant::POOL_STRING_ARRAY },
		{ "tr", 0, "message", Variant::STRING },
		{ "add_user_signal", 1, "arguments", Variant::ARRAY },
		{ "call", 0, "method", Variant::STRING },
		{ "emit_signal", 0, "signal", Variant::STRING },
	};
	for (const Arg &a : args) {
		SCOPED_TRACE(std::string(a.method) + " " + std::to_string(a.index));
		MethodBind *bind = ClassDB::get_method("Object", a.method);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->get_argument_type(a.index), a.type);
		if (a.index >= 0) {
			EXPECT_EQ(str(bind->get_argument_info(a.index).name), a.name);
		}
	}

	MethodBind *connect = ClassDB::get_method("Object", "connect");
	EXPECT_EQ(Array(connect->get_default_argument(3)).size(), 0);
	EXPECT_EQ(int(connect->get_default_argument(4)), 0);
	EXPECT_FALSE(bool(ClassDB::get_method("Object", "notification")->get_default_argument(1)));
}

TEST(ObjectBindings, ConnectWithThreeArgumentsUsesNoBindsAndNoFlags) {
	BindSource *source = memnew(BindSource);
	Object *target = memnew(Object);
	MethodBind *connect = ClassDB::get_method("BindSource", "connect");
	ASSERT_NE(connect, nullptr);
	Variant sig = "sig", to = target, method = "get_class";
	const Variant *args[] = { &sig, &to, &method };
	Variant::CallError ce;
	EXPECT_EQ(int(connect->call(source, args, 3, ce)), int(OK));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	List<Object::Connection> conns;
	source->get_signal_connection_list("sig", &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(conns.front()->get().flags, 0u);
	EXPECT_TRUE(conns.front()->get().binds.empty());
	memdelete(target);
	memdelete(source);
}

TEST(ObjectBindings, ScriptSeesSignalConstantsAndTheConnectFlags) {
	register_object();
	EXPECT_TRUE(ClassDB::has_signal("Object", "script_changed"));

	struct Constant {
		const char *name;
		int value;
		const char *enumeration;
	};
	const Constant constants[] = {
		{ "NOTIFICATION_POSTINITIALIZE", 0, "" },
		{ "NOTIFICATION_PREDELETE", 1, "" },
		{ "CONNECT_DEFERRED", 1, "ConnectFlags" },
		{ "CONNECT_PERSIST", 2, "ConnectFlags" },
		{ "CONNECT_ONESHOT", 4, "ConnectFlags" },
	};
	for (const Constant &c : constants) {
		SCOPED_TRACE(c.name);
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Object", c.name, &found), c.value);
		EXPECT_TRUE(found);
		EXPECT_EQ(str(ClassDB::get_integer_constant_enum("Object", c.name)), c.enumeration);
	}
	List<StringName> flags;
	ClassDB::get_enum_constants("Object", "ConnectFlags", &flags);
	EXPECT_EQ(flags.size(), 3);
}

TEST(ObjectBindings, ReferenceAndWeakRefBindTheirCounters) {
	Ref<Reference> r = memnew(Reference);
	const char *counters[] = { "init_ref", "reference", "unreference" };
	for (const char *name : counters) {
		SCOPED_TRACE(name);
		MethodBind *bind = ClassDB::get_method("Reference", name);
		ASSERT_NE(bind, nullptr);
		EXPECT_EQ(bind->get_argument_count(), 0);
		EXPECT_FALSE(bind->is_const());
		EXPECT_EQ(bind->get_argument_type(-1), Variant::BOOL);
	}
	EXPECT_TRUE(bool(r->call("reference")));
	EXPECT_EQ(r->reference_get_count(), 2);
	EXPECT_FALSE(bool(r->call("unreference")));
	EXPECT_EQ(r->reference_get_count(), 1);

	Ref<WeakRef> weak = memnew(WeakRef);
	weak->set_ref(r);
	MethodBind *get_ref = ClassDB::get_method("WeakRef", "get_ref");
	ASSERT_NE(get_ref, nullptr);
	EXPECT_TRUE(get_ref->is_const());
	EXPECT_EQ(weak->call("get_ref").operator Object *(), r.ptr());
	EXPECT_EQ(ClassDB::get_method("WeakRef", "set_obj"), nullptr);
}
