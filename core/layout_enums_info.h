#ifndef LAYOUT_ENUMS_INFO_H
#define LAYOUT_ENUMS_INFO_H

// How method binding describes the layout enumerations. Kept apart from
// layout_enums.h, which the variant header includes: this one needs the
// variant's own type info.

#include "core/layout_enums.h"
#include "core/type_info.h"

VARIANT_ENUM_CAST(Margin)
VARIANT_ENUM_CAST(Corner)
VARIANT_ENUM_CAST(Orientation)
VARIANT_ENUM_CAST(HAlign)
VARIANT_ENUM_CAST(VAlign)

#endif // LAYOUT_ENUMS_INFO_H
