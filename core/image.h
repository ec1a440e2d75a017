#ifndef IMAGE_H
#define IMAGE_H

// The in-memory bitmap: one picture in one of 37 pixel formats, optionally
// followed by its whole mipmap chain, packed level after level in one byte
// buffer that copies share until one of them writes.
//
// Codecs reach the class only through its static hooks, which their
// modules fill at start-up; a hook left empty means "no such codec".

#include "core/color.h"
#include "core/dvector.h"
#include "core/resource.h"

class Image;

typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_png, int p_size);

class Image : public Resource {
	ZVCLASS(Image, Resource);

public:
	// Pixel formats; 0 to 16 are uncompressed, the rest block-compressed.
	enum Format {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGBA5551,
		FORMAT_RF,
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH,
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,
		FORMAT_DXT3,
		FORMAT_DXT5,
		FORMAT_RGTC_R,
		FORMAT_RGTC_RG,
		FORMAT_BPTC_RGBA,
		FORMAT_BPTC_RGBF,
		FORMAT_BPTC_RGBFU,
		FORMAT_PVRTC2,
		FORMAT_PVRTC2A,
		FORMAT_PVRTC4,
		FORMAT_PVRTC4A,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_MAX
	};

	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384
	};

	// Decoders of whole PNG and JPEG files held in memory.
	static ImageMemLoadFunc _png_mem_loader_func;
	static ImageMemLoadFunc _jpg_mem_loader_func;
	// Decoders of the packed forms stored inside resources ("PNG " and
	// "WEBP" tagged); null when no codec installed one.
	static Ref<Image> (*lossless_unpacker)(const PoolVector<uint8_t> &p_buffer);
	static Ref<Image> (*lossy_unpacker)(const PoolVector<uint8_t> &p_buffer);

private:
	PoolVector<uint8_t>::Write write_lock;
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

	static int _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	bool _can_modify(Format p_format) const { return p_format <= FORMAT_RGBE9995; }
	void _copy_8bit_formats(Format p_format);
	// Fills each level after the first from the one before it.
	void _fill_mipmaps(int p_levels);

public:
	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Format get_format() const { return format; }
	bool has_mipmaps() const { return mipmaps; }
	// Shares the buffer; a write through either copy unshares it.
	PoolVector<uint8_t> get_data() const { return data; }
	bool empty() const { return data.size() == 0; }
	bool is_compressed() const { return format > FORMAT_RGBE9995; }

	// A zero-filled image; sides in 1 to 16384, else it reports and
	// leaves the image as it was.
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	// Adopts p_data (shared, not copied) when its size is exactly what the
	// format, size and mipmaps take; otherwise reports, image unchanged.
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Takes over the other image's format, size, mipmaps and buffer.
	void copy_internals_from(const Ref<Image> &p_image) {
		ERR_FAIL_COND(p_image.is_null());
		format = p_image->format;
		width = p_image->width;
		height = p_image->height;
		mipmaps = p_image->mipmaps;
		data = p_image->data;
	}
	// A new image sharing this one's buffer; no resource state is copied.
	Ref<Resource> duplicate(bool p_subresources = false) const override;

	// Builds the whole mipmap chain from level 0; uncompressed images only.
	Error generate_mipmaps();
	// Converts in place between uncompressed formats; levels are rebuilt
	// from the converted level 0.
	void convert(Format p_new_format);

	// Write access to the buffer for the pixel accessors, held until unlock.
	void lock();
	void unlock();
	// Pixels of level 0 of an uncompressed, locked image.
	Color get_pixel(int p_x, int p_y) const;
	void set_pixel(int p_x, int p_y, const Color &p_color);

	Image() {}
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Decodes PNG or JPEG bytes through the memory loaders; stays empty
	// when neither can.
	Image(const uint8_t *p_mem_png_jpg, int p_len = -1);
	~Image();
};

#endif // IMAGE_H
