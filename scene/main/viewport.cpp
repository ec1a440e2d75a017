#include "scene/main/viewport.h"

#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/ustring.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/resources/mesh.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

namespace {

// Shadows per quadrant, by subdivision.
const int quadrant_shadows[Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_MAX] = { 0, 1, 4, 16, 64, 256, 1024 };

VisualServer *vs() {
	return VisualServer::get_singleton();
}

} // namespace

Viewport::GUI::~GUI() {
	roots.clear();
	subwindows.clear();
	modal_stack.clear();
	drag_data = Variant();
}

// --- Render-target settings ---

void Viewport::set_use_arvr(bool p_use_arvr) {
	arvr = p_use_arvr;
	vs()->viewport_set_use_arvr(viewport_rid, arvr);
}

void Viewport::set_transparent_background(bool p_enable) {
	transparent_bg = p_enable;
	vs()->viewport_set_transparent_background(viewport_rid, p_enable);
}

void Viewport::set_update_mode(UpdateMode p_mode) {
	update_mode = p_mode;
	vs()->viewport_set_update_mode(viewport_rid, VisualServer::ViewportUpdateMode(p_mode));
}

void Viewport::set_vflip(bool p_enable) {
	vflip = p_enable;
	vs()->viewport_set_vflip(viewport_rid, p_enable);
}

void Viewport::set_clear_mode(ClearMode p_mode) {
	clear_mode = p_mode;
	vs()->viewport_set_clear_mode(viewport_rid, VisualServer::ViewportClearMode(p_mode));
}

void Viewport::set_disable_3d(bool p_disable) {
	disable_3d = p_disable;
	vs()->viewport_set_disable_3d(viewport_rid, p_disable);
}

void Viewport::set_usage(Usage p_usage) {
	usage = p_usage;
	vs()->viewport_set_usage(viewport_rid, VisualServer::ViewportUsage(p_usage));
}

void Viewport::set_debug_draw(DebugDraw p_debug_draw) {
	debug_draw = p_debug_draw;
	vs()->viewport_set_debug_draw(viewport_rid, VisualServer::ViewportDebugDraw(p_debug_draw));
}

void Viewport::set_shadow_atlas_size(int p_size) {
	if (shadow_atlas_size == p_size) {
		return;
	}
	shadow_atlas_size = p_size;
	vs()->viewport_set_shadow_atlas_size(viewport_rid, p_size);
}

void Viewport::set_hdr(bool p_hdr) {
	if (hdr == p_hdr) {
		return;
	}
	hdr = p_hdr;
	vs()->viewport_set_hdr(viewport_rid, p_hdr);
}

void Viewport::set_msaa(MSAA p_msaa) {
	ERR_FAIL_INDEX(p_msaa, 5);
	if (msaa == p_msaa) {
		return;
	}
	msaa = p_msaa;
	vs()->viewport_set_msaa(viewport_rid, VisualServer::ViewportMSAA(p_msaa));
}

void Viewport::set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv) {
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdiv, SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	if (shadow_atlas_quadrant_subdiv[p_quadrant] == p_subdiv) {
		return;
	}
	shadow_atlas_quadrant_subdiv[p_quadrant] = p_subdiv;
	vs()->viewport_set_shadow_atlas_quadrant_subdivision(viewport_rid, p_quadrant, quadrant_shadows[p_subdiv]);
}

