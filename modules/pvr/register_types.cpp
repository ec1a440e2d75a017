#include "modules/pvr/register_types.h"

#include "modules/pvr/texture_loader_pvr.h"

static ResourceFormatPVR *resource_loader_pvr = nullptr;

void register_pvr_types() {
	resource_loader_pvr = memnew(ResourceFormatPVR);
	ResourceLoader::add_resource_format_loader(resource_loader_pvr);
}

void unregister_pvr_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_pvr);
	memdelete(resource_loader_pvr);
	resource_loader_pvr = nullptr;
}
