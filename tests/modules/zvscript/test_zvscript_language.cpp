#include "modules/zvscript/zvscript.h"

#include "modules/zvscript/zvscript_parser.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const char *const STACK_SETTING = "debug/settings/zvscript/max_call_stack";

// Records each entry with the language's error text at that moment.
class RecordingDebugger : public ScriptDebugger {
public:
	struct Entry {
		std::string error;
		bool can_continue;
	};
	std::vector<Entry> entries;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		entries.push_back({ str(p_script->debug_get_error()), p_can_continue });
	}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

// A wrapper class whose stripped name a singleton takes over, and one
// that keeps its native-class global.
class _zvtest_Single : public Object {
	ZVCLASS(_zvtest_Single, Object);
};

class _zvtest_Wrapped : public Object {
	ZVCLASS(_zvtest_Wrapped, Object);
};

// A fresh settings store and engine per test: the language reads its
// stack setting at construction and the singletons in init.
class ZVScriptLanguageTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		engine = memnew(Engine);
	}
	void TearDown() override {
		memdelete(engine);
		memdelete(settings);
	}
};

int global_index(const ZVScriptLanguage &p_lang, const char *p_name) {
	const Map<StringName, int>::Element *E = p_lang.get_global_map().find(p_name);
	return E ? E->get() : -1;
}

Variant global_value(const ZVScriptLanguage &p_lang, const char *p_name) {
	int i = global_index(p_lang, p_name);
	return i < 0 ? Variant() : p_lang.get_global_array()[i];
}

} // namespace

// --- Call stack ---

TEST_F(ZVScriptLanguageTest, CapacityFollowsTheSettingWithADebugger) {
	struct Case {
		int setting;
		int capacity;
	};
	for (Case c : { Case{ 100, 1024 }, Case{ 5000, 5000 } }) {
		settings->set_setting(STACK_SETTING, c.setting);
		RecordingDebugger debugger;
		ZVScriptLanguage lang;
		EXPECT_EQ(lang.get_call_stack_capacity(), c.capacity);
		EXPECT_EQ(lang.get_call_depth_limit(), c.capacity);
		int line = 0;
		for (int i = 0; i < c.capacity; i++) {
			ASSERT_TRUE(lang.push_call_level(nullptr, nullptr, nullptr, nullptr, &line));
		}
		EXPECT_TRUE(debugger.entries.empty());
		EXPECT_FALSE(lang.push_call_level(nullptr, nullptr, nullptr, nullptr, &line));
		EXPECT_EQ(lang._debug_call_stack_pos, c.capacity);
		ASSERT_EQ(debugger.entries.size(), 1u);
		EXPECT_EQ(debugger.entries[0].error, "Stack Overflow (Stack Size: " + std::to_string(c.capacity) + ")");
		EXPECT_TRUE(debugger.entries[0].can_continue);
	}
}

