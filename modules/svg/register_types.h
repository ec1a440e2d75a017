#ifndef MODULES_SVG_REGISTER_TYPES_H
#define MODULES_SVG_REGISTER_TYPES_H

// The svg module: the SVG image loader.
void register_svg_types();
void unregister_svg_types();

#endif // MODULES_SVG_REGISTER_TYPES_H
