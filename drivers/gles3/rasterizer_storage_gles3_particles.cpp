#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/math/math_funcs.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include <epoxy/gl.h>

// Particle state never comes back to the CPU while simulating: each step is
// one transform-feedback draw from buffer 0 into buffer 1, then the two
// swap. The only read-back is particles_get_current_aabb, on request.

typedef RasterizerStorageGLES3::Particles::Record ParticleRecord;
static_assert(sizeof(ParticleRecord) == 96, "a particle is six vec4 of floats, unpadded");
static_assert(offsetof(ParticleRecord, velocity_active) == 16, "velocity follows colour");
static_assert(offsetof(ParticleRecord, custom) == 32, "custom follows velocity");
static_assert(offsetof(ParticleRecord, xform_rows) == 48, "the transform rows come last");

static const int PARTICLE_SIZE = int(sizeof(ParticleRecord));
// The largest count whose buffer size still fits an int.
static const int MAX_PARTICLES = INT32_MAX / PARTICLE_SIZE;

// Attribute i reads the i-th vec4 of each record.
static void _bind_particle_attributes() {
	for (int i = 0; i < 6; i++) {
		glEnableVertexAttribArray(i);
		glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, PARTICLE_SIZE, (const void *)uintptr_t(i * 16));
	}
}

RasterizerStorageGLES3::Particles::Particles() :
		particle_element(this) {
	glGenBuffers(2, particle_buffers);
	glGenVertexArrays(2, particle_vaos);
}

RasterizerStorageGLES3::Particles::~Particles() {
	glDeleteBuffers(2, particle_buffers);
	glDeleteVertexArrays(2, particle_vaos);
	if (histories_enabled) {
		glDeleteBuffers(2, particle_buffer_histories);
		glDeleteVertexArrays(2, particle_vao_histories);
	}
}

// --- Setters and getters ---

RID RasterizerStorageGLES3::particles_create() {
	Particles *particles = memnew(Particles);
	return particles_owner.create_rid(particles);
}

void RasterizerStorageGLES3::particles_set_emitting(RID p_particles, bool p_emitting) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	if (p_emitting != particles->emitting) {
		// Changing emission before the update cancels a pending restart.
		particles->restart_request = false;
	}
	particles->emitting = p_emitting;
}

bool RasterizerStorageGLES3::particles_get_emitting(RID p_particles) {
	const Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->emitting;
}

void RasterizerStorageGLES3::particles_set_amount(RID p_particles, int p_amount) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_COND(p_amount < 0);
	ERR_FAIL_COND(p_amount > MAX_PARTICLES);

	const GLsizeiptr size = GLsizeiptr(p_amount) * PARTICLE_SIZE;
	// Zeroed: every particle starts inactive, with an all-zero transform.
	Vector<uint8_t> zeros;
	ERR_FAIL_COND(zeros.resize(int(size)) != OK);
	if (size) {
		memset(zeros.ptrw(), 0, size);
	}
	particles->amount = p_amount;

	for (int i = 0; i < 2; i++) {
		glBindVertexArray(particles->particle_vaos[i]);
		glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffers[i]);
		glBufferData(GL_ARRAY_BUFFER, size, zeros.ptr(), GL_STATIC_DRAW);
		_bind_particle_attributes();
	}
	if (particles->histories_enabled) {
		for (int i = 0; i < 2; i++) {
			glBindVertexArray(particles->particle_vao_histories[i]);
			glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffer_histories[i]);
			glBufferData(GL_ARRAY_BUFFER, size, zeros.ptr(), GL_DYNAMIC_COPY);
			_bind_particle_attributes();
			particles->particle_valid_histories[i] = false;
		}
	}
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	particles->clear = true;
	particles->phase = 0;
}

void RasterizerStorageGLES3::particles_set_lifetime(RID p_particles, float p_lifetime) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	// The step divides by it: 0 would make the phase NaN.
	ERR_FAIL_COND(!(p_lifetime > 0));
	particles->lifetime = p_lifetime;
}

void RasterizerStorageGLES3::particles_set_one_shot(RID p_particles, bool p_one_shot) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->one_shot = p_one_shot;
}

void RasterizerStorageGLES3::particles_set_pre_process_time(RID p_particles, float p_time) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->pre_process_time = p_time;
}

void RasterizerStorageGLES3::particles_set_explosiveness_ratio(RID p_particles, float p_ratio) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->explosiveness = p_ratio;
}

void RasterizerStorageGLES3::particles_set_randomness_ratio(RID p_particles, float p_ratio) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->randomness = p_ratio;
}

void RasterizerStorageGLES3::particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->custom_aabb = p_aabb;
	particles->instance_change_notify();
}

