// GPU particles: one point per particle is drawn with rasterization off and
// the new state of each captured by transform feedback into the other
// buffer. A process material's code runs at VERTEX_SHADER_CODE; its
// fragment and light code are placed but never run.

[conditionals]
PARTICLES_COPY
USE_FRACTIONAL_DELTA

[uniforms]
emitting
system_phase
prev_system_phase
total_particles
explosiveness
randomness
time
delta
attractor_count
attractors
clear
cycle
lifetime
emission_transform
random_seed

[attributes]
color 0
velocity_active 1
custom 2
xform_1 3
xform_2 4
xform_3 5

[ubos]
UniformData 0

[feedback]
out_color -1
out_velocity_active -1
out_custom -1
out_xform_1 -1
out_xform_2 -1
out_xform_3 -1

[vertex]
layout(location = 0) in highp vec4 color;
layout(location = 1) in highp vec4 velocity_active;
layout(location = 2) in highp vec4 custom;
layout(location = 3) in highp vec4 xform_1;
layout(location = 4) in highp vec4 xform_2;
layout(location = 5) in highp vec4 xform_3;

struct Attractor {
	vec3 pos;
	vec3 dir;
	float radius;
	float eat_radius;
	float strength;
	float attenuation;
};

#define MAX_ATTRACTORS 64

uniform bool emitting;
uniform float system_phase;
uniform float prev_system_phase;
uniform int total_particles;
uniform float explosiveness;
uniform float randomness;
uniform float time;
uniform float delta;
uniform int attractor_count;
uniform Attractor attractors[MAX_ATTRACTORS];
uniform bool clear;
uniform uint cycle;
uniform float lifetime;
uniform mat4 emission_transform;
uniform uint random_seed;

out highp vec4 out_color;
out highp vec4 out_velocity_active;
out highp vec4 out_custom;
out highp vec4 out_xform_1;
out highp vec4 out_xform_2;
out highp vec4 out_xform_3;

#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

VERTEX_SHADER_GLOBALS

uint hash(uint x) {
	x = ((x >> uint(16)) ^ x) * uint(0x45d9f3b);
	x = ((x >> uint(16)) ^ x) * uint(0x45d9f3b);
	x = (x >> uint(16)) ^ x;
	return x;
}

void main() {
#ifdef PARTICLES_COPY
	out_color = color;
	out_velocity_active = velocity_active;
	out_custom = custom;
	out_xform_1 = xform_1;
	out_xform_2 = xform_2;
	out_xform_3 = xform_3;
#else
	float local_delta = delta;
	float mass = 1.0;

	// When in the cycle this particle is emitted, as a fraction of it.
	float restart_phase = float(gl_VertexID) / float(total_particles);
	if (randomness > 0.0) {
		uint seed = cycle;
		if (restart_phase >= system_phase) {
			seed -= uint(1);
		}
		seed *= uint(total_particles);
		seed += uint(gl_VertexID);
		float random = float(hash(seed) % uint(65536)) / 65536.0;
		restart_phase += randomness * random * 1.0 / float(total_particles);
	}
	restart_phase *= (1.0 - explosiveness);

	bool particle_active = velocity_active.a > 0.5;
	bool restart = false;
	if (system_phase > prev_system_phase) {
		if (prev_system_phase <= restart_phase && system_phase > restart_phase) {
			restart = true;
#ifdef USE_FRACTIONAL_DELTA
			local_delta = (system_phase - restart_phase) * lifetime;
#endif
		}
	} else if (delta > 0.0) {
		// The phase wrapped during this step.
		if (restart_phase >= prev_system_phase) {
			restart = true;
#ifdef USE_FRACTIONAL_DELTA
			local_delta = (1.0 - restart_phase + system_phase) * lifetime;
#endif
		} else if (restart_phase < system_phase) {
			restart = true;
#ifdef USE_FRACTIONAL_DELTA
			local_delta = (system_phase - restart_phase) * lifetime;
#endif
		}
	}

	uint current_cycle = cycle;
	if (system_phase < restart_phase) {
		current_cycle -= uint(1);
	}
	uint particle_number = current_cycle * uint(total_particles) + uint(gl_VertexID);
	int index = int(gl_VertexID);

	if (restart) {
		particle_active = emitting;
	}

	mat4 xform;
#if defined(ENABLE_KEEP_DATA)
	if (clear) {
#else
	if (clear || restart) {
#endif
		out_color = vec4(1.0);
		out_velocity_active = vec4(0.0);
		out_custom = vec4(0.0);
		if (!restart) {
			particle_active = false;
		}
		xform = mat4(1.0);
	} else {
		out_color = color;
		out_velocity_active = velocity_active;
		out_custom = custom;
		// The buffer holds rows; GLSL matrices are built from columns.
		xform = transpose(mat4(xform_1, xform_2, xform_3, vec4(0.0, 0.0, 0.0, 1.0)));
	}

	if (particle_active) {
		{

VERTEX_SHADER_CODE
		}

#if !defined(DISABLE_FORCE)
		// No attractor is ever set: attractor_count stays 0.
		vec3 force = vec3(0.0);
		for (int i = 0; i < attractor_count; i++) {
			vec3 rel = attractors[i].pos - xform[3].xyz;
			float dist = length(rel);
			if (attractors[i].radius <= 0.0 || dist >= attractors[i].radius) {
				continue;
			}
			float attenuation = pow(1.0 - dist / attractors[i].radius, attractors[i].attenuation);
			vec3 dir = length(attractors[i].dir) > 0.0 ? attractors[i].dir : (dist > 0.0 ? rel / dist : vec3(0.0));
			force += dir * attractors[i].strength * attenuation;
		}
		out_velocity_active.xyz += force * local_delta / mass;
#endif

#if !defined(DISABLE_VELOCITY)
		xform[3].xyz += out_velocity_active.xyz * local_delta;
#endif
	} else {
		xform = mat4(0.0);
	}

	xform = transpose(xform);
	out_velocity_active.a = particle_active ? 1.0 : 0.0;
	out_xform_1 = xform[0];
	out_xform_2 = xform[1];
	out_xform_3 = xform[2];
#endif
}

[fragment]
#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

void main() {
	{

LIGHT_SHADER_CODE
	}
	{

FRAGMENT_SHADER_CODE
	}
}
