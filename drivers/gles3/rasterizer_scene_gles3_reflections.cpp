#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Reflection atlases and probe instances. A probe is drawn face by face into
// one of the shared reflection cube maps by the scene pass, then filtered
// into its atlas cell one roughness level per postprocess step.

static const int REFLECTION_ATLAS_LEVELS = 6;

uint32_t RasterizerSceneGLES3::_grid_cells_per_side(uint32_t p_count) {
	uint32_t n = next_power_of_2(p_count);
	if (n == 0) {
		return 0;
	}
	// An odd exponent rounds up to the next even one.
	int exponent = get_shift_from_power_of_2(n);
	return 1u << ((exponent + 1) / 2);
}

int RasterizerSceneGLES3::_get_reflection_cubemap_index(int p_cell_size) const {
	int index = reflection_cubemaps.size() - 1;
	for (int i = reflection_cubemaps.size() - 1; i >= 0; i--) {
		if (reflection_cubemaps[i].size > p_cell_size * 2) {
			break;
		}
		index = i;
	}
	return index;
}

void RasterizerSceneGLES3::_reflection_atlas_detach_probes(ReflectionAtlas *p_atlas) {
	for (int i = 0; i < p_atlas->reflections.size(); i++) {
		ReflectionAtlas::Reflection &cell = p_atlas->reflections[i];
		if (!cell.owner.is_valid()) {
			continue;
		}
		RID owner = cell.owner;
		cell.owner = RID();
		ReflectionProbeInstance *reflection_probe_instance = reflection_probe_instance_owner.getornull(owner);
		ERR_CONTINUE(!reflection_probe_instance);
		reflection_probe_instance->reflection_atlas_index = -1;
		reflection_probe_instance->atlas = RID();
		reflection_probe_instance->render_step = -1;
	}
}

void RasterizerSceneGLES3::_reflection_atlas_allocate(ReflectionAtlas *p_atlas) {
	glActiveTexture(GL_TEXTURE0);
	glGenTextures(1, &p_atlas->color);
	glBindTexture(GL_TEXTURE_2D, p_atlas->color);
	glTexStorage2DCustom(GL_TEXTURE_2D, REFLECTION_ATLAS_LEVELS, GL_RGBA16F, p_atlas->size, p_atlas->size, GL_RGBA, GL_HALF_FLOAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, REFLECTION_ATLAS_LEVELS - 1);

	for (int i = 0; i < REFLECTION_ATLAS_LEVELS; i++) {
		glGenFramebuffers(1, &p_atlas->fbo[i]);
		glBindFramebuffer(GL_FRAMEBUFFER, p_atlas->fbo[i]);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_atlas->color, i);
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		ERR_CONTINUE(status != GL_FRAMEBUFFER_COMPLETE);
		glDisable(GL_SCISSOR_TEST);
		glViewport(0, 0, p_atlas->size >> i, p_atlas->size >> i);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

RID RasterizerSceneGLES3::reflection_atlas_create() {
	return reflection_atlas_owner.create_rid(memnew(ReflectionAtlas));
}

void RasterizerSceneGLES3::reflection_atlas_set_size(RID p_ref_atlas, int p_size) {
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get(p_ref_atlas);
	ERR_FAIL_COND(!reflection_atlas);

	// Negative sizes wrap to 0 here, which means no texture.
	int size = int(next_power_of_2(uint32_t(p_size)));
	if (size == reflection_atlas->size) {
		return;
	}
	if (reflection_atlas->size) {
		glDeleteFramebuffers(REFLECTION_ATLAS_LEVELS, reflection_atlas->fbo);
		glDeleteTextures(1, &reflection_atlas->color);
		for (int i = 0; i < REFLECTION_ATLAS_LEVELS; i++) {
			reflection_atlas->fbo[i] = 0;
		}
		reflection_atlas->color = 0;
	}
	// The texture is made when the atlas is first drawn into or sampled.
	reflection_atlas->size = size;
	_reflection_atlas_detach_probes(reflection_atlas);
}

void RasterizerSceneGLES3::reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) {
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get(p_ref_atlas);
	ERR_FAIL_COND(!reflection_atlas);

	int subdiv = int(_grid_cells_per_side(uint32_t(p_subdiv)));
	if (subdiv == reflection_atlas->subdiv) {
		return;
	}
	_reflection_atlas_detach_probes(reflection_atlas);
	// Cells that survive the resize were all freed above.
	int64_t cells = int64_t(subdiv) * subdiv;
	bool fits = cells <= INT32_MAX && reflection_atlas->reflections.resize(int(cells)) == OK;
	if (!fits) {
		// More cells than memory allows: the atlas gets none.
		reflection_atlas->reflections.clear();
		subdiv = 0;
	}
	reflection_atlas->subdiv = subdiv;
	ERR_FAIL_COND(!fits);
}

