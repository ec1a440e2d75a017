#ifndef TESTS_MODULES_IMAGE_LOADER_HELPERS_H
#define TESTS_MODULES_IMAGE_LOADER_HELPERS_H

// Files in memory for the image and texture loader tests.

#include "core/io/file_access_memory.h"
#include "core/io/image_loader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bytes served as an open file; the bytes live as long as the object.
class MemFile {
	std::string bytes;
	FileAccess *file = nullptr;

public:
	explicit MemFile(const std::string &p_bytes) :
			bytes(p_bytes) {
		FileAccessMemory *f = static_cast<FileAccessMemory *>(FileAccessMemory::create());
		f->open_custom(reinterpret_cast<const uint8_t *>(bytes.data()), int(bytes.size()));
		file = f;
	}
	~MemFile() { memdelete(file); }
	FileAccess *get() const { return file; }
};

// Decodes p_bytes with p_loader into a fresh image.
inline Error load_with(ImageFormatLoader &p_loader, const std::string &p_bytes, Ref<Image> &r_image, bool p_force_linear = false, float p_scale = 1.0) {
	r_image.instance();
	MemFile f(p_bytes);
	return p_loader.load_image(r_image, f.get(), p_force_linear, p_scale);
}

inline void put16(std::string &r_s, uint32_t p_v) {
	r_s.push_back(char(p_v & 0xFF));
	r_s.push_back(char((p_v >> 8) & 0xFF));
}

inline void put32(std::string &r_s, uint32_t p_v) {
	put16(r_s, p_v & 0xFFFF);
	put16(r_s, p_v >> 16);
}

inline std::string bytes_from(std::initializer_list<int> p_values) {
	std::string s;
	for (int v : p_values) {
		s.push_back(char(v));
	}
	return s;
}

#endif // TESTS_MODULES_IMAGE_LOADER_HELPERS_H