void RasterizerStorageGLES3::particles_set_speed_scale(RID p_particles, float p_scale) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->speed_scale = p_scale;
}

void RasterizerStorageGLES3::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->use_local_coords = p_enable;
}

void RasterizerStorageGLES3::particles_set_process_material(RID p_particles, RID p_material) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->process_material = p_material;
}

void RasterizerStorageGLES3::particles_set_fixed_fps(RID p_particles, int p_fps) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->fixed_fps = p_fps;
}

void RasterizerStorageGLES3::particles_set_fractional_delta(RID p_particles, bool p_enable) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->fractional_delta = p_enable;
}

void RasterizerStorageGLES3::particles_restart(RID p_particles) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->restart_request = true;
}

void RasterizerStorageGLES3::particles_set_draw_order(RID p_particles, VisualServer::ParticlesDrawOrder p_order) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->draw_order = p_order;
	_particles_update_histories(particles);
}

void RasterizerStorageGLES3::particles_set_draw_passes(RID p_particles, int p_count) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_COND(p_count < 0);
	particles->draw_passes.resize(p_count);
}

void RasterizerStorageGLES3::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	ERR_FAIL_INDEX(p_pass, particles->draw_passes.size());
	particles->draw_passes.set(p_pass, p_mesh);
}

void RasterizerStorageGLES3::particles_request_process(RID p_particles) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	if (!particles->particle_element.in_list()) {
		particle_update_list.add(&particles->particle_element);
	}
}

AABB RasterizerStorageGLES3::particles_get_aabb(RID p_particles) const {
	const Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	return particles->custom_aabb;
}

void RasterizerStorageGLES3::particles_set_emission_transform(RID p_particles, const Transform &p_transform) {
	Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND(!particles);
	particles->emission_transform = p_transform;
}

int RasterizerStorageGLES3::particles_get_draw_passes(RID p_particles) const {
	const Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND_V(!particles, 0);
	return particles->draw_passes.size();
}

RID RasterizerStorageGLES3::particles_get_draw_pass_mesh(RID p_particles, int p_pass) const {
	const Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND_V(!particles, RID());
	ERR_FAIL_INDEX_V(p_pass, particles->draw_passes.size(), RID());
	return particles->draw_passes[p_pass];
}

// --- Bounds read-back ---

AABB RasterizerStorageGLES3::particles_get_current_aabb(RID p_particles) {
	const Particles *particles = particles_owner.getornull(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());

	AABB aabb;
	if (particles->amount > 0) {
		glBindBuffer(GL_ARRAY_BUFFER, particles->particle_buffers[0]);
		const ParticleRecord *records = (const ParticleRecord *)glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(particles->amount) * PARTICLE_SIZE, GL_MAP_READ_BIT);
		if (records) {
			const Transform inverse = particles->emission_transform.affine_inverse();
			for (int i = 0; i < particles->amount; i++) {
				const ParticleRecord &r = records[i];
				Vector3 pos(r.xform_rows[0][3], r.xform_rows[1][3], r.xform_rows[2][3]);
				if (!particles->use_local_coords) {
					pos = inverse.xform(pos);
				}
				if (i == 0) {
					aabb.position = pos;
				} else {
					aabb.expand_to(pos);
				}
			}
			glUnmapBuffer(GL_ARRAY_BUFFER);
		}
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	// Grown by the largest draw-pass mesh, which every particle carries.
	float longest = 0;
	for (int i = 0; i < particles->draw_passes.size(); i++) {
		if (particles->draw_passes[i].is_valid()) {
			AABB mesh_aabb = mesh_get_aabb(particles->draw_passes[i], RID());
			longest = MAX(longest, MAX(mesh_aabb.size.x, MAX(mesh_aabb.size.y, mesh_aabb.size.z)));
		}
	}
	aabb.position -= Vector3(longest, longest, longest);
	aabb.size += Vector3(longest, longest, longest) * 2;
	return aabb;
}

// --- Histories ---

void RasterizerStorageGLES3::_particles_update_histories(Particles *p_particles) {
	const bool needed = p_particles->draw_order == VisualServer::PARTICLES_DRAW_ORDER_VIEW_DEPTH;
	if (needed == p_particles->histories_enabled) {
		return;
	}
	p_particles->histories_enabled = needed;

	if (needed) {
		glGenBuffers(2, p_particles->particle_buffer_histories);
		glGenVertexArrays(2, p_particles->particle_vao_histories);
		for (int i = 0; i < 2; i++) {
			glBindVertexArray(p_particles->particle_vao_histories[i]);
			glBindBuffer(GL_ARRAY_BUFFER, p_particles->particle_buffer_histories[i]);
			glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_particles->amount) * PARTICLE_SIZE, nullptr, GL_DYNAMIC_COPY);
			_bind_particle_attributes();
			p_particles->particle_valid_histories[i] = false;
		}
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	} else {
		glDeleteBuffers(2, p_particles->particle_buffer_histories);
		glDeleteVertexArrays(2, p_particles->particle_vao_histories);
		for (int i = 0; i < 2; i++) {
			p_particles->particle_buffer_histories[i] = 0;
			p_particles->particle_vao_histories[i] = 0;
			p_particles->particle_valid_histories[i] = false;
		}
	}
	p_particles->clear = true;
}

