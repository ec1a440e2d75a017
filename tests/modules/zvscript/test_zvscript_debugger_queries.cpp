#include "script_fixture.h"

#include "drivers/unix/os_unix_test_helpers.h"

#include "core/global_constants.h"
#include "core/os/thread.h"
#include "core/script_debugger_local.h"
#include "modules/zvscript/zvscript_function.h"
#include "support/recording_debugger.h"
#include "support/stdin_text.h"
#include "support/utf8_string.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

// Hands every break to the test while the game is stopped in it.
class SnapshotDebugger : public RecordingDebugger {
public:
	std::function<void(ScriptLanguage *, bool)> on_break;
	int breaks = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		breaks++;
		if (on_break) {
			on_break(p_script, p_can_continue);
		}
	}
};

// The language keeps a call stack only when a debugger exists before it.
class ZVScriptDebugQueryTest : public ZVScriptClassTest {
protected:
	ScriptDebugger *debugger = nullptr;

	virtual ScriptDebugger *make_debugger() { return memnew(SnapshotDebugger); }
	SnapshotDebugger *snapshot() { return static_cast<SnapshotDebugger *>(debugger); }

	void SetUp() override {
		debugger = make_debugger();
		ZVScriptClassTest::SetUp();
	}
	void TearDown() override {
		ZVScriptClassTest::TearDown();
		memdelete(debugger);
	}
};

struct Vars {
	Lines names;
	std::vector<Variant> values;
};

Lines strings(const List<String> &p_list) {
	Lines out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

Vars locals_of(ScriptLanguage *p_lang, int p_level) {
	List<String> names;
	List<Variant> values;
	p_lang->debug_get_stack_level_locals(p_level, &names, &values);
	Vars v;
	v.names = strings(names);
	for (const List<Variant>::Element *E = values.front(); E; E = E->next()) {
		v.values.push_back(E->get());
	}
	return v;
}

Vars members_of(ScriptLanguage *p_lang, int p_level) {
	List<String> names;
	List<Variant> values;
	p_lang->debug_get_stack_level_members(p_level, &names, &values);
	Vars v;
	v.names = strings(names);
	for (const List<Variant>::Element *E = values.front(); E; E = E->next()) {
		v.values.push_back(E->get());
	}
	return v;
}

std::vector<std::pair<std::string, int>> member_state(const ZVScriptFunction &p_func, int p_line) {
	List<Pair<StringName, int>> state;
	p_func.debug_get_stack_member_state(p_line, &state);
	std::vector<std::pair<std::string, int>> out;
	for (const List<Pair<StringName, int>>::Element *E = state.front(); E; E = E->next()) {
		out.push_back({ str(String(E->get().first)), E->get().second });
	}
	return out;
}

void add_record(ZVScriptFunction &p_func, int p_line, int p_pos, bool p_added, const char *p_id) {
	ZVScriptFunction::StackDebug sd;
	sd.line = p_line;
	sd.pos = p_pos;
	sd.added = p_added;
	sd.identifier = p_id;
	p_func.stack_debug.push_back(sd);
}

const char *const BREAKING_SCRIPT =
		"extends Reference\n" // 1
		"var speed = 3\n" // 2
		"var label = \"x\"\n" // 3
		"func outer(n):\n" // 4
		"\tvar twice = n * 2\n" // 5
		"\tinner(twice)\n" // 6
		"\treturn twice\n" // 7
		"func inner(v):\n" // 8
		"\tvar local = v + 1\n" // 9
		"\tbreakpoint\n" // 10
		"\treturn local\n"; // 11

} // namespace

// --- Stack levels ---

