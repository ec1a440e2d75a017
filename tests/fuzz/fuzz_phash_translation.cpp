// Compressed-translation lookup over tables from outside (a loaded
// resource sets them as they were stored): the first two bytes give the
// word counts of the hash table and the bucket table, the words follow,
// and the rest is the text block. A few fixed messages and one taken from
// the input are looked up.

#include "fuzz_common.h"

#include "core/compressed_translation.h"
#include "core/os/memory.h"

#include <cstring>

namespace {

PoolVector<int> take_words(const uint8_t *&r_data, size_t &r_size, size_t p_count) {
	PoolVector<int> words;
	for (size_t i = 0; i < p_count && r_size >= 4; i++) {
		int32_t w;
		memcpy(&w, r_data, 4);
		words.push_back(w);
		r_data += 4;
		r_size -= 4;
	}
	return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < 2) {
		return 0;
	}
	size_t hash_words = p_data[0];
	size_t bucket_words = p_data[1];
	const uint8_t *data = p_data + 2;
	size_t size = p_size - 2;
	PoolVector<int> hash_table = take_words(data, size, hash_words);
	PoolVector<int> bucket_table = take_words(data, size, bucket_words);
	PoolVector<uint8_t> strings;
	for (size_t i = 0; i < size; i++) {
		strings.push_back(data[i]);
	}

	Ref<PHashTranslation> t = memnew(PHashTranslation);
	t->set("hash_table", hash_table);
	t->set("bucket_table", bucket_table);
	t->set("strings", strings);
	const char *keys[] = { "", "a", "Hello", "Quit" };
	for (const char *key : keys) {
		t->get_message(key);
	}
	String tail;
	tail.parse_utf8(reinterpret_cast<const char *>(data), int(size < 16 ? size : 16));
	t->get_message(tail);
	return 0;
}