Viewport::ShadowAtlasQuadrantSubdiv Viewport::get_shadow_atlas_quadrant_subdiv(int p_quadrant) const {
	ERR_FAIL_INDEX_V(p_quadrant, 4, SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	return shadow_atlas_quadrant_subdiv[p_quadrant];
}

void Viewport::set_attach_to_screen_rect(const Rect2 &p_rect) {
	vs()->viewport_attach_to_screen(viewport_rid, p_rect, 0);
	to_screen_rect = p_rect;
}

int Viewport::get_render_info(RenderInfo p_info) {
	return vs()->viewport_get_render_info(viewport_rid, VisualServer::ViewportRenderInfo(p_info));
}

// --- Size and transforms ---

void Viewport::set_size(const Size2 &p_size) {
	Size2 s = p_size.floor();
	if (s == size) {
		return;
	}
	size = s;
	vs()->viewport_set_size(viewport_rid, int(size.x), int(size.y));
	_update_stretch_transform();
	emit_signal("size_changed");
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	if (size_override_enabled == p_enable && p_size == size_override_size) {
		return;
	}
	size_override_enabled = p_enable;
	if (p_size.x >= 0 || p_size.y >= 0) {
		size_override_size = p_size;
	}
	size_override_margin = p_margin;
	_update_stretch_transform();
	emit_signal("size_changed");
}

void Viewport::set_size_override_stretch(bool p_enable) {
	if (p_enable == size_override_stretch_enabled) {
		return;
	}
	size_override_stretch_enabled = p_enable;
	_update_stretch_transform();
}

void Viewport::_update_stretch_transform() {
	stretch_transform = Transform2D();
	if (size_override_stretch_enabled && size_override_enabled) {
		Size2 divisor = size_override_size + size_override_margin * 2;
		// A zero side would make the transform infinite: keep the identity.
		if (divisor.x != 0 && divisor.y != 0) {
			Size2 scale = size / divisor;
			Vector2 origin = size_override_margin * scale;
			stretch_transform = Transform2D(scale.x, 0, 0, scale.y, origin.x, origin.y);
		}
	}
	_update_global_transform();
}

void Viewport::_update_global_transform() {
	vs()->viewport_set_global_canvas_transform(viewport_rid, stretch_transform * global_canvas_transform);
}

void Viewport::set_canvas_transform(const Transform2D &p_transform) {
	canvas_transform = p_transform;
	Ref<World2D> w2d = find_world_2d();
	vs()->viewport_set_canvas_transform(viewport_rid, w2d.is_valid() ? w2d->get_canvas() : RID(), canvas_transform);
}

void Viewport::set_global_canvas_transform(const Transform2D &p_transform) {
	global_canvas_transform = p_transform;
	_update_global_transform();
}

Vector2 Viewport::get_camera_coords(const Vector2 &p_viewport_coords) const {
	return (stretch_transform * global_canvas_transform).xform(p_viewport_coords);
}

Rect2 Viewport::get_visible_rect() const {
	if (size_override_enabled) {
		return Rect2(Point2(), size_override_size);
	}
	if (size.x != 0 || size.y != 0) {
		return Rect2(Point2(), size);
	}
	OS::VideoMode mode = OS::get_singleton()->get_video_mode();
	return Rect2(Point2(), Size2(mode.width, mode.height));
}

String Viewport::get_configuration_warning() const {
	return String();
}

// --- Notifications ---

void Viewport::_enter_tree() {
	Node *parent = get_parent();
	if (parent) {
		parent_viewport = parent->get_viewport();
		vs()->viewport_set_parent_viewport(viewport_rid, parent_viewport->viewport_rid);
	} else {
		parent_viewport = nullptr;
	}
	Ref<World2D> w2d = find_world_2d();
	canvas_rid = w2d->get_canvas();
	Ref<World> w = find_world();
	// A viewport without any world shows no 3D scene.
	vs()->viewport_set_scenario(viewport_rid, w.is_valid() ? w->get_scenario() : RID());
	vs()->viewport_attach_canvas(viewport_rid, canvas_rid);
	w2d->_register_viewport(this, Rect2());
	add_to_group("_viewports");
	if (get_tree()->is_debugging_collisions_hint()) {
		_make_debug_contacts(w2d, w);
	}
	vs()->viewport_set_active(viewport_rid, true);
}

// The items that draw the physics spaces' contact points.
void Viewport::_make_debug_contacts(const Ref<World2D> &p_world_2d, const Ref<World> &p_world) {
	int count = get_tree()->get_max_debug_contacts();
	Physics2DServer *physics_2d = Physics2DServer::get_singleton();
	if (physics_2d && p_world_2d->get_space().is_valid()) {
		physics_2d->space_set_debug_contacts(p_world_2d->get_space(), count);
	}
	debug_contacts_2d_item = vs()->canvas_item_create();
	vs()->canvas_item_set_parent(debug_contacts_2d_item, p_world_2d->get_canvas());
	// Nothing 3D to draw into without a world.
	if (p_world.is_null()) {
		return;
	}
	PhysicsServer *physics = PhysicsServer::get_singleton();
	if (physics && p_world->get_space().is_valid()) {
		physics->space_set_debug_contacts(p_world->get_space(), count);
	}
	debug_contacts_3d_multimesh = vs()->multimesh_create();
	vs()->multimesh_allocate(debug_contacts_3d_multimesh, count, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_8BIT);
	vs()->multimesh_set_visible_instances(debug_contacts_3d_multimesh, 0);
	Ref<ArrayMesh> mesh = get_tree()->get_debug_contact_mesh();
	vs()->multimesh_set_mesh(debug_contacts_3d_multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
	debug_contacts_3d_instance = vs()->instance_create();
	vs()->instance_set_base(debug_contacts_3d_instance, debug_contacts_3d_multimesh);
	vs()->instance_set_scenario(debug_contacts_3d_instance, p_world->get_scenario());
}

void Viewport::_exit_tree() {
	_gui_cancel_tooltip();
	if (world_2d.is_valid()) {
		world_2d->_remove_viewport(this);
	}
	vs()->viewport_set_scenario(viewport_rid, RID());
	vs()->viewport_remove_canvas(viewport_rid, canvas_rid);
	if (debug_contacts_2d_item.is_valid()) {
		vs()->free(debug_contacts_2d_item);
		debug_contacts_2d_item = RID();
	}
	if (debug_contacts_3d_multimesh.is_valid()) {
		vs()->free(debug_contacts_3d_multimesh);
		vs()->free(debug_contacts_3d_instance);
		debug_contacts_3d_multimesh = RID();
		debug_contacts_3d_instance = RID();
	}
	remove_from_group("_viewports");
	vs()->viewport_set_active(viewport_rid, false);
	// The parent may be freed while this viewport waits outside the tree.
	parent_viewport = nullptr;
}

void Viewport::_ready() {
	if (!listeners.empty() && !current_listener) {
		Listener *first = nullptr;
		for (Map<ObjectID, Listener *>::Element *e = listeners.front(); e; e = e->next()) {
			if (!first || first->is_greater_than(e->get())) {
				first = e->get();
			}
		}
		first->make_current();
	}
	if (!cameras.empty() && !current_camera) {
		Camera *first = nullptr;
		for (Map<ObjectID, Camera *>::Element *e = cameras.front(); e; e = e->next()) {
			if (!first || first->is_greater_than(e->get())) {
				first = e->get();
			}
		}
		first->make_current();
	}
	set_process_internal(true);
	set_physics_process_internal(true);
}

void Viewport::_draw_debug_contacts() {
	if (!get_tree()->is_debugging_collisions_hint()) {
		return;
	}
	Physics2DServer *physics_2d = Physics2DServer::get_singleton();
	Ref<World2D> w2d = find_world_2d();
	if (debug_contacts_2d_item.is_valid()) {
		vs()->canvas_item_clear(debug_contacts_2d_item);
		vs()->canvas_item_set_draw_index(debug_contacts_2d_item, 0xFFFFF);
		if (physics_2d && w2d->get_space().is_valid()) {
			Vector<Vector2> points = physics_2d->space_get_contacts(w2d->get_space());
			int count = MIN(physics_2d->space_get_contact_count(w2d->get_space()), points.size());
			Color color = get_tree()->get_debug_collision_contact_color();
			for (int i = 0; i < count; i++) {
				vs()->canvas_item_add_rect(debug_contacts_2d_item, Rect2(points[i] - Vector2(2, 2), Size2(5, 5)), color);
			}
		}
	}
	PhysicsServer *physics = PhysicsServer::get_singleton();
	Ref<World> w = find_world();
	if (debug_contacts_3d_multimesh.is_valid() && physics && w.is_valid() && w->get_space().is_valid()) {
		Vector<Vector3> points = physics->space_get_contacts(w->get_space());
		int count = MIN(physics->space_get_contact_count(w->get_space()), points.size());
		vs()->multimesh_set_visible_instances(debug_contacts_3d_multimesh, count);
	}
}

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			_enter_tree();
		} break;
		case NOTIFICATION_READY: {
			_ready();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_exit_tree();
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (gui.tooltip_timer >= 0) {
				gui.tooltip_timer -= get_process_delta_time();
				if (gui.tooltip_timer < 0) {
					_gui_show_tooltip();
				}
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			_draw_debug_contacts();
			_process_picking();
		} break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT: {
			_drop_mouse_focus();
		} break;
	}
}