TEST_F(ZVScriptDebugQueryTest, ParseBreakShowsOneLevelAtTheErrorLine) {
	struct Seen {
		int count = 0, line0 = 0, line5 = 0;
		std::string source0, source5, function0;
		Lines locals, members;
		ScriptInstance *instance = reinterpret_cast<ScriptInstance *>(1);
		Lines reports;
		bool can_continue = true;
	} seen;
	snapshot()->on_break = [&](ScriptLanguage *p_lang, bool p_can_continue) {
		seen.can_continue = p_can_continue;
		seen.count = p_lang->debug_get_stack_level_count();
		seen.line0 = p_lang->debug_get_stack_level_line(0);
		seen.line5 = p_lang->debug_get_stack_level_line(5);
		seen.source0 = str(p_lang->debug_get_stack_level_source(0));
		seen.source5 = str(p_lang->debug_get_stack_level_source(5));
		seen.function0 = str(p_lang->debug_get_stack_level_function(0));
		seen.locals = locals_of(p_lang, 0).names;
		seen.members = members_of(p_lang, 0).names;
		ErrorCapture capture;
		seen.instance = p_lang->debug_get_stack_level_instance(0);
		seen.reports = capture.texts();
	};

	ErrorCapture outer;
	Error err = OK;
	compile("extends Reference\nfunc f():\n\tvar = 1\n", &err, "res://broken.zv");
	EXPECT_NE(err, OK);
	ASSERT_EQ(snapshot()->breaks, 1);
	EXPECT_FALSE(seen.can_continue);
	EXPECT_EQ(seen.count, 1);
	EXPECT_EQ(seen.line0, 3);
	EXPECT_EQ(seen.line5, 3);
	EXPECT_EQ(seen.source0, "res://broken.zv");
	EXPECT_EQ(seen.source5, "res://broken.zv");
	EXPECT_EQ(seen.function0, "");
	EXPECT_TRUE(seen.locals.empty());
	EXPECT_TRUE(seen.members.empty());
	EXPECT_EQ(seen.instance, nullptr);
	EXPECT_EQ(seen.reports, Lines({ "Condition ' _debug_parse_err_line >= 0 ' is true. returned: __null" }));
}

