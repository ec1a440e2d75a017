#ifndef TEXTURE_H
#define TEXTURE_H

// The base of every texture resource: a size in pixels and the pixels as an
// image.

#include "core/image.h"
#include "core/math/math_2d.h"
#include "core/resource.h"

class Texture : public Resource {
	ZVCLASS(Texture, Resource);

public:
	// Mirrors VisualServer's texture flags.
	enum Flags {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAG_ANISOTROPIC_FILTER = 8,
		FLAG_CONVERT_TO_LINEAR = 16,
		FLAG_MIRRORED_REPEAT = 32,
		FLAG_VIDEO_SURFACE = 4096,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual Size2 get_size() const;
	// Textures without a transparent format answer false.
	virtual bool has_alpha() const { return false; }
	// Textures with fixed sampling ignore flags and report none.
	virtual void set_flags(uint32_t p_flags) {}
	virtual uint32_t get_flags() const { return 0; }
	// A copy of the pixels; empty when the texture holds none.
	virtual Ref<Image> get_data() const { return Ref<Image>(); }

	Texture();
};

#endif // TEXTURE_H
