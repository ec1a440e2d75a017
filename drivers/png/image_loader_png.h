#ifndef IMAGE_LOADER_PNG_H
#define IMAGE_LOADER_PNG_H

// PNG through libpng: files through the image loaders, whole files in
// memory through Image's memory-loader hook, and the lossless packed form
// ("PNG " then a PNG stream) that resources and stream textures hold.

#include "core/io/image_loader.h"

#include <png.h>

class ImageLoaderPNG : public ImageFormatLoader {
public:
	// Decodes the file from its position, then closes it (the object stays
	// the caller's) whatever the outcome. The flag and scale are unused.
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

	// The one decoder behind files and memory: p_source is handed to
	// p_read_func through libpng. On failure p_image is left untouched.
	static Error _load_image(void *p_source, png_rw_ptr p_read_func, Ref<Image> p_image);

	// The colour type and bytes per pixel a PNG of the image gets; formats
	// PNG doesn't hold are converted in place to RGBA8 when they use alpha,
	// else to RGB8. For copies only.
	static void _choose_layout(Ref<Image> &p_image, int &r_color_type, int &r_pixel_size);
	// Writes one 8-bit, non-interlaced stream of the first level through
	// p_write_func. False when libpng failed (it has reported on standard
	// error).
	static bool _write_stream(png_structp p_png, png_infop p_info, const uint8_t *p_pixels, int p_width, int p_height, int p_color_type, int p_pixel_size, png_rw_ptr p_write_func, void *p_target);

	// Sets Image's PNG memory loader and lossless packing hooks.
	ImageLoaderPNG();
};

#endif // IMAGE_LOADER_PNG_H
