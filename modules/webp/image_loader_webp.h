#ifndef IMAGE_LOADER_WEBP_H
#define IMAGE_LOADER_WEBP_H

// WebP files through libwebp, and the lossy packed form ("WEBP" then a
// WebP stream) that resources and stream textures hold.

#include "core/io/image_loader.h"

class ImageLoaderWEBP : public ImageFormatLoader {
public:
	// Leaves the file open unless the stream's features can't be read.
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	// Sets Image's lossy packer and unpacker.
	ImageLoaderWEBP();
};

PoolVector<uint8_t> _webp_lossy_pack(const Ref<Image> &p_image, float p_quality);
Ref<Image> _webp_lossy_unpack(const PoolVector<uint8_t> &p_buffer);
// The encoder's quality factor for a quality from 0 to 1.
float _webp_quality_factor(float p_quality);

#endif // IMAGE_LOADER_WEBP_H
