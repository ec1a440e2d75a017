#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/version.h"

#include <algorithm>
#include <cstring>

namespace {

// The format version this build writes and the newest it reads.
const uint32_t FORMAT_VERSION = 3;

enum BinaryValueTag : uint32_t {
	TAG_NIL = 1,
	TAG_BOOL = 2,
	TAG_INT32 = 3,
	TAG_REAL32 = 4,
	TAG_STRING = 5,
	TAG_VECTOR2 = 10,
	TAG_RECT2 = 11,
	TAG_VECTOR3 = 12,
	TAG_PLANE = 13,
	TAG_QUAT = 14,
	TAG_AABB = 15,
	TAG_BASIS = 16,
	TAG_TRANSFORM = 17,
	TAG_TRANSFORM2D = 18,
	TAG_COLOR = 20,
	TAG_IMAGE = 21,
	TAG_NODE_PATH = 22,
	TAG_RID = 23,
	TAG_OBJECT = 24,
	TAG_DICTIONARY = 26,
	TAG_ARRAY = 30,
	TAG_BYTE_ARRAY = 31,
	TAG_INT_ARRAY = 32,
	TAG_REAL_ARRAY = 33,
	TAG_STRING_ARRAY = 34,
	TAG_VECTOR3_ARRAY = 35,
	TAG_COLOR_ARRAY = 36,
	TAG_VECTOR2_ARRAY = 37,
	TAG_INT64 = 40,
	TAG_REAL64 = 41,
};

enum ObjectRefForm : uint32_t {
	REF_NULL = 0,
	REF_EXTERNAL_PATH = 1,
	REF_INTERNAL = 2,
	REF_EXTERNAL_INDEX = 3,
};

enum ImageDataEncoding : uint32_t {
	IMAGE_DATA_EMPTY = 0,
	IMAGE_DATA_RAW = 1,
	IMAGE_DATA_LOSSLESS = 2,
	IMAGE_DATA_LOSSY = 3,
};

// Pooled arrays are read as one block straight into their storage, so the
// element types must have exactly the file's element widths.
static_assert(sizeof(int) == 4, "pooled ints are 4 bytes in files");
static_assert(sizeof(float) == 4, "pooled reals are 4 bytes in files");
static_assert(sizeof(Vector2) == 8, "pooled Vector2 elements are 8 bytes in files");
static_assert(sizeof(Vector3) == 12, "pooled Vector3 elements are 12 bytes in files");
static_assert(sizeof(Color) == 16, "pooled Color elements are 16 bytes in files");

// Arrays and dictionaries inside one another: each level costs a few
// stack frames, and a damaged file could otherwise nest until the stack
// runs out.
const int MAX_NESTING = 1024;

const uint32_t INLINE_STRING_BIT = 0x80000000;

bool _is_local_path(const String &p_path) {
	return p_path == "" || p_path.find("::") != -1;
}

String _too_new_text(uint32_t p_major, uint32_t p_minor, const String &p_where) {
	return "File Format '" + itos(FORMAT_VERSION) + "." + itos(p_major) + "." + itos(p_minor) + "' is too new! Please upgrade to a new engine version: " + p_where;
}

bool _magic_is(const uint8_t *p_magic, const char *p_expected) {
	return memcmp(p_magic, p_expected, 4) == 0;
}

uint64_t _bytes_left(const FileAccess *p_f) {
	uint64_t len = p_f->get_len();
	uint64_t pos = p_f->get_position();
	return pos < len ? len - pos : 0;
}

// Reads p_len bytes into r_buffer and decodes the text before the first NUL
// in them (all of them without one); false when they are not all there.
bool _read_counted_text(FileAccess *p_f, uint32_t p_len, Vector<char> &r_buffer, String &r_text) {
	if (p_len == 0) {
		return true;
	}
	if (p_len > _bytes_left(p_f) || p_len > uint32_t(INT32_MAX)) {
		return false;
	}
	if (uint32_t(r_buffer.size()) < p_len && r_buffer.resize(int(p_len)) != OK) {
		return false;
	}
	char *buf = r_buffer.ptrw();
	if (p_f->get_buffer(reinterpret_cast<uint8_t *>(buf), int(p_len)) != int(p_len)) {
		return false;
	}
	int text_len = 0;
	while (text_len < int(p_len) && buf[text_len] != 0) {
		text_len++;
	}
	r_text = String::utf8(buf, text_len);
	return true;
}

void _remove_file(const String &p_path) {
	DirAccess *da = DirAccess::create_for_path(p_path);
	if (da) {
		da->remove(p_path);
		memdelete(da);
	}
}

// p_path relative to the folder of p_file; a file in that folder itself
// is written by its bare name.
String _relative_to(const String &p_file, const String &p_path) {
	String rel = p_file.path_to_file(p_path);
	return rel.begins_with("./") ? rel.substr(2, rel.length() - 2) : rel;
}

// Writes that fail as a file is closed (the last buffered bytes of a plain
// file, all of a compressed one) reach no error state, so what is on disk
// is checked: the whole length, and for a compressed file its closing
// magic, its content length and the content's last block, which decodes
// only when it was written whole.
bool _written_whole(const String &p_path, uint64_t p_length, bool p_compressed) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	bool whole;
	if (!p_compressed) {
		whole = f->get_len() == p_length;
	} else {
		uint8_t magic[4] = {};
		f->seek_end(-4);
		whole = f->get_buffer(magic, 4) == 4 && _magic_is(magic, "RSCC");
	}
	memdelete(f);
	if (!whole || !p_compressed) {
		return whole;
	}
	FileAccessCompressed fac;
	fac.configure("RSCC", Compression::MODE_ZSTD, 4096);
	if (p_length < 4 || fac._open(p_path, FileAccess::READ) != OK || fac.get_len() != p_length) {
		return false;
	}
	uint8_t tail[4] = {};
	fac.seek(p_length - 4);
	return fac.get_buffer(tail, 4) == 4;
}

} // namespace

// Damaged data: an explained failure that names the file.
#define FAIL_DAMAGED(m_what)                                                                      \
	do {                                                                                          \
		ERR_EXPLAIN("Corrupt binary resource file (" + String(m_what) + "): " + file_path);     \
		ERR_FAIL_V(ERR_FILE_CORRUPT);                                                             \
	} while (0)

// --- Reading primitives ---

uint64_t ResourceInteractiveLoaderBinary::_remaining() const {
	return _bytes_left(file);
}

String ResourceInteractiveLoaderBinary::_read_text(uint32_t p_len) {
	String text;
	if (!_read_counted_text(file, p_len, string_buffer, text)) {
		damage = "a string runs past the end of the data";
	}
	return text;
}

String ResourceInteractiveLoaderBinary::get_unicode_string() {
	return _read_text(file->get_32());
}

StringName ResourceInteractiveLoaderBinary::_get_string() {
	uint32_t id = file->get_32();
	if (id & INLINE_STRING_BIT) {
		return _read_text(id & ~INLINE_STRING_BIT);
	}
	if (id >= uint32_t(string_table.size())) {
		damage = "a string index beyond the string table";
		return StringName();
	}
	return string_table[id];
}

void ResourceInteractiveLoaderBinary::_advance_padding(uint32_t p_len) {
	uint32_t extra = 4 - (p_len % 4);
	if (extra < 4) {
		for (uint32_t i = 0; i < extra; i++) {
			file->get_8();
		}
	}
}

