#include "scene/2d/canvas_item.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/script_language.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

// --- Hierarchy ---

CanvasItem *CanvasItem::get_parent_item() const {
	if (toplevel) {
		return nullptr;
	}
	return Object::cast_to<CanvasItem>(get_parent());
}

CanvasItem *CanvasItem::get_toplevel() const {
	CanvasItem *ci = const_cast<CanvasItem *>(this);
	while (!ci->toplevel && Object::cast_to<CanvasItem>(ci->get_parent())) {
		ci = Object::cast_to<CanvasItem>(ci->get_parent());
	}
	return ci;
}

int CanvasItem::get_canvas_layer() const {
	return canvas_layer ? canvas_layer->get_layer() : 0;
}

Ref<World2D> CanvasItem::_find_world_2d() const {
	if (canvas_layer) {
		return canvas_layer->get_world_2d();
	}
	return get_viewport() ? get_viewport()->find_world_2d() : Ref<World2D>();
}

// --- Entering and leaving the canvas ---

void CanvasItem::_enter_canvas() {
	CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
	VisualServer *vs = VisualServer::get_singleton();
	if (parent && !toplevel) {
		canvas_layer = parent->canvas_layer;
		vs->canvas_item_set_parent(canvas_item, parent->get_canvas_item());
		vs->canvas_item_set_draw_index(canvas_item, get_index());
	} else {
		canvas_layer = nullptr;
		for (Node *n = this; n; n = n->get_parent()) {
			canvas_layer = Object::cast_to<CanvasLayer>(n);
			if (canvas_layer) {
				break;
			}
		}
		Ref<World2D> world = _find_world_2d();
		RID canvas = world.is_valid() ? world->get_canvas() : RID();
		vs->canvas_item_set_parent(canvas_item, canvas);

		canvas_group = "root_canvas" + itos(canvas.get_id());
		add_to_group(canvas_group);
		if (canvas_layer) {
			canvas_layer->reset_sort_index();
		} else {
			get_viewport()->gui_reset_canvas_sort_index();
		}
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, canvas_group, "_toplevel_raise_self");
	}

	pending_update = false;
	update();
	notification(NOTIFICATION_ENTER_CANVAS);
}

void CanvasItem::_exit_canvas() {
	notification(NOTIFICATION_EXIT_CANVAS, true);
	VisualServer::get_singleton()->canvas_item_set_parent(canvas_item, RID());
	canvas_layer = nullptr;
	// Leave the old canvas's group too, or its raise calls would renumber
	// this item among roots it no longer belongs to.
	if (canvas_group != String()) {
		remove_from_group(canvas_group);
	}
	canvas_group = String();
}

void CanvasItem::_toplevel_raise_self() {
	if (!is_inside_tree()) {
		return;
	}
	int idx = canvas_layer ? canvas_layer->get_sort_index() : get_viewport()->gui_get_canvas_sort_index();
	VisualServer::get_singleton()->canvas_item_set_draw_index(canvas_item, idx);
}

void CanvasItem::_enter_tree() {
	first_draw = true;
	CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
	if (parent) {
		if (!parent->child_items) {
			parent->child_items = memnew(List<CanvasItem *>);
		}
		parent_item_entry = parent->child_items->push_back(this);
	}
	_enter_canvas();
	if (!block_transform_notify && !xform_change.in_list()) {
		get_tree()->get_transform_change_list().add(&xform_change);
	}
}

void CanvasItem::_exit_tree() {
	if (xform_change.in_list()) {
		get_tree()->get_transform_change_list().remove(&xform_change);
	}
	_exit_canvas();
	if (parent_item_entry) {
		CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
		List<CanvasItem *> *list = parent->child_items;
		list->erase(parent_item_entry);
		if (list->empty()) {
			memdelete(list);
			parent->child_items = nullptr;
		}
		parent_item_entry = nullptr;
	}
	global_transform_dirty = true;
}

void CanvasItem::_moved_in_parent() {
	if (!is_inside_tree()) {
		return;
	}
	if (canvas_group != String()) {
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, canvas_group, "_toplevel_raise_self");
		return;
	}
	CanvasItem *p = get_parent_item();
	ERR_FAIL_COND(!p);
	VisualServer::get_singleton()->canvas_item_set_draw_index(canvas_item, get_index());
}

void CanvasItem::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_enter_tree();
			break;
		case NOTIFICATION_EXIT_TREE:
			_exit_tree();
			break;
		case NOTIFICATION_MOVED_IN_PARENT:
			_moved_in_parent();
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			emit_signal(SceneStringNames::get_singleton()->visibility_changed);
			break;
	}
}

