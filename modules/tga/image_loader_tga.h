#ifndef IMAGE_LOADER_TGA_H
#define IMAGE_LOADER_TGA_H

// Truevision TGA: colour-mapped (24-bit map), true-colour (24 or 32 bits)
// and greyscale pictures, raw or run-length encoded, to RGBA8.

#include "core/io/image_loader.h"

class ImageLoaderTGA : public ImageFormatLoader {
public:
	enum tga_type_e {
		TGA_TYPE_NO_DATA = 0,
		TGA_TYPE_INDEXED = 1,
		TGA_TYPE_RGB = 2,
		TGA_TYPE_MONOCHROME = 3,
		TGA_TYPE_RLE_INDEXED = 9,
		TGA_TYPE_RLE_RGB = 10,
		TGA_TYPE_RLE_MONOCHROME = 11,
	};

	enum {
		// Refused above this side, before anything is allocated.
		MAX_SIDE = 16384,
	};

	// The 18-byte file header, field by field.
	struct tga_header_s {
		uint8_t id_length;
		uint8_t color_map_type;
		uint8_t image_type;
		uint16_t first_color_entry;
		uint16_t color_map_length;
		uint8_t color_map_depth;
		uint16_t x_origin;
		uint16_t y_origin;
		uint16_t image_width;
		uint16_t image_height;
		uint8_t pixel_depth;
		uint8_t image_descriptor;
	} __attribute__((packed));

	// Expands run-length packets into exactly p_dst_size bytes;
	// ERR_FILE_CORRUPT when a packet runs past the source or the image.
	static Error decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_compressed_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size);
	// p_buffer holds width x height pixels of p_header.pixel_depth bits;
	// p_palette holds p_palette_length entries of 3 bytes (blue, green, red).
	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, const tga_header_s &p_header, const uint8_t *p_palette, int p_palette_length, bool p_is_monochrome);

	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // IMAGE_LOADER_TGA_H
