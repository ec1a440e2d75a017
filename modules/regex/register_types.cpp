#include "modules/regex/register_types.h"

// Empty until the module's classes exist.

void register_regex_types() {
}

void unregister_regex_types() {
}
