#include "core/dictionary.h"

#include "core/array.h"
#include "core/safe_refcount.h"
#include "core/variant.h"

#include <cstddef>
#include <new>

// --- Body ---
//
// Entries live in segments that never move once made (segment s holds
// F << s entries, F being FIRST_SEGMENT or the power of two a body made for
// a known count asks for; the first lives inside the body, so a small
// dictionary is one block), and a pointer to a key or value stays valid
// until that entry is erased, as callers of operator[] and next() expect.
// A body made for a count below FIRST_SEGMENT has only that many entries
// in its first segment; the slot numbers it lacks are skipped, never used.
// Insertion order is a doubly linked list of slot numbers; an erased slot
// is reused by a later insertion, which still goes last in the order.
// Up to SMALL_COUNT entries are found by walking the order comparing stored
// hashes; past that, chains hang from a power-of-two bucket table.

namespace {

const int32_t NONE = -1;
// The chain field of a free slot.
const int32_t FREE_SLOT = -2;

// Key first: a key pointer handed out by next() is the entry's address.
struct Entry {
	Variant key;
	Variant value;
	uint32_t hash;
	int32_t prev;
	int32_t next; // in a free slot: the next free slot
	int32_t chain;
};

static_assert(sizeof(Entry) == 64, "one entry per cache line");

enum {
	FIRST_SEGMENT = 8,
	FIRST_SHIFT = 3, // log2 of FIRST_SEGMENT
	// Enough for the slot limit with a first segment of one entry.
	MAX_SEGMENTS = 25,
	SMALL_COUNT = 8,
};

// The same limit whatever the first segment's size.
const int32_t MAX_SLOTS = FIRST_SEGMENT * ((1 << 22) - 1);

int _segment_of(int32_t p_slot, int p_shift) {
	uint32_t group = (uint32_t(p_slot) >> p_shift) + 1;
	return 31 - __builtin_clz(group);
}

int32_t _segment_start(int p_segment, int p_shift) {
	return ((1 << p_segment) - 1) << p_shift;
}

// What releasing a body's entries needs, copied out so the body itself
// can read empty meanwhile.
struct EntryWalk {
	Entry *segments[MAX_SEGMENTS];
	int segment_count;
	int32_t first;
	int32_t slots;
	int32_t first_capacity;
	int shift;
	bool erased;
};

// How many entries ahead a walk starts loading payloads.
const int PREFETCH_AHEAD = 4;

// Releases the live entries, each once, in insertion order.
void _destroy_entries(const EntryWalk &p_walk) {
	if (p_walk.erased) {
		for (int32_t i = p_walk.first; i != NONE;) {
			int s = _segment_of(i, p_walk.shift);
			Entry &e = p_walk.segments[s][i - _segment_start(s, p_walk.shift)];
			i = e.next;
			e.key.~Variant();
			e.value.~Variant();
		}
		return;
	}
	// Nothing erased: every slot handed out is live and slot order is
	// insertion order, so the entries are read in place, the payloads a few
	// entries on loading meanwhile (they are mostly out of the caches).
	for (int s = 0; s < p_walk.segment_count; s++) {
		int32_t start = _segment_start(s, p_walk.shift);
		int32_t size = s == 0 ? p_walk.first_capacity : int32_t(1) << (p_walk.shift + s);
		int32_t live = p_walk.slots - start < size ? p_walk.slots - start : size;
		Entry *entries = p_walk.segments[s];
		for (int32_t i = 0; i < live && i < PREFETCH_AHEAD; i++) {
			entries[i].value._prefetch_payload();
		}
		for (int32_t i = 0; i < live; i++) {
			if (i + PREFETCH_AHEAD < live) {
				entries[i + PREFETCH_AHEAD].value._prefetch_payload();
			}
			entries[i].key.~Variant();
			entries[i].value.~Variant();
		}
	}
}

} // namespace

struct DictionaryData {
	SafeRefCount refcount;
	int32_t count = 0;
	// Slots ever handed out; every slot below is live or free.
	int32_t slots = 0;
	int32_t first = NONE;
	int32_t last = NONE;
	int32_t free_list = NONE;
	int32_t segment_count = 0;
	// log2 of the first segment's slot numbers, and the entries it really
	// has; other than FIRST_SHIFT and FIRST_SEGMENT only in a body made by
	// _new_body, whose block ends with its last entry.
	int32_t first_shift = FIRST_SHIFT;
	int32_t first_capacity = FIRST_SEGMENT;
	uint32_t bucket_mask = 0;
	// Set by the first erase since the body was last empty: until then
	// every slot handed out is live and slot order is insertion order.
	bool erased = false;
	int32_t *buckets = nullptr;
	// Segments past the first, made with the second one (index 0 unused).
	Entry **more = nullptr;
	alignas(Entry) unsigned char first_segment[sizeof(Entry) * FIRST_SEGMENT];