void CanvasItem::set_as_toplevel(bool p_toplevel) {
	if (toplevel == p_toplevel) {
		return;
	}
	if (!is_inside_tree()) {
		toplevel = p_toplevel;
		return;
	}
	_exit_canvas();
	toplevel = p_toplevel;
	_enter_canvas();
}

// --- Visibility ---

void CanvasItem::_propagate_visibility_changed(bool p_visible) {
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	if (p_visible) {
		update();
	} else {
		emit_signal(SceneStringNames::get_singleton()->hide);
	}
	_block();
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *c = Object::cast_to<CanvasItem>(get_child(i));
		if (c && c->visible) {
			c->_propagate_visibility_changed(p_visible);
		}
	}
	_unblock();
}

void CanvasItem::show() {
	if (visible) {
		return;
	}
	visible = true;
	VisualServer::get_singleton()->canvas_item_set_visible(canvas_item, true);
	if (is_inside_tree()) {
		_propagate_visibility_changed(true);
	}
}

void CanvasItem::hide() {
	if (!visible) {
		return;
	}
	visible = false;
	VisualServer::get_singleton()->canvas_item_set_visible(canvas_item, false);
	if (is_inside_tree()) {
		_propagate_visibility_changed(false);
	}
}

void CanvasItem::set_visible(bool p_visible) {
	if (p_visible) {
		show();
	} else {
		hide();
	}
}

bool CanvasItem::is_visible_in_tree() const {
	if (!is_inside_tree()) {
		return false;
	}
	for (const CanvasItem *p = this; p; p = p->get_parent_item()) {
		if (!p->visible) {
			return false;
		}
	}
	return true;
}

// --- Draw cycle ---

void CanvasItem::update() {
	if (!is_inside_tree() || pending_update) {
		return;
	}
	pending_update = true;
	// A full queue loses the call: clear the mark, or no later request
	// could queue another.
	if (MessageQueue::get_singleton()->push_call(this, "_update_callback") != OK) {
		pending_update = false;
	}
}

void CanvasItem::_update_callback() {
	if (!is_inside_tree()) {
		pending_update = false;
		return;
	}
	VisualServer::get_singleton()->canvas_item_clear(canvas_item);
	if (is_visible_in_tree()) {
		if (first_draw) {
			notification(NOTIFICATION_VISIBILITY_CHANGED);
			first_draw = false;
		}
		drawing = true;
		notification(NOTIFICATION_DRAW);
		emit_signal(SceneStringNames::get_singleton()->draw);
		if (get_script_instance()) {
			get_script_instance()->call_multilevel_reversed(SceneStringNames::get_singleton()->_draw, nullptr, 0);
		}
		drawing = false;
	}
	pending_update = false;
}

void CanvasItem::item_rect_changed(bool p_size_changed) {
	if (p_size_changed) {
		update();
	}
	emit_signal(SceneStringNames::get_singleton()->item_rect_changed);
}

// --- Transforms ---

Transform2D CanvasItem::get_global_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), get_transform());
	if (global_transform_dirty) {
		const CanvasItem *pi = get_parent_item();
		global_transform = pi ? pi->get_global_transform() * get_transform() : get_transform();
		global_transform_dirty = false;
	}
	return global_transform;
}

void CanvasItem::_notify_transform(CanvasItem *p_node) {
	if (p_node->global_transform_dirty) {
		return; // everything below is already invalid
	}
	p_node->global_transform_dirty = true;
	if (p_node->notify_transform && !p_node->xform_change.in_list() && !p_node->block_transform_notify && p_node->is_inside_tree()) {
		get_tree()->get_transform_change_list().add(&p_node->xform_change);
	}
	if (!p_node->child_items) {
		return;
	}
	for (List<CanvasItem *>::Element *E = p_node->child_items->front(); E; E = E->next()) {
		if (!E->get()->toplevel) {
			_notify_transform(E->get());
		}
	}
}

void CanvasItem::set_notify_transform(bool p_enable) {
	if (notify_transform == p_enable) {
		return;
	}
	notify_transform = p_enable;
	if (p_enable && is_inside_tree()) {
		// A valid cache is what lets the next change list the item.
		get_global_transform();
	}
}

Transform2D CanvasItem::get_global_transform_with_canvas() const {
	Transform2D xform;
	const CanvasItem *top = this;
	for (const CanvasItem *ci = this; ci; ci = ci->get_parent_item()) {
		xform = ci->get_transform() * xform;
		top = ci;
	}
	if (top->canvas_layer) {
		return top->canvas_layer->get_transform() * xform;
	}
	if (is_inside_tree()) {
		return get_viewport()->get_canvas_transform() * xform;
	}
	return xform;
}

