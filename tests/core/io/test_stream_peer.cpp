#include "core/io/stream_peer.h"

#include "core/core_fixture.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include "core/io/marshalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<int> contents(const Ref<StreamPeerBuffer> &p_buffer) {
	PoolVector<uint8_t> data = p_buffer->get_data_array();
	std::vector<int> out;
	for (int i = 0; i < data.size(); i++) {
		out.push_back(data[i]);
	}
	return out;
}

Ref<StreamPeerBuffer> buffer_of(std::initializer_list<int> p_bytes) {
	Ref<StreamPeerBuffer> spb = memnew(StreamPeerBuffer);
	PoolVector<uint8_t> data;
	for (int b : p_bytes) {
		data.push_back((uint8_t)b);
	}
	spb->set_data_array(data);
	return spb;
}

PoolVector<uint8_t> pool(std::initializer_list<int> p_bytes) {
	PoolVector<uint8_t> data;
	for (int b : p_bytes) {
		data.push_back((uint8_t)b);
	}
	return data;
}

} // namespace

TEST(StreamPeer, TypedWritesFollowTheByteOrder) {
	struct Case {
		const char *name;
		void (*put)(StreamPeer *);
		std::vector<int> little;
		std::vector<int> big;
	};
	const Case cases[] = {
		{ "put_u32 1", [](StreamPeer *s) { s->put_u32(1); }, { 1, 0, 0, 0 }, { 0, 0, 0, 1 } },
		{ "put_u16 258", [](StreamPeer *s) { s->put_u16(258); }, { 2, 1 }, { 1, 2 } },
		{ "put_16 -2", [](StreamPeer *s) { s->put_16(-2); }, { 0xfe, 0xff }, { 0xff, 0xfe } },
		{ "put_float 1", [](StreamPeer *s) { s->put_float(1.0f); }, { 0, 0, 0x80, 0x3f }, { 0x3f, 0x80, 0, 0 } },
		{ "put_double 1", [](StreamPeer *s) { s->put_double(1.0); }, { 0, 0, 0, 0, 0, 0, 0xf0, 0x3f }, { 0x3f, 0xf0, 0, 0, 0, 0, 0, 0 } },
		{ "put_64 -1", [](StreamPeer *s) { s->put_64(-1); }, std::vector<int>(8, 0xff), std::vector<int>(8, 0xff) },
		{ "put_8 -1", [](StreamPeer *s) { s->put_8(-1); }, { 0xff }, { 0xff } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerBuffer> le = memnew(StreamPeerBuffer);
		c.put(le.ptr());
		EXPECT_EQ(contents(le), c.little);
		Ref<StreamPeerBuffer> be = memnew(StreamPeerBuffer);
		be->set_big_endian(true);
		c.put(be.ptr());
		EXPECT_EQ(contents(be), c.big);
	}
}

TEST(StreamPeer, TypedReadsAssembleAndExtend) {
	Ref<StreamPeerBuffer> s = buffer_of({ 1, 2 });
	EXPECT_EQ(s->get_u16(), 513);
	s->seek(0);
	s->set_big_endian(true);
	EXPECT_EQ(s->get_u16(), 258);

	s = buffer_of({ 0xfe, 0xff, 0xfe, 0xff });
	EXPECT_EQ(s->get_16(), -2);
	EXPECT_EQ(s->get_u16(), 65534);

	// From scripts: a u64 of 2^63 and above is a negative integer with the
	// same bits; put_float narrows to single precision.
	s = buffer_of({ 0, 0, 0, 0, 0, 0, 0, 0x80 });
	EXPECT_EQ(int64_t(s->call("get_u64")), INT64_MIN);
	s->clear();
	s->call("put_float", 0.1);
	s->seek(0);
	EXPECT_EQ(double(s->call("get_float")), double(0.1f));

	// A short read consumes what was there and fills the rest with zero.
	s = buffer_of({ 0x34, 0x12 });
	EXPECT_EQ(s->get_u32(), 0x1234u);
	EXPECT_EQ(s->get_position(), 2);
}

TEST(StreamPeer, StringsAndValues) {
	Ref<StreamPeerBuffer> s = memnew(StreamPeerBuffer);
	String text = String::utf8("h\xc3\xa9llo");
	s->put_utf8_string(text);
	EXPECT_EQ(contents(s), std::vector<int>({ 6, 0, 0, 0, 'h', 0xc3, 0xa9, 'l', 'l', 'o' }));
	s->seek(0);
	int len = s->get_u32();
	EXPECT_EQ(s->get_utf8_string(len), text);

	s = buffer_of({ 'a', 'b', 0, 'c', 'd' });
	EXPECT_EQ(s->get_string(5), "ab");
	EXPECT_EQ(s->get_position(), 5);

	// Only the length follows the byte order; the encoding stays
	// little-endian.
	s = Ref<StreamPeerBuffer>(memnew(StreamPeerBuffer));
	s->set_big_endian(true);
	s->put_var(7);
	EXPECT_EQ(contents(s), std::vector<int>({ 0, 0, 0, 12, 2, 0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0 }));
	s->seek(0);
	EXPECT_EQ(int(s->get_var()), 7);

	// Bytes from a stream never make objects.
	Ref<Reference> object = memnew(Reference);
	s = Ref<StreamPeerBuffer>(memnew(StreamPeerBuffer));
	s->put_var(object);
	s->seek(0);
	EXPECT_EQ(s->get_var().get_type(), Variant::NIL);
}

TEST(StreamPeer, ReadsThatCannotHappenReport) {
	Ref<StreamPeerBuffer> s = buffer_of({ 1, 2 });
	ErrorCapture capture;
	EXPECT_EQ(s->get_string(-1), "");
	EXPECT_EQ(s->get_utf8_string(-1), "");
	EXPECT_EQ(s->get_string(5), "");
	s->seek(0);
	EXPECT_EQ(s->get_utf8_string(5), "");
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' p_bytes < 0 ' is true. returned: String()",
									   "Condition ' p_bytes < 0 ' is true. returned: String()",
									   "Condition ' err != OK ' is true. returned: String()",
									   "Condition ' err != OK ' is true. returned: String()",
							   }));

	// A negative length prefix is refused before anything is allocated.
	capture.clear();
	s = buffer_of({ 0xff, 0xff, 0xff, 0xff });
	EXPECT_EQ(s->get_var().get_type(), Variant::NIL);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER", "Condition ' err != OK ' is true. returned: Variant()" }));
	// So is one longer than the stream, and a huge announced length costs
	// no more memory than the bytes that really came.
	capture.clear();
	s = buffer_of({ 100, 0, 0, 0, 1 });
	EXPECT_EQ(s->get_var().get_type(), Variant::NIL);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' err != OK ' is true. returned: Variant()" }));
	uint64_t bound = std::max(Memory::get_mem_max_usage(), Memory::get_mem_usage() + (4 << 20));
	for (const char *read : { "get_var", "get_string", "get_utf8_string" }) {
		s = buffer_of({ 0xff, 0xff, 0xff, 0x7f, 1, 2, 3 });
		if (String(read) == "get_var") {
			EXPECT_EQ(s->get_var().get_type(), Variant::NIL);
		} else {
			EXPECT_EQ(String(s->call(read, int(s->get_32()))), "") << read;
		}
		EXPECT_LT(Memory::get_mem_max_usage(), bound) << read;
	}
}

