// Input routing: from window coordinates into the viewport's canvas, through
// the input groups and the GUI, and on to the unhandled stages and the
// physics picking queue.

#include "scene/main/viewport.h"

#include "core/os/input.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"

namespace {

// Picking runs once per physics step; a paused tree or a stalled step must
// not let a moving mouse grow the queue without bound.
const int MAX_PICKING_EVENTS = 256;

bool is_unattached(const Rect2 &p_rect) {
	return p_rect.position == Vector2() && p_rect.size == Vector2();
}

} // namespace

// A rectangle without area cannot map a window point (it would divide by
// zero), so it counts as not attached.
bool Viewport::_is_attached_to_screen() const {
	return !is_unattached(to_screen_rect) && to_screen_rect.size.x != 0 && to_screen_rect.size.y != 0;
}

Vector2 Viewport::_get_window_offset() const {
	Node *parent = get_parent();
	if (parent && parent->has_method("get_global_position")) {
		return parent->call("get_global_position");
	}
	return Vector2();
}

Transform2D Viewport::_get_input_pre_xform() const {
	Transform2D pre;
	if (!is_unattached(to_screen_rect) && _is_attached_to_screen()) {
		pre.origin = -to_screen_rect.position;
		pre.scale(size / to_screen_rect.size);
	}
	return pre;
}

Transform2D Viewport::_get_input_local_xform() const {
	return get_final_transform().affine_inverse() * _get_input_pre_xform();
}

Ref<InputEvent> Viewport::_make_input_local(const Ref<InputEvent> &p_event) {
	return p_event->xformed_by(_get_input_local_xform(), -_get_window_offset());
}

void Viewport::_vp_input(const Ref<InputEvent> &p_event) {
	if (disable_input || !_is_attached_to_screen()) {
		return;
	}
	input(_make_input_local(p_event));
}

void Viewport::_vp_unhandled_input(const Ref<InputEvent> &p_event) {
	if (disable_input || !_is_attached_to_screen()) {
		return;
	}
	unhandled_input(_make_input_local(p_event));
}

void Viewport::input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	if (!tree->is_input_handled()) {
		tree->_call_input_pause(input_group, "_input", p_event);
	}
	if (!tree->is_input_handled()) {
		_gui_input_event(p_event);
	}
}

void Viewport::unhandled_input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	tree->_call_input_pause(unhandled_input_group, "_unhandled_input", p_event);
	if (!tree->is_input_handled() && Object::cast_to<InputEventKey>(*p_event)) {
		tree->_call_input_pause(unhandled_key_input_group, "_unhandled_key_input", p_event);
	}

	if (!physics_object_picking || tree->is_input_handled()) {
		return;
	}
	Input *input_singleton = Input::get_singleton();
	if (input_singleton && input_singleton->get_mouse_mode() == Input::MOUSE_MODE_CAPTURED) {
		return;
	}
	if (!Object::cast_to<InputEventMouseButton>(*p_event) && !Object::cast_to<InputEventMouseMotion>(*p_event) &&
			!Object::cast_to<InputEventScreenDrag>(*p_event) && !Object::cast_to<InputEventScreenTouch>(*p_event)) {
		return;
	}
	// Nothing empties the queue while this viewport's physics step is held.
	if (!can_process()) {
		return;
	}
	physics_picking_events.push_back(p_event);
	while (physics_picking_events.size() > MAX_PICKING_EVENTS) {
		physics_picking_events.erase(physics_picking_events.front());
	}
}

Vector2 Viewport::get_mouse_position() const {
	Input *input_singleton = Input::get_singleton();
	ERR_FAIL_COND_V(!input_singleton, Vector2());
	return _get_input_local_xform().xform(input_singleton->get_mouse_position() - _get_window_offset());
}

void Viewport::warp_mouse(const Vector2 &p_pos) {
	Input *input_singleton = Input::get_singleton();
	ERR_FAIL_COND(!input_singleton);
	input_singleton->warp_mouse_position(_get_input_local_xform().affine_inverse().xform(p_pos));
}

