#ifndef SCENE_RESOURCES_DYNAMIC_FONT_H
#define SCENE_RESOURCES_DYNAMIC_FONT_H

// Dynamic fonts: fonts rendered from outline font data at any size. The
// process-wide oversampling factor scales their rendering size so that a
// stretched root still shows sharp text.

#include "core/resource.h"

class DynamicFontAtSize : public Reference {
	ZVCLASS(DynamicFontAtSize, Reference);

public:
	// Set by the scene tree from the window and root sizes; 1.0 at start.
	static float font_oversampling;
};

class DynamicFont : public Resource {
	ZVCLASS(DynamicFont, Resource);

public:
	// Brings every dynamic font whose oversampling differs from the current
	// factor up to date.
	static void update_oversampling();
};

#endif // SCENE_RESOURCES_DYNAMIC_FONT_H
