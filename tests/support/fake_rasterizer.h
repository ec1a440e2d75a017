#ifndef TESTS_SUPPORT_FAKE_RASTERIZER_H
#define TESTS_SUPPORT_FAKE_RASTERIZER_H

// The recording back end: the one rendering test double. Tests run the real
// VisualServerRaster over it and read what reached the back end from its
// log, instead of writing fake servers.
//
//   FakeRasterizer::install();
//   VisualServerRaster *vs = memnew(VisualServerRaster);
//   vs->draw();
//   EXPECT_EQ(FakeRasterizer::get_last()->calls().names().front(), "begin_frame");
//   memdelete(vs);
//   FakeRasterizer::uninstall();
//
// Every operation of the four interfaces logs its name, arguments and
// calling thread, then answers a neutral value. The parts keep just enough
// records to answer like a back end: the RIDs they made (their free is true
// only for those), render targets with size, texture and used mark, and
// textures with size, format and flags. Never linked into the engine.

#include "core/map.h"
#include "core/os/thread.h"
#include "core/set.h"
#include "servers/visual/rasterizer.h"
#include "support/fake_log.h"

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

// What the four parts share: the log and their own records.
class FakePart {
public:
	struct Record : public RID_Data {
		std::string kind; // the create operation without "_create"
		int width = 0;
		int height = 0;
		Image::Format format = Image::FORMAT_L8;
		uint32_t flags = 0;
		bool used = false;
		RID texture; // of a render target
		// Of an environment.
		VisualServer::EnvironmentBG background = VisualServer::ENV_BG_CLEAR_COLOR;
		int canvas_max_layer = 0;
		// Of the 3D bases, as the scene server asks for them: the bounds
		// (custom ones for a mesh), a light's type and range, a mesh's
		// surfaces with their materials, whether a material casts shadows.
		AABB aabb;
		bool has_custom_aabb = false;
		AABB custom_aabb;
		VisualServer::LightType light_type = VisualServer::LIGHT_OMNI;
		float light_range = 1;
		Vector<RID> surface_materials;
		int blend_shape_count = 0;
		bool casts_shadows = true;
		// Of a light: its colour.
		Color color = Color(1, 1, 1, 1);
		// Of a reflection probe.
		VisualServer::ReflectionProbeUpdateMode update_mode = VisualServer::REFLECTION_PROBE_UPDATE_ONCE;
		float max_distance = 0;
		Vector3 origin_offset;
		bool enable_shadows = false;
		uint32_t cull_mask = 0xFFFFFFFF;
		// Reflection probe instance: filtering steps done since begin_render.
		int filter_steps_done = 0;
		// Of a GI probe.
		PoolVector<int> gi_data;
		uint32_t gi_version = 1;
		float cell_size = 1;
		Transform to_cell_xform;
		int dynamic_range = 4;
		float propagation = 0.7;
		bool compress = false;
		// Of a GI texture: its size and compression, and per level the bytes
		// of the last upload, at their place in the level.
		int depth = 0;
		RasterizerStorage::GIProbeCompression compression = RasterizerStorage::GI_COMPRESSION_NONE;
		Vector<Vector<uint8_t> > levels;
		// Of a light: its parameters and shadow settings.
		float light_params[VisualServer::LIGHT_PARAM_MAX] = {};
		bool light_shadow = false;
		VisualServer::LightOmniShadowMode omni_shadow_mode = VisualServer::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID;
		VisualServer::LightDirectionalShadowMode directional_shadow_mode = VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL;
		bool blend_splits = false;
		VisualServer::LightDirectionalShadowDepthRangeMode depth_range_mode = VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE;
		// Of a shader: the code sent and the uniforms the test says it has.
		String code;
		List<PropertyInfo> uniforms;
		// Of a material: its shader, the parameters set and its next pass.
		RID shader;
		Map<StringName, Variant> params;
		RID next_pass;
	};

	// The record behind p_rid when this part made it and it has p_kind.
	Record *get_record(RID p_rid, const char *p_kind) const;

protected:
	FakeLog *fake_log;
	const char *part;
	mutable RID_Owner<Record> records;

	void log(const char *p_name, std::initializer_list<Variant> p_args) const;
	RID make_rid(const char *p_kind);
	// True when this part made p_rid; it is then gone.
	bool free_record(RID p_rid);

	FakePart(FakeLog *p_log, const char *p_part);
	~FakePart();
};

