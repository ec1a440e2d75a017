#include "core/ustring.h"
#include "../../scene/main/node.h"
