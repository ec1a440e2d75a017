#ifndef TEXTURE_H
#define TEXTURE_H

// The base of every texture resource: a size in pixels and the pixels as an
// image.

#include "core/image.h"
#include "core/resource.h"

class Texture : public Resource {
	ZVCLASS(Texture, Resource);

public:
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	// A copy of the pixels; empty when the texture holds none.
	virtual Ref<Image> get_data() const { return Ref<Image>(); }

	Texture();
};

#endif // TEXTURE_H
