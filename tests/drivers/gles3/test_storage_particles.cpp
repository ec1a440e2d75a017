#include "tests/drivers/gles3/storage_fixture.h"

#include "servers/visual/shader_types.h"
#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

typedef RasterizerStorageGLES3::Particles::Record Record;

class ParticlesTest : public StorageTest {
protected:
	RID p;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
		p = storage->particles_create();
	}

	void TearDown() override {
		if (storage && p.is_valid()) {
			storage->free(p);
		}
		StorageTest::TearDown();
	}

	RasterizerStorageGLES3::Particles *record() {
		return storage->particles_owner.get(p);
	}

	// One frame of the storage's particle pass.
	void run_frame(float p_delta) {
		storage->frame.delta = p_delta;
		storage->particles_request_process(p);
		storage->update_particles();
	}

	// An awake, emitting system that won't clear on its next step.
	void make_running(int p_amount) {
		storage->particles_set_amount(p, p_amount);
		storage->particles_set_emitting(p, true);
		record()->inactive = false;
		record()->clear = false;
	}

	static std::vector<Record> read_records(uint32_t p_buffer, int p_amount) {
		std::vector<Record> out(p_amount);
		glBindBuffer(GL_ARRAY_BUFFER, p_buffer);
		glGetBufferSubData(GL_ARRAY_BUFFER, 0, p_amount * sizeof(Record), out.data());
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		return out;
	}

	std::vector<Record> current() {
		return read_records(record()->particle_buffers[0], record()->amount);
	}

	static std::vector<float> xform(const Record &p_record) {
		std::vector<float> out;
		for (int r = 0; r < 3; r++) {
			out.insert(out.end(), p_record.xform_rows[r], p_record.xform_rows[r] + 4);
		}
		return out;
	}

	static std::vector<float> vec(const float *p_values) {
		return std::vector<float>(p_values, p_values + 4);
	}
};

const std::vector<float> IDENTITY_ROWS = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0 };
const std::vector<float> ZERO_ROWS(12, 0.0f);

} // namespace

TEST_F(ParticlesTest, ExplosivenessDecidesWhoStartsInTheFirstStep) {
	struct Case {
		float explosiveness;
		std::vector<bool> active;
	};
	const Case cases[] = {
		{ 1.0f, { true, true, true, true } },
		{ 0.0f, { true, false, false, false } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.explosiveness);
		storage->particles_set_amount(p, 4);
		storage->particles_set_explosiveness_ratio(p, c.explosiveness);
		storage->particles_set_emitting(p, true);
		record()->inactive = true;
		run_frame(1.0f / 60.0f);

		std::vector<Record> records = current();
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			if (c.active[i]) {
				EXPECT_EQ(vec(records[i].velocity_active), (std::vector<float>{ 0, 0, 0, 1 }));
				EXPECT_EQ(vec(records[i].color), (std::vector<float>{ 1, 1, 1, 1 }));
				EXPECT_EQ(xform(records[i]), IDENTITY_ROWS);
			} else {
				EXPECT_EQ(records[i].velocity_active[3], 0.0f);
				EXPECT_EQ(xform(records[i]), ZERO_ROWS);
			}
		}
	}
}

TEST_F(ParticlesTest, PhaseWrapCountsACycleAndEndsOneShot) {
	make_running(4);
	storage->particles_set_one_shot(p, true);
	record()->phase = 0.9f;
	run_frame(0.25f);
	EXPECT_NEAR(record()->phase, 0.15f, 1e-5);
	EXPECT_EQ(record()->cycle_number, 1u);
	EXPECT_FALSE(storage->particles_get_emitting(p));
}

TEST_F(ParticlesTest, FixedFpsStepsOnlyWholeStepsOfBoundedTime) {
	struct Case {
		float delta, remainder_before;
		int steps;
		float remainder_after;
	};
	const Case cases[] = {
		{ 0.05f, 0.0f, 0, 0.05f },
		{ 0.05f, 0.05f, 1, 0.0f },
		{ 0.5f, 0.0f, 1, 0.0f }, // a long frame adds only 0.1 s
		{ 0.0f, 0.0f, 0, 0.001f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.delta << " after " << c.remainder_before);
		make_running(2);
		storage->particles_set_fixed_fps(p, 10);
		record()->phase = 0;
		record()->frame_remainder = c.remainder_before;
		run_frame(c.delta);
		// Lifetime 1: every step of 0.1 s moves the phase by 0.1.
		EXPECT_NEAR(record()->phase, c.steps * 0.1f, 1e-5);
		EXPECT_NEAR(record()->frame_remainder, c.remainder_after, 1e-5);
	}
}

