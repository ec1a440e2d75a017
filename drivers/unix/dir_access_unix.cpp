#include "drivers/unix/dir_access_unix.h"

#include "core/os/mutex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

String DirAccessUnix::mount_table_path = "/etc/mtab";

namespace {

// change_dir and the path tests move the process's working directory for a
// moment; the global lock keeps two handles from doing it at once.
class GlobalLockScope {
public:
	GlobalLockScope() { _global_lock(); }
	~GlobalLockScope() { _global_unlock(); }
	GlobalLockScope(const GlobalLockScope &) = delete;
	GlobalLockScope &operator=(const GlobalLockScope &) = delete;
};

String _decode_system_path(const char *p_path) {
	String s;
	// Not UTF-8: keep the bytes one per character.
	if (s.parse_utf8(p_path)) {
		s = p_path;
	}
	return s;
}

String _get_process_cwd() {
	char buf[2048];
	if (getcwd(buf, sizeof(buf))) {
		return _decode_system_path(buf);
	}
	// Longer than the buffer: let the system size it.
	char *big = getcwd(nullptr, 0);
	if (!big) {
		return String();
	}
	String s = _decode_system_path(big);
	free(big);
	return s;
}

void _set_process_cwd(const String &p_dir) {
	int err = chdir(p_dir.utf8().get_data());
	// Nothing better to do when the old directory vanished meanwhile.
	(void)err;
}

bool _stat(const String &p_path, struct stat *r_st) {
	return stat(p_path.utf8().get_data(), r_st) == 0;
}

} // namespace

// --- Listing ---

String DirAccessUnix::fix_unicode_name(const char *p_name) const {
	String fname;
	fname.parse_utf8(p_name);
	return fname;
}

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();
	dir_stream = opendir(current_dir.utf8().get_data());
	if (!dir_stream) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

String DirAccessUnix::get_next() {
	if (!dir_stream) {
		return "";
	}
	dirent *entry = readdir(dir_stream);
	if (!entry) {
		list_dir_end();
		return "";
	}
	String fname = fix_unicode_name(entry->d_name);
	CharString full = current_dir.plus_file(fname).utf8();
	struct stat st;
	_cisdir = stat(full.get_data(), &st) == 0 && S_ISDIR(st.st_mode);
	_cislink = lstat(full.get_data(), &st) == 0 && S_ISLNK(st.st_mode);
	_cishidden = fname != "." && fname != ".." && fname.begins_with(".");
	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

bool DirAccessUnix::current_is_link() const {
	return _cislink;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
	}
	dir_stream = nullptr;
	_cisdir = false;
}

// --- Drives ---

static void _add_unique(Vector<String> &r_list, const String &p_path) {
	if (r_list.find(p_path) == -1) {
		r_list.push_back(p_path);
	}
}

static bool _is_user_mount(const struct mntent &p_mnt) {
	static const char *const mount_roots[] = { "/media", "/mnt", "/home", "/run/media" };
	if (!String(p_mnt.mnt_fsname).begins_with("/dev")) {
		return false;
	}
	String dir = p_mnt.mnt_dir;
	for (const char *root : mount_roots) {
		if (dir.begins_with(root)) {
			return true;
		}
	}
	return false;
}

static void _add_mounts(Vector<String> &r_list, const String &p_mount_table) {
	FILE *mtab = setmntent(p_mount_table.utf8().get_data(), "r");
	if (!mtab) {
		return;
	}
	struct mntent mnt;
	char strings[4096];
	while (getmntent_r(mtab, &mnt, strings, sizeof(strings))) {
		if (_is_user_mount(mnt)) {
			_add_unique(r_list, String(mnt.mnt_dir));
		}
	}
	endmntent(mtab);
}

static void _add_bookmarks(Vector<String> &r_list, const char *p_home) {
	char fpath[1024];
	snprintf(fpath, sizeof(fpath), "%s/.config/gtk-3.0/bookmarks", p_home);
	FILE *fd = fopen(fpath, "r");
	if (!fd) {
		return;
	}
	char line[1024];
	while (fgets(line, sizeof(line), fd)) {
		if (strncmp(line, "file://", 7) != 0) {
			continue;
		}
		// The path is the first word; a label may follow after a space.
		String path = String(line + 7).strip_edges().get_slicec(' ', 0).percent_decode();
		if (path != "") {
			_add_unique(r_list, path);
		}
	}
	fclose(fd);
}