String ResourceInteractiveLoaderBinary::_resolve_path(const String &p_path) const {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && p_path.find("://") == -1 && p_path.is_rel_path()) {
		return settings->localize_path(resource_path.get_base_dir().plus_file(p_path));
	}
	return p_path;
}

// --- Values ---

Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_v) {
	uint32_t tag = file->get_32();
	Error err = OK;
	switch (tag) {
		case TAG_NIL:
			r_v = Variant();
			break;
		case TAG_BOOL:
			r_v = file->get_32() != 0;
			break;
		case TAG_INT32:
			r_v = int64_t(int32_t(file->get_32()));
			break;
		case TAG_INT64:
			r_v = int64_t(file->get_64());
			break;
		case TAG_REAL32:
			r_v = file->get_float();
			break;
		case TAG_REAL64:
			r_v = file->get_double();
			break;
		case TAG_STRING:
			r_v = get_unicode_string();
			break;
		case TAG_VECTOR2: {
			Vector2 v;
			v.x = file->get_float();
			v.y = file->get_float();
			r_v = v;
		} break;
		case TAG_RECT2: {
			Rect2 v;
			v.position.x = file->get_float();
			v.position.y = file->get_float();
			v.size.x = file->get_float();
			v.size.y = file->get_float();
			r_v = v;
		} break;
		case TAG_VECTOR3: {
			Vector3 v;
			v.x = file->get_float();
			v.y = file->get_float();
			v.z = file->get_float();
			r_v = v;
		} break;
		case TAG_PLANE: {
			Plane v;
			v.normal.x = file->get_float();
			v.normal.y = file->get_float();
			v.normal.z = file->get_float();
			v.d = file->get_float();
			r_v = v;
		} break;
		case TAG_QUAT: {
			Quat v;
			v.x = file->get_float();
			v.y = file->get_float();
			v.z = file->get_float();
			v.w = file->get_float();
			r_v = v;
		} break;
		case TAG_AABB: {
			AABB v;
			v.position.x = file->get_float();
			v.position.y = file->get_float();
			v.position.z = file->get_float();
			v.size.x = file->get_float();
			v.size.y = file->get_float();
			v.size.z = file->get_float();
			r_v = v;
		} break;
		case TAG_BASIS: {
			Basis v;
			for (int i = 0; i < 3; i++) {
				v.rows[i].x = file->get_float();
				v.rows[i].y = file->get_float();
				v.rows[i].z = file->get_float();
			}
			r_v = v;
		} break;
		case TAG_TRANSFORM: {
			Transform v;
			for (int i = 0; i < 3; i++) {
				v.basis.rows[i].x = file->get_float();
				v.basis.rows[i].y = file->get_float();
				v.basis.rows[i].z = file->get_float();
			}
			v.origin.x = file->get_float();
			v.origin.y = file->get_float();
			v.origin.z = file->get_float();
			r_v = v;
		} break;
		case TAG_TRANSFORM2D: {
			Transform2D v;
			v.x.x = file->get_float();
			v.x.y = file->get_float();
			v.y.x = file->get_float();
			v.y.y = file->get_float();
			v.origin.x = file->get_float();
			v.origin.y = file->get_float();
			r_v = v;
		} break;
		case TAG_COLOR: {
			Color v;
			v.r = file->get_float();
			v.g = file->get_float();
			v.b = file->get_float();
			v.a = file->get_float();
			r_v = v;
		} break;
		case TAG_IMAGE:
			err = _parse_image(r_v);
			break;
		case TAG_NODE_PATH:
			err = _parse_node_path(r_v);
			break;
		case TAG_RID:
			// RIDs mean nothing outside the process: the id comes back as an int.
			r_v = int64_t(file->get_32());
			break;
		case TAG_OBJECT:
			err = _parse_object(r_v);
			break;
		case TAG_DICTIONARY:
			err = _parse_dictionary(r_v);
			break;
		case TAG_ARRAY:
			err = _parse_array(r_v);
			break;
		case TAG_BYTE_ARRAY:
		case TAG_INT_ARRAY:
		case TAG_REAL_ARRAY:
		case TAG_STRING_ARRAY:
		case TAG_VECTOR2_ARRAY:
		case TAG_VECTOR3_ARRAY:
		case TAG_COLOR_ARRAY:
			err = _parse_pool(tag, r_v);
			break;
		default:
			ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	if (err != OK) {
		return err;
	}
	if (damage) {
		FAIL_DAMAGED(damage);
	}
	if (file->eof_reached()) {
		FAIL_DAMAGED("the data ends inside a value");
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_node_path(Variant &r_v) {
	uint32_t name_count = file->get_16();
	uint32_t subname_count = file->get_16();
	bool absolute = subname_count & 0x8000;
	subname_count &= 0x7FFF;
	// Before format 3 the word held one sub-name fewer.
	if (format_version < 3) {
		subname_count++;
	}
	if (uint64_t(name_count + subname_count) * 4 > _remaining()) {
		FAIL_DAMAGED("a node path runs past the end of the data");
	}
	Vector<StringName> names;
	Vector<StringName> subnames;
	for (uint32_t i = 0; i < name_count; i++) {
		names.push_back(_get_string());
	}
	for (uint32_t i = 0; i < subname_count; i++) {
		subnames.push_back(_get_string());
	}
	r_v = NodePath(names, subnames, absolute);
	return OK;
}

void ResourceInteractiveLoaderBinary::_load_reference(const String &p_path, const String &p_type, Variant &r_v) {
	if (!reading_path.empty() && p_path == reading_path) {
		WARN_PRINT("A resource can't refer to itself; the reference reads as null: " + p_path);
		r_v = Variant(static_cast<Object *>(nullptr));
		return;
	}
	RES res = ResourceLoader::load(p_path, p_type);
	if (res.is_null()) {
		WARN_PRINT("Couldn't load resource: " + p_path);
		r_v = Variant(static_cast<Object *>(nullptr));
		return;
	}
	r_v = res;
}

Error ResourceInteractiveLoaderBinary::_parse_object(Variant &r_v) {
	uint32_t form = file->get_32();
	switch (form) {
		case REF_NULL:
			break;
		case REF_EXTERNAL_PATH: {
			String type = get_unicode_string();
			String path = get_unicode_string();
			if (damage) {
				break;
			}
			path = _resolve_path(path);
			if (dependency_remaps.has(path)) {
				path = dependency_remaps[path];
			}
			_load_reference(path, type, r_v);
		} break;
		case REF_INTERNAL: {
			uint32_t index = file->get_32();
			// The stage of that entry registered it in the cache under this path.
			_load_reference(resource_path + "::" + itos(index), "", r_v);
		} break;
		case REF_EXTERNAL_INDEX: {
			int32_t index = int32_t(file->get_32());
			if (index < 0 || index >= external_resources.size()) {
				WARN_PRINT("Broken external resource! (index out of size");
				r_v = Variant();
				break;
			}
			const ExtResource &er = external_resources[index];
			_load_reference(_resolve_path(er.path), er.type, r_v);
		} break;
		default:
			ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_image(Variant &r_v) {
	uint32_t encoding = file->get_32();
	Ref<Image> image;
	if (encoding == IMAGE_DATA_EMPTY) {
		r_v = image;
		return OK;
	}
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t mipmaps = 0;
	uint32_t format = 0;
	if (encoding == IMAGE_DATA_RAW) {
		width = file->get_32();
		height = file->get_32();
		mipmaps = file->get_32();
		format = file->get_32();
		if ((format >> 24) != 0) {
			ERR_EXPLAIN("Format version for encoded binary image is too new");
			ERR_FAIL_V(ERR_PARSE_ERROR);
		}
	}
	uint32_t data_size = file->get_32();
	if (data_size > _remaining() || data_size > uint32_t(INT32_MAX)) {
		FAIL_DAMAGED("image data runs past the end of the data");
	}
	PoolVector<uint8_t> data;
	if (data.resize(int(data_size)) != OK) {
		FAIL_DAMAGED("image data too large");
	}
	if (data_size > 0) {
		PoolVector<uint8_t>::Write w = data.write();
		file->get_buffer(w.ptr(), int(data_size));
	}
	_advance_padding(data_size);

	if (encoding == IMAGE_DATA_RAW) {
		image.instance();
		if (image.is_null()) {
			return ERR_OUT_OF_MEMORY;
		}
		// The format word is masked as the files have always been read.
		image->create(int(width), int(height), mipmaps != 0, Image::Format(format & 0x17), data);
	} else if (encoding == IMAGE_DATA_LOSSLESS && Image::lossless_unpacker) {
		image = Image::lossless_unpacker(data);
	} else if (encoding == IMAGE_DATA_LOSSY && Image::lossy_unpacker) {
		image = Image::lossy_unpacker(data);
	}
	r_v = image;
	return OK;
}

namespace {

// Counts the containers being read while it lives.
struct NestingGuard {
	int &depth;
	explicit NestingGuard(int &p_depth) :
			depth(p_depth) { depth++; }
	~NestingGuard() { depth--; }
};

} // namespace

Error ResourceInteractiveLoaderBinary::_parse_array(Variant &r_v) {
	uint32_t count = file->get_32() & 0x7FFFFFFF;
	// Every element takes at least its 4-byte tag.
	if (uint64_t(count) * 4 > _remaining()) {
		FAIL_DAMAGED("an array count beyond the data");
	}
	if (parse_depth >= MAX_NESTING) {
		FAIL_DAMAGED("containers nested too deeply");
	}
	NestingGuard guard(parse_depth);
	Array a;
	if (a.resize(int(count)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	for (uint32_t i = 0; i < count; i++) {
		Variant v;
		Error err = parse_variant(v);
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		a[i] = v;
	}
	r_v = a;
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_dictionary(Variant &r_v) {
	uint32_t count = file->get_32() & 0x7FFFFFFF;
	if (uint64_t(count) * 8 > _remaining()) {
		FAIL_DAMAGED("a dictionary count beyond the data");
	}
	if (parse_depth >= MAX_NESTING) {
		FAIL_DAMAGED("containers nested too deeply");
	}
	NestingGuard guard(parse_depth);
	Dictionary d;
	for (uint32_t i = 0; i < count; i++) {
		Variant key;
		Error err = parse_variant(key);
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		Variant value;
		err = parse_variant(value);
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		Variant *slot = d.getptr_or_insert(key);
		if (!slot) {
			return ERR_OUT_OF_MEMORY;
		}
		*slot = value;
	}
	r_v = d;
	return OK;
}

template <class T>
Error ResourceInteractiveLoaderBinary::_read_pool_block(uint32_t p_count, int p_scalar, Variant &r_v) {
	const uint64_t bytes = uint64_t(p_count) * sizeof(T);
	if (bytes > _remaining() || bytes > uint64_t(INT32_MAX)) {
		FAIL_DAMAGED("an array count beyond the data");
	}
	PoolVector<T> array;
	if (array.resize(int(p_count)) != OK) {
		FAIL_DAMAGED("an array too large");
	}
	if (p_count > 0) {
		typename PoolVector<T>::Write w = array.write();
		uint8_t *dst = reinterpret_cast<uint8_t *>(w.ptr());
		file->get_buffer(dst, int(bytes));
		// The writer stores one scalar at a time in the file's byte order.
		if (file->endian_swap && p_scalar > 1) {
			for (uint64_t at = 0; at < bytes; at += p_scalar) {
				std::reverse(dst + at, dst + at + p_scalar);
			}
		}
	}
	r_v = array;
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_pool(uint32_t p_tag, Variant &r_v) {
	uint32_t count = file->get_32();
	switch (p_tag) {
		case TAG_BYTE_ARRAY: {
			Error err = _read_pool_block<uint8_t>(count, 1, r_v);
			if (err == OK) {
				_advance_padding(count);
			}
			return err;
		}
		case TAG_INT_ARRAY:
			return _read_pool_block<int>(count, 4, r_v);
		case TAG_REAL_ARRAY:
			return _read_pool_block<float>(count, 4, r_v);
		case TAG_VECTOR2_ARRAY:
			return _read_pool_block<Vector2>(count, 4, r_v);
		case TAG_VECTOR3_ARRAY:
			return _read_pool_block<Vector3>(count, 4, r_v);
		case TAG_COLOR_ARRAY:
			return _read_pool_block<Color>(count, 4, r_v);
		default:
			break;
	}
	// Strings: each takes at least its 4-byte length.
	if (uint64_t(count) * 4 > _remaining()) {
		FAIL_DAMAGED("an array count beyond the data");
	}
	PoolVector<String> array;
	if (array.resize(int(count)) != OK) {
		FAIL_DAMAGED("an array too large");
	}
	if (count > 0) {
		PoolVector<String>::Write w = array.write();
		for (uint32_t i = 0; i < count && !damage; i++) {
			w[i] = get_unicode_string();
		}
	}
	r_v = array;
	return OK;
}

// --- Opening ---

Error ResourceInteractiveLoaderBinary::_read_tables() {
	main_type = get_unicode_string();
	import_metadata_offset = file->get_64();
	for (int i = 0; i < 14; i++) {
		file->get_32();
	}

	// Each entry takes at least 4 bytes per string it holds, so counts are
	// checked against what is left before anything is sized from them.
	uint32_t count = file->get_32();
	if (damage || uint64_t(count) * 4 > _remaining()) {
		return ERR_FILE_CORRUPT;
	}
	if (string_table.resize(int(count)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	for (uint32_t i = 0; i < count && !damage; i++) {
		string_table[i] = get_unicode_string();
	}

	count = file->get_32();
	if (damage || uint64_t(count) * 8 > _remaining()) {
		return ERR_FILE_CORRUPT;
	}
	if (external_resources.resize(int(count)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	for (uint32_t i = 0; i < count && !damage; i++) {
		external_resources[i].type = get_unicode_string();
		external_resources[i].path = get_unicode_string();
	}

	count = file->get_32();
	if (damage || uint64_t(count) * 12 > _remaining()) {
		return ERR_FILE_CORRUPT;
	}
	if (internal_resources.resize(int(count)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	for (uint32_t i = 0; i < count && !damage; i++) {
		internal_resources[i].path = get_unicode_string();
		internal_resources[i].offset = file->get_64();
	}
	return damage || file->eof_reached() ? ERR_FILE_CORRUPT : OK;
}

Error ResourceInteractiveLoaderBinary::_read_header(uint32_t &r_major, uint32_t &r_minor) {
	uint8_t magic[4] = {};
	file->get_buffer(magic, 4);
	if (_magic_is(magic, "RSCC")) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		if (!fac) {
			return ERR_OUT_OF_MEMORY;
		}
		// On failure it has already closed and deleted the file under it.
		Error err = fac->open_after_magic(file);
		if (err != OK) {
			memdelete(fac);
			file = nullptr;
			return err;
		}
		file = fac;
	} else if (!_magic_is(magic, "RSRC")) {
		return ERR_FILE_UNRECOGNIZED;
	}

	// The flag is always little-endian; the reals flag is read before the
	// switch too, and then ignored: every value carries its own width.
	bool big_endian = file->get_32() != 0;
	file->get_32();
	file->set_endian_swap(big_endian);

	r_major = file->get_32();
	r_minor = file->get_32();
	format_version = file->get_32();
	return OK;
}

void ResourceInteractiveLoaderBinary::open(FileAccess *p_f) {
	file = p_f;
	uint32_t ver_major = 0;
	uint32_t ver_minor = 0;
	error = _read_header(ver_major, ver_minor);
	if (error == ERR_FILE_UNRECOGNIZED) {
		ERR_EXPLAIN("Unrecognized binary resource file: " + file_path);
		ERR_FAIL();
	}
	if (error != OK) {
		return;
	}
	if (format_version > FORMAT_VERSION || ver_major > VERSION_MAJOR) {
		memdelete(file);
		file = nullptr;
		error = ERR_FILE_UNRECOGNIZED;
		ERR_EXPLAIN(_too_new_text(ver_major, ver_minor, file_path));
		ERR_FAIL();
	}

	if (_read_tables() != OK) {
		error = ERR_FILE_CORRUPT;
		ERR_EXPLAIN("Premature End Of File: " + file_path);
		ERR_FAIL();
	}
}

String ResourceInteractiveLoaderBinary::recognize(FileAccess *p_f) {
	file = p_f;
	uint32_t ver_major = 0;
	uint32_t ver_minor = 0;
	error = _read_header(ver_major, ver_minor);
	if (error != OK) {
		return "";
	}
	if (format_version > FORMAT_VERSION || ver_major > VERSION_MAJOR) {
		memdelete(file);
		file = nullptr;
		return "";
	}
	return get_unicode_string();
}

void ResourceInteractiveLoaderBinary::get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types) {
	open(p_f);
	if (error != OK) {
		return;
	}
	for (int i = 0; i < external_resources.size(); i++) {
		String dep = external_resources[i].path;
		if (p_add_types && external_resources[i].type != "") {
			dep += "::" + external_resources[i].type;
		}
		p_dependencies->push_back(dep);
	}
}

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
	if (file) {
		memdelete(file);
	}
}

// --- Stages ---

void ResourceInteractiveLoaderBinary::set_local_path(const String &p_local_path) {
	resource_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderBinary::get_resource() {
	return main_resource;
}

int ResourceInteractiveLoaderBinary::get_stage() const {
	return stage;
}

int ResourceInteractiveLoaderBinary::get_stage_count() const {
	return external_resources.size() + internal_resources.size();
}

void ResourceInteractiveLoaderBinary::set_translation_remapped(bool p_remapped) {
	translation_remapped = p_remapped;
}

Error ResourceInteractiveLoaderBinary::poll() {
	if (error != OK) {
		return error;
	}
	int s = stage;
	if (s < external_resources.size()) {
		return _poll_external(s);
	}
	s -= external_resources.size();
	if (s >= internal_resources.size()) {
		error = ERR_BUG;
		ERR_FAIL_COND_V(s >= internal_resources.size(), error);
	}
	return _poll_internal(s);
}

Error ResourceInteractiveLoaderBinary::_poll_external(int p_index) {
	const ExtResource &er = external_resources[p_index];
	String path = _resolve_path(er.path);
	if (dependency_remaps.has(path)) {
		path = dependency_remaps[path];
	}
	RES res = ResourceLoader::load(path, er.type);
	if (res.is_null()) {
		if (ResourceLoader::get_abort_on_missing_resources()) {
			error = ERR_FILE_MISSING_DEPENDENCIES;
			ERR_EXPLAIN("Can't load dependency: " + path);
			ERR_FAIL_V(error);
		}
		ResourceLoader::notify_dependency_error(file_path, path, er.type);
	} else {
		loaded_resources.push_back(res);
	}
	stage++;
	return error;
}

Error ResourceInteractiveLoaderBinary::_read_properties(Resource *p_res) {
	int32_t count = int32_t(file->get_32());
	// Each property takes at least a name reference and a tag.
	if (count > 0 && uint64_t(count) * 8 > _remaining()) {
		error = ERR_FILE_CORRUPT;
		FAIL_DAMAGED("a property count beyond the data");
	}
	for (int32_t i = 0; i < count; i++) {
		StringName name = _get_string();
		if (damage) {
			error = ERR_FILE_CORRUPT;
			FAIL_DAMAGED(damage);
		}
		if (name == StringName()) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Variant value;
		error = parse_variant(value);
		if (error != OK) {
			return error;
		}
		p_res->set(name, value);
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::_poll_internal(int p_index) {
	const IntResource &ir = internal_resources[p_index];
	bool main = p_index == internal_resources.size() - 1;
	String path;
	int subindex = 0;
	if (!main) {
		path = ir.path;
		if (path.begins_with("local://")) {
			path = path.replace_first("local://", "");
			subindex = path.to_int();
			path = resource_path + "::" + path;
		}
		if (ResourceCache::has(path)) {
			stage++;
			error = OK;
			return error;
		}
	} else if (!ResourceCache::has(resource_path)) {
		path = resource_path;
	}

	if (ir.offset > file->get_len()) {
		error = ERR_FILE_CORRUPT;
		FAIL_DAMAGED("a resource offset beyond the end of the file");
	}
	file->seek(ir.offset);
	String t = get_unicode_string();
	Object *obj = ClassDB::instance(t);
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		ERR_EXPLAIN(file_path + ":Resource of unrecognized type in file: " + t);
	}
	ERR_FAIL_COND_V(!obj, ERR_FILE_CORRUPT);

	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		String obj_class = obj->get_class();
		error = ERR_FILE_CORRUPT;
		memdelete(obj);
		ERR_EXPLAIN(file_path + ":Resource type in resource field not a resource, type is: " + obj_class);
		ERR_FAIL_COND_V(!r, ERR_FILE_CORRUPT);
	}

	RES res = RES(r);
	r->set_path(path);
	r->set_subindex(subindex);
	reading_path = path;
	Error read = _read_properties(r);
	reading_path = String();
	if (read != OK) {
		return error;
	}

	stage++;
	loaded_resources.push_back(res);
	if (!main) {
		error = OK;
		return OK;
	}
	memdelete(file);
	file = nullptr;
	main_resource = res;
	main_resource->set_as_translation_remapped(translation_remapped);
	error = ERR_FILE_EOF;
	return OK;
}


// --- The loader plug-in ---

Ref<ResourceInteractiveLoaderBinary> ResourceFormatLoaderBinary::_new_loader(const String &p_path) {
	Ref<ResourceInteractiveLoaderBinary> ria;
	ria.instance();
	// Null when memory ran out.
	if (ria.is_null()) {
		return ria;
	}
	// Text values name resources before any settings exist; ResourceLoader
	// has reported that, the path stays as given.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ria->file_path = settings ? settings->localize_path(p_path) : p_path;
	ria->resource_path = ria->file_path;
	return ria;
}

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, Ref<ResourceInteractiveLoader>());

	Ref<ResourceInteractiveLoaderBinary> ria = _new_loader(p_original_path != "" ? p_original_path : p_path);
	if (ria.is_null()) {
		memdelete(f);
		if (r_error) {
			*r_error = ERR_OUT_OF_MEMORY;
		}
		return Ref<ResourceInteractiveLoader>();
	}
	ria->open(f);
	return ria;
}

namespace {

void _append_sorted_lower(List<String> &p_extensions, List<String> *r_out) {
	p_extensions.sort();
	for (const List<String>::Element *E = p_extensions.front(); E; E = E->next()) {
		r_out->push_back(E->get().to_lower());
	}
}

} // namespace

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	List<String> extensions;
	ClassDB::get_extensions_for_type(p_type, &extensions);
	_append_sorted_lower(extensions, p_extensions);
}

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	_append_sorted_lower(extensions, p_extensions);
}

bool ResourceFormatLoaderBinary::handles_type(const String &p_type) const {
	return true;
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND(!f);
	Ref<ResourceInteractiveLoaderBinary> ria = _new_loader(p_path);
	if (ria.is_null()) {
		memdelete(f);
		return;
	}
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return "";
	}
	Ref<ResourceInteractiveLoaderBinary> ria = _new_loader(p_path);
	if (ria.is_null()) {
		memdelete(f);
		return "";
	}
	return ria->recognize(f);
}

// --- Renaming dependencies ---

namespace {

// A counted string of the input, bounded by what is left of it.
String _get_ustring(FileAccess *p_f, bool &r_damaged) {
	Vector<char> buf;
	String text;
	if (!_read_counted_text(p_f, p_f->get_32(), buf, text)) {
		r_damaged = true;
	}
	return text;
}

// A stored dependency path after renaming: relative ones are resolved
// from the file's folder, mapped, and made relative again.
String _renamed_path(const String &p_stored, const String &p_file, const Map<String, String> &p_map) {
	String path = p_stored;
	bool relative = path.find("://") == -1 && path.is_rel_path();
	if (relative) {
		path = p_file.get_base_dir().plus_file(path).simplify_path();
	}
	if (p_map.has(path)) {
		path = p_map[path];
	}
	return relative ? _relative_to(p_file, path) : path;
}

// Copies the counted strings of one table with its count.
bool _copy_string_table(FileAccess *p_f, FileAccess *p_fw) {
	bool damaged = false;
	uint32_t count = p_f->get_32();
	p_fw->store_32(count);
	for (uint32_t i = 0; i < count && !damaged && !p_f->eof_reached(); i++) {
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_fw, _get_ustring(p_f, damaged));
	}
	return !damaged && !p_f->eof_reached();
}

// Throws away an unfinished copy.
void _discard(FileAccess *p_f, FileAccess *p_fw, const String &p_temp) {
	memdelete(p_f);
	memdelete(p_fw);
	_remove_file(p_temp);
}

} // namespace

Error ResourceFormatLoaderBinary::_resave_with_remaps(const String &p_path, const Map<String, String> &p_map) {
	WARN_PRINT("This file is old, so it can't refactor dependencies, opening and resaving: " + p_path);
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, ERR_FILE_CANT_OPEN);

	Ref<ResourceInteractiveLoaderBinary> ria = _new_loader(p_path);
	if (ria.is_null()) {
		memdelete(f);
		return ERR_OUT_OF_MEMORY;
	}
	ria->dependency_remaps = p_map;
	ria->open(f);
	err = ria->wait();
	ERR_FAIL_COND_V(err != ERR_FILE_EOF, ERR_FILE_CORRUPT);
	RES res = ria->get_resource();
	ERR_FAIL_COND_V(!res.is_valid(), ERR_FILE_CORRUPT);
	ERR_FAIL_NULL_V(ResourceFormatSaverBinary::singleton, ERR_UNAVAILABLE);
	return ResourceFormatSaverBinary::singleton->save(p_path, res);
}

Error ResourceFormatLoaderBinary::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, ERR_CANT_OPEN);
	const String folder = p_path.get_base_dir();
	const String temp = p_path + ".depren";

	FileAccess *fw = nullptr;
	uint8_t magic[4] = {};
	f->get_buffer(magic, 4);
	if (_magic_is(magic, "RSCC")) {
		FileAccessCompressed *facr = memnew(FileAccessCompressed);
		Error err = facr->open_after_magic(f);
		if (err != OK) {
			memdelete(facr);
		}
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		f = facr;
		FileAccessCompressed *facw = memnew(FileAccessCompressed);
		facw->configure("RSCC", Compression::MODE_ZSTD, 4096);
		err = facw->_open(temp, FileAccess::WRITE);
		if (err != OK) {
			memdelete(f);
			memdelete(facw);
		}
		ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		fw = facw;
	} else if (_magic_is(magic, "RSRC")) {
		fw = FileAccess::open(temp, FileAccess::WRITE);
		if (!fw) {
			memdelete(f);
		}
		ERR_FAIL_COND_V(!fw, ERR_CANT_CREATE);
		fw->store_buffer(magic, 4);
	} else {
		memdelete(f);
		ERR_EXPLAIN("Unrecognized binary resource file: " + folder);
		ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
	}

	bool big_endian = f->get_32() != 0;
	bool use_real64 = f->get_32() != 0;
	f->set_endian_swap(big_endian);
	fw->store_32(big_endian);
	fw->set_endian_swap(big_endian);
	fw->store_32(use_real64);

	uint32_t ver_major = f->get_32();
	uint32_t ver_minor = f->get_32();
	uint32_t ver_format = f->get_32();
	if (ver_format < 1) {
		_discard(f, fw, temp);
		return _resave_with_remaps(p_path, p_map);
	}
	if (ver_format > FORMAT_VERSION || ver_major > VERSION_MAJOR) {
		_discard(f, fw, temp);
		ERR_EXPLAIN(_too_new_text(ver_major, ver_minor, folder));
		ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
	}
	fw->store_32(VERSION_MAJOR);
	fw->store_32(VERSION_MINOR);
	fw->store_32(ver_format);

	Error err = _rename_copy(f, fw, p_path, p_map);
	if (err != OK) {
		_discard(f, fw, temp);
		return err;
	}
	memdelete(f);
	const uint64_t length = fw->get_len();
	const bool compressed = _magic_is(magic, "RSCC");
	// A compressed copy is compressed and written out here.
	memdelete(fw);
	if (DirAccess::replace_with_temp(temp, p_path, _written_whole(temp, length, compressed)) != OK) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

// Copies everything after the versions, with the external paths renamed
// and every offset moved by the change in the tables' length.
Error ResourceFormatLoaderBinary::_rename_copy(FileAccess *p_f, FileAccess *p_fw, const String &p_path, const Map<String, String> &p_map) {
	bool damaged = false;
	ResourceFormatSaverBinaryInstance::save_unicode_string(p_fw, _get_ustring(p_f, damaged));
	uint64_t metadata_at = p_fw->get_position();
	uint64_t import_metadata_offset = p_f->get_64();
	p_fw->store_64(0);
	for (int i = 0; i < 14; i++) {
		p_fw->store_32(0);
		p_f->get_32();
	}
	if (damaged || !_copy_string_table(p_f, p_fw)) {
		damaged = true;
	}

	uint32_t count = damaged ? 0 : p_f->get_32();
	p_fw->store_32(count);
	for (uint32_t i = 0; i < count && !damaged && !p_f->eof_reached(); i++) {
		String type = _get_ustring(p_f, damaged);
		String path = _get_ustring(p_f, damaged);
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_fw, type);
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_fw, _renamed_path(path, p_path, p_map));
	}

	const int64_t size_diff = int64_t(p_fw->get_position()) - int64_t(p_f->get_position());
	count = damaged ? 0 : p_f->get_32();
	p_fw->store_32(count);
	for (uint32_t i = 0; i < count && !damaged && !p_f->eof_reached(); i++) {
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_fw, _get_ustring(p_f, damaged));
		p_fw->store_64(p_f->get_64() + size_diff);
	}
	if (damaged || p_f->eof_reached()) {
		ERR_EXPLAIN("Corrupt binary resource file (its tables run past the end of the data): " + p_path);
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	uint8_t b = p_f->get_8();
	while (!p_f->eof_reached()) {
		p_fw->store_8(b);
		b = p_f->get_8();
	}
	// A damaged compressed block also ends the input early: the copy would
	// be cut short there.
	if (p_f->get_error() == ERR_FILE_CORRUPT) {
		ERR_EXPLAIN("Corrupt binary resource file (its data can't be read to the end): " + p_path);
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	bool write_failed = p_fw->get_error() != OK;
	p_fw->seek(metadata_at);
	p_fw->store_64(import_metadata_offset + size_diff);
	return write_failed ? ERR_CANT_CREATE : OK;
}

// --- Writing values ---

void ResourceFormatSaverBinaryInstance::save_unicode_string(FileAccess *p_f, const String &p_string, bool p_bit_on_len) {
	CharString utf8 = p_string.utf8();
	uint32_t len = uint32_t(utf8.length()) + 1;
	p_f->store_32(p_bit_on_len ? len | INLINE_STRING_BIT : len);
	p_f->store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), int(len));
}

namespace {

void _pad_buffer(FileAccess *p_f, int p_bytes) {
	int extra = 4 - (p_bytes % 4);
	if (extra < 4) {
		for (int i = 0; i < extra; i++) {
			p_f->store_8(0);
		}
	}
}

void _write_name(FileAccess *p_f, const StringName &p_name, const Map<StringName, int> &p_string_indices) {
	const Map<StringName, int>::Element *E = p_string_indices.find(p_name);
	if (E) {
		p_f->store_32(E->get());
	} else {
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_f, p_name, true);
	}
}

void _write_node_path(FileAccess *p_f, const NodePath &p_path, const Map<StringName, int> &p_string_indices) {
	p_f->store_32(TAG_NODE_PATH);
	int name_count = p_path.get_name_count();
	int subname_count = p_path.get_subname_count();
	p_f->store_16(name_count);
	p_f->store_16(subname_count | (p_path.is_absolute() ? 0x8000 : 0));
	for (int i = 0; i < name_count; i++) {
		_write_name(p_f, p_path.get_name(i), p_string_indices);
	}
	for (int i = 0; i < subname_count; i++) {
		_write_name(p_f, p_path.get_subname(i), p_string_indices);
	}
}

void _write_object(FileAccess *p_f, const RES &p_res, const Set<Ref<Resource>> &p_saved_set, const Map<Ref<Resource>, int> &p_external_indices) {
	p_f->store_32(TAG_OBJECT);
	if (p_res.is_null()) {
		p_f->store_32(REF_NULL);
		return;
	}
	if (!_is_local_path(p_res->get_path())) {
		const Map<Ref<Resource>, int>::Element *E = p_external_indices.find(p_res);
		if (!E && p_saved_set.has(p_res)) {
			// Bundled inside this file under its own path: its entry is
			// found again through the cache by that path.
			p_f->store_32(REF_EXTERNAL_PATH);
			ResourceFormatSaverBinaryInstance::save_unicode_string(p_f, p_res->get_save_class());
			ResourceFormatSaverBinaryInstance::save_unicode_string(p_f, p_res->get_path());
			return;
		}
		p_f->store_32(REF_EXTERNAL_INDEX);
		p_f->store_32(E ? E->get() : 0);
		return;
	}
	if (!p_saved_set.has(p_res)) {
		p_f->store_32(REF_NULL);
		ERR_EXPLAIN("Resource was not pre cached for the resource section, bug?");
		ERR_FAIL();
	}
	p_f->store_32(REF_INTERNAL);
	p_f->store_32(p_res->get_subindex());
}

void _write_floats(FileAccess *p_f, uint32_t p_tag, const real_t *p_values, int p_count) {
	p_f->store_32(p_tag);
	for (int i = 0; i < p_count; i++) {
		p_f->store_real(p_values[i]);
	}
}

// Pooled numeric arrays, one scalar at a time so they follow the file's
// byte order.
template <class T>
void _write_pool(FileAccess *p_f, uint32_t p_tag, const PoolVector<T> &p_array) {
	static_assert(sizeof(T) % sizeof(float) == 0, "pooled elements are made of 4-byte scalars");
	p_f->store_32(p_tag);
	int len = p_array.size();
	p_f->store_32(len);
	typename PoolVector<T>::Read r = p_array.read();
	const int scalars = int(sizeof(T) / sizeof(float));
	for (int i = 0; i < len; i++) {
		const float *s = reinterpret_cast<const float *>(&r[i]);
		for (int j = 0; j < scalars; j++) {
			p_f->store_float(s[j]);
		}
	}
}

} // namespace

void ResourceFormatSaverBinaryInstance::write_variant(FileAccess *p_f, const Variant &p_property, const Set<Ref<Resource>> &p_saved_set, const Map<Ref<Resource>, int> &p_external_indices, const Map<StringName, int> &p_string_indices, const PropertyInfo &p_hint) {
	switch (p_property.get_type()) {
		case Variant::NIL:
			p_f->store_32(TAG_NIL);
			break;
		case Variant::BOOL:
			p_f->store_32(TAG_BOOL);
			p_f->store_32(bool(p_property) ? 1 : 0);
			break;
		case Variant::INT:
			p_f->store_32(TAG_INT64);
			p_f->store_64(uint64_t(int64_t(p_property)));
			break;
		case Variant::REAL: {
			double d = p_property;
			float fl = float(d);
			// NaN never equals itself, so it takes the wide form.
			if (double(fl) == d) {
				p_f->store_32(TAG_REAL32);
				p_f->store_float(fl);
			} else {
				p_f->store_32(TAG_REAL64);
				p_f->store_double(d);
			}
		} break;
		case Variant::STRING:
			p_f->store_32(TAG_STRING);
			save_unicode_string(p_f, p_property);
			break;
		case Variant::VECTOR2: {
			Vector2 v = p_property;
			const real_t c[] = { v.x, v.y };
			_write_floats(p_f, TAG_VECTOR2, c, 2);
		} break;
		case Variant::RECT2: {
			Rect2 v = p_property;
			const real_t c[] = { v.position.x, v.position.y, v.size.x, v.size.y };
			_write_floats(p_f, TAG_RECT2, c, 4);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_property;
			const real_t c[] = { v.x, v.y, v.z };
			_write_floats(p_f, TAG_VECTOR3, c, 3);
		} break;
		case Variant::PLANE: {
			Plane v = p_property;
			const real_t c[] = { v.normal.x, v.normal.y, v.normal.z, v.d };
			_write_floats(p_f, TAG_PLANE, c, 4);
		} break;
		case Variant::QUAT: {
			Quat v = p_property;
			const real_t c[] = { v.x, v.y, v.z, v.w };
			_write_floats(p_f, TAG_QUAT, c, 4);
		} break;
		case Variant::AABB: {
			AABB v = p_property;
			const real_t c[] = { v.position.x, v.position.y, v.position.z, v.size.x, v.size.y, v.size.z };
			_write_floats(p_f, TAG_AABB, c, 6);
		} break;
		case Variant::BASIS: {
			Basis v = p_property;
			const real_t c[] = { v.rows[0].x, v.rows[0].y, v.rows[0].z, v.rows[1].x, v.rows[1].y, v.rows[1].z, v.rows[2].x, v.rows[2].y, v.rows[2].z };
			_write_floats(p_f, TAG_BASIS, c, 9);
		} break;
		case Variant::TRANSFORM: {
			Transform v = p_property;
			const Basis &b = v.basis;
			const real_t c[] = { b.rows[0].x, b.rows[0].y, b.rows[0].z, b.rows[1].x, b.rows[1].y, b.rows[1].z, b.rows[2].x, b.rows[2].y, b.rows[2].z, v.origin.x, v.origin.y, v.origin.z };
			_write_floats(p_f, TAG_TRANSFORM, c, 12);
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D v = p_property;
			const real_t c[] = { v.x.x, v.x.y, v.y.x, v.y.y, v.origin.x, v.origin.y };
			_write_floats(p_f, TAG_TRANSFORM2D, c, 6);
		} break;
		case Variant::COLOR: {
			Color v = p_property;
			const real_t c[] = { v.r, v.g, v.b, v.a };
			_write_floats(p_f, TAG_COLOR, c, 4);
		} break;
		case Variant::NODE_PATH:
			_write_node_path(p_f, p_property, p_string_indices);
			break;
		case Variant::_RID: {
			p_f->store_32(TAG_RID);
			WARN_PRINT("Can't save RIDs");
			RID rid = p_property;
			p_f->store_32(rid.get_id());
		} break;
		case Variant::OBJECT:
			_write_object(p_f, p_property, p_saved_set, p_external_indices);
			break;
		case Variant::DICTIONARY: {
			p_f->store_32(TAG_DICTIONARY);
			Dictionary d = p_property;
			p_f->store_32(uint32_t(d.size()) & 0x7FFFFFFF);
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				write_variant(p_f, E->get(), p_saved_set, p_external_indices, p_string_indices);
				write_variant(p_f, d[E->get()], p_saved_set, p_external_indices, p_string_indices);
			}
		} break;
		case Variant::ARRAY: {
			p_f->store_32(TAG_ARRAY);
			Array a = p_property;
			p_f->store_32(uint32_t(a.size()) & 0x7FFFFFFF);
			for (int i = 0; i < a.size(); i++) {
				write_variant(p_f, a[i], p_saved_set, p_external_indices, p_string_indices);
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			p_f->store_32(TAG_BYTE_ARRAY);
			PoolVector<uint8_t> arr = p_property;
			int len = arr.size();
			p_f->store_32(len);
			PoolVector<uint8_t>::Read r = arr.read();
			p_f->store_buffer(r.ptr(), len);
			_pad_buffer(p_f, len);
		} break;
		case Variant::POOL_INT_ARRAY: {
			p_f->store_32(TAG_INT_ARRAY);
			PoolVector<int> arr = p_property;
			int len = arr.size();
			p_f->store_32(len);
			PoolVector<int>::Read r = arr.read();
			for (int i = 0; i < len; i++) {
				p_f->store_32(uint32_t(r[i]));
			}
		} break;
		case Variant::POOL_REAL_ARRAY:
			_write_pool<float>(p_f, TAG_REAL_ARRAY, p_property);
			break;
		case Variant::POOL_STRING_ARRAY: {
			p_f->store_32(TAG_STRING_ARRAY);
			PoolVector<String> arr = p_property;
			int len = arr.size();
			p_f->store_32(len);
			PoolVector<String>::Read r = arr.read();
			for (int i = 0; i < len; i++) {
				save_unicode_string(p_f, r[i]);
			}
		} break;
		case Variant::POOL_VECTOR2_ARRAY:
			_write_pool<Vector2>(p_f, TAG_VECTOR2_ARRAY, p_property);
			break;
		case Variant::POOL_VECTOR3_ARRAY:
			_write_pool<Vector3>(p_f, TAG_VECTOR3_ARRAY, p_property);
			break;
		case Variant::POOL_COLOR_ARRAY:
			_write_pool<Color>(p_f, TAG_COLOR_ARRAY, p_property);
			break;
		default:
			ERR_EXPLAIN("Invalid variant");
			ERR_FAIL();
	}
}

void ResourceFormatSaverBinaryInstance::_write_variant(const Variant &p_property, const PropertyInfo &p_hint) {
	write_variant(file, p_property, saved_set, external_indices, string_indices, p_hint);
}

// --- The walk ---

int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	StringName s = p_string;
	const Map<StringName, int>::Element *E = string_indices.find(s);
	if (E) {
		return E->get();
	}
	int index = string_list.size();
	string_indices[s] = index;
	string_list.push_back(s);
	return index;
}

