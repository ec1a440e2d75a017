#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/io/image_loader.h"

// Texture, ImageTexture, AtlasTexture, LargeTexture and ProxyTexture. The
// stream, cube-map, curve and gradient textures live in texture_*.cpp.

static RID _normal_rid(const Ref<Texture> &p_normal_map) {
	return p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
}

// The strict overlap test of regions: touching edges do not overlap.
static bool _rects_overlap(const Rect2 &p_a, const Rect2 &p_b) {
	if (p_a.position.x >= p_b.position.x + p_b.size.x || p_b.position.x >= p_a.position.x + p_a.size.x) {
		return false;
	}
	if (p_a.position.y >= p_b.position.y + p_b.size.y || p_b.position.y >= p_a.position.y + p_a.size.y) {
		return false;
	}
	return true;
}

static Rect2 _rects_intersection(const Rect2 &p_a, const Rect2 &p_b) {
	Rect2 r;
	r.position.x = MAX(p_a.position.x, p_b.position.x);
	r.position.y = MAX(p_a.position.y, p_b.position.y);
	r.size.x = MIN(p_a.position.x + p_a.size.x, p_b.position.x + p_b.size.x) - r.position.x;
	r.size.y = MIN(p_a.position.y + p_a.size.y, p_b.position.y + p_b.size.y) - r.position.y;
	return r;
}

// --- Texture ---

Texture::Texture() {
}

Size2 Texture::get_size() const {
	return Size2(get_width(), get_height());
}

void Texture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void Texture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, _normal_rid(p_normal_map), p_clip_uv);
}

bool Texture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	r_rect = p_rect;
	r_src_rect = p_src_rect;
	return true;
}

void Texture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_width"), &Texture::get_width);
	ClassDB::bind_method(D_METHOD("get_height"), &Texture::get_height);
	ClassDB::bind_method(D_METHOD("get_size"), &Texture::get_size);
	ClassDB::bind_method(D_METHOD("has_alpha"), &Texture::has_alpha);
	ClassDB::bind_method(D_METHOD("set_flags", "flags"), &Texture::set_flags);
	ClassDB::bind_method(D_METHOD("get_flags"), &Texture::get_flags);
	ClassDB::bind_method(D_METHOD("draw", "canvas_item", "position", "modulate", "transpose", "normal_map"), &Texture::draw, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("draw_rect", "canvas_item", "rect", "tile", "modulate", "transpose", "normal_map"), &Texture::draw_rect, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("draw_rect_region", "canvas_item", "rect", "src_rect", "modulate", "transpose", "normal_map", "clip_uv"), &Texture::draw_rect_region, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()), DEFVAL(true));
	ClassDB::bind_method(D_METHOD("get_data"), &Texture::get_data);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic Linear,Convert to Linear,Mirrored Repeat,Video Surface"), "set_flags", "get_flags");

	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAG_ANISOTROPIC_FILTER);
	BIND_ENUM_CONSTANT(FLAG_CONVERT_TO_LINEAR);
	BIND_ENUM_CONSTANT(FLAG_MIRRORED_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_VIDEO_SURFACE);
}

// --- ImageTexture ---

ImageTexture::ImageTexture() {
	texture = VisualServer::get_singleton()->texture_create();
}

ImageTexture::~ImageTexture() {
	VisualServer::get_singleton()->free(texture);
}

void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	flags = p_flags;
	VisualServer::get_singleton()->texture_allocate(texture, p_width, p_height, p_format, p_flags);
	format = p_format;
	width = p_width;
	height = p_height;
}

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	ERR_FAIL_COND(p_image.is_null());
	flags = p_flags;
	width = p_image->get_width();
	height = p_image->get_height();
	format = p_image->get_format();
	VisualServer::get_singleton()->texture_allocate(texture, width, height, format, flags);
	VisualServer::get_singleton()->texture_set_data(texture, p_image);
}

void ImageTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	VisualServer::get_singleton()->texture_set_flags(texture, flags);
}

