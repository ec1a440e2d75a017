#include "modules/dds/texture_loader_dds.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "scene/resources/texture.h"

#include <cinttypes>

namespace {

enum {
	DDS_MAGIC = 0x20534444,
	DDSD_PITCH = 0x00000008,
	DDSD_LINEARSIZE = 0x00080000,
	DDSD_MIPMAPCOUNT = 0x00020000,
	DDPF_FOURCC = 0x00000004,
	DDPF_ALPHAPIXELS = 0x00000001,
	DDPF_INDEXED = 0x00000020,
	DDPF_RGB = 0x00000040,
};

enum DDSFormat {
	DDS_DXT1,
	DDS_DXT3,
	DDS_DXT5,
	DDS_BGRA8,
	DDS_BGR8,
	DDS_RGBA8,
	DDS_RGB8,
	DDS_BGR5A1,
	DDS_BGR565,
	DDS_BGR10A2,
	DDS_LUMINANCE,
	DDS_LUMINANCE_ALPHA,
	DDS_MAX
};

struct DDSFormatInfo {
	const char *name;
	bool compressed;
	bool palette;
	uint32_t divisor;
	uint32_t block_size;
	Image::Format format;
};

const DDSFormatInfo dds_format_info[DDS_MAX] = {
	{ "DXT1", true, false, 4, 8, Image::FORMAT_DXT1 },
	{ "DXT3", true, false, 4, 16, Image::FORMAT_DXT3 },
	{ "DXT5", true, false, 4, 16, Image::FORMAT_DXT5 },
	{ "BGRA8", false, false, 1, 4, Image::FORMAT_RGBA8 },
	{ "BGR8", false, false, 1, 3, Image::FORMAT_RGB8 },
	{ "RGBA8", false, false, 1, 4, Image::FORMAT_RGBA8 },
	{ "RGB8", false, false, 1, 3, Image::FORMAT_RGB8 },
	{ "BGR5A1", false, false, 1, 2, Image::FORMAT_RGBA8 },
	{ "BGR565", false, false, 1, 2, Image::FORMAT_RGB8 },
	{ "BGR10A2", false, false, 1, 4, Image::FORMAT_RGBA8 },
	{ "GRAYSCALE", false, false, 1, 1, Image::FORMAT_L8 },
	{ "GRAYSCALE_ALPHA", false, false, 1, 2, Image::FORMAT_LA8 },
};

uint32_t _fourcc(const char *p_text) {
	return uint32_t(uint8_t(p_text[0])) | (uint32_t(uint8_t(p_text[1])) << 8) | (uint32_t(uint8_t(p_text[2])) << 16) | (uint32_t(uint8_t(p_text[3])) << 24);
}

// The size of one level in the file.
uint64_t _level_size(const DDSFormatInfo &p_info, uint64_t p_w, uint64_t p_h) {
	if (p_info.compressed) {
		const uint64_t d = p_info.divisor;
		return (MAX(p_h, d) / d * MAX(p_w, d)) / d * p_info.block_size;
	}
	return p_w * p_h * p_info.block_size;
}

// Levels from w x h down to 1 x 1.
uint32_t _full_chain(uint32_t p_w, uint32_t p_h) {
	uint32_t levels = 1;
	while (p_w > 1 || p_h > 1) {
		p_w = MAX(p_w >> 1, 1u);
		p_h = MAX(p_h >> 1, 1u);
		levels++;
	}
	return levels;
}

// Converts p_pixels pixels in place; the buffer is big enough for the
// expanded layouts.
void _convert(DDSFormat p_format, uint8_t *p_data, uint64_t p_pixels) {
	switch (p_format) {
		case DDS_BGRA8:
			for (uint64_t i = 0; i < p_pixels; i++) {
				SWAP(p_data[i * 4 + 0], p_data[i * 4 + 2]);
			}
			break;
		case DDS_BGR8:
			for (uint64_t i = 0; i < p_pixels; i++) {
				SWAP(p_data[i * 3 + 0], p_data[i * 3 + 2]);
			}
			break;
		case DDS_BGR5A1:
			// Backwards: the 2-byte source and the 4-byte result share the
			// buffer.
			for (uint64_t i = p_pixels; i-- > 0;) {
				const uint16_t v = uint16_t(p_data[i * 2] | (p_data[i * 2 + 1] << 8));
				p_data[i * 4 + 0] = uint8_t(((v >> 10) & 0x1F) << 3);
				p_data[i * 4 + 1] = uint8_t(((v >> 5) & 0x1F) << 3);
				p_data[i * 4 + 2] = uint8_t((v & 0x1F) << 3);
				p_data[i * 4 + 3] = (v & 0x8000) ? 0xFF : 0;
			}
			break;
		case DDS_BGR565:
			for (uint64_t i = p_pixels; i-- > 0;) {
				const uint16_t v = uint16_t(p_data[i * 2] | (p_data[i * 2 + 1] << 8));
				p_data[i * 3 + 0] = uint8_t(((v >> 11) & 0x1F) << 3);
				p_data[i * 3 + 1] = uint8_t(((v >> 5) & 0x3F) << 2);
				p_data[i * 3 + 2] = uint8_t((v & 0x1F) << 3);
			}
			break;
		case DDS_BGR10A2:
			for (uint64_t i = 0; i < p_pixels; i++) {
				uint8_t *px = p_data + i * 4;
				const uint32_t v = uint32_t(px[0]) | (uint32_t(px[1]) << 8) | (uint32_t(px[2]) << 16) | (uint32_t(px[3]) << 24);
				px[0] = uint8_t((v >> 22) & 0xFF);
				px[1] = uint8_t((v >> 12) & 0xFF);
				px[2] = uint8_t((v >> 2) & 0xFF);
				px[3] = (v >> 30) == 3 ? 0xFF : uint8_t((v >> 24) & 0xC0);
			}
			break;
		default:
			break;
	}
}

} // namespace

