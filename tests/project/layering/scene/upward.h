#include "servers/visual_server.h"
#include "main/main.h"
# include "platform/x11/os_x11.h"