TEST_F(ParticlesTest, PreProcessRunsWhileTimeRemains) {
	storage->particles_set_amount(p, 2);
	storage->particles_set_fixed_fps(p, 10);
	storage->particles_set_pre_process_time(p, 0.1f);
	storage->particles_set_emitting(p, true);
	// Waking clears, which runs the pre-process: 0.1 s at 10 fps is two
	// steps; the frame itself (0 s, so 0.001 s) adds none.
	run_frame(0.0f);
	EXPECT_NEAR(record()->phase, 0.2f, 1e-5);

	// Without a clear there is no pre-process.
	run_frame(0.0f);
	EXPECT_NEAR(record()->phase, 0.2f, 1e-5);

	// An endless pre-process would hang the frame: it stops after a step.
	storage->particles_set_pre_process_time(p, INFINITY);
	storage->particles_restart(p);
	run_frame(0.0f);
	EXPECT_NEAR(record()->phase, 0.1f, 1e-5);
}

TEST_F(ParticlesTest, StoppedSystemSleepsAfterLongerThanItsLifetimeAndWakesCleared) {
	make_running(2);
	storage->particles_set_lifetime(p, 2.0f);
	storage->particles_set_emitting(p, false);

	run_frame(1.2f); // 1.2 s of 2.4
	run_frame(1.2f); // exactly 2.4: still processed
	EXPECT_FALSE(record()->inactive);
	EXPECT_NEAR(record()->phase, 0.2f, 1e-5);
	run_frame(0.1f);
	EXPECT_TRUE(record()->inactive);
	EXPECT_NEAR(record()->phase, 0.2f, 1e-5);
	EXPECT_FALSE(record()->particle_element.in_list());

	storage->particles_set_emitting(p, true);
	record()->cycle_number = 7;
	run_frame(0.5f);
	EXPECT_FALSE(record()->inactive);
	EXPECT_NEAR(record()->phase, 0.25f, 1e-5);
	EXPECT_EQ(record()->cycle_number, 0u); // the clear restarted the count
}

TEST_F(ParticlesTest, RestartStartsASleepingSystemUnlessEmissionChangesFirst) {
	storage->particles_set_amount(p, 2);
	storage->particles_restart(p);
	run_frame(0.1f);
	EXPECT_TRUE(storage->particles_get_emitting(p));
	EXPECT_FALSE(record()->inactive);

	storage->particles_restart(p);
	storage->particles_set_emitting(p, false);
	EXPECT_FALSE(record()->restart_request);
	// Setting the same value keeps the request.
	storage->particles_restart(p);
	storage->particles_set_emitting(p, false);
	EXPECT_TRUE(record()->restart_request);
}

