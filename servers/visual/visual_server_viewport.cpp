#include "servers/visual/visual_server_viewport.h"

#include "core/project_settings.h"
#include "core/sort.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"

// --- Viewports ---

RID VisualServerViewport::viewport_create() {
	std::lock_guard<std::mutex> lock(render_info_mutex);
	Viewport *viewport = memnew(Viewport);
	RID rid = viewport_owner.create_rid(viewport);
	viewport->self = rid;
	viewport->render_target = VisualServerGlobals::storage->render_target_create();
	viewport->shadow_atlas = VisualServerGlobals::scene_render->shadow_atlas_create();
	return rid;
}

void VisualServerViewport::viewport_set_use_arvr(RID p_viewport, bool p_use_arvr) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->use_arvr = p_use_arvr;
}

void VisualServerViewport::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	ERR_FAIL_COND(p_width < 0 && p_height < 0);
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->size = Size2i(p_width, p_height);
	VisualServerGlobals::storage->render_target_set_size(viewport->render_target, p_width, p_height);
}

void VisualServerViewport::viewport_set_active(RID p_viewport, bool p_active) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	if (p_active) {
		ERR_FAIL_COND(active_viewports.find(viewport) != -1);
		active_viewports.push_back(viewport);
	} else {
		active_viewports.erase(viewport);
	}
}

void VisualServerViewport::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->parent = p_parent_viewport;
}

void VisualServerViewport::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->screen_rect = p_rect;
	viewport->screen = p_screen;
}

void VisualServerViewport::viewport_detach(RID p_viewport) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->screen_rect = Rect2();
	viewport->screen = 0;
}

void VisualServerViewport::viewport_set_update_mode(RID p_viewport, VisualServer::ViewportUpdateMode p_mode) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->update_mode = p_mode;
}

void VisualServerViewport::viewport_set_vflip(RID p_viewport, bool p_enable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_VFLIP, p_enable);
}

void VisualServerViewport::viewport_set_clear_mode(RID p_viewport, VisualServer::ViewportClearMode p_clear_mode) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->clear_mode = p_clear_mode;
}

RID VisualServerViewport::viewport_get_texture(RID p_viewport) const {
	const Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return VisualServerGlobals::storage->render_target_get_texture(viewport->render_target);
}

void VisualServerViewport::viewport_set_hide_scenario(RID p_viewport, bool p_hide) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_scenario = p_hide;
}

void VisualServerViewport::viewport_set_hide_canvas(RID p_viewport, bool p_hide) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->hide_canvas = p_hide;
}

void VisualServerViewport::viewport_set_disable_environment(RID p_viewport, bool p_disable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->disable_environment = p_disable;
}

void VisualServerViewport::viewport_set_disable_3d(RID p_viewport, bool p_disable) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->disable_3d = p_disable;
}

void VisualServerViewport::viewport_attach_camera(RID p_viewport, RID p_camera) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->camera = p_camera;
}

void VisualServerViewport::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->scenario = p_scenario;
}

void VisualServerViewport::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(viewport->canvas_map.has(p_canvas));
	VisualServerCanvas::Canvas *canvas = VisualServerGlobals::canvas->canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);

	canvas->viewports.insert(p_viewport);
	Viewport::CanvasData &data = viewport->canvas_map[p_canvas];
	data.canvas = canvas;
	data.transform = Transform2D();
	data.layer = 0;
}

// Both sides of the attachment; a canvas never attached passes silently.
void VisualServerViewport::_remove_canvas(Viewport *p_viewport, RID p_canvas) {
	VisualServerCanvas::Canvas *canvas = VisualServerGlobals::canvas->canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);
	p_viewport->canvas_map.erase(p_canvas);
	canvas->viewports.erase(p_viewport->self);
}

void VisualServerViewport::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	_remove_canvas(viewport, p_canvas);
}

void VisualServerViewport::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].transform = p_offset;
}

void VisualServerViewport::viewport_set_transparent_background(RID p_viewport, bool p_enabled) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_enabled);
	viewport->transparent_bg = p_enabled;
}

void VisualServerViewport::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->global_canvas_transform = p_transform;
}

void VisualServerViewport::viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].layer = p_layer;
}

void VisualServerViewport::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::scene_render->shadow_atlas_set_size(viewport->shadow_atlas, p_size);
}

