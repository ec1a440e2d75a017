#ifndef STRING_DB_H
#define STRING_DB_H

#include "core/safe_refcount.h"
#include "core/ustring.h"

class Mutex;

// Wraps text that lives for the whole program, so a name can point at it
// instead of copying it.
struct StaticCString {
	const char *ptr = nullptr;
	static StaticCString create(const char *p_ptr);
};

// An interned name: every distinct text lives once in a process-wide table and
// a name is a counted reference to its entry, so comparing, hashing and
// copying never touch the text. The table exists between setup and cleanup.
class StringName {
	enum {
		STRING_TABLE_BITS = 12,
		STRING_TABLE_LEN = 1 << STRING_TABLE_BITS,
		STRING_TABLE_MASK = STRING_TABLE_LEN - 1
	};

	struct _Data {
		SafeRefCount refcount;
		const char *cname = nullptr; // Set for entries made from a StaticCString.
		String name; // The text of every other entry.
		uint32_t idx = 0;
		uint32_t hash = 0;
		_Data *prev = nullptr;
		_Data *next = nullptr;

		_Data() {}
		String get_name() const { return cname ? String(cname) : name; }
	};

	static _Data *_table[STRING_TABLE_LEN];
	static Mutex *lock;
	static bool configured;
	// Set by cleanup: names that outlive the table only forget their entry.
	static bool table_freed;

	_Data *_data = nullptr;

	void unref();
	// Takes a reference on p_data unless it is already on its way out.
	void _take(_Data *p_data);
	static _Data *_find(uint32_t p_hash, const char *p_name);
	static _Data *_find(uint32_t p_hash, const CharType *p_name);
	static _Data *_find(uint32_t p_hash, const String &p_name);
	void _intern(uint32_t p_hash, const String *p_name, const char *p_cname);

public:
	// Orders names by their text; the empty name first.
	struct AlphCompare {
		bool operator()(const StringName &l, const StringName &r) const;
	};

	// Creates the table lock and clears the table; a second call reports.
	static void setup();
	// Frees every entry still in the table (listing them when output is
	// verbose) and deletes the lock.
	static void cleanup();

	// Looks the text up without ever adding it: the empty name when absent.
	static StringName search(const char *p_name);
	static StringName search(const CharType *p_name);
	static StringName search(const String &p_name);

	StringName() {}
	StringName(const StringName &p_name);
	StringName(const char *p_name);
	StringName(const String &p_name);
	StringName(const StaticCString &p_static_string);
	~StringName() { unref(); }

	void operator=(const StringName &p_name);

	bool operator==(const String &p_name) const;
	bool operator==(const char *p_name) const;
	bool operator!=(const String &p_name) const { return !(*this == p_name); }
	bool operator!=(const char *p_name) const { return !(*this == p_name); }

	// Identity of the interned entry.
	_FORCE_INLINE_ bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	_FORCE_INLINE_ bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	// Entry address order: stable and cheap, but not alphabetical.
	_FORCE_INLINE_ bool operator<(const StringName &p_name) const {
		return (uintptr_t)_data < (uintptr_t)p_name._data;
	}

	// The text hash stored in the entry; 0 for the empty name.
	_FORCE_INLINE_ uint32_t hash() const {
		return (_data && !table_freed) ? _data->hash : 0;
	}

	operator String() const;
};

// Turns a literal into a name that keeps the literal's pointer.
StringName _scs_create(const char *p_chr);

// Hashes names by the hash stored in their entry.
struct StringNameHasher {
	static _FORCE_INLINE_ uint32_t hash(const StringName &p_string) { return p_string.hash(); }
};

#endif
