// The desktop's conventions: XDG base folders, the user's standard folders,
// the desktop opener, alerts and the trash. Programs run through execute,
// never through a shell.

#include "platform/x11/os_x11.h"

#include "core/os/dir_access.h"

#include <mntent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// --- Folders ---

String OS_X11::_xdg_path(const char *p_var, const char *p_home_suffix, const String &p_fallback) const {
	// Set to "" still counts as set.
	if (has_environment(p_var)) {
		return get_environment(p_var);
	}
	if (has_environment("HOME")) {
		return get_environment("HOME").plus_file(p_home_suffix);
	}
	return p_fallback;
}

String OS_X11::get_config_path() const {
	return _xdg_path("XDG_CONFIG_HOME", ".config", ".");
}

String OS_X11::get_data_path() const {
	return _xdg_path("XDG_DATA_HOME", ".local/share", get_config_path());
}

String OS_X11::get_cache_path() const {
	return _xdg_path("XDG_CACHE_HOME", ".cache", get_config_path());
}

String OS_X11::get_system_dir(SystemDir p_dir) const {
	String xdgparam;
	switch (p_dir) {
		case SYSTEM_DIR_DESKTOP:
			xdgparam = "DESKTOP";
			break;
		case SYSTEM_DIR_DCIM:
		case SYSTEM_DIR_PICTURES:
			xdgparam = "PICTURES";
			break;
		case SYSTEM_DIR_DOCUMENTS:
			xdgparam = "DOCUMENTS";
			break;
		case SYSTEM_DIR_DOWNLOADS:
			xdgparam = "DOWNLOAD";
			break;
		case SYSTEM_DIR_MOVIES:
			xdgparam = "VIDEOS";
			break;
		case SYSTEM_DIR_MUSIC:
		case SYSTEM_DIR_RINGTONES:
			xdgparam = "MUSIC";
			break;
	}
	String pipe;
	List<String> arg;
	arg.push_back(xdgparam);
	int status = 0;
	Error err = const_cast<OS_X11 *>(this)->execute("xdg-user-dir", arg, true, nullptr, &pipe, &status);
	// A tool that is missing still "runs": it shows as a failed status.
	if (err != OK || status != 0) {
		return ".";
	}
	return pipe.strip_edges();
}

// --- Programs ---

Error OS_X11::shell_open(String p_uri) {
	static const char *openers[] = { "xdg-open", "gnome-open", "kde-open" };
	List<String> args;
	args.push_back(p_uri);
	Error ok = ERR_CANT_OPEN;
	for (const char *opener : openers) {
		ok = execute(opener, args, false);
		if (ok == OK) {
			return OK;
		}
	}
	return ok;
}

void OS_X11::alert(const String &p_alert, const String &p_title) {
	List<String> args;
	args.push_back("-center");
	args.push_back("-title");
	args.push_back(p_title);
	args.push_back(p_alert);
	execute("xmessage", args, true);
}

// --- Trash ---

// The mount point holding p_path, from /proc/mounts; "" when unknown.
static String _mount_point_of(const String &p_path) {
	struct stat st;
	if (stat(p_path.utf8().get_data(), &st) != 0) {
		return String();
	}
	FILE *mtab = setmntent("/proc/mounts", "r");
	if (!mtab) {
		return String();
	}
	String result;
	struct mntent mnt;
	char buf[1024];
	while (getmntent_r(mtab, &mnt, buf, sizeof(buf))) {
		struct stat mst;
		if (stat(mnt.mnt_dir, &mst) == 0 && mst.st_dev == st.st_dev) {
			result.parse_utf8(mnt.mnt_dir);
			break;
		}
	}
	endmntent(mtab);
	return result;
}

String OS_X11::_find_trash_folder(const String &p_path) const {
	String mnt = _mount_point_of(p_path);
	if (!mnt.empty()) {
		String path = mnt + "/.Trash-" + itos(getuid()) + "/files";
		struct stat st;
		if (stat(path.utf8().get_data(), &st) == 0) {
			return path;
		}
	}
	if (has_environment("XDG_DATA_HOME")) {
		return get_environment("XDG_DATA_HOME") + "/Trash/files";
	}
	if (has_environment("HOME")) {
		return get_environment("HOME") + "/.local/share/Trash/files";
	}
	return String();
}

static bool _path_taken(const String &p_path) {
	struct stat st;
	return lstat(p_path.utf8().get_data(), &st) == 0;
}

// A name in the trash folder that no earlier trashed file holds, so
// nothing trashed before is overwritten: "name", then "name (2)" and so on.
static String _free_trash_name(const String &p_trash, const String &p_path) {
	// A folder given as "dir/" is trashed under its own name.
	String name = p_path;
	while (name.length() > 1 && name.ends_with("/")) {
		name = name.substr(0, name.length() - 1);
	}
	name = name.get_file();
	String dest = p_trash + "/" + name;
	int dot = name.find_last(".");
	String stem = dot > 0 ? name.substr(0, dot) : name;
	String ext = dot > 0 ? name.substr(dot, name.length() - dot) : String();
	for (int n = 2; _path_taken(dest); n++) {
		dest = p_trash + "/" + stem + " (" + itos(n) + ")" + ext;
	}
	return dest;
}

Error OS_X11::move_to_trash(const String &p_path) {
	String trash_can = _find_trash_folder(p_path);
	if (trash_can.empty()) {
		ERR_PRINT("move_to_trash: Could not determine the trash can location");
		return FAILED;
	}

	DirAccess *dir_access = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	Error err = dir_access->make_dir_recursive(trash_can);
	memdelete(dir_access);
	if (err != OK) {
		ERR_PRINT(String("move_to_trash: Could not create the trash can \"" + trash_can + "\"").utf8().get_data());
		return err;
	}

	// "--" keeps a path that starts with "-" from reading as an option.
	List<String> mv_args;
	mv_args.push_back("--");
	mv_args.push_back(p_path);
	mv_args.push_back(_free_trash_name(trash_can, p_path));
	int retval = 0;
	err = execute("mv", mv_args, true, nullptr, nullptr, &retval);
	if (err != OK || retval != 0) {
		ERR_PRINT(String("move_to_trash: Could not move the resource \"" + p_path + "\" to the trash can \"" + trash_can + "\"").utf8().get_data());
		return FAILED;
	}
	return OK;
}
