#include "tests/drivers/gles3/material_fixture.h"

#include "core/math/quat.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef RasterizerStorageGLES3::Material Material;

// A geometry that counts the notifications a material sends it.
struct CountingGeometry : public RasterizerStorageGLES3::Geometry {
	int notified = 0;
	void material_changed_notify() override { notified++; }
};

// An instance that counts material notifications.
struct CountingInstance : public RasterizerScene::InstanceBase {
	int material_changes = 0;
	void base_removed() override {}
	void base_changed() override {}
	void base_material_changed() override { material_changes++; }
};

uint32_t word_of(float p_value) {
	uint32_t w;
	memcpy(&w, &p_value, 4);
	return w;
}

} // namespace

TEST_F(MaterialStorageTest, Std140PackingOfParamsDefaultsAndZeros) {
	struct Case {
		const char *shader_type;
		const char *uniform; // declares "u"
		Variant value; // Nil: left unset
		std::vector<float> floats; // expected, when not words
		std::vector<uint32_t> words;
	};
	Basis rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
	PoolVector<int> two;
	two.push_back(-3);
	two.push_back(9);
	const Case cases[] = {
		{ "spatial", "uniform vec4 u : hint_color;", Color(1, 0.5, 0, 0.5), { 1.0f, 0.21404114f, 0.0f, 0.5f }, {} },
		{ "canvas_item", "uniform vec4 u : hint_color;", Color(1, 0.5, 0, 0.5), { 1.0f, 0.5f, 0.0f, 0.5f }, {} },
		{ "spatial", "uniform mat3 u;", rows, { 1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0 }, {} },
		{ "spatial", "uniform mat4 u;", Transform(rows, Vector3(10, 11, 12)), { 1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 10, 11, 12, 1 }, {} },
		{ "spatial", "uniform mat2 u;", Transform2D(1, 2, 3, 4, 5, 6), { 1, 2, 0, 0, 3, 4, 0, 0 }, {} },
		{ "spatial", "uniform bvec3 u;", 5, {}, { 1, 0, 1 } },
		{ "spatial", "uniform bool u;", true, {}, { 1 } },
		{ "spatial", "uniform ivec4 u;", two, {}, { uint32_t(-3), 9, 0, 0 } },
		{ "spatial", "uniform int u;", -7, {}, { uint32_t(-7) } },
		{ "spatial", "uniform vec4 u;", Rect2(1, 2, 3, 4), { 1, 2, 3, 4 }, {} },
		{ "spatial", "uniform vec4 u;", Quat(0.5, 0.5, 0.5, 0.5), { 0.5, 0.5, 0.5, 0.5 }, {} },
		{ "spatial", "uniform vec4 u;", Plane(1, 2, 3, 4), { 1, 2, 3, 4 }, {} },
		{ "spatial", "uniform vec3 u;", Vector3(1, 2, 3), { 1, 2, 3 }, {} },
		// Unset: the color hint gives opaque black, a default is packed as
		// written (never converted), anything else is zero.
		{ "spatial", "uniform vec4 u : hint_color;", Variant(), { 0, 0, 0, 1 }, {} },
		{ "spatial", "uniform vec4 u;", Variant(), { 0, 0, 0, 0 }, {} },
		{ "spatial", "uniform vec4 u : hint_color = vec4(1.0, 0.5, 0.0, 0.5);", Variant(), { 1.0f, 0.5f, 0.0f, 0.5f }, {} },
		{ "spatial", "uniform mat3 u = mat3(vec3(1, 2, 3), vec3(4, 5, 6), vec3(7, 8, 9));", Variant(), { 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0 }, {} },
		{ "spatial", "uniform mat2 u = mat2(vec2(1, 2), vec2(3, 4));", Variant(), { 1, 2, 0, 0, 3, 4, 0, 0 }, {} },
		{ "spatial", "uniform bvec2 u = bvec2(false, true);", Variant(), {}, { 0, 1 } },
		{ "spatial", "uniform ivec2 u = ivec2(-1, 6);", Variant(), {}, { uint32_t(-1), 6 } },
		{ "spatial", "uniform float u = 2.5;", Variant(), { 2.5f }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.uniform) + " / " + c.shader_type);
		RID s = shader(String("shader_type ") + c.shader_type + "; uniform float pad; " + c.uniform);
		ASSERT_TRUE(shader_record(s)->valid);
		RID m = storage->material_create();
		storage->material_set_shader(m, s);
		storage->material_set_param(m, "u", c.value);
		storage->update_dirty_materials();
		uint32_t offset = offset_of(s, "u");
		if (!c.words.empty()) {
			EXPECT_EQ(buffer_words(m, offset, int(c.words.size())), c.words);
			continue;
		}
		std::vector<float> got = buffer_floats(m, offset, int(c.floats.size()));
		for (size_t i = 0; i < c.floats.size(); i++) {
			EXPECT_NEAR(got[i], c.floats[i], 1e-5) << "component " << i;
		}
	}
}

