#include "script_fixture.h"

#include "core/os/main_loop.h"
#include "scene/main/node.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

ZVScriptInstance *instance_of(const Variant &p_object) {
	Object *obj = p_object;
	return obj ? static_cast<ZVScriptInstance *>(obj->get_script_instance()) : nullptr;
}

std::vector<std::string> property_names(const List<PropertyInfo> &p_list) {
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
	}
	return names;
}

std::vector<std::string> error_texts(const ErrorCapture &p_capture) {
	std::vector<std::string> texts;
	for (const CapturedError &e : p_capture.errors) {
		texts.push_back(e.text);
	}
	return texts;
}

} // namespace

TEST_F(ZVScriptClassTest, MemberReadsAndWritesGoThroughSetgetAndSlots) {
	Ref<ZVScript> script = compile(data("setget_signals.zv"));
	Variant obj = make(script);
	ZVScriptInstance *si = instance_of(obj);
	ASSERT_NE(si, nullptr);
	EXPECT_TRUE(script->instance_has(obj));

	Variant value;
	ASSERT_TRUE(si->get("health", value));
	EXPECT_EQ(int(value), 10);
	// The getter ran.
	EXPECT_EQ(Array(si->members[si->member_indices_cache["history"]]).size(), 1);

	// The setter runs; set itself never writes the slot.
	ASSERT_TRUE(si->set("health", 3));
	EXPECT_EQ(int(si->members[si->member_indices_cache["health"]]), 3);
	ASSERT_TRUE(si->set("plain", "p"));
	EXPECT_EQ(str(String(si->members[si->member_indices_cache["plain"]])), "p");

	EXPECT_FALSE(si->get("nothing", value));
	EXPECT_FALSE(si->set("nothing", 1));
}

TEST_F(ZVScriptClassTest, GetterThatFailsReadsTheSlot) {
	Ref<ZVScript> script = compile("var v = 7 setget , broken\nfunc broken(required):\n\treturn 1\n");
	Variant obj = make(script);
	Variant value;
	ASSERT_TRUE(instance_of(obj)->get("v", value));
	EXPECT_EQ(int(value), 7);
}

TEST_F(ZVScriptClassTest, ConstantsAndGetSetHandlersWalkTheChain) {
	write_file("res://handlers.zv",
			"extends Reference\n"
			"const BASE_K = 5\n"
			"var seen = []\n"
			"func _get(name):\n"
			"\treturn \"base:\" + name\n"
			"func _set(name, value):\n"
			"\tseen.append(name)\n"
			"\treturn true\n");
	Ref<ZVScript> script = compile(
			"extends \"res://handlers.zv\"\n"
			"func _get(name):\n"
			"\tif name == \"mine\":\n"
			"\t\treturn \"derived\"\n"
			"\treturn null\n"
			"func _set(name, value):\n"
			"\treturn 1\n");
	Variant obj = make(script);
	ZVScriptInstance *si = instance_of(obj);
	Variant value;
	ASSERT_TRUE(si->get("BASE_K", value));
	EXPECT_EQ(int(value), 5);
	ASSERT_TRUE(si->get("mine", value));
	EXPECT_EQ(str(String(value)), "derived");
	// Nil from the derived _get means not handled: the base is asked.
	ASSERT_TRUE(si->get("other", value));
	EXPECT_EQ(str(String(value)), "base:other");
	// A non-bool from the derived _set is not handled either.
	EXPECT_TRUE(si->set("x", 1));
	EXPECT_EQ(Array(si->members[si->member_indices_cache["seen"]]).size(), 1);
}

