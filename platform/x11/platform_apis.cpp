#include "platform/x11/platform_apis.h"

#include "platform/javascript/api/javascript_api.h"

void register_platform_apis() {
	register_javascript_api();
}

void unregister_platform_apis() {
	unregister_javascript_api();
}