Transform2D CanvasItem::get_canvas_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	if (canvas_layer) {
		return canvas_layer->get_transform();
	}
	if (Object::cast_to<CanvasItem>(get_parent())) {
		return Object::cast_to<CanvasItem>(get_parent())->get_canvas_transform();
	}
	return get_viewport()->get_canvas_transform();
}

Transform2D CanvasItem::get_viewport_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	if (canvas_layer) {
		if (get_viewport()) {
			return get_viewport()->get_final_transform() * canvas_layer->get_transform();
		}
		return canvas_layer->get_transform();
	}
	return get_viewport()->get_final_transform() * get_viewport()->get_canvas_transform();
}

Point2 CanvasItem::make_canvas_position_local(const Point2 &screen_point) const {
	ERR_FAIL_COND_V(!is_inside_tree(), screen_point);
	Transform2D local_matrix = (get_canvas_transform() * get_global_transform()).affine_inverse();
	return local_matrix.xform(screen_point);
}

Ref<InputEvent> CanvasItem::make_input_local(const Ref<InputEvent> &p_event) const {
	ERR_FAIL_COND_V(!is_inside_tree(), p_event);
	return p_event->xformed_by((get_canvas_transform() * get_global_transform()).affine_inverse());
}

Point2 CanvasItem::get_global_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_canvas_transform().affine_inverse().xform(get_viewport()->get_mouse_position());
}

Point2 CanvasItem::get_local_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_global_transform().affine_inverse().xform(get_global_mouse_position());
}

// --- Canvas, world and viewport queries ---

Rect2 CanvasItem::get_viewport_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	return get_viewport()->get_visible_rect();
}

RID CanvasItem::get_canvas() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	Ref<World2D> world = _find_world_2d();
	return world.is_valid() ? world->get_canvas() : RID();
}

Ref<World2D> CanvasItem::get_world_2d() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Ref<World2D>());
	CanvasItem *tl = get_toplevel();
	if (tl->canvas_layer) {
		return tl->canvas_layer->get_world_2d();
	}
	if (tl->get_viewport()) {
		return tl->get_viewport()->find_world_2d();
	}
	return Ref<World2D>();
}

RID CanvasItem::get_viewport_rid() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	return get_viewport()->get_viewport_rid();
}

// --- Appearance ---

void CanvasItem::set_light_mask(int p_light_mask) {
	light_mask = p_light_mask;
	VisualServer::get_singleton()->canvas_item_set_light_mask(canvas_item, p_light_mask);
}

void CanvasItem::set_modulate(const Color &p_modulate) {
	modulate = p_modulate;
	VisualServer::get_singleton()->canvas_item_set_modulate(canvas_item, modulate);
}

void CanvasItem::set_self_modulate(const Color &p_self_modulate) {
	self_modulate = p_self_modulate;
	VisualServer::get_singleton()->canvas_item_set_self_modulate(canvas_item, self_modulate);
}

void CanvasItem::set_draw_behind_parent(bool p_enable) {
	if (show_behind_parent == p_enable) {
		return;
	}
	show_behind_parent = p_enable;
	VisualServer::get_singleton()->canvas_item_set_draw_behind_parent(canvas_item, show_behind_parent);
}

void CanvasItem::set_material(const Ref<Material> &p_material) {
	material = p_material;
	VisualServer::get_singleton()->canvas_item_set_material(canvas_item, material.is_valid() ? material->get_rid() : RID());
}

void CanvasItem::set_use_parent_material(bool p_use_parent_material) {
	use_parent_material = p_use_parent_material;
	VisualServer::get_singleton()->canvas_item_set_use_parent_material(canvas_item, p_use_parent_material);
}

// --- Editing aids ---

Dictionary CanvasItem::_edit_get_state() const {
	return Dictionary();
}

Rect2 CanvasItem::_edit_get_item_and_children_rect() const {
	Rect2 rect = _edit_get_rect();
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *c = Object::cast_to<CanvasItem>(get_child(i));
		if (c) {
			Rect2 sub = c->_edit_get_item_and_children_rect();
			rect = rect.merge(c->get_transform().xform(sub));
		}
	}
	return rect;
}

CanvasItem::CanvasItem() :
		xform_change(this) {
	canvas_item = VisualServer::get_singleton()->canvas_item_create();
}

CanvasItem::~CanvasItem() {
	VisualServer::get_singleton()->free(canvas_item);
	if (child_items) {
		memdelete(child_items);
	}
	// Leaving the tree unlists the item; this only guards a tree torn down
	// around it.
	if (xform_change.in_list() && is_inside_tree()) {
		get_tree()->get_transform_change_list().remove(&xform_change);
	}
}
