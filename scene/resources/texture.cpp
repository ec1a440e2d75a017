#include "scene/resources/texture.h"

Texture::Texture() {
}
