#ifndef MODULES_REGEX_REGISTER_TYPES_H
#define MODULES_REGEX_REGISTER_TYPES_H

// The regex module: the regular-expression classes.
void register_regex_types();
void unregister_regex_types();

#endif // MODULES_REGEX_REGISTER_TYPES_H