void VisualServerViewport::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::scene_render->shadow_atlas_set_quadrant_subdivision(viewport->shadow_atlas, p_quadrant, p_subdiv);
}

void VisualServerViewport::viewport_set_msaa(RID p_viewport, VisualServer::ViewportMSAA p_msaa) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::storage->render_target_set_msaa(viewport->render_target, p_msaa);
}

void VisualServerViewport::viewport_set_hdr(RID p_viewport, bool p_enabled) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	VisualServerGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_HDR, p_enabled);
}

void VisualServerViewport::viewport_set_usage(RID p_viewport, VisualServer::ViewportUsage p_usage) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);

	// NO_3D, NO_3D_EFFECTS and NO_SAMPLING, by usage.
	static const bool usage_flags[4][3] = {
		{ true, true, false }, // 2D
		{ true, true, true }, // 2D without sampling
		{ false, false, false }, // 3D
		{ false, true, false }, // 3D without effects
	};
	const int usage = int(p_usage);
	if (usage < 0 || usage > 3) {
		return;
	}
	const bool *flags = usage_flags[usage];
	RasterizerStorage *storage = VisualServerGlobals::storage;
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D, flags[0]);
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, flags[1]);
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, flags[2]);
	viewport->disable_3d_by_usage = flags[0];
}

int VisualServerViewport::viewport_get_render_info(RID p_viewport, VisualServer::ViewportRenderInfo p_info) {
	ERR_FAIL_INDEX_V(p_info, VisualServer::VIEWPORT_RENDER_INFO_MAX, -1);
	std::lock_guard<std::mutex> lock(render_info_mutex);
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	if (!viewport) {
		return 0;
	}
	return viewport->render_info[p_info];
}

void VisualServerViewport::viewport_set_debug_draw(RID p_viewport, VisualServer::ViewportDebugDraw p_draw) {
	Viewport *viewport = viewport_owner.getornull(p_viewport);
	ERR_FAIL_COND(!viewport);
	viewport->debug_draw = p_draw;
}

bool VisualServerViewport::free(RID p_rid) {
	if (!viewport_owner.owns_rid(p_rid)) {
		return false;
	}
	Viewport *viewport = viewport_owner.getornull(p_rid);
	VisualServerGlobals::storage->free(viewport->render_target);
	VisualServerGlobals::scene_render->free(viewport->shadow_atlas);
	while (viewport->canvas_map.front()) {
		RID canvas = viewport->canvas_map.front()->key();
		_remove_canvas(viewport, canvas);
		viewport->canvas_map.erase(canvas); // even when the canvas was gone
	}
	viewport->scenario = RID();
	active_viewports.erase(viewport);

	std::lock_guard<std::mutex> lock(render_info_mutex);
	viewport_owner.release_rid(p_rid);
	memdelete(viewport);
	return true;
}

// --- Drawing ---

// One step per parent link, stopping where the chain leaves the viewports
// or comes back to a viewport already passed.
static int _parent_depth(const VisualServerViewport::Viewport *p_viewport, RID_Owner<VisualServerViewport::Viewport> &p_owner) {
	int depth = 0;
	const VisualServerViewport::Viewport *vp = p_viewport;
	while (p_owner.owns_rid(vp->parent)) {
		const VisualServerViewport::Viewport *parent = p_owner.getornull(vp->parent);
		// A loop: the parent is already in the chain walked so far.
		const VisualServerViewport::Viewport *seen = p_viewport;
		for (int i = 0; i <= depth; i++) {
			if (seen == parent) {
				return depth;
			}
			seen = p_owner.getornull(seen->parent);
		}
		depth++;
		vp = parent;
	}
	return depth;
}

void VisualServerViewport::_update_sort_keys() {
	for (int i = 0; i < active_viewports.size(); i++) {
		Viewport *vp = active_viewports[i];
		vp->sort_on_screen = vp->screen_rect.size.x != 0 || vp->screen_rect.size.y != 0;
		vp->sort_depth = _parent_depth(vp, viewport_owner);
		vp->sort_index = i;
	}
}

