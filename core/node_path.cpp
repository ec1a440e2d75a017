#include "core/node_path.h"

#include "core/hashfuncs.h"
#include "core/os/memory.h"

// Index reports of the name lists keep the texts "data->path.size()" and
// "data->subpath.size()" that callers and logs already know.
static bool _index_is_bad(const char *p_function, int p_line, int p_idx, int p_size, const char *p_size_text) {
	if (p_idx >= 0 && p_idx < p_size) {
		_err_error_exists = false;
		return false;
	}
	_err_print_index_error(p_function, __FILE__, p_line, p_idx, p_size, "p_idx", p_size_text);
	return true;
}

void NodePath::unref() {
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	data = nullptr;
}

void NodePath::_make_unique() {
	if (data->refcount.get() <= 1) {
		return;
	}
	Data *copy = memnew(Data);
	copy->refcount.init();
	copy->names = data->names;
	copy->subnames = data->subnames;
	copy->concatenated_subnames = data->concatenated_subnames;
	copy->absolute = data->absolute;
	unref();
	data = copy;
}

// --- Construction ---

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute) {
	if (p_path.size() == 0) {
		return;
	}
	data = memnew(Data);
	// Out of memory the path stays empty.
	if (!data) {
		return;
	}
	data->refcount.init();
	data->names = p_path;
	data->absolute = p_absolute;
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.size() == 0 && p_subpath.size() == 0) {
		return;
	}
	data = memnew(Data);
	// Out of memory the path stays empty.
	if (!data) {
		return;
	}
	data->refcount.init();
	data->names = p_path;
	data->subnames = p_subpath;
	data->absolute = p_absolute;
}

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

