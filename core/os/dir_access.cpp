#include "core/os/dir_access.h"

#include "core/list.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"

DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = { nullptr, nullptr, nullptr };

// --- Creation ---

DirAccess *DirAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access]) {
		return nullptr;
	}
	DirAccess *da = create_func[p_access]();
	da->_access_type = p_access;
	return da;
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	}
	if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

Error DirAccess::replace_with_temp(const String &p_temp, const String &p_target, bool p_written) {
	DirAccess *da = create_for_path(p_target);
	if (!da) {
		return ERR_CANT_CREATE;
	}
	Error err = p_written ? da->rename(p_temp, p_target) : FAILED;
	if (err != OK) {
		da->remove(p_temp);
	}
	memdelete(da);
	return err;
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	ERR_FAIL_COND_V(!da, NULL);
	Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

String DirAccess::get_full_path(const String &p_path, AccessType p_access) {
	DirAccess *d = create(p_access);
	if (!d) {
		return p_path;
	}
	d->change_dir(p_path);
	String full = d->get_current_dir();
	memdelete(d);
	return full;
}

bool DirAccess::exists(String p_dir) {
	DirAccess *da = create_for_path(p_dir);
	if (!da) {
		return false;
	}
	bool valid = da->change_dir(p_dir) == OK;
	memdelete(da);
	return valid;
}

// --- Paths ---

String DirAccess::fix_path(String p_path) const {
	switch (_access_type) {
		case ACCESS_RESOURCES: {
			ProjectSettings *ps = ProjectSettings::get_singleton();
			if (!ps || !p_path.begins_with("res://")) {
				break;
			}
			String resource_path = ps->get_resource_path();
			if (resource_path != "") {
				return p_path.replace_first("res:/", resource_path);
			}
			return p_path.replace_first("res://", "");
		}
		case ACCESS_USERDATA: {
			if (!p_path.begins_with("user://")) {
				break;
			}
			String data_dir = OS::get_singleton()->get_user_data_dir();
			if (data_dir != "") {
				return p_path.replace_first("user:/", data_dir);
			}
			return p_path.replace_first("user://", "");
		}
		default:
			break;
	}
	return p_path;
}

String DirAccess::_get_root_path() const {
	switch (_access_type) {
		case ACCESS_RESOURCES: {
			ProjectSettings *ps = ProjectSettings::get_singleton();
			return ps ? ps->get_resource_path() : String();
		}
		case ACCESS_USERDATA:
			return OS::get_singleton()->get_user_data_dir();
		default:
			return String();
	}
}

String DirAccess::_get_root_string() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return "res://";
		case ACCESS_USERDATA:
			return "user://";
		default:
			return String();
	}
}

// --- Listing and drives ---

String DirAccess::get_next(bool *p_is_dir) {
	String next = get_next();
	if (p_is_dir) {
		*p_is_dir = current_is_dir();
	}
	return next;
}

int DirAccess::get_current_drive() {
	String path = get_current_dir().to_lower();
	for (int i = 0; i < get_drive_count(); i++) {
		String d = get_drive(i).to_lower();
		if (path.begins_with(d)) {
			return i;
		}
	}
	return 0;
}

// --- Recursive creation and removal ---

// The root a path is created under: a scheme, "/" or a drive such as "C:/".
static bool _get_creation_base(const String &p_path, String &r_base) {
	if (p_path.begins_with("res://")) {
		r_base = "res://";
	} else if (p_path.begins_with("user://")) {
		r_base = "user://";
	} else if (p_path.begins_with("/")) {
		r_base = "/";
	} else if (p_path.find(":/") != -1) {
		r_base = p_path.substr(0, p_path.find(":/") + 2);
	} else {
		return false;
	}
	return true;
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1) {
		return OK;
	}
	String full_dir;
	if (p_dir.is_rel_path()) {
		full_dir = get_current_dir().plus_file(p_dir);
	} else {
		full_dir = p_dir;
	}
	full_dir = full_dir.replace("\\", "/");

	String base;
	if (!_get_creation_base(full_dir, base)) {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}
	full_dir = full_dir.replace_first(base, "").simplify_path();
	Vector<String> subdirs = full_dir.split("/");

	String curpath = base;
	for (int i = 0; i < subdirs.size(); i++) {
		curpath = curpath.plus_file(subdirs[i]);
		Error err = make_dir(curpath);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			ERR_FAIL_V(err);
		}
	}
	return OK;
}

