#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_canvas_gles3.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

uint32_t RasterizerStorageGLES3::system_fbo = 0;

// --- Counters ---

void RasterizerStorageGLES3::Info::Render::copy_from(const Render &p_other) {
	object_count = p_other.object_count.load();
	draw_call_count = p_other.draw_call_count.load();
	material_switch_count = p_other.material_switch_count.load();
	surface_switch_count = p_other.surface_switch_count.load();
	shader_rebind_count = p_other.shader_rebind_count.load();
	vertices_count = p_other.vertices_count.load();
}

void RasterizerStorageGLES3::Info::Render::reset() {
	object_count = 0;
	draw_call_count = 0;
	material_switch_count = 0;
	surface_switch_count = 0;
	shader_rebind_count = 0;
	vertices_count = 0;
}

uint32_t RasterizerStorageGLES3::Resources::hint_texture(ShaderLanguage::ShaderNode::Uniform::Hint p_hint) const {
	typedef ShaderLanguage::ShaderNode::Uniform U;
	switch (p_hint) {
		case U::HINT_BLACK_ALBEDO:
		case U::HINT_BLACK:
			return black_tex;
		case U::HINT_NORMAL:
			return normal_tex;
		case U::HINT_ANISO:
			return aniso_tex;
		default:
			return white_tex;
	}
}

// --- Start and end ---

bool RasterizerStorageGLES3::_renderer_matches_vendors(const String &p_renderer, const String &p_vendors) {
	Vector<String> vendors = p_vendors.split(",");
	for (int i = 0; i < vendors.size(); i++) {
		String vendor = vendors[i].strip_edges();
		if (!vendor.empty() && p_renderer.findn(vendor) != -1) {
			return true;
		}
	}
	return false;
}

static void _make_default_texture(uint32_t &r_tex, uint8_t p_r, uint8_t p_g, uint8_t p_b) {
	uint8_t texels[8 * 8 * 3];
	for (int i = 0; i < 8 * 8; i++) {
		texels[i * 3 + 0] = p_r;
		texels[i * 3 + 1] = p_g;
		texels[i * 3 + 2] = p_b;
	}
	glGenTextures(1, &r_tex);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, r_tex);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Every level of a one-colour texture is the same colour: uploading the
	// chain spares the driver a mipmap pass, which a software rasterizer
	// pays for with a shader compile at start-up.
	for (int level = 0, size = 8; size >= 1; level++, size /= 2) {
		glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

void RasterizerStorageGLES3::initialize() {
	system_fbo = 0;

	GLint extension_count = 0;
	glGetIntegerv(GL_NUM_EXTENSIONS, &extension_count);
	for (int i = 0; i < extension_count; i++) {
		const GLubyte *name = glGetStringi(GL_EXTENSIONS, i);
		if (!name) {
			break;
		}
		config.extensions.insert(String((const char *)name));
	}

	config.shrink_textures_x2 = false;
	config.use_fast_texture_filter = int(GLOBAL_GET("rendering/quality/filters/use_nearest_mipmap_filter")) != 0;

	config.etc_supported = config.extensions.has("GL_OES_compressed_ETC1_RGB8_texture");
	config.latc_supported = config.extensions.has("GL_EXT_texture_compression_latc");
	config.bptc_supported = config.extensions.has("GL_ARB_texture_compression_bptc");
	config.hdr_supported = true;
	config.etc2_supported = false;
	config.s3tc_supported = true;
	config.rgtc_supported = true;
	config.pvrtc_supported = config.extensions.has("GL_IMG_texture_compression_pvrtc");
	config.srgb_decode_supported = config.extensions.has("GL_EXT_texture_sRGB_decode");

	config.anisotropic_level = 1.0f;
	config.use_anisotropic_filter = config.extensions.has("GL_EXT_texture_filter_anisotropic");
	if (config.use_anisotropic_filter) {
		glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &config.anisotropic_level);
		config.anisotropic_level = MIN(int(GLOBAL_GET("rendering/quality/filters/anisotropic_filter_level")), config.anisotropic_level);
	}

	frame.clear_request = false;
	copy.init();

	_make_default_texture(resources.white_tex, 255, 255, 255);
	_make_default_texture(resources.black_tex, 0, 0, 0);
	_make_default_texture(resources.normal_tex, 128, 128, 255);
	_make_default_texture(resources.aniso_tex, 255, 128, 0);

	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &config.max_texture_image_units);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &config.max_texture_size);
	config.use_rgba_2d_shadows = false;

	_make_quad();
	_make_blend_shape_buffers();

	// The ".mobile" key is read as is: desktop filters in low quality too.
	shaders.cubemap_filter.init();
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, !bool(GLOBAL_GET("rendering/quality/reflections/high_quality_ggx.mobile")));
	if (canvas) {
		shaders.programs[VisualServer::SHADER_CANVAS_ITEM] = &canvas->item_program;
	}
	// The scene renderer sets its program up first thing in its own
	// initialize, before it makes any spatial shader.
	if (scene) {
		shaders.programs[VisualServer::SHADER_SPATIAL] = &scene->state.scene_shader;
	}

	shaders.particles.init();
	shaders.programs[VisualServer::SHADER_PARTICLES] = &shaders.particles;

	glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);

	config.keep_original_textures = false;
	frame.delta = 0;
	frame.prev_tick = 0;
	frame.count = 0;
	frame.current_rt = nullptr;
	config.generate_wireframes = false;
	config.use_texture_array_environment = GLOBAL_GET("rendering/quality/reflections/texture_array_reflections");
	config.force_vertex_shading = GLOBAL_GET("rendering/quality/shading/force_vertex_shading");

	config.no_depth_prepass = !bool(GLOBAL_GET("rendering/quality/depth_prepass/enable"));
	if (!config.no_depth_prepass) {
		const char *renderer = (const char *)glGetString(GL_RENDERER);
		String vendors = GLOBAL_GET("rendering/quality/depth_prepass/disable_for_vendors");
		if (renderer && _renderer_matches_vendors(String(renderer), vendors)) {
			config.no_depth_prepass = true;
		}
	}

	_probe_gi_s3tc();
}