void ResourceFormatSaverBinaryInstance::_find_resource(const RES &p_res, bool p_main) {
	if (p_res.is_null() || external_indices.has(p_res)) {
		return;
	}
	// Reached again from inside itself: the file can't hold it. This comes
	// first, so a main resource with a path is not taken as a dependency
	// of its own file, which could then never be loaded.
	if (walking.has(p_res)) {
		if (cycle.is_null()) {
			cycle = p_res;
		}
		return;
	}
	if (!p_main && !bundle_resources && !_is_local_path(p_res->get_path())) {
		int index = external_indices.size();
		external_indices[p_res] = index;
		return;
	}
	if (saved_set.has(p_res)) {
		return;
	}
	walking.insert(p_res);
	List<PropertyInfo> property_list;
	p_res->get_property_list(&property_list);
	for (const List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			_find_resources(p_res->get(E->get().name));
		}
	}
	walking.erase(p_res);
	saved_set.insert(p_res);
	saved_order.push_back(p_res);
}

void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main) {
	switch (p_variant.get_type()) {
		case Variant::OBJECT:
			_find_resource(p_variant, p_main);
			break;
		case Variant::ARRAY: {
			Array a = p_variant;
			for (int i = 0; i < a.size(); i++) {
				_find_resources(a[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			Dictionary d = p_variant;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_find_resources(E->get());
				_find_resources(d[E->get()]);
			}
		} break;
		case Variant::NODE_PATH: {
			NodePath np = p_variant;
			for (int i = 0; i < np.get_name_count(); i++) {
				get_string_index(np.get_name(i));
			}
			for (int i = 0; i < np.get_subname_count(); i++) {
				get_string_index(np.get_subname(i));
			}
		} break;
		default:
			break;
	}
}

// --- Saving ---

void ResourceFormatSaverBinaryInstance::_gather_blocks(List<ResourceData> &r_blocks) {
	for (const List<RES>::Element *E = saved_order.front(); E; E = E->next()) {
		const RES &res = E->get();
		ResourceData rd;
		rd.type = res->get_class();
		List<PropertyInfo> property_list;
		res->get_property_list(&property_list);
		for (const List<PropertyInfo>::Element *F = property_list.front(); F; F = F->next()) {
			const PropertyInfo &pi = F->get();
			if (skip_editor && pi.name.begins_with("__editor")) {
				continue;
			}
			if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
				continue;
			}
			Property p;
			// Entered even when the value turns out not to be stored.
			p.name_index = get_string_index(pi.name);
			p.value = res->get(pi.name);
			p.info = pi;
			if ((pi.usage & PROPERTY_USAGE_STORE_IF_NONZERO && p.value.is_zero()) || (pi.usage & PROPERTY_USAGE_STORE_IF_NONONE && p.value.is_one())) {
				continue;
			}
			rd.properties.push_back(p);
		}
		r_blocks.push_back(rd);
	}
}

// Resources written as "local://" keep distinct sub-indices: a repeated one
// is cleared, then every cleared one gets the largest used + 1.
void ResourceFormatSaverBinaryInstance::_settle_subindices() {
	Set<int> used;
	for (List<RES>::Element *E = saved_order.front(); E; E = E->next()) {
		RES &res = E->get();
		if (!_is_local_path(res->get_path()) || res->get_subindex() == 0) {
			continue;
		}
		if (used.has(res->get_subindex())) {
			res->set_subindex(0);
		} else {
			used.insert(res->get_subindex());
		}
	}
	for (List<RES>::Element *E = saved_order.front(); E; E = E->next()) {
		RES &res = E->get();
		if (!_is_local_path(res->get_path()) || res->get_subindex() != 0) {
			continue;
		}
		int subindex = used.size() ? used.back()->get() + 1 : 1;
		res->set_subindex(subindex);
		used.insert(subindex);
	}
}

void ResourceFormatSaverBinaryInstance::_write_header(bool p_compress) {
	if (!p_compress) {
		file->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);
	}
	// The flag itself is always little-endian.
	if (big_endian) {
		file->store_32(1);
		file->set_endian_swap(true);
	} else {
		file->store_32(0);
	}
	file->store_32(0); // Values carry their own widths: no 64-bit reals flag.
	file->store_32(VERSION_MAJOR);
	file->store_32(VERSION_MINOR);
	file->store_32(FORMAT_VERSION);
}