Viewport::Viewport() {
	world_2d.instance();

	viewport_rid = vs()->viewport_create();
	render_texture_rid = vs()->viewport_get_texture(viewport_rid);

	texture.instance();
	texture->viewport = this;
	attached_textures.insert(texture.ptr());
	vs()->texture_set_proxy(texture->proxy_rid, render_texture_rid);

	// Filled with an impossible value so the four calls below all go through.
	for (int i = 0; i < 4; i++) {
		shadow_atlas_quadrant_subdiv[i] = SHADOW_ATLAS_QUADRANT_SUBDIV_MAX;
	}
	set_shadow_atlas_quadrant_subdiv(0, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(1, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(2, SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	set_shadow_atlas_quadrant_subdiv(3, SHADOW_ATLAS_QUADRANT_SUBDIV_64);

	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	gui_input_group = "_vp_gui_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;

	gui.tooltip_delay = GLOBAL_DEF("gui/timers/tooltip_delay_sec", 0.7);
}

Viewport::~Viewport() {
	for (Set<ViewportTexture *>::Element *e = attached_textures.front(); e; e = e->next()) {
		ViewportTexture *t = e->get();
		t->viewport = nullptr;
		// The render target goes with the viewport: show nothing rather
		// than a freed texture.
		vs()->texture_set_proxy(t->proxy_rid, RID());
	}
	vs()->free(viewport_rid);
}
