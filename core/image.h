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
#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/type_info.h"

class Image;

// A whole encoded file in memory to a new image; null (PNG) or empty (JPEG)
// when the bytes don't decode. A length of -1 is for embedded pictures
// only: trusted bytes that end with the stream's own end.
typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_png, int p_size);
typedef Error (*SavePNGFunc)(const String &p_path, const Ref<Image> &p_img);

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

	// What get_format_name returns, by format.
	static const char *format_names[FORMAT_MAX];

	enum Interpolation {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
	};

	enum CompressMode {
		COMPRESS_S3TC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC,
		COMPRESS_ETC2,
	};

	enum CompressSource {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL,
	};

	enum AlphaMode {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND,
	};

	enum DetectChannels {
		DETECTED_L,
		DETECTED_LA,
		DETECTED_R,
		DETECTED_RG,
		DETECTED_RGB,
		DETECTED_RGBA,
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
	// The tagged encoded bytes of an image; empty when it can't be packed.
	static PoolVector<uint8_t> (*lossless_packer)(const Ref<Image> &p_image);
	static PoolVector<uint8_t> (*lossy_packer)(const Ref<Image> &p_image, float p_quality);
	static SavePNGFunc save_png_func;

	// Block codecs: each replaces the image's format and data in place. They
	// are plain pointers written once at start-up and never cleared.
	static void (*_image_compress_bc_func)(Image *, CompressSource p_source);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc1_func)(Image *, float p_lossy_quality);
	static void (*_image_compress_etc2_func)(Image *, float p_lossy_quality, CompressSource p_source);
	static void (*_image_decompress_bc)(Image *);
	static void (*_image_decompress_pvrtc)(Image *);
	static void (*_image_decompress_etc1)(Image *);
	static void (*_image_decompress_etc2)(Image *);

private:
	PoolVector<uint8_t>::Write write_lock;
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

	// Bytes of levels 0 to p_mipmaps (the whole chain when negative); the
	// count of levels after level 0 goes to r_mipmaps.
	static int64_t _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	void _get_mipmap_offset_and_size(int p_mipmap, int64_t &r_offset, int64_t &r_size, int &r_width, int &r_height) const;
	bool _can_modify(Format p_format) const { return p_format <= FORMAT_RGBE9995; }
	// Takes over a new image's contents unless building it failed.
	bool _take_over(const Ref<Image> &p_image);
	// Fills each level after the first from the one before it.
	Error _fill_mipmaps(int p_levels);
	// The blits and blends once their checks passed.
	void _copy_rect(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest, bool p_blend);

	// The script forms of the two create calls.
	void _create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) { create(p_width, p_height, p_use_mipmaps, p_format); }
	void _create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) { create(p_width, p_height, p_use_mipmaps, p_format, p_data); }

protected:
	static void _bind_methods();

