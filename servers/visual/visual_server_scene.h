#ifndef VISUAL_SERVER_SCENE_H
#define VISUAL_SERVER_SCENE_H

// The 3D part of the visual server: cameras, scenarios (3D worlds) and the
// instances placed in them. It reaches the back end only through
// VisualServerGlobals::storage and scene_render, and never while it is
// being constructed. Changes queue an instance; update_dirty_instances
// applies them once per frame, moving its element in the scenario's octree,
// whose pair callbacks link lights and probes with what they touch.

#include "core/list.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/octree.h"
#include "core/math/transform.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/vector.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

#include <atomic>

class Mutex;
class Semaphore;
class Thread;

class VisualServerScene {
public:
	enum {
		MAX_CULLED_INSTANCES = 65536,
		MAX_CULLED_LIGHTS = 4096,
		MAX_CULLED_REFLECTION_PROBES = 4096,
	};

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
		Octree<Instance, true> octree;
		List<Instance *> directional_lights; // in insertion order
		RID environment;
		RID fallback_environment;
		RID probe_shadow_atlas;
		RID reflection_atlas;
		// Every instance in this world; the newest first.
		SelfList<Instance>::List instances;
	};

	// What an instance keeps for the kind of its base.
	struct InstanceBaseData {
		virtual ~InstanceBaseData() {}
	};

	struct Instance : public RasterizerScene::InstanceBase {
		RID self;
		uint32_t octree_element = 0; // 0: not in the octree
		Scenario *scenario = nullptr;
		SelfList<Instance> scenario_link;
		bool aabb_dirty = false;
		bool materials_dirty = false;
		SelfList<Instance> dirty_link; // linked: queued for the update
		AABB aabb; // local bounds
		AABB world_aabb;
		AABB *custom_aabb = nullptr; // owned
		// The whole 64-bit id: a truncated one would name another object.
		ObjectID object_id = 0;
		uint64_t last_scene_pass = 0;
		InstanceBaseData *kind_data = nullptr; // owned, exactly while based

		void base_removed() override;
		void base_changed() override;
		void base_material_changed() override;

		Instance() :
				scenario_link(this), dirty_link(this) {}
		~Instance();
	};

	struct InstanceGeometryData : public InstanceBaseData {
		List<Instance *> lights;
		bool lights_dirty = false;
		bool can_cast_shadows = true;
		List<Instance *> reflection_probes;
		bool reflection_probes_dirty = true;
		List<Instance *> gi_probes;
		bool gi_probes_dirty = true;
		List<Instance *> lightmap_captures;
	};

	struct InstanceLightData : public InstanceBaseData {
		// One paired geometry, with the light's entry in its list, so that
		// unpairing removes both without searching.
		struct PairInfo {
			List<Instance *>::Element *geometry_link = nullptr;
			Instance *geometry = nullptr;
		};

		RID light_instance;
		uint64_t shadow_version = 0;
		List<Instance *>::Element *directional_link = nullptr;
		bool shadow_dirty = true;
		List<PairInfo> geometries;
	};

	struct InstanceReflectionProbeData : public InstanceBaseData {
		struct PairInfo {
			List<Instance *>::Element *geometry_link = nullptr;
			Instance *geometry = nullptr;
		};

		Instance *owner;
		List<PairInfo> geometries;
		RID probe_instance;
		bool reflection_dirty = true;
		SelfList<InstanceReflectionProbeData> render_link;
		int render_step = -1; // -1: idle

		explicit InstanceReflectionProbeData(Instance *p_owner) :
				owner(p_owner), render_link(this) {}
	};

	// A GI probe's octree data as the storage hands it over: this header
	// of 16 ints, then cell_count cells of 12 ints, the root first.
	struct GIProbeDataHeader {
		uint32_t version;
		uint32_t cell_subdiv; // octree levels: leaves at depth cell_subdiv - 1
		uint32_t width; // leaf grid, in cells
		uint32_t height;
		uint32_t depth;
		uint32_t cell_count;
		uint32_t leaf_cell_count;
		uint32_t unused[9];
	};

	struct GIProbeDataCell {
		uint32_t children[8]; // 0xFFFFFFFF: none; slot bits 0..2 pick the upper x, y, z half
		uint32_t albedo; // 0x00RRGGBB
		uint32_t emission; // 0xRRGGBBII, intensity II of 255 is 8
		uint32_t normal; // 0x00XXYYZZ, each (n + 1) / 2 * 255
		uint32_t level_alpha; // depth << 16 | alpha; the alpha byte is bits 8..15
	};

	struct InstanceGIProbeData : public InstanceBaseData {
		struct PairInfo {
			List<Instance *>::Element *geometry_link = nullptr;
			Instance *geometry = nullptr;
		};

		// One light as the probe sees it; equal when every field is equal.
		struct LightCache {
			VisualServer::LightType type = VisualServer::LIGHT_DIRECTIONAL;
			Transform transform; // in the probe's cell space
			Color color = Color(0, 0, 0, 1);
			float energy = 1.0;
			float radius = 1.0;
			float attenuation = 1.0;
			float spot_angle = 1.0;
			float spot_attenuation = 1.0;
			bool visible = true;

			bool operator==(const LightCache &p_other) const;
			bool operator!=(const LightCache &p_other) const { return !(*this == p_other); }
		};

		struct LocalData {
			uint16_t pos[3];
			// Fixed point, 1024 is 1.0. 32 bits, so that bright cells do not
			// wrap to dark; lights are added and removed modulo 2^32, which
			// keeps removal exact.
			int32_t energy[3];
		};

		// One DXT5 block of a mip level.
		struct CompBlockS3TC {
			uint32_t offset;
			uint32_t source_count;
			uint32_t sources[16];
			uint8_t alpha[8];
		};

		enum {
			GI_STAGE_CHECK,
			GI_STAGE_LIGHTING, // queued for, or being lit by, the bake thread
			GI_STAGE_UPLOAD,
		};

		Instance *owner;
		List<PairInfo> geometries;
		Set<Instance *> lights;
		Map<RID, LightCache> light_cache;
		Map<RID, LightCache> pending_light_cache;
		PoolVector<int> dynamic_data;
		PoolVector<LocalData> local_data;
		Vector<Vector<uint32_t> > cells_by_level;
		RID probe_data;
		bool enabled = false;
		int dynamic_range = 0;
		RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_COMPRESSION_NONE;
		Vector<PoolVector<uint8_t> > level_data_rgba;
		Vector<PoolVector<CompBlockS3TC> > level_data_s3tc;
		// The hand-over flag between the drawing and the bake thread.
		std::atomic<int> update_stage{ GI_STAGE_CHECK };
		// Refreshed by the drawing thread every frame, also while a bake
		// reads it (once, for its downscale).
		std::atomic<float> propagation{ 0 };
		int grid_size[3] = { 0, 0, 0 };
		Transform scene_to_cell_xform;
		RID probe_instance;
		bool invalid = true;
		uint32_t base_version = 0;
		SelfList<InstanceGIProbeData> update_link;

		explicit InstanceGIProbeData(Instance *p_owner) :
				owner(p_owner), update_link(this) {}
	};

	struct InstanceLightmapCaptureData : public InstanceBaseData {
		struct PairInfo {
			List<Instance *>::Element *geometry_link = nullptr;
			Instance *geometry = nullptr;
		};

		List<PairInfo> geometries;
		Set<Instance *> users; // attached through instance_set_use_lightmap
	};

	uint64_t scene_pass = 1;

	RID_Owner<Camera> camera_owner;
	RID_Owner<Scenario> scenario_owner;

	// Newest first; an instance queued during the update is taken too.
	SelfList<Instance>::List dirty_instances;
	SelfList<InstanceReflectionProbeData>::List reflection_probes_to_render;
	SelfList<InstanceGIProbeData>::List gi_probes_to_update;

	// Fixed members, so that culling never allocates.
	Instance *instance_cull_buffer[MAX_CULLED_INSTANCES];
	Instance *shadow_cull_buffer[MAX_CULLED_INSTANCES];
	Instance *light_cull_buffer[MAX_CULLED_LIGHTS];
	RID light_instance_cull_buffer[MAX_CULLED_LIGHTS];
	int light_cull_count = 0;
	RID reflection_probe_cull_buffer[MAX_CULLED_REFLECTION_PROBES];
	int reflection_probe_cull_count = 0;

	RID_Owner<Instance> instance_owner;

	// The GI bake thread and its queue; the queue only under the mutex.
	std::atomic<bool> gi_bake_exit{ false };
	Thread *gi_bake_thread = nullptr;
	Semaphore *gi_bake_semaphore = nullptr;
	Mutex *gi_bake_mutex = nullptr;
	List<Instance *> gi_bake_queue;

	// Set by the constructor.
	static VisualServerScene *singleton;

	// --- Cameras ---

	virtual RID camera_create();
	virtual void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far);
	virtual void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far);
	virtual void camera_set_transform(RID p_camera, const Transform &p_transform);
	virtual void camera_set_cull_mask(RID p_camera, uint32_t p_layers);
	virtual void camera_set_environment(RID p_camera, RID p_env);
	virtual void camera_set_use_vertical_aspect(RID p_camera, bool p_enable);

	// --- Scenarios ---

	// A new world with its probe shadow atlas and reflection atlas, both
	// made by the scene renderer.
	virtual RID scenario_create();
	virtual void scenario_set_debug(RID p_scenario, VisualServer::ScenarioDebugMode p_debug_mode);
	virtual void scenario_set_environment(RID p_scenario, RID p_environment);
	virtual void scenario_set_fallback_environment(RID p_scenario, RID p_environment);
	virtual void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv);

	// --- Instances ---

	virtual RID instance_create();
	// Tears the old base down, even when it is p_base again; a base the
	// storage does not know leaves the instance without one.
	virtual void instance_set_base(RID p_instance, RID p_base);
	// Leaves the old scenario first, even when the new one is unknown.
	virtual void instance_set_scenario(RID p_instance, RID p_scenario);
	virtual void instance_set_layer_mask(RID p_instance, uint32_t p_mask);
	virtual void instance_set_transform(RID p_instance, const Transform &p_transform);
	virtual void instance_attach_object_instance_id(RID p_instance, ObjectID p_id);
	// Both setters bring a queued instance up to date first, so that they
	// work right after a base change.
	virtual void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight);
	virtual void instance_set_surface_material(RID p_instance, int p_surface, RID p_material);
	// Hiding a light or probe drops its pairs; showing it pairs it again.
	virtual void instance_set_visible(RID p_instance, bool p_visible);
	virtual void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap);
	// Geometry only; an all-zero box drops the custom bounds.
	virtual void instance_set_custom_aabb(RID p_instance, AABB p_aabb);
	virtual void instance_attach_skeleton(RID p_instance, RID p_skeleton);
	// Accepted and ignored, without looking at the instance.
	virtual void instance_set_exterior(RID p_instance, bool p_enabled);
	virtual void instance_set_extra_visibility_margin(RID p_instance, float p_margin);

	// The object ids of the scenario's instances met by the volume, after
	// the pending updates; instances without an id are left out. The ray
	// runs 10000 units along p_dir.
	virtual Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario = RID());
	virtual Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_dir, RID p_scenario = RID());
	virtual Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario = RID());

	// Only INSTANCE_FLAG_USE_BAKED_LIGHT is stored.
	virtual void instance_geometry_set_flag(RID p_instance, VisualServer::InstanceFlags p_flag, bool p_enabled);
	virtual void instance_geometry_set_cast_shadows_setting(RID p_instance, VisualServer::ShadowCastingSetting p_shadow_casting_setting);
	virtual void instance_geometry_set_material_override(RID p_instance, RID p_material);
	// Accepted and ignored, without looking at the instance.
	virtual void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin);
	virtual void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance);

	// --- Frame ---

	// Has the storage apply its pending updates, then brings queued
	// instances up to date, newest first.
	void update_dirty_instances();
	// Advances the reflection and GI probes waiting to be drawn.
	void render_probes();

	// One step of a reflection probe: the atlas claim with face 0, faces
	// 1 to 5, then filtering. True once the probe is done (or cannot go on).
	bool _render_reflection_probe_step(Instance *p_instance, int p_step);
	// Rebuilds a GI probe's run-time state from the storage's octree data;
	// malformed data leaves the probe invalid, with an error.
	void _setup_gi_probe(Instance *p_instance);
	// Gathers the lights reaching a GI probe into its pending cache; true
	// when they differ from what its last bake applied.
	bool _check_gi_probe(Instance *p_instance);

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

	// Octree callbacks of every scenario; p_self is the server.
	static void *_instance_pair(void *p_self, uint32_t, Instance *p_A, int, uint32_t, Instance *p_B, int);
	static void _instance_unpair(void *p_self, uint32_t, Instance *p_A, int, uint32_t, Instance *p_B, int, void *p_data);

	// Sets the flags (never clears them) and queues the instance.
	void _instance_queue_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials = false);
	void _update_dirty_instance(Instance *p_instance);

	// --- Lightmap capture sampling ---
	// These read only their arguments, so tests and the fuzzer reach them
	// without a server.

	enum {
		CAPTURE_CONE_COUNT = 12 // the colours of capture_samples
	};

	// Adds one capture's twelve cone traces from p_position (in world space;
	// p_to_cell_xform takes it to the capture's cell units) to r_samples.
	// Adds nothing for an empty pool or a subdivision outside 1..16.
	static void _light_capture_add_cone_samples(const RasterizerStorage::LightmapCaptureOctree *p_cells, uint32_t p_cell_count, int p_cell_subdiv, const Transform &p_to_cell_xform, const Vector3 &p_position, Color *r_samples);
	// Light in r, g, b and opacity in a, gathered front to back along a
	// cone. Needs a subdivision of 1..16 and at least one cell.
	static Color _light_capture_voxel_cone_trace(const RasterizerStorage::LightmapCaptureOctree *p_cells, uint32_t p_cell_count, const Vector3 &p_pos, const Vector3 &p_dir, float p_aperture, int p_cell_subdiv);
	// The octree's light and opacity at p_pos (cell units, clamped to the
	// grid) for a sample of diameter 2^p_level. Child indices at or past
	// p_cell_count count as missing children.
	static void _light_capture_sample_octree(const RasterizerStorage::LightmapCaptureOctree *p_cells, uint32_t p_cell_count, int p_cell_subdiv, const Vector3 &p_pos, const Vector3 &p_dir, float p_level, Vector3 &r_color, float &r_alpha);

	// --- GI probe baking ---
	// These read only their arguments, so tests and the fuzzer reach them
	// without a server. They expect data that setup has accepted.

	// Adds (p_sign +1) or removes (-1) one light's direct light on the
	// leaves listed, each reached only when its ray march from the light
	// ends on it.
	static void _bake_gi_probe_light(const GIProbeDataHeader *p_header, const GIProbeDataCell *p_cells, InstanceGIProbeData::LocalData *p_local_data, const uint32_t *p_leaves, int p_leaf_count, const InstanceGIProbeData::LightCache &p_light, int p_sign);
	// An inner cell's energy from its children, recursively; p_propagation
	// is clamped to 0..1.
	static void _bake_gi_downscale_light(int p_idx, int p_level, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, float p_propagation);
	// A whole bake of a set-up record except the hand-over: the light
	// changes since the last bake, the downscale and every mip buffer.
	static void _bake_gi_probe_data(InstanceGIProbeData *p_probe);

	VisualServerScene();
	virtual ~VisualServerScene();