void VisualServerViewport::_draw_3d(Viewport *p_viewport, bool p_can_draw_3d) {
	Vector2 size(p_viewport->size.x, p_viewport->size.y);
	if (p_can_draw_3d) {
		VisualServerGlobals::scene->render_camera(p_viewport->camera, p_viewport->scenario, size, p_viewport->shadow_atlas);
	} else {
		VisualServerGlobals::scene->render_empty_scene(p_viewport->scenario, p_viewport->shadow_atlas);
	}
}

// Works out this frame's light fields and chains for the viewport's
// canvases; returns the lit chain (through filter_next).
static RasterizerCanvas::Light *_gather_lights(VisualServerViewport::Viewport *p_viewport, const Rect2 &p_clip, RasterizerCanvas::Light **r_shadows, RasterizerCanvas::Light **r_masks, Rect2 &r_shadow_rect) {
	RasterizerCanvas::Light *lights = nullptr;
	for (Map<RID, VisualServerViewport::Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get().canvas);
		Transform2D xf = p_viewport->global_canvas_transform * E->get().transform;

		for (Set<RasterizerCanvas::Light *>::Element *F = canvas->lights.front(); F; F = F->next()) {
			RasterizerCanvas::Light *cl = F->get();
			if (!cl->enabled || !cl->texture.is_valid()) {
				continue;
			}
			Vector2 tsize(VisualServerGlobals::storage->texture_get_width(cl->texture), VisualServerGlobals::storage->texture_get_height(cl->texture));
			tsize *= cl->scale;
			cl->rect_cache = Rect2(cl->texture_offset - tsize * 0.5, tsize);
			cl->xform_cache = xf * cl->transform;

			if (p_clip.intersects_transformed(cl->xform_cache, cl->rect_cache)) {
				cl->filter_next = lights;
				lights = cl;
				cl->texture_cache = nullptr;
				Transform2D scale;
				scale.scale(cl->rect_cache.size);
				scale.set_origin(cl->rect_cache.position);
				cl->light_shader_xform = (cl->xform_cache * scale).affine_inverse();
				cl->light_shader_pos = cl->xform_cache.get_origin();
				if (cl->shadow_buffer.is_valid()) {
					Rect2 bounds = cl->xform_cache.xform(cl->rect_cache);
					r_shadow_rect = *r_shadows ? r_shadow_rect.merge(bounds) : bounds;
					cl->shadows_next = *r_shadows;
					*r_shadows = cl;
					cl->radius_cache = cl->rect_cache.size.length();
				}
				if (cl->mode == VisualServer::CANVAS_LIGHT_MODE_MASK) {
					cl->mask_next = *r_masks;
					*r_masks = cl;
				}
			}
			VisualServerGlobals::canvas_render->light_internal_update(cl->light_internal, cl);
		}
	}
	return lights;
}

// One occluder chain, culled to the shadowed lights' bounds, serves every
// shadowed light.
static void _render_shadows(VisualServerViewport::Viewport *p_viewport, RasterizerCanvas::Light *p_shadows, const Rect2 &p_shadow_rect) {
	RasterizerCanvas::LightOccluderInstance *occluders = nullptr;
	for (Map<RID, VisualServerViewport::Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get().canvas);
		Transform2D xf = p_viewport->global_canvas_transform * E->get().transform;
		for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *F = canvas->occluders.front(); F; F = F->next()) {
			RasterizerCanvas::LightOccluderInstance *occluder = F->get();
			if (!occluder->enabled) {
				continue;
			}
			occluder->xform_cache = xf * occluder->transform;
			if (p_shadow_rect.intersects_transformed(occluder->xform_cache, occluder->aabb_cache)) {
				occluder->next = occluders;
				occluders = occluder;
			}
		}
	}
	for (RasterizerCanvas::Light *light = p_shadows; light; light = light->shadows_next) {
		VisualServerGlobals::canvas_render->canvas_light_shadow_buffer_update(light->shadow_buffer, light->xform_cache.affine_inverse(), light->item_cull_mask, light->radius_cache * 0.001f, light->radius_cache * 1.1f, occluders, &light->shadow_matrix_cache);
	}
}