TEST_F(ParticlesTest, ViewDepthOrderKeepsHistories) {
	storage->particles_set_amount(p, 3);
	record()->clear = false;
	storage->particles_set_draw_order(p, VisualServer::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	ASSERT_TRUE(record()->histories_enabled);
	EXPECT_TRUE(record()->clear);
	uint32_t histories[2] = { record()->particle_buffer_histories[0], record()->particle_buffer_histories[1] };
	EXPECT_TRUE(glIsBuffer(histories[0]) && glIsBuffer(histories[1]));

	storage->particles_set_explosiveness_ratio(p, 1.0f);
	storage->particles_set_emitting(p, true);
	run_frame(0.1f);
	EXPECT_TRUE(record()->particle_valid_histories[0]);
	EXPECT_FALSE(record()->particle_valid_histories[1]);
	std::vector<Record> copy = read_records(record()->particle_buffer_histories[0], 3);
	EXPECT_EQ(xform(copy[2]), IDENTITY_ROWS);

	record()->clear = false;
	storage->particles_set_draw_order(p, VisualServer::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	EXPECT_FALSE(record()->clear); // same order: nothing happens
	storage->particles_set_draw_order(p, VisualServer::PARTICLES_DRAW_ORDER_LIFETIME);
	EXPECT_FALSE(record()->histories_enabled);
	EXPECT_TRUE(record()->clear);
	EXPECT_FALSE(glIsBuffer(histories[0]) || glIsBuffer(histories[1]));
}

TEST_F(ParticlesTest, CurrentBoundsReadTheTransformOrigins) {
	storage->particles_set_amount(p, 3);
	std::vector<Record> records(3, Record{});
	const float origins[3][3] = { { 1, 2, 3 }, { -1, 0, 5 }, { 0, 4, 4 } };
	for (int i = 0; i < 3; i++) {
		for (int r = 0; r < 3; r++) {
			records[i].xform_rows[r][r] = 1;
			records[i].xform_rows[r][3] = origins[i][r];
		}
	}
	glBindBuffer(GL_ARRAY_BUFFER, record()->particle_buffers[0]);
	glBufferSubData(GL_ARRAY_BUFFER, 0, 3 * sizeof(Record), records.data());
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB(Vector3(-1, 0, 3), Vector3(2, 4, 2)));
	// World-space particles are given relative to the emitter.
	storage->particles_set_use_local_coordinates(p, false);
	storage->particles_set_emission_transform(p, Transform(Basis(), Vector3(10, 0, 0)));
	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB(Vector3(-11, 0, 3), Vector3(2, 4, 2)));

	// Grown on every side by the longest side of the largest draw-pass
	// mesh; empty passes add nothing.
	RID mesh = storage->mesh_create();
	PoolVector<uint8_t> vertices;
	vertices.resize(3 * 12);
	storage->mesh_add_surface(mesh, VisualServer::ARRAY_FORMAT_VERTEX, VisualServer::PRIMITIVE_TRIANGLES, vertices, 3, PoolVector<uint8_t>(), 0,
			AABB(Vector3(), Vector3(2, 4, 1)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
	storage->particles_set_draw_passes(p, 2);
	storage->particles_set_draw_pass_mesh(p, 1, mesh);
	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB(Vector3(-15, -4, -1), Vector3(10, 12, 10)));

	storage->particles_set_amount(p, 0);
	EXPECT_EQ(storage->particles_get_current_aabb(p), AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	storage->free(mesh);
}

TEST_F(ParticlesTest, InvalidCountsAndLifetimesAreRefused) {
	storage->particles_set_amount(p, 4);
	storage->particles_set_draw_passes(p, 2);
	ErrorCapture capture;
	storage->particles_set_amount(p, -1);
	storage->particles_set_draw_passes(p, -1);
	storage->particles_set_lifetime(p, 0.0f);
	storage->particles_set_lifetime(p, -1.0f);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_amount < 0 ' is true.",
									   "Condition ' p_count < 0 ' is true.",
									   "Condition ' !(p_lifetime > 0) ' is true.",
									   "Condition ' !(p_lifetime > 0) ' is true.",
							   }));
	EXPECT_EQ(record()->amount, 4);
	EXPECT_EQ(storage->particles_get_draw_passes(p), 2);
	EXPECT_EQ(record()->lifetime, 1.0f);
}

TEST_F(ParticlesTest, DrawPassIndicesAreChecked) {
	storage->particles_set_draw_passes(p, 2);
	RID mesh_stand_in = storage->texture_create();
	storage->particles_set_draw_pass_mesh(p, 1, mesh_stand_in);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, 1), mesh_stand_in);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, 0), RID());

	ErrorCapture capture;
	storage->particles_set_draw_pass_mesh(p, 2, mesh_stand_in);
	EXPECT_EQ(storage->particles_get_draw_pass_mesh(p, -1), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_pass=2 out of size (particles->draw_passes.size()=2)",
									   "Index p_pass=-1 out of size (particles->draw_passes.size()=2)",
							   }));
	storage->free(mesh_stand_in);
}

TEST_F(ParticlesTest, UnknownHandlesAreReported) {
	RID texture = storage->texture_create();
	ErrorCapture capture;
	storage->particles_set_amount(RID(), 3); // empty: silent lookup
	EXPECT_FALSE(storage->particles_get_emitting(texture));
	EXPECT_EQ(storage->particles_get_aabb(RID()), AABB());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !particles ' is true.",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !particles ' is true. returned: false",
									   "Condition ' !particles ' is true. returned: AABB()",
							   }));
	storage->free(texture);
}

