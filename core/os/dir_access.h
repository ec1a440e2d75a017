#ifndef DIR_ACCESS_H
#define DIR_ACCESS_H

#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"

// The engine's directory handle: lists a directory, moves between
// directories, and creates, renames and removes entries. Created per access
// type like FileAccess; this base adds creation by path, the translation of
// rooted paths, and the copies and recursive operations every kind shares.
class DirAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	typedef DirAccess *(*CreateFunc)();

	// One factory per access type: the platform fills all three, the pack
	// loader later replaces the resources one.
	static CreateFunc create_func[ACCESS_MAX];

	template <class T>
	static DirAccess *_create_builtin() {
		return memnew(T);
	}

	// Installs T as the factory of one access type.
	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	// Starts listing the current directory.
	virtual Error list_dir_begin() = 0;
	// The next name, with current_is_dir stored through p_is_dir when given.
	virtual String get_next(bool *p_is_dir);
	// The next entry name; "" after the last.
	virtual String get_next() = 0;
	// Whether the entry last returned is a directory.
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	// The first drive whose name prefixes the current directory; 0 if none.
	virtual int get_current_drive();

	// Relative to the current directory, or rooted.
	virtual Error change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	// ERR_ALREADY_EXISTS when it exists; parents are not created.
	virtual Error make_dir(String p_dir) = 0;
	// Creates every missing level; an existing one counts as success.
	virtual Error make_dir_recursive(String p_dir);
	// Removes everything inside the current directory, keeping it.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	virtual uint64_t get_space_left() = 0;

	// Copies one file; p_chmod_flags -1 leaves the permissions alone.
	virtual Error copy(String p_from, String p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	// Removes a file or an empty directory.
	virtual Error remove(String p_name) = 0;

	// Whether the entry last returned is a symbolic link. The recursive
	// removal never descends through one: it removes the link instead.
	virtual bool current_is_link() const { return false; }

	virtual ~DirAccess() {}

	// Copies the tree under p_from into p_to (created when missing); this
	// handle ends in the directory where it started.
	Error copy_dir(String p_from, String p_to, int p_chmod_flags = -1);

	// A new handle for the type, owned by the caller; null when the slot is
	// empty or the type out of range.
	static DirAccess *create(AccessType p_access);
	// As create, with the access type chosen by the path's root.
	static DirAccess *create_for_path(const String &p_path);
	// Saving through a temporary file: when p_written, moves p_temp over
	// p_target in one rename; otherwise, or when that fails, removes p_temp
	// and the target stays as it was. OK only when the target was replaced.
	static Error replace_with_temp(const String &p_temp, const String &p_target, bool p_written);
	// A handle already changed to p_path; null with the error in r_error.
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);
	// The directory a handle of the type reaches with change_dir(p_path).
	static String get_full_path(const String &p_path, AccessType p_access);
	static bool exists(String p_dir);

protected:
	// The host path of a rooted path: only the first root is replaced, and
	// backslashes stay as they are.
	String fix_path(String p_path) const;
	// The resource path, the user data directory or "" by access type.
	String _get_root_path() const;
	// "res://", "user://" or "" by access type.
	String _get_root_string() const;
	AccessType get_access_type() const { return _access_type; }

private:
	AccessType _access_type = ACCESS_FILESYSTEM;

	Error _copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags);
	Error _erase_recursive();
};

#endif // DIR_ACCESS_H
