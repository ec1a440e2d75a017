// Packs and compression against what they are built on. Reading 64 MB
// through a mounted pack (FileAccessPack) against the same bytes through a
// plain FileAccess; and Compression::compress / decompress in each mode on
// 16 MB of mixed data against calling FastLZ, zlib and zstd directly with
// the same settings.

#include "core/io/compression.h"
#include "core/io/fastlz.h"
#include "core/io/file_access_pack.h"
#include "core/io/zip_io.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const size_t PACK_DATA_SIZE = 64 << 20;
const size_t COMPRESS_SIZE = 16 << 20;
const int READ_CHUNK = 65536;

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(char((p_value >> (8 * i)) & 0xFF));
	}
}

void put64(std::string &r_out, uint64_t p_value) {
	put32(r_out, uint32_t(p_value));
	put32(r_out, uint32_t(p_value >> 32));
}

// Text-like runs mixed with noise: compresses, but not trivially.
std::vector<uint8_t> mixed_data(size_t p_size) {
	std::vector<uint8_t> out;
	out.reserve(p_size);
	uint32_t state = 12345;
	while (out.size() < p_size) {
		state = state * 1664525u + 1013904223u;
		if ((state >> 28) < 10) {
			std::string words = "entity_" + std::to_string(state >> 22) + " position (" + std::to_string(state & 1023) + ", 0); ";
			out.insert(out.end(), words.begin(), words.end());
		} else {
			out.push_back(uint8_t(state >> 24));
		}
	}
	out.resize(p_size);
	return out;
}

struct PackFixture {
	std::string dir;
	std::string plain_path;
	std::string pack_path;
	PackedData *packs = nullptr;

	PackFixture() {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		char templ[] = "/tmp/zelvo-bench-XXXXXX";
		dir = mkdtemp(templ);
		plain_path = dir + "/plain.bin";
		pack_path = dir + "/data.pck";

		std::vector<uint8_t> data = mixed_data(PACK_DATA_SIZE);
		std::ofstream(plain_path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()), data.size());

		std::string header = "ZVPC";
		put32(header, 1);
		put32(header, 3);
		put32(header, 0);
		put32(header, 0);
		header.append(64, '\0');
		put32(header, 1);
		const std::string name = "res://big.bin";
		put32(header, uint32_t(name.size()));
		header += name;
		put64(header, header.size() + 8 + 8 + 16);
		put64(header, data.size());
		header.append(16, '\0');
		std::ofstream out(pack_path, std::ios::binary);
		out.write(header.data(), header.size());
		out.write(reinterpret_cast<const char *>(data.data()), data.size());
		out.close();

		packs = memnew(PackedData);
		packs->add_pack(String::utf8(pack_path.c_str()));
	}

	~PackFixture() {
		memdelete(packs);
		std::string cmd = "rm -rf '" + dir + "'";
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "could not remove %s\n", dir.c_str());
		}
	}
};

PackFixture &pack_fixture() {
	static PackFixture fixture;
	return fixture;
}

void read_whole(benchmark::State &state, const String &p_path) {
	std::vector<uint8_t> buf(READ_CHUNK);
	for (auto _ : state) {
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
		size_t total = 0;
		int n;
		while ((n = f->get_buffer(buf.data(), READ_CHUNK)) > 0) {
			total += n;
		}
		memdelete(f);
		if (total != PACK_DATA_SIZE) {
			state.SkipWithError("short read");
		}
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * PACK_DATA_SIZE);
}

void read_through_pack(benchmark::State &state) {
	pack_fixture();
	read_whole(state, "res://big.bin");
}

void read_plain_file(benchmark::State &state) {
	read_whole(state, String::utf8(pack_fixture().plain_path.c_str()));
}

BENCHMARK(read_through_pack)->Unit(benchmark::kMillisecond);
BENCHMARK(read_plain_file)->Unit(benchmark::kMillisecond);

// --- Compression ---

struct CompressFixture {
	std::vector<uint8_t> src = mixed_data(COMPRESS_SIZE);
	std::vector<uint8_t> packed[4];
	std::vector<uint8_t> dst;

	CompressFixture() {
		dst.resize(COMPRESS_SIZE + COMPRESS_SIZE / 10 + 1024);
		for (int m = 0; m < 4; m++) {
			Compression::Mode mode = Compression::Mode(m);
			packed[m].resize(Compression::get_max_compressed_buffer_size(int(src.size()), mode));
			int n = Compression::compress(packed[m].data(), src.data(), int(src.size()), mode);
			packed[m].resize(n);
		}
	}
};