	Entry *segment(int p_segment) const {
		return p_segment == 0 ? reinterpret_cast<Entry *>(const_cast<unsigned char *>(first_segment)) : more[p_segment];
	}

	Entry &at(int32_t p_slot) const {
		// Most slots are in the first segment: no segment arithmetic.
		if (p_slot < first_capacity) {
			return segment(0)[p_slot];
		}
		int s = _segment_of(p_slot, first_shift);
		return segment(s)[p_slot - _segment_start(s, first_shift)];
	}

	Entry *find(const Variant &p_key, uint32_t p_hash) const;
	Entry *find(const Variant &p_key) const { return find(p_key, VariantHasher::hash(p_key)); }
	// The entry of p_key, made last in the order with a Nil value when new;
	// null only when memory ran out. The second form moves a new key in.
	template <class K>
	Entry *_insert(K &&p_key);
	Entry *insert(const Variant &p_key);
	Entry *insert_moved(Variant &p_key);
	bool erase(const Variant &p_key);
	void clear();
	// The slot whose key is p_key itself, or NONE.
	int32_t slot_of_key_pointer(const Variant *p_key) const;

	DictionaryData() {}
	DictionaryData(const DictionaryData &) = delete;
	DictionaryData &operator=(const DictionaryData &) = delete;
	~DictionaryData();

private:
	int32_t _take_slot();
	Entry *_append(uint32_t p_hash);
	void _walk_of(EntryWalk &r_walk, Entry *p_first_segment) const;
	void _link_bucket(int32_t p_slot);
	bool _rebuild_buckets(uint32_t p_size);
	void _free_storage(Entry **p_more, int p_segment_count, int32_t *p_buckets);
	void _release_in_place();
};

// A body cut short after its first segment's entries must lose no padding.
static_assert(offsetof(DictionaryData, first_segment) + sizeof(Entry) * FIRST_SEGMENT == sizeof(DictionaryData), "first segment ends the body");

Entry *DictionaryData::find(const Variant &p_key, uint32_t p_hash) const {
	if (!buckets && !erased && slots <= first_capacity) {
		// Every slot is live and in the first segment: a straight scan.
		const Entry *entries = segment(0);
		for (int32_t i = 0; i < slots; i++) {
			if (entries[i].hash == p_hash && VariantComparator::compare(entries[i].key, p_key)) {
				return const_cast<Entry *>(&entries[i]);
			}
		}
		return nullptr;
	}
	if (!buckets) {
		for (int32_t i = first; i != NONE;) {
			Entry &e = at(i);
			if (e.hash == p_hash && VariantComparator::compare(e.key, p_key)) {
				return &e;
			}
			i = e.next;
		}
		return nullptr;
	}
	for (int32_t i = buckets[p_hash & bucket_mask]; i != NONE;) {
		Entry &e = at(i);
		if (e.hash == p_hash && VariantComparator::compare(e.key, p_key)) {
			return &e;
		}
		i = e.chain;
	}
	return nullptr;
}

int32_t DictionaryData::_take_slot() {
	if (free_list != NONE) {
		int32_t slot = free_list;
		free_list = at(slot).next;
		return slot;
	}
	if (slots == first_capacity && first_capacity < (int32_t(1) << first_shift)) {
		slots = int32_t(1) << first_shift;
	}
	if (slots >= MAX_SLOTS) {
		return NONE;
	}
	int s = _segment_of(slots, first_shift);
	if (s == segment_count) {
		if (s > 0 && !more) {
			more = static_cast<Entry **>(Memory::alloc_static(sizeof(Entry *) * MAX_SEGMENTS));
			if (!more) {
				return NONE;
			}
		}
		if (s > 0) {
			more[s] = static_cast<Entry *>(Memory::alloc_static(sizeof(Entry) * (size_t(1) << (first_shift + s))));
			if (!more[s]) {
				return NONE;
			}
		}
		segment_count++;
	}
	return slots++;
}

void DictionaryData::_link_bucket(int32_t p_slot) {
	Entry &e = at(p_slot);
	int32_t &head = buckets[e.hash & bucket_mask];
	e.chain = head;
	head = p_slot;
}

