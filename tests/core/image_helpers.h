#ifndef TESTS_CORE_IMAGE_HELPERS_H
#define TESTS_CORE_IMAGE_HELPERS_H

// Small builders and readers shared by the image tests.

#include "core/image.h"

#include <cstring>
#include <initializer_list>
#include <vector>

// A zero-filled image.
inline Ref<Image> make_image(int p_width, int p_height, bool p_mipmaps, Image::Format p_format) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, p_mipmaps, p_format);
	return image;
}

// An image holding exactly these bytes (level 0 and any levels).
inline Ref<Image> image_of(int p_width, int p_height, Image::Format p_format, const std::vector<int> &p_bytes, bool p_mipmaps = false) {
	PoolVector<uint8_t> data;
	for (int b : p_bytes) {
		data.push_back(uint8_t(b));
	}
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, p_mipmaps, p_format, data);
	return image;
}

// An image of 32-bit floats, four per pixel.
inline Ref<Image> image_of_floats(int p_width, int p_height, Image::Format p_format, const std::vector<float> &p_values) {
	std::vector<int> bytes(p_values.size() * 4);
	for (size_t i = 0; i < p_values.size(); i++) {
		uint8_t b[4];
		memcpy(b, &p_values[i], 4);
		for (int k = 0; k < 4; k++) {
			bytes[i * 4 + k] = b[k];
		}
	}
	return image_of(p_width, p_height, p_format, bytes);
}

inline std::vector<int> bytes_of(const Image &p_image) {
	PoolVector<uint8_t> data = p_image.get_data();
	std::vector<int> out;
	for (int i = 0; i < data.size(); i++) {
		out.push_back(data[i]);
	}
	return out;
}

// Bytes p_from to p_from + p_count of the image's buffer.
inline std::vector<int> bytes_of(const Image &p_image, int p_from, int p_count) {
	std::vector<int> all = bytes_of(p_image);
	return std::vector<int>(all.begin() + p_from, all.begin() + p_from + p_count);
}

inline std::vector<float> floats_of(const Image &p_image) {
	std::vector<int> bytes = bytes_of(p_image);
	std::vector<float> out(bytes.size() / 4);
	for (size_t i = 0; i < out.size(); i++) {
		uint8_t b[4] = { uint8_t(bytes[i * 4]), uint8_t(bytes[i * 4 + 1]), uint8_t(bytes[i * 4 + 2]), uint8_t(bytes[i * 4 + 3]) };
		memcpy(&out[i], b, 4);
	}
	return out;
}

// One pixel through get_pixel, locking around it.
inline Color pixel_of(Ref<Image> p_image, int p_x, int p_y) {
	p_image->lock();
	Color c = p_image->get_pixel(p_x, p_y);
	p_image->unlock();
	return c;
}

#endif // TESTS_CORE_IMAGE_HELPERS_H
