#ifndef OCTREE_H
#define OCTREE_H

// A loose octree of boxes: each element is stored in every cell of its size
// class that its box touches, and the root grows outward around the origin
// as boxes arrive. It answers box, segment, point and convex-volume queries.
//
// With pair tracking on it also keeps a record for every two elements that
// share a part of the tree and may influence each other (one's type bit in
// the other's mask). Records are reference counted by the cell relations that
// made them; the pair callback fires when the two boxes of a record start to
// intersect and the unpair callback when they stop or the record goes.
//
// Walks that may meet an element or a cell more than once use a 64-bit pass
// counter instead of a visited set: advance it, then compare and stamp.
// Not safe for concurrent use; callbacks run inside create, move,
// set_pairable and erase.

#include "core/error_macros.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/vector.h"

// 0 names no element; ids are never reused.
typedef uint32_t OctreeElementID;

template <class T, bool use_pairs = false>
class Octree {
public:
	// (user pointer, id, T and sub-index of the pair's creator, the same of
	// the other) -> the pair's callback data.
	typedef void *(*PairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int);
	// As above, then the pair's callback data. At removal the leaving element
	// comes first.
	typedef void (*UnpairCallback)(void *, OctreeElementID, T *, int, OctreeElementID, T *, int, void *);

private:
	enum {
		OCTREE_DIVISOR = 4 // an element fits a cell whose edge / 4 is below its size
	};

	struct Element;
	struct PairData;

	struct Octant {
		AABB aabb; // always a cube
		uint64_t visited_pass = 0;
		Octant *parent = nullptr;
		Octant *children[8] = {};
		int children_count = 0;
		int parent_index = -1;
		List<Element *> pairable_members;
		List<Element *> elements; // every element when pairs are off
	};

	struct Element {
		struct OctantOwner {
			Octant *octant = nullptr;
			// The element's entry in that octant's list.
			typename List<Element *>::Element *link = nullptr;
		};

		Octree *octree = nullptr;
		T *userdata = nullptr;
		int user_subindex = 0;
		bool pairable = false;
		uint32_t pairable_mask = 0;
		uint32_t pairable_type = 0;
		uint64_t visited_pass = 0;
		OctreeElementID id = 0;
		// The lowest octant whose subtree holds every owner.
		Octant *common_parent = nullptr;
		AABB aabb;
		AABB placement_aabb; // union of the owners' cubes
		List<PairData *> pair_list;
		List<OctantOwner> octant_owners;
	};

	// Ordered as the 64-bit number (larger id << 32 | smaller id).
	struct PairKey {
		OctreeElementID small = 0;
		OctreeElementID large = 0;

		PairKey() {}
		PairKey(OctreeElementID p_a, OctreeElementID p_b) :
				small(MIN(p_a, p_b)), large(MAX(p_a, p_b)) {}
		uint64_t key() const { return (uint64_t(large) << 32) | small; }
		bool operator<(const PairKey &p_other) const { return key() < p_other.key(); }
	};

	struct PairData {
		int ref_count = 0;
		bool intersecting = false;
		Element *first = nullptr; // the element whose insertion made the pair
		Element *second = nullptr;
		void *callback_data = nullptr;
		typename List<PairData *>::Element *first_link = nullptr;
		typename List<PairData *>::Element *second_link = nullptr;
	};

	struct _CullConvexData {
		const Plane *planes = nullptr;
		int plane_count = 0;
		T **result_array = nullptr;
		int *result_idx = nullptr;
		int result_max = 0;
		uint32_t mask = 0;
	};

	// Where a query walk writes its results.
	struct _CullResult {
		T **array = nullptr;
		int *count = nullptr;
		int max = 0;
		int *subindex_array = nullptr;
		uint32_t mask = 0;

		_CullResult() {}
		_CullResult(T **p_array, int *p_count, int p_max, int *p_subindex_array, uint32_t p_mask) :
				array(p_array), count(p_count), max(p_max), subindex_array(p_subindex_array), mask(p_mask) {}
	};