// --- Simulation ---

void RasterizerStorageGLES3::_particles_process(Particles *p_particles, float p_delta) {
	// Extended precision, stored as float: the shader compares float phases.
	const float new_phase = float(std::fmod((long double)p_particles->phase + (long double)p_delta / p_particles->lifetime * p_particles->speed_scale, 1.0L));

	if (p_particles->clear) {
		p_particles->cycle_number = 0;
		p_particles->random_seed = Math::rand();
	} else if (new_phase < p_particles->phase) {
		if (p_particles->one_shot) {
			p_particles->emitting = false;
			shaders.particles.set_uniform(ParticlesShaderGLES3::EMITTING, false);
		}
		p_particles->cycle_number++;
	}

	ParticlesShaderGLES3 &shader = shaders.particles;
	shader.set_uniform(ParticlesShaderGLES3::SYSTEM_PHASE, new_phase);
	shader.set_uniform(ParticlesShaderGLES3::PREV_SYSTEM_PHASE, p_particles->phase);
	p_particles->phase = new_phase;
	shader.set_uniform(ParticlesShaderGLES3::DELTA, p_delta * p_particles->speed_scale);
	shader.set_uniform(ParticlesShaderGLES3::CLEAR, p_particles->clear);
	shader.set_uniform(ParticlesShaderGLES3::RANDOM_SEED, p_particles->random_seed);
	shader.set_uniform(ParticlesShaderGLES3::EMISSION_TRANSFORM, p_particles->use_local_coords ? Transform() : p_particles->emission_transform);
	shader.set_uniform(ParticlesShaderGLES3::CYCLE, p_particles->cycle_number);
	p_particles->clear = false;

	glBindVertexArray(p_particles->particle_vaos[0]);
	glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, p_particles->particle_buffers[1]);
	glBeginTransformFeedback(GL_POINTS);
	glDrawArrays(GL_POINTS, 0, p_particles->amount);
	glEndTransformFeedback();

	SWAP(p_particles->particle_buffers[0], p_particles->particle_buffers[1]);
	SWAP(p_particles->particle_vaos[0], p_particles->particle_vaos[1]);
	glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
	glBindVertexArray(0);
}

void RasterizerStorageGLES3::_particles_bind_process_material(Particles *p_particles) {
	Material *material = material_owner.getornull(p_particles->process_material);
	if (!material || !material->shader || material->shader->mode != VisualServer::SHADER_PARTICLES) {
		shaders.particles.set_custom_shader(0);
		return;
	}

	const Shader *shader = material->shader;
	shaders.particles.set_custom_shader(shader->custom_code_id);
	if (material->ubo_id) {
		glBindBufferBase(GL_UNIFORM_BUFFER, 0, material->ubo_id);
	}
	for (int i = 0; i < material->textures.size(); i++) {
		glActiveTexture(GL_TEXTURE0 + i);
		Texture *texture = texture_owner.getornull(material->textures[i]);
		if (texture) {
			texture = texture->get_ptr();
			glBindTexture(texture->target, texture->tex_id);
			continue;
		}
		ShaderLanguage::ShaderNode::Uniform::Hint hint = i < shader->texture_hints.size() ? shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
		glBindTexture(GL_TEXTURE_2D, resources.hint_texture(hint));
	}
}

// Handles a restart, sleep or wake-up; false when p_particles sleeps and is
// not to be processed.
static bool _particles_advance_state(RasterizerStorageGLES3::Particles *p_particles, float p_frame_delta) {
	if (p_particles->restart_request) {
		p_particles->emitting = true;
		p_particles->phase = 0;
		p_particles->clear = true;
		p_particles->particle_valid_histories[0] = false;
		p_particles->particle_valid_histories[1] = false;
		p_particles->restart_request = false;
		p_particles->inactive = false;
		p_particles->inactive_time = 0;
		return true;
	}
	if (p_particles->inactive) {
		if (!p_particles->emitting) {
			return false;
		}
		p_particles->phase = 0;
		p_particles->clear = true;
		p_particles->particle_valid_histories[0] = false;
		p_particles->particle_valid_histories[1] = false;
		p_particles->inactive = false;
		p_particles->inactive_time = 0;
		return true;
	}
	if (p_particles->emitting) {
		p_particles->inactive_time = 0;
		return true;
	}
	p_particles->inactive_time += p_particles->speed_scale * p_frame_delta;
	if (p_particles->inactive_time > p_particles->lifetime * 1.2f) {
		p_particles->inactive = true;
		return false;
	}
	return true;
}

