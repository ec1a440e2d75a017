#include "core/script_debugger.h"

#include "core/core_fixture.h"
#include "core/script_fakes.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

// The scene tree fills the table word by word: user data and 16 entries.
static_assert(sizeof(ScriptDebugger::LiveEditFuncs) == 17 * sizeof(void *), "live-edit table is 17 words");

// --- Breakpoints ---

TEST(ScriptDebugger, SingletonLivesWithTheDebugger) {
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
	{
		FakeDebugger debugger;
		EXPECT_EQ(ScriptDebugger::get_singleton(), &debugger);
		EXPECT_EQ(debugger.get_lines_left(), -1);
		EXPECT_EQ(debugger.get_depth(), -1);
		EXPECT_FALSE(debugger.is_remote());
	}
	EXPECT_EQ(ScriptDebugger::get_singleton(), nullptr);
}

TEST(ScriptDebugger, BreakpointsAreKeptPerLineAndSource) {
	FakeDebugger debugger;
	ErrorCapture capture;

	debugger.insert_breakpoint(5, "res://a.zv");
	debugger.insert_breakpoint(5, "res://a.zv");
	EXPECT_TRUE(debugger.is_breakpoint(5, "res://a.zv"));
	debugger.remove_breakpoint(5, "res://a.zv");
	EXPECT_FALSE(debugger.is_breakpoint(5, "res://a.zv"));
	EXPECT_FALSE(debugger.is_breakpoint_line(5));

	debugger.insert_breakpoint(7, "res://a.zv");
	debugger.insert_breakpoint(7, "res://b.zv");
	debugger.remove_breakpoint(7, "res://a.zv");
	EXPECT_TRUE(debugger.is_breakpoint_line(7));
	EXPECT_TRUE(debugger.is_breakpoint(7, "res://b.zv"));
	EXPECT_FALSE(debugger.is_breakpoint(7, "res://a.zv"));
	// Another spelling of the same file is another source.
	EXPECT_FALSE(debugger.is_breakpoint(7, "res://./b.zv"));

	// Nothing to remove: silent.
	debugger.remove_breakpoint(9, "res://a.zv");
	debugger.remove_breakpoint(7, "res://c.zv");
	EXPECT_TRUE(debugger.is_breakpoint_line(7));
	EXPECT_TRUE(capture.empty());

	debugger.clear_breakpoints();
	EXPECT_FALSE(debugger.is_breakpoint_line(7));
	EXPECT_EQ(debugger.breakpoint_find_source("res://b.zv"), "res://b.zv");
}

// --- Stepping ---

namespace {

// A tiny interpreter over the stepping rule: functions are lists of lines,
// and a line may call another function. At each stop it records
// "source:line" and leaves the break loop with the next scripted command.
class FakeExecutor {
public:
	struct Line {
		int number;
		const char *call;
	};
	struct Function {
		const char *source;
		std::vector<Line> lines;
	};

	std::map<std::string, Function> functions;
	std::vector<std::string> commands;
	std::vector<std::string> stops;
	ScriptDebugger *debugger;

	explicit FakeExecutor(ScriptDebugger *p_debugger) :
			debugger(p_debugger) {}

	void run(const std::string &p_function) {
		const Function &f = functions.at(p_function);
		debugger->function_entered();
		for (const Line &line : f.lines) {
			if (debugger->line_reached(line.number, f.source)) {
				stops.push_back(std::string(f.source) + ":" + std::to_string(line.number));
				_leave_break_loop();
			}
			debugger->line_poll();
			if (line.call) {
				run(line.call);
			}
		}
		debugger->function_left();
	}

private:
	void _leave_break_loop() {
		std::string command = "continue";
		if (!commands.empty()) {
			command = commands.front();
			commands.erase(commands.begin());
		}
		if (command == "step") {
			debugger->set_lines_left(1);
			debugger->set_depth(-1);
		} else if (command == "next") {
			debugger->set_lines_left(1);
			debugger->set_depth(0);
		} else {
			debugger->set_lines_left(-1);
			debugger->set_depth(-1);
		}
	}
};

class SteppingTest : public testing::Test {
protected:
	FakeDebugger debugger;
	FakeExecutor executor{ &debugger };

	void SetUp() override {
		executor.functions["main"] = { "main", { { 1, nullptr }, { 2, "helper" }, { 3, nullptr }, { 4, nullptr } } };
		executor.functions["helper"] = { "helper", { { 10, nullptr }, { 11, "leaf" }, { 12, nullptr } } };
		executor.functions["leaf"] = { "leaf", { { 20, nullptr } } };
		debugger.insert_breakpoint(2, "main");
	}
	std::vector<std::string> run(std::vector<std::string> p_commands) {
		executor.commands = p_commands;
		executor.run("main");
		return executor.stops;
	}
};

} // namespace

TEST_F(SteppingTest, NextRunsCallsToCompletion) {
	EXPECT_EQ(run({ "next", "next", "continue" }), std::vector<std::string>({ "main:2", "main:3", "main:4" }));
}

TEST_F(SteppingTest, StepStopsAtTheFirstLineOfTheCall) {
	EXPECT_EQ(run({ "step", "step" }), std::vector<std::string>({ "main:2", "helper:10", "helper:11" }));
}

TEST_F(SteppingTest, NextAtTheEndOfACallStopsInTheCaller) {
	EXPECT_EQ(run({ "step", "next", "next", "next", "continue" }),
			std::vector<std::string>({ "main:2", "helper:10", "helper:11", "helper:12", "main:3" }));
}

TEST_F(SteppingTest, BreakpointsInsideASteppedOverCallStillStop) {
	debugger.insert_breakpoint(20, "leaf");
	EXPECT_EQ(run({ "next", "continue" }), std::vector<std::string>({ "main:2", "leaf:20" }));
}

TEST_F(SteppingTest, ContinueRunsToTheNextBreakpoint) {
	debugger.insert_breakpoint(4, "main");
	EXPECT_EQ(run({ "continue" }), std::vector<std::string>({ "main:2", "main:4" }));
	EXPECT_EQ(debugger.get_lines_left(), -1);
	EXPECT_EQ(debugger.get_depth(), -1);
}