TEST_F(ZVScriptDebugQueryTest, RuntimeBreakAnswersForEveryLevel) {
	Ref<ZVScript> script = compile(BREAKING_SCRIPT, nullptr, "res://dbg.zv");
	Variant obj = make(script);
	ASSERT_EQ(obj.get_type(), Variant::OBJECT);

	struct Seen {
		int count = 0;
		std::vector<int> lines;
		Lines functions, sources;
		Vars locals0, locals1, members0;
		ScriptInstance *instance0 = nullptr;
		Vector<ScriptLanguage::StackInfo> info;
		int worker_info_size = -1;
	} seen;
	snapshot()->on_break = [&](ScriptLanguage *p_lang, bool) {
		seen.count = p_lang->debug_get_stack_level_count();
		for (int i = 0; i < seen.count; i++) {
			seen.lines.push_back(p_lang->debug_get_stack_level_line(i));
			seen.functions.push_back(str(p_lang->debug_get_stack_level_function(i)));
			seen.sources.push_back(str(p_lang->debug_get_stack_level_source(i)));
		}
		seen.locals0 = locals_of(p_lang, 0);
		seen.locals1 = locals_of(p_lang, 1);
		seen.members0 = members_of(p_lang, 0);
		seen.instance0 = p_lang->debug_get_stack_level_instance(0);
		seen.info = p_lang->debug_get_current_stack_info();
		// The levels are the main thread's: another thread sees none.
		struct Probe {
			ScriptLanguage *lang;
			int size;
		} probe{ p_lang, -1 };
		Thread *worker = Thread::create([](void *p_probe) {
			Probe *p = static_cast<Probe *>(p_probe);
			p->size = p->lang->debug_get_current_stack_info().size();
		},
				&probe);
		ASSERT_NE(worker, nullptr);
		Thread::wait_to_finish(worker);
		memdelete(worker);
		seen.worker_info_size = probe.size;
	};

	EXPECT_EQ(call(obj, "outer", { 5 }), Variant(10));
	ASSERT_EQ(snapshot()->breaks, 1);
	EXPECT_EQ(seen.count, 2);
	EXPECT_EQ(seen.lines, std::vector<int>({ 10, 6 }));
	EXPECT_EQ(seen.functions, Lines({ "inner", "outer" }));
	EXPECT_EQ(seen.sources, Lines({ "res://dbg.zv", "res://dbg.zv" }));

	EXPECT_EQ(seen.locals0.names, Lines({ "v", "local" }));
	EXPECT_EQ(seen.locals0.values, std::vector<Variant>({ 10, 11 }));
	EXPECT_EQ(seen.locals1.names, Lines({ "n", "twice" }));
	EXPECT_EQ(seen.locals1.values, std::vector<Variant>({ 5, 10 }));

	// Members come in the member map's order: compare by name.
	std::map<std::string, Variant> members;
	ASSERT_EQ(seen.members0.names.size(), seen.members0.values.size());
	for (size_t i = 0; i < seen.members0.names.size(); i++) {
		members[seen.members0.names[i]] = seen.members0.values[i];
	}
	EXPECT_EQ(members, (std::map<std::string, Variant>{ { "label", "x" }, { "speed", 3 } }));

	Object *owner = obj;
	EXPECT_EQ(seen.instance0, owner->get_script_instance());

	ASSERT_EQ(seen.info.size(), 2);
	EXPECT_EQ(str(seen.info[0].file), "res://dbg.zv");
	EXPECT_EQ(str(seen.info[0].func), "inner");
	EXPECT_EQ(seen.info[0].line, 10);
	EXPECT_EQ(str(seen.info[1].func), "outer");
	EXPECT_EQ(seen.info[1].line, 6);
	EXPECT_EQ(seen.worker_info_size, 0);

	// Outside a break nothing is pushed.
	EXPECT_EQ(language->debug_get_stack_level_count(), 0);
	EXPECT_EQ(language->debug_get_current_stack_info().size(), 0);
}

TEST_F(ZVScriptDebugQueryTest, BadLevelsReportTheIndexAndGiveNeutralAnswers) {
	ZVScriptFunction f;
	f.name = "f";
	f.source = "res://f.zv";
	Variant stack[1] = { 7 };
	int ip = 0, line = 3;
	ASSERT_TRUE(language->push_call_level(nullptr, &f, stack, &ip, &line));

	for (int level : { -1, 1 }) {
		SCOPED_TRACE(level);
		const std::string report = "Index p_level=" + std::to_string(level) + " out of size (_debug_call_stack_pos=1)";
		ErrorCapture capture;
		EXPECT_EQ(language->debug_get_stack_level_line(level), -1);
		EXPECT_EQ(str(language->debug_get_stack_level_function(level)), "");
		EXPECT_EQ(str(language->debug_get_stack_level_source(level)), "");
		EXPECT_TRUE(locals_of(language, level).names.empty());
		EXPECT_TRUE(members_of(language, level).names.empty());
		EXPECT_EQ(language->debug_get_stack_level_instance(level), nullptr);
		EXPECT_EQ(capture.texts(), Lines(6, report));
	}

	// Level 0 still answers; a level without an instance has no members.
	ErrorCapture capture;
	EXPECT_EQ(language->debug_get_stack_level_line(0), 3);
	EXPECT_EQ(str(language->debug_get_stack_level_function(0)), "f");
	EXPECT_EQ(str(language->debug_get_stack_level_source(0)), "res://f.zv");
	EXPECT_TRUE(members_of(language, 0).names.empty());
	EXPECT_TRUE(capture.empty());
	language->pop_call_level();
}

// --- Locals ---

