#include "scene/gui/texture_rect.h"

#include "core/class_db.h"

#include <cmath>

void TextureRect::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW || texture.is_null()) {
		return;
	}
	const Size2 size = get_size();
	const Size2 tex = texture->get_size();
	Rect2 rect;
	bool tile = false;
	switch (stretch_mode) {
		case STRETCH_SCALE_ON_EXPAND:
			rect = Rect2(Point2(), expand ? size : tex);
			break;
		case STRETCH_SCALE:
			rect = Rect2(Point2(), size);
			break;
		case STRETCH_TILE:
			rect = Rect2(Point2(), size);
			tile = true;
			break;
		case STRETCH_KEEP:
			rect = Rect2(Point2(), tex);
			break;
		case STRETCH_KEEP_CENTERED:
			rect = Rect2((size - tex) * 0.5, tex);
			break;
		case STRETCH_KEEP_ASPECT:
		case STRETCH_KEEP_ASPECT_CENTERED: {
			const int64_t w = texture->get_width();
			const int64_t h = texture->get_height();
			// The aspect of a texture with an empty side is undefined.
			if (w <= 0 || h <= 0) {
				return;
			}
			const float fw = float(w * size.y) / h;
			int64_t tw = std::isfinite(fw) ? int64_t(fw) : 0;
			int64_t th;
			if (tw > size.x) {
				tw = int64_t(size.x);
				th = (h * tw) / w;
			} else {
				th = int64_t(size.y);
			}
			Point2 ofs;
			if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
				ofs = Point2(int64_t((size.x - tw) * 0.5), int64_t((size.y - th) * 0.5));
			}
			rect = Rect2(ofs, Size2(tw, th));
		} break;
		case STRETCH_KEEP_ASPECT_COVERED: {
			if (tex.x <= 0 || tex.y <= 0) {
				return;
			}
			const float scale = MAX(size.x / tex.x, size.y / tex.y);
			if (!(scale > 0)) {
				return;
			}
			const Size2 scaled = tex * scale;
			const Point2 ofs = Point2(std::fabs(scaled.x - size.x), std::fabs(scaled.y - size.y)) / scale * 0.5;
			draw_texture_rect_region(texture, Rect2(Point2(), size), Rect2(ofs, size / scale), Color(1, 1, 1, 1), false, Ref<Texture>(), false);
			return;
		}
		default:
			return;
	}
	draw_texture_rect(texture, rect, tile);
}

Size2 TextureRect::get_minimum_size() const {
	if (texture.is_valid() && !expand) {
		return texture->get_size();
	}
	return Size2();
}

void TextureRect::set_texture(const Ref<Texture> &p_texture) {
	if (texture != p_texture) {
		texture = p_texture;
	}
	update();
	minimum_size_changed();
}

void TextureRect::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

void TextureRect::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	update();
}

void TextureRect::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_texture", "texture"), &TextureRect::set_texture);
	ClassDB::bind_method(D_METHOD("get_texture"), &TextureRect::get_texture);
	ClassDB::bind_method(D_METHOD("set_expand", "enable"), &TextureRect::set_expand);
	ClassDB::bind_method(D_METHOD("has_expand"), &TextureRect::has_expand);
	ClassDB::bind_method(D_METHOD("set_stretch_mode", "stretch_mode"), &TextureRect::set_stretch_mode);
	ClassDB::bind_method(D_METHOD("get_stretch_mode"), &TextureRect::get_stretch_mode);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale On Expand (Compat),Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered"), "set_stretch_mode", "get_stretch_mode");

	BIND_ENUM_CONSTANT(STRETCH_SCALE_ON_EXPAND);
	BIND_ENUM_CONSTANT(STRETCH_SCALE);
	BIND_ENUM_CONSTANT(STRETCH_TILE);
	BIND_ENUM_CONSTANT(STRETCH_KEEP);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}

TextureRect::TextureRect() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}
