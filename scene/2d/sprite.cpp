#include "scene/2d/sprite.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/image.h"
#include "core/math/math_funcs.h"
#include "scene/scene_string_names.h"

void Sprite::_get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const {
	r_filter_clip = false;
	Size2 s;
	if (region) {
		s = region_rect.size;
		r_src_rect = region_rect;
		r_filter_clip = region_filter_clip;
	} else {
		s = Size2(texture->get_size()) / Size2(hframes, vframes);
		r_src_rect.size = s;
		r_src_rect.position.x = float(frame % hframes) * s.x;
		r_src_rect.position.y = float(frame / hframes) * s.y;
	}

	Point2 ofs = offset;
	if (centered) {
		ofs -= s / 2;
	}
	if (Engine::get_singleton()->get_use_pixel_snap()) {
		ofs = ofs.floor();
	}

	r_dst_rect = Rect2(ofs, s);
	if (hflip) {
		r_dst_rect.size.x = -r_dst_rect.size.x;
	}
	if (vflip) {
		r_dst_rect.size.y = -r_dst_rect.size.y;
	}
}

void Sprite::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	Rect2 src_rect, dst_rect;
	bool filter_clip;
	_get_rects(src_rect, dst_rect, filter_clip);
	texture->draw_rect_region(get_canvas_item(), dst_rect, src_rect, Color(1, 1, 1), false, normal_map, filter_clip);
}

void Sprite::set_texture(const Ref<Texture> &p_texture) {
	if (p_texture == texture) {
		return;
	}
	if (texture.is_valid()) {
		texture->remove_change_receptor(this);
	}
	texture = p_texture;
	if (texture.is_valid()) {
		texture->add_change_receptor(this);
	}
	update();
	emit_signal("texture_changed");
	item_rect_changed();
}

void Sprite::set_normal_map(const Ref<Texture> &p_texture) {
	normal_map = p_texture;
	update();
}

void Sprite::set_centered(bool p_center) {
	centered = p_center;
	update();
	item_rect_changed();
}

void Sprite::set_offset(const Point2 &p_offset) {
	offset = p_offset;
	update();
	item_rect_changed();
}

void Sprite::set_flip_h(bool p_flip) {
	hflip = p_flip;
	update();
}

void Sprite::set_flip_v(bool p_flip) {
	vflip = p_flip;
	update();
}

void Sprite::set_region(bool p_region) {
	if (p_region == region) {
		return;
	}
	region = p_region;
	update();
}

void Sprite::set_region_rect(const Rect2 &p_region_rect) {
	if (region_rect == p_region_rect) {
		return;
	}
	region_rect = p_region_rect;
	if (region) {
		item_rect_changed();
	}
}

void Sprite::set_region_filter_clip(bool p_enable) {
	region_filter_clip = p_enable;
	update();
}

void Sprite::set_frame(int p_frame) {
	ERR_FAIL_INDEX(p_frame, vframes * hframes);
	if (frame != p_frame) {
		item_rect_changed();
	}
	frame = p_frame;
	emit_signal(SceneStringNames::get_singleton()->frame_changed);
}

void Sprite::set_vframes(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	vframes = p_amount;
	update();
	item_rect_changed();
}

void Sprite::set_hframes(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	hframes = p_amount;
	update();
	item_rect_changed();
}

void Sprite::_changed_callback(Object *p_changed, const char *p_prop) {
	// Follows edits of the texture object itself, not of its property.
	if (texture.is_valid() && texture.ptr() == p_changed) {
		update();
	}
}

void Sprite::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "frame") {
		r_property.hint = PROPERTY_HINT_FRAME_INDEX;
		r_property.hint_string = "0," + itos(vframes * hframes - 1) + ",1";
	}
}

Rect2 Sprite::_edit_get_rect() const {
	if (texture.is_null()) {
		return Rect2(0, 0, 1, 1);
	}
	int w, h;
	if (region) {
		w = int(region_rect.size.x);
		h = int(region_rect.size.y);
	} else {
		w = int(texture->get_size().x) / hframes;
		h = int(texture->get_size().y) / vframes;
	}
	Point2 ofs = offset;
	if (centered) {
		ofs -= Point2(w / 2, h / 2);
	}
	if (w == 0 && h == 0) {
		w = 1;
		h = 1;
	}
	return Rect2(ofs, Size2(w, h));
}