RES ResourceFormatDDS::decode(FileAccess *f, const String &p_path, Error *r_error, uint32_t *r_flags) {
	*r_error = ERR_FILE_CORRUPT;

	const uint32_t magic = f->get_32();
	const uint32_t hsize = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t pitch = f->get_32();
	/* depth */ f->get_32();
	uint32_t mipmaps = f->get_32();
	for (int i = 0; i < 11; i++) {
		f->get_32();
	}
	/* pixel-format size */ f->get_32();
	const uint32_t format_flags = f->get_32();
	const uint32_t format_fourcc = f->get_32();
	const uint32_t format_rgb_bits = f->get_32();
	const uint32_t format_red_mask = f->get_32();
	const uint32_t format_green_mask = f->get_32();
	const uint32_t format_blue_mask = f->get_32();
	const uint32_t format_alpha_mask = f->get_32();
	for (int i = 0; i < 5; i++) {
		f->get_32();
	}
	while (f->get_position() < 128 && !f->eof_reached()) {
		f->get_8();
	}

	if (magic != DDS_MAGIC || hsize != 124 || !(flags & 0x1) || !(flags & 0x1000)) {
		ERR_EXPLAIN("Invalid or Unsupported DDS texture file: " + p_path);
		ERR_FAIL_V(RES());
	}

	DDSFormat dds_format = DDS_MAX;
	if ((format_flags & DDPF_FOURCC) && format_fourcc == _fourcc("DXT1")) {
		dds_format = DDS_DXT1;
	} else if ((format_flags & DDPF_FOURCC) && format_fourcc == _fourcc("DXT3")) {
		dds_format = DDS_DXT3;
	} else if ((format_flags & DDPF_FOURCC) && format_fourcc == _fourcc("DXT5")) {
		dds_format = DDS_DXT5;
	} else if ((format_flags & DDPF_FOURCC) && (format_fourcc == _fourcc("ATI1") || format_fourcc == _fourcc("ATI2"))) {
		// Recognised, but no image format holds them: unrecognised below.
	} else if ((format_flags & (DDPF_RGB | DDPF_ALPHAPIXELS)) == (DDPF_RGB | DDPF_ALPHAPIXELS)) {
		if (format_rgb_bits == 32 && format_red_mask == 0xff0000 && format_green_mask == 0xff00 && format_blue_mask == 0xff && format_alpha_mask == 0xff000000) {
			dds_format = DDS_BGRA8;
		} else if (format_rgb_bits == 32 && format_red_mask == 0xff && format_green_mask == 0xff00 && format_blue_mask == 0xff0000 && format_alpha_mask == 0xff000000) {
			dds_format = DDS_RGBA8;
		} else if (format_rgb_bits == 16 && format_red_mask == 0x00007c00 && format_green_mask == 0x000003e0 && format_blue_mask == 0x0000001f && format_alpha_mask == 0x00008000) {
			dds_format = DDS_BGR5A1;
		} else if (format_rgb_bits == 32 && format_red_mask == 0x3ff00000 && format_green_mask == 0xffc00 && format_blue_mask == 0x3ff && format_alpha_mask == 0xc0000000) {
			dds_format = DDS_BGR10A2;
		}
	} else if ((format_flags & (DDPF_RGB | DDPF_ALPHAPIXELS)) == DDPF_RGB) {
		if (format_rgb_bits == 24 && format_red_mask == 0xff0000 && format_green_mask == 0xff00 && format_blue_mask == 0xff) {
			dds_format = DDS_BGR8;
		} else if (format_rgb_bits == 24 && format_red_mask == 0xff && format_green_mask == 0xff00 && format_blue_mask == 0xff0000) {
			dds_format = DDS_RGB8;
		} else if (format_rgb_bits == 16 && format_red_mask == 0x0000f800 && format_green_mask == 0x000007e0 && format_blue_mask == 0x0000001f) {
			dds_format = DDS_BGR565;
		}
	}
	if (dds_format == DDS_MAX && !(format_flags & DDPF_FOURCC && (format_fourcc == _fourcc("ATI1") || format_fourcc == _fourcc("ATI2")))) {
		if ((format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 16 && format_red_mask == 0xff && format_green_mask == 0xff && format_blue_mask == 0xff && format_alpha_mask == 0xff00) {
			dds_format = DDS_LUMINANCE_ALPHA;
		} else if (!(format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 8 && format_red_mask == 0xff && format_green_mask == 0xff && format_blue_mask == 0xff) {
			dds_format = DDS_LUMINANCE;
		}
		// The 8-bit paletted layout has no row: it stays unrecognised.
	}

	if (dds_format == DDS_MAX) {
		OS::get_singleton()->print("unrecognized fourcc %x format_flags: %x - rgbbits %i - red_mask %x green mask %x blue mask %x alpha mask %x\n", format_fourcc, format_flags, format_rgb_bits, format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
		ERR_EXPLAIN("Unrecognized or Unsupported color layout in DDS: " + p_path);
		ERR_FAIL_V(RES());
	}

	// Checked before any size is computed or anything allocated.
	ERR_FAIL_COND_V(width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE, RES());

	if (!(flags & DDSD_MIPMAPCOUNT) || mipmaps == 0) {
		mipmaps = 1;
	}
	mipmaps = MIN(mipmaps, _full_chain(width, height));

	const DDSFormatInfo &info = dds_format_info[dds_format];
	uint32_t w = width;
	uint32_t h = height;
	// Level sizes as stored, for the chain checks below.
	uint64_t level_sizes[32];
	if (info.compressed) {
		const uint64_t size = _level_size(info, w, h);
		ERR_FAIL_COND_V(size != pitch, RES());
		ERR_FAIL_COND_V(!(flags & DDSD_LINEARSIZE), RES());
		for (uint32_t i = 0; i < mipmaps; i++) {
			if (i > 0) {
				w = MAX(w >> 1, 1u);
				h = MAX(h >> 1, 1u);
			}
			level_sizes[i] = _level_size(info, w, h);
		}
	} else {
		for (uint32_t i = 0; i < mipmaps; i++) {
			if (i > 0) {
				w = (w + 1) >> 1;
				h = (h + 1) >> 1;
			}
			level_sizes[i] = _level_size(info, w, h);
		}
	}
	uint64_t size = 0;
	for (uint32_t i = 0; i < mipmaps; i++) {
		size += level_sizes[i];
	}

	// The data must be there before a buffer is sized for it.
	const uint64_t len = f->get_len();
	ERR_FAIL_COND_V(len < 128 || len - 128 < size, RES());

	const int image_levels = Image::get_image_required_mipmaps(int(width), int(height), info.format) + 1;
	const int64_t image_size = Image::get_image_data_size(int(width), int(height), info.format, -1);
	// How many stored levels the image keeps and whether mipmaps are built
	// again from level 0.
	uint32_t keep = mipmaps;
	bool regenerate = false;
	if (mipmaps > 1) {
		if (info.compressed) {
			// A chain down to 1 x 1 ends in levels smaller than a block that
			// the image's chain doesn't hold; the levels before them match.
			uint64_t prefix = 0;
			for (int i = 0; i < image_levels && i < int(mipmaps); i++) {
				prefix += level_sizes[i];
			}
			if (int(mipmaps) >= image_levels && int64_t(prefix) == image_size) {
				keep = uint32_t(image_levels);
			} else {
				keep = 1;
			}
		} else {
			const uint64_t pixels = size / info.block_size;
			const int out_bpp = Image::get_format_pixel_size(info.format);
			if (int(mipmaps) != image_levels || int64_t(pixels * out_bpp) != image_size) {
				keep = 1;
				regenerate = true;
			}
		}
	}
	uint64_t read_size = 0;
	for (uint32_t i = 0; i < keep; i++) {
		read_size += level_sizes[i];
	}

	uint64_t buffer_size = read_size;
	if (dds_format == DDS_BGR565) {
		buffer_size = read_size * 3 / 2;
	} else if (dds_format == DDS_BGR5A1) {
		buffer_size = read_size * 2;
	}

	PoolVector<uint8_t> src_data;
	ERR_FAIL_COND_V(src_data.resize(int(buffer_size)) != OK, RES());
	{
		PoolVector<uint8_t>::Write wb = src_data.write();
		const int read = f->get_buffer(wb.ptr(), int(read_size));
		ERR_FAIL_COND_V(read != int(read_size), RES());
		if (!info.compressed) {
			_convert(dds_format, wb.ptr(), read_size / info.block_size);
		}
	}

	Ref<Image> img = memnew(Image(int(width), int(height), keep > 1, info.format, src_data));
	if (regenerate && !img->empty()) {
		img->generate_mipmaps();
	}
	ERR_FAIL_COND_V(img->empty(), RES());

	*r_flags = 7;
	*r_error = OK;
	return img;
}

RES ResourceFormatDDS::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	if (err != OK) {
		memdelete(f);
		ERR_EXPLAIN("Unable to open DDS texture file: " + p_path);
		ERR_FAIL_COND_V(err != OK, RES());
	}

	Error decode_error = ERR_FILE_CORRUPT;
	uint32_t flags = 0;
	Ref<Image> img = decode(f, p_path, &decode_error, &flags);
	memdelete(f);
	if (img.is_null()) {
		return RES();
	}

	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(img, flags);
	if (r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatDDS::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("dds");
}

bool ResourceFormatDDS::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatDDS::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "dds") {
		return "ImageTexture";
	}
	return "";
}