TEST_F(MaterialStorageTest, ZeroFillOfAThreeVectorKeepsTheScalarAfterIt) {
	// "b" lives in the fourth word of "z"'s slot; uniforms are packed in
	// map order, so "b" may well be written first.
	RID s = shader("shader_type spatial; uniform vec3 z; uniform float b = 2.0; void fragment() {}");
	ASSERT_EQ(offset_of(s, "b"), offset_of(s, "z") + 12);
	RID m = material(s);
	EXPECT_EQ(buffer_words(m, offset_of(s, "b"), 1), std::vector<uint32_t>{ word_of(2.0f) });

	// Whatever the order: the zero fill of a lone vec3 stops at 12 bytes.
	RID lone = shader("shader_type spatial; uniform vec3 z; void fragment() {}");
	RasterizerStorageGLES3::Shader *record = shader_record(lone);
	std::vector<uint8_t> block(record->ubo_size, 0xAB);
	RasterizerStorageGLES3::_fill_material_ubo(record, Map<StringName, Variant>(), block.data());
	const uint32_t z = offset_of(lone, "z");
	EXPECT_EQ(std::vector<uint8_t>(block.begin() + z, block.begin() + z + 12), std::vector<uint8_t>(12, 0));
	EXPECT_EQ(block[z + 12], 0xAB);
}

TEST_F(MaterialStorageTest, ErasingAParamFallsBackToTheDefault) {
	RID s = shader("shader_type spatial; uniform float f = 3.0; void fragment() {}");
	RID m = storage->material_create();
	storage->material_set_shader(m, s);
	storage->material_set_param(m, "f", 7.0);
	storage->update_dirty_materials();
	EXPECT_EQ(buffer_floats(m, offset_of(s, "f"), 1)[0], 7.0f);
	EXPECT_EQ(storage->material_get_param(m, "f"), Variant(7.0));
	storage->material_set_param(m, "f", Variant());
	EXPECT_TRUE(material_record(m)->dirty_list.in_list());
	storage->update_dirty_materials();
	EXPECT_EQ(buffer_floats(m, offset_of(s, "f"), 1)[0], 3.0f);
	EXPECT_EQ(storage->material_get_param(m, "f"), Variant());
}