private:
	void _free_instance(Instance *p_instance);
	void _delete_records();
	void _instance_clear_base(Instance *p_instance);
	void _instance_release_kind(Instance *p_instance);
	void _instance_make_kind_data(Instance *p_instance);
	void _wait_for_gi_bake(InstanceGIProbeData *p_gi_probe);
	void _update_instance_aabb(Instance *p_instance);
	void _update_instance_materials(Instance *p_instance);
	bool _geometry_casts_shadows(Instance *p_instance);
	void _update_instance(Instance *p_instance);
	Vector<ObjectID> _cull_result_ids(Instance **p_result, int p_count);
	// The twelve capture colours of a geometry inside lightmap captures.
	void _update_instance_lightmap_captures(Instance *p_instance);

	// The bake thread: one probe per wake-up, until the exit flag is set.
	static void _gi_probe_bake_threads(void *p_self);
	void _gi_probe_bake_thread();
	// One whole bake of a probe's lighting.
	void _bake_gi_probe(Instance *p_gi_probe);
	// Writes the position and emission of cell p_cell and those under it,
	// and lists each by depth; the data must have passed set-up's checks.
	void _gi_probe_fill_local_data(int p_cell, int p_depth, int p_x, int p_y, int p_z, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_cells_by_level);

	void _render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass);
};

#endif // VISUAL_SERVER_SCENE_H
