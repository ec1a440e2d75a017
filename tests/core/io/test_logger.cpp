#include "core/io/logger.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "../os/os_test_helpers.h"
#include "drivers/unix/unix_fixtures.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(StdLogger, PrintsReportsInThePlainShape) {
	struct Case {
		int kind;
		const char *rationale;
		const char *expected;
	};
	const Case cases[] = {
		{ 0, "", "**ERROR**: C\n   At: core/x.cpp:7:f() - C\n" },
		{ 0, nullptr, "**ERROR**: C\n   At: core/x.cpp:7:f() - C\n" },
		// A rationale changes only the first line.
		{ 0, "R", "**ERROR**: R\n   At: core/x.cpp:7:f() - C\n" },
		{ 1, "", "**WARNING**: C\n   At: core/x.cpp:7:f() - C\n" },
		{ 2, "", "**SCRIPT ERROR**: C\n   At: core/x.cpp:7:f() - C\n" },
		{ 3, "R", "**SHADER ERROR**: R\n   At: core/x.cpp:7:f() - C\n" },
	};
	StdLogger logger;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		testing::internal::CaptureStderr();
		logger.log_error("f", "core/x.cpp", 7, "C", c.rationale, (Logger::ErrorType)c.kind);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
	}
}

TEST(StdLogger, UnknownKindIsReportedThenPrintedAsError) {
	StdLogger logger;
	ErrorCapture capture;
	testing::internal::CaptureStderr();
	logger.log_error("f", "core/x.cpp", 7, "C", "", (Logger::ErrorType)9);
	std::string err = testing::internal::GetCapturedStderr();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Unknown error type");
	EXPECT_EQ(capture.errors[0].function, "log_error");
	EXPECT_EQ(capture.errors[0].file, "core/io/logger.cpp");
	// The report of the unknown kind comes first, then the report itself.
	const std::string own = "**ERROR**: C\n   At: core/x.cpp:7:f() - C\n";
	ASSERT_GT(err.size(), own.size());
	EXPECT_EQ(err.substr(0, 30), "**ERROR**: Unknown error type\n");
	EXPECT_EQ(err.substr(err.size() - own.size()), own);
}

