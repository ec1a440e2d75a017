#include "core/string_db.h"

#include "core/hashfuncs.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <string.h>

StringName::_Data *StringName::_table[STRING_TABLE_LEN];
Mutex *StringName::lock = nullptr;
bool StringName::configured = false;
bool StringName::table_freed = false;

StaticCString StaticCString::create(const char *p_ptr) {
	StaticCString scs;
	scs.ptr = p_ptr;
	return scs;
}

// The table lock may be missing when no mutex hook was installed.
static void _table_lock(Mutex *p_lock) {
	if (p_lock) {
		p_lock->lock();
	}
}

static void _table_unlock(Mutex *p_lock) {
	if (p_lock) {
		p_lock->unlock();
	}
}

void StringName::setup() {
	// A repeated setup keeps the table but must not leak the lock it replaces.
	Mutex *old_lock = lock;
	lock = Mutex::create(true);
	if (old_lock) {
		memdelete(old_lock);
	}
	ERR_FAIL_COND(configured);
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		_table[i] = nullptr;
	}
	configured = true;
	table_freed = false;
}

void StringName::cleanup() {
	_table_lock(lock);
	OS *os = OS::get_singleton();
	bool verbose = os && os->is_stdout_verbose();
	int lost = 0;
	// Printed after the table is unlocked: printing takes the global lock,
	// which callers hold while they make names.
	Vector<String> orphans;
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		while (_table[i]) {
			_Data *d = _table[i];
			lost++;
			if (verbose) {
				orphans.push_back("Orphan StringName: " + d->get_name());
			}
			_table[i] = d->next;
			memdelete(d);
		}
	}
	_table_unlock(lock);
	for (int i = 0; i < orphans.size(); i++) {
		print_line(orphans[i]);
	}
	if (lost && verbose) {
		print_line("StringName: " + itos(lost) + " unclaimed string names at exit.");
	}
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
	// Names that outlive the table hold freed entries: from now on they only
	// forget them, and new names report as before setup.
	configured = false;
	table_freed = true;
}

void StringName::_take(_Data *p_data) {
	if (p_data && p_data->refcount.ref()) {
		_data = p_data;
	}
}

void StringName::unref() {
	if (table_freed) {
		_data = nullptr;
		return;
	}
	ERR_FAIL_COND(!configured);
	if (_data && _data->refcount.unref()) {
		_table_lock(lock);
		// Reported after unlocking: reports take the global lock, which
		// callers hold while they make names.
		bool broken_chain = false;
		if (_data->prev) {
			_data->prev->next = _data->next;
		} else {
			broken_chain = _table[_data->idx] != _data;
			_table[_data->idx] = _data->next;
		}
		if (_data->next) {
			_data->next->prev = _data->prev;
		}
		memdelete(_data);
		_table_unlock(lock);
		if (broken_chain) {
			ERR_PRINT("BUG!");
		}
	}
	_data = nullptr;
}

StringName::StringName(const StringName &p_name) {
	if (table_freed) {
		return;
	}
	ERR_FAIL_COND(!configured);
	_take(p_name._data);
}

void StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return;
	}
	unref();
	if (table_freed) {
		return;
	}
	_take(p_name._data);
}

// --- Lookup ---

static bool _cname_equals_wide(const char *p_cname, const CharType *p_wide) {
	while (*p_cname && *p_wide) {
		if ((CharType)(int8_t)*p_cname != *p_wide) {
			return false;
		}
		p_cname++;
		p_wide++;
	}
	return *p_cname == 0 && *p_wide == 0;
}

StringName::_Data *StringName::_find(uint32_t p_hash, const char *p_name) {
	for (_Data *d = _table[p_hash & STRING_TABLE_MASK]; d; d = d->next) {
		if (d->hash != p_hash) {
			continue;
		}
		if (d->cname ? strcmp(d->cname, p_name) == 0 : d->name == p_name) {
			return d;
		}
	}
	return nullptr;
}

StringName::_Data *StringName::_find(uint32_t p_hash, const CharType *p_name) {
	for (_Data *d = _table[p_hash & STRING_TABLE_MASK]; d; d = d->next) {
		if (d->hash != p_hash) {
			continue;
		}
		if (d->cname ? _cname_equals_wide(d->cname, p_name) : d->name == p_name) {
			return d;
		}
	}
	return nullptr;
}

StringName::_Data *StringName::_find(uint32_t p_hash, const String &p_name) {
	for (_Data *d = _table[p_hash & STRING_TABLE_MASK]; d; d = d->next) {
		if (d->hash != p_hash) {
			continue;
		}
		if (d->cname ? p_name == d->cname : d->name == p_name) {
			return d;
		}
	}
	return nullptr;
}

