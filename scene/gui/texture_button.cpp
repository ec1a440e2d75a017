#include "scene/gui/texture_button.h"

#include "core/class_db.h"

#include <cmath>

Size2 TextureButton::get_minimum_size() const {
	Size2 min;
	if (expand) {
		min = Control::get_minimum_size();
	} else if (normal.is_valid()) {
		min = normal->get_size();
	} else if (pressed_texture.is_valid()) {
		min = pressed_texture->get_size();
	} else if (hover.is_valid()) {
		min = hover->get_size();
	} else if (click_mask.is_valid()) {
		min = click_mask->get_size();
	}
	return Size2(MAX(min.x, 0), MAX(min.y, 0));
}

bool TextureButton::has_point(const Point2 &p_point) const {
	if (click_mask.is_null()) {
		return Control::has_point(p_point);
	}
	// The mask is read in its own pixel space, whatever the stretch.
	const Size2 mask = click_mask->get_size();
	if (!(p_point.x > -1 && p_point.x < mask.x) || !(p_point.y > -1 && p_point.y < mask.y)) {
		return false;
	}
	return click_mask->get_bit(Point2(int(p_point.x), int(p_point.y)));
}

void TextureButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Ref<Texture> texture;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			texture = normal;
			break;
		case DRAW_PRESSED:
			texture = pressed_texture.is_valid() ? pressed_texture : (hover.is_valid() ? hover : normal);
			break;
		case DRAW_HOVER:
			texture = hover.is_valid() ? hover : normal;
			break;
		case DRAW_DISABLED:
			texture = disabled_texture.is_valid() ? disabled_texture : normal;
			break;
	}
	const Size2 size = get_size();
	if (texture.is_valid()) {
		const Size2 tex = texture->get_size();
		Rect2 dest(Point2(), tex);
		Rect2 region(Point2(), tex);
		bool tile = false;
		bool skip = false;
		if (expand) {
			switch (stretch_mode) {
				case STRETCH_SCALE:
					dest = Rect2(Point2(), size);
					break;
				case STRETCH_TILE:
					dest = Rect2(Point2(), size);
					tile = true;
					break;
				case STRETCH_KEEP:
					break;
				case STRETCH_KEEP_CENTERED:
					dest.position = (size - tex) * 0.5;
					break;
				case STRETCH_KEEP_ASPECT:
				case STRETCH_KEEP_ASPECT_CENTERED: {
					const int iw = texture->get_width();
					const int ih = texture->get_height();
					// No aspect to keep for a texture with an empty side.
					if (iw <= 0 || ih <= 0) {
						skip = true;
						break;
					}
					float fw = float(iw) * size.y / ih;
					float fh = size.y;
					if (fw > size.x) {
						fw = size.x;
						fh = float(ih) * size.x / iw;
					}
					dest = Rect2(Point2(), Size2(fw, fh));
					if (stretch_mode == STRETCH_KEEP_ASPECT_CENTERED) {
						dest.position = (size - dest.size) * 0.5;
					}
				} break;
				case STRETCH_KEEP_ASPECT_COVERED: {
					if (tex.x <= 0 || tex.y <= 0) {
						skip = true;
						break;
					}
					const float scale = MAX(size.x / tex.x, size.y / tex.y);
					if (!(scale > 0)) {
						skip = true;
						break;
					}
					dest = Rect2(Point2(), size);
					region = Rect2(std::fabs(tex.x * scale - size.x) / scale * 0.5f, std::fabs(tex.y * scale - size.y) / scale * 0.5f, size.x / scale, size.y / scale);
				} break;
				default:
					break;
			}
		}
		if (!skip) {
			if (tile) {
				draw_texture_rect(texture, dest, true);
			} else {
				draw_texture_rect_region(texture, dest, region, Color(1, 1, 1, 1), false, Ref<Texture>(), false);
			}
		}
	}
	if (has_focus() && focused.is_valid()) {
		draw_texture_rect(focused, Rect2(Point2(), size), false);
	}
}

void TextureButton::set_normal_texture(const Ref<Texture> &p_texture) {
	normal = p_texture;
	update();
	minimum_size_changed();
}

