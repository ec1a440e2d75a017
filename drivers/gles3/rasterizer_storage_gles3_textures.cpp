#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

#include <cstring>

// --- Format table ---

namespace {

struct FormatRow {
	GLenum internal_format;
	GLenum srgb_internal_format; // 0: no sRGB variant
	GLenum format;
	GLenum type;
	bool compressed;
};

// By Image::Format; "needs" is checked in _format_supported.
const FormatRow format_table[Image::FORMAT_MAX] = {
	{ GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, false }, // L8
	{ GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, false }, // LA8
	{ GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, false }, // R8
	{ GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, false }, // RG8
	{ GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, false }, // RGB8
	{ GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false }, // RGBA8
	{ GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false }, // RGBA4444
	{ GL_RGB5_A1, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false }, // RGBA5551
	{ GL_R32F, 0, GL_RED, GL_FLOAT, false }, // RF
	{ GL_RG32F, 0, GL_RG, GL_FLOAT, false }, // RGF
	{ GL_RGB32F, 0, GL_RGB, GL_FLOAT, false }, // RGBF
	{ GL_RGBA32F, 0, GL_RGBA, GL_FLOAT, false }, // RGBAF
	{ GL_R32F, 0, GL_RED, GL_HALF_FLOAT, false }, // RH
	{ GL_RG32F, 0, GL_RG, GL_HALF_FLOAT, false }, // RGH
	{ GL_RGB32F, 0, GL_RGB, GL_HALF_FLOAT, false }, // RGBH
	{ GL_RGBA32F, 0, GL_RGBA, GL_HALF_FLOAT, false }, // RGBAH
	{ GL_RGB9_E5, 0, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, false }, // RGBE9995
	{ GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // DXT1
	{ GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // DXT3
	{ GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // DXT5
	{ GL_COMPRESSED_RED_RGTC1, 0, GL_RGBA, GL_UNSIGNED_BYTE, true }, // RGTC_R
	{ GL_COMPRESSED_RG_RGTC2, 0, GL_RGBA, GL_UNSIGNED_BYTE, true }, // RGTC_RG
	{ GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, GL_RGBA, GL_UNSIGNED_BYTE, true }, // BPTC_RGBA
	{ GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, GL_RGB, GL_FLOAT, true }, // BPTC_RGBF
	{ GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, GL_RGB, GL_FLOAT, true }, // BPTC_RGBFU
	{ GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // PVRTC2
	{ GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // PVRTC2A
	{ GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // PVRTC4
	{ GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true }, // PVRTC4A
	{ GL_ETC1_RGB8_OES, 0, GL_RGBA, GL_UNSIGNED_BYTE, true }, // ETC
	{ GL_COMPRESSED_R11_EAC, 0, GL_RED, GL_UNSIGNED_BYTE, true }, // ETC2_R11
	{ GL_COMPRESSED_SIGNED_R11_EAC, 0, GL_RED, GL_UNSIGNED_BYTE, true }, // ETC2_R11S
	{ GL_COMPRESSED_RG11_EAC, 0, GL_RG, GL_UNSIGNED_BYTE, true }, // ETC2_RG11
	{ GL_COMPRESSED_SIGNED_RG11_EAC, 0, GL_RG, GL_UNSIGNED_BYTE, true }, // ETC2_RG11S
	{ GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2, GL_RGB, GL_UNSIGNED_BYTE, true }, // ETC2_RGB8
	{ GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE, true }, // ETC2_RGBA8
	{ GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_RGBA, GL_UNSIGNED_BYTE, true }, // ETC2_RGB8A1
};

const GLenum cube_side_enum[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// Byte offsets and sizes of an image's levels, in the layout Image stores
// them: each level halved down to the format's smallest block.
struct LevelLayout {
	int offset;
	int size;
};

Vector<LevelLayout> _level_layout(int p_width, int p_height, Image::Format p_format, int p_levels) {
	// Image's own sizes: the data through level i ends where level i + 1 starts.
	Vector<LevelLayout> layout;
	int offset = 0;
	for (int i = 0; i < p_levels; i++) {
		int end = int(Image::get_image_data_size(p_width, p_height, p_format, i));
		layout.push_back({ offset, end - offset });
		offset = end;
	}
	return layout;
}

// Levels an image holds: 1 without mipmaps, else down to the smallest block.
int _image_level_count(const Ref<Image> &p_image) {
	if (!p_image->has_mipmaps()) {
		return 1;
	}
	int min_w = 1, min_h = 1;
	Image::get_format_min_pixel_size(p_image->get_format(), min_w, min_h);
	int w = p_image->get_width(), h = p_image->get_height(), levels = 1;
	while (!(w == min_w && h == min_h)) {
		w = MAX(w / 2, min_w);
		h = MAX(h / 2, min_h);
		levels++;
	}
	return levels;
}

// A copy of an 8-bit image with its chain built by box-halving. llvmpipe
// compiles a shader on the first glGenerateMipmap (~100 ms of start-up);
// halving bytes here costs about as much as that call on later textures.
Ref<Image> _with_mipmaps(const Ref<Image> &p_image) {
	Ref<Image> copy = p_image->duplicate();
	if (copy->generate_mipmaps() != OK) {
		return p_image;
	}
	return copy;
}

int _total_size(const Vector<LevelLayout> &p_layout) {
	return p_layout.empty() ? 0 : p_layout[p_layout.size() - 1].offset + p_layout[p_layout.size() - 1].size;
}

} // namespace

static bool _format_supported(const RasterizerStorageGLES3::Config &p_config, Image::Format p_format) {
	switch (p_format) {
		case Image::FORMAT_DXT1:
		case Image::FORMAT_DXT3:
		case Image::FORMAT_DXT5:
			return p_config.s3tc_supported;
		case Image::FORMAT_RGTC_R:
		case Image::FORMAT_RGTC_RG:
			return p_config.rgtc_supported;
		case Image::FORMAT_BPTC_RGBA:
		case Image::FORMAT_BPTC_RGBF:
		case Image::FORMAT_BPTC_RGBFU:
			return p_config.bptc_supported;
		case Image::FORMAT_PVRTC2:
		case Image::FORMAT_PVRTC2A:
		case Image::FORMAT_PVRTC4:
		case Image::FORMAT_PVRTC4A:
			return p_config.pvrtc_supported;
		case Image::FORMAT_ETC:
			return p_config.etc_supported;
		default:
			return p_format < Image::FORMAT_ETC2_R11 || p_config.etc2_supported;
	}
}

Ref<Image> RasterizerStorageGLES3::_get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, GLFormat &r_gl) const {
	r_gl.compressed = false;
	r_gl.srgb = false;
	if (p_format < 0 || p_format >= Image::FORMAT_MAX) {
		ERR_FAIL_V(Ref<Image>());
	}
	const bool want_srgb = config.srgb_decode_supported || (p_flags & VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR);
	const FormatRow &row = format_table[p_format];
	if (_format_supported(config, p_format)) {
		r_gl.internal_format = (row.srgb_internal_format && want_srgb) ? row.srgb_internal_format : row.internal_format;
		r_gl.format = row.format;
		r_gl.type = row.type;
		r_gl.compressed = row.compressed;
		r_gl.srgb = row.srgb_internal_format != 0;
		return p_image;
	}

	// The context can't sample this format: upload an RGBA8 decoding of a
	// copy, never touching the caller's image.
	r_gl.format = GL_RGBA;
	r_gl.internal_format = want_srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
	r_gl.type = GL_UNSIGNED_BYTE;
	r_gl.srgb = true;
	if (p_image.is_null()) {
		return p_image;
	}
	Ref<Image> image = p_image->duplicate();
	image->decompress();
	ERR_FAIL_COND_V(image->is_compressed(), image);
	image->convert(Image::FORMAT_RGBA8);
	return image;
}

// Whether an upload of one level should get its chain from the CPU: the
// flags want mipmaps and the image is one Image can halve as bytes. Cube
// maps still let GL build theirs once the sixth side is there, and so do
// sRGB textures sampled with decoding, whose levels GL averages in linear
// light; without decoding GL averages the bytes, as Image does.
static bool _wants_generated_mipmaps(const RasterizerStorageGLES3::Texture *p_texture, bool p_decoded_srgb, const Ref<Image> &p_image) {
	if (!(p_texture->flags & VisualServer::TEXTURE_FLAG_MIPMAPS) || p_texture->ignore_mipmaps) {
		return false;
	}
	if (p_texture->target != GL_TEXTURE_2D || p_decoded_srgb) {
		return false;
	}
	return !p_image->empty() && p_image->get_format() <= Image::FORMAT_RGBA8;
}

// --- Records ---

RasterizerStorageGLES3::Texture::~Texture() {
	if (tex_id != 0) {
		glDeleteTextures(1, &tex_id);
	}
	for (Set<Texture *>::Element *E = proxy_owners.front(); E; E = E->next()) {
		E->get()->proxy = nullptr;
	}
	if (proxy) {
		proxy->proxy_owners.erase(this);
	}
}

RID RasterizerStorageGLES3::texture_create() {
	Texture *texture = memnew(Texture);
	texture->target = GL_TEXTURE_2D;
	glGenTextures(1, &texture->tex_id);
	return texture_owner.create_rid(texture);
}

void RasterizerStorageGLES3::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	if (p_flags & VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING) {
		p_flags &= ~VisualServer::TEXTURE_FLAG_MIPMAPS;
	}
	texture->stored_cube_sides = 0;
	texture->width = p_width;
	texture->height = p_height;
	texture->flags = p_flags;
	texture->format = p_format;
	texture->target = (p_flags & VisualServer::TEXTURE_FLAG_CUBEMAP) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

	GLFormat gl;
	_get_gl_image_and_format(Ref<Image>(), p_format, p_flags, gl);
	texture->gl_format_cache = gl.format;
	texture->gl_internal_format_cache = gl.internal_format;
	texture->gl_type_cache = gl.type;
	texture->compressed = gl.compressed;
	texture->srgb = gl.srgb;
	texture->data_size = 0;
	texture->mipmaps = 1;
	texture->alloc_width = p_width;
	texture->alloc_height = p_height;

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	if (p_flags & VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING) {
		glTexImage2D(texture->target, 0, gl.internal_format, p_width, p_height, 0, gl.format, gl.type, nullptr);
	}
	texture->active = true;
}

// --- Sampling parameters ---

void RasterizerStorageGLES3::_texture_apply_wrap(Texture *texture, uint32_t p_flags) {
	bool repeat = p_flags & (VisualServer::TEXTURE_FLAG_REPEAT | VisualServer::TEXTURE_FLAG_MIRRORED_REPEAT);
	if (repeat && texture->target != GL_TEXTURE_CUBE_MAP) {
		GLenum wrap = (p_flags & VisualServer::TEXTURE_FLAG_MIRRORED_REPEAT) ? GL_MIRRORED_REPEAT : GL_REPEAT;
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
	} else {
		glTexParameteri(texture->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(texture->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
}

void RasterizerStorageGLES3::_texture_apply_min_filter(Texture *texture, uint32_t p_flags) {
	GLenum filter;
	if ((p_flags & VisualServer::TEXTURE_FLAG_MIPMAPS) && !texture->ignore_mipmaps) {
		filter = config.use_fast_texture_filter ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
	} else {
		filter = (p_flags & VisualServer::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST;
	}
	glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, filter);
}

void RasterizerStorageGLES3::_texture_apply_srgb(Texture *texture, uint32_t p_flags) {
	if (!config.srgb_decode_supported || !texture->srgb) {
		return;
	}
	bool decode = p_flags & VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR;
	glTexParameteri(texture->target, GL_TEXTURE_SRGB_DECODE_EXT, decode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
	texture->using_srgb = decode;
}

void RasterizerStorageGLES3::_texture_apply_mag_filter(Texture *texture, uint32_t p_flags) {
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, (p_flags & VisualServer::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
}

void RasterizerStorageGLES3::_texture_apply_anisotropy(Texture *texture, uint32_t p_flags) {
	if (!config.use_anisotropic_filter) {
		return;
	}
	float level = (p_flags & VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER) ? config.anisotropic_level : 1.0f;
	glTexParameterf(texture->target, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
}

// --- Upload ---

void RasterizerStorageGLES3::texture_set_data(RID p_texture, const Ref<Image> &p_image, VisualServer::CubeMapSide p_cube_side) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(!texture->active);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(p_image.is_null());
	ERR_FAIL_COND(texture->format != p_image->get_format());
	ERR_FAIL_INDEX(p_cube_side, 6);

	GLFormat gl;
	Ref<Image> img = _get_gl_image_and_format(p_image, p_image->get_format(), texture->flags, gl);
	if (img.is_null() || img->is_compressed() != gl.compressed) {
		// The format needed a decoder that isn't there: change nothing.
		ERR_PRINT("Can't upload a texture in a compressed format that this GPU can't sample and that can't be decompressed.");
		return;
	}
	if (config.keep_original_textures && !(texture->flags & VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING)) {
		texture->images[p_cube_side] = p_image;
	}
	const bool streaming = texture->flags & VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING;
	if (config.shrink_textures_x2 && !streaming && (p_image->has_mipmaps() || !p_image->is_compressed())) {
		// Half of the reported size at every upload: halving the stored size
		// again would shrink each re-upload further and give cube sides
		// different sizes.
		const int half_w = MAX(1, texture->width / 2), half_h = MAX(1, texture->height / 2);
		if (img == p_image) {
			img = img->duplicate();
		}
		if (img->get_width() / 2 == half_w && img->get_height() / 2 == half_h) {
			img->shrink_x2();
		} else if (img->get_format() <= Image::FORMAT_RGBA8) {
			img->resize(half_w, half_h, Image::INTERPOLATE_BILINEAR);
		}
	}
	const GLenum upload_target = texture->target == GL_TEXTURE_CUBE_MAP ? cube_side_enum[p_cube_side] : GL_TEXTURE_2D;
	texture->data_size = img->get_data().size();

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	texture->ignore_mipmaps = gl.compressed && !img->has_mipmaps();
	_texture_apply_min_filter(texture, texture->flags);
	_texture_apply_srgb(texture, texture->flags);
	_texture_apply_mag_filter(texture, texture->flags);
	_texture_apply_wrap(texture, texture->flags);
	const bool la = texture->format == Image::FORMAT_LA8;
	const bool l = texture->format == Image::FORMAT_L8;
	const GLint swizzle[4] = { GL_RED, (l || la) ? GL_RED : GL_GREEN, (l || la) ? GL_RED : GL_BLUE, l ? GL_ONE : (la ? GL_GREEN : GL_ALPHA) };
	glTexParameteriv(texture->target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
	_texture_apply_anisotropy(texture, texture->flags);

	int levels = (texture->flags & VisualServer::TEXTURE_FLAG_MIPMAPS) ? _image_level_count(img) : 1;
	// The counted memory and the levels read back stay those of the image
	// given, as when GL made the rest of the chain.
	const int given_levels = levels;
	const bool srgb_storage = gl.internal_format == GL_SRGB8 || gl.internal_format == GL_SRGB8_ALPHA8;
	const bool decoded_srgb = srgb_storage && (!config.srgb_decode_supported || (texture->flags & VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR));
	if (levels == 1 && !streaming && _wants_generated_mipmaps(texture, decoded_srgb, img)) {
		img = _with_mipmaps(img);
		levels = _image_level_count(img);
	}
	Vector<LevelLayout> layout = _level_layout(img->get_width(), img->get_height(), img->get_format(), levels);
	PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read read = data.read();
	int w = img->get_width(), h = img->get_height(), sum = 0;
	for (int i = 0; i < levels; i++) {
		const LevelLayout &level = layout[i];
		if (level.offset + level.size > data.size()) {
			levels = i; // a short buffer: upload only whole levels
			break;
		}
		if (gl.compressed) {
			glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
			glCompressedTexImage2D(upload_target, i, gl.internal_format, w, h, 0, level.size, &read[level.offset]);
		} else {
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			if (streaming) {
				glTexSubImage2D(upload_target, i, 0, 0, w, h, gl.format, gl.type, &read[level.offset]);
			} else {
				glTexImage2D(upload_target, i, gl.internal_format, w, h, 0, gl.format, gl.type, &read[level.offset]);
			}
		}
		if (i < given_levels) {
			sum += level.size;
		}
		w = MAX(1, w / 2);
		h = MAX(1, h / 2);
	}

	info.texture_mem -= texture->total_data_size;
	info.texture_mem += sum;
	texture->total_data_size = sum;
	texture->alloc_width = img->get_width();
	texture->alloc_height = img->get_height();
	texture->stored_cube_sides |= (1 << p_cube_side);
	if (levels == 1 && (texture->flags & VisualServer::TEXTURE_FLAG_MIPMAPS) && !texture->ignore_mipmaps) {
		if (texture->target != GL_TEXTURE_CUBE_MAP || texture->stored_cube_sides == 63) {
			glGenerateMipmap(texture->target);
		}
	} else if (levels > 1) {
		glTexParameteri(texture->target, GL_TEXTURE_BASE_LEVEL, 0);
		glTexParameteri(texture->target, GL_TEXTURE_MAX_LEVEL, levels - 1);
	}
	texture->mipmaps = MIN(levels, given_levels);
}

// --- Read-back ---

Ref<Image> RasterizerStorageGLES3::texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, Ref<Image>());
	ERR_FAIL_COND_V(!texture->active, Ref<Image>());
	ERR_FAIL_COND_V(texture->data_size == 0 && !texture->render_target, Ref<Image>());
	ERR_FAIL_INDEX_V(p_cube_side, 6, Ref<Image>());
	if (texture->images[p_cube_side].is_valid()) {
		return texture->images[p_cube_side];
	}

	// Read in the layout of what GL stores: RGBA8 for a texture whose
	// compressed format fell back, and for 10-bit render targets.
	const bool packed_10bit = texture->gl_internal_format_cache == GL_RGB10_A2;
	const bool fell_back = Image::Format(texture->format) > Image::FORMAT_RGBE9995 && !texture->compressed;
	Image::Format read_format = (packed_10bit || fell_back) ? Image::FORMAT_RGBA8 : texture->format;
	const int levels = MAX(1, texture->mipmaps);
	const GLenum read_target = texture->target == GL_TEXTURE_CUBE_MAP ? cube_side_enum[p_cube_side] : GL_TEXTURE_2D;
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	// GL writes the level's real size, whatever the record says: size the
	// buffer from what is stored, so a side of another size can't overrun it.
	GLint width = 0, height = 0;
	glGetTexLevelParameteriv(read_target, 0, GL_TEXTURE_WIDTH, &width);
	glGetTexLevelParameteriv(read_target, 0, GL_TEXTURE_HEIGHT, &height);
	if (width <= 0 || height <= 0) {
		glBindTexture(texture->target, 0);
		ERR_FAIL_V(Ref<Image>());
	}
	Vector<LevelLayout> layout = _level_layout(width, height, read_format, levels);
	const int expected = _total_size(layout);
	PoolVector<uint8_t> data;
	data.resize(expected);
	{
		PoolVector<uint8_t>::Write write = data.write();
		memset(write.ptr(), 0, expected);
		glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
		for (int i = 0; i < levels; i++) {
			uint8_t *dst = write.ptr() + layout[i].offset;
			if (texture->compressed) {
				glPixelStorei(GL_PACK_ALIGNMENT, 4);
				glGetCompressedTexImage(read_target, i, dst);
			} else if (fell_back) {
				glPixelStorei(GL_PACK_ALIGNMENT, 1);
				glGetTexImage(read_target, i, GL_RGBA, GL_UNSIGNED_BYTE, dst);
			} else {
				glPixelStorei(GL_PACK_ALIGNMENT, 1);
				glGetTexImage(read_target, i, texture->gl_format_cache, texture->gl_type_cache, dst);
			}
		}
		if (packed_10bit) {
			for (int i = 0; i < expected / 4; i++) {
				uint32_t m;
				memcpy(&m, write.ptr() + i * 4, 4);
				write[i * 4 + 0] = (m >> 2) & 0xFF;
				write[i * 4 + 1] = (m >> 12) & 0xFF;
				write[i * 4 + 2] = (m >> 22) & 0xFF;
				write[i * 4 + 3] = (m >> 30) * 85;
			}
		}
	}
	glBindTexture(texture->target, 0);
	Ref<Image> image;
	image.instance();
	image->create(width, height, levels > 1, read_format, data);
	return image;
}

// --- Flags and queries ---

void RasterizerStorageGLES3::texture_set_flags(RID p_texture, uint32_t p_flags) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	if (texture->render_target) {
		p_flags &= VisualServer::TEXTURE_FLAG_FILTER;
	}
	uint32_t previous = texture->flags;
	texture->flags = p_flags | (previous & VisualServer::TEXTURE_FLAG_CUBEMAP);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	_texture_apply_wrap(texture, texture->flags);
	_texture_apply_anisotropy(texture, texture->flags);
	bool mipmaps_on = texture->flags & VisualServer::TEXTURE_FLAG_MIPMAPS;
	bool were_on = previous & VisualServer::TEXTURE_FLAG_MIPMAPS;
	if (mipmaps_on && !were_on && texture->mipmaps == 1 && !texture->ignore_mipmaps && texture->tex_id) {
		glGenerateMipmap(texture->target);
	}
	_texture_apply_min_filter(texture, texture->flags);
	_texture_apply_srgb(texture, texture->flags);
	_texture_apply_mag_filter(texture, texture->flags);
}

uint32_t RasterizerStorageGLES3::texture_get_flags(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->flags;
}

Image::Format RasterizerStorageGLES3::texture_get_format(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, Image::FORMAT_L8);
	return texture->format;
}

uint32_t RasterizerStorageGLES3::texture_get_texid(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->tex_id;
}

uint32_t RasterizerStorageGLES3::texture_get_width(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->width;
}

uint32_t RasterizerStorageGLES3::texture_get_height(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	return texture->height;
}

void RasterizerStorageGLES3::texture_set_size_override(RID p_texture, int p_width, int p_height) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(p_width <= 0 || p_width > 16384);
	ERR_FAIL_COND(p_height <= 0 || p_height > 16384);
	texture->width = p_width;
	texture->height = p_height;
}

void RasterizerStorageGLES3::texture_set_path(RID p_texture, const String &p_path) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	texture->path = p_path;
}

String RasterizerStorageGLES3::texture_get_path(RID p_texture) const {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND_V(!texture, String());
	return texture->path;
}

void RasterizerStorageGLES3::texture_set_shrink_all_x2_on_set_data(bool p_enable) {
	config.shrink_textures_x2 = p_enable;
}

void RasterizerStorageGLES3::textures_keep_original(bool p_enable) {
	config.keep_original_textures = p_enable;
}

void RasterizerStorageGLES3::texture_debug_usage(List<VisualServer::TextureInfo> *r_info) {
	List<RID> textures;
	texture_owner.get_owned_list(&textures);
	for (List<RID>::Element *E = textures.front(); E; E = E->next()) {
		Texture *t = texture_owner.getornull(E->get());
		if (!t) {
			continue;
		}
		VisualServer::TextureInfo tinfo;
		tinfo.path = t->path;
		tinfo.format = t->format;
		tinfo.size = Vector2(t->alloc_width, t->alloc_height);
		tinfo.bytes = t->total_data_size;
		r_info->push_back(tinfo);
	}
}

void RasterizerStorageGLES3::texture_set_detect_3d_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	texture->detect_3d = p_callback;
	texture->detect_3d_ud = p_userdata;
}

void RasterizerStorageGLES3::texture_set_detect_srgb_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	texture->detect_srgb = p_callback;
	texture->detect_srgb_ud = p_userdata;
}

void RasterizerStorageGLES3::texture_set_detect_normal_callback(RID p_texture, VisualServer::TextureDetectCallback p_callback, void *p_userdata) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	texture->detect_normal = p_callback;
	texture->detect_normal_ud = p_userdata;
}

void RasterizerStorageGLES3::texture_set_proxy(RID p_texture, RID p_proxy) {
	Texture *texture = texture_owner.get(p_texture);
	ERR_FAIL_COND(!texture);
	if (texture->proxy) {
		texture->proxy->proxy_owners.erase(texture);
		texture->proxy = nullptr;
	}
	if (!p_proxy.is_valid()) {
		return;
	}
	Texture *proxy = texture_owner.get(p_proxy);
	ERR_FAIL_COND(!proxy);
	ERR_FAIL_COND(proxy == texture);
	proxy->proxy_owners.insert(texture);
	texture->proxy = proxy;
}

void glTexStorage2DCustom(uint32_t p_target, int p_levels, uint32_t p_internalformat, int p_width, int p_height, uint32_t p_format, uint32_t p_type) {
	for (int i = 0; i < p_levels; i++) {
		glTexImage2D(p_target, i, p_internalformat, p_width, p_height, 0, p_format, p_type, nullptr);
		p_width = MAX(1, p_width / 2);
		p_height = MAX(1, p_height / 2);
	}
}
