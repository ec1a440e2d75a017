// Path handling on text alone: no file system is consulted. "/" is the
// separator; "\" is accepted where paths are split and turned into "/"
// where they are normalised.

#include "core/ustring.h"

// The later of the last "/" and the last "\", or -1.
static int _last_separator(const String &p_path) {
	return MAX(p_path.find_last("/"), p_path.find_last("\\"));
}

bool String::is_abs_path() const {
	int len = length();
	if (len > 1) {
		return ptr()[0] == '/' || ptr()[0] == '\\' || find(":/") != -1 || find(":\\") != -1;
	}
	if (len == 1) {
		return ptr()[0] == '/' || ptr()[0] == '\\';
	}
	return false;
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}

String String::get_base_dir() const {
	int basepos = find("://");
	String rs;
	String base;
	if (basepos != -1) {
		int end = basepos + 3;
		rs = substr(end, length());
		base = substr(0, end);
	} else if (begins_with("/")) {
		rs = substr(1, length());
		base = "/";
	} else {
		rs = *this;
	}
	int sep = _last_separator(rs);
	if (sep == -1) {
		return base;
	}
	return base + rs.substr(0, sep);
}

String String::get_file() const {
	int sep = _last_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return substr(sep + 1, length());
}

String String::get_extension() const {
	int pos = find_last(".");
	if (pos < 0 || pos < _last_separator(*this)) {
		return String();
	}
	return substr(pos + 1, length());
}

String String::get_basename() const {
	int pos = find_last(".");
	if (pos < 0 || pos < _last_separator(*this)) {
		return *this;
	}
	return substr(0, pos);
}

String String::plus_file(const String &p_file) const {
	if (empty()) {
		return p_file;
	}
	if (ptr()[length() - 1] == '/' || (p_file.size() > 0 && p_file.ptr()[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

// The part of a path that simplification keeps as it is: an engine
// scheme, a leading separator or a drive.
static String _path_prefix(const String &p_path) {
	static const char *const schemes[] = { "local://", "res://", "user://" };
	for (const char *scheme : schemes) {
		if (p_path.begins_with(scheme)) {
			return scheme;
		}
	}
	if (p_path.begins_with("/") || p_path.begins_with("\\")) {
		return p_path.substr(0, 1);
	}
	int p = p_path.find(":/");
	if (p == -1) {
		p = p_path.find(":\\");
	}
	if (p != -1 && p < p_path.find("/")) {
		return p_path.substr(0, p + 2);
	}
	return String();
}

String String::simplify_path() const {
	String drive = _path_prefix(*this);
	String s = substr(drive.length(), length());

	s = s.replace("\\", "/");
	while (true) {
		String compact = s.replace("//", "/");
		if (compact == s) {
			break;
		}
		s = compact;
	}

	Vector<String> dirs = s.split("/", false);
	for (int i = 0; i < dirs.size(); i++) {
		const String d = dirs[i];
		if (d == ".") {
			dirs.remove(i);
			i--;
		} else if (d == "..") {
			// A leading ".." has nothing to climb out of: it is dropped.
			if (i == 0) {
				dirs.remove(i);
				i--;
			} else {
				dirs.remove(i);
				dirs.remove(i - 1);
				i -= 2;
			}
		}
	}

	s = "";
	for (int i = 0; i < dirs.size(); i++) {
		if (i > 0) {
			s += "/";
		}
		s += dirs[i];
	}
	return drive + s;
}

// Both paths with "/" separators and a final "/".
static String _dir_form(const String &p_path) {
	String s = p_path.replace("\\", "/");
	if (!s.ends_with("/")) {
		s += "/";
	}
	return s;
}

String String::path_to(const String &p_path) const {
	String src = _dir_form(*this);
	String dst = _dir_form(p_path);

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both rooted already.
	} else {
		// The drive or first directory must be the same.
		String src_begin = src.get_slicec('/', 0);
		String dst_begin = dst.get_slicec('/', 0);
		if (src_begin != dst_begin) {
			return p_path;
		}
		src = src.substr(src_begin.length(), src.length());
		dst = dst.substr(dst_begin.length(), dst.length());
	}

	// Both now begin and end with "/"; a root has no directories at all.
	Vector<String> src_dirs = src.substr(1, src.length() - 2).split("/", false);
	Vector<String> dst_dirs = dst.substr(1, dst.length() - 2).split("/", false);

	int common = 0;
	while (common < src_dirs.size() && common < dst_dirs.size() && src_dirs[common] == dst_dirs[common]) {
		common++;
	}

	String dir;
	for (int i = common; i < src_dirs.size(); i++) {
		dir += "../";
	}
	for (int i = common; i < dst_dirs.size(); i++) {
		dir += dst_dirs[i] + "/";
	}
	if (dir.length() == 0) {
		dir = "./";
	}
	return dir;
}

String String::path_to_file(const String &p_path) const {
	String src = replace("\\", "/").get_base_dir();
	String dst = p_path.replace("\\", "/").get_base_dir();
	String rel = src.path_to(dst);
	if (rel == dst) {
		// No common root: the target as given.
		return p_path;
	}
	return rel + p_path.get_file();
}
