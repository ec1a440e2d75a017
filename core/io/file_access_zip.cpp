#include "core/io/file_access_zip.h"

#include "core/io/zip_io.h"

// --- ZipArchive ---

ZipArchive *ZipArchive::instance = nullptr;

ZipArchive *ZipArchive::get_singleton() {
	if (!instance) {
		memnew(ZipArchive);
	}
	return instance;
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < packages.size(); i++) {
		FileAccess *f = unzGetOpaque(packages[i].handle);
		zipio_close(packages[i].handle);
		memdelete(f);
	}
	packages.clear();
	entries.clear();
	if (instance == this) {
		instance = nullptr;
	}
}

bool ZipArchive::file_exists(String p_name) const {
	return entries.has(p_name);
}

unzFile ZipArchive::get_file_handle(String p_file) const {
	ERR_FAIL_COND_V(!file_exists(p_file), NULL);
	const File &file = entries[p_file];

	FileAccess *f = FileAccess::open(packages[file.package].path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, NULL);

	unzFile pkg = zipio_open(packages[file.package].path, f);
	if (!pkg) {
		memdelete(f);
	}
	ERR_FAIL_COND_V(!pkg, NULL);

	unz_file_pos position = file.position;
	if (unzGoToFilePos(pkg, &position) != UNZ_OK || unzOpenCurrentFile(pkg) != UNZ_OK) {
		zipio_close(pkg);
		memdelete(f);
		ERR_FAIL_V(NULL);
	}
	return pkg;
}

void ZipArchive::close_handle(unzFile p_file) const {
	ERR_FAIL_COND(!p_file);
	FileAccess *f = unzGetOpaque(p_file);
	unzCloseCurrentFile(p_file);
	zipio_close(p_file);
	memdelete(f);
}

void ZipArchive::_add_current_entry(unzFile p_zfile, int p_package, const String &p_path) {
	File f;
	f.package = p_package;
	unzGetFilePos(p_zfile, &f.position);
	entries[p_path] = f;
	// Offset 1 only marks the entry present; zip handles use no table size.
	const uint8_t no_md5[16] = {};
	PackedData::get_singleton()->add_path(packages[p_package].path, p_path, 1, 0, no_md5, this);
}

bool ZipArchive::try_open_pack(const String &p_path) {
	String ext = p_path.get_extension();
	if (ext.nocasecmp_to("zip") != 0 && ext.nocasecmp_to("pcz") != 0) {
		return false;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	unzFile zfile = zipio_open(p_path, f);
	if (!zfile) {
		memdelete(f);
	}
	ERR_FAIL_COND_V(!zfile, false);

	unz_global_info64 gi;
	int err = unzGetGlobalInfo64(zfile, &gi);
	if (err != UNZ_OK) {
		zipio_close(zfile);
		memdelete(f);
	}
	ERR_FAIL_COND_V(err != UNZ_OK, false);

	Package pkg;
	pkg.path = p_path;
	pkg.handle = zfile;
	packages.push_back(pkg);
	int pkg_num = packages.size() - 1;

	for (uint64_t i = 0; i < gi.number_entry; i++) {
		if (i > 0) {
			err = unzGoToNextFile(zfile);
			ERR_BREAK(err != UNZ_OK);
		}
		char filename_inzip[256];
		unz_file_info64 file_info;
		err = unzGetCurrentFileInfo64(zfile, &file_info, filename_inzip, sizeof(filename_inzip), nullptr, 0, nullptr, 0);
		ERR_CONTINUE(err != UNZ_OK);
		// A longer name arrives cut short: never let it stand for another path.
		ERR_CONTINUE(file_info.size_filename >= sizeof(filename_inzip));
		// One character per byte: names are not decoded as UTF-8.
		_add_current_entry(zfile, pkg_num, "res://" + String(filename_inzip));
	}
	return true;
}

FileAccess *ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessZip *fa = memnew(FileAccessZip(p_path, *p_file));
	if (!fa->is_open()) {
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

// --- FileAccessZip ---

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	close();
	ERR_FAIL_COND_V(p_mode_flags & FileAccess::WRITE, FAILED);
	zfile = ZipArchive::get_singleton()->get_file_handle(p_path);
	ERR_FAIL_COND_V(!zfile, FAILED);
	at_eof = false;
	int err = unzGetCurrentFileInfo64(zfile, &file_info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		close();
	}
	ERR_FAIL_COND_V(err != UNZ_OK, FAILED);
	return OK;
}

void FileAccessZip::close() {
	if (!zfile) {
		return;
	}
	ZipArchive::get_singleton()->close_handle(zfile);
	zfile = nullptr;
}

void FileAccessZip::seek(uint64_t p_position) {
	ERR_FAIL_COND(!zfile);
	unzSeekCurrentFile(zfile, int(p_position));
}

void FileAccessZip::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!zfile);
	unzSeekCurrentFile(zfile, int(get_len() + p_position));
}

uint64_t FileAccessZip::get_position() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return unztell64(zfile);
}

uint64_t FileAccessZip::get_len() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return file_info.uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	ERR_FAIL_COND_V(!zfile, true);
	return at_eof;
}

uint8_t FileAccessZip::get_8() const {
	uint8_t ret = 0;
	get_buffer(&ret, 1);
	return ret;
}

int FileAccessZip::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!zfile, -1);
	at_eof = unzeof(zfile);
	if (at_eof || p_length < 0) {
		return 0;
	}
	int read = unzReadCurrentFile(zfile, p_dst, unsigned(p_length));
	ERR_FAIL_COND_V(read < 0, read);
	if (read < p_length) {
		at_eof = true;
	}
	return read;
}

Error FileAccessZip::get_error() const {
	if (!zfile) {
		return ERR_UNCONFIGURED;
	}
	return eof_reached() ? ERR_FILE_EOF : OK;
}

void FileAccessZip::flush() {
	ERR_FAIL();
}

void FileAccessZip::store_8(uint8_t p_dest) {
	ERR_FAIL();
}
