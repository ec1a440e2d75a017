#ifndef MODULES_VISUAL_SCRIPT_REGISTER_TYPES_H
#define MODULES_VISUAL_SCRIPT_REGISTER_TYPES_H

// The visual_script module: visual scripting.
void register_visual_script_types();
void unregister_visual_script_types();

#endif // MODULES_VISUAL_SCRIPT_REGISTER_TYPES_H
