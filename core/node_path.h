#ifndef NODE_PATH_H
#define NODE_PATH_H

#include "core/string_db.h"
#include "core/ustring.h"
#include "core/vector.h"

// A parsed path to a node, optionally followed by a property path: node names
// and the sub-names after ":", held as interned names. Copies share one
// counted record; the empty path has none.
class NodePath {
	struct Data {
		SafeRefCount refcount;
		Vector<StringName> names;
		Vector<StringName> subnames;
		StringName concatenated_subnames;
		bool absolute = false;
	};

	Data *data = nullptr;

	void unref();
	// Gives this path a record of its own before it is changed.
	void _make_unique();
	// The text parsed into this empty path: ERR_INVALID_PARAMETER for bad
	// sub-names (unreported), ERR_OUT_OF_MEMORY with the path left empty.
	Error _parse(const String &p_path);

public:
	NodePath() {}
	// Parses text; invalid text reports and gives the empty path.
	NodePath(const String &p_path);
	// As the constructor, silent, and telling a path that memory ran out
	// for (ERR_OUT_OF_MEMORY) from invalid text (ERR_INVALID_PARAMETER).
	static Error parse(const String &p_path, NodePath &r_path);
	NodePath(const Vector<StringName> &p_path, bool p_absolute);
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	~NodePath() { unref(); }

	void operator=(const NodePath &p_path);

	_FORCE_INLINE_ bool is_empty() const { return !data; }
	bool is_absolute() const;
	int get_name_count() const;
	StringName get_name(int p_idx) const;
	int get_subname_count() const;
	StringName get_subname(int p_idx) const;
	Vector<StringName> get_names() const;
	Vector<StringName> get_subnames() const;
	// The sub-names joined by ":", cached in the record once computed.
	StringName get_concatenated_subnames() const;

	// The relative path from this absolute path to the absolute path p_np.
	NodePath rel_path_to(const NodePath &p_np) const;
	// The names joined by "/" as one leading sub-name, then the sub-names.
	NodePath get_as_property_path() const;

	// Inserts "." as the first name unless it already is.
	void prepend_period();
	// Resolves "." and ".." names in place.
	void simplify();
	NodePath simplified() const;

	operator String() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const { return !(*this == p_path); }

	// XOR of the names' stored hashes: independent of their order.
	uint32_t hash() const;
};

#endif
