#include "scene/resources/texture.h"

Texture::Texture() {
}

Size2 Texture::get_size() const {
	return Size2(get_width(), get_height());
}
