#include "servers/arvr/arvr_interface.h"