// --- Physics object picking ---

void Viewport::set_physics_object_picking(bool p_enable) {
	physics_object_picking = p_enable;
	if (!physics_object_picking) {
		physics_picking_events.clear();
	}
}

bool Viewport::_pick_ray(const Vector2 &p_pos, PhysicsDirectSpaceState *p_space, PhysicsDirectSpaceState::RayResult &r_result) const {
	Vector3 from = current_camera->project_ray_origin(p_pos);
	Vector3 dir = current_camera->project_ray_normal(p_pos);
	return p_space->intersect_ray(from, from + dir * 10000, r_result, Set<RID>(), 0xFFFFFFFF, true);
}

void Viewport::_test_new_mouseover(ObjectID p_new_id) {
	if (p_new_id == picking_over_id) {
		return;
	}
	if (picking_over_id) {
		CollisionObject *previous = Object::cast_to<CollisionObject>(ObjectDB::get_instance(picking_over_id));
		if (previous) {
			previous->_mouse_exit();
		}
	}
	if (p_new_id) {
		CollisionObject *next = Object::cast_to<CollisionObject>(ObjectDB::get_instance(p_new_id));
		if (next) {
			next->_mouse_enter();
		}
	}
	picking_over_id = p_new_id;
}

namespace {

bool is_left_press(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(*p_event);
	return mb && mb->get_button_index() == 1 && mb->is_pressed();
}

bool is_left_release(const Ref<InputEvent> &p_event) {
	const InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(*p_event);
	return mb && mb->get_button_index() == 1 && !mb->is_pressed();
}

} // namespace

void Viewport::_process_picking() {
	if (!physics_object_picking) {
		return;
	}
	Input *input_singleton = Input::get_singleton();
	bool captured = input_singleton && input_singleton->get_mouse_mode() == Input::MOUSE_MODE_CAPTURED;
	if (!is_unattached(to_screen_rect) && captured) {
		return;
	}

	Physics2DDirectSpaceState *space_2d = nullptr;
	Physics2DServer *physics_2d = Physics2DServer::get_singleton();
	Ref<World2D> w2d = find_world_2d();
	if (physics_2d && w2d.is_valid() && w2d->get_space().is_valid()) {
		space_2d = physics_2d->space_get_direct_state(w2d->get_space());
	}

	bool motion_seen = false;
	Vector2 last_position(1e20, 1e20);
	ObjectID last_id = 0;
	CollisionObject *last_object = nullptr;
	PhysicsDirectSpaceState::RayResult last_result;

	while (!physics_picking_events.empty()) {
		Ref<InputEvent> ev = physics_picking_events.front()->get();
		physics_picking_events.erase(physics_picking_events.front());

		Vector2 pos;
		if (InputEventMouseMotion *mm = Object::cast_to<InputEventMouseMotion>(*ev)) {
			pos = mm->get_position();
			picking_last_mouse_position = pos;
			motion_seen = true;
		} else if (InputEventMouseButton *mb = Object::cast_to<InputEventMouseButton>(*ev)) {
			pos = mb->get_position();
		} else if (InputEventScreenDrag *sd = Object::cast_to<InputEventScreenDrag>(*ev)) {
			pos = sd->get_position();
		} else if (InputEventScreenTouch *st = Object::cast_to<InputEventScreenTouch>(*ev)) {
			pos = st->get_position();
		}

		if (space_2d) {
			_pick_2d(space_2d, ev, pos);
		}

		if (picking_capture_id) {
			CollisionObject *captor = Object::cast_to<CollisionObject>(ObjectDB::get_instance(picking_capture_id));
			if (captor) {
				captor->_input_event(current_camera, ev, Vector3(), Vector3(), 0);
				if (is_left_release(ev)) {
					picking_capture_id = 0;
				}
				continue;
			}
			picking_capture_id = 0;
		}

		if (pos == last_position) {
			if (last_id && ObjectDB::get_instance(last_id) && last_object) {
				last_object->_input_event(current_camera, ev, last_result.position, last_result.normal, last_result.shape);
				if (last_object->get_capture_input_on_drag() && is_left_press(ev)) {
					picking_capture_id = last_id;
				}
			}
			continue;
		}
		if (!current_camera) {
			continue;
		}
		PhysicsDirectSpaceState *space_3d = _get_space_3d();
		if (space_3d) {
			last_result = PhysicsDirectSpaceState::RayResult();
			bool hit = _pick_ray(pos, space_3d, last_result);
			ObjectID new_id = 0;
			CollisionObject *co = hit ? Object::cast_to<CollisionObject>(last_result.collider) : nullptr;
			if (co) {
				co->_input_event(current_camera, ev, last_result.position, last_result.normal, last_result.shape);
				last_object = co;
				last_id = last_result.collider_id;
				new_id = last_id;
				if (co->get_capture_input_on_drag() && is_left_press(ev)) {
					picking_capture_id = last_id;
				}
			}
			if (Object::cast_to<InputEventMouseMotion>(*ev)) {
				_test_new_mouseover(new_id);
			}
		}
		last_position = pos;
	}

	// Objects may move under a mouse that stands still.
	if (!motion_seen && current_camera && picking_last_mouse_position != Vector2(1e20, 1e20)) {
		PhysicsDirectSpaceState *space_3d = _get_space_3d();
		if (space_3d) {
			PhysicsDirectSpaceState::RayResult result;
			ObjectID new_id = 0;
			if (_pick_ray(picking_last_mouse_position, space_3d, result) && Object::cast_to<CollisionObject>(result.collider)) {
				new_id = result.collider_id;
			}
			_test_new_mouseover(new_id);
		}
	}
}

