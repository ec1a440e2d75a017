#include "modules/zvscript/test_parser_support.h"