TEST(ZVScriptStackMemberState, ShadowedLocalsShowTheInnermostSlot) {
	ZVScriptFunction f;
	add_record(f, 2, 0, true, "a");
	add_record(f, 3, 1, true, "b");
	add_record(f, 4, 2, true, "a"); // shadows the outer a
	add_record(f, 6, 2, false, "a");
	add_record(f, 7, 1, false, "b");
	add_record(f, 8, 3, true, "b"); // b again: it now comes after a

	typedef std::vector<std::pair<std::string, int>> State;
	struct Case {
		int line;
		State expected;
	};
	const Case cases[] = {
		{ 1, {} },
		{ 2, { { "a", 0 } } },
		{ 4, { { "a", 2 }, { "b", 1 } } },
		{ 5, { { "a", 2 }, { "b", 1 } } },
		{ 6, { { "a", 0 }, { "b", 1 } } },
		{ 7, { { "a", 0 } } },
		{ 8, { { "a", 0 }, { "b", 3 } } },
		{ 100, { { "a", 0 }, { "b", 3 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		EXPECT_EQ(member_state(f, c.line), c.expected);
	}

	// Re-entering puts b behind a even though b first came before it.
	ZVScriptFunction g;
	add_record(g, 1, 0, true, "b");
	add_record(g, 2, 1, true, "a");
	add_record(g, 3, 0, false, "b");
	add_record(g, 4, 2, true, "b");
	EXPECT_EQ(member_state(g, 4), State({ { "a", 1 }, { "b", 2 } }));
}

TEST(ZVScriptStackMemberState, UnmatchedRemovalIsReportedAndSkipped) {
	ZVScriptFunction f;
	add_record(f, 1, 0, true, "a");
	add_record(f, 2, 5, false, "ghost");
	add_record(f, 3, 1, true, "b");
	ErrorCapture capture;
	EXPECT_EQ(member_state(f, 3), (std::vector<std::pair<std::string, int>>{ { "a", 0 }, { "b", 1 } }));
	EXPECT_EQ(capture.texts(), Lines({ "Condition ' !sdmap.has(sd.identifier) ' is true. Continuing..:" }));
}

TEST_F(ZVScriptDebugQueryTest, LocalsReadTheLevelsStackAtItsCurrentLine) {
	ZVScriptFunction outer, inner;
	outer.name = "outer";
	add_record(outer, 1, 0, true, "x");
	inner.name = "inner";
	add_record(inner, 1, 0, true, "a");
	add_record(inner, 2, 1, true, "a");
	add_record(inner, 4, 1, false, "a");

	Variant outer_stack[1] = { "outer x" };
	Variant inner_stack[2] = { "outer a", "inner a" };
	int ip = 0, outer_line = 5, inner_line = 3;
	ASSERT_TRUE(language->push_call_level(nullptr, &outer, outer_stack, &ip, &outer_line));
	ASSERT_TRUE(language->push_call_level(nullptr, &inner, inner_stack, &ip, &inner_line));

	Vars v = locals_of(language, 0);
	EXPECT_EQ(v.names, Lines({ "a" }));
	EXPECT_EQ(v.values, std::vector<Variant>({ "inner a" }));
	// The line pointer is read at each query: after the block, the outer slot.
	inner_line = 4;
	v = locals_of(language, 0);
	EXPECT_EQ(v.values, std::vector<Variant>({ "outer a" }));
	v = locals_of(language, 1);
	EXPECT_EQ(v.names, Lines({ "x" }));
	EXPECT_EQ(v.values, std::vector<Variant>({ "outer x" }));

	language->pop_call_level();
	language->pop_call_level();
}

// --- Globals ---

class ZVScriptGlobalsTest : public ZVScriptClassTest {};

TEST_F(ZVScriptGlobalsTest, OnlyGlobalsTheGameAddedAreListed) {
	List<String> names;
	List<Variant> values;
	language->debug_get_globals(&names, &values);
	EXPECT_TRUE(names.empty());
	EXPECT_TRUE(values.empty());

	Object singleton_object;
	engine->add_singleton(Engine::Singleton("ZvTestService", &singleton_object));
	const char *first_constant = GlobalConstants::get_global_constant_name(0);

	language->add_global_constant("Score", 10);
	language->add_global_constant("Player", "player node");
	language->add_global_constant("Node", 1); // a class name
	language->add_global_constant("ZvTestService", 2); // a singleton's name
	language->add_global_constant("TAU", 3); // a public constant
	language->add_global_constant(first_constant, 4); // a global constant
	Ref<ZVScriptNativeClass> native = memnew(ZVScriptNativeClass("Node"));
	language->add_global_constant("NodeAlias", native);

	language->debug_get_globals(&names, &values);
	ASSERT_EQ(names.size(), 2);
	ASSERT_EQ(values.size(), 2);
	std::map<std::string, Variant> listed;
	for (int i = 0; i < names.size(); i++) {
		listed[str(names[i])] = values[i];
	}
	EXPECT_EQ(listed, (std::map<std::string, Variant>{ { "Player", "player node" }, { "Score", 10 } }));
}

// --- Profiler ---

namespace {

struct Profiled {
	std::string signature;
	uint64_t calls, total, self;
	bool operator==(const Profiled &p_o) const { return signature == p_o.signature && calls == p_o.calls && total == p_o.total && self == p_o.self; }
};

std::ostream &operator<<(std::ostream &p_os, const Profiled &p) {
	return p_os << p.signature << " " << p.calls << "/" << p.total << "/" << p.self;
}

std::vector<Profiled> read_profile(ZVScriptLanguage *p_lang, bool p_frame, int p_capacity) {
	std::vector<ScriptLanguage::ProfilingInfo> info(p_capacity + 1);
	int n = p_frame ? p_lang->profiling_get_frame_data(info.data(), p_capacity) : p_lang->profiling_get_accumulated_data(info.data(), p_capacity);
	// The entry past the capacity is never written.
	EXPECT_EQ(info[p_capacity].signature, StringName());
	std::vector<Profiled> out;
	for (int i = 0; i < n; i++) {
		out.push_back({ str(String(info[i].signature)), info[i].call_count, info[i].total_time, info[i].self_time });
	}
	return out;
}

void set_counters(ZVScriptFunction &p_f, uint64_t p_base) {
	ZVScriptFunction::Profile &p = p_f.profile;
	p.call_count = p_base + 1;
	p.total_time = p_base + 2;
	p.self_time = p_base + 3;
	p.frame_call_count = p_base + 4;
	p.frame_total_time = p_base + 5;
	p.frame_self_time = p_base + 6;
	p.last_frame_call_count = p_base + 7;
	p.last_frame_total_time = p_base + 8;
	p.last_frame_self_time = p_base + 9;
}

} // namespace

// Functions carry their signatures only when compiled with a debugger.
class ZVScriptProfilerTest : public ZVScriptDebugQueryTest {};

TEST_F(ZVScriptProfilerTest, ReadOutsListNewestFirstAndFrameDataOnlyCalledOnes) {
	ZVScriptFunction older, newer, idle;
	older.profile.signature = "older";
	newer.profile.signature = "newer";
	idle.profile.signature = "idle";
	set_counters(older, 100);
	set_counters(newer, 200);
	set_counters(idle, 300);
	idle.profile.last_frame_call_count = 0;

	EXPECT_EQ(read_profile(language, false, 10), (std::vector<Profiled>{ { "idle", 301, 302, 303 }, { "newer", 201, 202, 203 }, { "older", 101, 102, 103 } }));
	// A small capacity keeps the newest.
	EXPECT_EQ(read_profile(language, false, 2), (std::vector<Profiled>{ { "idle", 301, 302, 303 }, { "newer", 201, 202, 203 } }));
	EXPECT_EQ(read_profile(language, false, 0), std::vector<Profiled>());
	// The frame read-out skips a function not called in the last frame and
	// still fills its capacity from the rest.
	EXPECT_EQ(read_profile(language, true, 10), (std::vector<Profiled>{ { "newer", 207, 208, 209 }, { "older", 107, 108, 109 } }));
	EXPECT_EQ(read_profile(language, true, 1), (std::vector<Profiled>{ { "newer", 207, 208, 209 } }));
}

TEST_F(ZVScriptProfilerTest, StartZeroesEveryCounterAndStopKeepsThem) {
	ZVScriptFunction f;
	f.profile.signature = "f";
	set_counters(f, 10);
	language->profiling_start();
	EXPECT_TRUE(language->profiling_enabled.load());
	const ZVScriptFunction::Profile &p = f.profile;
	for (uint64_t v : { p.call_count.load(), p.total_time.load(), p.self_time.load(), p.frame_call_count.load(), p.frame_total_time.load(), p.frame_self_time.load(), p.last_frame_call_count.load(), p.last_frame_total_time.load(), p.last_frame_self_time.load() }) {
		EXPECT_EQ(v, 0u);
	}
	set_counters(f, 20);
	language->profiling_stop();
	EXPECT_FALSE(language->profiling_enabled.load());
	EXPECT_EQ(read_profile(language, false, 1), (std::vector<Profiled>{ { "f", 21, 22, 23 } }));
}

TEST_F(ZVScriptProfilerTest, RunningScriptIsCountedAndNeverCalledFunctionsShowZero) {
	Ref<ZVScript> script = compile("extends Reference\nfunc used():\n\treturn 1\nfunc unused():\n\treturn 2\n", nullptr, "res://prof.zv");
	Variant obj = make(script);
	language->profiling_start();
	call(obj, "used");
	call(obj, "used");
	language->frame();
	language->profiling_stop();

	std::map<std::string, uint64_t> calls;
	for (const Profiled &p : read_profile(language, false, 100)) {
		calls[p.signature] = p.calls;
	}
	EXPECT_EQ(calls["res://prof.zv::2::used"], 2u);
	ASSERT_EQ(calls.count("res://prof.zv::4::unused"), 1u);
	EXPECT_EQ(calls["res://prof.zv::4::unused"], 0u);

	std::vector<Profiled> frame = read_profile(language, true, 100);
	ASSERT_EQ(frame.size(), 1u);
	EXPECT_EQ(frame[0].signature, "res://prof.zv::2::used");
	EXPECT_EQ(frame[0].calls, 2u);
}

// --- Through the local debugger's console ---

class ZVScriptLocalConsoleTest : public ZVScriptDebugQueryTest {
protected:
	ScriptDebugger *make_debugger() override { return memnew(ScriptDebuggerLocal); }
};

TEST_F(ZVScriptLocalConsoleTest, ConsoleShowsTheScriptsFramesAndVariables) {
	Ref<ZVScript> script = compile(BREAKING_SCRIPT, nullptr, "res://dbg.zv");
	Variant obj = make(script);
	Lines printed;
	{
		TestOSUnix os;
		ErrorCapture capture;
		ScopedStdinText input("bt\nlv\nfr 1\nlv\nc\n");
		ASSERT_TRUE(input.is_ready());
		EXPECT_EQ(call(obj, "outer", { 5 }), Variant(10));
		for (const CapturedLine &l : capture.prints) {
			printed.push_back(l.text);
		}
	}
	EXPECT_EQ(printed, Lines({
							   "Debugger Break, Reason: 'Breakpoint Statement'",
							   "*Frame 0 - res://dbg.zv:10 in function 'inner'",
							   "Enter \"help\" for assistance.",
							   "*Frame 0 - res://dbg.zv:10 in function 'inner'",
							   " Frame 1 - res://dbg.zv:6 in function 'outer'",
							   "v: 10",
							   "local: 11",
							   "*Frame 1 - res://dbg.zv:6 in function 'outer'",
							   "n: 5",
							   "twice: 10",
					   }));
}
