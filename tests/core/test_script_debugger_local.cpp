#include "core/script_debugger_local.h"

#include "core/core_fixture.h"
#include "drivers/unix/os_unix_test_helpers.h"
#include "support/error_capture.h"
#include "support/stdin_text.h"
#include "support/fake_debug_language.h"

#include "core/os/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

const char *FRAME0 = "Frame 0 - res://a.zv:12 in function '_process'";
const char *FRAME1 = "Frame 1 - res://b.zv:30 in function 'helper'";
const char *FRAME2 = "Frame 2 - res://main.zv:5 in function '_ready'";
const char *INVALID = "Error: Invalid command, enter \"help\" for assistance.";

void make_stack(FakeDebugLanguage &p_lang) {
	p_lang.error_text = "Breakpoint";
	p_lang.stack.resize(3);
	p_lang.stack[0] = { "res://a.zv", 12, "_process", { { "x", 1 } }, { { "speed", 2.5 } }, nullptr };
	p_lang.stack[1] = { "res://b.zv", 30, "helper", {}, {}, nullptr };
	p_lang.stack[2] = { "res://main.zv", 5, "_ready", { { "z", 3 } }, {}, nullptr };
	p_lang.globals = { { "g", "text" } };
}

Lines printed(const ErrorCapture &p_capture, size_t p_from = 0) {
	Lines lines;
	for (size_t i = p_from; i < p_capture.prints.size(); i++) {
		lines.push_back(p_capture.prints[i].text);
	}
	return lines;
}

// One console session at a break; the lines after the break banner.
Lines run_console(ScriptDebuggerLocal &p_debugger, FakeDebugLanguage &p_lang, const std::deque<std::string> &p_input) {
	TestOS::get()->set_stdin_lines(p_input);
	ErrorCapture capture;
	p_debugger.debug(&p_lang);
	EXPECT_GE(capture.prints.size(), 3u);
	return printed(capture, 3);
}

} // namespace

TEST(ScriptDebuggerLocal, BreakPrintsReasonFrameAndHint) {
	FakeDebugLanguage lang;
	make_stack(lang);
	ScriptDebuggerLocal debugger;
	TestOS::get()->set_stdin_lines({ "fr\n", "c\n" });
	ErrorCapture capture;
	testing::internal::CaptureStdout();
	debugger.debug(&lang);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(printed(capture), Lines({ "Debugger Break, Reason: 'Breakpoint'", std::string("*") + FRAME0, "Enter \"help\" for assistance.", std::string("*") + FRAME0 }));
	// The prompt goes out before each read, with no line end of its own.
	EXPECT_EQ(out, "Debugger Break, Reason: 'Breakpoint'\n*" + std::string(FRAME0) + "\nEnter \"help\" for assistance.\ndebug> *" + FRAME0 + "\ndebug> ");
}

TEST(ScriptDebuggerLocal, ConsoleCommandsAnswerAndStep) {
	struct Case {
		std::deque<std::string> input;
		Lines output;
		int depth, lines_left;
	};
	const std::string star = "*", space = " ";
	const Case cases[] = {
		{ { "bt\n", "c\n" }, { star + FRAME0, space + FRAME1, space + FRAME2 }, -1, -1 },
		{ { "breakpoint\n", "continue\n" }, { star + FRAME0, space + FRAME1, space + FRAME2 }, -1, -1 },
		{ { "fr 7\n", "fr\n", "c\n" }, { "Error: Invalid frame.", star + FRAME0 }, -1, -1 },
		{ { "fr 2\n", "bt\n", "lv\n", "c\n" }, { star + FRAME2, space + FRAME0, space + FRAME1, star + FRAME2, "z: 3" }, -1, -1 },
		{ { "frame -1\n", "mv\n", "gv\n", "c\n" }, { "Error: Invalid frame.", "speed: 2.5", "g: text" }, -1, -1 },
		{ { "p\n", "print x\n", "c\n" }, { "Usage: print <expre>", "eval x at 0" }, -1, -1 },
		{ { "he\n", "st\n", "  \n", "c\n" }, { INVALID, INVALID, "Debugger Break, Reason: 'Breakpoint'", star + FRAME0, "Enter \"help\" for assistance." }, -1, -1 },
		{ { "nx\n" }, {}, 0, 1 },
		{ { "next\n" }, {}, 0, 1 },
		{ { "s\n" }, {}, -1, 1 },
		{ { "step\n" }, {}, -1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input.front());
		FakeDebugLanguage lang;
		make_stack(lang);
		ScriptDebuggerLocal debugger;
		EXPECT_EQ(run_console(debugger, lang, c.input), c.output);
		EXPECT_EQ(debugger.get_depth(), c.depth);
		EXPECT_EQ(debugger.get_lines_left(), c.lines_left);
	}
}

