// ZVScript against Lua 5.4 on the same small programs, written alike in
// both languages: a counted arithmetic loop, string building, and
// dictionary and array churn, each one static function called from C++
// once per iteration without an instance; then recursive fib(27) and a
// million method calls on self, run on an instance of a compiled class.
// Pairs are named ZVScript/... and Lua/... so the ratios read off the
// table. Numbers become text through the String constructor on our side,
// since the conversion built-ins are not in yet.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/os_unix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_compiler.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_parser.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>

namespace {

const int LOOP_COUNT = 10000000;
const int STRING_COUNT = 100000;
const int CHURN_COUNT = 200000;
const int FIB_N = 27;
const int METHOD_CALLS = 1000000;

// --- Programs ---

const char *const zv_source =
		"static func loop(n):\n"
		"\tvar s = 0\n"
		"\tfor i in n:\n"
		"\t\ts = (s + i * 3) % 1000003\n"
		"\treturn s\n"
		"\n"
		"static func strings(n):\n"
		"\tvar total = 0\n"
		"\tfor i in n:\n"
		"\t\tvar s = \"item\" + String(i) + \":\" + String(i * 2)\n"
		"\t\ttotal += s.length()\n"
		"\treturn total\n"
		"\n"
		"static func churn(n):\n"
		"\tvar d = {}\n"
		"\tvar a = []\n"
		"\tfor i in n:\n"
		"\t\td[i % 1000] = i\n"
		"\t\ta.append(i)\n"
		"\t\tif a.size() > 100:\n"
		"\t\t\ta = []\n"
		"\tvar s = 0\n"
		"\tfor k in d:\n"
		"\t\ts += d[k]\n"
		"\treturn s + a.size()\n";

// A whole class, compiled as a script file is and instanced with "new".
const char *const zv_class_source =
		"var total = 0\n"
		"\n"
		"func fib(n):\n"
		"\tif n < 2:\n"
		"\t\treturn n\n"
		"\treturn fib(n - 1) + fib(n - 2)\n"
		"\n"
		"func add(v):\n"
		"\ttotal += v\n"
		"\n"
		"func calls(n):\n"
		"\ttotal = 0\n"
		"\tfor i in n:\n"
		"\t\tadd(i % 7)\n"
		"\treturn total\n";

const char *const lua_source =
		"function loop(n)\n"
		"  local s = 0\n"
		"  for i = 0, n - 1 do\n"
		"    s = (s + i * 3) % 1000003\n"
		"  end\n"
		"  return s\n"
		"end\n"
		"\n"
		"function strings(n)\n"
		"  local total = 0\n"
		"  for i = 0, n - 1 do\n"
		"    local s = \"item\" .. tostring(i) .. \":\" .. tostring(i * 2)\n"
		"    total = total + #s\n"
		"  end\n"
		"  return total\n"
		"end\n"
		"\n"
		"function churn(n)\n"
		"  local d = {}\n"
		"  local a = {}\n"
		"  for i = 0, n - 1 do\n"
		"    d[i % 1000] = i\n"
		"    a[#a + 1] = i\n"
		"    if #a > 100 then\n"
		"      a = {}\n"
		"    end\n"
		"  end\n"
		"  local s = 0\n"
		"  for k, v in pairs(d) do\n"
		"    s = s + d[k]\n"
		"  end\n"
		"  return s + #a\n"
		"end\n"
		"\n"
		"Counter = {}\n"
		"Counter.__index = Counter\n"
		"function Counter.fib(self, n)\n"
		"  if n < 2 then\n"
		"    return n\n"
		"  end\n"
		"  return self:fib(n - 1) + self:fib(n - 2)\n"
		"end\n"
		"function Counter.add(self, v)\n"
		"  self.total = self.total + v\n"
		"end\n"
		"function Counter.calls(self, n)\n"
		"  self.total = 0\n"
		"  for i = 0, n - 1 do\n"
		"    self:add(i % 7)\n"
		"  end\n"
		"  return self.total\n"
		"end\n"
		"counter = setmetatable({ total = 0 }, Counter)\n"
		"function fib(n)\n"
		"  return counter:fib(n)\n"
		"end\n"
		"function calls(n)\n"
		"  return counter:calls(n)\n"
		"end\n";

// --- Engine set-up ---

class BenchOS : public OS_Unix {
public:
	int get_video_driver_count() const override { return 1; }
	const char *get_video_driver_name(int p_driver) const override { return "None"; }
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
};

// The compiled script and a Lua state holding the same programs. Made on
// first use and never destroyed: the engine's tables are never torn down.
struct Programs {
	Ref<ZVScript> script;
	Ref<ZVScript> class_script;
	Variant object;
	lua_State *lua = nullptr;