void ResourceFormatSaverBinaryInstance::_write_tables(Vector<uint64_t> &r_offset_positions) {
	file->store_32(string_list.size());
	for (int i = 0; i < string_list.size(); i++) {
		save_unicode_string(file, string_list[i]);
	}

	// In index order: the map's own order is by pointer.
	Vector<RES> externals;
	externals.resize(external_indices.size());
	for (const Map<RES, int>::Element *E = external_indices.front(); E; E = E->next()) {
		externals.set(E->get(), E->key());
	}
	file->store_32(externals.size());
	for (int i = 0; i < externals.size(); i++) {
		save_unicode_string(file, externals[i]->get_save_class());
		String path = externals[i]->get_path();
		save_unicode_string(file, relative_paths ? _relative_to(target_path, path) : path);
	}

	file->store_32(saved_order.size());
	_settle_subindices();
	for (List<RES>::Element *E = saved_order.front(); E; E = E->next()) {
		RES &res = E->get();
		if (_is_local_path(res->get_path())) {
			String local = itos(res->get_subindex());
			save_unicode_string(file, "local://" + local);
			if (take_over_paths) {
				res->set_path(target_path + "::" + local, true);
			}
		} else {
			save_unicode_string(file, res->get_path());
		}
		r_offset_positions.push_back(file->get_position());
		file->store_64(0);
	}
}