TEST(StreamPeer, ScriptFormsReturnErrorAndData) {
	Ref<StreamPeerBuffer> s = buffer_of({ 7, 8, 9 });
	Array a = s->call("get_data", 10);
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(int(a[0]), ERR_INVALID_PARAMETER);
	PoolVector<uint8_t> got = a[1];
	ASSERT_EQ(got.size(), 10);
	EXPECT_EQ(got[0], 7);
	EXPECT_EQ(got[2], 9);
	EXPECT_EQ(s->get_position(), 3);

	a = s->call("get_partial_data", 10);
	EXPECT_EQ(int(a[0]), OK);
	EXPECT_EQ(PoolVector<uint8_t>(a[1]).size(), 0);

	s->seek(1);
	a = s->call("get_partial_data", 10);
	EXPECT_EQ(int(a[0]), OK);
	EXPECT_EQ(PoolVector<uint8_t>(a[1]).size(), 2);

	// Nothing to send: no call at all.
	EXPECT_EQ(int(s->call("put_data", PoolVector<uint8_t>())), OK);
	a = s->call("put_partial_data", PoolVector<uint8_t>());
	EXPECT_EQ(int(a[0]), OK);
	EXPECT_EQ(int(a[1]), 0);
	EXPECT_EQ(s->get_size(), 3);
	a = s->call("put_partial_data", pool({ 1, 2 }));
	EXPECT_EQ(int(a[0]), OK);
	EXPECT_EQ(int(a[1]), 2);

	// A negative count is refused before anything is sized.
	ErrorCapture capture;
	for (const char *method : { "get_data", "get_partial_data" }) {
		a = s->call(method, -1);
		EXPECT_EQ(int(a[0]), ERR_INVALID_PARAMETER);
		EXPECT_EQ(PoolVector<uint8_t>(a[1]).size(), 0);
	}
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_bytes < 0 ' is true. returned: _error_pair(ERR_INVALID_PARAMETER)");
}