PhysicsDirectSpaceState *Viewport::_get_space_3d() const {
	PhysicsServer *physics = PhysicsServer::get_singleton();
	Ref<World> w = find_world();
	if (!physics || w.is_null() || !w->get_space().is_valid()) {
		return nullptr;
	}
	return physics->space_get_direct_state(w->get_space());
}

void Viewport::_pick_2d(Physics2DDirectSpaceState *p_space, const Ref<InputEvent> &p_event, const Vector2 &p_pos) {
	uint64_t frame = get_tree()->get_frame();
	Vector2 point = canvas_transform.affine_inverse().xform(p_pos);
	Physics2DDirectSpaceState::ShapeResult results[64];
	int count = p_space->intersect_point(point, results, 64, Set<RID>(), 0xFFFFFFFF, true);
	for (int i = 0; i < count; i++) {
		if (!results[i].collider_id || !results[i].collider) {
			continue;
		}
		CollisionObject2D *co = Object::cast_to<CollisionObject2D>(results[i].collider);
		if (!co) {
			continue;
		}
		ObjectID id = results[i].collider_id;
		Map<ObjectID, uint64_t>::Element *E = picking_2d_mouseover.find(id);
		if (!E) {
			picking_2d_mouseover[id] = frame;
			co->_mouse_enter();
		} else {
			E->get() = frame;
		}
		// Looked up again: the enter handler may have freed it.
		co = Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(id));
		if (co) {
			co->_input_event(this, p_event, results[i].shape);
		}
	}

	// Stamps of this frame stay: whatever any event of this step hit
	// counts as under the mouse for the rest of it.
	List<ObjectID> gone;
	for (Map<ObjectID, uint64_t>::Element *E = picking_2d_mouseover.front(); E; E = E->next()) {
		if (E->get() != frame) {
			gone.push_back(E->key());
		}
	}
	for (List<ObjectID>::Element *E = gone.front(); E; E = E->next()) {
		CollisionObject2D *co = Object::cast_to<CollisionObject2D>(ObjectDB::get_instance(E->get()));
		if (co) {
			co->_mouse_exit();
		}
		picking_2d_mouseover.erase(E->get());
	}
}