void VisualServerViewport::_draw_viewport(Viewport *p_viewport, ARVRInterface::Eyes p_eye) {
	VisualServerScene *scene = VisualServerGlobals::scene;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;

	bool canvas_background = false;
	int canvas_max_layer = 0;
	if (!p_viewport->hide_canvas && !p_viewport->disable_environment && scene->scenario_owner.owns_rid(p_viewport->scenario)) {
		RID environment = scene->scenario_owner.getornull(p_viewport->scenario)->environment;
		if (scene_render->is_environment(environment)) {
			canvas_background = scene_render->environment_get_background(environment) == VisualServer::ENV_BG_CANVAS;
			canvas_max_layer = scene_render->environment_get_canvas_max_layer(environment);
		}
	}
	bool can_draw_3d = !p_viewport->disable_3d && !p_viewport->disable_3d_by_usage && scene->camera_owner.owns_rid(p_viewport->camera);

	if (p_viewport->clear_mode != VisualServer::VIEWPORT_CLEAR_NEVER) {
		VisualServerGlobals::rasterizer->clear_render_target(p_viewport->transparent_bg ? Color(0, 0, 0, 0) : clear_color);
		if (p_viewport->clear_mode == VisualServer::VIEWPORT_CLEAR_ONLY_NEXT_FRAME) {
			p_viewport->clear_mode = VisualServer::VIEWPORT_CLEAR_NEVER;
		}
	}

	if (!canvas_background && can_draw_3d) {
		Ref<ARVRInterface> arvr_interface;
		if (ARVRServer::get_singleton()) {
			arvr_interface = ARVRServer::get_singleton()->get_primary_interface();
		}
		Vector2 size(p_viewport->size.x, p_viewport->size.y);
		if (p_viewport->use_arvr && arvr_interface.is_valid()) {
			scene->render_camera(arvr_interface, p_eye, p_viewport->camera, p_viewport->scenario, size, p_viewport->shadow_atlas);
		} else {
			scene->render_camera(p_viewport->camera, p_viewport->scenario, size, p_viewport->shadow_atlas);
		}
	}

	if (p_viewport->hide_canvas) {
		return;
	}

	Rect2 clip_rect(0, 0, p_viewport->size.x, p_viewport->size.y);
	RasterizerCanvas::Light *shadows = nullptr;
	RasterizerCanvas::Light *masks = nullptr;
	Rect2 shadow_rect;
	RasterizerCanvas::Light *lights = _gather_lights(p_viewport, clip_rect, &shadows, &masks, shadow_rect);
	if (shadows) {
		_render_shadows(p_viewport, shadows, shadow_rect);
	}
	VisualServerGlobals::rasterizer->restore_render_target();

	Map<Viewport::CanvasKey, Viewport::CanvasData *> canvas_layers;
	for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		canvas_layers[Viewport::CanvasKey(E->key(), E->get().layer)] = &E->get();
	}

	if (canvas_background && canvas_layers.front() && canvas_layers.front()->key().layer > canvas_max_layer) {
		_draw_3d(p_viewport, can_draw_3d);
		canvas_background = false;
	}

	for (Map<Viewport::CanvasKey, Viewport::CanvasData *>::Element *E = canvas_layers.front(); E; E = E->next()) {
		VisualServerCanvas::Canvas *canvas = static_cast<VisualServerCanvas::Canvas *>(E->get()->canvas);
		Transform2D xform = p_viewport->global_canvas_transform * E->get()->transform;
		int layer = E->get()->layer;

		// Reversing the lit chain gives the lights in the order found.
		RasterizerCanvas::Light *canvas_lights = nullptr;
		for (RasterizerCanvas::Light *light = lights; light; light = light->filter_next) {
			if (layer >= light->layer_min && layer <= light->layer_max) {
				light->next = canvas_lights;
				canvas_lights = light;
			}
		}
		VisualServerGlobals::canvas->render_canvas(canvas, xform, canvas_lights, masks, clip_rect);

		if (canvas_background && layer >= canvas_max_layer) {
			_draw_3d(p_viewport, can_draw_3d);
			canvas_background = false;
		}
	}

	if (canvas_background) {
		_draw_3d(p_viewport, can_draw_3d);
	}
}

