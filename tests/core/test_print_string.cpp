#include "core/print_string.h"

#include "core/os/mutex.h"
#include "support/error_capture.h"
#include "support/test_os.h"
#include "text_test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Call {
	std::string who;
	std::string text;
	bool error;
};

struct Recorder {
	std::vector<Call> calls;
	PrintHandlerList a;
	PrintHandlerList b;
};

void record_a(void *p_user, const String &p_string, bool p_error) {
	static_cast<Recorder *>(p_user)->calls.push_back({ "A", u8(p_string), p_error });
}

void record_b(void *p_user, const String &p_string, bool p_error) {
	static_cast<Recorder *>(p_user)->calls.push_back({ "B", u8(p_string), p_error });
}

// Registers A then B for one test.
class PrintHandlers : public ::testing::Test {
protected:
	Recorder rec;

	void SetUp() override {
		rec.a.handler = record_a;
		rec.a.user_data = &rec;
		rec.b.handler = record_b;
		rec.b.user_data = &rec;
		add_print_handler(&rec.a);
		add_print_handler(&rec.b);
	}
	void TearDown() override {
		remove_print_handler(&rec.b);
		remove_print_handler(&rec.a);
		_print_line_enabled = true;
		_print_error_enabled = true;
	}
};

bool global_lock_is_free() {
	// The lock is recursive: only another thread can tell whether it is held.
	bool free = false;
	std::thread probe([&free] {
		free = _global_mutex->try_lock() == OK;
		if (free) {
			_global_mutex->unlock();
		}
	});
	probe.join();
	return free;
}

} // namespace

TEST_F(PrintHandlers, NewestHandlerRunsFirstWithTheErrorFlag) {
	print_line(S("line é"));
	print_error(String("oops"));
	ASSERT_EQ(rec.calls.size(), 4u);
	const Call expected[] = {
		{ "B", "line é", false },
		{ "A", "line é", false },
		{ "B", "oops", true },
		{ "A", "oops", true },
	};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(rec.calls[i].who, expected[i].who);
		EXPECT_EQ(rec.calls[i].text, expected[i].text);
		EXPECT_EQ(rec.calls[i].error, expected[i].error);
	}
}

TEST_F(PrintHandlers, DisabledOutputCallsNoHandler) {
	_print_line_enabled = false;
	print_line(String("hidden"));
	print_error(String("shown"));
	_print_error_enabled = false;
	print_error(String("hidden"));
	ASSERT_EQ(rec.calls.size(), 2u);
	EXPECT_EQ(rec.calls[0].text, "shown");
}

TEST_F(PrintHandlers, RemovedHandlerIsNotCalled) {
	remove_print_handler(&rec.b);
	print_line(String("x"));
	add_print_handler(&rec.b);
	ASSERT_EQ(rec.calls.size(), 1u);
	EXPECT_EQ(rec.calls[0].who, "A");
}

TEST(PrintOutput, RemovingAnUnregisteredHandlerReportsAndFreesTheLock) {
	PrintHandlerList stranger;
	ErrorCapture capture;
	remove_print_handler(&stranger);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' l == __null ' is true." }));
	EXPECT_EQ(capture.last().function, "remove_print_handler");
	EXPECT_EQ(capture.last().file, "core/print_string.cpp");
	EXPECT_TRUE(global_lock_is_free());
}

namespace {

void print_again(void *p_user, const String &p_string, bool p_error) {
	int *depth = static_cast<int *>(p_user);
	if (*depth == 0) {
		(*depth)++;
		print_line("nested: " + p_string);
	}
}

} // namespace

TEST(PrintOutput, HandlerMayPrintAgainOnTheSameThread) {
	int depth = 0;
	PrintHandlerList reentrant;
	reentrant.handler = print_again;
	reentrant.user_data = &depth;
	ErrorCapture capture;
	add_print_handler(&reentrant);
	print_line(String("outer"));
	remove_print_handler(&reentrant);
	EXPECT_EQ(depth, 1);
	EXPECT_TRUE(global_lock_is_free());
	// The capture, added earlier, sees the nested line first.
	ASSERT_EQ(capture.prints.size(), 2u);
	EXPECT_EQ(capture.prints[0].text, "nested: outer");
	EXPECT_EQ(capture.prints[1].text, "outer");
}

// --- Error reports with String texts ---

namespace {

void fail_explained(const String &p_explanation) {
	ERR_EXPLAIN(p_explanation);
	ERR_FAIL_COND(true);
}

} // namespace

TEST(ErrorStringForms, ExplanationPrintAndWarningPassUtf8) {
	ErrorCapture capture;
	fail_explained(S("bad \u263a"));
	ERR_PRINT(S("printed \u00e9"));
	WARN_PRINT(String("warned"));
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' true ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "bad \u263a");
	EXPECT_EQ(TestOS::get()->get_last_code(), "warned");
	EXPECT_EQ(capture.errors[1].text, "printed \u00e9");
	EXPECT_EQ(capture.errors[1].explanation, "");
	EXPECT_EQ(capture.errors[1].type, ERR_HANDLER_ERROR);
	EXPECT_EQ(capture.errors[2].text, "warned");
	EXPECT_EQ(capture.errors[2].type, ERR_HANDLER_WARNING);
	EXPECT_FALSE(_err_error_exists);
}

TEST(ErrorStringForms, PendingExplanationReachesAStringReport) {
	ErrorCapture capture;
	String text("with explanation");
	ERR_EXPLAIN("why");
	ERR_PRINT(text);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "why");
}
