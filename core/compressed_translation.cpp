#include "core/compressed_translation.h"

#include "core/class_db.h"
#include "core/smaz.h"

namespace {

const uint32_t HASH_PRIME = 0x01000193;
const uint32_t EMPTY_SLOT = 0xFFFFFFFF;

// Words of a bucket's head and of each of its elements.
const int64_t BUCKET_HEAD_WORDS = 2;
const int64_t ELEMENT_WORDS = 4;

} // namespace

uint32_t PHashTranslation::hash(uint32_t p_seed, const char *p_bytes) {
	uint32_t h = p_seed ? p_seed : HASH_PRIME;
	for (const char *c = p_bytes; *c; c++) {
		h = (h * HASH_PRIME) ^ uint32_t(int32_t(int8_t(*c)));
	}
	return h;
}

bool PHashTranslation::_read_text(const uint32_t *p_element, const uint8_t *p_strings, int p_strings_size, String &r_text) const {
	int32_t offset = int32_t(p_element[1]);
	int32_t comp_size = int32_t(p_element[2]);
	int32_t uncomp_size = int32_t(p_element[3]);
	// The arrays come from a file: every range is checked before it is read.
	if (offset < 0 || comp_size < 0 || uncomp_size < 0 || comp_size > p_strings_size - offset) {
		return false;
	}
	const char *src = reinterpret_cast<const char *>(p_strings + offset);
	if (comp_size == uncomp_size) {
		r_text.parse_utf8(src, comp_size);
		return true;
	}
	// A size SMAZ could never reach is refused before the buffer is sized.
	if (int64_t(uncomp_size) > int64_t(comp_size) * SMAZ_MAX_EXPANSION) {
		return false;
	}
	Vector<char> out;
	out.resize(uncomp_size + 1);
	char *w = out.ptrw();
	if (smaz_decompress(src, comp_size, w, uncomp_size) != uncomp_size) {
		return false;
	}
	r_text.parse_utf8(w, uncomp_size);
	return true;
}

StringName PHashTranslation::get_message(const StringName &p_src_text) const {
	int htsize = hash_table.size();
	if (htsize == 0) {
		return StringName();
	}
	CharString str = String(p_src_text).utf8();
	uint32_t h = hash(0, str.get_data());

	PoolVector<int>::Read htr = hash_table.read();
	PoolVector<int>::Read btr = bucket_table.read();
	PoolVector<uint8_t>::Read sr = strings.read();
	const uint32_t *htptr = reinterpret_cast<const uint32_t *>(htr.ptr());
	const uint32_t *btptr = reinterpret_cast<const uint32_t *>(btr.ptr());
	int64_t btsize = bucket_table.size();

	uint32_t p = htptr[h % uint32_t(htsize)];
	if (p == EMPTY_SLOT || int64_t(p) > btsize - BUCKET_HEAD_WORDS) {
		return StringName();
	}
	const uint32_t *bucket = btptr + p;
	int32_t count = int32_t(bucket[0]);
	if (count <= 0 || count > (btsize - p - BUCKET_HEAD_WORDS) / ELEMENT_WORDS) {
		return StringName();
	}
	uint32_t h2 = hash(bucket[1], str.get_data());
	for (int32_t i = 0; i < count; i++) {
		const uint32_t *element = bucket + BUCKET_HEAD_WORDS + i * ELEMENT_WORDS;
		if (element[0] != h2) {
			continue;
		}
		String text;
		if (!_read_text(element, sr.ptr(), strings.size(), text)) {
			return StringName();
		}
		return text;
	}
	return StringName();
}

void PHashTranslation::generate(const Ref<Translation> &p_from) {
}

bool PHashTranslation::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "hash_table") {
		hash_table = p_value;
	} else if (name == "bucket_table") {
		bucket_table = p_value;
	} else if (name == "strings") {
		strings = p_value;
	} else if (name == "load_from") {
		generate(p_value);
	} else {
		return false;
	}
	return true;
}

bool PHashTranslation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "hash_table") {
		r_ret = hash_table;
	} else if (name == "bucket_table") {
		r_ret = bucket_table;
	} else if (name == "strings") {
		r_ret = strings;
	} else {
		return false;
	}
	return true;
}

void PHashTranslation::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "hash_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "bucket_table"));
	p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "strings"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "load_from", PROPERTY_HINT_RESOURCE_TYPE, "Translation", PROPERTY_USAGE_EDITOR));
}

void PHashTranslation::_bind_methods() {
	ClassDB::bind_method(D_METHOD("generate", "from"), &PHashTranslation::generate);
}