bool DictionaryData::_rebuild_buckets(uint32_t p_size) {
	int32_t *table = static_cast<int32_t *>(Memory::alloc_static(sizeof(int32_t) * p_size));
	if (!table) {
		return false;
	}
	for (uint32_t i = 0; i < p_size; i++) {
		table[i] = NONE;
	}
	if (buckets) {
		Memory::free_static(buckets);
	}
	buckets = table;
	bucket_mask = p_size - 1;
	for (int32_t i = first; i != NONE; i = at(i).next) {
		_link_bucket(i);
	}
	return true;
}

// p_key is copied, or moved from when given as an rvalue.
template <class K>
Entry *DictionaryData::_insert(K &&p_key) {
	uint32_t hash = VariantHasher::hash(p_key);
	Entry *found = find(p_key, hash);
	if (found) {
		return found;
	}
	Entry *e = _append(hash);
	if (e) {
		new (&e->key) Variant(static_cast<K &&>(p_key));
	}
	return e;
}

Entry *DictionaryData::insert(const Variant &p_key) {
	return _insert(p_key);
}

Entry *DictionaryData::insert_moved(Variant &p_key) {
	return _insert(static_cast<Variant &&>(p_key));
}

// A new last entry with a Nil value, its key left for the caller to build;
// null when memory ran out.
Entry *DictionaryData::_append(uint32_t p_hash) {
	int32_t slot = _take_slot();
	if (slot == NONE) {
		ERR_PRINT("Out of memory for a new Dictionary key.");
		return nullptr;
	}
	Entry *e = &at(slot);
	new (&e->value) Variant();
	e->hash = p_hash;
	e->prev = last;
	e->next = NONE;
	e->chain = NONE;
	if (last != NONE) {
		at(last).next = slot;
	} else {
		first = slot;
	}
	last = slot;
	count++;
	if (buckets) {
		_link_bucket(slot);
	}
	// Chains stay about one entry long; a failed growth only slows lookups.
	if (count > SMALL_COUNT && uint32_t(count) > bucket_mask) {
		_rebuild_buckets(buckets ? (bucket_mask + 1) * 2 : SMALL_COUNT * 4);
	}
	return e;
}

bool DictionaryData::erase(const Variant &p_key) {
	uint32_t hash = VariantHasher::hash(p_key);
	Entry *e = find(p_key, hash);
	if (!e) {
		return false;
	}
	// Held until the body is consistent again: dropping the last reference
	// to a value may run code that reads this dictionary.
	Variant old_key = e->key;
	Variant old_value = e->value;
	int32_t slot = e->prev != NONE ? at(e->prev).next : first;
	if (buckets) {
		int32_t *link = &buckets[hash & bucket_mask];
		while (*link != slot) {
			link = &at(*link).chain;
		}
		*link = e->chain;
	}
	if (e->prev != NONE) {
		at(e->prev).next = e->next;
	} else {
		first = e->next;
	}
	if (e->next != NONE) {
		at(e->next).prev = e->prev;
	} else {
		last = e->prev;
	}
	count--;
	erased = true;
	e->key.~Variant();
	e->value.~Variant();
	e->chain = FREE_SLOT;
	e->next = free_list;
	free_list = slot;
	return true;
}

void DictionaryData::_free_storage(Entry **p_more, int p_segment_count, int32_t *p_buckets) {
	for (int s = 1; s < p_segment_count; s++) {
		Memory::free_static(p_more[s]);
	}
	if (p_more) {
		Memory::free_static(p_more);
	}
	if (p_buckets) {
		Memory::free_static(p_buckets);
	}
}

void DictionaryData::clear() {
	if (segment_count == 0) {
		return;
	}
	// The body reads empty before any value is released: releasing one may
	// run code that uses this dictionary again. The entries of the inline
	// segment move out by their bytes first, as Vector moves values.
	size_t first_bytes = sizeof(Entry) * size_t(first_capacity);
	Entry *moved = static_cast<Entry *>(Memory::alloc_static(first_bytes));
	if (!moved) {
		// No room to move them: release them where they are.
		_release_in_place();
		return;
	}
	memcpy(static_cast<void *>(moved), first_segment, first_bytes);
	EntryWalk walk;
	_walk_of(walk, moved);
	Entry **old_more = more;
	int old_segment_count = segment_count;
	int32_t *old_buckets = buckets;
	count = 0;
	slots = 0;
	first = last = free_list = NONE;
	segment_count = 0;
	buckets = nullptr;
	bucket_mask = 0;
	more = nullptr;
	erased = false;

	_destroy_entries(walk);
	Memory::free_static(moved);
	_free_storage(old_more, old_segment_count, old_buckets);
}