TEST_F(MaterialStorageTest, BufferFollowsTheShadersBlock) {
	RID none = shader("shader_type spatial; void fragment() {}");
	RID small = shader("shader_type spatial; uniform float f; void fragment() {}");
	RID large = shader("shader_type spatial; uniform mat4 m; void fragment() {}");
	RID m = material(none);
	EXPECT_EQ(material_record(m)->ubo_id, 0u);

	storage->material_set_shader(m, small);
	storage->update_dirty_materials();
	GLint size = 0;
	glBindBuffer(GL_UNIFORM_BUFFER, material_record(m)->ubo_id);
	glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
	EXPECT_EQ(size, 32);
	EXPECT_EQ(material_record(m)->ubo_size, 32u);

	storage->material_set_shader(m, large);
	storage->update_dirty_materials();
	glBindBuffer(GL_UNIFORM_BUFFER, material_record(m)->ubo_id);
	glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	EXPECT_EQ(size, 80);

	GLuint old = material_record(m)->ubo_id;
	storage->material_set_shader(m, RID());
	storage->update_dirty_materials();
	EXPECT_EQ(material_record(m)->ubo_id, 0u);
	EXPECT_FALSE(glIsBuffer(old));
	EXPECT_TRUE(material_record(m)->textures.empty());
}

TEST_F(MaterialStorageTest, InvalidShaderKeepsTheLastBufferAndTextures) {
	RID s = shader("shader_type spatial; uniform float f; uniform sampler2D t; void fragment() {}");
	RID m = material(s);
	GLuint ubo = material_record(m)->ubo_id;
	storage->shader_set_code(s, "shader_type spatial; void fragment() { nonsense }");
	{
		ErrorCapture capture;
		storage->material_set_param(m, "f", 1.0);
		storage->update_dirty_resources();
	}
	EXPECT_EQ(material_record(m)->ubo_id, ubo);
	EXPECT_EQ(material_record(m)->textures.size(), 1);
}

TEST_F(MaterialStorageTest, TextureSlotsTakeParamThenShaderDefaultElseEmpty) {
	RID s = shader("shader_type spatial; uniform sampler2D a; uniform sampler2D b; uniform sampler2D c : hint_normal; void fragment() {}");
	RID param_tex = storage->texture_create();
	RID default_tex = storage->texture_create();
	storage->shader_set_default_texture_param(s, "b", default_tex);
	storage->shader_set_default_texture_param(s, "a", default_tex);
	RID m = storage->material_create();
	storage->material_set_shader(m, s);
	storage->material_set_param(m, "a", param_tex);
	storage->update_dirty_resources();

	RasterizerStorageGLES3::Shader *record = shader_record(s);
	const Vector<RID> &slots = material_record(m)->textures;
	ASSERT_EQ(slots.size(), 3);
	EXPECT_EQ(slots[record->uniforms["a"].texture_order], param_tex);
	EXPECT_EQ(slots[record->uniforms["b"].texture_order], default_tex);
	EXPECT_EQ(slots[record->uniforms["c"].texture_order], RID());
	EXPECT_EQ(record->texture_hints[record->uniforms["c"].texture_order], ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL);
	storage->free(param_tex);
	storage->free(default_tex);
}