class FakeStorage : public RasterizerStorage, public FakePart {
public:
	// What get_render_info answers, by RenderInfo.
	int render_info[VisualServer::INFO_VERTEX_MEM_USED + 1] = {};
	// The names has_os_feature answers true for.
	Set<String> os_features;
	// What texture_debug_usage appends.
	List<VisualServer::TextureInfo> texture_usage;
	// What get_captured_render_info answers, by RenderInfo.
	int captured_render_info[VisualServer::INFO_VERTEX_MEM_USED + 1] = {};
	// What gi_probe_get_dynamic_data_get_preferred_compression answers.
	GIProbeCompression gi_preferred_compression = GI_COMPRESSION_S3TC;

	// The uniforms shader_get_param_list answers for p_shader, as a
	// compiler would list them.
	void set_shader_uniforms(RID p_shader, const List<PropertyInfo> &p_uniforms);
	// How many records of that kind exist (made and not freed).
	int live_count(const char *p_kind) const;
	// The next pass last set on p_material; empty when none is.
	RID material_next_pass(RID p_material) const;

	// Sets a render target's used mark, as drawing with its texture would.
	void mark_render_target_used(RID p_render_target);

	RID texture_create() override;
	void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) override;
	Image::Format texture_get_format(RID p_texture) const override;
	uint32_t texture_get_width(RID p_texture) const override;
	uint32_t texture_get_height(RID p_texture) const override;
	void texture_debug_usage(List<VisualServer::TextureInfo> *r_info) override;
	RID light_create(VisualServer::LightType p_type) override;
	RID render_target_create() override;
	void render_target_set_size(RID p_render_target, int p_width, int p_height) override;
	RID render_target_get_texture(RID p_render_target) const override;
	bool render_target_was_used(RID p_render_target) override;
	void render_target_clear_used(RID p_render_target) override;
	VisualServer::InstanceType get_base_type(RID p_rid) const override;
	bool free(RID p_rid) override;
	bool has_os_feature(const String &p_feature) const override;
	int get_render_info(VisualServer::RenderInfo p_info) override;
	int get_captured_render_info(VisualServer::RenderInfo p_info) override;

	void shader_set_code(RID p_shader, const String &p_code) override;
	String shader_get_code(RID p_shader) const override;
	void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const override;
	void material_set_shader(RID p_shader_material, RID p_shader) override;
	void material_set_next_pass(RID p_material, RID p_next_material) override;
	RID material_get_shader(RID p_shader_material) const override;
	void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) override;
	Variant material_get_param(RID p_material, const StringName &p_param) const override;

	// 3D bases: enough for the scene server to place and pair instances.
	void mesh_add_surface(RID p_mesh, uint32_t p_format, VisualServer::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t> > &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) override;
	int mesh_get_surface_count(RID p_mesh) const override;
	void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) override;
	RID mesh_surface_get_material(RID p_mesh, int p_surface) const override;
	void mesh_set_blend_shape_count(RID p_mesh, int p_amount) override;
	int mesh_get_blend_shape_count(RID p_mesh) const override;
	void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) override;
	AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const override;
	bool material_casts_shadows(RID p_material) override;
	void light_set_param(RID p_light, VisualServer::LightParam p_param, float p_value) override;
	VisualServer::LightType light_get_type(RID p_light) const override;
	AABB light_get_aabb(RID p_light) const override;
	void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) override;
	AABB reflection_probe_get_aabb(RID p_probe) const override;
	void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) override;
	AABB gi_probe_get_bounds(RID p_probe) const override;
	void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) override;
	AABB lightmap_capture_get_bounds(RID p_capture) const override;
	// Lights keep their parameters and shadow settings.
	float light_get_param(RID p_light, VisualServer::LightParam p_param) override;
	void light_set_shadow(RID p_light, bool p_enabled) override;
	bool light_has_shadow(RID p_light) const override;
	void light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) override;
	VisualServer::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) override;
	void light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) override;
	VisualServer::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) override;
	void light_directional_set_blend_splits(RID p_light, bool p_enable) override;
	bool light_directional_get_blend_splits(RID p_light) const override;
	void light_directional_set_shadow_depth_range_mode(RID p_light, VisualServer::LightDirectionalShadowDepthRangeMode p_range_mode) override;
	VisualServer::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const override;

	// Probe passes: light colour, probe settings, GI data and textures.
	void light_set_color(RID p_light, const Color &p_color) override;
	Color light_get_color(RID p_light) override;
	void reflection_probe_set_update_mode(RID p_probe, VisualServer::ReflectionProbeUpdateMode p_mode) override;
	VisualServer::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const override;
	void reflection_probe_set_max_distance(RID p_probe, float p_distance) override;
	float reflection_probe_get_origin_max_distance(RID p_probe) const override;
	void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) override;
	Vector3 reflection_probe_get_origin_offset(RID p_probe) const override;
	Vector3 reflection_probe_get_extents(RID p_probe) const override;
	void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) override;
	bool reflection_probe_renders_shadows(RID p_probe) const override;
	void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) override;
	uint32_t reflection_probe_get_cull_mask(RID p_probe) const override;
	void gi_probe_set_cell_size(RID p_probe, float p_range) override;
	float gi_probe_get_cell_size(RID p_probe) const override;
	void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) override;
	Transform gi_probe_get_to_cell_xform(RID p_probe) const override;
	// Each new data counts one more version.
	void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) override;
	PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const override;
	void gi_probe_set_dynamic_range(RID p_probe, int p_range) override;
	int gi_probe_get_dynamic_range(RID p_probe) const override;
	void gi_probe_set_propagation(RID p_probe, float p_propagation) override;
	float gi_probe_get_propagation(RID p_probe) const override;
	void gi_probe_set_compress(RID p_probe, bool p_enable) override;
	bool gi_probe_is_compressed(RID p_probe) const override;
	uint32_t gi_probe_get_version(RID p_probe) override;
	GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const override;
	// A "gi_probe_data" record with the levels a real texture would have.
	RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) override;
	// Copies the slices into the level's bytes; nothing for a bad level.
	void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) override;