void RasterizerStorageGLES3::_particles_step_frame(Particles *p_particles) {
	if (p_particles->clear && p_particles->pre_process_time > 0) {
		const float step = p_particles->fixed_fps > 0 ? 1.0f / p_particles->fixed_fps : 1.0f / 30.0f;
		float remaining = p_particles->pre_process_time;
		// Goes on while time remains, so at least one step runs. A time so
		// large (or infinite) that a step no longer lowers it would never
		// end: stop there.
		while (remaining >= 0) {
			_particles_process(p_particles, step);
			const float next = remaining - step;
			if (next == remaining) {
				break;
			}
			remaining = next;
		}
	}

	if (p_particles->fixed_fps <= 0) {
		_particles_process(p_particles, frame.delta);
		return;
	}
	const float step = 1.0f / p_particles->fixed_fps;
	float d = frame.delta;
	// A long frame adds at most 0.1 s, so the steps stay bounded.
	if (d > 0.1f) {
		d = 0.1f;
	} else if (d <= 0) {
		d = 0.001f;
	}
	float remaining = p_particles->frame_remainder + d;
	while (remaining >= step) {
		_particles_process(p_particles, step);
		remaining -= step;
	}
	p_particles->frame_remainder = remaining;
}

bool RasterizerStorageGLES3::_particles_bind_program() {
	ParticlesShaderGLES3 &shader = shaders.particles;
	// Unbound first, so that a version that can't be built leaves no other
	// program active to step the particles with.
	shader.unbind();
	shader.bind();
	if (ShaderGLES3::get_active() == &shader) {
		return true;
	}
	// The process code failed to build (already reported): the built-in
	// process still runs.
	shader.set_custom_shader(0);
	shader.bind();
	return ShaderGLES3::get_active() == &shader;
}

void RasterizerStorageGLES3::update_particles() {
	glEnable(GL_RASTERIZER_DISCARD);

	while (particle_update_list.first()) {
		Particles *particles = particle_update_list.first()->self();
		if (!_particles_advance_state(particles, frame.delta)) {
			particle_update_list.remove(&particles->particle_element);
			continue;
		}

		_particles_bind_process_material(particles);
		ParticlesShaderGLES3 &shader = shaders.particles;
		shader.set_conditional(ParticlesShaderGLES3::USE_FRACTIONAL_DELTA, particles->fractional_delta);
		if (!_particles_bind_program()) {
			particle_update_list.remove(&particles->particle_element);
			continue;
		}
		shader.set_uniform(ParticlesShaderGLES3::TOTAL_PARTICLES, particles->amount);
		shader.set_uniform(ParticlesShaderGLES3::TIME, frame.time[0]);
		shader.set_uniform(ParticlesShaderGLES3::EXPLOSIVENESS, particles->explosiveness);
		shader.set_uniform(ParticlesShaderGLES3::LIFETIME, particles->lifetime);
		shader.set_uniform(ParticlesShaderGLES3::ATTRACTOR_COUNT, 0);
		shader.set_uniform(ParticlesShaderGLES3::EMITTING, particles->emitting);
		shader.set_uniform(ParticlesShaderGLES3::RANDOMNESS, particles->randomness);

		_particles_step_frame(particles);
		particle_update_list.remove(&particles->particle_element);
		_particles_copy_history(particles);
		particles->instance_change_notify();
	}

	glDisable(GL_RASTERIZER_DISCARD);
}

void RasterizerStorageGLES3::_particles_copy_history(Particles *p_particles) {
	if (!p_particles->histories_enabled) {
		return;
	}
	SWAP(p_particles->particle_buffer_histories[0], p_particles->particle_buffer_histories[1]);
	SWAP(p_particles->particle_vao_histories[0], p_particles->particle_vao_histories[1]);
	SWAP(p_particles->particle_valid_histories[0], p_particles->particle_valid_histories[1]);

	glBindBuffer(GL_COPY_READ_BUFFER, p_particles->particle_buffers[0]);
	glBindBuffer(GL_COPY_WRITE_BUFFER, p_particles->particle_buffer_histories[0]);
	glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, GLsizeiptr(p_particles->amount) * PARTICLE_SIZE);
	glBindBuffer(GL_COPY_READ_BUFFER, 0);
	glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
	p_particles->particle_valid_histories[0] = true;
}