public:
	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);

	// The format's name; an invalid format reports and gives "".
	static String get_format_name(Format p_format);
	// Bytes of a w x h image: p_mipmaps levels after the first, or the
	// whole chain for -1. Never wraps, even for the largest 16-byte images.
	static int64_t get_image_data_size(int p_width, int p_height, Format p_format, int p_mipmaps);
	// Levels after level 0 in a whole chain for that size and format.
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Vector2 get_size() const { return Vector2(width, height); }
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
	// Builds an RGB8 image (RGBA8 when a colour is magenta, which stands for
	// transparent) from XPM lines: header, colour table, pixel rows.
	void create(const char **p_xpm);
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

	// 0 without mipmaps, else the levels after level 0 of the whole chain.
	int get_mipmap_count() const;
	// Byte offset of a level from 0 to get_mipmap_count(); -1 (reported)
	// outside.
	int get_mipmap_offset(int p_mipmap) const;
	// Unchecked: levels past the stored ones are computed, not looked up.
	void get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_size) const;
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_offset, int &r_size, int &r_width, int &r_height) const;

	// --- Resizing and mipmaps (uncompressed images, unlocked) ---

	// The 8-bit formats filter bytes; the others filter their components as
	// floats. The mipmaps are rebuilt when the image had them.
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	// Rounds each side up to a power of two; with p_square both sides take
	// the larger of the two.
	void resize_to_po2(bool p_square = false);
	// Halves both sides (never below 1): drops level 0 when there are
	// mipmaps, else box-filters it.
	void shrink_x2();
	// Builds the whole mipmap chain from level 0; uncompressed images only.
	Error generate_mipmaps();
	void clear_mipmaps();
	// Converts in place between uncompressed formats; levels are rebuilt
	// from the converted level 0.
	void convert(Format p_new_format);

	// Write access to the buffer for the pixel accessors, held until unlock.
	void lock();
	void unlock();
	// Pixels of level 0 of an uncompressed, locked image.
	Color get_pixel(int p_x, int p_y) const;
	void set_pixel(int p_x, int p_y, const Color &p_color);

	// How level 0 uses alpha; compressed formats answer from the format.
	AlphaMode detect_alpha() const;
	// True when every pixel of level 0 has zero alpha.
	bool is_invisible() const;
	// The bounding box of level 0's pixels with alpha above 2 (LA8 and
	// RGBA8; the whole image for the other formats).
	Rect2 get_used_rect() const;
	// The fewest channels that hold level 0's content.
	DetectChannels get_detected_channels();

	// --- Editing (uncompressed images) ---

	// A width x height region from (x, y); parts past the right or bottom
	// edge come out zero.
	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);
	void flip_x();
	void flip_y();
	// Copies a region of p_src (same format) to p_dest. Destination pixel
	// p_dest + (i, j) receives source pixel p_src_rect.position + (i, j);
	// whatever falls outside either image is dropped.
	void blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	// As blit_rect, only where the mask (same size as p_src) has alpha.
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	// As blit_rect, laying the source over this image by its alpha.
	void blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	// Every pixel of level 0.
	void fill(const Color &p_color);
	// A new image of the region, with this image's format and mipmaps.
	Ref<Image> get_rect(const Rect2 &p_area) const;
	// RGBA8 only: colour times alpha, over 256.
	void premultiply_alpha();
	// RGB8 and RGBA8, every level: sRGB bytes to linear ones.
	void srgb_to_linear();
	// RGBA8 only: nearly transparent pixels take the colour of the nearest
	// visible pixel within 4, so filtering doesn't bleed dark borders.
	void fix_alpha_edges();
	// LA8 with the normal's Y in luminance and X in alpha.
	void normalmap_to_xy();
	// Twice the size through hq2x, in the same format.
	void expand_x2_hq2x();

	// --- Codecs and stored forms ---

	// Runs the mode's compressor; ERR_UNAVAILABLE (reported) when it is
	// missing. An unknown mode does nothing.
	Error compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality);
	// Runs the decompressor of the format's family; ERR_UNAVAILABLE, silent,
	// when there is none or the image isn't compressed.
	Error decompress();
	static void set_compress_bc_func(void (*p_compress_func)(Image *, CompressSource));

	// Decodes the file through the image loaders. The image must be held by
	// a Ref (made with memnew or instance()).
	Error load(const String &p_path);
	// ERR_UNAVAILABLE, silent, without a PNG saver.
	Error save_png(const String &p_path) const;
	// Decode a whole file held in the buffer; on failure the image stays.
	Error load_png_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const PoolVector<uint8_t> &p_array);

	// The form resources store: width, height, format name, mipmaps and the
	// (shared) data.
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

	Image() {}
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Decodes PNG or JPEG bytes through the memory loaders; stays empty
	// when neither can.
	Image(const uint8_t *p_mem_png_jpg, int p_len = -1);
	Image(const char **p_xpm);
	~Image();
};

VARIANT_ENUM_CAST(Image::Format)
VARIANT_ENUM_CAST(Image::Interpolation)
VARIANT_ENUM_CAST(Image::CompressMode)
VARIANT_ENUM_CAST(Image::CompressSource)
VARIANT_ENUM_CAST(Image::AlphaMode)

#endif // IMAGE_H
