#ifndef TESTS_MEM_FILE_SYSTEM_H
#define TESTS_MEM_FILE_SYSTEM_H

// In-memory files and directories behind the FileAccess and DirAccess
// factories, for the tests of the two bases: no disk, and removals can be
// made to fail. Paths are absolute ("/a/b"); "/" always exists.
//
//   MemFileSystemScope fs;   // installs both factories, restores on exit
//   MemFS::files["/a.txt"] = "abc";

#include "core/os/dir_access.h"
#include "core/os/file_access.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct MemFS {
	static std::map<std::string, std::string> files;
	static std::set<std::string> dirs;
	// Paths whose removal answers FAILED, and whose creation ERR_CANT_CREATE.
	static std::set<std::string> failing_removals;
	static std::set<std::string> failing_make_dirs;
	static std::vector<std::string> drives;
	// Every make_dir call, as the host path it received.
	static std::vector<std::string> make_dir_calls;

	static void reset();
	static std::string key(const String &p_path);
	static std::string parent(const std::string &p_path);
};

class MemFile : public FileAccess {
	std::string path;
	bool opened = false;
	mutable uint64_t pos = 0;
	mutable bool eof = false;

	std::string &data() const { return MemFS::files[path]; }

public:
	String fixed(const String &p_path) const { return fix_path(p_path); }
	AccessType type() const { return get_access_type(); }

	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;
	void close() override { opened = false; }
	bool is_open() const override { return opened; }
	String get_path() const override { return String::utf8(path.c_str()); }
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return data().size(); }
	bool eof_reached() const override { return eof; }
	uint8_t get_8() const override;
	// Set to use the base class's byte loop instead of a block read.
	bool byte_loop = false;
	int get_buffer(uint8_t *p_dst, int p_length) const override;
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void flush() override {}
	void store_8(uint8_t p_byte) override;
	bool file_exists(const String &p_name) override { return MemFS::files.count(MemFS::key(fix_path(p_name))) != 0; }
};

class MemDir : public DirAccess {
	std::vector<std::pair<std::string, bool>> listing;
	size_t next_entry = 0;
	bool cur_is_dir = false;

	std::string resolve(String p_path);

public:
	// Absolute, except where a test needs a directory with no root.
	std::string current = "/";
	// How often current_is_dir was asked.
	int is_dir_queries = 0;

	String fixed(const String &p_path) const { return fix_path(p_path); }
	String root_path() const { return _get_root_path(); }
	String root_string() const { return _get_root_string(); }

	using DirAccess::get_next;
	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override { return false; }
	void list_dir_end() override { listing.clear(); }
	int get_drive_count() override { return MemFS::drives.size(); }
	String get_drive(int p_drive) override { return String::utf8(MemFS::drives[p_drive].c_str()); }
	Error change_dir(String p_dir) override;
	String get_current_dir() override { return String::utf8(current.c_str()); }
	Error make_dir(String p_dir) override;
	bool file_exists(String p_file) override { return MemFS::files.count(resolve(p_file)) != 0; }
	bool dir_exists(String p_dir) override { return MemFS::dirs.count(resolve(p_dir)) != 0; }
	uint64_t get_space_left() override { return 0; }
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;
};

// Installs MemFile and MemDir in every factory slot for one scope, with an
// empty file system, and restores the previous factories afterwards.
class MemFileSystemScope {
	FileAccess::CreateFunc saved_files[FileAccess::ACCESS_MAX];
	DirAccess::CreateFunc saved_dirs[DirAccess::ACCESS_MAX];

public:
	MemFileSystemScope();
	~MemFileSystemScope();
	MemFileSystemScope(const MemFileSystemScope &) = delete;
	MemFileSystemScope &operator=(const MemFileSystemScope &) = delete;
};

#endif // TESTS_MEM_FILE_SYSTEM_H
