#include "core/object.h"
#include <scene/resources/texture.h>
