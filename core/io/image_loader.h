#ifndef IMAGE_LOADER_H
#define IMAGE_LOADER_H

// Image files are decoded by format loaders that register at start-up; the
// registry hands a file to the first loader whose extensions match the
// path's, in registration order.

#include "core/image.h"
#include "core/list.h"
#include "core/ustring.h"

class FileAccess;

// A decoder of one image file format. Not an Object: whoever creates it
// owns it, and takes it out of the registry before deleting it.
class ImageFormatLoader {
public:
	// Decodes the file from its current position into p_image (through
	// Image::create). ERR_FILE_UNRECOGNIZED hands the file on to the next
	// loader as this one left it.
	virtual Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) = 0;
	// Appends the extensions, lower case, without the dot.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// Whether the loader lists the extension, ignoring case.
	bool recognize(const String &p_extension) const;

	virtual ~ImageFormatLoader() {}
};

// Static only. Filled on the main thread while the engine starts, read
// without locks afterwards.
class ImageLoader {
	enum {
		MAX_LOADERS = 8
	};

	static ImageFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	static void get_recognized_extensions(List<String> *p_extensions);
	static bool recognize(const String &p_extension);
	// Decodes p_path, or p_fileaccess when given, into p_image. The registry
	// closes and deletes only a file it opened itself.
	static Error load_image(String p_file, Ref<Image> p_image, FileAccess *p_fileaccess = nullptr, bool p_force_linear = false, float p_scale = 1.0);

	static void add_image_format_loader(ImageFormatLoader *p_loader);
	// Takes a loader out before its owner deletes it; the rest keep their
	// order. An absent one is ignored.
	static void remove_image_format_loader(ImageFormatLoader *p_loader);

	// For tests and diagnostics: the registered loaders in order.
	static int get_loader_count() { return loader_count; }
	static ImageFormatLoader *get_loader(int p_index);
};

#endif // IMAGE_LOADER_H
