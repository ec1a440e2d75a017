#ifndef FILE_ACCESS_ZIP_H
#define FILE_ACCESS_ZIP_H

#include "core/io/file_access_pack.h"
#include "core/map.h"
#include "core/vector.h"

#include <minizip/unzip.h>

// Zip archives ("zip" or "pcz") as packs: the second reader of the pack
// table. Each archive entry is seen as "res://" + its name; the archive
// reading itself is minizip's.
class ZipArchive : public PackSource {
public:
	struct File {
		int package = -1;
		// Where the entry lies in the central directory.
		unz_file_pos position;
		File() {
			position.pos_in_zip_directory = 0;
			position.num_of_file = 0;
		}
	};

private:
	struct Package {
		String path;
		// Kept open, with its FileAccess, until the reader is destroyed.
		unzFile handle = nullptr;
	};

	Vector<Package> packages;
	// By resource path; a name in several archives keeps the last one read.
	Map<String, File> entries;

	void _add_current_entry(unzFile p_zfile, int p_package, const String &p_path);

	static ZipArchive *instance;

public:
	// The reader, made on first use.
	static ZipArchive *get_singleton();

	// A zip handle with the path's entry open for reading, or null with a
	// report. Each handle reads through its own FileAccess.
	unzFile get_file_handle(String p_file) const;
	// Closes a handle from get_file_handle and deletes its FileAccess.
	void close_handle(unzFile p_file) const;

	// Whether the exact resource path is an entry of a loaded archive.
	bool file_exists(String p_name) const;

	bool try_open_pack(const String &p_path) override;
	// Null when the entry cannot be opened, so open goes to the disk.
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	ZipArchive();
	~ZipArchive();
};

// Reads one archive entry, decompressing while it goes.
class FileAccessZip : public FileAccess {
	unzFile zfile = nullptr;
	unz_file_info64 file_info;
	mutable bool at_eof = false;

public:
	// Reading only; FAILED with a report otherwise or when the entry is missing.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

	void close() override;
	bool is_open() const override { return zfile != nullptr; }

	// Backwards in a deflated entry restarts it; past the end stops at it.
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	// minizip's negative code on a read error, after a report.
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	Error get_error() const override;

	// Archives are read-only: these report and do nothing.
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override { return false; }

	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessZip();
};

#endif // FILE_ACCESS_ZIP_H
