#ifndef FILE_ACCESS_PACK_H
#define FILE_ACCESS_PACK_H

#include "core/list.h"
#include "core/map.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/vector.h"

// The process-wide table of the files of every loaded pack, keyed by the MD5
// of their "res://" path, and the pack format "ZVPC": stand-alone, or
// appended to another file and found through a 12-byte trailer.
//
// Pack header (little-endian): "ZVPC", u32 format version 1, u32 engine
// major, u32 minor, u32 revision, 16 reserved u32, s32 entry count. Each
// entry: u32 path length, the UTF-8 path, u64 absolute offset, u64 size,
// 16 MD5 bytes (kept, never checked).

class PackSource;

class PackedData {
	friend class FileAccessPack;
	friend class DirAccessPack;

public:
	struct PackedFile {
		String pack;
		// Position of the file's bytes in the pack file; 0 marks an erased entry.
		uint64_t offset = 0;
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr;
	};

private:
	struct PackedDir {
		PackedDir *parent = nullptr;
		String name;
		Map<String, PackedDir *> subdirs;
		Set<String> files;
	};

	// The digest as two little-endian halves, ordered unsigned.
	struct PathMD5 {
		uint64_t first_half = 0;
		uint64_t second_half = 0;

		bool operator<(const PathMD5 &p_other) const {
			if (first_half == p_other.first_half) {
				return second_half < p_other.second_half;
			}
			return first_half < p_other.first_half;
		}

		PathMD5() {}
		explicit PathMD5(const String &p_path);
	};

	static PackedData *singleton;

	Map<PathMD5, PackedFile> entries;
	Vector<PackSource *> sources;
	PackedDir *root = nullptr;
	bool disabled = false;

	void _free_packed_dirs(PackedDir *p_dir);

public:
	// Null before the table is created.
	static PackedData *get_singleton() { return singleton; }

	// Appends a reader; the table owns it from now on. Null is ignored.
	void add_pack_source(PackSource *p_source);
	// Registers one packed file. A path registered again replaces the old
	// entry (the pack loaded last wins); a path ending in "/" only makes
	// directories. False when memory ran out before the path was listed.
	bool add_path(const String &p_pack_path, const String &p_path, uint64_t p_offset, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src);

	// Nothing in the engine sets this; while set, opens bypass the table.
	void set_disabled(bool p_disabled) { disabled = p_disabled; }
	bool is_disabled() const { return disabled; }

	// OK when one reader accepted the file, else ERR_FILE_UNRECOGNIZED.
	Error add_pack(const String &p_path);

	// A new read handle for the packed path exactly as given, or null when
	// the path is not packed, was erased, or its pack cannot be opened.
	FileAccess *open_entry(const String &p_path);
	// Whether the path was registered at all, erased entries included.
	bool has_entry(const String &p_path) const;

	PackedData();
	~PackedData();
};

// A reader of one pack format, a plug-in of the table.
class PackSource {
public:
	// Reads the pack at p_path and registers its files; false when this
	// reader does not take the file.
	virtual bool try_open_pack(const String &p_path) = 0;
	// A new handle reading the entry, owned by the caller; null on failure.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

// The reader of "ZVPC" packs. Stateless.
class PackedSourcePCK : public PackSource {
public:
	bool try_open_pack(const String &p_path) override;
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;
};

// Reads one file inside a pack through its own handle on the pack file.
class FileAccessPack : public FileAccess {
	PackedData::PackedFile pf;
	FileAccess *f = nullptr;
	mutable uint64_t pos = 0;
	mutable bool eof = false;

public:
	// Opens the pack file itself; is_open is false when that failed.
	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessPack();

	// A packed file is never opened by path.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

	void close() override;
	bool is_open() const override;

	// The end flag is set only past the end, not at it.
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return pf.size; }
	bool eof_reached() const override { return eof; }

	uint8_t get_8() const override;
	// Moves the position by the count asked for, even when fewer remain.
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	void set_endian_swap(bool p_swap) override;
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }

	// Packs are read-only: these report and do nothing.
	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override { return false; }
};

// Walks the directory tree of the pack table; read-only.
class DirAccessPack : public DirAccess {
	PackedData::PackedDir *current;
	List<String> list_dirs;
	List<String> list_files;
	bool cdir = false;

public:
	// Subdirectories in name order, then files in name order; no "." or "..".
	Error list_dir_begin() override;
	String get_next() override;
	bool current_is_dir() const override { return cdir; }
	bool current_is_hidden() const override { return false; }
	void list_dir_end() override;

	int get_drive_count() override { return 0; }
	String get_drive(int p_drive) override { return ""; }

	// ERR_INVALID_PARAMETER, with nothing changed, for a missing directory.
	Error change_dir(String p_dir) override;
	String get_current_dir() override;

	// Names are taken literally: no path is resolved.
	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	Error make_dir(String p_dir) override { return ERR_UNAVAILABLE; }
	Error rename(String p_from, String p_to) override { return ERR_UNAVAILABLE; }
	Error remove(String p_name) override { return ERR_UNAVAILABLE; }
	uint64_t get_space_left() override { return 0; }

	DirAccessPack();
};

#endif // FILE_ACCESS_PACK_H