// Called with the table locked and _data null. An entry found with a count of
// 0 is being removed on another thread: it is never revived, a fresh one
// takes its place.
void StringName::_intern(uint32_t p_hash, const String *p_name, const char *p_cname) {
	_Data *d = memnew(_Data);
	// Out of memory the name stays empty.
	if (!d) {
		return;
	}
	d->refcount.init();
	d->hash = p_hash;
	d->idx = p_hash & STRING_TABLE_MASK;
	if (p_cname) {
		d->cname = p_cname;
	} else {
		d->name = *p_name;
	}
	d->next = _table[d->idx];
	if (d->next) {
		d->next->prev = d;
	}
	_table[d->idx] = d;
	_data = d;
}

StringName::StringName(const char *p_name) {
	ERR_FAIL_COND(!configured);
	if (!p_name || !p_name[0]) {
		return;
	}
	_table_lock(lock);
	uint32_t hash = String::hash(p_name);
	_take(_find(hash, p_name));
	if (!_data) {
		String name(p_name);
		_intern(hash, &name, nullptr);
	}
	_table_unlock(lock);
}

StringName::StringName(const String &p_name) {
	ERR_FAIL_COND(!configured);
	if (p_name.empty()) {
		return;
	}
	_table_lock(lock);
	uint32_t hash = p_name.hash();
	_take(_find(hash, p_name));
	if (!_data) {
		_intern(hash, &p_name, nullptr);
	}
	_table_unlock(lock);
}

StringName::StringName(const StaticCString &p_static_string) {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_COND(!p_static_string.ptr || !p_static_string.ptr[0]);
	_table_lock(lock);
	uint32_t hash = String::hash(p_static_string.ptr);
	_take(_find(hash, p_static_string.ptr));
	if (!_data) {
		_intern(hash, nullptr, p_static_string.ptr);
	}
	_table_unlock(lock);
}

StringName _scs_create(const char *p_chr) {
	// A null text goes on to the literal form, which reports it.
	return (p_chr && !p_chr[0]) ? StringName() : StringName(StaticCString::create(p_chr));
}

StringName StringName::search(const char *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());
	ERR_FAIL_COND_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}
	StringName found;
	_table_lock(lock);
	found._take(_find(String::hash(p_name), p_name));
	_table_unlock(lock);
	return found;
}

StringName StringName::search(const CharType *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());
	ERR_FAIL_COND_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}
	StringName found;
	_table_lock(lock);
	found._take(_find(String::hash(p_name), p_name));
	_table_unlock(lock);
	return found;
}

StringName StringName::search(const String &p_name) {
	ERR_FAIL_COND_V(p_name == "", StringName());
	StringName found;
	if (!configured) {
		return found;
	}
	_table_lock(lock);
	found._take(_find(p_name.hash(), p_name));
	_table_unlock(lock);
	return found;
}

// --- Text ---

bool StringName::operator==(const String &p_name) const {
	if (!_data || table_freed) {
		return p_name.length() == 0;
	}
	return _data->cname ? p_name == _data->cname : _data->name == p_name;
}

bool StringName::operator==(const char *p_name) const {
	if (!_data || table_freed) {
		return p_name[0] == 0;
	}
	return _data->cname ? strcmp(_data->cname, p_name) == 0 : _data->name == p_name;
}

StringName::operator String() const {
	if (!_data || table_freed) {
		return String();
	}
	return _data->get_name();
}

static _FORCE_INLINE_ int32_t _unit(char p_c) {
	return (int8_t)p_c;
}

static _FORCE_INLINE_ int32_t _unit(CharType p_c) {
	return p_c;
}

// Signed code-unit order; a text that ends first sorts first.
template <class L, class R>
static bool _is_text_less(const L *l, const R *r) {
	while (true) {
		int32_t lc = _unit(*l);
		int32_t rc = _unit(*r);
		if (lc == 0 || rc == 0) {
			return lc == 0 && rc != 0;
		}
		if (lc != rc) {
			return lc < rc;
		}
		l++;
		r++;
	}
}

bool StringName::AlphCompare::operator()(const StringName &l, const StringName &r) const {
	const _Data *ld = table_freed ? nullptr : l._data;
	const _Data *rd = table_freed ? nullptr : r._data;
	const char *l_cname = ld ? ld->cname : "";
	const char *r_cname = rd ? rd->cname : "";
	if (l_cname) {
		return r_cname ? _is_text_less(l_cname, r_cname) : _is_text_less(l_cname, rd->name.c_str());
	}
	return r_cname ? _is_text_less(ld->name.c_str(), r_cname) : _is_text_less(ld->name.c_str(), rd->name.c_str());
}

// --- Default hashers of text keys ---

uint32_t HashMapHasherDefault::hash(const String &p_string) {
	return p_string.hash();
}

// The stored hash is the hash of the name's text, so this equals hashing its
// String form without building it. Only a stored 0 needs the text: the
// empty name stores 0 where empty text hashes to 5381.
uint32_t HashMapHasherDefault::hash(const StringName &p_string_name) {
	uint32_t h = p_string_name.hash();
	return h ? h : String(p_string_name).hash();
}
