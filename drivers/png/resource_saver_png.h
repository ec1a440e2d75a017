#ifndef RESOURCE_SAVER_PNG_H
#define RESOURCE_SAVER_PNG_H

// Writes image textures, and images through Image::save_png, as plain PNG
// files of their first level.

#include "core/io/resource_saver.h"

class Image;

class ResourceSaverPNG : public ResourceFormatSaver {
public:
	// Writes the first level of p_img to p_path through a temporary file
	// beside it, so a failed save leaves the old file as it was.
	static Error save_image(const String &p_path, const Ref<Image> &p_img);

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// Only image textures.
	bool recognize(const RES &p_resource) const override;
	// "png" for any texture.
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	// Sets Image's PNG saving hook.
	ResourceSaverPNG();
};

#endif // RESOURCE_SAVER_PNG_H