Ref<Image> ImageTexture::_load_image(const String &p_path) {
	Ref<Image> img;
	img.instance();
	Error err = ImageLoader::load_image(p_path, img);
	ERR_FAIL_COND_V(err != OK, Ref<Image>());
	return img;
}

void ImageTexture::load(const String &p_path) {
	Ref<Image> img;
	img.instance();
	Error err = img->load(p_path);
	// Keep what the texture held rather than emptying it on a missing file.
	ERR_FAIL_COND(err != OK);
	create_from_image(img);
}

void ImageTexture::set_data(const Ref<Image> &p_image) {
	VisualServer::get_singleton()->texture_set_data(texture, p_image);
}

Ref<Image> ImageTexture::get_data() const {
	return VisualServer::get_singleton()->texture_get_data(texture);
}

bool ImageTexture::has_alpha() const {
	return format == Image::FORMAT_LA8 || format == Image::FORMAT_RGBA8;
}

void ImageTexture::set_size_override(const Size2 &p_size) {
	if (p_size.x != 0) {
		width = int(p_size.x);
	}
	if (p_size.y != 0) {
		height = int(p_size.y);
	}
	VisualServer::get_singleton()->texture_set_size_override(texture, width, height);
}

void ImageTexture::set_path(const String &p_path, bool p_take_over) {
	if (texture.is_valid()) {
		VisualServer::get_singleton()->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

void ImageTexture::reload_from_file() {
	String path = ResourceLoader::path_remap(get_path());
	if (!path.is_resource_file()) {
		return;
	}
	uint32_t current_flags = get_flags();
	Ref<Image> img = _load_image(path);
	if (img.is_valid()) {
		create_from_image(img, current_flags);
	}
}

void ImageTexture::_reload_hook(const RID &p_hook) {
	String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	Ref<Image> img = _load_image(path);
	if (img.is_valid()) {
		VisualServer::get_singleton()->texture_set_data(texture, img);
	}
}

void ImageTexture::_resource_path_changed() {
}

void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, Size2(width, height)), texture, false, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	VisualServer::get_singleton()->canvas_item_add_texture_rect(p_canvas_item, p_rect, texture, p_tile, p_modulate, p_transpose, _normal_rid(p_normal_map));
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if ((width | height) == 0) {
		return;
	}
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, texture, p_src_rect, p_modulate, p_transpose, _normal_rid(p_normal_map), p_clip_uv);
}

bool ImageTexture::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "image") {
		create_from_image(p_value, flags);
	} else if (p_name == "flags") {
		if (width * height == 0) {
			flags = p_value;
		} else {
			set_flags(p_value);
		}
	} else if (p_name == "size") {
		Size2 s = p_value;
		width = int(s.x);
		height = int(s.y);
		VisualServer::get_singleton()->texture_set_size_override(texture, width, height);
	} else if (p_name == "_data") {
		_set_data(p_value);
	} else {
		return false;
	}
	return true;
}

bool ImageTexture::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "image_data") {
		// The name of an older form: accepted, answering nothing.
	} else if (p_name == "image") {
		r_ret = get_data();
	} else if (p_name == "flags") {
		r_ret = flags;
	} else if (p_name == "size") {
		r_ret = Size2(width, height);
	} else {
		return false;
	}
	return true;
}

void ImageTexture::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic,sRGB,Mirrored Repeat"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "image", PROPERTY_HINT_RESOURCE_TYPE, "Image"));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "size", PROPERTY_HINT_NONE, ""));
}

void ImageTexture::_set_data(const Dictionary &p_data) {
	Ref<Image> img = p_data.has("image") ? Ref<Image>(p_data["image"]) : Ref<Image>();
	ERR_FAIL_COND(!img.is_valid());
	uint32_t data_flags = p_data.has("flags") ? uint32_t(int(p_data["flags"])) : 0;
	create_from_image(img, data_flags);
	storage = Storage(p_data.has("storage") ? int(p_data["storage"]) : 0);
	lossy_storage_quality = p_data.has("lossy_quality") ? float(p_data["lossy_quality"]) : 0.0f;
	set_size_override(p_data.has("size") ? Size2(p_data["size"]) : Size2());
}

void ImageTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create", "width", "height", "format", "flags"), &ImageTexture::create, DEFVAL(FLAGS_DEFAULT));
	ClassDB::bind_method(D_METHOD("create_from_image", "image", "flags"), &ImageTexture::create_from_image, DEFVAL(FLAGS_DEFAULT));
	ClassDB::bind_method(D_METHOD("get_format"), &ImageTexture::get_format);
	ClassDB::bind_method(D_METHOD("load", "path"), &ImageTexture::load);
	ClassDB::bind_method(D_METHOD("set_data", "image"), &ImageTexture::set_data);
	ClassDB::bind_method(D_METHOD("set_storage", "mode"), &ImageTexture::set_storage);
	ClassDB::bind_method(D_METHOD("get_storage"), &ImageTexture::get_storage);
	ClassDB::bind_method(D_METHOD("set_lossy_storage_quality", "quality"), &ImageTexture::set_lossy_storage_quality);
	ClassDB::bind_method(D_METHOD("get_lossy_storage_quality"), &ImageTexture::get_lossy_storage_quality);
	ClassDB::bind_method(D_METHOD("set_size_override", "size"), &ImageTexture::set_size_override);
	ClassDB::bind_method(D_METHOD("_reload_hook", "rid"), &ImageTexture::_reload_hook);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_ENUM_CONSTANT(STORAGE_RAW);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
}

// --- AtlasTexture ---

AtlasTexture::AtlasTexture() {
}

int AtlasTexture::get_width() const {
	if (region.size.x != 0) {
		return int(region.size.x + margin.size.x);
	}
	return atlas.is_valid() ? atlas->get_width() : 1;
}

int AtlasTexture::get_height() const {
	if (region.size.y != 0) {
		return int(region.size.y + margin.size.y);
	}
	return atlas.is_valid() ? atlas->get_height() : 1;
}

RID AtlasTexture::get_rid() const {
	return atlas.is_valid() ? atlas->get_rid() : RID();
}

bool AtlasTexture::has_alpha() const {
	return atlas.is_valid() && atlas->has_alpha();
}

void AtlasTexture::set_flags(uint32_t p_flags) {
	if (atlas.is_valid()) {
		atlas->set_flags(p_flags);
	}
}

uint32_t AtlasTexture::get_flags() const {
	return atlas.is_valid() ? atlas->get_flags() : 0;
}

void AtlasTexture::set_atlas(const Ref<Texture> &p_atlas) {
	if (atlas == p_atlas) {
		return;
	}
	atlas = p_atlas;
	emit_changed();
}

void AtlasTexture::set_region(const Rect2 &p_region) {
	if (region == p_region) {
		return;
	}
	region = p_region;
	emit_changed();
}

void AtlasTexture::set_margin(const Rect2 &p_margin) {
	if (margin == p_margin) {
		return;
	}
	margin = p_margin;
	emit_changed();
}

void AtlasTexture::set_filter_clip(bool p_enable) {
	filter_clip = p_enable;
	emit_changed();
}

Rect2 AtlasTexture::_region_or_atlas() const {
	Rect2 rc = region;
	if (rc.size.x == 0) {
		rc.size.x = atlas->get_width();
	}
	if (rc.size.y == 0) {
		rc.size.y = atlas->get_height();
	}
	return rc;
}

void AtlasTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (atlas.is_null()) {
		return;
	}
	Rect2 rc = _region_or_atlas();
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(p_pos + margin.position, rc.size), atlas->get_rid(), rc, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (atlas.is_null()) {
		return;
	}
	Rect2 rc = _region_or_atlas();
	Vector2 scale = p_rect.size / (rc.size + margin.size);
	Rect2 dr(p_rect.position + margin.position * scale, rc.size * scale);
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dr, atlas->get_rid(), rc, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

void AtlasTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	Rect2 dr;
	Rect2 src_c;
	if (!get_rect_region(p_rect, p_src_rect, dr, src_c)) {
		return;
	}
	VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, dr, atlas->get_rid(), src_c, p_modulate, p_transpose, _normal_rid(p_normal_map), filter_clip);
}

