#include "core/error_macros.h"

#include "core/os/memory.h"
#include "support/error_capture.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

const char *const THIS_FILE = "tests/core/test_error_macros.cpp";

int *null_int() {
	return nullptr;
}

void fail_cond(int *p_ptr) {
	ERR_FAIL_COND(p_ptr == NULL);
}

int fail_cond_v(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	return OK;
}

void fail_null(int *p_ptr) {
	ERR_FAIL_NULL(p_ptr);
}

bool fail_null_v(int *p_ptr) {
	ERR_FAIL_NULL_V(p_ptr, false);
	return true;
}

void fail() {
	ERR_FAIL();
}

int fail_v() {
	ERR_FAIL_V(-1);
}

void fail_index(int p_index) {
	ERR_FAIL_INDEX(p_index, 3);
}

int fail_index_v(int p_pos, int p_size) {
	ERR_FAIL_INDEX_V(p_pos, p_size + 1, ERR_INVALID_PARAMETER);
	return OK;
}

void print_error_text() {
	ERR_PRINT("Something broke.");
}

void print_warning_text() {
	WARN_PRINT("Something looks odd.");
}

} // namespace

TEST(ErrorMacros, FailingChecksReportTheirFixedTexts) {
	struct Case {
		void (*run)();
		const char *function;
		const char *text;
		ErrorHandlerType type;
	};
	const Case cases[] = {
		{ [] { fail_cond(null_int()); }, "fail_cond", "Condition ' p_ptr == __null ' is true.", ERR_HANDLER_ERROR },
		{ [] { EXPECT_EQ(fail_cond_v(-1), ERR_INVALID_PARAMETER); }, "fail_cond_v", "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER", ERR_HANDLER_ERROR },
		{ [] { fail_null(null_int()); }, "fail_null", "Parameter ' p_ptr ' is null.", ERR_HANDLER_ERROR },
		{ [] { EXPECT_FALSE(fail_null_v(null_int())); }, "fail_null_v", "Parameter ' p_ptr ' is null.", ERR_HANDLER_ERROR },
		{ [] { fail(); }, "fail", "Method/Function Failed.", ERR_HANDLER_ERROR },
		{ [] { EXPECT_EQ(fail_v(), -1); }, "fail_v", "Method/Function Failed, returning: -1", ERR_HANDLER_ERROR },
		{ [] { fail_index(3); }, "fail_index", "Index p_index=3 out of size (3=3)", ERR_HANDLER_ERROR },
		{ [] { fail_index(-2); }, "fail_index", "Index p_index=-2 out of size (3=3)", ERR_HANDLER_ERROR },
		{ [] { EXPECT_EQ(fail_index_v(4, 3), ERR_INVALID_PARAMETER); }, "fail_index_v", "Index p_pos=4 out of size (p_size + 1=4)", ERR_HANDLER_ERROR },
		{ [] { print_error_text(); }, "print_error_text", "Something broke.", ERR_HANDLER_ERROR },
		{ [] { print_warning_text(); }, "print_warning_text", "Something looks odd.", ERR_HANDLER_WARNING },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		c.run();
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
		EXPECT_EQ(capture.errors[0].function, c.function);
		EXPECT_EQ(capture.errors[0].file, THIS_FILE);
		EXPECT_GT(capture.errors[0].line, 0);
		EXPECT_EQ(capture.errors[0].type, c.type);
		EXPECT_EQ(capture.errors[0].explanation, "");
		EXPECT_EQ(TestOS::get()->get_last_code(), c.text);
	}
}

TEST(ErrorMacros, PassingChecksReportNothing) {
	int value = 0;
	ErrorCapture capture;
	fail_cond(&value);
	EXPECT_EQ(fail_cond_v(0), OK);
	fail_null(&value);
	EXPECT_TRUE(fail_null_v(&value));
	fail_index(0);
	fail_index(2);
	EXPECT_EQ(fail_index_v(3, 3), OK);
	EXPECT_TRUE(capture.errors.empty());
}