void RasterizerStorageGLES3::_make_quad() {
	const float quad[16] = {
		-1, -1, 0, 0,
		-1, 1, 0, 1,
		1, 1, 1, 1,
		1, -1, 1, 0
	};
	glGenBuffers(1, &resources.quadie);
	glBindBuffer(GL_ARRAY_BUFFER, resources.quadie);
	glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	glGenVertexArrays(1, &resources.quadie_array);
	glBindVertexArray(resources.quadie_array);
	glBindBuffer(GL_ARRAY_BUFFER, resources.quadie);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)uintptr_t(8));
	glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerStorageGLES3::_make_blend_shape_buffers() {
	int size_kb = GLOBAL_DEF("rendering/limits/buffers/blend_shape_max_buffer_size_kb", 4096);
	size_kb = CLAMP(size_kb, 0, 1 << 20);
	glGenBuffers(2, resources.transform_feedback_buffers);
	resources.transform_feedback_buffer_size = uint64_t(size_kb) << 10;
	resources.transform_feedback_stored = false;
	blend_shapes.init();
	glGenVertexArrays(1, &resources.transform_feedback_array);
}

// Two buffers of 4 MB by default, which the driver clears: a game without
// blend shapes shouldn't pay for them at start-up.
void RasterizerStorageGLES3::_store_blend_shape_buffers() {
	if (resources.transform_feedback_stored) {
		return;
	}
	for (int i = 0; i < 2; i++) {
		glBindBuffer(GL_ARRAY_BUFFER, resources.transform_feedback_buffers[i]);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(resources.transform_feedback_buffer_size), nullptr, GL_STREAM_DRAW);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	resources.transform_feedback_stored = true;
}

