#ifndef IMAGE_LOADER_JPEGD_H
#define IMAGE_LOADER_JPEGD_H

// JPEG files and JPEG bytes in memory: grey pictures load as L8, colour
// ones as RGBA8 with opaque alpha.

#include "core/io/image_loader.h"

class ImageLoaderJPG : public ImageFormatLoader {
public:
	// Reads the whole file, closes it (unless it is empty) and decodes.
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	// Sets Image's JPEG memory loader.
	ImageLoaderJPG();
};

// ERR_CANT_OPEN when the bytes are not a readable JPEG stream,
// ERR_FILE_CORRUPT when the frame fails to decode; p_image is then left
// untouched.
Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len);

#endif // IMAGE_LOADER_JPEGD_H
