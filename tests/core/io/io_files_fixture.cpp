#include "core/io/io_files_fixture.h"

#include <minizip/zip.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(char((p_value >> (8 * i)) & 0xFF));
	}
}

void put64(std::string &r_out, uint64_t p_value) {
	put32(r_out, uint32_t(p_value));
	put32(r_out, uint32_t(p_value >> 32));
}

uint32_t get32(const std::string &p_bytes, size_t p_at) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | uint8_t(p_bytes.at(p_at + i));
	}
	return v;
}

uint64_t get64(const std::string &p_bytes, size_t p_at) {
	return uint64_t(get32(p_bytes, p_at)) | (uint64_t(get32(p_bytes, p_at + 4)) << 32);
}

std::string make_pack(const std::vector<PackEntry> &p_entries, const PackHeader &p_header, uint64_t p_base) {
	std::string out = "ZVPC";
	put32(out, p_header.version);
	put32(out, p_header.major);
	put32(out, p_header.minor);
	put32(out, p_header.revision);
	out.append(64, '\0');
	put32(out, uint32_t(p_entries.size()));

	uint64_t table_end = out.size();
	for (const PackEntry &e : p_entries) {
		table_end += 4 + e.path.size() + 8 + 8 + 16;
	}
	uint64_t ofs = p_base + table_end;
	for (const PackEntry &e : p_entries) {
		put32(out, uint32_t(e.path.size()));
		out += e.path;
		put64(out, ofs);
		put64(out, e.data.size());
		out.append(16, '\0');
		ofs += e.data.size();
	}
	for (const PackEntry &e : p_entries) {
		out += e.data;
	}
	return out;
}

std::string make_appended_pack(const std::string &p_host, const std::vector<PackEntry> &p_entries) {
	std::string pack = make_pack(p_entries, PackHeader(), p_host.size());
	std::string out = p_host + pack;
	put64(out, pack.size());
	out += "ZVPC";
	return out;
}

void write_zip(const std::string &p_host_path, const std::vector<ZipEntry> &p_entries) {
	zipFile zf = zipOpen64(p_host_path.c_str(), APPEND_STATUS_CREATE);
	ASSERT_NE(zf, nullptr);
	for (const ZipEntry &e : p_entries) {
		int method = e.deflate ? Z_DEFLATED : 0;
		int level = e.deflate ? Z_DEFAULT_COMPRESSION : 0;
		ASSERT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, method, level), ZIP_OK);
		if (!e.data.empty()) {
			ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), unsigned(e.data.size())), ZIP_OK);
		}
		ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
	}
	ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

std::string mixed_bytes(size_t p_size, uint32_t p_seed) {
	std::string out;
	out.reserve(p_size);
	uint32_t state = p_seed;
	while (out.size() < p_size) {
		state = state * 1664525u + 1013904223u;
		if ((state >> 28) < 6) {
			out += "the quick brown fox " + std::to_string(state >> 20) + "; ";
		} else {
			out.push_back(char(state >> 24));
		}
	}
	out.resize(p_size);
	return out;
}

std::string read_all(FileAccess *p_file) {
	std::string out;
	uint8_t buf[4096];
	for (;;) {
		int n = p_file->get_buffer(buf, sizeof(buf));
		if (n <= 0) {
			break;
		}
		out.append(reinterpret_cast<const char *>(buf), n);
	}
	return out;
}