void RasterizerStorageGLES3::finalize() {
	glDeleteTextures(1, &resources.white_tex);
	glDeleteTextures(1, &resources.black_tex);
	glDeleteTextures(1, &resources.normal_tex);
	glDeleteTextures(1, &resources.aniso_tex);
	resources.white_tex = resources.black_tex = resources.normal_tex = resources.aniso_tex = 0;
}

// --- Generic operations ---

VisualServer::InstanceType RasterizerStorageGLES3::get_base_type(RID p_rid) const {
	if (!p_rid.is_valid()) {
		return VisualServer::INSTANCE_NONE;
	}
	if (mesh_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_MESH;
	}
	if (multimesh_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_MULTIMESH;
	}
	if (immediate_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_IMMEDIATE;
	}
	if (particles_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_PARTICLES;
	}
	if (light_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_LIGHT;
	}
	if (reflection_probe_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_REFLECTION_PROBE;
	}
	if (gi_probe_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_GI_PROBE;
	}
	if (lightmap_capture_owner.owns_rid(p_rid)) {
		return VisualServer::INSTANCE_LIGHTMAP_CAPTURE;
	}
	return VisualServer::INSTANCE_NONE;
}

// Frees a record whose only ties are the instances that depend on it.
template <class T>
static void _free_instantiable(RID_Owner<T> &p_owner, RID p_rid) {
	T *record = p_owner.get(p_rid);
	record->instance_remove_deps();
	p_owner.release_rid(p_rid);
	memdelete(record);
}

bool RasterizerStorageGLES3::free(RID p_rid) {
	if (render_target_owner.owns_rid(p_rid)) {
		RenderTarget *rt = render_target_owner.getornull(p_rid);
		// The frame keeps pointing at the last target drawn into (the window
		// margins and the next canvas pass bind it): forget it with its clear.
		if (frame.current_rt == rt) {
			frame.current_rt = nullptr;
			frame.clear_request = false;
		}
		_render_target_clear(rt);
		Texture *t = texture_owner.get(rt->texture);
		texture_owner.release_rid(rt->texture);
		memdelete(t);
		render_target_owner.release_rid(p_rid);
		memdelete(rt);
		return true;
	}
	if (texture_owner.owns_rid(p_rid)) {
		Texture *texture = texture_owner.get(p_rid);
		ERR_FAIL_COND_V(texture->render_target, true);
		info.texture_mem -= texture->total_data_size;
		texture_owner.release_rid(p_rid);
		memdelete(texture);
		return true;
	}
	if (sky_owner.owns_rid(p_rid)) {
		Sky *sky = sky_owner.get(p_rid);
		sky_set_texture(p_rid, RID(), 256);
		sky_owner.release_rid(p_rid);
		memdelete(sky);
		return true;
	}
	if (shader_owner.owns_rid(p_rid)) {
		Shader *shader = shader_owner.get(p_rid);
		_shader_free(shader);
		shader_owner.release_rid(p_rid);
		memdelete(shader);
		return true;
	}
	if (material_owner.owns_rid(p_rid)) {
		Material *material = material_owner.get(p_rid);
		_material_free(p_rid, material);
		material_owner.release_rid(p_rid);
		memdelete(material);
		return true;
	}
	if (skeleton_owner.owns_rid(p_rid)) {
		_skeleton_free(p_rid, skeleton_owner.get(p_rid));
		return true;
	}
	if (mesh_owner.owns_rid(p_rid)) {
		_mesh_free(p_rid, mesh_owner.get(p_rid));
		return true;
	}
	if (multimesh_owner.owns_rid(p_rid)) {
		_multimesh_free(p_rid);
		return true;
	}
	if (immediate_owner.owns_rid(p_rid)) {
		_free_instantiable(immediate_owner, p_rid);
		return true;
	}
	if (light_owner.owns_rid(p_rid)) {
		_free_instantiable(light_owner, p_rid);
		return true;
	}
	if (reflection_probe_owner.owns_rid(p_rid)) {
		_free_instantiable(reflection_probe_owner, p_rid);
		return true;
	}
	if (gi_probe_owner.owns_rid(p_rid)) {
		_free_instantiable(gi_probe_owner, p_rid);
		return true;
	}
	if (gi_probe_data_owner.owns_rid(p_rid)) {
		GIProbeData *gipd = gi_probe_data_owner.get(p_rid);
		glDeleteTextures(1, &gipd->tex_id);
		gi_probe_data_owner.release_rid(p_rid);
		memdelete(gipd);
		return true;
	}
	if (lightmap_capture_owner.owns_rid(p_rid)) {
		_free_instantiable(lightmap_capture_owner, p_rid);
		return true;
	}
	if (canvas_occluder_owner.owns_rid(p_rid)) {
		CanvasOccluder *co = canvas_occluder_owner.get(p_rid);
		if (co->index_id) {
			glDeleteBuffers(1, &co->index_id);
		}
		if (co->vertex_id) {
			glDeleteBuffers(1, &co->vertex_id);
		}
		glDeleteVertexArrays(1, &co->array_id);
		canvas_occluder_owner.release_rid(p_rid);
		memdelete(co);
		return true;
	}
	if (canvas_light_shadow_owner.owns_rid(p_rid)) {
		CanvasLightShadow *cls = canvas_light_shadow_owner.get(p_rid);
		glDeleteFramebuffers(1, &cls->fbo);
		glDeleteRenderbuffers(1, &cls->depth);
		glDeleteTextures(1, &cls->distance);
		canvas_light_shadow_owner.release_rid(p_rid);
		memdelete(cls);
		return true;
	}
	if (particles_owner.owns_rid(p_rid)) {
		_free_instantiable(particles_owner, p_rid);
		return true;
	}
	return false;
}

