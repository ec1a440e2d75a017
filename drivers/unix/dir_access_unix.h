#ifndef DIR_ACCESS_UNIX_H
#define DIR_ACCESS_UNIX_H

#include "core/os/dir_access.h"

#include <dirent.h>

// Directories over POSIX. A handle keeps its own current directory and
// changes the process's working directory only for a moment, under the
// global lock, to test a path; it always changes it back.
class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr;
	// An absolute host path.
	String current_dir;
	// Flags of the entry last returned by get_next.
	bool _cisdir = false;
	bool _cishidden = false;
	bool _cislink = false;

	Vector<String> _build_drive_list() const;

protected:
	// Where the drive list reads the mounted file systems; tests point it
	// at a fixture.
	static String mount_table_path;

	// A raw entry name as text (UTF-8).
	virtual String fix_unicode_name(const char *p_name) const;

public:
	using DirAccess::get_next;

	virtual Error list_dir_begin() override;
	// "." and ".." come back like any other entry, in the system's order.
	virtual String get_next() override;
	// Links to directories count as directories.
	virtual bool current_is_dir() const override;
	// Names beginning with "." other than "." and "..".
	virtual bool current_is_hidden() const override;
	virtual void list_dir_end() override;

	// Mounted removable and home file systems, the home folder and the
	// desktop's bookmarks, without duplicates, sorted.
	virtual int get_drive_count() override;
	virtual String get_drive(int p_drive) override;

	virtual Error change_dir(String p_dir) override;
	// Under the access type's root string when inside its root.
	virtual String get_current_dir() override;
	virtual Error make_dir(String p_dir) override;

	virtual bool file_exists(String p_file) override;
	virtual bool dir_exists(String p_dir) override;
	// Free bytes of the current directory's file system; 0 when unknown.
	virtual uint64_t get_space_left() override;

	virtual Error rename(String p_from, String p_to) override;
	// A link is removed itself, whatever it points at.
	virtual Error remove(String p_name) override;

	virtual bool current_is_link() const override;

	// Modification time in seconds since 1970; 0 with a report when unknown.
	virtual uint64_t get_modified_time(String p_file);

	// Starts in the process's working directory.
	DirAccessUnix();
	virtual ~DirAccessUnix();
};

#endif // DIR_ACCESS_UNIX_H