TEST_F(ParticlesTest, FreeingReleasesBuffers) {
	storage->particles_set_amount(p, 2);
	storage->particles_set_draw_order(p, VisualServer::PARTICLES_DRAW_ORDER_VIEW_DEPTH);
	storage->particles_request_process(p);
	uint32_t buffer = record()->particle_buffers[0];
	uint32_t history = record()->particle_buffer_histories[0];
	EXPECT_EQ(storage->get_base_type(p), VisualServer::INSTANCE_PARTICLES);
	EXPECT_TRUE(storage->free(p));
	EXPECT_FALSE(glIsBuffer(buffer));
	EXPECT_FALSE(glIsBuffer(history));
	EXPECT_EQ(storage->particle_update_list.first(), nullptr);
	p = RID();
}

// The process code of a particles shader runs for active particles; a
// material of another mode leaves the built-in process alone.
TEST_F(ParticlesTest, ProcessMaterialCodeMovesParticles) {
	struct Case {
		const char *code;
		float origin_x;
	};
	const Case cases[] = {
		{ "shader_type particles;\nuniform float speed;\nvoid vertex() {\n\tVELOCITY = vec3(speed, 0.0, 0.0);\n}\n", 1.0f },
		{ "shader_type spatial;\nuniform float speed;\nvoid vertex() {\n\tVERTEX.x += speed;\n}\n", 0.0f },
	};
	ShaderTypes types;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		ErrorCapture capture; // this test has no program for spatial code
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, c.code);
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		storage->material_set_param(material, "speed", 2.0);
		storage->update_dirty_resources();

		storage->particles_set_amount(p, 1);
		storage->particles_set_process_material(p, material);
		storage->particles_set_emitting(p, true);
		record()->inactive = true;
		// Waking clears; particle 0 starts at phase 0 and moves for 0.5 s.
		run_frame(0.5f);
		std::vector<Record> records = current();
		EXPECT_EQ(records[0].velocity_active[3], 1.0f);
		EXPECT_NEAR(records[0].xform_rows[0][3], c.origin_x, 1e-5);
		EXPECT_NEAR(records[0].velocity_active[0], c.origin_x * 2.0f, 1e-5);

		storage->free(material);
		storage->free(shader);
	}
}

// Slots without a texture bind the default that the uniform's hint picks.
TEST_F(ParticlesTest, ProcessTexturesFallBackByHint) {
	struct Case {
		const char *hint;
		bool set_texture;
		std::vector<float> color;
	};
	const float half = 128 / 255.0f;
	const Case cases[] = {
		{ "", false, { 1, 1, 1, 1 } },
		{ ": hint_black", false, { 0, 0, 0, 1 } },
		{ ": hint_black_albedo", false, { 0, 0, 0, 1 } },
		{ ": hint_normal", false, { half, half, 1, 1 } },
		{ ": hint_aniso", false, { 1, half, 0, 1 } },
		{ ": hint_black", true, { 1, 0, 0, 1 } },
	};
	ShaderTypes types;
	RID red = storage->texture_create();
	storage->texture_allocate(red, 2, 2, Image::FORMAT_RGBA8, 0);
	storage->texture_set_data(red, filled_image(2, 2, Image::FORMAT_RGBA8, { 255, 0, 0, 255 }), VisualServer::CUBEMAP_LEFT);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.hint << (c.set_texture ? " with texture" : ""));
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, String("shader_type particles;\nuniform sampler2D tex ") + c.hint + ";\nvoid vertex() {\n\tCOLOR = texture(tex, vec2(0.5));\n}\n");
		RID material = storage->material_create();
		storage->material_set_shader(material, shader);
		if (c.set_texture) {
			storage->material_set_param(material, "tex", red);
		}
		storage->update_dirty_resources();

		storage->particles_set_amount(p, 1);
		storage->particles_set_process_material(p, material);
		storage->particles_set_emitting(p, true);
		record()->inactive = true;
		run_frame(0.1f);
		std::vector<Record> records = current();
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(records[0].color[i], c.color[i], 1e-3) << "channel " << i;
		}
		storage->free(material);
		storage->free(shader);
	}
	storage->free(red);
}

TEST_F(ParticlesTest, InstancesHearOfBoundsStepsAndRemoval) {
	RecordingInstance instance;
	instance.attach(storage, VisualServer::INSTANCE_PARTICLES, p);
	storage->particles_set_custom_aabb(p, AABB(Vector3(), Vector3(1, 1, 1)));
	EXPECT_EQ(instance.changed, 1);
	EXPECT_EQ(storage->particles_get_aabb(p), AABB(Vector3(), Vector3(1, 1, 1)));
	make_running(2);
	run_frame(0.1f);
	EXPECT_EQ(instance.changed, 2);
	// A sleeping system is not stepped and tells nobody.
	storage->particles_set_emitting(p, false);
	record()->inactive = true;
	run_frame(0.1f);
	EXPECT_EQ(instance.changed, 2);

	EXPECT_TRUE(storage->free(p));
	p = RID();
	EXPECT_EQ(instance.removed, 1);
	EXPECT_FALSE(instance.dependency_link.in_list());
}