TEST_F(ZVScriptLanguageTest, AnArrayThatCantBeHadLeavesNoStack) {
	settings->set_setting(STACK_SETTING, INT32_MAX);
	RecordingDebugger debugger;
	ErrorCapture capture;
	ZVScriptLanguage lang;
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !mem ' is true. returned: failptr");
	EXPECT_EQ(lang.get_call_stack_capacity(), 0);
	EXPECT_EQ(lang.get_call_depth_limit(), INT32_MAX);
	EXPECT_FALSE(lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(lang._debug_call_stack_pos, 0);
	ASSERT_EQ(debugger.entries.size(), 1u);
	EXPECT_EQ(debugger.entries[0].error, "Stack Overflow (Stack Size: 0)");
}

TEST_F(ZVScriptLanguageTest, NoDebuggerNoStackButTheSameLimit) {
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
	ZVScriptLanguage lang;
	EXPECT_EQ(lang.get_call_stack_capacity(), 0);
	EXPECT_EQ(lang.get_call_depth_limit(), 1024);
	EXPECT_FALSE(lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(lang._debug_call_stack_pos, 0);
	EXPECT_EQ(lang.get_call_level(0), nullptr);
	// The default is registered either way.
	EXPECT_TRUE(settings->has_setting(STACK_SETTING));
	EXPECT_EQ(settings->get_setting(STACK_SETTING), Variant(1024));
	EXPECT_EQ(settings->property_get_revert(STACK_SETTING), Variant(1024));
}

TEST_F(ZVScriptLanguageTest, LevelsCountFromTheInnermostAndUnderflowReports) {
	RecordingDebugger debugger;
	ZVScriptLanguage lang;
	int ip_outer = 0, ip_inner = 0, line = 0;
	Variant stack[2];
	ASSERT_TRUE(lang.push_call_level(nullptr, nullptr, &stack[0], &ip_outer, &line));
	ASSERT_TRUE(lang.push_call_level(nullptr, nullptr, &stack[1], &ip_inner, &line));
	ASSERT_NE(lang.get_call_level(0), nullptr);
	EXPECT_EQ(lang.get_call_level(0)->ip, &ip_inner);
	EXPECT_EQ(lang.get_call_level(1)->stack, &stack[0]);
	EXPECT_EQ(lang.get_call_level(2), nullptr);

	lang.pop_call_level();
	lang.pop_call_level();
	EXPECT_TRUE(debugger.entries.empty());
	lang.pop_call_level();
	EXPECT_EQ(lang._debug_call_stack_pos, 0);
	ASSERT_EQ(debugger.entries.size(), 1u);
	EXPECT_EQ(debugger.entries[0].error, "Stack Underflow (Engine Bug)");
	EXPECT_TRUE(debugger.entries[0].can_continue);
}

TEST_F(ZVScriptLanguageTest, SteppingDepthFollowsPushAndPop) {
	RecordingDebugger debugger;
	ZVScriptLanguage lang;
	debugger.set_lines_left(1);
	debugger.set_depth(0);
	lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(debugger.get_depth(), 1);
	lang.pop_call_level();
	EXPECT_EQ(debugger.get_depth(), 0);

	// Not stepping: the depth stays.
	debugger.set_lines_left(0);
	lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(debugger.get_depth(), 0);
	lang.pop_call_level();
}

TEST_F(ZVScriptLanguageTest, OverflowLeavesTheSteppingDepthBalanced) {
	RecordingDebugger debugger;
	ZVScriptLanguage lang;
	for (int i = 0; i < lang.get_call_stack_capacity(); i++) {
		lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr);
	}
	debugger.set_lines_left(1);
	debugger.set_depth(0);
	EXPECT_FALSE(lang.push_call_level(nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_EQ(debugger.get_depth(), 0);
	// The caller's own record is still on top.
	lang.pop_call_level();
	EXPECT_EQ(lang._debug_call_stack_pos, lang.get_call_stack_capacity() - 1);
}

// --- Debugger entry gates ---

TEST_F(ZVScriptLanguageTest, BreaksNeedADebuggerOnTheMainThread) {
	{
		ZVScriptLanguage lang;
		EXPECT_FALSE(lang.debug_break("boom", true));
		EXPECT_FALSE(lang.debug_break_parse("res://a.zv", 3, "bad"));
		EXPECT_EQ(str(lang.debug_get_error()), "");
		EXPECT_EQ(lang.get_debug_parse_error_line(), -1);
	}
	RecordingDebugger debugger;
	ZVScriptLanguage lang;
	// An engine thread, so the thread id hook knows it.
	struct Probe {
		ZVScriptLanguage *lang;
		bool entered = true;
	} probe{ &lang };
	Thread *other = Thread::create([](void *p_probe) {
		Probe *p = static_cast<Probe *>(p_probe);
		p->entered = p->lang->debug_break("boom", true) || p->lang->debug_break_parse("res://a.zv", 3, "bad");
	},
			&probe);
	ASSERT_NE(other, nullptr);
	Thread::wait_to_finish(other);
	memdelete(other);
	EXPECT_FALSE(probe.entered);
	EXPECT_TRUE(debugger.entries.empty());
	EXPECT_EQ(str(lang.debug_get_error()), "");

	EXPECT_TRUE(lang.debug_break_parse("res://a.zv", 3, "bad"));
	EXPECT_EQ(lang.get_debug_parse_error_line(), 3);
	EXPECT_EQ(str(lang.get_debug_parse_error_source()), "res://a.zv");
	EXPECT_TRUE(lang.debug_break("boom", true));
	EXPECT_EQ(lang.get_debug_parse_error_line(), -1);
	EXPECT_EQ(str(lang.get_debug_parse_error_source()), "");
	ASSERT_EQ(debugger.entries.size(), 2u);
	EXPECT_EQ(debugger.entries[0].error, "bad");
	EXPECT_FALSE(debugger.entries[0].can_continue);
	EXPECT_EQ(debugger.entries[1].error, "boom");
	EXPECT_TRUE(debugger.entries[1].can_continue);
}

// --- Globals ---

TEST_F(ZVScriptLanguageTest, InitFillsConstantsClassesAndSingletons) {
	ClassDB::register_class<_zvtest_Single>();
	ClassDB::register_class<_zvtest_Wrapped>();
	Object *single = memnew(Object);
	Engine::get_singleton()->add_singleton(Engine::Singleton("zvtest_Single", single));

	ZVScriptLanguage lang;
	lang.init();
	ASSERT_GT(GlobalConstants::get_global_constant_count(), 0);
	EXPECT_EQ(global_index(lang, GlobalConstants::get_global_constant_name(0)), 0);
	EXPECT_EQ(global_value(lang, GlobalConstants::get_global_constant_name(0)), Variant(GlobalConstants::get_global_constant_value(0)));

	EXPECT_EQ(double(global_value(lang, "PI")), 3.141592653589793);
	EXPECT_EQ(double(global_value(lang, "TAU")), 6.283185307179586);
	EXPECT_TRUE(std::isinf(double(global_value(lang, "INF"))));
	EXPECT_TRUE(std::isnan(double(global_value(lang, "NAN"))));
	EXPECT_EQ(global_value(lang, "TAU").get_type(), Variant::REAL);

	Object *wrapped = global_value(lang, "zvtest_Wrapped");
	ZVScriptNativeClass *native = Object::cast_to<ZVScriptNativeClass>(wrapped);
	ASSERT_NE(native, nullptr);
	EXPECT_EQ(native->get_name(), StringName("_zvtest_Wrapped"));
	EXPECT_EQ(global_index(lang, "_zvtest_Wrapped"), -1);
	Object *object = global_value(lang, "Object");
	ASSERT_NE(Object::cast_to<ZVScriptNativeClass>(object), nullptr);

	// The singleton replaced the class under the class's index: the only
	// engine singleton added nothing after the classes.
	EXPECT_EQ((Object *)global_value(lang, "zvtest_Single"), single);
	Object *last = lang.get_global_array()[lang.get_global_array_size() - 1];
	EXPECT_NE(Object::cast_to<ZVScriptNativeClass>(last), nullptr);
	EXPECT_EQ(lang.get_global_array_size(), lang.get_global_map().size());

	lang._add_global("zvtest_Single", Variant());
	memdelete(single);
}

TEST_F(ZVScriptLanguageTest, AddGlobalConstantKeepsOrAppendsIndexes) {
	ZVScriptLanguage lang;
	lang.init();
	int count = lang.get_global_array_size();
	int pi = global_index(lang, "PI");
	lang.add_global_constant("PI", 3);
	EXPECT_EQ(global_index(lang, "PI"), pi);
	EXPECT_EQ(lang.get_global_array()[pi], Variant(3));
	EXPECT_EQ(lang.get_global_array_size(), count);

	lang.add_global_constant("zvtest_Autoload", Variant());
	EXPECT_EQ(global_index(lang, "zvtest_Autoload"), count);
	EXPECT_EQ(lang.get_global_array_size(), count + 1);
	lang.add_global_constant("zvtest_Autoload", "node");
	EXPECT_EQ(str(lang.get_global_array()[count]), "node");
}

// --- Lifecycle and fixed answers ---

TEST_F(ZVScriptLanguageTest, ASecondObjectLeavesTheFirstInCharge) {
	ZVScriptLanguage first;
	{
		ErrorCapture capture;
		ZVScriptLanguage second;
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' singleton ' is true.");
		EXPECT_EQ(ZVScriptLanguage::get_singleton(), &first);
		EXPECT_EQ(second.mutex, nullptr);
	}
	EXPECT_EQ(ZVScriptLanguage::get_singleton(), &first);
}

TEST_F(ZVScriptLanguageTest, FixedAnswers) {
	ZVScriptLanguage lang;
	EXPECT_EQ(str(lang.get_name()), "ZVScript");
	EXPECT_EQ(str(lang.get_type()), "ZVScript");
	EXPECT_EQ(str(lang.get_extension()), "zv");
	EXPECT_EQ(str(lang._get_indentation()), "\t");
	EXPECT_TRUE(lang.is_using_templates());
	EXPECT_FALSE(lang.has_named_classes());
	EXPECT_TRUE(lang.supports_builtin_mode());
	EXPECT_TRUE(lang.can_inherit_from_file());
	EXPECT_EQ(lang.execute_file("res://x.zv"), OK);
	EXPECT_EQ(str(lang.builtin_names.script_source), "script/source");
	EXPECT_EQ(str(lang.builtin_names.init), "_init");
	List<String> extensions;
	extensions.push_back("png");
	lang.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(str(extensions.back()->get()), "zv");

	// A new script: a ZVScript with no source yet.
	Script *script = lang.create_script();
	ASSERT_NE(Object::cast_to<ZVScript>(script), nullptr);
	EXPECT_EQ(script->get_source_code(), String());
	EXPECT_FALSE(script->can_instance());
	memdelete(script);

	// Profiling off: the frame hook returns before taking the lock.
	EXPECT_FALSE(lang.profiling_enabled.load());
	lang.frame();
}

// --- Validation ---

TEST_F(ZVScriptLanguageTest, ValidateListsFunctionsByLine) {
	ZVScriptLanguage lang;
	const char *source = "extends Object\n"
						 "\n"
						 "static func a():\n"
						 "\tpass\n"
						 "\n"
						 "class Inner:\n"
						 "\tfunc hidden():\n"
						 "\t\tpass\n"
						 "func b():\n"
						 "\tpass\n";
	int line = -5, column = -5;
	String error = "unchanged";
	List<String> functions;
	ASSERT_TRUE(lang.validate(S(source), line, column, error, "res://dir/s.zv", &functions));
	std::vector<std::string> got;
	for (const List<String>::Element *E = functions.front(); E; E = E->next()) {
		got.push_back(str(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "a:3", "b:9" }));
	EXPECT_EQ(line, -5);
	EXPECT_EQ(str(error), "unchanged");

	// The parser's own first error, untouched.
	const String bad = S("func f():\n\tvar x\n\tvar x\n");
	ZVScriptParser parser;
	ASSERT_EQ(parser.parse(bad, "", true), ERR_PARSE_ERROR);
	functions.clear();
	functions.push_back("kept");
	EXPECT_FALSE(lang.validate(bad, line, column, error, "", &functions));
	EXPECT_EQ(str(error), "Variable 'x' already defined in the scope (at line: 3).");
	EXPECT_EQ(line, parser.get_error_line());
	EXPECT_EQ(column, parser.get_error_column());
	ASSERT_EQ(functions.size(), 1);
	EXPECT_EQ(str(functions.front()->get()), "kept");
}