Error DirAccess::erase_contents_recursive() {
	return _erase_recursive();
}

Error DirAccess::_erase_recursive() {
	List<String> dirs;
	List<String> files;

	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			// A link is removed, never entered: what it points at may lie
			// outside the tree being emptied.
			if (current_is_dir() && !current_is_link()) {
				dirs.push_back(n);
			} else {
				files.push_back(n);
			}
		}
		n = get_next();
	}
	list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		Error err = change_dir(E->get());
		if (err != OK) {
			print_line("no change to " + E->get());
			return err;
		}
		err = _erase_recursive();
		if (err != OK) {
			print_line("err recurso " + E->get());
			change_dir("..");
			return err;
		}
		err = change_dir("..");
		if (err != OK) {
			print_line("no go back " + E->get());
			return err;
		}
		err = remove(get_current_dir().plus_file(E->get()));
		if (err != OK) {
			print_line("no remove dir" + E->get());
			return err;
		}
	}

	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		Error err = remove(get_current_dir().plus_file(E->get()));
		if (err != OK) {
			print_line("no remove file" + E->get());
			return err;
		}
	}
	return OK;
}

// --- Copies ---

Error DirAccess::copy(String p_from, String p_to, int p_chmod_flags) {
	Error err;
	FileAccess *fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	if (!fsrc) {
		ERR_PRINT("Failed to open " + p_from);
		return err;
	}
	FileAccess *fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
	if (!fdst) {
		fsrc->close();
		memdelete(fsrc);
		ERR_PRINT("Failed to open " + p_to);
		return err;
	}

	fsrc->seek_end(0);
	uint64_t size = fsrc->get_position();
	fsrc->seek(0);
	err = OK;
	while (size--) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}
		fdst->store_8(fsrc->get_8());
	}

	if (err == OK && p_chmod_flags != -1) {
		fdst->close();
		err = fdst->_chmod(p_to, p_chmod_flags);
		// A platform without permission bits still copied the file.
		if (err == ERR_UNAVAILABLE) {
			err = OK;
		}
	}
	memdelete(fsrc);
	memdelete(fdst);
	return err;
}

Error DirAccess::copy_dir(String p_from, String p_to, int p_chmod_flags) {
	ERR_FAIL_COND_V(!dir_exists(p_from), ERR_FILE_NOT_FOUND);

	DirAccess *target_da = DirAccess::create_for_path(p_to);
	ERR_FAIL_COND_V(!target_da, ERR_CANT_CREATE);

	if (!target_da->dir_exists(p_to)) {
		Error err = target_da->make_dir_recursive(p_to);
		if (err) {
			memdelete(target_da);
		}
		ERR_FAIL_COND_V(err, err);
	}

	String curdir = get_current_dir();
	change_dir(p_from);
	Error err = _copy_dir(target_da, p_to + "/", p_chmod_flags);
	memdelete(target_da);
	change_dir(curdir);
	return err;
}

Error DirAccess::_copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags) {
	List<String> dirs;

	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			if (current_is_dir()) {
				dirs.push_back(n);
			} else {
				if (!n.is_rel_path()) {
					list_dir_end();
					return ERR_BUG;
				}
				Error err = copy(get_current_dir() + "/" + n, p_to + n, p_chmod_flags);
				if (err) {
					list_dir_end();
					return err;
				}
			}
		}
		n = get_next();
	}
	list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		String rel_path = E->get();
		String target_dir = p_to + rel_path;
		if (!p_target_da->dir_exists(target_dir)) {
			Error err = p_target_da->make_dir(target_dir);
			ERR_FAIL_COND_V(err, err);
		}
		Error err = change_dir(rel_path);
		ERR_FAIL_COND_V(err, err);
		err = _copy_dir(p_target_da, p_to + rel_path + "/", p_chmod_flags);
		if (err) {
			change_dir("..");
			ERR_PRINT("Failed to copy recursively");
			return err;
		}
		err = change_dir("..");
		if (err) {
			ERR_PRINT("Failed to go back");
			return err;
		}
	}
	return OK;
}