TEST_F(MaterialStorageTest, RenderPriorityLimits) {
	RID m = storage->material_create();
	struct Case {
		int priority;
		int stored;
		const char *message; // "" when accepted
	};
	const Case cases[] = {
		{ 127, 127, "" },
		{ 128, 127, "Condition ' priority > VisualServer::MATERIAL_RENDER_PRIORITY_MAX ' is true." },
		{ -128, -128, "" },
		{ -129, -128, "Condition ' priority < VisualServer::MATERIAL_RENDER_PRIORITY_MIN ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.priority);
		ErrorCapture capture;
		storage->material_set_render_priority(m, c.priority);
		EXPECT_EQ(capture.texts(), *c.message ? std::vector<std::string>{ c.message } : std::vector<std::string>{});
		EXPECT_EQ(material_record(m)->render_priority, c.stored);
	}
}

TEST_F(MaterialStorageTest, CacheChangesNotifyEachOwnerOnce) {
	RID s = shader("shader_type spatial; render_mode blend_mix; void fragment() {}");
	RID m = storage->material_create();
	CountingGeometry g1, g2;
	CountingInstance instance;
	storage->_material_add_geometry(m, &g1);
	storage->_material_add_geometry(m, &g1);
	storage->_material_add_geometry(m, &g2);
	storage->material_add_instance_owner(m, &instance);
	storage->material_set_shader(m, s);
	EXPECT_TRUE(storage->material_casts_shadows(m));
	EXPECT_EQ(g1.notified, 1);
	EXPECT_EQ(g2.notified, 1);
	EXPECT_EQ(instance.material_changes, 1);

	// The shader's update dirties the material; the next pass rebuilds it.
	storage->shader_set_code(s, "shader_type spatial; render_mode blend_add; void fragment() {}");
	storage->update_dirty_resources();
	EXPECT_FALSE(storage->material_casts_shadows(m));
	EXPECT_EQ(g1.notified, 2);
	EXPECT_EQ(g2.notified, 2);
	EXPECT_EQ(instance.material_changes, 2);

	storage->shader_set_code(s, "shader_type spatial; render_mode blend_add; void fragment() {}");
	storage->update_dirty_resources();
	EXPECT_FALSE(storage->material_casts_shadows(m));
	EXPECT_EQ(g1.notified, 2);
	EXPECT_EQ(instance.material_changes, 2);

	storage->_material_remove_geometry(m, &g1);
	storage->_material_remove_geometry(m, &g1);
	ErrorCapture capture;
	storage->_material_remove_geometry(m, &g1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !I ' is true." });
	storage->_material_remove_geometry(m, &g2);
	storage->material_remove_instance_owner(m, &instance);
}

TEST_F(MaterialStorageTest, InstanceOwnersAreCounted) {
	RID m = storage->material_create();
	CountingInstance instance;
	storage->material_add_instance_owner(m, &instance);
	storage->material_add_instance_owner(m, &instance);
	storage->material_remove_instance_owner(m, &instance);
	EXPECT_EQ(material_record(m)->instance_owners.size(), 1);
	storage->material_remove_instance_owner(m, &instance);
	EXPECT_TRUE(material_record(m)->instance_owners.empty());
	ErrorCapture capture;
	storage->material_remove_instance_owner(m, &instance);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !E ' is true." });
}

TEST_F(MaterialStorageTest, ShadowAndAnimationAnswers) {
	struct Case {
		const char *code;
		bool casts_shadows;
		bool animated;
	};
	const Case cases[] = {
		{ "void fragment() {}", true, false },
		{ "void fragment() { ALPHA = 0.5; }", false, false },
		{ "render_mode depth_draw_alpha_prepass; void fragment() { ALPHA = 0.5; }", true, false },
		{ "render_mode blend_sub;", false, false },
		{ "void fragment() { if (TIME > 1.0) { discard; } }", true, true },
		{ "void fragment() { ALBEDO = vec3(TIME); }", true, false },
		{ "void vertex() { VERTEX.x += TIME; }", true, true },
		{ "void vertex() { UV.x = TIME; }", true, false },
		{ "void vertex() { VERTEX.x += 1.0; } void fragment() { ALBEDO = vec3(TIME); }", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		RID m = material(shader(String("shader_type spatial; ") + c.code));
		EXPECT_EQ(storage->material_casts_shadows(m), c.casts_shadows);
		EXPECT_EQ(storage->material_is_animated(m), c.animated);
	}
}

TEST_F(MaterialStorageTest, CanvasShaderLeavesTheCachesAlone) {
	RID m = material(shader("shader_type spatial; void fragment() {}"));
	EXPECT_TRUE(storage->material_casts_shadows(m));
	storage->material_set_shader(m, shader("shader_type canvas_item; render_mode blend_add;"));
	EXPECT_TRUE(storage->material_casts_shadows(m));
	RID bare = storage->material_create();
	EXPECT_FALSE(storage->material_casts_shadows(bare));
	EXPECT_FALSE(storage->material_is_animated(bare));
}

TEST_F(MaterialStorageTest, NextPassAnswersAndRefusesLoops) {
	RID opaque = material(shader("shader_type spatial; render_mode blend_add; void fragment() { if (TIME > 1.0) { discard; } }"));
	RID a = material(shader("shader_type spatial; render_mode blend_add;"));
	RID b = material(shader("shader_type spatial; render_mode blend_add;"));
	EXPECT_FALSE(storage->material_is_animated(a));
	storage->material_set_next_pass(a, b);
	storage->material_set_next_pass(b, opaque);
	EXPECT_TRUE(storage->material_is_animated(a));
	EXPECT_FALSE(storage->material_casts_shadows(a));

	struct Case {
		RID material, next;
	};
	for (const Case &c : { Case{ opaque, a }, Case{ b, b }, Case{ opaque, b } }) {
		RID before = material_record(c.material)->next_pass;
		ErrorCapture capture;
		storage->material_set_next_pass(c.material, c.next);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' closes_loop ' is true." });
		EXPECT_EQ(material_record(c.material)->next_pass, before);
	}
	// Not a loop: a second chain onto the same tail.
	RID other = storage->material_create();
	ErrorCapture capture;
	storage->material_set_next_pass(other, b);
	EXPECT_TRUE(capture.empty());
	EXPECT_TRUE(storage->material_is_animated(other));
}

TEST_F(MaterialStorageTest, MaterialLookupsReportAndAnswerNeutrally) {
	RID foreign = storage->shader_create();
	const std::string owner = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	ErrorCapture capture;
	storage->material_set_param(foreign, "x", 1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !material ' is true." }));
	capture.clear();
	EXPECT_EQ(storage->material_get_param(foreign, "x"), Variant());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !material ' is true. returned: Variant()" }));
	capture.clear();
	EXPECT_EQ(storage->material_get_shader(RID()), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !material ' is true. returned: RID()" }));
	capture.clear();
	EXPECT_FALSE(storage->material_casts_shadows(foreign));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, "Condition ' !material ' is true. returned: false" }));
	capture.clear();
	// Geometry registration is silent for an empty handle.
	CountingGeometry g;
	storage->_material_add_geometry(RID(), &g);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !material ' is true." });
	capture.clear();
	RID m = storage->material_create();
	RID not_a_shader = storage->material_create();
	storage->material_set_shader(m, not_a_shader);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ owner });
	EXPECT_EQ(material_record(m)->shader, nullptr);
	EXPECT_TRUE(material_record(m)->dirty_list.in_list());
}