TEST(StreamPeerBuffer, PositionSizeAndSharing) {
	Ref<StreamPeerBuffer> s = memnew(StreamPeerBuffer);
	s->seek(0);
	// Writing past the end grows the array up to the written range.
	s->resize(2);
	s->seek(2);
	s->put_u32(0x01020304);
	EXPECT_EQ(s->get_size(), 6);
	EXPECT_EQ(s->get_position(), 6);

	{
		ErrorCapture capture;
		s->seek(7);
		s->seek(-1);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_pos > data.size() ' is true.", "Condition ' p_pos < 0 ' is true." }));
		EXPECT_EQ(s->get_position(), 6);
	}
	s->seek(6);
	EXPECT_EQ(s->get_available_bytes(), 0);

	// A shrink leaves the position past the end.
	s->clear();
	s->put_64(1);
	s->resize(0);
	EXPECT_EQ(s->get_position(), 8);
	EXPECT_EQ(s->get_available_bytes(), -8);
	s->put_u8(5);
	EXPECT_EQ(s->get_size(), 9);

	// Copies share bytes until one writes; the copy starts afresh.
	s = buffer_of({ 1, 2, 3, 4, 5, 6 });
	s->set_big_endian(true);
	s->seek(5);
	Ref<StreamPeerBuffer> copy = s->call("duplicate");
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_position(), 0);
	EXPECT_FALSE(copy->is_big_endian_enabled());
	copy->put_u8(99);
	EXPECT_EQ(contents(s), std::vector<int>({ 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(contents(copy), std::vector<int>({ 99, 2, 3, 4, 5, 6 }));
	PoolVector<uint8_t> shared = s->get_data_array();
	s->seek(0);
	s->put_u8(42);
	EXPECT_EQ(shared[0], 1);
}

TEST(StreamPeerBuffer, FailedGrowthWritesNothing) {
	std::vector<uint8_t> bytes(4096, 7);
	// Made before any allocation fails: one buffer per run.
	std::vector<Ref<StreamPeerBuffer>> buffers;
	for (int i = 0; i < 32; i++) {
		buffers.push_back(buffer_of({ 1, 2 }));
		buffers.back()->seek(2);
	}
	size_t next = 0;
	Ref<StreamPeerBuffer> s;
	Error err = OK;
	uint64_t count = for_each_failed_allocation(
			[&]() {
				s = buffers[next++ % buffers.size()];
				err = s->put_data(bytes.data(), bytes.size());
			},
			[&](uint64_t p_index) {
				EXPECT_EQ(err, ERR_OUT_OF_MEMORY) << p_index;
				EXPECT_EQ(s->get_position(), 2) << p_index;
				EXPECT_EQ(s->get_size(), 2) << p_index;
			});
	EXPECT_GE(count, 1u);
	EXPECT_LT(count, buffers.size());

	// Past what a position can address.
	s = buffer_of({ 1, 2 });
	s->seek(2);
	EXPECT_EQ(s->put_data(bytes.data(), INT32_MAX), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(s->get_position(), 2);
}