	// Map nodes never move, so elements and pair records keep their
	// addresses while others come and go.
	typedef Map<OctreeElementID, Element> ElementMap;
	typedef Map<PairKey, PairData> PairMap;

	ElementMap element_map;
	PairMap pair_map;
	PairCallback pair_callback = nullptr;
	UnpairCallback unpair_callback = nullptr;
	void *pair_callback_userdata = nullptr;
	void *unpair_callback_userdata = nullptr;
	OctreeElementID element_id_counter = 1;
	uint64_t pass = 1;
	real_t unit_size = 1.0;
	Octant *root = nullptr;
	int octant_count = 0;
	int pair_count = 0;

	friend struct OctreeTestAccess;

	static bool _has_nan(const AABB &p_aabb);
	static AABB _grow_cube(const AABB &p_cube, bool *r_toward_positive);
	Octant *_new_octant(const AABB &p_aabb);

	void _ensure_valid_root(const AABB &p_aabb);
	void _insert_element(Element *p_element, Octant *p_octant);
	void _pair_element(Element *p_element, Octant *p_octant);
	void _unpair_element(Element *p_element, Octant *p_octant);
	void _pair_reference(Element *p_A, Element *p_B);
	void _pair_unreference(Element *p_A, Element *p_B);
	void _element_check_pairs(Element *p_element);
	void _remove_element(Element *p_element);
	bool _remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit);
	void _unlink_from_octant(Element *p_element, const typename Element::OctantOwner &p_owner);
	void _relocate_element(Element *p_element, const AABB &p_aabb);
	void _optimize();
	void _remove_tree(Octant *p_octant);

	template <class Test>
	void _cull(Octant *p_octant, const Test &p_test, _CullResult *p_result);
	void _cull_aabb(Octant *p_octant, const AABB &p_aabb, _CullResult *p_result);
	void _cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, _CullResult *p_result);
	void _cull_point(Octant *p_octant, const Vector3 &p_point, _CullResult *p_result);
	void _cull_convex(Octant *p_octant, _CullConvexData *p_cull);

public:
	// p_userdata is used for both callbacks' first argument (each keeps its own).
	void set_pair_callback(PairCallback p_callback, void *p_userdata);
	void set_unpair_callback(UnpairCallback p_callback, void *p_userdata);

	// The new element's id, or 0 (with a report) for a box out of range or
	// holding NaN. A box without surface is kept but placed nowhere.
	OctreeElementID create(T *p_userdata, const AABB &p_aabb = AABB(), int p_subindex = 0, bool p_pairable = false, uint32_t p_pairable_type = 0, uint32_t p_pairable_mask = 1);
	// A refused box leaves the element where it was.
	void move(OctreeElementID p_id, const AABB &p_aabb);
	// Re-inserts the element when anything changed.
	void set_pairable(OctreeElementID p_id, bool p_pairable = false, uint32_t p_pairable_type = 0, uint32_t p_pairable_mask = 1);
	void erase(OctreeElementID p_id);

	T *get(OctreeElementID p_id) const;
	bool is_pairable(OctreeElementID p_id) const;
	int get_subindex(OctreeElementID p_id) const;

	// Each fills p_result_array (and p_subindex_array when given) with up to
	// p_result_max elements whose type shares a bit with p_mask, each once,
	// and returns the count.
	int cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	int cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array = nullptr, uint32_t p_mask = 0xFFFFFFFF);
	// The volume is the inner side of every plane; no plane finds nothing.
	int cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask = 0xFFFFFFFF);

	int get_octant_count() const { return octant_count; }
	// Pairs whose boxes intersect now.
	int get_pair_count() const { return pair_count; }

	explicit Octree(real_t p_unit_size = 1.0);
	~Octree();
	Octree(const Octree &) = delete;
	Octree &operator=(const Octree &) = delete;
};

// --- Helpers ---

template <class T, bool use_pairs>
bool Octree<T, use_pairs>::_has_nan(const AABB &p_aabb) {
	for (int i = 0; i < 3; i++) {
		if (Math::is_nan(p_aabb.position[i]) || Math::is_nan(p_aabb.size[i])) {
			return true;
		}
	}
	return false;
}