Vector<String> DirAccessUnix::_build_drive_list() const {
	Vector<String> list;
	_add_mounts(list, mount_table_path);
	const char *home = getenv("HOME");
	if (home) {
		_add_unique(list, String(home));
		_add_bookmarks(list, home);
	}
	list.sort();
	return list;
}

int DirAccessUnix::get_drive_count() {
	return _build_drive_list().size();
}

String DirAccessUnix::get_drive(int p_drive) {
	Vector<String> list = _build_drive_list();
	ERR_FAIL_INDEX_V(p_drive, list.size(), "");
	return list[p_drive];
}

// --- Current directory ---

Error DirAccessUnix::change_dir(String p_dir) {
	GlobalLockScope lock;
	p_dir = fix_path(p_dir);
	String prev_dir = _get_process_cwd();

	String try_dir;
	if (p_dir.is_rel_path()) {
		try_dir = (current_dir + "/" + p_dir).simplify_path();
	} else {
		try_dir = p_dir;
	}
	// chdir is the test that the target is an enterable directory.
	if (chdir(try_dir.utf8().get_data()) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	current_dir = try_dir;
	_set_process_cwd(prev_dir);
	return OK;
}

String DirAccessUnix::get_current_dir() {
	String base = _get_root_path();
	if (base == "") {
		return current_dir;
	}
	// Strip the root only as a whole path component: "/p/game2" is not
	// inside the root "/p/game".
	String prefix = base.ends_with("/") ? base : base + "/";
	if (current_dir == base) {
		return _get_root_string();
	}
	if (current_dir.begins_with(prefix)) {
		return _get_root_string() + current_dir.substr(prefix.length(), current_dir.length());
	}
	return current_dir;
}

// --- Path operations ---

bool DirAccessUnix::file_exists(String p_file) {
	GlobalLockScope lock;
	if (p_file.is_rel_path()) {
		p_file = current_dir.plus_file(p_file);
	}
	p_file = fix_path(p_file);
	struct stat st;
	return _stat(p_file, &st) && !S_ISDIR(st.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	GlobalLockScope lock;
	if (p_dir.is_rel_path()) {
		p_dir = get_current_dir().plus_file(p_dir);
	}
	p_dir = fix_path(p_dir);
	struct stat st;
	return _stat(p_dir, &st) && S_ISDIR(st.st_mode);
}

Error DirAccessUnix::make_dir(String p_dir) {
	GlobalLockScope lock;
	if (p_dir.is_rel_path()) {
		p_dir = get_current_dir().plus_file(p_dir);
	}
	p_dir = fix_path(p_dir);
	if (mkdir(p_dir.utf8().get_data(), 0775) == 0) {
		return OK;
	}
	if (errno == EEXIST) {
		return ERR_ALREADY_EXISTS;
	}
	return ERR_CANT_CREATE;
}

Error DirAccessUnix::rename(String p_from, String p_to) {
	if (p_from.is_rel_path()) {
		p_from = get_current_dir().plus_file(p_from);
	}
	p_from = fix_path(p_from);
	if (p_to.is_rel_path()) {
		p_to = get_current_dir().plus_file(p_to);
	}
	p_to = fix_path(p_to);
	return ::rename(p_from.utf8().get_data(), p_to.utf8().get_data()) == 0 ? OK : FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	if (p_name.is_rel_path()) {
		p_name = get_current_dir().plus_file(p_name);
	}
	p_name = fix_path(p_name);
	CharString path = p_name.utf8();
	// lstat: a link to a directory is unlinked, never mistaken for the
	// directory it points at.
	struct stat st;
	if (lstat(path.get_data(), &st) != 0) {
		return FAILED;
	}
	int err = S_ISDIR(st.st_mode) ? rmdir(path.get_data()) : unlink(path.get_data());
	return err == 0 ? OK : FAILED;
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	if (p_file.is_rel_path()) {
		p_file = current_dir.plus_file(p_file);
	}
	p_file = fix_path(p_file);
	struct stat st;
	if (_stat(p_file, &st)) {
		return uint64_t(st.st_mtime);
	}
	ERR_FAIL_V(0);
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return 0;
	}
	// Free blocks including the super-user's reserve.
	return uint64_t(vfs.f_bfree) * uint64_t(vfs.f_bsize);
}

// --- Lifetime ---

DirAccessUnix::DirAccessUnix() {
	current_dir = _get_process_cwd();
	change_dir(current_dir);
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