TEST_F(MaterialStorageTest, FreeingAMaterialClearsItsGeometries) {
	RID s = shader("shader_type spatial; uniform float f; void fragment() {}");
	RID m = material(s);
	CountingGeometry g;
	g.material = m;
	storage->_material_add_geometry(m, &g);
	GLuint ubo = material_record(m)->ubo_id;
	storage->material_set_param(m, "f", 1.0); // freed while dirty
	EXPECT_TRUE(storage->free(m));
	EXPECT_EQ(g.material, RID());
	EXPECT_FALSE(glIsBuffer(ubo));
	EXPECT_EQ(shader_record(s)->materials.first(), nullptr);
	storage->update_dirty_resources();
}

TEST_F(MaterialStorageTest, FreeingAMaterialClearsItsInstancesReferences) {
	RID m = storage->material_create();
	RID other = storage->material_create();
	CountingInstance instance;
	instance.material_override = m;
	instance.materials.push_back(m);
	instance.materials.push_back(other);
	instance.materials.push_back(m);
	storage->material_add_instance_owner(m, &instance);
	storage->free(m);
	EXPECT_EQ(instance.material_override, RID());
	ASSERT_EQ(instance.materials.size(), 3);
	EXPECT_EQ(instance.materials[0], RID());
	EXPECT_EQ(instance.materials[1], other);
	EXPECT_EQ(instance.materials[2], RID());
}
