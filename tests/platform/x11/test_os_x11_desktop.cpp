#include "os_x11_test_helpers.h"

#include "drivers/unix/unix_fixtures.h"

#include "support/error_capture.h"
#include "support/polling.h"

#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// The desktop programs are shims first on PATH that log their arguments,
// one a line, after a line with their own name. No display is needed.
class OSX11Desktop : public UnixFilesTest {
	std::string saved_path;
	std::vector<std::pair<std::string, std::string>> saved_env;

protected:
	TestOSX11 *os = nullptr;
	std::string bin;
	std::string log;

	void SetUp() override {
		UnixFilesTest::SetUp();
		bin = tmp + "/bin";
		log = tmp + "/log";
		mkdir(bin.c_str(), 0700);
		for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PATH" }) {
			const char *v = getenv(name);
			saved_env.push_back({ name, v ? v : std::string("\x01") });
		}
		shim("xmessage", "");
		shim("xdg-open", "");
		shim("xdg-user-dir", "echo '  /home/u/Pictures  '");
		setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
		os = new TestOSX11;
	}
	void TearDown() override {
		delete os;
		for (const auto &e : saved_env) {
			if (e.second == "\x01") {
				unsetenv(e.first.c_str());
			} else {
				setenv(e.first.c_str(), e.second.c_str(), 1);
			}
		}
		UnixFilesTest::TearDown();
	}

	void shim(const char *p_name, const char *p_then) {
		std::string path = bin + "/" + p_name;
		std::ofstream f(path);
		f << "#!/bin/sh\n{ echo \"" << p_name << "\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" << log << "'\n"
		  << p_then << "\n";
		f.close();
		chmod(path.c_str(), 0700);
	}
	std::vector<std::string> logged() {
		std::vector<std::string> lines;
		std::ifstream f(log);
		std::string line;
		while (std::getline(f, line)) {
			lines.push_back(line);
		}
		return lines;
	}
};

TEST_F(OSX11Desktop, FoldersFollowXdgThenHome) {
	struct Case {
		const char *xdg_config, *xdg_data, *home;
		const char *config, *data, *cache;
	};
	// nullptr: unset. A variable set to "" still counts as set.
	const Case cases[] = {
		{ nullptr, nullptr, "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.cache" },
		{ "/c", "/d", "/home/u", "/c", "/d", "/home/u/.cache" },
		{ nullptr, nullptr, nullptr, ".", ".", "." },
		{ "/c", nullptr, nullptr, "/c", "/c", "/c" },
		{ "", nullptr, "/home/u", "", "/home/u/.local/share", "/home/u/.cache" },
	};
	unsetenv("XDG_CACHE_HOME");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.config);
		c.xdg_config ? setenv("XDG_CONFIG_HOME", c.xdg_config, 1) : unsetenv("XDG_CONFIG_HOME");
		c.xdg_data ? setenv("XDG_DATA_HOME", c.xdg_data, 1) : unsetenv("XDG_DATA_HOME");
		c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
		EXPECT_EQ(os->get_config_path(), c.config);
		EXPECT_EQ(os->get_data_path(), c.data);
		EXPECT_EQ(os->get_cache_path(), c.cache);
	}
}

TEST_F(OSX11Desktop, SystemDirAsksXdgUserDir) {
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_DCIM), "/home/u/Pictures");
	EXPECT_EQ(logged(), (std::vector<std::string>{ "xdg-user-dir", "PICTURES" }));
	// Without the tool: ".".
	setenv("PATH", (tmp + "/nowhere").c_str(), 1);
	EXPECT_EQ(os->get_system_dir(OS::SYSTEM_DIR_DOWNLOADS), ".");
}

TEST_F(OSX11Desktop, AlertRunsXmessageCentred) {
	os->alert("text -with dash", "The title");
	EXPECT_EQ(logged(), (std::vector<std::string>{ "xmessage", "-center", "-title", "The title", "text -with dash" }));
}

TEST_F(OSX11Desktop, ShellOpenRunsXdgOpen) {
	EXPECT_EQ(os->shell_open("https://example.org/a b"), OK);
	wait_for([&] { return logged().size() >= 2; }, 2000, 5);
	EXPECT_EQ(logged(), (std::vector<std::string>{ "xdg-open", "https://example.org/a b" }));
}

TEST_F(OSX11Desktop, TrashTakesAFreeNameAndOptionLikePaths) {
	setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
	write_file("f.txt", "one");
	EXPECT_EQ(os->move_to_trash(path("f.txt")), OK);
	write_file("f.txt", "two");
	EXPECT_EQ(os->move_to_trash(path("f.txt")), OK);
	EXPECT_FALSE(exists("f.txt"));
	EXPECT_EQ(read_file("data/Trash/files/f.txt"), "one");
	EXPECT_EQ(read_file("data/Trash/files/f (2).txt"), "two");
	// A folder named with a trailing "/" keeps its own name.
	make_dir("d");
	write_file("d/in", "inside");
	EXPECT_EQ(os->move_to_trash(path("d/")), OK);
	EXPECT_EQ(read_file("data/Trash/files/d/in"), "inside");

	// A relative path that looks like an option of mv.
	write_file("-n", "dash");
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(tmp.c_str()), 0);
	Error err = os->move_to_trash("-n");
	ASSERT_EQ(chdir(cwd), 0);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(read_file("data/Trash/files/-n"), "dash");
}

TEST_F(OSX11Desktop, FileOnAMountWithItsOwnTrashGoesThere) {
	// /dev/shm is a mount of its own on Linux; its per-user trash folder is
	// made here and removed again.
	struct stat shm, root;
	if (stat("/dev/shm", &shm) != 0 || stat("/", &root) != 0 || shm.st_dev == root.st_dev) {
		GTEST_SKIP() << "/dev/shm is not a mount of its own";
	}
	std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
	if (access(trash.c_str(), F_OK) == 0) {
		GTEST_SKIP() << trash << " exists already";
	}
	char dir[] = "/dev/shm/zelvo-trash-XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string file = std::string(dir) + "/m.txt";
	std::ofstream(file) << "mounted";
	setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);

	// Without the mount's trash folder: the home trash.
	EXPECT_EQ(os->move_to_trash(String::utf8(file.c_str())), OK);
	EXPECT_EQ(read_file("data/Trash/files/m.txt"), "mounted");

	ASSERT_EQ(mkdir(trash.c_str(), 0700), 0);
	ASSERT_EQ(mkdir((trash + "/files").c_str(), 0700), 0);
	std::ofstream(file) << "again";
	EXPECT_EQ(os->move_to_trash(String::utf8(file.c_str())), OK);
	std::ifstream moved(trash + "/files/m.txt");
	std::string text;
	std::getline(moved, text);
	EXPECT_EQ(text, "again");
	EXPECT_EQ(system(("rm -rf '" + trash + "' '" + dir + "'").c_str()), 0);
}

TEST_F(OSX11Desktop, TrashWithoutLocationOrMoveFails) {
	unsetenv("XDG_DATA_HOME");
	unsetenv("HOME");
	{
		ErrorCapture capture;
		// A path that cannot be examined has no mount point either.
		EXPECT_EQ(os->move_to_trash(path("missing")), FAILED);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "move_to_trash: Could not determine the trash can location" }));
	}
	setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
	ErrorCapture capture;
	EXPECT_EQ(os->move_to_trash(path("missing")), FAILED);
	std::string trash = tmp + "/data/Trash/files";
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "move_to_trash: Could not move the resource \"" + tmp + "/missing\" to the trash can \"" + trash + "\"" }));
}
