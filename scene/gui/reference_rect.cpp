#include "scene/gui/reference_rect.h"