bool RasterizerStorageGLES3::has_os_feature(const String &p_feature) const {
	if (p_feature == "s3tc") {
		return config.s3tc_supported;
	}
	if (p_feature == "etc") {
		return config.etc_supported;
	}
	if (p_feature == "etc2") {
		return config.etc2_supported;
	}
	if (p_feature == "pvrtc") {
		return config.pvrtc_supported;
	}
	return false;
}

void RasterizerStorageGLES3::update_dirty_resources() {
	update_dirty_multimeshes();
	update_dirty_skeletons();
	update_dirty_shaders();
	update_dirty_materials();
	update_particles();
}

void RasterizerStorageGLES3::set_debug_generate_wireframes(bool p_generate) {
	config.generate_wireframes = p_generate;
}

// --- Render info ---

void RasterizerStorageGLES3::render_info_begin_capture() {
	info.snap.copy_from(info.render);
}

void RasterizerStorageGLES3::render_info_end_capture() {
	Info::Render &s = info.snap;
	const Info::Render &r = info.render;
	s.object_count = r.object_count - s.object_count;
	s.draw_call_count = r.draw_call_count - s.draw_call_count;
	s.material_switch_count = r.material_switch_count - s.material_switch_count;
	s.surface_switch_count = r.surface_switch_count - s.surface_switch_count;
	s.shader_rebind_count = r.shader_rebind_count - s.shader_rebind_count;
	s.vertices_count = r.vertices_count - s.vertices_count;
}

// Memory answers are 32-bit: past 2 GiB they stay at the largest value
// instead of wrapping negative.
static int _clamp_memory(uint64_t p_bytes) {
	return p_bytes > 2147483647u ? 2147483647 : int(p_bytes);
}

static int _frame_counter(const RasterizerStorageGLES3::Info::Render &p_render, VisualServer::RenderInfo p_info, bool &r_found) {
	r_found = true;
	switch (p_info) {
		case VisualServer::INFO_OBJECTS_IN_FRAME:
			return p_render.object_count;
		case VisualServer::INFO_VERTICES_IN_FRAME:
			return p_render.vertices_count;
		case VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME:
			return p_render.material_switch_count;
		case VisualServer::INFO_SHADER_CHANGES_IN_FRAME:
			return p_render.shader_rebind_count;
		case VisualServer::INFO_SURFACE_CHANGES_IN_FRAME:
			return p_render.surface_switch_count;
		case VisualServer::INFO_DRAW_CALLS_IN_FRAME:
			return p_render.draw_call_count;
		default:
			r_found = false;
			return 0;
	}
}