TEST(ScriptDebuggerLocal, HelpListsTheCommands) {
	FakeDebugLanguage lang;
	make_stack(lang);
	ScriptDebuggerLocal debugger;
	Lines out = run_console(debugger, lang, { "help\n", "c\n" });
	ASSERT_EQ(out.size(), 12u);
	EXPECT_EQ(out[0], "Built-In Debugger command list:\n");
	EXPECT_EQ(out[1], "\tc,continue :\t\t Continue execution.");
	EXPECT_EQ(out[11], "\tdelete [source:line]:\t\t Delete one/all breakpoints.");
	EXPECT_EQ(run_console(debugger, lang, { "h\n", "c\n" }), out);
}

TEST(ScriptDebuggerLocal, BreakpointPositionsSplitAtTheLastColon) {
	FakeDebugLanguage lang;
	make_stack(lang);
	ScriptDebuggerLocal debugger;
	debugger.insert_breakpoint(40, "res://other.zv");

	Lines out = run_console(debugger, lang, { "br res://a.zv:12\n", "br\n", "break main\n", "c\n" });
	EXPECT_EQ(out, Lines({ "BreakPoint at res://a.zv:12", "BreakPoint at main:0" }));
	EXPECT_TRUE(debugger.is_breakpoint(12, "res://a.zv"));
	EXPECT_TRUE(debugger.is_breakpoint(0, "main"));

	out = run_console(debugger, lang, { "delete res://a.zv:12\n", "c\n" });
	EXPECT_EQ(out, Lines({ "Removed BreakPoint at res://a.zv:12" }));
	EXPECT_FALSE(debugger.is_breakpoint(12, "res://a.zv"));

	out = run_console(debugger, lang, { "delete\n", "c\n" });
	EXPECT_TRUE(out.empty());
	EXPECT_FALSE(debugger.is_breakpoint_line(0));
	EXPECT_FALSE(debugger.is_breakpoint_line(40));
}

TEST(ScriptDebuggerLocal, EndOfInputContinuesAndLaterBreaksResumeAtOnce) {
	FakeDebugLanguage lang;
	make_stack(lang);
	ScriptDebuggerLocal debugger;
	debugger.set_depth(0);
	debugger.set_lines_left(1);

	EXPECT_TRUE(run_console(debugger, lang, {}).empty());
	EXPECT_EQ(debugger.get_depth(), 0);
	EXPECT_EQ(debugger.get_lines_left(), 1);

	TestOS::get()->set_stdin_lines({ "bt\n" });
	ErrorCapture capture;
	debugger.debug(&lang);
	EXPECT_TRUE(capture.prints.empty());
}

TEST(ScriptDebuggerLocal, ConsoleReadsAPipeUntilItCloses) {
	FakeDebugLanguage lang;
	make_stack(lang);
	ScriptDebuggerLocal debugger;
	TestOSUnix os;
	ErrorCapture capture;
	{
		ScopedStdinText input("fr 1\nbt\n");
		ASSERT_TRUE(input.is_ready());
		debugger.debug(&lang);
		debugger.debug(&lang);
	}

	const std::string star = "*", space = " ";
	EXPECT_EQ(printed(capture, 3), Lines({ star + FRAME1, space + FRAME0, star + FRAME1, space + FRAME2 }));
	EXPECT_EQ(debugger.get_lines_left(), -1);
}