TEST(ErrorMacros, ContinueSkipsAndBreakLeavesTheLoop) {
	ErrorCapture capture;
	std::string visited;
	for (int i = 0; i < 5; i++) {
		ERR_CONTINUE(i == 1);
		ERR_BREAK(i == 3);
		visited += char('0' + i);
	}
	EXPECT_EQ(visited, "02");
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' i == 1 ' is true. Continuing..:", "Condition ' i == 3 ' is true. Breaking..:" }));
}

TEST(ErrorMacros, IndexErrorText) {
	struct Case {
		int64_t index, size;
		bool fatal;
		const char *text;
	};
	const Case cases[] = {
		{ -1, 0, true, "FATAL: Index p_index=-1 out of size (size()=0)" },
		{ 5, 3, false, "Index p_index=5 out of size (size()=3)" },
		{ INT64_MIN, INT64_MAX, false, "Index p_index=-9223372036854775808 out of size (size()=9223372036854775807)" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		_err_print_index_error("func", "file.cpp", 7, c.index, c.size, "p_index", "size()", c.fatal);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
		EXPECT_EQ(capture.errors[0].function, "func");
		EXPECT_EQ(capture.errors[0].file, "file.cpp");
		EXPECT_EQ(capture.errors[0].line, 7);
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_ERROR);
	}
}

TEST(ErrorHandlers, NewestHandlerRunsFirst) {
	std::string order;
	ErrorHandlerList a;
	a.handler = [](void *p_user_data, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		*static_cast<std::string *>(p_user_data) += "A";
	};
	a.user_data = &order;
	ErrorHandlerList b;
	b.handler = [](void *p_user_data, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		*static_cast<std::string *>(p_user_data) += "B";
	};
	b.user_data = &order;
	add_error_handler(&a);
	add_error_handler(&b);
	ERR_PRINT("x");
	remove_error_handler(&b);
	remove_error_handler(&a);
	EXPECT_EQ(order, "BA");
	ERR_PRINT("y");
	EXPECT_EQ(order, "BA");
}

TEST(ErrorHandlers, RemovingUnregisteredHandlerChangesNothing) {
	ErrorCapture capture;
	ErrorHandlerList stranger;
	remove_error_handler(&stranger);
	EXPECT_TRUE(capture.errors.empty());
	ERR_PRINT("still registered");
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST(ErrorHandlers, HandlerMayReportAgain) {
	// The handler loop holds the recursive global lock; a report from inside
	// a handler takes it again on the same thread.
	static int depth = 0;
	ErrorCapture capture;
	ErrorHandlerList nested;
	nested.handler = [](void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		if (depth == 0) {
			depth++;
			ERR_PRINT("from the handler");
			depth--;
		}
	};
	add_error_handler(&nested);
	ERR_PRINT("outer");
	remove_error_handler(&nested);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "from the handler", "outer" }));
}

TEST(ErrExplain, ReachesLoggerAndEveryHandlerOfTheNextReportOnly) {
	ErrorCapture first;
	ErrorCapture second;
	ERR_EXPLAIN("The file is locked.");
	EXPECT_TRUE(_err_error_exists);
	fail_cond(null_int());
	ASSERT_EQ(first.errors.size(), 1u);
	ASSERT_EQ(second.errors.size(), 1u);
	EXPECT_EQ(first.errors[0].explanation, "The file is locked.");
	EXPECT_EQ(second.errors[0].explanation, "The file is locked.");
	EXPECT_EQ(TestOS::get()->get_last_rationale(), "The file is locked.");
	EXPECT_FALSE(_err_error_exists);

	fail_cond(null_int());
	EXPECT_EQ(first.errors[1].explanation, "");
	EXPECT_EQ(TestOS::get()->get_last_rationale(), "");
}

TEST(ErrExplain, PassingCheckDropsIt) {
	int value = 0;
	ErrorCapture capture;
	ERR_EXPLAIN("Stale reason.");
	fail_cond(&value);
	EXPECT_FALSE(_err_error_exists);
	fail_cond(null_int());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "");
	_err_clear_last_error();
}