// Only x decides the direction, for all three axes, so the root stays
// roughly centred on the origin.
template <class T, bool use_pairs>
AABB Octree<T, use_pairs>::_grow_cube(const AABB &p_cube, bool *r_toward_positive) {
	AABB grown = p_cube;
	*r_toward_positive = Math::abs(p_cube.position.x) >= Math::abs(p_cube.position.x + p_cube.size.x);
	if (!*r_toward_positive) {
		grown.position -= p_cube.size;
	}
	grown.size = p_cube.size * real_t(2);
	return grown;
}

template <class T, bool use_pairs>
typename Octree<T, use_pairs>::Octant *Octree<T, use_pairs>::_new_octant(const AABB &p_aabb) {
	Octant *octant = memnew(Octant);
	octant->aabb = p_aabb;
	octant_count++;
	return octant;
}

// --- Root and insertion ---

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_ensure_valid_root(const AABB &p_aabb) {
	if (!root) {
		AABB base(Vector3(), Vector3(unit_size, unit_size, unit_size));
		bool toward_positive;
		// Capped like the growth below, so no box can keep this looping.
		while (!base.encloses(p_aabb) && base.size.x <= 1e15) {
			base = _grow_cube(base, &toward_positive);
		}
		root = _new_octant(base);
		if (!base.encloses(p_aabb)) {
			ERR_EXPLAIN("Octree upper size limit reeached, does the AABB supplied contain NAN?");
			ERR_FAIL();
		}
		return;
	}

	while (!root->aabb.encloses(p_aabb)) {
		if (root->aabb.size.x > 1e15) {
			ERR_EXPLAIN("Octree upper size limit reeached, does the AABB supplied contain NAN?");
			ERR_FAIL();
		}
		bool toward_positive;
		Octant *grown = _new_octant(_grow_cube(root->aabb, &toward_positive));
		int slot = toward_positive ? 0 : 7;
		grown->children[slot] = root;
		grown->children_count = 1;
		root->parent = grown;
		root->parent_index = slot;
		root = grown;
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_insert_element(Element *p_element, Octant *p_octant) {
	real_t element_size = p_element->aabb.get_longest_axis_size() * 1.01;

	if (p_octant->aabb.size.x / OCTREE_DIVISOR < element_size) {
		typename Element::OctantOwner owner;
		owner.octant = p_octant;
		if (use_pairs && p_element->pairable) {
			owner.link = p_octant->pairable_members.push_back(p_element);
		} else {
			owner.link = p_octant->elements.push_back(p_element);
		}
		p_element->octant_owners.push_back(owner);

		if (!p_element->common_parent) {
			p_element->common_parent = p_octant;
			p_element->placement_aabb = p_octant->aabb;
		} else {
			p_element->placement_aabb.merge_with(p_octant->aabb);
		}

		if (use_pairs && p_octant->children_count > 0) {
			pass++;
			for (int i = 0; i < 8; i++) {
				if (p_octant->children[i]) {
					_pair_element(p_element, p_octant->children[i]);
				}
			}
		}
	} else {
		bool candidate = p_element->common_parent == nullptr;
		int entered = 0;
		Vector3 half = p_octant->aabb.size * real_t(0.5);
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (!child) {
				AABB child_aabb(p_octant->aabb.position, half);
				child_aabb.position.x += (i & 1) ? half.x : 0;
				child_aabb.position.y += (i & 2) ? half.y : 0;
				child_aabb.position.z += (i & 4) ? half.z : 0;
				if (!child_aabb.intersects_inclusive(p_element->aabb)) {
					continue;
				}
				child = _new_octant(child_aabb);
				child->parent = p_octant;
				child->parent_index = i;
				p_octant->children[i] = child;
				p_octant->children_count++;
			} else if (!child->aabb.intersects_inclusive(p_element->aabb)) {
				continue;
			}
			_insert_element(p_element, child);
			entered++;
		}
		if (candidate && entered > 1) {
			p_element->common_parent = p_octant;
		}
	}

	// Every octant on the way down, deepest first, with no pass test: the
	// removal walk up takes these references back one per octant.
	if (use_pairs) {
		for (typename List<Element *>::Element *E = p_octant->pairable_members.front(); E; E = E->next()) {
			_pair_reference(p_element, E->get());
		}
		if (p_element->pairable) {
			for (typename List<Element *>::Element *E = p_octant->elements.front(); E; E = E->next()) {
				_pair_reference(p_element, E->get());
			}
		}
	}
}

// --- Pairs ---

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_pair_element(Element *p_element, Octant *p_octant) {
	for (typename List<Element *>::Element *E = p_octant->pairable_members.front(); E; E = E->next()) {
		Element *other = E->get();
		if (other->visited_pass != pass) {
			_pair_reference(p_element, other);
			other->visited_pass = pass;
		}
	}
	if (p_element->pairable) {
		for (typename List<Element *>::Element *E = p_octant->elements.front(); E; E = E->next()) {
			Element *other = E->get();
			if (other->visited_pass != pass) {
				_pair_reference(p_element, other);
				other->visited_pass = pass;
			}
		}
	}
	p_octant->visited_pass = pass;
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			_pair_element(p_element, p_octant->children[i]);
		}
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_unpair_element(Element *p_element, Octant *p_octant) {
	for (typename List<Element *>::Element *E = p_octant->pairable_members.front(); E; E = E->next()) {
		Element *other = E->get();
		if (other->visited_pass != pass) {
			_pair_unreference(p_element, other);
			other->visited_pass = pass;
		}
	}
	if (p_element->pairable) {
		for (typename List<Element *>::Element *E = p_octant->elements.front(); E; E = E->next()) {
			Element *other = E->get();
			if (other->visited_pass != pass) {
				_pair_unreference(p_element, other);
				other->visited_pass = pass;
			}
		}
	}
	p_octant->visited_pass = pass;
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			_unpair_element(p_element, p_octant->children[i]);
		}
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_pair_reference(Element *p_A, Element *p_B) {
	if (p_A == p_B || (p_A->userdata && p_A->userdata == p_B->userdata)) {
		return; // one object's several parts never pair
	}
	if (!(p_A->pairable_type & p_B->pairable_mask) && !(p_B->pairable_type & p_A->pairable_mask)) {
		return;
	}

	PairKey key(p_A->id, p_B->id);
	typename PairMap::Element *E = pair_map.find(key);
	if (E) {
		E->get().ref_count++;
		return;
	}
	PairData pdata;
	pdata.ref_count = 1;
	pdata.first = p_A;
	pdata.second = p_B;
	E = pair_map.insert(key, pdata);
	E->get().first_link = p_A->pair_list.push_back(&E->get());
	E->get().second_link = p_B->pair_list.push_back(&E->get());
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_pair_unreference(Element *p_A, Element *p_B) {
	if (p_A == p_B) {
		return;
	}
	typename PairMap::Element *E = pair_map.find(PairKey(p_A->id, p_B->id));
	if (!E) {
		return;
	}
	PairData &pdata = E->get();
	pdata.ref_count--;
	if (pdata.ref_count > 0) {
		return;
	}
	if (pdata.intersecting) {
		if (unpair_callback) {
			unpair_callback(unpair_callback_userdata, p_A->id, p_A->userdata, p_A->user_subindex, p_B->id, p_B->userdata, p_B->user_subindex, pdata.callback_data);
		}
		pair_count--;
	}
	pdata.first->pair_list.erase(pdata.first_link);
	pdata.second->pair_list.erase(pdata.second_link);
	pair_map.erase(E);
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_element_check_pairs(Element *p_element) {
	for (typename List<PairData *>::Element *E = p_element->pair_list.front(); E; E = E->next()) {
		PairData *pdata = E->get();
		Element *A = pdata->first;
		Element *B = pdata->second;
		bool intersect = A->aabb.intersects_inclusive(B->aabb);
		if (intersect == pdata->intersecting) {
			continue;
		}
		if (intersect) {
			if (pair_callback) {
				pdata->callback_data = pair_callback(pair_callback_userdata, A->id, A->userdata, A->user_subindex, B->id, B->userdata, B->user_subindex);
			}
			pair_count++;
		} else {
			if (unpair_callback) {
				unpair_callback(unpair_callback_userdata, A->id, A->userdata, A->user_subindex, B->id, B->userdata, B->user_subindex, pdata->callback_data);
			}
			pair_count--;
		}
		pdata->intersecting = intersect;
	}
}

// --- Removal ---

// Walks up from p_octant until p_limit, dropping the element's references
// once per octant and deleting octants left childless and empty; returns
// whether it deleted any.
template <class T, bool use_pairs>
bool Octree<T, use_pairs>::_remove_element_from_octant(Element *p_element, Octant *p_octant, Octant *p_limit) {
	bool octant_removed = false;
	while (p_octant && p_octant != p_limit) {
		bool unpaired = false;
		if (use_pairs && p_octant->visited_pass != pass) {
			for (typename List<Element *>::Element *E = p_octant->pairable_members.front(); E; E = E->next()) {
				_pair_unreference(p_element, E->get());
			}
			if (p_element->pairable) {
				for (typename List<Element *>::Element *E = p_octant->elements.front(); E; E = E->next()) {
					_pair_unreference(p_element, E->get());
				}
			}
			p_octant->visited_pass = pass;
			unpaired = true;
		}

		bool removed = false;
		Octant *parent = p_octant->parent;
		if (p_octant->children_count == 0 && p_octant->elements.empty() && p_octant->pairable_members.empty()) {
			if (p_octant == root) {
				root = nullptr;
			} else {
				ERR_FAIL_INDEX_V(p_octant->parent_index, 8, octant_removed);
				parent->children[p_octant->parent_index] = nullptr;
				parent->children_count--;
			}
			memdelete(p_octant);
			octant_count--;
			removed = true;
			octant_removed = true;
		}

		if (!unpaired && !removed) {
			break;
		}
		p_octant = parent;
	}
	return octant_removed;
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_unlink_from_octant(Element *p_element, const typename Element::OctantOwner &p_owner) {
	if (use_pairs && p_element->pairable) {
		p_owner.octant->pairable_members.erase(p_owner.link);
	} else {
		p_owner.octant->elements.erase(p_owner.link);
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_remove_element(Element *p_element) {
	pass++;
	typedef typename List<typename Element::OctantOwner>::Element OwnerLink;

	if (!use_pairs) {
		for (OwnerLink *I = p_element->octant_owners.front(); I; I = I->next()) {
			Octant *octant = I->get().octant;
			_unlink_from_octant(p_element, I->get());
			_remove_element_from_octant(p_element, octant, nullptr);
		}
		p_element->octant_owners.clear();
		return;
	}

	// The owners still list the element, so this only drops references up
	// to the root and deletes nothing.
	for (OwnerLink *I = p_element->octant_owners.front(); I; I = I->next()) {
		_remove_element_from_octant(p_element, I->get().octant, nullptr);
	}
	for (OwnerLink *I = p_element->octant_owners.front(); I; I = I->next()) {
		Octant *octant = I->get().octant;
		pass++;
		for (int i = 0; i < 8; i++) {
			if (octant->children[i]) {
				_unpair_element(p_element, octant->children[i]);
			}
		}
		_unlink_from_octant(p_element, I->get());
	}
	p_element->octant_owners.clear();

	bool remaining = !p_element->pair_list.empty();
	ERR_FAIL_COND(remaining);
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_optimize() {
	while (root && root->children_count < 2 && root->elements.empty() && !(use_pairs && !root->pairable_members.empty())) {
		Octant *new_root = nullptr;
		if (root->children_count == 1) {
			for (int i = 0; i < 8; i++) {
				if (root->children[i]) {
					new_root = root->children[i];
					root->children[i] = nullptr;
					break;
				}
			}
			ERR_FAIL_COND(!new_root);
			new_root->parent = nullptr;
			new_root->parent_index = -1;
		}
		memdelete(root);
		octant_count--;
		root = new_root;
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_remove_tree(Octant *p_octant) {
	if (!p_octant) {
		return;
	}
	for (int i = 0; i < 8; i++) {
		_remove_tree(p_octant->children[i]);
	}
	memdelete(p_octant);
	octant_count--;
}

// --- Public operations ---

template <class T, bool use_pairs>
void Octree<T, use_pairs>::set_pair_callback(PairCallback p_callback, void *p_userdata) {
	pair_callback = p_callback;
	pair_callback_userdata = p_userdata;
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::set_unpair_callback(UnpairCallback p_callback, void *p_userdata) {
	unpair_callback = p_callback;
	unpair_callback_userdata = p_userdata;
}

template <class T, bool use_pairs>
OctreeElementID Octree<T, use_pairs>::create(T *p_userdata, const AABB &p_aabb, int p_subindex, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	ERR_FAIL_COND_V(p_aabb.position.x > 1e15 || p_aabb.position.x < -1e15, 0);
	ERR_FAIL_COND_V(p_aabb.position.y > 1e15 || p_aabb.position.y < -1e15, 0);
	ERR_FAIL_COND_V(p_aabb.position.z > 1e15 || p_aabb.position.z < -1e15, 0);
	ERR_FAIL_COND_V(p_aabb.size.x > 1e15 || p_aabb.size.x < 0.0, 0);
	ERR_FAIL_COND_V(p_aabb.size.y > 1e15 || p_aabb.size.y < 0.0, 0);
	ERR_FAIL_COND_V(p_aabb.size.z > 1e15 || p_aabb.size.z < 0.0, 0);
	// NaN passes every range test, and no cell would ever enclose it.
	ERR_FAIL_COND_V(_has_nan(p_aabb), 0);

	OctreeElementID id = element_id_counter++;
	Element &e = element_map.insert(id, Element())->get();
	e.octree = this;
	e.userdata = p_userdata;
	e.user_subindex = p_subindex;
	e.pairable = p_pairable;
	e.pairable_type = p_pairable_type;
	e.pairable_mask = p_pairable_mask;
	e.id = id;
	e.aabb = p_aabb;

	if (!p_aabb.has_no_surface()) {
		_ensure_valid_root(p_aabb);
		_insert_element(&e, root);
		if (use_pairs) {
			_element_check_pairs(&e);
		}
	}
	return id;
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::move(OctreeElementID p_id, const AABB &p_aabb) {
	ERR_FAIL_COND(p_aabb.position.x > 1e15 || p_aabb.position.x < -1e15);
	ERR_FAIL_COND(p_aabb.position.y > 1e15 || p_aabb.position.y < -1e15);
	ERR_FAIL_COND(p_aabb.position.z > 1e15 || p_aabb.position.z < -1e15);
	ERR_FAIL_COND(p_aabb.size.x > 1e15 || p_aabb.size.x < 0.0);
	ERR_FAIL_COND(p_aabb.size.y > 1e15 || p_aabb.size.y < 0.0);
	ERR_FAIL_COND(p_aabb.size.z > 1e15 || p_aabb.size.z < 0.0);
	ERR_FAIL_COND(_has_nan(p_aabb));

	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	Element &e = E->get();

	bool old_has_surf = !e.aabb.has_no_surface();
	bool new_has_surf = !p_aabb.has_no_surface();
	if (old_has_surf != new_has_surf) {
		if (old_has_surf) {
			_remove_element(&e);
			e.common_parent = nullptr;
			e.aabb = AABB();
			_optimize();
		} else {
			_ensure_valid_root(p_aabb);
			e.common_parent = nullptr;
			e.aabb = p_aabb;
			_insert_element(&e, root);
			if (use_pairs) {
				_element_check_pairs(&e);
			}
		}
		return;
	}
	if (!old_has_surf) {
		return;
	}

	// Still inside the cells it is stored in: only the pairs may change.
	if (e.placement_aabb.encloses(p_aabb)) {
		e.aabb = p_aabb;
		if (use_pairs) {
			_element_check_pairs(&e);
		}
		return;
	}

	_relocate_element(&e, p_aabb);
}

// Re-inserts a moved element from the lowest ancestor of its common parent
// that encloses the new box, then takes back what the old cells held.
template <class T, bool use_pairs>
void Octree<T, use_pairs>::_relocate_element(Element *p_element, const AABB &p_aabb) {
	Element &e = *p_element;
	AABB combined = e.aabb;
	combined.merge_with(p_aabb);
	_ensure_valid_root(combined);

	ERR_FAIL_COND(e.octant_owners.front() == NULL);
	List<typename Element::OctantOwner> owners = e.octant_owners;
	Octant *common_parent = e.common_parent;
	ERR_FAIL_COND(!common_parent);

	pass++;
	while (common_parent && !common_parent->aabb.encloses(p_aabb)) {
		common_parent = common_parent->parent;
	}
	ERR_FAIL_COND(!common_parent);

	e.octant_owners.clear();
	e.common_parent = nullptr;
	e.aabb = p_aabb;
	_insert_element(&e, common_parent);

	// Unlinking stops below the re-insertion octant: above it nothing changed.
	pass++;
	typedef typename List<typename Element::OctantOwner>::Element OwnerLink;
	for (OwnerLink *I = owners.front(); I;) {
		OwnerLink *next = I->next();
		Octant *octant = I->get().octant;
		_unlink_from_octant(&e, I->get());
		if (_remove_element_from_octant(&e, octant, common_parent->parent)) {
			owners.erase(I); // the octant itself is gone
		}
		I = next;
	}

	if (use_pairs) {
		for (OwnerLink *I = owners.front(); I; I = I->next()) {
			Octant *octant = I->get().octant;
			pass++;
			for (int i = 0; i < 8; i++) {
				if (octant->children[i]) {
					_unpair_element(&e, octant->children[i]);
				}
			}
		}
		_element_check_pairs(&e);
	}
	_optimize();
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::set_pairable(OctreeElementID p_id, bool p_pairable, uint32_t p_pairable_type, uint32_t p_pairable_mask) {
	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	Element &e = E->get();
	if (p_pairable == e.pairable && p_pairable_type == e.pairable_type && p_pairable_mask == e.pairable_mask) {
		return;
	}

	bool has_surf = !e.aabb.has_no_surface();
	if (has_surf) {
		_remove_element(&e);
	}
	e.pairable = p_pairable;
	e.pairable_type = p_pairable_type;
	e.pairable_mask = p_pairable_mask;
	e.common_parent = nullptr;
	if (has_surf) {
		_ensure_valid_root(e.aabb);
		_insert_element(&e, root);
		if (use_pairs) {
			_element_check_pairs(&e);
		}
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::erase(OctreeElementID p_id) {
	typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND(!E);
	if (!E->get().aabb.has_no_surface()) {
		_remove_element(&E->get());
	}
	element_map.erase(E);
	_optimize();
}

template <class T, bool use_pairs>
T *Octree<T, use_pairs>::get(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, NULL);
	return E->get().userdata;
}

template <class T, bool use_pairs>
bool Octree<T, use_pairs>::is_pairable(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, false);
	return E->get().pairable;
}

template <class T, bool use_pairs>
int Octree<T, use_pairs>::get_subindex(OctreeElementID p_id) const {
	const typename ElementMap::Element *E = element_map.find(p_id);
	ERR_FAIL_COND_V(!E, -1);
	return E->get().user_subindex;
}

// --- Queries ---

// The four walks differ only in their test, applied alike to elements and
// to child cubes.
template <class T, bool use_pairs>
template <class Test>
void Octree<T, use_pairs>::_cull(Octant *p_octant, const Test &p_test, _CullResult *p_result) {
	if (*p_result->count == p_result->max) {
		return;
	}
	List<Element *> *lists[2] = { &p_octant->elements, &p_octant->pairable_members };
	for (int l = 0; l < (use_pairs ? 2 : 1); l++) {
		for (typename List<Element *>::Element *I = lists[l]->front(); I; I = I->next()) {
			Element *e = I->get();
			if (e->visited_pass == pass || (use_pairs && !(e->pairable_type & p_result->mask))) {
				continue;
			}
			e->visited_pass = pass;
			if (!p_test(e->aabb)) {
				continue;
			}
			if (*p_result->count >= p_result->max) {
				return;
			}
			p_result->array[*p_result->count] = e->userdata;
			if (p_result->subindex_array) {
				p_result->subindex_array[*p_result->count] = e->user_subindex;
			}
			(*p_result->count)++;
		}
	}
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i] && p_test(p_octant->children[i]->aabb)) {
			_cull(p_octant->children[i], p_test, p_result);
		}
	}
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_cull_aabb(Octant *p_octant, const AABB &p_aabb, _CullResult *p_result) {
	_cull(p_octant, [&](const AABB &p_box) { return p_aabb.intersects_inclusive(p_box); }, p_result);
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_cull_segment(Octant *p_octant, const Vector3 &p_from, const Vector3 &p_to, _CullResult *p_result) {
	_cull(p_octant, [&](const AABB &p_box) { return p_box.intersects_segment(p_from, p_to); }, p_result);
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_cull_point(Octant *p_octant, const Vector3 &p_point, _CullResult *p_result) {
	_cull(p_octant, [&](const AABB &p_box) { return p_box.has_point(p_point); }, p_result);
}

template <class T, bool use_pairs>
void Octree<T, use_pairs>::_cull_convex(Octant *p_octant, _CullConvexData *p_cull) {
	_CullResult result;
	result.array = p_cull->result_array;
	result.count = p_cull->result_idx;
	result.max = p_cull->result_max;
	result.mask = p_cull->mask;
	const Plane *planes = p_cull->planes;
	int plane_count = p_cull->plane_count;
	_cull(p_octant, [&](const AABB &p_box) { return p_box.intersects_convex_shape(planes, plane_count); }, &result);
}

template <class T, bool use_pairs>
int Octree<T, use_pairs>::cull_aabb(const AABB &p_aabb, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root) {
		return 0;
	}
	int result_count = 0;
	_CullResult result(p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	pass++;
	_cull_aabb(root, p_aabb, &result);
	return result_count;
}

template <class T, bool use_pairs>
int Octree<T, use_pairs>::cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root) {
		return 0;
	}
	int result_count = 0;
	_CullResult result(p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	pass++;
	_cull_segment(root, p_from, p_to, &result);
	return result_count;
}

template <class T, bool use_pairs>
int Octree<T, use_pairs>::cull_point(const Vector3 &p_point, T **p_result_array, int p_result_max, int *p_subindex_array, uint32_t p_mask) {
	if (!root) {
		return 0;
	}
	int result_count = 0;
	_CullResult result(p_result_array, &result_count, p_result_max, p_subindex_array, p_mask);
	pass++;
	_cull_point(root, p_point, &result);
	return result_count;
}

template <class T, bool use_pairs>
int Octree<T, use_pairs>::cull_convex(const Vector<Plane> &p_convex, T **p_result_array, int p_result_max, uint32_t p_mask) {
	if (!root || p_convex.size() == 0) {
		return 0;
	}
	int result_count = 0;
	pass++;
	_CullConvexData cdata;
	cdata.planes = p_convex.ptr();
	cdata.plane_count = p_convex.size();
	cdata.result_array = p_result_array;
	cdata.result_idx = &result_count;
	cdata.result_max = p_result_max;
	cdata.mask = p_mask;
	_cull_convex(root, &cdata);
	return result_count;
}

// --- Lifecycle ---

template <class T, bool use_pairs>
Octree<T, use_pairs>::Octree(real_t p_unit_size) :
		unit_size(p_unit_size) {
}

// Frees everything without calling either callback.
template <class T, bool use_pairs>
Octree<T, use_pairs>::~Octree() {
	_remove_tree(root);
	root = nullptr;
	pair_map.clear();
	element_map.clear();
}

#endif // OCTREE_H