// The interface sizes the target and takes each eye; nothing reaches the
// window or the counters from here.
void VisualServerViewport::_draw_arvr(Viewport *p_viewport, Ref<ARVRInterface> &p_interface) {
	Rasterizer *rasterizer = VisualServerGlobals::rasterizer;
	Size2i target_size = Size2i(p_interface->get_render_targetsize());
	VisualServerGlobals::storage->render_target_set_size(p_viewport->render_target, target_size.x, target_size.y);

	ARVRInterface::Eyes first = p_interface->is_stereo() ? ARVRInterface::EYE_LEFT : ARVRInterface::EYE_MONO;
	rasterizer->set_current_render_target(p_viewport->render_target);
	_draw_viewport(p_viewport, first);
	p_interface->commit_for_eye(first, p_viewport->render_target, p_viewport->screen_rect);

	if (p_interface->is_stereo()) {
		rasterizer->set_current_render_target(p_viewport->render_target);
		_draw_viewport(p_viewport, ARVRInterface::EYE_RIGHT);
		p_interface->commit_for_eye(ARVRInterface::EYE_RIGHT, p_viewport->render_target, p_viewport->screen_rect);
	}
	ARVRServer::get_singleton()->_mark_commit();
}

void VisualServerViewport::_draw_plain(Viewport *p_viewport) {
	Rasterizer *rasterizer = VisualServerGlobals::rasterizer;
	RasterizerStorage *storage = VisualServerGlobals::storage;

	rasterizer->set_current_render_target(p_viewport->render_target);
	VisualServerGlobals::scene_render->set_debug_draw_mode(p_viewport->debug_draw);
	storage->render_info_begin_capture();
	_draw_viewport(p_viewport, ARVRInterface::EYE_MONO);
	storage->render_info_end_capture();

	{
		std::lock_guard<std::mutex> lock(render_info_mutex);
		for (int i = 0; i < VisualServer::VIEWPORT_RENDER_INFO_MAX; i++) {
			p_viewport->render_info[i] = storage->get_captured_render_info(VisualServer::RenderInfo(i));
		}
	}

	if (p_viewport->screen_rect != Rect2()) {
		// The blit needs no target to be current.
		rasterizer->set_current_render_target(RID());
		rasterizer->blit_render_target_to_screen(p_viewport->render_target, p_viewport->screen_rect, p_viewport->screen);
	}
}

void VisualServerViewport::draw_viewports() {
	Ref<ARVRInterface> arvr_interface;
	if (ARVRServer::get_singleton()) {
		arvr_interface = ARVRServer::get_singleton()->get_primary_interface();
		ARVRServer::get_singleton()->_process();
	}

	// Read every frame; the setting is defined with the server's others.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("rendering/environment/default_clear_color")) {
		clear_color = settings->get("rendering/environment/default_clear_color");
	}

	_update_sort_keys();
	if (active_viewports.size()) {
		SortArray<Viewport *, ViewportSort> sorter;
		sorter.sort(active_viewports.ptrw(), active_viewports.size());
	}

	for (int i = 0; i < active_viewports.size(); i++) {
		Viewport *vp = active_viewports[i];
		if (vp->update_mode == VisualServer::VIEWPORT_UPDATE_DISABLED) {
			continue;
		}
		ERR_CONTINUE(!vp->render_target.is_valid());

		bool visible = vp->screen_rect != Rect2() || vp->update_mode == VisualServer::VIEWPORT_UPDATE_ONCE || vp->update_mode == VisualServer::VIEWPORT_UPDATE_ALWAYS || (vp->update_mode == VisualServer::VIEWPORT_UPDATE_WHEN_VISIBLE && VisualServerGlobals::storage->render_target_was_used(vp->render_target));
		if (!visible || vp->size.x < 1 || vp->size.y < 1) {
			continue;
		}

		VisualServerGlobals::storage->render_target_clear_used(vp->render_target);
		if (vp->use_arvr && arvr_interface.is_valid()) {
			_draw_arvr(vp, arvr_interface);
		} else {
			_draw_plain(vp);
		}
		if (vp->update_mode == VisualServer::VIEWPORT_UPDATE_ONCE) {
			vp->update_mode = VisualServer::VIEWPORT_UPDATE_DISABLED;
		}
		VisualServerGlobals::scene_render->set_debug_draw_mode(VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED);
	}
}

VisualServerViewport::VisualServerViewport() {
}

// Viewports still held at shutdown only give back their memory: the back
// end releases its own objects when it is deleted.
VisualServerViewport::~VisualServerViewport() {
	List<RID> owned;
	viewport_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		Viewport *viewport = viewport_owner.getornull(E->get());
		viewport_owner.release_rid(E->get());
		memdelete(viewport);
	}
}
