#include "core/os/mem_file_system.h"

#include <algorithm>

std::map<std::string, std::string> MemFS::files;
std::set<std::string> MemFS::dirs;
std::set<std::string> MemFS::failing_removals;
std::set<std::string> MemFS::failing_make_dirs;
std::vector<std::string> MemFS::drives;
std::vector<std::string> MemFS::make_dir_calls;

void MemFS::reset() {
	files.clear();
	dirs.clear();
	dirs.insert("/");
	failing_removals.clear();
	failing_make_dirs.clear();
	drives.clear();
	make_dir_calls.clear();
}

std::string MemFS::key(const String &p_path) {
	return p_path.utf8().get_data();
}

std::string MemFS::parent(const std::string &p_path) {
	size_t slash = p_path.rfind('/');
	if (slash == std::string::npos || slash == 0) {
		return "/";
	}
	return p_path.substr(0, slash);
}

// --- MemFile ---

Error MemFile::_open(const String &p_path, int p_mode_flags) {
	path = MemFS::key(fix_path(p_path));
	pos = 0;
	eof = false;
	bool found = MemFS::files.count(path) != 0;
	if (p_mode_flags == READ || p_mode_flags == READ_WRITE) {
		if (!found) {
			return ERR_FILE_CANT_OPEN;
		}
	} else if (p_mode_flags == WRITE || p_mode_flags == WRITE_READ) {
		if (!MemFS::dirs.count(MemFS::parent(path))) {
			return ERR_FILE_CANT_OPEN;
		}
		MemFS::files[path].clear();
	} else {
		return ERR_INVALID_PARAMETER;
	}
	opened = true;
	return OK;
}

uint64_t MemFile::_get_modified_time(const String &p_file) {
	return MemFS::files.count(MemFS::key(fix_path(p_file))) ? 1234 : 0;
}

void MemFile::seek(uint64_t p_position) {
	pos = p_position;
	eof = false;
}

void MemFile::seek_end(int64_t p_position) {
	pos = data().size() + p_position;
}

uint8_t MemFile::get_8() const {
	if (pos >= data().size()) {
		eof = true;
		return 0;
	}
	return uint8_t(data()[pos++]);
}

int MemFile::get_buffer(uint8_t *p_dst, int p_length) const {
	if (byte_loop) {
		return FileAccess::get_buffer(p_dst, p_length);
	}
	const std::string &d = data();
	if (p_length <= 0) {
		return 0;
	}
	uint64_t left = pos < d.size() ? d.size() - pos : 0;
	int n = int(std::min<uint64_t>(left, uint64_t(p_length)));
	if (n < p_length) {
		eof = true;
	}
	d.copy(reinterpret_cast<char *>(p_dst), n, pos);
	pos += n;
	return n;
}

void MemFile::store_8(uint8_t p_byte) {
	std::string &d = data();
	if (pos >= d.size()) {
		d.resize(pos + 1);
	}
	d[pos++] = char(p_byte);
}

// --- MemDir ---

std::string MemDir::resolve(String p_path) {
	p_path = fix_path(p_path);
	if (p_path.is_rel_path()) {
		p_path = String::utf8(current.c_str()).plus_file(p_path);
	}
	String simple = p_path.simplify_path();
	if (!simple.begins_with("/")) {
		simple = "/" + simple;
	}
	return MemFS::key(simple);
}

Error MemDir::list_dir_begin() {
	listing.clear();
	listing.push_back({ ".", true });
	listing.push_back({ "..", true });
	std::string prefix = current == "/" ? "/" : current + "/";
	for (const std::string &d : MemFS::dirs) {
		if (d != "/" && MemFS::parent(d) == current) {
			listing.push_back({ d.substr(prefix.size()), true });
		}
	}
	for (const auto &f : MemFS::files) {
		if (MemFS::parent(f.first) == current) {
			listing.push_back({ f.first.substr(prefix.size()), false });
		}
	}
	next_entry = 0;
	return OK;
}

String MemDir::get_next() {
	if (next_entry >= listing.size()) {
		listing.clear();
		return "";
	}
	cur_is_dir = listing[next_entry].second;
	return String::utf8(listing[next_entry++].first.c_str());
}

bool MemDir::current_is_dir() const {
	const_cast<MemDir *>(this)->is_dir_queries++;
	return cur_is_dir;
}

Error MemDir::change_dir(String p_dir) {
	std::string target = resolve(p_dir);
	if (!MemFS::dirs.count(target)) {
		return ERR_INVALID_PARAMETER;
	}
	current = target;
	return OK;
}

Error MemDir::make_dir(String p_dir) {
	std::string target = resolve(p_dir);
	MemFS::make_dir_calls.push_back(target);
	if (MemFS::failing_make_dirs.count(target)) {
		return ERR_CANT_CREATE;
	}
	if (MemFS::dirs.count(target) || MemFS::files.count(target)) {
		return ERR_ALREADY_EXISTS;
	}
	if (!MemFS::dirs.count(MemFS::parent(target))) {
		return ERR_CANT_CREATE;
	}
	MemFS::dirs.insert(target);
	return OK;
}

Error MemDir::rename(String p_from, String p_to) {
	std::string from = resolve(p_from);
	std::string to = resolve(p_to);
	if (!MemFS::files.count(from)) {
		return FAILED;
	}
	MemFS::files[to] = MemFS::files[from];
	MemFS::files.erase(from);
	return OK;
}

Error MemDir::remove(String p_name) {
	std::string target = resolve(p_name);
	if (MemFS::failing_removals.count(target)) {
		return FAILED;
	}
	if (MemFS::files.erase(target)) {
		return OK;
	}
	if (!MemFS::dirs.count(target)) {
		return FAILED;
	}
	for (const std::string &d : MemFS::dirs) {
		if (MemFS::parent(d) == target && d != target) {
			return FAILED;
		}
	}
	for (const auto &f : MemFS::files) {
		if (MemFS::parent(f.first) == target) {
			return FAILED;
		}
	}
	MemFS::dirs.erase(target);
	return OK;
}

// --- Scope ---

MemFileSystemScope::MemFileSystemScope() {
	for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
		saved_files[i] = FileAccess::create_func[i];
		FileAccess::create_func[i] = FileAccess::_create_builtin<MemFile>;
	}
	for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
		saved_dirs[i] = DirAccess::create_func[i];
		DirAccess::create_func[i] = DirAccess::_create_builtin<MemDir>;
	}
	MemFS::reset();
}

MemFileSystemScope::~MemFileSystemScope() {
	for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
		FileAccess::create_func[i] = saved_files[i];
	}
	for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
		DirAccess::create_func[i] = saved_dirs[i];
	}
	MemFS::reset();
}
