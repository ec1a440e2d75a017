#ifndef RID_H
#define RID_H

// Handles to records that a server owns (textures, bodies, shapes, ...).
// A handle is the record's address; each server keeps one RID_Owner per
// record type, which turns a handle back into its record only if it made
// that record and has not released it.

#include "core/list.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/typedefs.h"

class RID_OwnerBase;

// Base of every record addressed by an RID.
class RID_Data {
	friend class RID_OwnerBase;

	uint32_t id = 0;

public:
	// Set when an owner numbers the record; 0 before that.
	_FORCE_INLINE_ uint32_t get_id() const { return id; }

	virtual ~RID_Data();
};

// A plain handle: copying or destroying it never touches the record.
class RID {
	friend class RID_OwnerBase;

	RID_Data *data = nullptr;

	_FORCE_INLINE_ uintptr_t _address() const { return (uintptr_t)data; }

public:
	_FORCE_INLINE_ RID_Data *get_data() const { return data; }
	_FORCE_INLINE_ bool is_valid() const { return data != nullptr; }
	// The record's id, 0 for an empty handle.
	_FORCE_INLINE_ uint32_t get_id() const { return data ? data->get_id() : 0; }

	// Identity and order are the record's address (unsigned), so an empty
	// handle sorts first and the order of creation plays no part.
	_FORCE_INLINE_ bool operator==(const RID &p_rid) const { return data == p_rid.data; }
	_FORCE_INLINE_ bool operator!=(const RID &p_rid) const { return data != p_rid.data; }
	_FORCE_INLINE_ bool operator<(const RID &p_rid) const { return _address() < p_rid._address(); }
	_FORCE_INLINE_ bool operator<=(const RID &p_rid) const { return _address() <= p_rid._address(); }
	_FORCE_INLINE_ bool operator>(const RID &p_rid) const { return _address() > p_rid._address(); }
	_FORCE_INLINE_ bool operator>=(const RID &p_rid) const { return _address() >= p_rid._address(); }

	RID() {}
};

class RID_OwnerBase {
protected:
	// The process-wide id counter: 0 at load, 1 after init_rid.
	static SafeRefCount refcount;

	// Points p_rid at p_data and gives the record the next id. The counter
	// only advances while non-zero, so ids are 0 until init_rid runs.
	static void _set_data(RID &p_rid, RID_Data *p_data);
	// A handle to an already numbered record; its id stays as it is.
	static RID _handle_of(RID_Data *p_data);

public:
	// Appends a handle for every owned record, in address order.
	virtual void get_owned_list(List<RID> *p_owned) = 0;

	// Starts numbering at 2 for the next record; start-up calls it first.
	static void init_rid();

	virtual ~RID_OwnerBase();
};

// Numbers and remembers the records of one type. No lock: an owner must not
// be used from two threads at once. The records themselves belong to the
// server, which destroys them after release_rid.
template <class T>
class RID_Owner : public RID_OwnerBase {
	// Only addresses are compared: a record is read only once found here.
	Set<RID_Data *> id_map;

public:
	// Numbers p_data and starts owning it.
	RID create_rid(T *p_data) {
		RID rid;
		_set_data(rid, p_data);
		id_map.insert(p_data);
		return rid;
	}

	// The record, or null with a report for an empty, foreign or released handle.
	T *get(const RID &p_rid) {
		ERR_FAIL_COND_V(!p_rid.is_valid(), NULL);
		ERR_FAIL_COND_V(!id_map.has(p_rid.get_data()), NULL);
		return static_cast<T *>(p_rid.get_data());
	}

	// As get, but an empty handle gives null silently.
	T *getornull(const RID &p_rid) {
		if (!p_rid.is_valid()) {
			return nullptr;
		}
		ERR_FAIL_COND_V(!id_map.has(p_rid.get_data()), NULL);
		return static_cast<T *>(p_rid.get_data());
	}

	// Silent.
	bool owns_rid(const RID &p_rid) const {
		return p_rid.is_valid() && id_map.has(p_rid.get_data());
	}

	// Stops owning the record (nothing for one not owned); the caller
	// destroys it.
	void release_rid(const RID &p_rid) {
		id_map.erase(p_rid.get_data());
	}

	// Listing keeps the records' ids: values keyed by an RID hash its id.
	void get_owned_list(List<RID> *p_owned) override {
		for (const typename Set<RID_Data *>::Element *e = id_map.front(); e; e = e->next()) {
			p_owned->push_back(_handle_of(e->get()));
		}
	}
};

#endif // RID_H
