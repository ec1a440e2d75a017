#ifndef FILE_ACCESS_H
#define FILE_ACCESS_H

#include "core/math/math_defs.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"

// The engine's file handle. Concrete classes read and write through the
// platform, a pack, an archive, memory or a filtering layer; this base turns
// "res://" and "user://" paths into host paths, builds typed values in
// either byte order on top of the byte primitives, and parses lines and CSV.
//
// Positions and lengths are unsigned 64-bit; widths stored in files are not
// affected by that.
class FileAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	// Any mode with the WRITE bit writes, and bypasses the packs.
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	typedef FileAccess *(*CreateFunc)();
	typedef void (*FileCloseFailNotify)(const String &);

	// When true, multi-byte values are big-endian; little-endian otherwise.
	bool endian_swap = false;
	// Chooses the width get_real reads (data written with 64-bit reals).
	bool real_is_double = false;

	// One factory per access type, filled by the platform at start-up.
	static CreateFunc create_func[ACCESS_MAX];
	// Called by a platform handle when the final move of a safe save fails.
	static FileCloseFailNotify close_fail_notify;

	template <class T>
	static FileAccess *_create_builtin() {
		return memnew(T);
	}

	// Installs T as the factory of one access type.
	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	// Opens p_path on this handle; a platform handle applies fix_path first.
	virtual Error _open(const String &p_path, int p_mode_flags) = 0;
	// Modification time in seconds since 1970; 0 when it cannot be read.
	virtual uint64_t _get_modified_time(const String &p_file) = 0;
	virtual void _set_access_type(AccessType p_access);

	virtual void close() = 0;
	virtual bool is_open() const = 0;

	virtual String get_path() const { return ""; }
	virtual String get_path_absolute() const { return ""; }

	virtual void seek(uint64_t p_position) = 0;
	// Offset from the end of the file, normally 0 or negative.
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_len() const = 0;
	// True once a read has hit the end of the file.
	virtual bool eof_reached() const = 0;

	virtual uint8_t get_8() const = 0;
	virtual uint16_t get_16() const;
	virtual uint32_t get_32() const;
	virtual uint64_t get_64() const;
	virtual float get_float() const;
	virtual double get_double() const;
	virtual real_t get_real() const;

	// Reads up to p_length bytes; returns how many were stored.
	virtual int get_buffer(uint8_t *p_dst, int p_length) const;
	// One line as UTF-8: ends at a line feed or a zero byte, drops every CR.
	virtual String get_line() const;
	// The next run of bytes above 32, skipping the blanks before it.
	virtual String get_token() const;
	// One CSV record, which may span lines; a doubled quote is a literal one.
	virtual Vector<String> get_csv_line(const String &p_delim = ",") const;

	virtual void set_endian_swap(bool p_swap) { endian_swap = p_swap; }
	// The last error of the handle; ERR_FILE_EOF after reading past the end.
	virtual Error get_error() const = 0;

	virtual void flush() = 0;
	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);
	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	// Reals are 32-bit floats in this build.
	virtual void store_real(real_t p_real);

	// UTF-8 bytes without a terminator; nothing for an empty text.
	virtual void store_string(const String &p_string);
	virtual void store_line(const String &p_line);
	// A 32-bit byte count, then the UTF-8 bytes.
	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int p_length);

	virtual bool file_exists(const String &p_name) = 0;

	virtual Error reopen(const String &p_path, int p_mode_flags);
	virtual Error _chmod(const String &p_path, int p_mod) { return ERR_UNAVAILABLE; }

	// Closes nothing itself: each class closes in its own destructor.
	virtual ~FileAccess() {}

	// A new closed handle for the access type, owned by the caller; null
	// when the type is out of range or has no factory installed.
	static FileAccess *create(AccessType p_access);
	// As create, with the access type chosen by the path's root.
	static FileAccess *create_for_path(const String &p_path);
	static CreateFunc get_create_func(AccessType p_access);

	// Opens a path for the mode; null on failure with the error in r_error.
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static bool exists(const String &p_name);
	static uint64_t get_modified_time(const String &p_file);

	// Digests as lower-case hex; "" when the file cannot be opened.
	static String get_md5(const String &p_file);
	static String get_sha256(const String &p_file);
	// One MD5 over the contents of all files in order; unopenable ones are skipped.
	static String get_multiple_md5(const Vector<String> &p_file);

	static Vector<uint8_t> get_file_as_array(const String &p_path);

	// The safe-save switch: platform handles opened with WRITE alone write to
	// "<path>.tmp" and move it over the path when closed.
	static void set_backup_save(bool p_enable) { backup_save = p_enable; }
	static bool is_backup_save_enabled() { return backup_save; }

protected:
	// The host path of a rooted path for this handle's access type.
	String fix_path(const String &p_path) const;
	AccessType get_access_type() const { return access_type; }

private:
	static bool backup_save;
	AccessType access_type = ACCESS_FILESYSTEM;
};

// Owns a handle for one scope: closes and deletes it on the way out.
struct FileAccessRef {
	FileAccess *f;

	FileAccess *operator->() { return f; }
	operator bool() const { return f != nullptr; }
	FileAccessRef(FileAccess *fa) :
			f(fa) {}
	FileAccessRef(const FileAccessRef &) = delete;
	FileAccessRef &operator=(const FileAccessRef &) = delete;
	~FileAccessRef() {
		if (f) {
			memdelete(f);
		}
	}
};

#endif // FILE_ACCESS_H