	Programs() {
		MutexPosix::make_default();
		RWLockPosix::make_default();
		memnew(BenchOS);
		Thread::_main_thread_id = Thread::get_caller_id();
		RID_OwnerBase::init_rid();
		ClassDB::init();
		register_core_types();
		memnew(ProjectSettings);
		memnew(Engine);
		ZVScriptLanguage *language = memnew(ZVScriptLanguage);
		language->init();

		ZVScriptParser parser;
		CRASH_COND(parser.parse(zv_source) != OK);
		const ZVScriptParser::ClassNode *tree = parser.get_parse_tree();
		script.instance();
		script->native = Ref<ZVScriptNativeClass>(memnew(ZVScriptNativeClass("Reference")));
		ZVScriptCompiler compiler;
		for (int i = 0; i < tree->static_functions.size(); i++) {
			CRASH_COND(compiler._parse_function(script.ptr(), tree, tree->static_functions[i]) != OK);
		}

		class_script.instance();
		class_script->set_source_code(zv_class_source);
		CRASH_COND(class_script->reload() != OK);
		Variant::CallError new_err;
		object = class_script->_new(nullptr, 0, new_err);
		CRASH_COND(new_err.error != Variant::CallError::CALL_OK);

		lua = luaL_newstate();
		luaL_openlibs(lua);
		CRASH_COND(luaL_dostring(lua, lua_source) != LUA_OK);
	}

	Variant call_zv(const char *p_name, int p_arg) {
		if (!script->member_functions.has(p_name)) {
			// A method of the class, called on its instance.
			Variant arg = p_arg;
			const Variant *args[1] = { &arg };
			Variant::CallError err;
			Object *obj = object;
			return obj->call(p_name, args, 1, err);
		}
		ZVScriptFunction *f = script->member_functions[p_name];
		Variant arg = p_arg;
		const Variant *args[1] = { &arg };
		Variant::CallError err;
		return f->call(nullptr, args, 1, err, nullptr);
	}

	long long call_lua(const char *p_name, int p_arg) {
		lua_getglobal(lua, p_name);
		lua_pushinteger(lua, p_arg);
		CRASH_COND(lua_pcall(lua, 1, 1, 0) != LUA_OK);
		long long r = lua_tointeger(lua, -1);
		lua_pop(lua, 1);
		return r;
	}
};

Programs *programs_ptr = nullptr;

Programs &programs() {
	if (!programs_ptr) {
		programs_ptr = new Programs;
		// Both sides must compute the same thing, or the times mean nothing.
		const struct {
			const char *name;
			int arg;
		} checks[] = { { "loop", 1000 }, { "strings", 1000 }, { "churn", 1000 }, { "fib", 15 }, { "calls", 1000 } };
		for (const auto &c : checks) {
			long long zv = programs_ptr->call_zv(c.name, c.arg);
			long long lua = programs_ptr->call_lua(c.name, c.arg);
			if (zv != lua) {
				fprintf(stderr, "%s(%d): ZVScript %lld, Lua %lld\n", c.name, c.arg, zv, lua);
				CRASH_NOW();
			}
		}
	}
	return *programs_ptr;
}

void run_zv(benchmark::State &p_state, const char *p_name, int p_arg) {
	Programs &p = programs();
	for (auto _ : p_state) {
		Variant r = p.call_zv(p_name, p_arg);
		benchmark::DoNotOptimize(r);
	}
}

void run_lua(benchmark::State &p_state, const char *p_name, int p_arg) {
	Programs &p = programs();
	for (auto _ : p_state) {
		long long r = p.call_lua(p_name, p_arg);
		benchmark::DoNotOptimize(r);
	}
}

void ZVScript_Loop(benchmark::State &p_state) {
	run_zv(p_state, "loop", LOOP_COUNT);
}
void Lua_Loop(benchmark::State &p_state) {
	run_lua(p_state, "loop", LOOP_COUNT);
}
void ZVScript_Strings(benchmark::State &p_state) {
	run_zv(p_state, "strings", STRING_COUNT);
}
void Lua_Strings(benchmark::State &p_state) {
	run_lua(p_state, "strings", STRING_COUNT);
}
void ZVScript_Churn(benchmark::State &p_state) {
	run_zv(p_state, "churn", CHURN_COUNT);
}
void Lua_Churn(benchmark::State &p_state) {
	run_lua(p_state, "churn", CHURN_COUNT);
}
void ZVScript_Fib(benchmark::State &p_state) {
	run_zv(p_state, "fib", FIB_N);
}
void Lua_Fib(benchmark::State &p_state) {
	run_lua(p_state, "fib", FIB_N);
}
void ZVScript_MethodCalls(benchmark::State &p_state) {
	run_zv(p_state, "calls", METHOD_CALLS);
}
void Lua_MethodCalls(benchmark::State &p_state) {
	run_lua(p_state, "calls", METHOD_CALLS);
}

BENCHMARK(ZVScript_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(ZVScript_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(ZVScript_Churn)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Churn)->Unit(benchmark::kMillisecond);
BENCHMARK(ZVScript_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Fib)->Unit(benchmark::kMillisecond);
BENCHMARK(ZVScript_MethodCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_MethodCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
