#include "core/io/file_access_pack.h"

#include "core/version.h"

#include <string.h>

namespace {

const uint32_t PACK_HEADER_MAGIC = 0x4350565A; // "ZVPC"
const uint32_t PACK_FORMAT_VERSION = 1;
const int PACK_RESERVED_WORDS = 16;
// Path length, offset, size and MD5 of an entry with an empty path.
const uint64_t PACK_ENTRY_MIN_BYTES = 4 + 8 + 8 + 16;
const uint64_t PACK_TRAILER_BYTES = 12;

struct PendingEntry {
	String path;
	uint64_t offset = 0;
	uint64_t size = 0;
	uint8_t md5[16] = {};
};

// Leaves the file just after the header's magic: at the start of a
// stand-alone pack, or where the trailer of an appended one points.
bool find_pack_header(FileAccess *p_file) {
	if (p_file->get_32() == PACK_HEADER_MAGIC) {
		return true;
	}
	uint64_t len = p_file->get_len();
	if (len < PACK_TRAILER_BYTES + 4) {
		return false;
	}
	p_file->seek(len - 4);
	if (p_file->get_32() != PACK_HEADER_MAGIC) {
		return false;
	}
	p_file->seek(len - PACK_TRAILER_BYTES);
	uint64_t pack_size = p_file->get_64();
	if (pack_size > len - PACK_TRAILER_BYTES) {
		return false;
	}
	p_file->seek(len - PACK_TRAILER_BYTES - pack_size);
	return p_file->get_32() == PACK_HEADER_MAGIC;
}

uint64_t bytes_left(FileAccess *p_file) {
	uint64_t len = p_file->get_len();
	uint64_t pos = p_file->get_position();
	return pos < len ? len - pos : 0;
}

// Reads one entry, refusing lengths and ranges that leave the file.
bool read_entry(FileAccess *p_file, PendingEntry &r_entry) {
	if (bytes_left(p_file) < PACK_ENTRY_MIN_BYTES) {
		return false;
	}
	uint32_t path_len = p_file->get_32();
	if (path_len > bytes_left(p_file) - (PACK_ENTRY_MIN_BYTES - 4) || path_len >= INT32_MAX) {
		return false;
	}
	Vector<uint8_t> buf;
	if (buf.resize(int(path_len) + 1) != OK) {
		return false;
	}
	uint8_t *w = buf.ptrw();
	if (p_file->get_buffer(w, int(path_len)) != int(path_len)) {
		return false;
	}
	w[path_len] = 0;
	r_entry.path.parse_utf8(reinterpret_cast<const char *>(w));
	r_entry.offset = p_file->get_64();
	r_entry.size = p_file->get_64();
	if (p_file->get_buffer(r_entry.md5, 16) != 16) {
		return false;
	}
	uint64_t len = p_file->get_len();
	return r_entry.offset <= len && r_entry.size <= len - r_entry.offset;
}

// The whole table, or false when any entry is bad: a damaged pack adds
// nothing rather than half its files.
bool read_table(FileAccess *p_file, int32_t p_count, Vector<PendingEntry> &r_entries) {
	if (uint64_t(p_count) > bytes_left(p_file) / PACK_ENTRY_MIN_BYTES) {
		return false;
	}
	if (r_entries.resize(p_count) != OK) {
		return false;
	}
	for (int i = 0; i < p_count; i++) {
		if (!read_entry(p_file, r_entries[i])) {
			return false;
		}
	}
	return true;
}

} // namespace

// --- PackedData ---

PackedData *PackedData::singleton = nullptr;

PackedData::PathMD5::PathMD5(const String &p_path) {
	Vector<uint8_t> digest = p_path.md5_buffer();
	// Out of memory there is no digest: the key stays zero.
	if (digest.size() < 16) {
		return;
	}
	const uint8_t *d = digest.ptr();
	for (int i = 7; i >= 0; i--) {
		first_half = (first_half << 8) | d[i];
		second_half = (second_half << 8) | d[8 + i];
	}
}

PackedData::PackedData() {
	singleton = this;
	root = memnew(PackedDir);
	add_pack_source(memnew(PackedSourcePCK));
}