int RasterizerStorageGLES3::get_captured_render_info(VisualServer::RenderInfo p_info) {
	bool found = false;
	int value = _frame_counter(info.snap, p_info, found);
	return found ? value : get_render_info(p_info);
}

int RasterizerStorageGLES3::get_render_info(VisualServer::RenderInfo p_info) {
	bool found = false;
	int value = _frame_counter(info.render_final, p_info, found);
	if (found) {
		return value;
	}
	switch (p_info) {
		case VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL:
			return 0;
		case VisualServer::INFO_VIDEO_MEM_USED:
			return _clamp_memory(info.texture_mem + info.vertex_mem);
		case VisualServer::INFO_TEXTURE_MEM_USED:
			return _clamp_memory(info.texture_mem);
		case VisualServer::INFO_VERTEX_MEM_USED:
			return _clamp_memory(info.vertex_mem);
		default:
			return 0;
	}
}

// --- Instance dependencies ---

void RasterizerStorageGLES3::Instantiable::instance_change_notify() {
	for (SelfList<RasterizerScene::InstanceBase> *E = instance_list.first(); E; E = E->next()) {
		E->self()->base_changed();
	}
}

void RasterizerStorageGLES3::Instantiable::instance_material_change_notify() {
	for (SelfList<RasterizerScene::InstanceBase> *E = instance_list.first(); E; E = E->next()) {
		E->self()->base_material_changed();
	}
}

void RasterizerStorageGLES3::Instantiable::instance_remove_deps() {
	SelfList<RasterizerScene::InstanceBase> *E = instance_list.first();
	while (E) {
		// The instance unlinks itself: read the next link first.
		SelfList<RasterizerScene::InstanceBase> *next = E->next();
		E->self()->base_removed();
		E = next;
	}
}

// The record of p_base that an instance of p_type depends on; null for a
// base kind that takes no dependencies.
RasterizerStorageGLES3::Instantiable *RasterizerStorageGLES3::_dependency_owner(RID p_base, VisualServer::InstanceType p_type, bool &r_kind_known) const {
	r_kind_known = true;
	switch (p_type) {
		case VisualServer::INSTANCE_MESH:
			return mesh_owner.getornull(p_base);
		case VisualServer::INSTANCE_MULTIMESH:
			return multimesh_owner.getornull(p_base);
		case VisualServer::INSTANCE_IMMEDIATE:
			return immediate_owner.getornull(p_base);
		case VisualServer::INSTANCE_PARTICLES:
			return particles_owner.getornull(p_base);
		case VisualServer::INSTANCE_REFLECTION_PROBE:
			return reflection_probe_owner.getornull(p_base);
		case VisualServer::INSTANCE_LIGHT:
			return light_owner.getornull(p_base);
		case VisualServer::INSTANCE_GI_PROBE:
			return gi_probe_owner.getornull(p_base);
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE:
			return lightmap_capture_owner.getornull(p_base);
		default:
			r_kind_known = false;
			return nullptr;
	}
}

void RasterizerStorageGLES3::instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	bool kind_known = false;
	Instantiable *inst = _dependency_owner(p_base, p_instance->base_type, kind_known);
	if (!kind_known) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(!inst);
	inst->instance_list.add(&p_instance->dependency_link);
}

void RasterizerStorageGLES3::instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) {
	bool kind_known = false;
	Instantiable *inst = _dependency_owner(p_base, p_instance->base_type, kind_known);
	if (!kind_known) {
		ERR_FAIL();
	}
	ERR_FAIL_COND(!inst);
	inst->instance_list.remove(&p_instance->dependency_link);
}

RasterizerStorageGLES3::RasterizerStorageGLES3() {
	frame.clear_request_color = Color(0, 0, 0, 1);
}

RasterizerStorageGLES3::~RasterizerStorageGLES3() {
}
