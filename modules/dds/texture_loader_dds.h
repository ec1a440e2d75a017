#ifndef TEXTURE_LOADER_DDS_H
#define TEXTURE_LOADER_DDS_H

// DirectDraw Surface files as textures: DXT1/3/5 stay compressed, the
// uncompressed layouts turn into the engine's byte order.

#include "core/image.h"
#include "core/io/resource_loader.h"

class FileAccess;

class ResourceFormatDDS : public ResourceFormatLoader {
public:
	enum {
		MAX_SIDE = 16384,
	};

	// The picture (an Image) of a DDS file and the texture flags it gets.
	// r_error as load reports it; ERR_FILE_CORRUPT for anything refused.
	static RES decode(FileAccess *f, const String &p_path, Error *r_error, uint32_t *r_flags);

	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // TEXTURE_LOADER_DDS_H