RID RasterizerSceneGLES3::reflection_probe_instance_create(RID p_probe) {
	RasterizerStorageGLES3::ReflectionProbe *probe = storage->reflection_probe_owner.get(p_probe);
	ERR_FAIL_COND_V(!probe, RID());

	ReflectionProbeInstance *rpi = memnew(ReflectionProbeInstance);
	rpi->probe_ptr = probe;
	rpi->probe = p_probe;
	rpi->self = reflection_probe_instance_owner.create_rid(rpi);
	return rpi->self;
}

void RasterizerSceneGLES3::reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND(!rpi);
	rpi->transform = p_transform;
}

void RasterizerSceneGLES3::reflection_probe_release_atlas_index(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND(!rpi);
	if (rpi->reflection_atlas_index == -1) {
		return;
	}
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get(rpi->atlas);
	ERR_FAIL_COND(!reflection_atlas);
	ERR_FAIL_INDEX(rpi->reflection_atlas_index, reflection_atlas->reflections.size());
	ERR_FAIL_COND(reflection_atlas->reflections[rpi->reflection_atlas_index].owner != rpi->self);

	reflection_atlas->reflections[rpi->reflection_atlas_index].owner = RID();
	rpi->reflection_atlas_index = -1;
	rpi->atlas = RID();
	rpi->render_step = -1;
}

bool RasterizerSceneGLES3::reflection_probe_instance_needs_redraw(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	return rpi->reflection_atlas_index == -1 || rpi->probe_ptr->update_mode == VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS;
}

bool RasterizerSceneGLES3::reflection_probe_instance_has_reflection(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!rpi, false);
	return rpi->reflection_atlas_index != -1;
}

bool RasterizerSceneGLES3::reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!rpi, false);

	rpi->render_step = 0;
	if (rpi->reflection_atlas_index != -1) {
		return true;
	}

	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get(p_reflection_atlas);
	ERR_FAIL_COND_V(!reflection_atlas, false);
	if (reflection_atlas->size == 0 || reflection_atlas->subdiv == 0 || reflection_atlas->reflections.empty()) {
		return false;
	}

	// A full atlas takes nobody's cell: the visual server asks again later.
	for (int i = 0; i < reflection_atlas->reflections.size(); i++) {
		ReflectionAtlas::Reflection &cell = reflection_atlas->reflections[i];
		if (cell.owner.is_valid()) {
			continue;
		}
		cell.owner = p_instance;
		cell.last_frame = storage->frame.count;
		rpi->reflection_atlas_index = i;
		rpi->atlas = p_reflection_atlas;
		return true;
	}
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_postprocess_step(RID p_instance) {
	ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!rpi, true);
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get(rpi->atlas);
	ERR_FAIL_COND_V(!reflection_atlas, false);
	ERR_FAIL_COND_V(rpi->render_step >= 6, true);

	_ensure_reflection_atlas_texture(reflection_atlas);
	_ensure_reflection_cubemaps();
	glBindFramebuffer(GL_FRAMEBUFFER, reflection_atlas->fbo[rpi->render_step]);

	int cell_size = reflection_atlas->size / reflection_atlas->subdiv;
	int cube = _get_reflection_cubemap_index(cell_size);

	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, reflection_cubemaps[cube].cubemap);

	CubemapFilterShaderGLES3 &filter = storage->shaders.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
	// Level 0 is a plain copy of the faces.
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, rpi->render_step == 0);
	filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, rpi->probe_ptr->update_mode == VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
	filter.bind();

	int side = cell_size >> rpi->render_step;
	int x = (rpi->reflection_atlas_index % reflection_atlas->subdiv) * side;
	int y = (rpi->reflection_atlas_index / reflection_atlas->subdiv) * side;

	// One hemisphere per half of the cell.
	filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, true);
	filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, rpi->render_step * 0.2f);
	glViewport(x, y, side, side / 2);
	_copy_screen();
	filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, false);
	glViewport(x, y + side / 2, side, side / 2);
	_copy_screen();

	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, false);
	filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, false);

	rpi->render_step++;
	return rpi->render_step == 6;
}