void NodePath::operator=(const NodePath &p_path) {
	if (this == &p_path) {
		return;
	}
	unref();
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

// Splits the text after the first ":" into sub-names. Only the last piece may
// be empty (a trailing ":"); ERR_INVALID_PARAMETER for any other empty
// piece, ERR_OUT_OF_MEMORY when memory ran out.
static Error _parse_subnames(const String &p_path, int p_from, Vector<StringName> &r_subnames) {
	int len = p_path.length();
	int from = p_from;
	for (int i = from; i <= len; i++) {
		if (i < len && p_path[i] != ':') {
			continue;
		}
		if (i == from) {
			if (i == len) {
				break;
			}
			return ERR_INVALID_PARAMETER;
		}
		// Never empty here: an empty name is one memory ran out for.
		StringName name = p_path.substr(from, i - from);
		if (name == StringName() || r_subnames.push_back(name)) {
			return ERR_OUT_OF_MEMORY;
		}
		from = i + 1;
	}
	return OK;
}

// Every maximal run of characters other than "/" is one name. False when
// memory ran out.
static bool _parse_names(const String &p_path, int p_from, int p_end, Vector<StringName> &r_names) {
	int from = p_from;
	for (int i = from; i <= p_end; i++) {
		if (i < p_end && p_path[i] != '/') {
			continue;
		}
		if (i == from) {
			from = i + 1;
			continue;
		}
		// Never empty here: an empty name is one memory ran out for.
		StringName name = p_path.substr(from, i - from);
		if (name == StringName() || r_names.push_back(name)) {
			return false;
		}
		from = i + 1;
	}
	return true;
}

NodePath::NodePath(const String &p_path) {
	if (_parse(p_path) == ERR_INVALID_PARAMETER) {
		ERR_EXPLAIN("Invalid NodePath: " + p_path);
		ERR_FAIL();
	}
}

Error NodePath::parse(const String &p_path, NodePath &r_path) {
	NodePath path;
	Error err = path._parse(p_path);
	r_path = path;
	return err;
}

Error NodePath::_parse(const String &p_path) {
	int len = p_path.length();
	if (len == 0) {
		return OK;
	}
	bool absolute = p_path[0] == '/';
	Vector<StringName> subnames;
	int names_end = p_path.find(":");
	if (names_end == -1) {
		names_end = len;
	} else {
		Error err = _parse_subnames(p_path, names_end + 1, subnames);
		if (err != OK) {
			return err;
		}
	}
	Vector<StringName> names;
	if (!_parse_names(p_path, absolute ? 1 : 0, names_end, names)) {
		return ERR_OUT_OF_MEMORY;
	}
	if (names.size() == 0 && !absolute && subnames.size() == 0) {
		return OK;
	}
	data = memnew(Data);
	if (!data) {
		return ERR_OUT_OF_MEMORY;
	}
	data->refcount.init();
	data->absolute = absolute;
	data->names = names;
	data->subnames = subnames;
	return OK;
}

// --- Queries ---

bool NodePath::is_absolute() const {
	return data && data->absolute;
}

int NodePath::get_name_count() const {
	return data ? data->names.size() : 0;
}

StringName NodePath::get_name(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	if (_index_is_bad(__FUNCTION__, __LINE__, p_idx, data->names.size(), "data->path.size()")) {
		return StringName();
	}
	return data->names[p_idx];
}

int NodePath::get_subname_count() const {
	return data ? data->subnames.size() : 0;
}

StringName NodePath::get_subname(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	if (_index_is_bad(__FUNCTION__, __LINE__, p_idx, data->subnames.size(), "data->subpath.size()")) {
		return StringName();
	}
	return data->subnames[p_idx];
}

Vector<StringName> NodePath::get_names() const {
	return data ? data->names : Vector<StringName>();
}

Vector<StringName> NodePath::get_subnames() const {
	return data ? data->subnames : Vector<StringName>();
}

// Fills the cache inside the shared record: it never changes what the path
// means, so every copy may see it.
StringName NodePath::get_concatenated_subnames() const {
	ERR_FAIL_COND_V(!data, StringName());
	if (data->concatenated_subnames == StringName() && data->subnames.size()) {
		String concatenated;
		for (int i = 0; i < data->subnames.size(); i++) {
			if (i > 0) {
				concatenated += ":";
			}
			concatenated += String(data->subnames[i]);
		}
		data->concatenated_subnames = concatenated;
	}
	return data->concatenated_subnames;
}

NodePath::operator String() const {
	if (!data) {
		return String();
	}
	String ret;
	if (data->absolute) {
		ret = "/";
	}
	for (int i = 0; i < data->names.size(); i++) {
		if (i > 0) {
			ret += "/";
		}
		ret += String(data->names[i]);
	}
	for (int i = 0; i < data->subnames.size(); i++) {
		ret += ":";
		ret += String(data->subnames[i]);
	}
	return ret;
}

bool NodePath::operator==(const NodePath &p_path) const {
	if (data == p_path.data) {
		return true;
	}
	if (!data || !p_path.data) {
		return false;
	}
	if (data->absolute != p_path.data->absolute) {
		return false;
	}
	if (data->names.size() != p_path.data->names.size() || data->subnames.size() != p_path.data->subnames.size()) {
		return false;
	}
	for (int i = 0; i < data->names.size(); i++) {
		if (data->names[i] != p_path.data->names[i]) {
			return false;
		}
	}
	for (int i = 0; i < data->subnames.size(); i++) {
		if (data->subnames[i] != p_path.data->subnames[i]) {
			return false;
		}
	}
	return true;
}

uint32_t NodePath::hash() const {
	if (!data) {
		return 0;
	}
	uint32_t h = data->absolute ? 1 : 0;
	for (int i = 0; i < data->names.size(); i++) {
		h ^= data->names[i].hash();
	}
	for (int i = 0; i < data->subnames.size(); i++) {
		h ^= data->subnames[i].hash();
	}
	return h;
}

// --- Derivations ---

NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	ERR_FAIL_COND_V(!is_absolute(), NodePath());
	ERR_FAIL_COND_V(!p_np.is_absolute(), NodePath());

	const Vector<StringName> &src = data->names;
	const Vector<StringName> &dst = p_np.data->names;
	int common = 0;
	while (common < src.size() && common < dst.size() && src[common] == dst[common]) {
		common++;
	}
	Vector<StringName> relpath;
	StringName up("..");
	for (int i = common; i < src.size(); i++) {
		relpath.push_back(up);
	}
	for (int i = common; i < dst.size(); i++) {
		relpath.push_back(dst[i]);
	}
	if (relpath.size() == 0) {
		relpath.push_back(".");
	}
	return NodePath(relpath, p_np.data->subnames, false);
}

NodePath NodePath::get_as_property_path() const {
	if (!data || data->names.size() == 0) {
		return *this;
	}
	String joined;
	for (int i = 0; i < data->names.size(); i++) {
		if (i > 0) {
			joined += "/";
		}
		joined += String(data->names[i]);
	}
	Vector<StringName> subnames = data->subnames;
	subnames.insert(0, joined);
	return NodePath(Vector<StringName>(), subnames, false);
}

void NodePath::prepend_period() {
	if (!data || data->names.size() == 0 || data->names[0] == ".") {
		return;
	}
	_make_unique();
	data->names.insert(0, ".");
}

void NodePath::simplify() {
	if (!data) {
		return;
	}
	_make_unique();
	Vector<StringName> &names = data->names;
	for (int i = 0; i < names.size(); i++) {
		if (names.size() == 1) {
			break;
		}
		if (names[i] == ".") {
			names.remove(i);
			i--;
			continue;
		}
		if (i > 0 && names[i] == ".." && names[i - 1] != "." && names[i - 1] != "..") {
			names.remove(i - 1);
			names.remove(i - 1);
			if (names.size() == 0) {
				names.push_back(".");
				break;
			}
			i -= 2;
		}
	}
}

NodePath NodePath::simplified() const {
	NodePath np = *this;
	np.simplify();
	return np;
}

// The text hash of the path's String form, unlike NodePath::hash.
uint32_t HashMapHasherDefault::hash(const NodePath &p_path) {
	return String(p_path).hash();
}
