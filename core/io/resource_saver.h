#ifndef RESOURCE_SAVER_H
#define RESOURCE_SAVER_H

// Writing resources: ResourceSaver picks the first registered format saver
// that takes the resource and the file's extension, and keeps the
// resource's path right around the save.

#include "core/resource.h"

// A format plug-in that writes resources.
class ResourceFormatSaver {
public:
	// Writes p_resource to p_path; the flags are ResourceSaver's, unchanged.
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) = 0;
	// Whether this saver can write the resource at all.
	virtual bool recognize(const RES &p_resource) const = 0;
	// Appends the extensions (without dot) it writes the resource under.
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const = 0;

	virtual ~ResourceFormatSaver() {}
};

typedef void (*ResourceSavedCallback)(const String &p_path);

// Static only. The registry is filled on the main thread at start-up and
// read without locks afterwards.
class ResourceSaver {
	enum {
		MAX_SAVERS = 64
	};

	static ResourceFormatSaver *saver[MAX_SAVERS];
	static int saver_count;
	static ResourceSavedCallback save_callback;

public:
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_TAKE_OVER_SUBRESOURCE_PATHS = 64,
	};

	// Tries every saver that takes the resource and lists the path's
	// extension (ignoring case), in registry order, until one succeeds.
	// ERR_FILE_UNRECOGNIZED when none matches, else the last failure.
	static Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	// Every saver's extensions for the resource, in registry order.
	static void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions);
	// Registers at the back, or at the front (asked first); not owned.
	static void add_resource_format_saver(ResourceFormatSaver *p_format_saver, bool p_at_front = false);
	// Takes a saver out of the registry before its owner deletes it; later
	// savers move up. An absent one is ignored.
	static void remove_resource_format_saver(ResourceFormatSaver *p_format_saver);
	// Called with the path after each successful save to a "res://" path.
	static void set_save_callback(ResourceSavedCallback p_callback);
};

#endif // RESOURCE_SAVER_H
