#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "core/io/resource_saver.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

// Each plug-in leaves its table before it is deleted, so no load or save
// can reach a freed one. Image's hooks stay set: they are static functions.
static ImageLoaderPNG *image_loader_png = nullptr;
static ResourceSaverPNG *resource_saver_png = nullptr;

void register_core_driver_types() {
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);

	resource_saver_png = memnew(ResourceSaverPNG);
	ResourceSaver::add_resource_format_saver(resource_saver_png);
}

void unregister_core_driver_types() {
	if (image_loader_png) {
		ImageLoader::remove_image_format_loader(image_loader_png);
		memdelete(image_loader_png);
		image_loader_png = nullptr;
	}
	if (resource_saver_png) {
		ResourceSaver::remove_resource_format_saver(resource_saver_png);
		memdelete(resource_saver_png);
		resource_saver_png = nullptr;
	}
}

// This system has no second-stage drivers.

void register_driver_types() {
}

void unregister_driver_types() {
}