bool Sprite::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	if (texture.is_null()) {
		return false;
	}

	Rect2 src_rect, dst_rect;
	bool filter_clip;
	_get_rects(src_rect, dst_rect, filter_clip);
	// A flipped axis has a negative size, so nothing is inside along it.
	if (!dst_rect.has_point(p_point)) {
		return false;
	}

	Vector2 q = (p_point - dst_rect.position) / dst_rect.size * src_rect.size + src_rect.position;

	Ref<Image> image;
	Ref<AtlasTexture> atlasTexture = texture;
	if (atlasTexture.is_valid()) {
		ERR_FAIL_COND_V(atlasTexture->get_atlas().is_null(), false);
		image = atlasTexture->get_atlas()->get_data();

		const Rect2 margin = atlasTexture->get_margin();
		const Rect2 atlas_region = atlasTexture->get_region();
		q -= margin.position;
		if (q.x > atlas_region.size.x || q.y > atlas_region.size.y) {
			return false;
		}
		q += atlas_region.position;
	} else {
		image = texture->get_data();
	}
	ERR_FAIL_COND_V(image.is_null(), false);

	if (image->is_compressed()) {
		return true;
	}

	const uint32_t flags = texture->get_flags();
	const float width = texture->get_size().x;
	const float height = texture->get_size().y;
	if (flags & Texture::FLAG_REPEAT) {
		int mx = 0, my = 0;
		if (flags & Texture::FLAG_MIRRORED_REPEAT) {
			mx = int(q.x / width);
			my = int(q.y / height);
		}
		q.x = Math::fmod(q.x, width);
		q.y = Math::fmod(q.y, height);
		if (mx % 2 == 1) {
			q.x = width - q.x - 1;
		}
		if (my % 2 == 1) {
			q.y = height - q.y - 1;
		}
	} else {
		q.x = MIN(q.x, width - 1);
		q.y = MIN(q.y, height - 1);
	}

	image->lock();
	const bool opaque = image->get_pixel(int(q.x), int(q.y)).a > 0.01;
	image->unlock();
	return opaque;
}

void Sprite::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_texture", "texture"), &Sprite::set_texture);
	ClassDB::bind_method(D_METHOD("get_texture"), &Sprite::get_texture);
	ClassDB::bind_method(D_METHOD("set_normal_map", "normal_map"), &Sprite::set_normal_map);
	ClassDB::bind_method(D_METHOD("get_normal_map"), &Sprite::get_normal_map);
	ClassDB::bind_method(D_METHOD("set_centered", "centered"), &Sprite::set_centered);
	ClassDB::bind_method(D_METHOD("is_centered"), &Sprite::is_centered);
	ClassDB::bind_method(D_METHOD("set_offset", "offset"), &Sprite::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset"), &Sprite::get_offset);
	ClassDB::bind_method(D_METHOD("set_flip_h", "flip_h"), &Sprite::set_flip_h);
	ClassDB::bind_method(D_METHOD("is_flipped_h"), &Sprite::is_flipped_h);
	ClassDB::bind_method(D_METHOD("set_flip_v", "flip_v"), &Sprite::set_flip_v);
	ClassDB::bind_method(D_METHOD("is_flipped_v"), &Sprite::is_flipped_v);
	ClassDB::bind_method(D_METHOD("set_region", "enabled"), &Sprite::set_region);
	ClassDB::bind_method(D_METHOD("is_region"), &Sprite::is_region);
	ClassDB::bind_method(D_METHOD("set_region_rect", "rect"), &Sprite::set_region_rect);
	ClassDB::bind_method(D_METHOD("get_region_rect"), &Sprite::get_region_rect);
	ClassDB::bind_method(D_METHOD("set_region_filter_clip", "enabled"), &Sprite::set_region_filter_clip);
	ClassDB::bind_method(D_METHOD("is_region_filter_clip_enabled"), &Sprite::is_region_filter_clip_enabled);
	ClassDB::bind_method(D_METHOD("set_frame", "frame"), &Sprite::set_frame);
	ClassDB::bind_method(D_METHOD("get_frame"), &Sprite::get_frame);
	ClassDB::bind_method(D_METHOD("set_vframes", "vframes"), &Sprite::set_vframes);
	ClassDB::bind_method(D_METHOD("get_vframes"), &Sprite::get_vframes);
	ClassDB::bind_method(D_METHOD("set_hframes", "hframes"), &Sprite::set_hframes);
	ClassDB::bind_method(D_METHOD("get_hframes"), &Sprite::get_hframes);

	const uint32_t nz = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	const uint32_t no = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE;

	ADD_SIGNAL(MethodInfo("frame_changed"));
	ADD_SIGNAL(MethodInfo("texture_changed"));

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nz), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nz), "set_normal_map", "get_normal_map");
	ADD_GROUP("Offset", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "centered", PROPERTY_HINT_NONE, "", no), "set_centered", "is_centered");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset", PROPERTY_HINT_NONE, "", nz), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_h", PROPERTY_HINT_NONE, "", nz), "set_flip_h", "is_flipped_h");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_v", PROPERTY_HINT_NONE, "", nz), "set_flip_v", "is_flipped_v");
	ADD_GROUP("Animation", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "vframes", PROPERTY_HINT_RANGE, "1,16384,1", no), "set_vframes", "get_vframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "hframes", PROPERTY_HINT_RANGE, "1,16384,1", no), "set_hframes", "get_hframes");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "frame", PROPERTY_HINT_FRAME_INDEX, "", nz), "set_frame", "get_frame");
	ADD_GROUP("Region", "region_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_enabled", PROPERTY_HINT_NONE, "", nz), "set_region", "is_region");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "region_rect", PROPERTY_HINT_NONE, "", nz), "set_region_rect", "get_region_rect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "region_filter_clip", PROPERTY_HINT_NONE, "", nz), "set_region_filter_clip", "is_region_filter_clip_enabled");
}

Sprite::~Sprite() {
	if (texture.is_valid()) {
		texture->remove_change_receptor(this);
	}
}
