#ifndef IMAGE_LOADER_HDR_H
#define IMAGE_LOADER_HDR_H

// Radiance RGBE pictures ("32-bit_rle_rgbe", rows from the top), flat or
// run-length encoded, to RGBE9995.

#include "core/io/image_loader.h"

class ImageLoaderHDR : public ImageFormatLoader {
public:
	enum {
		MAX_SIDE = 16384,
	};

	// Reads from the file's position and leaves it open.
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // IMAGE_LOADER_HDR_H