void TextureButton::set_pressed_texture(const Ref<Texture> &p_texture) {
	pressed_texture = p_texture;
	update();
}

void TextureButton::set_hover_texture(const Ref<Texture> &p_texture) {
	hover = p_texture;
	update();
}

void TextureButton::set_disabled_texture(const Ref<Texture> &p_texture) {
	disabled_texture = p_texture;
	update();
}

void TextureButton::set_focused_texture(const Ref<Texture> &p_texture) {
	focused = p_texture;
}

void TextureButton::set_click_mask(const Ref<BitMap> &p_mask) {
	click_mask = p_mask;
	update();
}

void TextureButton::set_expand(bool p_expand) {
	expand = p_expand;
	minimum_size_changed();
	update();
}

void TextureButton::set_stretch_mode(StretchMode p_mode) {
	stretch_mode = p_mode;
	update();
}

void TextureButton::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_normal_texture", "texture"), &TextureButton::set_normal_texture);
	ClassDB::bind_method(D_METHOD("set_pressed_texture", "texture"), &TextureButton::set_pressed_texture);
	ClassDB::bind_method(D_METHOD("set_hover_texture", "texture"), &TextureButton::set_hover_texture);
	ClassDB::bind_method(D_METHOD("set_disabled_texture", "texture"), &TextureButton::set_disabled_texture);
	ClassDB::bind_method(D_METHOD("set_focused_texture", "texture"), &TextureButton::set_focused_texture);
	ClassDB::bind_method(D_METHOD("set_click_mask", "mask"), &TextureButton::set_click_mask);
	ClassDB::bind_method(D_METHOD("set_expand", "p_expand"), &TextureButton::set_expand);
	ClassDB::bind_method(D_METHOD("set_stretch_mode", "p_mode"), &TextureButton::set_stretch_mode);
	ClassDB::bind_method(D_METHOD("get_normal_texture"), &TextureButton::get_normal_texture);
	ClassDB::bind_method(D_METHOD("get_pressed_texture"), &TextureButton::get_pressed_texture);
	ClassDB::bind_method(D_METHOD("get_hover_texture"), &TextureButton::get_hover_texture);
	ClassDB::bind_method(D_METHOD("get_disabled_texture"), &TextureButton::get_disabled_texture);
	ClassDB::bind_method(D_METHOD("get_focused_texture"), &TextureButton::get_focused_texture);
	ClassDB::bind_method(D_METHOD("get_click_mask"), &TextureButton::get_click_mask);
	ClassDB::bind_method(D_METHOD("get_expand"), &TextureButton::get_expand);
	ClassDB::bind_method(D_METHOD("get_stretch_mode"), &TextureButton::get_stretch_mode);

	const uint32_t nonzero = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_GROUP("Textures", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nonzero), "set_normal_texture", "get_normal_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_pressed", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nonzero), "set_pressed_texture", "get_pressed_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_hover", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nonzero), "set_hover_texture", "get_hover_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_disabled", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nonzero), "set_disabled_texture", "get_disabled_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_focused", PROPERTY_HINT_RESOURCE_TYPE, "Texture", nonzero), "set_focused_texture", "get_focused_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_click_mask", PROPERTY_HINT_RESOURCE_TYPE, "BitMap", nonzero), "set_click_mask", "get_click_mask");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand", PROPERTY_HINT_RESOURCE_TYPE, "bool", nonzero), "set_expand", "get_expand");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "stretch_mode", PROPERTY_HINT_ENUM, "Scale,Tile,Keep,Keep Centered,Keep Aspect,Keep Aspect Centered,Keep Aspect Covered", nonzero), "set_stretch_mode", "get_stretch_mode");

	BIND_ENUM_CONSTANT(STRETCH_SCALE);
	BIND_ENUM_CONSTANT(STRETCH_TILE);
	BIND_ENUM_CONSTANT(STRETCH_KEEP);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_CENTERED);
	BIND_ENUM_CONSTANT(STRETCH_KEEP_ASPECT_COVERED);
}