// With fractional delta a particle that starts inside the step only moves
// for the part of the step after its start.
TEST_F(ParticlesTest, FractionalDeltaMovesLateStartersLess) {
	struct Case {
		bool fractional;
		std::vector<float> origin_x;
	};
	const Case cases[] = {
		{ false, { 0.6f, 0.6f, 0.6f, 0.0f } },
		{ true, { 0.6f, 0.35f, 0.1f, 0.0f } },
	};
	ShaderTypes types;
	RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type particles;\nvoid vertex() {\n\tVELOCITY = vec3(1.0, 0.0, 0.0);\n}\n");
	RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->update_dirty_resources();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fractional);
		storage->particles_set_amount(p, 4);
		storage->particles_set_process_material(p, material);
		storage->particles_set_fractional_delta(p, c.fractional);
		storage->particles_set_emitting(p, true);
		record()->inactive = true;
		run_frame(0.6f);
		std::vector<Record> records = current();
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(records[i].xform_rows[0][3], c.origin_x[i], 1e-5) << "particle " << i;
		}
	}
	storage->free(material);
	storage->free(shader);
}

// The start jitter comes from the 32-bit hash of cycle, count and index:
// whether the particle just below the phase starts depends on it.
TEST_F(ParticlesTest, RandomnessJittersStartsByTheCycleHash) {
	const int n = 8;
	auto hash = [](uint32_t x) {
		x = ((x >> 16) ^ x) * 0x45d9f3bu;
		x = ((x >> 16) ^ x) * 0x45d9f3bu;
		return (x >> 16) ^ x;
	};
	int moved = 0;
	for (float system_phase : { 0.2f, 0.45f, 0.7f, 0.95f }) {
		SCOPED_TRACE(system_phase);
		std::vector<bool> expected;
		for (int i = 0; i < n; i++) {
			float restart_phase = float(i) / n;
			uint32_t seed = 0;
			if (restart_phase >= system_phase) {
				seed -= 1;
			}
			seed = seed * n + i;
			float jittered = restart_phase + float(hash(seed) % 65536) / 65536.0f / n;
			expected.push_back(jittered < system_phase);
			moved += (restart_phase < system_phase) != (jittered < system_phase);
		}

		storage->particles_set_amount(p, n);
		storage->particles_set_randomness_ratio(p, 1.0f);
		storage->particles_set_emitting(p, true);
		record()->inactive = true;
		run_frame(system_phase);
		std::vector<Record> records = current();
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(records[i].velocity_active[3] == 1.0f, expected[i]) << "particle " << i;
		}
	}
	EXPECT_GT(moved, 0) << "no case shows the jitter";
}

// Process code that the GL driver refuses is reported, and the built-in
// process steps the particles instead of whatever program was bound.
TEST_F(ParticlesTest, UnbuildableProcessCodeFallsBackToTheBuiltInProcess) {
	ShaderTypes types;
	RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type particles;\nvoid vertex() {\n\tVELOCITY = vec3(1.0, 0.0, 0.0);\n}\n");
	RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	storage->update_dirty_resources();
	uint32_t code_id = storage->shader_owner.get(shader)->custom_code_id;
	storage->shaders.particles.set_custom_shader_code(code_id, "this is not GLSL;", "", "", "", "", "", Vector<StringName>(), Vector<CharString>());

	storage->copy.bind(); // another program is current before the pass
	storage->particles_set_amount(p, 1);
	storage->particles_set_process_material(p, material);
	storage->particles_set_emitting(p, true);
	ErrorCapture capture;
	run_frame(0.5f);
	EXPECT_FALSE(capture.errors.empty());
	std::vector<Record> records = current();
	EXPECT_EQ(records[0].velocity_active[3], 1.0f);
	EXPECT_EQ(xform(records[0]), IDENTITY_ROWS);
	EXPECT_NEAR(record()->phase, 0.5f, 1e-5);

	storage->free(material);
	storage->free(shader);
}
