#ifndef TEXTURE_LOADER_PVR_H
#define TEXTURE_LOADER_PVR_H

// Legacy PowerVR texture files (version 2, "PVR!") as textures, and the
// PVRTC software decoder behind Image's decompression hook.

#include "core/image.h"
#include "core/io/resource_loader.h"

class FileAccess;

class ResourceFormatPVR : public ResourceFormatLoader {
public:
	enum {
		MAX_SIDE = 16384,
	};

	// The picture (an Image) of a PVR file and the texture flags it gets;
	// null on failure, with r_error as load reports it.
	static RES decode(FileAccess *f, Error *r_error, uint32_t *r_flags);

	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	// Installs the PVRTC hooks; deleting the loader leaves them set.
	ResourceFormatPVR();
};

struct PVRTCBlock {
	uint32_t data[2];
};

// Morton index of block (x, y) in a grid of p_width x p_height blocks;
// reports and answers 0 outside the grid or for sides that are not powers
// of two.
uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x);
void unpack_block_colors(const PVRTCBlock *p_block, int r_colors[2][4]);
void unpack_modulations(const PVRTCBlock *p_block, int p_two_bpp, int r_values[8][16], int r_modes[8][16], int p_start_x, int p_start_y);
void interpolate_colors(const int p_p[4], const int p_q[4], const int p_r[4], const int p_s[4], bool p_two_bpp, int p_x, int p_y, int r_result[4]);
void get_modulation_value(int p_x, int p_y, int p_two_bpp, const int p_values[8][16], const int p_modes[8][16], int *r_mod, int *r_punch_through);
// One level of p_width x p_height pixels to RGBA8 at p_dst. The caller
// guarantees power-of-two block counts and enough blocks.
void decompress_pvrtc(const PVRTCBlock *p_comp_img, bool p_two_bpp, int p_width, int p_height, uint8_t *p_dst);

// The hooks.
void _pvrtc_decompress(Image *p_img);
void _compress_pvrtc4(Image *p_img);

#endif // TEXTURE_LOADER_PVR_H
