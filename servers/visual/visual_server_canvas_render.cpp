#include "servers/visual/visual_server_canvas.h"

#include "core/sort.h"
#include "servers/visual/visual_server_globals.h"

// Turning a canvas into draw lists each frame. Everything here runs on the
// drawing thread inside one render_canvas call and allocates nothing once
// the child-pointer stack has grown to the deepest tree drawn.

// --- Rendering ---

void VisualServerCanvas::_clear_lists() {
	memset(z_list, 0, sizeof(z_list));
	memset(z_last_list, 0, sizeof(z_last_list));
}

// Hands the non-empty lists to the renderer, lowest z first.
void VisualServerCanvas::_render_lists(const Color &p_modulate, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights) {
	for (int i = 0; i < Z_RANGE; i++) {
		if (!z_list[i]) {
			continue;
		}
		int z = i + VisualServer::CANVAS_ITEM_Z_MIN;
		if (p_masked_lights) {
			_light_mask_canvas_items(z, z_list[i], p_masked_lights);
		}
		VisualServerGlobals::canvas_render->canvas_render_items(z_list[i], z, p_modulate, p_lights);
	}
}

void VisualServerCanvas::render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect) {
	VisualServerGlobals::canvas_render->canvas_begin();

	if (p_canvas->children_order_dirty) {
		if (p_canvas->child_items.size()) {
			p_canvas->child_items.sort();
		}
		p_canvas->children_order_dirty = false;
	}

	const int count = p_canvas->child_items.size();
	const Canvas::ChildItem *ci = p_canvas->child_items.ptr();
	bool has_mirror = false;
	for (int i = 0; i < count; i++) {
		if (ci[i].mirror.x || ci[i].mirror.y) {
			has_mirror = true;
			break;
		}
	}

	if (!has_mirror) {
		_clear_lists();
		for (int i = 0; i < count; i++) {
			_render_canvas_item(ci[i].item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, nullptr, nullptr);
		}
		_render_lists(p_canvas->modulate, p_lights, p_masked_lights);
	} else {
		// Each entry and each copy is drawn whole before the next, and the
		// masking lights are not used.
		for (int i = 0; i < count; i++) {
			const Vector2 &m = ci[i].mirror;
			_render_canvas_item_tree(ci[i].item, p_transform, p_clip_rect, p_canvas->modulate, p_lights);
			if (m.x != 0) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, Vector2(m.x, 0)), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (m.y != 0) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, Vector2(0, m.y)), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (m.x != 0 && m.y != 0) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, m), p_clip_rect, p_canvas->modulate, p_lights);
			}
		}
	}

	VisualServerGlobals::canvas_render->canvas_end();
}

void VisualServerCanvas::_render_canvas_item_tree(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights) {
	_clear_lists();
	_render_canvas_item(p_item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, nullptr, nullptr);
	_render_lists(p_modulate, p_lights, nullptr);
}

// Pushes the item's child pointers on the scratch stack, growing it once
// for the deepest, widest tree seen.
void VisualServerCanvas::_push_children(Item *p_item) {
	const int n = p_item->child_items.size();
	if (child_stack_size + n > child_stack_capacity) {
		int capacity = MAX(64, child_stack_capacity * 2);
		while (capacity < child_stack_size + n) {
			capacity *= 2;
		}
		child_stack = static_cast<Item **>(memrealloc(child_stack, sizeof(Item *) * capacity));
		child_stack_capacity = capacity;
	}
	const Item *const *src = p_item->child_items.ptr();
	for (int i = 0; i < n; i++) {
		child_stack[child_stack_size + i] = const_cast<Item *>(src[i]);
	}
	child_stack_size += n;
}

static void _append_to_list(RasterizerCanvas::Item **r_list, RasterizerCanvas::Item **r_last, int p_slot, RasterizerCanvas::Item *p_item) {
	if (r_last[p_slot]) {
		r_last[p_slot]->next = p_item;
	} else {
		r_list[p_slot] = p_item;
	}
	r_last[p_slot] = p_item;
	p_item->next = nullptr;
}

void VisualServerCanvas::_render_canvas_item(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, Item *p_canvas_clip, Item *p_material_owner) {
	Item *ci = p_item;
	if (!ci->visible) {
		return;
	}
	if (ci->children_order_dirty) {
		if (ci->child_items.size()) {
			ci->child_items.sort_custom<ItemIndexSort>();
		}
		ci->children_order_dirty = false;
	}

	Rect2 rect = ci->get_rect();
	Transform2D xform = p_transform * ci->transform;
	Rect2 global_rect = xform.xform(rect);
	global_rect.position += p_clip_rect.position;

	if (ci->use_parent_material && p_material_owner) {
		ci->material_owner = p_material_owner;
	} else {
		p_material_owner = ci;
		ci->material_owner = nullptr;
	}

	Color modulate = ci->modulate * p_modulate;
	if (modulate.a < 0.007) {
		return;
	}

	const int base = child_stack_size;
	const int child_count = ci->child_items.size();
	_push_children(ci);

	if (ci->clip) {
		ci->final_clip_rect = p_canvas_clip ? p_canvas_clip->final_clip_rect.clip(global_rect) : global_rect;
		ci->final_clip_owner = ci;
	} else {
		ci->final_clip_owner = p_canvas_clip;
	}

	if (ci->sort_children_by_y && child_count) {
		SortArray<Item *, ItemPtrSort> sorter;
		sorter.sort(child_stack + base, child_count);
	}

	int z = ci->z_index;
	if (ci->z_relative) {
		z = CLAMP(p_z + ci->z_index, int(VisualServer::CANVAS_ITEM_Z_MIN), int(VisualServer::CANVAS_ITEM_Z_MAX));
	}

	// The stack may move while children are visited: index it afresh.
	for (int i = 0; i < child_count; i++) {
		Item *child = child_stack[base + i];
		if (child->draw_behind_parent) {
			_render_canvas_item(child, xform, p_clip_rect, modulate, z, static_cast<Item *>(ci->final_clip_owner), p_material_owner);
		}
	}

	if (ci->copy_back_buffer) {
		ci->copy_back_buffer->screen_rect = xform.xform(ci->copy_back_buffer->rect).clip(p_clip_rect);
	}

	if ((ci->commands.size() && p_clip_rect.intersects(global_rect)) || ci->copy_back_buffer) {
		ci->final_transform = xform;
		ci->final_modulate = modulate * ci->self_modulate;
		ci->global_rect_cache = global_rect;
		ci->global_rect_cache.position -= p_clip_rect.position;
		ci->light_masked = false;
		_append_to_list(z_list, z_last_list, z - VisualServer::CANVAS_ITEM_Z_MIN, ci);
	}

	for (int i = 0; i < child_count; i++) {
		Item *child = child_stack[base + i];
		if (!child->draw_behind_parent) {
			_render_canvas_item(child, xform, p_clip_rect, modulate, z, static_cast<Item *>(ci->final_clip_owner), p_material_owner);
		}
	}

	child_stack_size = base;
}

void VisualServerCanvas::_light_mask_canvas_items(int p_z, RasterizerCanvas::Item *p_item, RasterizerCanvas::Light *p_masked_lights) {
	if (!p_masked_lights) {
		return;
	}
	for (RasterizerCanvas::Item *ci = p_item; ci; ci = ci->next) {
		for (RasterizerCanvas::Light *light = p_masked_lights; light; light = light->mask_next) {
			if ((ci->light_mask & light->item_cull_mask) && p_z >= light->z_min && p_z <= light->z_max && ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
				ci->light_masked = true;
			}
		}
	}
}