Error ResourceFormatSaverBinaryInstance::_open_temp(const String &p_temp, bool p_compress) {
	Error err;
	if (!p_compress) {
		file = FileAccess::open(p_temp, FileAccess::WRITE, &err);
		return file ? OK : err;
	}
	FileAccessCompressed *fac = memnew(FileAccessCompressed);
	fac->configure("RSCC", Compression::MODE_ZSTD, 4096);
	err = fac->_open(p_temp, FileAccess::WRITE);
	if (err != OK) {
		memdelete(fac);
		return err;
	}
	file = fac;
	return OK;
}


// Closes the file; a complete one replaces the target, anything else is
// removed so the target stays as it was.
Error ResourceFormatSaverBinaryInstance::_finish(const String &p_temp, const String &p_path, Error p_err, bool p_compress) {
	const uint64_t length = file->get_position();
	memdelete(file);
	file = nullptr;
	if (p_err == OK && !_written_whole(p_temp, length, p_compress)) {
		p_err = ERR_CANT_CREATE;
	}
	if (DirAccess::replace_with_temp(p_temp, p_path, p_err == OK) != OK && p_err == OK) {
		p_err = ERR_CANT_CREATE;
	}
	return p_err;
}

Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	take_over_paths = (p_flags & ResourceSaver::FLAG_TAKE_OVER_SUBRESOURCE_PATHS) && p_path.begins_with("res://");
	target_path = p_path;

	// Walked before anything is written, so a refused resource leaves no
	// trace on disk.
	_find_resources(p_resource, true);
	if (cycle.is_valid()) {
		ERR_EXPLAIN("Resource of type " + cycle->get_class() + " refers to itself through its sub-resources; it can't be saved: " + p_path);
		ERR_FAIL_V(ERR_CYCLIC_LINK);
	}

	// Written beside the target and moved over it once complete, so a
	// failed save never leaves a partial file in its place.
	const String temp = p_path + ".tmp";
	bool compress = p_flags & ResourceSaver::FLAG_COMPRESS;
	Error err = _open_temp(temp, compress);
	ERR_FAIL_COND_V(err, err);

	_write_header(compress);
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		return _finish(temp, p_path, ERR_CANT_CREATE, compress);
	}
	save_unicode_string(file, p_resource->get_class());
	file->store_64(0); // import-metadata offset
	for (int i = 0; i < 14; i++) {
		file->store_32(0);
	}

	List<ResourceData> blocks;
	_gather_blocks(blocks);
	Vector<uint64_t> offset_positions;
	_write_tables(offset_positions);

	Vector<uint64_t> offsets;
	for (const List<ResourceData>::Element *E = blocks.front(); E; E = E->next()) {
		const ResourceData &rd = E->get();
		offsets.push_back(file->get_position());
		save_unicode_string(file, rd.type);
		file->store_32(rd.properties.size());
		for (const List<Property>::Element *F = rd.properties.front(); F; F = F->next()) {
			file->store_32(F->get().name_index);
			_write_variant(F->get().value, F->get().info);
		}
	}
	for (int i = 0; i < offsets.size(); i++) {
		file->seek(offset_positions[i]);
		file->store_64(offsets[i]);
	}
	file->seek_end();
	file->store_buffer(reinterpret_cast<const uint8_t *>("RSRC"), 4);

	bool failed = file->get_error() != OK && file->get_error() != ERR_FILE_EOF;
	return _finish(temp, p_path, failed ? ERR_CANT_CREATE : OK, compress);
}

// --- The saver plug-in ---

ResourceFormatSaverBinary *ResourceFormatSaverBinary::singleton = nullptr;

Error ResourceFormatSaverBinary::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	String local_path = ProjectSettings::get_singleton()->localize_path(p_path);
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(local_path, p_resource, p_flags);
}

bool ResourceFormatSaverBinary::recognize(const RES &p_resource) const {
	return true;
}

void ResourceFormatSaverBinary::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	String base = p_resource->get_base_extension().to_lower();
	p_extensions->push_back(base);
	if (base != "res") {
		p_extensions->push_back("res");
	}
}

ResourceFormatSaverBinary::ResourceFormatSaverBinary() {
	singleton = this;
}
