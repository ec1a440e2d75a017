#ifndef TEXTURE_H
#define TEXTURE_H

// The picture resources that canvas items draw: the abstract Texture and the
// kinds that own a visual-server texture (image, stream, curve and gradient
// textures) or draw through the textures of others (atlas, large and proxy
// textures); and CubeMap, a six-sided server texture that is no Texture.

#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/math/math_2d.h"
#include "core/resource.h"
#include "servers/visual_server.h"

class Texture : public Resource {
	ZVCLASS(Texture, Resource);

protected:
	static void _bind_methods();

public:
	// The same bits as the visual server's texture flags.
	enum Flags {
		FLAG_MIPMAPS = VisualServer::TEXTURE_FLAG_MIPMAPS,
		FLAG_REPEAT = VisualServer::TEXTURE_FLAG_REPEAT,
		FLAG_FILTER = VisualServer::TEXTURE_FLAG_FILTER,
		FLAG_ANISOTROPIC_FILTER = VisualServer::TEXTURE_FLAG_ANISOTROPIC_FILTER,
		FLAG_CONVERT_TO_LINEAR = VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR,
		FLAG_MIRRORED_REPEAT = VisualServer::TEXTURE_FLAG_MIRRORED_REPEAT,
		FLAG_VIDEO_SURFACE = VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	// The visual-server texture to draw with.
	RID get_rid() const override = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual Size2 get_size() const;
	virtual bool has_alpha() const = 0;
	virtual void set_flags(uint32_t p_flags) = 0;
	virtual uint32_t get_flags() const = 0;

	// Append texture-rectangle commands to a canvas item; by default of
	// get_rid at get_size.
	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const;
	// The destination and source a draw_rect_region with the same
	// arguments would use; false when it would draw nothing.
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;

	// A copy of the pixels; null when the texture holds none.
	virtual Ref<Image> get_data() const { return Ref<Image>(); }

	Texture();
};

VARIANT_ENUM_CAST(Texture::Flags)

// A texture filled from an Image. Owns its server texture.
class ImageTexture : public Texture {
	ZVCLASS(ImageTexture, Texture);

public:
	enum Storage {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS,
	};

private:
	RID texture;
	// L8 until the first create, so has_alpha is false before then.
	Image::Format format = Image::FORMAT_L8;
	uint32_t flags = FLAGS_DEFAULT;
	int width = 0;
	int height = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7f;

	// Loads the image at p_path; reports and answers null on failure.
	static Ref<Image> _load_image(const String &p_path);

protected:
	void reload_from_file() override;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	// The older single-dictionary saved form.
	void _set_data(const Dictionary &p_data);

	static void _bind_methods();

	void _resource_path_changed() override;

public:
	void create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags = FLAGS_DEFAULT);

	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override { return flags; }
	Image::Format get_format() const { return format; }

	// Loads a picture file into the texture; a failed load reports and
	// leaves the texture as it was.
	void load(const String &p_path);
	// Replaces the pixels only: size, format and flags stay.
	void set_data(const Ref<Image> &p_image);
	Ref<Image> get_data() const override;

	int get_width() const override { return width; }
	int get_height() const override { return height; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override;

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;

	void set_storage(Storage p_storage) { storage = p_storage; }
	Storage get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_quality) { lossy_storage_quality = p_quality; }
	float get_lossy_storage_quality() const { return lossy_storage_quality; }

	// A non-zero component replaces the logical width or height.
	void set_size_override(const Size2 &p_size);

	void set_path(const String &p_path, bool p_take_over = false) override;
	String get_base_extension() const override { return "tex"; }

	// Refills the pixels from the file at the resource path.
	void _reload_hook(const RID &p_hook);

	ImageTexture();
	~ImageTexture();
};

VARIANT_ENUM_CAST(ImageTexture::Storage)

// A region of another texture, with an empty margin around it.
class AtlasTexture : public Texture {
	ZVCLASS(AtlasTexture, Texture);

protected:
	Ref<Texture> atlas;
	Rect2 region;
	Rect2 margin;
	bool filter_clip = false;

	// The region with a zero side replaced by the atlas's.
	Rect2 _region_or_atlas() const;

	static void _bind_methods();

public:
	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;

	void set_atlas(const Ref<Texture> &p_atlas);
	Ref<Texture> get_atlas() const { return atlas; }
	void set_region(const Rect2 &p_region);
	Rect2 get_region() const { return region; }
	void set_margin(const Rect2 &p_margin);
	Rect2 get_margin() const { return margin; }
	void set_filter_clip(bool p_enable);
	bool has_filter_clip() const { return filter_clip; }

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;
	bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const override;

	String get_base_extension() const override { return "atlastex"; }

	AtlasTexture();
};

// A texture assembled from pieces of any kind, drawn in piece order.
class LargeTexture : public Texture {
	ZVCLASS(LargeTexture, Texture);

protected:
	struct Piece {
		Vector2 offset;
		Ref<Texture> texture; // never null
	};

	Vector<Piece> pieces;
	int width = 0;
	int height = 0;

	static void _bind_methods();

public:
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	RID get_rid() const override { return RID(); }
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;

	// The new piece's index; -1 for a null texture.
	int add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture);
	void set_piece_offset(int p_idx, const Point2 &p_offset);
	// A null texture is refused, as add_piece refuses it.
	void set_piece_texture(int p_idx, const Ref<Texture> &p_texture);
	void set_size(const Size2 &p_size);
	void clear();

	// Offset and texture per piece, then the size: always odd in length.
	Array _get_data() const;
	void _set_data(const Array &p_array);

	int get_piece_count() const { return pieces.size(); }
	Vector2 get_piece_offset(int p_idx) const;
	Ref<Texture> get_piece_texture(int p_idx) const;

	void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;

	String get_base_extension() const override { return "largetex"; }

	LargeTexture();
};

// Forwards to a base texture through a server texture of its own.
class ProxyTexture : public Texture {
	ZVCLASS(ProxyTexture, Texture);

	RID proxy_texture;
	Ref<Texture> base;

protected:
	static void _bind_methods();

public:
	void set_base(const Ref<Texture> &p_texture);
	Ref<Texture> get_base() const { return base; }

	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override { return proxy_texture; }
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override;

	ProxyTexture();
	~ProxyTexture();
};

#endif // TEXTURE_H