PackedData::~PackedData() {
	for (int i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
	if (root) {
		_free_packed_dirs(root);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	for (Map<String, PackedDir *>::Element *E = p_dir->subdirs.front(); E; E = E->next()) {
		_free_packed_dirs(E->get());
	}
	memdelete(p_dir);
}

void PackedData::add_pack_source(PackSource *p_source) {
	// Ours from here on, also when there is no room to keep it.
	if (p_source && sources.push_back(p_source)) {
		memdelete(p_source);
	}
}

bool PackedData::add_path(const String &p_pack_path, const String &p_path, uint64_t p_offset, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src) {
	PathMD5 key(p_path);
	// A zero key means the digest could not be computed (out of memory).
	if (key.first_half == 0 && key.second_half == 0) {
		return false;
	}
	bool exists = entries.has(key);

	PackedFile pf;
	pf.pack = p_pack_path;
	pf.offset = p_offset;
	pf.size = p_size;
	memcpy(pf.md5, p_md5, 16);
	pf.src = p_src;
	if (!entries.insert(key, pf)) {
		return false;
	}
	if (exists) {
		return true;
	}

	// Out of memory the text helpers give empty texts: refuse rather than
	// list the path in the wrong directory.
	String p = p_path.replace_first("res://", "");
	PackedDir *cd = root;
	if (!cd || (p.empty() && p_path != "res://")) {
		return false;
	}
	if (p.find("/") != -1) {
		String base = p.get_base_dir();
		Vector<String> ds = base.split("/");
		if (base.empty() || ds.empty()) {
			return false;
		}
		for (int j = 0; j < ds.size(); j++) {
			Map<String, PackedDir *>::Element *E = cd->subdirs.find(ds[j]);
			if (!E) {
				PackedDir *pd = memnew(PackedDir);
				if (!pd) {
					return false;
				}
				pd->name = ds[j];
				pd->parent = cd;
				E = cd->subdirs.insert(pd->name, pd);
				if (!E) {
					memdelete(pd);
					return false;
				}
			}
			cd = E->get();
		}
	}
	String filename = p_path.get_file();
	if (filename == "") {
		// Only a path ending in "/" names no file.
		return p_path.ends_with("/");
	}
	return cd->files.insert(filename) != nullptr;
}

Error PackedData::add_pack(const String &p_path) {
	if (!root) {
		return ERR_OUT_OF_MEMORY;
	}
	for (int i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path)) {
			return OK;
		}
	}
	return ERR_FILE_UNRECOGNIZED;
}

FileAccess *PackedData::open_entry(const String &p_path) {
	Map<PathMD5, PackedFile>::Element *E = entries.find(PathMD5(p_path));
	if (!E || E->get().offset == 0) {
		return nullptr;
	}
	return E->get().src->get_file(p_path, &E->get());
}

bool PackedData::has_entry(const String &p_path) const {
	return entries.has(PathMD5(p_path));
}

// --- PackedSourcePCK ---

bool PackedSourcePCK::try_open_pack(const String &p_path) {
	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	if (!find_pack_header(f.f)) {
		return false;
	}

	uint32_t version = f->get_32();
	uint32_t ver_major = f->get_32();
	uint32_t ver_minor = f->get_32();
	uint32_t ver_rev = f->get_32();

	if (version != PACK_FORMAT_VERSION) {
		ERR_EXPLAIN("Pack version unsupported: " + itos(version));
	}
	ERR_FAIL_COND_V(version != 1, false);
	bool newer = ver_major > VERSION_MAJOR || (ver_major == VERSION_MAJOR && ver_minor > VERSION_MINOR);
	if (newer) {
		ERR_EXPLAIN("Pack created with a newer version of the engine: " + itos(ver_major) + "." + itos(ver_minor) + "." + itos(ver_rev));
	}
	ERR_FAIL_COND_V(newer, false);

	for (int i = 0; i < PACK_RESERVED_WORDS; i++) {
		f->get_32();
	}
	int32_t count = int32_t(f->get_32());
	if (count <= 0) {
		return true;
	}

	Vector<PendingEntry> table;
	bool table_ok = read_table(f.f, count, table);
	if (!table_ok) {
		ERR_EXPLAIN("Pack table is corrupt or truncated: " + p_path);
	}
	ERR_FAIL_COND_V(!table_ok, false);

	PackedData *pd = PackedData::get_singleton();
	for (int i = 0; i < table.size(); i++) {
		const PendingEntry &e = table[i];
		if (!pd->add_path(p_path, e.path, e.offset, e.size, e.md5, this)) {
			return false;
		}
	}
	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessPack *fa = memnew(FileAccessPack(p_path, *p_file));
	// Without its pack the entry cannot be read: let open go to the disk.
	if (!fa) {
		return nullptr;
	}
	if (!fa->is_open()) {
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

// --- FileAccessPack ---

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file) :
		pf(p_file) {
	f = FileAccess::open(pf.pack, FileAccess::READ);
	if (!f) {
		ERR_EXPLAIN("Can't open pack-referenced file: " + pf.pack);
	}
	ERR_FAIL_COND(!f);
	f->seek(pf.offset);
}

FileAccessPack::~FileAccessPack() {
	if (f) {
		memdelete(f);
	}
}

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (f) {
		f->close();
	}
}