TEST(ErrExplain, SameForAllHandlersWhenOneAllocates) {
	// Every allocation passes a check and clears the flag; the handlers
	// after one that allocates must still get the explanation.
	ErrorCapture later;
	ErrorHandlerList allocating;
	allocating.handler = [](void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		Memory::free_static(Memory::alloc_static(8));
	};
	add_error_handler(&allocating);
	ERR_EXPLAIN("Reason.");
	fail_cond(null_int());
	remove_error_handler(&allocating);
	ASSERT_EQ(later.errors.size(), 1u);
	EXPECT_EQ(later.errors[0].explanation, "Reason.");
}

TEST(ErrExplain, PrintFormsConsumeItAndClearTheFlag) {
	ErrorCapture capture;
	ERR_EXPLAIN("Why.");
	WARN_PRINT("Careful.");
	EXPECT_FALSE(_err_error_exists);
	ERR_PRINT("Again.");
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].explanation, "Why.");
	EXPECT_EQ(capture.errors[1].explanation, "");
}

// Checks pass on every thread all the time (each allocation is one), so the
// explanation must belong to the thread that set it.
TEST(ErrExplain, StaysWithTheThreadThatSetIt) {
	int value = 0;
	ErrorCapture capture;
	ERR_EXPLAIN("Set on the main thread.");
	std::thread other([&value]() {
		fail_cond(&value);
		fail_cond(null_int());
		// Left pending: the thread frees it as it ends.
		ERR_EXPLAIN("Set on the other thread.");
	});
	other.join();
	EXPECT_TRUE(_err_error_exists);
	fail_cond(null_int());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].explanation, "");
	EXPECT_EQ(capture.errors[1].explanation, "Set on the main thread.");
}

TEST(ErrExplain, NullTextReadsUnknownError) {
	ErrorCapture capture;
	ERR_EXPLAIN((const char *)nullptr);
	fail();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Unknown Error");
}

TEST(LastError, StoresACopyAndReadsEmptyWhenCleared) {
	OS *os = OS::get_singleton();
	char text[] = "first";
	os->set_last_error(text);
	text[0] = 'X';
	EXPECT_STREQ(os->get_last_error(), "first");
	os->set_last_error(os->get_last_error());
	EXPECT_STREQ(os->get_last_error(), "first");
	os->clear_last_error();
	EXPECT_STREQ(os->get_last_error(), "");
}

namespace {

// gtest's regular expressions: escape every character that has a meaning.
std::string escape_regex(const std::string &p_text) {
	std::string out;
	for (char c : p_text) {
		if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
			out += '\\';
		}
		out += c;
	}
	return out;
}

void crash_cond(int *p_ptr) {
	CRASH_COND(p_ptr == NULL);
}

void crash_bad_index(int p_index) {
	CRASH_BAD_INDEX(p_index, 3);
}

void crash_now() {
	CRASH_NOW();
}

} // namespace

TEST(ErrorMacrosDeathTest, FatalFormsReportThenStop) {
	EXPECT_DEATH(crash_cond(null_int()), escape_regex("FATAL: Condition ' p_ptr == __null ' is true."));
	EXPECT_DEATH(crash_bad_index(3), escape_regex("FATAL: Index p_index=3 out of size (3=3)"));
	EXPECT_DEATH(crash_now(), escape_regex("FATAL: Method/Function Failed."));
}

TEST(ErrorMacrosDeathTest, FatalFormsPassQuietly) {
	int value = 0;
	ErrorCapture capture;
	_err_error_exists = true;
	crash_cond(&value);
	EXPECT_FALSE(_err_error_exists);
	crash_bad_index(2);
	EXPECT_TRUE(capture.errors.empty());
}

TEST(ErrorMacrosDeathTest, WithoutOsReportsReachStderrAndHandlers) {
	// In a child process: the OS singleton is gone there for good.
	EXPECT_EXIT(
			{
				delete new TestOS; // a second OS takes the singleton and drops it
				ErrorCapture capture;
				ERR_PRINT("No OS here.");
				if (OS::get_singleton() == nullptr && capture.errors.size() == 1 && capture.errors[0].text == "No OS here.") {
					fprintf(stderr, "handler saw it\n");
				}
				exit(0);
			},
			testing::ExitedWithCode(0), escape_regex("**ERROR**: No OS here.") + "(.|\n)*handler saw it");
}