bool AtlasTexture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	if (atlas.is_null()) {
		return false;
	}
	Rect2 src = p_src_rect;
	src.position += region.position - margin.position;
	if (!_rects_overlap(region, src)) {
		return false;
	}
	Rect2 src_c = _rects_intersection(region, src);
	if (src_c.size == Size2()) {
		return false;
	}
	Vector2 scale = p_rect.size / p_src_rect.size;
	Vector2 ofs = src_c.position - src.position;
	// A flipped destination mirrors the offset around the margin.
	if (scale.x < 0) {
		ofs.x = -(ofs.x + margin.size.x - 2 * margin.position.x);
	}
	if (scale.y < 0) {
		ofs.y = -(ofs.y + margin.size.y - 2 * margin.position.y);
	}
	r_rect = Rect2(p_rect.position + ofs * scale, src_c.size * scale);
	r_src_rect = src_c;
	return true;
}

void AtlasTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_atlas", "atlas"), &AtlasTexture::set_atlas);
	ClassDB::bind_method(D_METHOD("get_atlas"), &AtlasTexture::get_atlas);
	ClassDB::bind_method(D_METHOD("set_region", "region"), &AtlasTexture::set_region);
	ClassDB::bind_method(D_METHOD("get_region"), &AtlasTexture::get_region);
	ClassDB::bind_method(D_METHOD("set_margin", "margin"), &AtlasTexture::set_margin);
	ClassDB::bind_method(D_METHOD("get_margin"), &AtlasTexture::get_margin);
	ClassDB::bind_method(D_METHOD("set_filter_clip", "enable"), &AtlasTexture::set_filter_clip);
	ClassDB::bind_method(D_METHOD("has_filter_clip"), &AtlasTexture::has_filter_clip);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "atlas", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_atlas", "get_atlas");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region"), "set_region", "get_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "margin"), "set_margin", "get_margin");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "filter_clip"), "set_filter_clip", "has_filter_clip");
}

// --- LargeTexture ---

LargeTexture::LargeTexture() {
}

bool LargeTexture::has_alpha() const {
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i].texture->has_alpha()) {
			return true;
		}
	}
	return false;
}

void LargeTexture::set_flags(uint32_t p_flags) {
	for (int i = 0; i < pieces.size(); i++) {
		pieces[i].texture->set_flags(p_flags);
	}
}

uint32_t LargeTexture::get_flags() const {
	return pieces.size() ? pieces[0].texture->get_flags() : 0;
}

int LargeTexture::add_piece(const Point2 &p_offset, const Ref<Texture> &p_texture) {
	ERR_FAIL_COND_V(p_texture.is_null(), -1);
	Piece p;
	p.offset = p_offset;
	p.texture = p_texture;
	pieces.push_back(p);
	return pieces.size() - 1;
}

void LargeTexture::set_piece_offset(int p_idx, const Point2 &p_offset) {
	ERR_FAIL_INDEX(p_idx, pieces.size());
	pieces[p_idx].offset = p_offset;
}

void LargeTexture::set_piece_texture(int p_idx, const Ref<Texture> &p_texture) {
	// Every piece operation relies on a texture being there.
	ERR_FAIL_COND(p_texture.is_null());
	ERR_FAIL_INDEX(p_idx, pieces.size());
	pieces[p_idx].texture = p_texture;
}

void LargeTexture::set_size(const Size2 &p_size) {
	width = int(p_size.x);
	height = int(p_size.y);
}

void LargeTexture::clear() {
	pieces.clear();
	width = 0;
	height = 0;
}

Array LargeTexture::_get_data() const {
	Array arr;
	for (int i = 0; i < pieces.size(); i++) {
		arr.push_back(pieces[i].offset);
		arr.push_back(pieces[i].texture);
	}
	arr.push_back(Size2(width, height));
	return arr;
}