CompressFixture &compress_fixture() {
	static CompressFixture fixture;
	return fixture;
}

void engine_compress(benchmark::State &state) {
	CompressFixture &c = compress_fixture();
	Compression::Mode mode = Compression::Mode(state.range(0));
	for (auto _ : state) {
		int n = Compression::compress(c.dst.data(), c.src.data(), int(c.src.size()), mode);
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * COMPRESS_SIZE);
}

void engine_decompress(benchmark::State &state) {
	CompressFixture &c = compress_fixture();
	Compression::Mode mode = Compression::Mode(state.range(0));
	const std::vector<uint8_t> &in = c.packed[state.range(0)];
	for (auto _ : state) {
		int n = Compression::decompress(c.dst.data(), int(COMPRESS_SIZE), in.data(), int(in.size()), mode);
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * COMPRESS_SIZE);
}

int zlib_compress(const CompressFixture &p_c, std::vector<uint8_t> &r_dst, int p_window_bits) {
	z_stream strm = {};
	strm.zalloc = zipio_alloc;
	strm.zfree = zipio_free;
	deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, p_window_bits, 8, Z_DEFAULT_STRATEGY);
	uLong cap = deflateBound(&strm, p_c.src.size());
	strm.next_in = const_cast<Bytef *>(p_c.src.data());
	strm.avail_in = p_c.src.size();
	strm.next_out = r_dst.data();
	strm.avail_out = cap;
	deflate(&strm, Z_FINISH);
	int n = int(cap - strm.avail_out);
	deflateEnd(&strm);
	return n;
}

int zlib_decompress(const std::vector<uint8_t> &p_in, std::vector<uint8_t> &r_dst, int p_window_bits) {
	z_stream strm = {};
	strm.zalloc = zipio_alloc;
	strm.zfree = zipio_free;
	inflateInit2(&strm, p_window_bits);
	strm.next_in = const_cast<Bytef *>(p_in.data());
	strm.avail_in = p_in.size();
	strm.next_out = r_dst.data();
	strm.avail_out = COMPRESS_SIZE;
	inflate(&strm, Z_FINISH);
	int n = int(strm.total_out);
	inflateEnd(&strm);
	return n;
}

void library_compress(benchmark::State &state) {
	CompressFixture &c = compress_fixture();
	Compression::Mode mode = Compression::Mode(state.range(0));
	for (auto _ : state) {
		int n = 0;
		switch (mode) {
			case Compression::MODE_FASTLZ:
				n = fastlz_compress(c.src.data(), int(c.src.size()), c.dst.data());
				break;
			case Compression::MODE_DEFLATE:
				n = zlib_compress(c, c.dst, 15);
				break;
			case Compression::MODE_GZIP:
				n = zlib_compress(c, c.dst, 31);
				break;
			case Compression::MODE_ZSTD:
				n = int(ZSTD_compress(c.dst.data(), ZSTD_compressBound(c.src.size()), c.src.data(), c.src.size(), Compression::zstd_level));
				break;
		}
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * COMPRESS_SIZE);
}

void library_decompress(benchmark::State &state) {
	CompressFixture &c = compress_fixture();
	Compression::Mode mode = Compression::Mode(state.range(0));
	const std::vector<uint8_t> &in = c.packed[state.range(0)];
	for (auto _ : state) {
		int n = 0;
		switch (mode) {
			case Compression::MODE_FASTLZ:
				n = fastlz_decompress(in.data(), int(in.size()), c.dst.data(), int(COMPRESS_SIZE));
				break;
			case Compression::MODE_DEFLATE:
				n = zlib_decompress(in, c.dst, 15);
				break;
			case Compression::MODE_GZIP:
				n = zlib_decompress(in, c.dst, 31);
				break;
			case Compression::MODE_ZSTD:
				n = int(ZSTD_decompress(c.dst.data(), COMPRESS_SIZE, in.data(), in.size()));
				break;
		}
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * COMPRESS_SIZE);
}

// Argument: the mode (0 FastLZ, 1 Deflate, 2 Zstd, 3 Gzip).
BENCHMARK(engine_compress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(library_compress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(engine_decompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(library_decompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
