#ifndef LAYOUT_ENUMS_H
#define LAYOUT_ENUMS_H

// The layout enumerations shared by the core, the global constant table and
// the controls. Their values are published to scripts: never renumber.

enum Margin {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM
};

enum Corner {
	CORNER_TOP_LEFT,
	CORNER_TOP_RIGHT,
	CORNER_BOTTOM_RIGHT,
	CORNER_BOTTOM_LEFT
};

enum Orientation {
	HORIZONTAL,
	VERTICAL
};

enum HAlign {
	HALIGN_LEFT,
	HALIGN_CENTER,
	HALIGN_RIGHT
};

enum VAlign {
	VALIGN_TOP,
	VALIGN_CENTER,
	VALIGN_BOTTOM
};

#endif // LAYOUT_ENUMS_H
