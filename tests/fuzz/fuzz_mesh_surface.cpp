// The surface unpacker over stored mesh data. The input is a header of four
// little-endian 32-bit words, the format word, the vertex count, the index
// count and the vertex buffer's length, then the vertex buffer (cut to what
// is left) and the index buffer (the rest). The unpacker must refuse every
// buffer that does not match the format and the counts, never read past one.

#include "fuzz_common.h"

#include "servers/visual_server.h"

#include <cstring>

namespace {

const size_t HEADER_SIZE = 16;

uint32_t word_at(const uint8_t *p_data) {
	uint32_t v;
	memcpy(&v, p_data, sizeof(v));
	return v;
}

PoolVector<uint8_t> to_pool(const uint8_t *p_data, size_t p_size) {
	PoolVector<uint8_t> out;
	out.resize(int(p_size));
	if (p_size) {
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), p_data, p_size);
	}
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < HEADER_SIZE) {
		return 0;
	}
	const uint32_t format = word_at(p_data);
	const int vertex_len = int(word_at(p_data + 4));
	const int index_len = int(word_at(p_data + 8));
	size_t vertex_bytes = word_at(p_data + 12);

	const uint8_t *rest = p_data + HEADER_SIZE;
	size_t left = p_size - HEADER_SIZE;
	vertex_bytes = MIN(vertex_bytes, left);

	PoolVector<uint8_t> vertex_data = to_pool(rest, vertex_bytes);
	PoolVector<uint8_t> index_data = to_pool(rest + vertex_bytes, left - vertex_bytes);

	Array arrays = VisualServer::_get_array_from_surface(format, vertex_data, vertex_len, index_data, index_len);
	// What came back is the whole surface: one entry per kind, or nothing.
	if (!arrays.empty() && arrays.size() != VisualServer::ARRAY_MAX) {
		__builtin_trap();
	}
	return 0;
}
