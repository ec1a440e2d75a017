#ifndef IMAGE_LOADER_SVG_H
#define IMAGE_LOADER_SVG_H

// SVG drawings (and gzip-compressed ones) rasterised at a scale, by
// default at twice the size and halved, optionally recoloured by a table
// of colour pairs first.

#include "core/io/image_loader.h"
#include "modules/svg/svg_rasterizer.h"

class ImageLoaderSVG : public ImageFormatLoader {
	struct ReplaceColors {
		List<uint32_t> old_colors;
		List<uint32_t> new_colors;
	};
	static SVGRasterizer rasterizer;
	static ReplaceColors replace_colors;

	static void _convert_colors(SVGDocument *p_svg_image);
	static Error _create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors);

public:
	enum {
		// Largest raster side while drawing; halving keeps the image's own
		// limit.
		MAX_RASTER_SIDE = 32768,
		// Compressed files inflate to at most this.
		MAX_INFLATED = 64 * 1024 * 1024,
		// A raster's bytes must fit the image buffer's count.
		MAX_RASTER_BYTES = 0x7FFFFFFF,
	};

	// Pairs accumulate over calls; null clears them.
	static void set_convert_colors(Dictionary *p_replace_color = nullptr);
	static Error create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors);
	// For tests: bytes the shared rasteriser keeps between decodes.
	static size_t get_rasterizer_scratch();

	// Leaves the file open; never recolours.
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // IMAGE_LOADER_SVG_H