bool FileAccessPack::is_open() const {
	return f && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	eof = p_position > pf.size;
	f->seek(pf.offset + p_position);
	pos = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	seek(pf.size + p_position);
}

uint8_t FileAccessPack::get_8() const {
	if (pos >= pf.size) {
		eof = true;
		return 0;
	}
	pos++;
	return f->get_8();
}

int FileAccessPack::get_buffer(uint8_t *p_dst, int p_length) const {
	if (eof || p_length < 0) {
		return 0;
	}
	int64_t to_read = p_length;
	if (uint64_t(p_length) + pos > pf.size) {
		eof = true;
		to_read = pos < pf.size ? int64_t(pf.size - pos) : 0;
	}
	pos += p_length;
	if (to_read <= 0) {
		return 0;
	}
	return f->get_buffer(p_dst, int(to_read));
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	f->set_endian_swap(p_swap);
}

void FileAccessPack::flush() {
	ERR_FAIL();
}

void FileAccessPack::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL();
}

// --- DirAccessPack ---

DirAccessPack::DirAccessPack() {
	DEV_ASSERT(PackedData::get_singleton());
	current = PackedData::get_singleton()->root;
}

Error DirAccessPack::list_dir_begin() {
	list_dirs.clear();
	list_files.clear();
	// No root: the table ran out of memory when it was made.
	if (!current) {
		return ERR_OUT_OF_MEMORY;
	}
	for (Map<String, PackedData::PackedDir *>::Element *E = current->subdirs.front(); E; E = E->next()) {
		list_dirs.push_back(E->key());
	}
	for (Set<String>::Element *E = current->files.front(); E; E = E->next()) {
		list_files.push_back(E->get());
	}
	return OK;
}

String DirAccessPack::get_next() {
	if (list_dirs.size()) {
		cdir = true;
		String d = list_dirs.front()->get();
		list_dirs.erase(list_dirs.front());
		return d;
	}
	if (list_files.size()) {
		cdir = false;
		String f = list_files.front()->get();
		list_files.erase(list_files.front());
		return f;
	}
	return String();
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

Error DirAccessPack::change_dir(String p_dir) {
	String nd = p_dir.replace("\\", "/");
	bool absolute = false;
	if (nd.begins_with("res://")) {
		nd = nd.replace_first("res://", "");
		absolute = true;
	}
	// simplify_path drops a leading "..", which here must still climb:
	// keep those apart and simplify the rest.
	int ups = 0;
	while (nd == ".." || nd.begins_with("../")) {
		ups++;
		nd = nd.substr(MIN(3, nd.length()), nd.length());
	}
	nd = nd.simplify_path();
	if (nd == "") {
		nd = ".";
	}
	if (nd.begins_with("/")) {
		nd = nd.replace_first("/", "");
		absolute = true;
	}

	Vector<String> paths = nd.split("/");
	PackedData::PackedDir *pd = absolute ? PackedData::get_singleton()->root : current;
	// A split always gives one part at least: none means memory ran out.
	if (!pd || paths.empty()) {
		return ERR_OUT_OF_MEMORY;
	}
	for (; ups > 0 && pd->parent; ups--) {
		pd = pd->parent;
	}
	for (int i = 0; i < paths.size(); i++) {
		const String &p = paths[i];
		// "/" alone leaves one empty part: it names the root, not a directory "".
		if (p == "." || p == "") {
			continue;
		}
		if (p == "..") {
			if (pd->parent) {
				pd = pd->parent;
			}
			continue;
		}
		Map<String, PackedData::PackedDir *>::Element *E = pd->subdirs.find(p);
		if (!E) {
			return ERR_INVALID_PARAMETER;
		}
		pd = E->get();
	}
	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	String p;
	for (PackedData::PackedDir *pd = current; pd && pd->parent; pd = pd->parent) {
		p = p == "" ? pd->name : pd->name + "/" + p;
	}
	return "res://" + p;
}

bool DirAccessPack::file_exists(String p_file) {
	return current && current->files.has(p_file);
}

bool DirAccessPack::dir_exists(String p_dir) {
	return current && current->subdirs.has(p_dir);
}
