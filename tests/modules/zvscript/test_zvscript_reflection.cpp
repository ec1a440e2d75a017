#include "script_fixture.h"

#include "modules/zvscript/zvscript_function.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

std::vector<std::string> sorted_names(const List<MethodInfo> &p_list) {
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
	}
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

class ZVScriptReflectionTest : public ZVScriptClassTest {
protected:
	Ref<ZVScript> base;
	Ref<ZVScript> derived;

	void SetUp() override {
		ZVScriptClassTest::SetUp();
		write_file("res://base.zv", data("base.zv"));
		write_file("res://derived.zv", data("derived.zv"));
		derived = load("res://derived.zv");
		ASSERT_TRUE(derived.is_valid() && derived->valid);
		base = derived->base;
	}
	void TearDown() override {
		derived.unref();
		base.unref();
		ZVScriptClassTest::TearDown();
	}
};

TEST_F(ZVScriptReflectionTest, MethodsAreTheScriptsOwn) {
	EXPECT_FALSE(derived->has_method("only_base"));
	EXPECT_EQ(str(derived->get_method_info("only_base").name), "");
	EXPECT_TRUE(base->has_method("only_base"));
	MethodInfo mi = base->get_method_info("only_base");
	EXPECT_EQ(str(mi.name), "only_base");
	EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAG_NORMAL));
	ASSERT_EQ(mi.arguments.size(), 1);
	EXPECT_EQ(mi.arguments[0].type, Variant::NIL);
	EXPECT_EQ(str(mi.arguments[0].name), "");
	EXPECT_EQ(str(mi.return_info.name), "Variant");

	List<MethodInfo> methods;
	derived->get_script_method_list(&methods);
	EXPECT_EQ(sorted_names(methods), (std::vector<std::string>{ "_init", "ping", "trace", "who" }));

	// An instance answers for the whole chain.
	Variant obj = make(derived);
	EXPECT_TRUE(Object::cast_to<Object>(obj)->has_method("only_base"));
}

TEST_F(ZVScriptReflectionTest, SignalsOwnThenBase) {
	List<MethodInfo> signals;
	derived->get_script_signal_list(&signals);
	ASSERT_EQ(signals.size(), 2);
	EXPECT_EQ(str(signals[0].name), "derived_signal");
	ASSERT_EQ(signals[0].arguments.size(), 2);
	EXPECT_EQ(str(signals[0].arguments[1].name), "second");
	EXPECT_EQ(signals[0].arguments[1].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(str(signals[1].name), "base_signal");
	EXPECT_TRUE(derived->has_script_signal("base_signal"));
	EXPECT_FALSE(base->has_script_signal("derived_signal"));
}

TEST_F(ZVScriptReflectionTest, PropertiesConstantsAndMembers) {
	List<PropertyInfo> props;
	derived->get_script_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "a", "b", "e", "c", "d" }));

	Map<StringName, Variant> constants;
	derived->get_constants(&constants);
	EXPECT_EQ(constants.size(), 1);
	EXPECT_EQ(str(String(constants["SHARED"])), "derived");
	Set<StringName> members;
	derived->get_members(&members);
	EXPECT_EQ(members.size(), 2);
	EXPECT_TRUE(members.has("c"));
	derived->get_constants(nullptr);
	derived->get_members(nullptr);

	EXPECT_EQ(str(derived->debug_get_member_by_index(3)), "c");
	EXPECT_EQ(str(derived->debug_get_member_by_index(5)), "<error>");
	EXPECT_EQ(derived->get_base_script().ptr(), base.ptr());
	EXPECT_TRUE(base->get_base_script().is_null());
	Variant unused;
	EXPECT_FALSE(derived->get_property_default_value("c", unused));
}

TEST_F(ZVScriptReflectionTest, ScriptObjectProperties) {
	Variant value;
	// A base's constant is found; the derived one shadows it.
	ASSERT_TRUE(derived->get("K").get_type() == Variant::INT);
	EXPECT_EQ(int(derived->get("K")), 10);
	EXPECT_EQ(str(String(derived->get("SHARED"))), "derived");
	// Its own inner classes only.
	EXPECT_EQ(static_cast<Object *>(base->get("BaseInner")), base->subclasses["BaseInner"].ptr());
	bool valid = true;
	derived->get("BaseInner", &valid);
	EXPECT_FALSE(valid);

	EXPECT_EQ(str(String(derived->get("script/source"))), data("derived.zv"));

	List<PropertyInfo> props;
	derived->get_property_list(&props);
	const PropertyInfo *category = nullptr;
	const PropertyInfo *source = nullptr;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "ZVScript") {
			category = &E->get();
		}
		if (E->get().name == "script/source") {
			source = &E->get();
			EXPECT_NE(category, nullptr);
		}
	}
	ASSERT_NE(source, nullptr);
	EXPECT_EQ(category->usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	EXPECT_EQ(source->type, Variant::STRING);
	EXPECT_EQ(source->usage, 0x100005u);

	// A source that does not compile is still taken.
	Ref<ZVScript> script = compile("var a\n");
	ErrorCapture capture;
	script->set("script/source", "var = \n", &valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(script->valid);
	EXPECT_EQ(capture.errors[0].text.substr(0, 13), "Parse Error: ");
	script->set("other", 1, &valid);
	EXPECT_FALSE(valid);
}

TEST_F(ZVScriptReflectionTest, StaticCalls) {
	Ref<ZVScript> script = compile(data("setget_signals.zv"));
	Variant self = Variant(static_cast<Object *>(script.ptr()));
	EXPECT_EQ(int(call(self, "twice", { 21 })), 42);

	ErrorCapture capture;
	EXPECT_EQ(int(call(Variant(static_cast<Object *>(base.ptr())), "only_base", { 4 })), 40);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(capture.errors[0].text, "Can't call non-static function: 'only_base' in script.");

	// Bound methods answer where no level has the name.
	Variant obj = call(self, "new");
	EXPECT_TRUE(script->instance_has(obj));
	Variant::CallError err;
	script->call("missing", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
}