TEST(StdLogger, OutputSwitchesSilenceTheirStream) {
	StdLogger logger;

	_print_line_enabled = false;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	logger.logf("line\n");
	logger.log_error("f", "core/x.cpp", 7, "C", "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "**ERROR**: C\n   At: core/x.cpp:7:f() - C\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	_print_line_enabled = true;

	_print_error_enabled = false;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	logger.logf_error("error line\n");
	logger.log_error("f", "core/x.cpp", 7, "C", "");
	logger.logf("line\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "line\n");
	_print_error_enabled = true;
}

TEST(CompositeLogger, ForwardsEveryCallToEachLoggerAndOwnsThem) {
	std::vector<std::string> first;
	std::vector<std::string> second;
	bool first_gone = false;
	bool second_gone = false;
	{
		Vector<Logger *> loggers;
		loggers.push_back(memnew(RecordingLogger(&first, &first_gone)));
		CompositeLogger composite(loggers);
		composite.add_logger(memnew(RecordingLogger(&second, &second_gone)));

		// Each logger formats the same arguments: each needs its own copy.
		composite.logf("%s %d %s %d %s %d %s", "a", 1, "b", 2, "c", 3, "d");
		composite.logf_error("%s!", "bad");
		composite.log_error("f", "core/x.cpp", 7, "C", "R", Logger::ERR_SCRIPT);
	}
	const std::vector<std::string> expected = { "out:a 1 b 2 c 3 d", "err:bad!", "error:2:f:C:R" };
	EXPECT_EQ(first, expected);
	EXPECT_EQ(second, expected);
	EXPECT_TRUE(first_gone);
	EXPECT_TRUE(second_gone);
}

TEST(CompositeLogger, ErrorSwitchSilencesReports) {
	std::vector<std::string> lines;
	Vector<Logger *> loggers;
	loggers.push_back(memnew(RecordingLogger(&lines)));
	CompositeLogger composite(loggers);
	_print_error_enabled = false;
	composite.log_error("f", "core/x.cpp", 7, "C", "");
	composite.logf_error("x");
	_print_error_enabled = true;
	_print_line_enabled = false;
	composite.logf("y");
	_print_line_enabled = true;
	EXPECT_TRUE(lines.empty());
}

// --- RotatedFileLogger ---

// A fresh folder with the POSIX file classes installed, and a local OS whose
// local time is 2026-12-15 14:30:05.
class RotatedFileLoggerTest : public UnixFilesTest {
protected:
	LocalOS os;

	void SetUp() override {
		UnixFilesTest::SetUp();

		OS::Date date;
		date.year = 2026;
		date.month = OS::MONTH_DECEMBER;
		date.day = 15;
		OS::Time time;
		time.hour = 14;
		time.min = 30;
		time.sec = 5;
		os.set_date_time(date, time);
	}

	// Writes the file, making the folders on its way.
	void write(const std::string &p_name, const std::string &p_text) const {
		fs::create_directories(fs::path(tmp + "/" + p_name).parent_path());
		write_file(p_name, p_text);
	}

	std::vector<std::string> listing(const std::string &p_sub) const {
		std::vector<std::string> names;
		for (const auto &e : fs::directory_iterator(tmp + "/" + p_sub)) {
			names.push_back(e.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	}
};

TEST_F(RotatedFileLoggerTest, FirstRunCreatesTheFolderAndNoBackup) {
	{
		RotatedFileLogger logger(path("logs/sub/log.txt"), 3);
		logger.logf("hello %s\n", "there");
		logger.logf_error("bad %d\n", 5);
	}
	EXPECT_EQ(read_file("logs/sub/log.txt"), "hello there\nbad 5\n");
	const std::vector<std::string> expected = { "log.txt" };
	EXPECT_EQ(listing("logs/sub"), expected);
}

TEST_F(RotatedFileLoggerTest, ExistingLogIsCopiedToADatedName) {
	write("logs/log.txt", "old run\n");
	{
		RotatedFileLogger logger(path("logs/./log.txt"), 10);
		logger.logf("new run\n");
	}
	EXPECT_EQ(read_file("logs/log-2026-12-15-14-30-05.txt"), "old run\n");
	EXPECT_EQ(read_file("logs/log.txt"), "new run\n");
}

TEST_F(RotatedFileLoggerTest, KeepsOnlyTheNewestBackupsOfItsOwnShape) {
	write("logs/log.txt", "current\n");
	const char *others[] = {
		"log-2020-01-01-00-00-01.txt",
		"log-2021-01-01-00-00-01.txt",
		"log-2022-01-01-00-00-01.txt",
		// Same start and end, but not a dated backup: never removed.
		"log_notes.txt",
		"log-notes.txt",
		"log-2019-01-01-00-00-0x.txt",
		"log-2019-01-01-00-00-01.txt.bak",
		"log-2019-01-01-00-00-01.log",
	};
	for (const char *name : others) {
		write(std::string("logs/") + name, "x");
	}
	{
		RotatedFileLogger logger(path("logs/log.txt"), 3);
	}
	const std::vector<std::string> expected = {
		"log-2019-01-01-00-00-01.log",
		"log-2019-01-01-00-00-01.txt.bak",
		"log-2019-01-01-00-00-0x.txt",
		"log-2022-01-01-00-00-01.txt",
		"log-2026-12-15-14-30-05.txt",
		"log-notes.txt",
		"log.txt",
		"log_notes.txt",
	};
	EXPECT_EQ(listing("logs"), expected);
}

TEST_F(RotatedFileLoggerTest, MaxFilesBelowOneBehavesAsOne) {
	for (int max_files : { 1, 0, -4 }) {
		SCOPED_TRACE(max_files);
		write("logs/log.txt", "old run\n");
		{
			RotatedFileLogger logger(path("logs/log.txt"), max_files);
		}
		EXPECT_EQ(read_file("logs/log.txt"), "");
		const std::vector<std::string> expected = { "log.txt" };
		EXPECT_EQ(listing("logs"), expected);
	}
}

TEST_F(RotatedFileLoggerTest, WritesLongMessagesWhole) {
	const std::string fits(511, 'a');
	const std::string overflows(512, 'b');
	const std::string long_one(5000, 'c');
	{
		RotatedFileLogger logger(path("log.txt"), 2);
		logger.logf("%s", fits.c_str());
		logger.logf("%s", overflows.c_str());
		// Formatted twice: the arguments must survive the first pass.
		logger.logf("%s%d%s", long_one.c_str(), 42, "end");
	}
	EXPECT_EQ(read_file("log.txt"), fits + overflows + long_one + "42end");
}

TEST_F(RotatedFileLoggerTest, StaysSilentWhenTheFileCannotBeOpened) {
	write("blocker", "a file where a folder should be");
	ErrorCapture capture;
	RotatedFileLogger logger(path("blocker/log.txt"), 2);
	logger.logf("nowhere\n");
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(read_file("blocker"), "a file where a folder should be");
}
