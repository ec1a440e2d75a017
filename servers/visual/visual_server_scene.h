#ifndef VISUAL_SERVER_SCENE_H
#define VISUAL_SERVER_SCENE_H

// The 3D part of the visual server: cameras, scenarios (3D worlds) and the
// instances placed in them. It reaches the back end only through
// VisualServerGlobals::storage and scene_render, and never while it is
// being constructed. Culling arrives with the scene octree; until then the
// culls find nothing and a camera pass draws the environment alone.

#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/rid.h"
#include "core/vector.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual_server.h"

class VisualServerScene {
public:
	struct Camera : public RID_Data {
		enum Type {
			PERSPECTIVE,
			ORTHOGONAL
		};
		Type type = PERSPECTIVE;
		float fov = 70;
		float near_distance = 0.05;
		float far_distance = 100;
		float size = 1.0;
		uint32_t cull_mask = 0xFFFFFFFF;
		bool vertical_aspect = false;
		RID environment;
		Transform transform; // always orthonormal
	};

	struct Instance;

	struct Scenario : public RID_Data {
		VisualServer::ScenarioDebugMode debug = VisualServer::SCENARIO_DEBUG_DISABLED;
		RID self;
		RID environment;
		RID fallback_environment;
		RID probe_shadow_atlas;
		RID reflection_atlas;
		// Every instance in this world, in insertion order.
		List<Instance *> instances;
	};

	struct Instance : public RID_Data {
		VisualServer::InstanceType base_type = VisualServer::INSTANCE_NONE;
		RID base;
		RID skeleton;
		RID material_override;
		Transform transform;
		uint32_t layer_mask = 1;
		// Per-surface materials and blend weights of a mesh base.
		Vector<RID> materials;
		Vector<float> blend_values;
		VisualServer::ShadowCastingSetting cast_shadows = VisualServer::SHADOW_CASTING_SETTING_ON;
		bool visible = true;
		bool use_baked_light = false;
		Instance *lightmap_capture = nullptr;
		RID lightmap;

		RID self;
		Scenario *scenario = nullptr;
		// Its entry in the scenario's list, null outside one.
		List<Instance *>::Element *scenario_element = nullptr;
		AABB *custom_aabb = nullptr; // owned
		// The whole 64-bit id: a truncated one would name another object.
		ObjectID object_id = 0;

		~Instance();
	};

	RID_Owner<Camera> camera_owner;
	RID_Owner<Scenario> scenario_owner;
	RID_Owner<Instance> instance_owner;

	// Set by the constructor.
	static VisualServerScene *singleton;

	// --- Cameras ---

	RID camera_create();
	void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far);
	void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	void camera_set_transform(RID p_camera, const Transform &p_transform);
	void camera_set_cull_mask(RID p_camera, uint32_t p_layers);
	void camera_set_environment(RID p_camera, RID p_env);
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);

	// --- Scenarios ---

	// A new world with its probe shadow atlas and reflection atlas, both
	// made by the scene renderer.
	RID scenario_create();
	void scenario_set_debug(RID p_scenario, VisualServer::ScenarioDebugMode p_debug_mode);
	void scenario_set_environment(RID p_scenario, RID p_environment);
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv);
	void scenario_set_fallback_environment(RID p_scenario, RID p_environment);

	// --- Instances ---

	RID instance_create();
	// Releases the previous base; a base the storage does not know leaves
	// the instance without one.
	void instance_set_base(RID p_instance, RID p_base);
	void instance_set_scenario(RID p_instance, RID p_scenario);
	void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	void instance_set_transform(RID p_instance, const Transform &p_transform);
	void instance_attach_object_instance_id(RID p_instance, ObjectID p_id);
	void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	void instance_set_visible(RID p_instance, bool p_visible);
	void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap);
	// Geometry only; an all-zero box drops the custom bounds.
	void instance_set_custom_aabb(RID p_instance, AABB p_aabb);
	void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	// Accepted and ignored, without looking at the instance.
	void instance_set_exterior(RID p_instance, bool p_enabled);
	void instance_set_extra_visibility_margin(RID p_instance, float p_margin);

	// The object ids of the scenario's instances met by the volume.
	Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario);
	Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario);
	Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario);

	// Only INSTANCE_FLAG_USE_BAKED_LIGHT is stored.
	void instance_geometry_set_flag(RID p_instance, VisualServer::InstanceFlags p_flag, bool p_enabled);
	void instance_geometry_set_cast_shadows_setting(RID p_instance, VisualServer::ShadowCastingSetting p_shadow_casting_setting);
	void instance_geometry_set_material_override(RID p_instance, RID p_material);
	// Accepted and ignored, without looking at the instance.
	void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin);
	void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance);

	// --- Frame ---

	// Has the storage apply its pending updates, then brings queued
	// instances up to date.
	void update_dirty_instances();
	// Advances the reflection and GI probes waiting to be drawn.
	void render_probes();

	// Draws the scenario into the current render target as the camera sees
	// it, with the aspect of p_viewport_size.
	void render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas);
	// The same through one eye of an AR/VR interface: its projection, and
	// its eye transform at the tracking space's origin.
	void render_camera(Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas);
	// Only the scenario's environment (or its fallback): the background.
	void render_empty_scene(RID p_scenario, RID p_shadow_atlas);

	// Frees a camera, scenario or instance and answers true; false without
	// a message for any other RID.
	bool free(RID p_rid);

	VisualServerScene();
	~VisualServerScene();

private:
	// Numbers the camera passes; each pass tells the renderer its number.
	uint64_t scene_pass = 0;

	void _free_instance(Instance *p_instance);
	void _render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass);
};

#endif // VISUAL_SERVER_SCENE_H
