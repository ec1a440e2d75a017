#ifndef TESTS_FUZZ_FONTS_H
#define TESTS_FUZZ_FONTS_H

// For the font targets: the core of fuzz_init with project settings, the
// font and texture classes, the dynamic-font list and the raster server
// over the test back end, which logs nothing here (font pages are
// visual-server textures), once per process, and one canvas item to draw
// into.

#include "core/rid.h"

void fuzz_init_fonts();

// The canvas item to draw into, emptied so that nothing piles up from one
// input to the next.
RID fuzz_fonts_clear();

#endif // TESTS_FUZZ_FONTS_H