void DictionaryData::_walk_of(EntryWalk &r_walk, Entry *p_first_segment) const {
	r_walk.segments[0] = p_first_segment;
	for (int s = 1; s < segment_count; s++) {
		r_walk.segments[s] = more[s];
	}
	r_walk.segment_count = segment_count;
	r_walk.first = first;
	r_walk.slots = slots;
	r_walk.first_capacity = first_capacity;
	r_walk.shift = first_shift;
	r_walk.erased = erased;
}

void DictionaryData::_release_in_place() {
	EntryWalk walk;
	_walk_of(walk, segment(0));
	_destroy_entries(walk);
	_free_storage(more, segment_count, buckets);
	count = 0;
	slots = 0;
	first = last = free_list = NONE;
	segment_count = 0;
	buckets = nullptr;
	bucket_mask = 0;
	more = nullptr;
	erased = false;
}

DictionaryData::~DictionaryData() {
	// No handle is left, so nothing can reach the body while it goes.
	_release_in_place();
}

int32_t DictionaryData::slot_of_key_pointer(const Variant *p_key) const {
	const char *addr = reinterpret_cast<const char *>(p_key);
	int32_t base = 0;
	for (int s = 0; s < segment_count; s++) {
		int32_t size = int32_t(1) << (first_shift + s);
		int32_t made = s == 0 ? first_capacity : size;
		const char *begin = reinterpret_cast<const char *>(segment(s));
		if (addr >= begin && addr < begin + sizeof(Entry) * made) {
			size_t offset = addr - begin;
			int32_t slot = base + int32_t(offset / sizeof(Entry));
			if (offset % sizeof(Entry) != 0 || slot >= slots || at(slot).chain == FREE_SLOT) {
				return NONE;
			}
			return slot;
		}
		base += size;
	}
	return NONE;
}

// --- Handles ---

// Out of memory, a handle may have no body: it reads as empty and refuses
// writes, so a failed allocation never becomes a crash.
static const DictionaryData *_data(const DictionaryData *p_data) {
	static const DictionaryData none;
	return p_data ? p_data : &none;
}

void Dictionary::_ref(const Dictionary &p_from) const {
	if (!p_from._p) {
		if (_p) {
			_unref();
		}
		return;
	}
	// Taken first: the other body may be losing its last handle meanwhile,
	// and then it must not be taken up again.
	if (!p_from._p->refcount.ref()) {
		return;
	}
	if (p_from._p == _p) {
		_p->refcount.unref();
		return;
	}
	if (_p) {
		_unref();
	}
	_p = p_from._p;
}