TEST(ScriptDebuggerLocal, MessagesAndErrorsPrintOneLine) {
	ScriptDebuggerLocal debugger;
	ErrorCapture capture;
	Array args;
	args.push_back(1);
	args.push_back("a");
	debugger.send_message("scene_tree", args);
	debugger.send_error("f", "file.cpp", 3, "err", "", ERR_HANDLER_ERROR, Vector<ScriptLanguage::StackInfo>());
	debugger.send_error("f", "file.cpp", 3, "err", "the description", ERR_HANDLER_ERROR, Vector<ScriptLanguage::StackInfo>());
	EXPECT_EQ(printed(capture), Lines({ "MESSAGE: 'scene_tree' - [1, a]", "ERROR: 'err'", "ERROR: 'the description'" }));
}

// --- Profiler ---

TEST(ScriptDebuggerLocal, SummaryRanksByTotalTimeAndShowsZeroPercentWithNoTime) {
	FakeDebugLanguage lang;
	ScriptDebuggerLocal debugger;
	ErrorCapture capture;
	debugger.profiling_start();
	EXPECT_TRUE(debugger.is_profiling());
	EXPECT_EQ(lang.profiling_starts, 1);

	lang.total_profile = { FakeDebugLanguage::profiled("small", 1, 250000, 250000), FakeDebugLanguage::profiled("big", 4, 500000, 250000) };
	debugger.profiling_end();
	EXPECT_FALSE(debugger.is_profiling());
	EXPECT_EQ(lang.profiling_stops, 1);
	EXPECT_EQ(printed(capture), Lines({
										"BEGIN PROFILING",
										"0:big",
										"\ttotal_ms: 0.5\tself_ms: 0.25total%: 100\tself%: 50\tcalls: 4",
										"1:small",
										"\ttotal_ms: 0.25\tself_ms: 0.25total%: 50\tself%: 50\tcalls: 1",
								}));

	// No self time at all: nothing to divide by.
	capture.clear();
	lang.total_profile = { FakeDebugLanguage::profiled("idle", 2, 0, 0) };
	debugger.profiling_end();
	EXPECT_EQ(printed(capture), Lines({ "0:idle", "\ttotal_ms: 0\tself_ms: 0total%: 0\tself%: 0\tcalls: 2" }));
}

TEST(ScriptDebuggerLocal, ReportComesOncePerSecondAndShowsZeroPercentBeforeAnyFrameTime) {
	FakeDebugLanguage lang;
	ScriptDebuggerLocal debugger;
	debugger.idle_poll(); // not profiling: nothing
	debugger.profiling_start();
	lang.frame_profile = { FakeDebugLanguage::profiled("f", 3, 125000, 62500) };

	ErrorCapture capture;
	debugger.idle_poll();
	EXPECT_TRUE(capture.prints.empty());

	OS::get_singleton()->delay_usec(1001000);
	debugger.idle_poll();
	debugger.idle_poll();
	EXPECT_EQ(printed(capture), Lines({ "FRAME: total: 0 script: 0.0625/0 %", "0:f", "\ttotal: 0.125/0 % \tself: 0.0625/0 % tcalls: 3" }));

	// With a frame time the shares are whole percents of it.
	capture.clear();
	debugger.profiling_set_frame_times(0.25, 0.125, 0.0625, 0.03125);
	OS::get_singleton()->delay_usec(1001000);
	debugger.idle_poll();
	EXPECT_EQ(printed(capture), Lines({ "FRAME: total: 0.25 script: 0.0625/25 %", "0:f", "\ttotal: 0.125/50 % \tself: 0.0625/25 % tcalls: 3" }));
}