void LargeTexture::_set_data(const Array &p_array) {
	ERR_FAIL_COND(p_array.size() < 1);
	ERR_FAIL_COND(!(p_array.size() & 1));
	clear();
	for (int i = 0; i < p_array.size() - 1; i += 2) {
		add_piece(p_array[i], p_array[i + 1]);
	}
	set_size(p_array[p_array.size() - 1]);
}

Vector2 LargeTexture::get_piece_offset(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Vector2());
	return pieces[p_idx].offset;
}

Ref<Texture> LargeTexture::get_piece_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, pieces.size(), Ref<Texture>());
	return pieces[p_idx].texture;
}

void LargeTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	for (int i = 0; i < pieces.size(); i++) {
		pieces[i].texture->draw(p_canvas_item, pieces[i].offset + p_pos, p_modulate, p_transpose, p_normal_map);
	}
}

void LargeTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if (width == 0 || height == 0) {
		return;
	}
	Size2 scale = p_rect.size / Size2(width, height);
	for (int i = 0; i < pieces.size(); i++) {
		const Piece &p = pieces[i];
		p.texture->draw_rect(p_canvas_item, Rect2(p.offset * scale + p_rect.position, p.texture->get_size() * scale), false, p_modulate, p_transpose, p_normal_map);
	}
}

void LargeTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if (p_src_rect.size.x == 0 || p_src_rect.size.y == 0) {
		return;
	}
	Size2 scale = p_rect.size / p_src_rect.size;
	for (int i = 0; i < pieces.size(); i++) {
		const Piece &p = pieces[i];
		Rect2 rect(p.offset, p.texture->get_size());
		if (!_rects_overlap(p_src_rect, rect)) {
			continue;
		}
		Rect2 local = _rects_intersection(p_src_rect, rect);
		Rect2 target = Rect2(p_rect.position + (local.position - p_src_rect.position) * scale, local.size * scale);
		local.position -= p.offset;
		p.texture->draw_rect_region(p_canvas_item, target, local, p_modulate, p_transpose, p_normal_map, false);
	}
}

void LargeTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_piece", "ofs", "texture"), &LargeTexture::add_piece);
	ClassDB::bind_method(D_METHOD("set_piece_offset", "idx", "ofs"), &LargeTexture::set_piece_offset);
	ClassDB::bind_method(D_METHOD("set_piece_texture", "idx", "texture"), &LargeTexture::set_piece_texture);
	ClassDB::bind_method(D_METHOD("set_size", "size"), &LargeTexture::set_size);
	ClassDB::bind_method(D_METHOD("clear"), &LargeTexture::clear);
	ClassDB::bind_method(D_METHOD("get_piece_count"), &LargeTexture::get_piece_count);
	ClassDB::bind_method(D_METHOD("get_piece_offset", "idx"), &LargeTexture::get_piece_offset);
	ClassDB::bind_method(D_METHOD("get_piece_texture", "idx"), &LargeTexture::get_piece_texture);
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &LargeTexture::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &LargeTexture::_get_data);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}

// --- ProxyTexture ---

ProxyTexture::ProxyTexture() {
	proxy_texture = VisualServer::get_singleton()->texture_create();
}

ProxyTexture::~ProxyTexture() {
	base.unref();
	VisualServer::get_singleton()->free(proxy_texture);
}

void ProxyTexture::set_base(const Ref<Texture> &p_texture) {
	base = p_texture;
	VisualServer::get_singleton()->texture_set_proxy(proxy_texture, base.is_valid() ? base->get_rid() : RID());
}

int ProxyTexture::get_width() const {
	return base.is_valid() ? base->get_width() : 1;
}

int ProxyTexture::get_height() const {
	return base.is_valid() ? base->get_height() : 1;
}

bool ProxyTexture::has_alpha() const {
	return base.is_valid() && base->has_alpha();
}

uint32_t ProxyTexture::get_flags() const {
	return base.is_valid() ? base->get_flags() : 0;
}

void ProxyTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_base", "base"), &ProxyTexture::set_base);
	ClassDB::bind_method(D_METHOD("get_base"), &ProxyTexture::get_base);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "base", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_base", "get_base");
}