void Dictionary::_unref() const {
	if (!_p) {
		return;
	}
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

// --- Access ---

Variant *Dictionary::getptr_or_insert(const Variant &p_key) {
	Entry *e = _p ? _p->insert(p_key) : nullptr;
	return e ? &e->value : nullptr;
}

Variant *Dictionary::getptr_or_insert(Variant &&p_key) {
	Entry *e = _p ? _p->insert_moved(p_key) : nullptr;
	return e ? &e->value : nullptr;
}

Variant &Dictionary::operator[](const Variant &p_key) {
	Variant *v = getptr_or_insert(p_key);
	if (v) {
		return *v;
	}
	// Out of memory: a scratch value keeps the caller's reference valid,
	// and reads as Nil, not as what an earlier caller wrote to it. Never
	// destroyed, so what is written to it cannot outlive what it uses.
	alignas(Variant) static unsigned char lost_bytes[sizeof(Variant)];
	static Variant *lost = new (lost_bytes) Variant();
	*lost = Variant();
	return *lost;
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	return const_cast<Dictionary *>(this)->operator[](p_key);
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	return const_cast<Dictionary *>(this)->getptr(p_key);
}

Variant *Dictionary::getptr(const Variant &p_key) {
	// A key handed out by next() is found without hashing (walks do this).
	if (!_p) {
		return nullptr;
	}
	int32_t slot = _p->slot_of_key_pointer(&p_key);
	Entry *e = slot != NONE ? &_p->at(slot) : _p->find(p_key);
	return e ? &e->value : nullptr;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *v = getptr(p_key);
	return v ? *v : Variant();
}

int Dictionary::size() const {
	return _data(_p)->count;
}

bool Dictionary::empty() const {
	return _data(_p)->count == 0;
}

void Dictionary::clear() {
	if (_p) {
		_p->clear();
	}
}

bool Dictionary::has(const Variant &p_key) const {
	return _data(_p)->find(p_key) != nullptr;
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

void Dictionary::erase(const Variant &p_key) {
	if (_p) {
		_p->erase(p_key);
	}
}

// --- Walking ---

Array Dictionary::keys() const {
	const DictionaryData *data = _data(_p);
	Array arr;
	arr.resize(size());
	int n = 0;
	for (int32_t i = data->first; i != NONE; i = data->at(i).next) {
		arr[n++] = data->at(i).key;
	}
	return arr;
}

Array Dictionary::values() const {
	const DictionaryData *data = _data(_p);
	Array arr;
	arr.resize(size());
	int n = 0;
	for (int32_t i = data->first; i != NONE; i = data->at(i).next) {
		arr[n++] = data->at(i).value;
	}
	return arr;
}

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	const DictionaryData *data = _data(_p);
	for (int32_t i = data->first; i != NONE; i = data->at(i).next) {
		p_keys->push_back(data->at(i).key);
	}
}

const Variant *Dictionary::next(const Variant *p_key) const {
	const DictionaryData *data = _data(_p);
	if (!p_key) {
		return data->first == NONE ? nullptr : &data->at(data->first).key;
	}
	// A key handed out by an earlier call needs no lookup.
	int32_t slot = data->slot_of_key_pointer(p_key);
	const Entry *e = slot != NONE ? &data->at(slot) : data->find(*p_key);
	if (!e || e->next == NONE) {
		return nullptr;
	}
	return &data->at(e->next).key;
}

const Variant *Dictionary::next(const Variant *p_key, const Variant *&r_value) const {
	const Variant *key = next(p_key);
	// The key is the first member of its entry; the value sits beside it.
	r_value = key ? &reinterpret_cast<const Entry *>(key)->value : nullptr;
	return key;
}

Dictionary Dictionary::duplicate() const {
	Dictionary n;
	const DictionaryData *data = _data(_p);
	for (int32_t i = data->first; i != NONE; i = data->at(i).next) {
		const Entry &e = data->at(i);
		n[e.key] = e.value;
	}
	return n;
}

uint32_t Dictionary::hash() const {
	bool cut = false;
	return recursive_hash(0, cut);
}

uint32_t Dictionary::recursive_hash(int p_depth, bool &r_cut) const {
	uint32_t h = 5381u * 33u + 18u; // the djb2 step of the type number 18
	if (r_cut || p_depth > Variant::MAX_RECURSION_DEPTH) {
		r_cut = true; // a dictionary holding itself would recurse forever
		return h;
	}
	const DictionaryData *data = _data(_p);
	for (int32_t i = data->first; i != NONE; i = data->at(i).next) {
		const Entry &e = data->at(i);
		h = h * 33u + e.key.recursive_hash(p_depth + 1, r_cut);
		h = h * 33u + e.value.recursive_hash(p_depth + 1, r_cut);
	}
	return h;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

// A body whose first segment has p_capacity entries, and slot numbers up
// to the power of two 1 << p_shift: its block ends after those entries.
static DictionaryData *_new_body(int32_t p_capacity, int p_shift) {
	size_t bytes = sizeof(DictionaryData) - (sizeof(Entry) << FIRST_SHIFT) + sizeof(Entry) * size_t(p_capacity);
	void *mem = Memory::alloc_static(bytes);
	if (!mem) {
		return nullptr;
	}
	DictionaryData *body = new (mem) DictionaryData;
	body->first_shift = p_shift;
	body->first_capacity = p_capacity;
	return body;
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryData);
	if (_p) {
		_p->refcount.init();
	}
}

Dictionary Dictionary::make_reserved(int p_count) {
	// Larger bodies start as usual: clear() copies the first segment out.
	if (p_count >= FIRST_SEGMENT) {
		return Dictionary();
	}
	int32_t capacity = p_count < 1 ? 1 : p_count;
	int shift = 0;
	while ((int32_t(1) << shift) < capacity) {
		shift++;
	}
	DictionaryData *body = _new_body(capacity, shift);
	if (!body) {
		// Out of memory: an empty dictionary that refuses writes.
		return Dictionary();
	}
	body->refcount.init();
	return Dictionary(body);
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Dictionary::~Dictionary() {
	_unref();
}
