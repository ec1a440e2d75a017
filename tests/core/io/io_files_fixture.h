#ifndef TESTS_IO_FILES_FIXTURE_H
#define TESTS_IO_FILES_FIXTURE_H

// The POSIX temporary-folder fixture, and helpers that build pack and zip
// fixtures byte by byte. No pack table exists unless a test makes one.

#include "core/os/file_access.h"
#include "core/version.h"
#include "drivers/unix/unix_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The shared temporary-folder fixture, plus the host path of a test file.
class IoFilesTest : public UnixFilesTest {
protected:
	std::string host(const std::string &p_name) const { return tmp + "/" + p_name; }
};

// Little-endian writers for byte fixtures.
void put32(std::string &r_out, uint32_t p_value);
void put64(std::string &r_out, uint64_t p_value);
uint32_t get32(const std::string &p_bytes, size_t p_at);
uint64_t get64(const std::string &p_bytes, size_t p_at);

struct PackEntry {
	std::string path;
	std::string data;
};

struct PackHeader {
	uint32_t version = 1;
	uint32_t major = VERSION_MAJOR;
	uint32_t minor = VERSION_MINOR;
	uint32_t revision = 0;
};

// A "ZVPC" pack holding the entries, data right after the table. Offsets
// are absolute: p_base is where the pack will start in its host file.
std::string make_pack(const std::vector<PackEntry> &p_entries, const PackHeader &p_header = PackHeader(), uint64_t p_base = 0);
// p_host followed by the pack and the 12-byte trailer that finds it.
std::string make_appended_pack(const std::string &p_host, const std::vector<PackEntry> &p_entries);

struct ZipEntry {
	std::string name;
	std::string data;
	bool deflate = true;
};

// Writes a zip archive with minizip; directory entries are names ending in "/".
void write_zip(const std::string &p_host_path, const std::vector<ZipEntry> &p_entries);

// Bytes that compress but not trivially: a repeating text with a counter.
std::string mixed_bytes(size_t p_size, uint32_t p_seed = 1);

// Reads a whole handle from its current position.
std::string read_all(FileAccess *p_file);

#endif // TESTS_IO_FILES_FIXTURE_H