TEST_F(ZVScriptClassTest, PropertyListOrderAndHandlerEntries) {
	write_file("res://plist_base.zv",
			"extends Reference\n"
			"var b\n"
			"var a\n"
			"func _get_property_list():\n"
			"\treturn [{\"name\": \"from_base\", \"type\": TYPE_INT}]\n");
	Ref<ZVScript> script = compile(
			"extends \"res://plist_base.zv\"\n"
			"var d\n"
			"var c\n"
			"func _get_property_list():\n"
			"\treturn [{\"name\": \"x\", \"type\": TYPE_INT, \"hint\": 1, \"hint_string\": \"0,9\", \"usage\": 3},"
			" {\"type\": 2}, {\"name\": \"bad\", \"type\": 27}, {\"name\": \"\", \"type\": 1}, {\"name\": \"notype\"}, {\"name\": \"y\", \"type\": 4}]\n");
	Variant obj = make(script);
	ErrorCapture capture;
	List<PropertyInfo> props;
	instance_of(obj)->get_property_list(&props);
	// Slot order, root first, then the handlers' entries nearest first.
	EXPECT_EQ(property_names(props), (std::vector<std::string>{ "b", "a", "d", "c", "x", "y", "from_base" }));
	const PropertyInfo &x = props[4];
	EXPECT_EQ(x.type, Variant::INT);
	EXPECT_EQ(int(x.hint), 1);
	EXPECT_EQ(str(x.hint_string), "0,9");
	EXPECT_EQ(x.usage, 3u);
	EXPECT_EQ(props[5].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(error_texts(capture), (std::vector<std::string>{
											"Condition ' !d.has(\"name\") ' is true. Continuing..:",
											"Condition ' pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX ' is true. Continuing..:",
											"Condition ' pinfo.name == \"\" ' is true. Continuing..:",
											"Condition ' !d.has(\"type\") ' is true. Continuing..:",
									}));

	bool valid = false;
	EXPECT_EQ(instance_of(obj)->get_property_type("c", &valid), Variant::NIL);
	EXPECT_TRUE(valid);
	instance_of(obj)->get_property_type("x", &valid);
	EXPECT_FALSE(valid);
}

TEST_F(ZVScriptClassTest, PropertyListOfTheWrongTypeListsNothing) {
	Ref<ZVScript> script = compile("var a\nfunc _get_property_list():\n\treturn 5\n");
	Variant obj = make(script);
	ErrorCapture capture;
	List<PropertyInfo> props;
	props.push_back(PropertyInfo(Variant::INT, "kept"));
	instance_of(obj)->get_property_list(&props);
	EXPECT_EQ(property_names(props), (std::vector<std::string>{ "kept" }));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Wrong type for _get_property list, must be an array of dictionaries.");
}

TEST_F(ZVScriptClassTest, CallsWalkTheChain) {
	write_file("res://base.zv", data("base.zv"));
	write_file("res://derived.zv", data("derived.zv"));
	Ref<ZVScript> derived = load("res://derived.zv");
	ASSERT_TRUE(derived->valid);
	Variant obj = make(derived);
	ZVScriptInstance *si = instance_of(obj);

	EXPECT_EQ(str(String(call(obj, "who"))), "derived");
	EXPECT_EQ(int(call(obj, "only_base", { 4 })), 40);
	EXPECT_TRUE(si->has_method("only_base"));
	EXPECT_FALSE(si->has_method("nope"));
	Variant::CallError err;
	si->call("nope", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);

	Array log;
	Variant log_v = log;
	const Variant *args[1] = { &log_v };
	si->call_multilevel("trace", args, 1);
	si->call_multilevel_reversed("trace", args, 1);
	EXPECT_EQ(log.size(), 4);
	EXPECT_EQ(str(String(log[0])), "derived");
	EXPECT_EQ(str(String(log[1])), "base");
	EXPECT_EQ(str(String(log[2])), "base");
	EXPECT_EQ(str(String(log[3])), "derived");

	// The derived "ping" says mode 0, so the base's remote declaration answers.
	EXPECT_EQ(si->get_rpc_mode("ping"), ScriptInstance::RPC_MODE_REMOTE);
	EXPECT_EQ(si->get_rpc_mode("who"), ScriptInstance::RPC_MODE_DISABLED);
	EXPECT_EQ(si->get_rset_mode("e"), ScriptInstance::RPC_MODE_SYNC);
	EXPECT_EQ(si->get_rset_mode("c"), ScriptInstance::RPC_MODE_DISABLED);

	List<MethodInfo> methods;
	si->get_method_list(&methods);
	int pings = 0;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_FROM_SCRIPT));
		if (mi.name == "ping") {
			pings++;
		}
		if (mi.name == "only_base") {
			ASSERT_EQ(mi.arguments.size(), 1);
			EXPECT_EQ(str(mi.arguments[0].name), "arg0");
			EXPECT_EQ(mi.arguments[0].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_EQ(pings, 2);
}

TEST_F(ZVScriptClassTest, NotificationRunsEveryLevelNearestFirst) {
	write_file("res://nb.zv", "extends Reference\nvar history = []\nfunc _notification(what):\n\thistory.append(\"base %d\" % what)\n");
	Ref<ZVScript> script = compile("extends \"res://nb.zv\"\nfunc _notification(what):\n\thistory.append(\"derived %d\" % what)\n");
	Variant obj = make(script);
	ZVScriptInstance *si = instance_of(obj);
	si->notification(7);
	Array history = si->members[si->member_indices_cache["history"]];
	ASSERT_EQ(history.size(), 2);
	EXPECT_EQ(str(String(history[0])), "derived 7");
	EXPECT_EQ(str(String(history[1])), "base 7");
}

TEST_F(ZVScriptClassTest, NewWithTooManyArgumentsFreesTheObject) {
	Ref<ZVScript> script = compile("func _init(a):\n\tpass\n");
	ErrorCapture capture;
	Variant::CallError err;
	Variant result = make(script, { 1, 2 }, &err);
	EXPECT_EQ(result.get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(capture.errors.back().text, "Condition ' r_error.error != Variant::CallError::CALL_OK ' is true. returned: __null");
	EXPECT_TRUE(script->instances.empty());

	// A plain object owner is deleted too.
	Ref<ZVScript> loop = compile("extends MainLoop\nfunc _init(a):\n\tpass\n");
	uint64_t before = ObjectDB::get_object_count();
	result = make(loop, {}, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

TEST_F(ZVScriptClassTest, NewRefusals) {
	Ref<ZVScript> invalid;
	invalid.instance();
	Variant::CallError err;
	EXPECT_EQ(make(invalid, {}, &err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);

	// An engine class that can't be instanced gives no object to attach to.
	Ref<ZVScript> abstract = compile("extends ScriptTestAbstract\n");
	ErrorCapture capture;
	EXPECT_EQ(make(abstract, {}, &err).get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Variant()");
	EXPECT_EQ(capture.errors[0].explanation, "Class type: 'ScriptTestAbstract' is not instantiable.");
	EXPECT_TRUE(abstract->instances.empty());

	// A chain without an engine class.
	Ref<ZVScript> rootless = compile("var a\n");
	rootless->native = Ref<ZVScriptNativeClass>();
	capture.clear();
	EXPECT_EQ(make(rootless, {}, &err).get_type(), Variant::NIL);
	EXPECT_EQ(capture.last().text, "Condition ' _baseptr->native.is_null() ' is true. returned: Variant()");
}

TEST_F(ZVScriptClassTest, AttachingChecksTheEngineClass) {
	Ref<ZVScript> script = compile("extends Node\n");
	Ref<Reference> ref = memnew(Reference);
	ErrorCapture capture;
	EXPECT_EQ(script->instance_create(ref.ptr()), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[0].explanation, "Script inherits from native type 'Node', so it can't be instanced in object of type: 'Reference'");

	// A derived engine class is accepted.
	Node *node = memnew(Node);
	node->set_script(script.get_ref_ptr());
	EXPECT_NE(node->get_script_instance(), nullptr);
	EXPECT_TRUE(script->instance_has(node));
	memdelete(node);
	EXPECT_FALSE(script->instance_has(node));
}

TEST_F(ZVScriptClassTest, ScriptingDisabledMakesNoInstanceOfANonToolScript) {
	Ref<ZVScript> script;
	script.instance();
	ScriptServer::set_scripting_enabled(false);
	EXPECT_TRUE(script->can_instance());
	Ref<Reference> ref = memnew(Reference);
	EXPECT_EQ(script->instance_create(ref.ptr()), nullptr);
	script->tool = true;
	EXPECT_FALSE(script->can_instance());
}

TEST_F(ZVScriptClassTest, KeepStateRecompileKeepsValuesBySlotName) {
	Ref<ZVScript> script = compile("var a = 1\nvar b = 2\nvar gone = 3\n");
	Variant obj = make(script);
	ZVScriptInstance *si = instance_of(obj);
	si->set("a", "A");
	si->set("b", "B");

	ErrorCapture capture;
	EXPECT_EQ(script->reload(), ERR_ALREADY_IN_USE);
	EXPECT_EQ(capture.last().text, "Condition ' !p_keep_state && has_instances ' is true. returned: ERR_ALREADY_IN_USE");
	EXPECT_TRUE(script->valid);

	script->set_source_code("var fresh = 9\nvar b = 2\nvar a = 1\n");
	ASSERT_EQ(script->reload(true), OK);
	EXPECT_EQ(script->member_indices["a"].index, 2);
	Variant value;
	ASSERT_TRUE(si->get("a", value));
	EXPECT_EQ(str(String(value)), "A");
	ASSERT_TRUE(si->get("b", value));
	EXPECT_EQ(str(String(value)), "B");
	ASSERT_TRUE(si->get("fresh", value));
	EXPECT_EQ(value.get_type(), Variant::NIL);
	EXPECT_FALSE(si->get("gone", value));
	EXPECT_EQ(si->members.size(), 3);
}