#include "support/fake_storage_ops.gen.h"

	// Lightmap captures keep their octree as a back end would: the whole
	// 72-byte cells of the bytes given, the cell transform and subdivision.
	struct CaptureOctree {
		PoolVector<LightmapCaptureOctree> cells;
		Transform cell_xform;
		int cell_subdiv = 0;
	};
	mutable Map<RID, CaptureOctree> capture_octrees;

	void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) override;
	PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) override;
	Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const override;
	void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) override;
	int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const override;
	const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const override;

	explicit FakeStorage(FakeLog *p_log);
};

class FakeSceneRender : public RasterizerScene, public FakePart {
public:
	bool is_environment(RID p_env) override;
	bool free(RID p_rid) override;
	// An environment keeps its background and canvas max layer.
	void environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) override;
	void environment_set_canvas_max_layer(RID p_env, int p_max_layer) override;
	VisualServer::EnvironmentBG environment_get_background(RID p_env) override;
	int environment_get_canvas_max_layer(RID p_env) override;

	// Whether begin_render finds an atlas slot, and how many filtering
	// steps a probe instance takes before its last one answers true.
	bool reflection_atlas_has_room = true;
	int reflection_filter_steps = 2;
	bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) override;
	bool reflection_probe_instance_postprocess_step(RID p_instance) override;
	// What get_directional_light_shadow_size and shadow_atlas_update_light
	// answer.
	int directional_shadow_size = 0;
	bool shadow_atlas_redraw = false;
	bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) override;
	int get_directional_light_shadow_size(RID p_light_instance) override;
	// Both log their arguments, then the listed instances (as pointers) and
	// RIDs as they stand during the call: render_scene three more arrays
	// (instances, lights, reflection probes), render_shadow one (casters).
	void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) override;
	void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) override;

#include "support/fake_scene_render_ops.gen.h"

	explicit FakeSceneRender(FakeLog *p_log);
};

class FakeCanvasRender : public RasterizerCanvas, public FakePart {
public:
	void light_internal_free(RID p_rid) override;
	// Logs the four widths and the four images as two arrays.
	void draw_window_margins(int *p_black_margin, RID *p_black_image) override;
	// Logs the list's head, z, modulate and lights, then the addresses of
	// the listed items in order, as they stand during the call.
	void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light) override;

#include "support/fake_canvas_render_ops.gen.h"

	explicit FakeCanvasRender(FakeLog *p_log);
};

class FakeRasterizer : public Rasterizer, public FakePart {
	static FakeRasterizer *last;
	static bool record_calls;

	static Rasterizer *_create();

public:
	FakeLog log_data;
	FakeStorage *storage;
	FakeCanvasRender *canvas;
	FakeSceneRender *scene;

	// Makes the raster server build a FakeRasterizer, or nothing again.
	// Without p_record_calls its log stays empty; the records that let it
	// answer like a back end are kept either way.
	static void install(bool p_record_calls = true);
	static void uninstall();
	// The fake made last, or null once it was deleted.
	static FakeRasterizer *get_last() { return last; }

	FakeLog &calls() { return log_data; }

	RasterizerStorage *get_storage() override;
	RasterizerCanvas *get_canvas() override;
	RasterizerScene *get_scene() override;

#include "support/fake_rasterizer_ops.gen.h"

	FakeRasterizer();
	~FakeRasterizer();
};

// How the fake logs a projection: its 16 numbers, column by column.
Array fake_matrix_array(const CameraMatrix &p_matrix);
// The projection back from its log entry.
CameraMatrix fake_matrix_from(const Variant &p_logged);

#endif // TESTS_SUPPORT_FAKE_RASTERIZER_H
