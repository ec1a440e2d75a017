// CanvasItemMaterial: the generated code per blend and light mode, the
// shared and counted server shaders and the once-per-idle-step flush.

#include "scene/2d/canvas_fixture.h"

#include "core/class_db.h"
#include "support/error_capture.h"
#include "support/fake_rasterizer.h"
#include "support/utf8_string.h"

#include <set>

namespace {

class MaterialTest : public CanvasTest {
protected:
	static void SetUpTestSuite() {
		CanvasTest::SetUpTestSuite();
		static bool callback_added = false;
		if (!callback_added) {
			SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
			callback_added = true;
		}
	}
	void SetUp() override {
		CanvasTest::SetUp();
		ClassDB::register_class<CanvasItemMaterial>();
		CanvasItemMaterial::init_shaders();
	}
	void TearDown() override {
		CanvasItemMaterial::finish_shaders();
		CanvasTest::TearDown();
	}

	FakeLog &calls() { return FakeRasterizer::get_last()->calls(); }
	// The code the server was last given for p_shader: a freed shader's
	// RID can come back for a new one.
	std::string code_of(RID p_shader) {
		std::string code = "<none>";
		for (const FakeCall &c : calls().named("shader_set_code")) {
			if (RID(c.args[0]) == p_shader) {
				code = str(String(c.args[1]));
			}
		}
		return code;
	}
	// Shaders given code and not freed since, in call order: a freed
	// record's address can come back, so RIDs are compared, never read.
	int live_shaders() {
		std::set<RID> live;
		for (const FakeCall &c : calls().get()) {
			if (c.name == "shader_set_code") {
				live.insert(RID(c.args[0]));
			} else if (c.name == "free") {
				live.erase(RID(c.args[0]));
			}
		}
		return int(live.size());
	}
};

} // namespace

TEST_F(MaterialTest, CodeFollowsTheModesAfterOneIdleStep) {
	struct Case {
		int blend;
		int light;
		const char *code;
	};
	const Case cases[] = {
		{ 0, 0, "shader_type canvas_item;\nrender_mode blend_mix;\n" },
		{ 1, 1, "shader_type canvas_item;\nrender_mode blend_add,unshaded;\n" },
		{ 2, 0, "shader_type canvas_item;\nrender_mode blend_sub;\n" },
		{ 3, 2, "shader_type canvas_item;\nrender_mode blend_mul,light_only;\n" },
		{ 4, 2, "shader_type canvas_item;\nrender_mode blend_premul_alpha,light_only;\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		Ref<CanvasItemMaterial> m;
		m.instance();
		m->set_blend_mode(CanvasItemMaterial::BlendMode(c.blend));
		m->set_light_mode(CanvasItemMaterial::LightMode(c.light));
		frame();
		EXPECT_EQ(code_of(m->get_shader_rid()), c.code);
		EXPECT_EQ(m->get_shader_mode(), 1);
	}
}

TEST_F(MaterialTest, ShaderRidBeforeTheFlushIsRefused) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	ErrorCapture capture;
	EXPECT_FALSE(m->get_shader_rid().is_valid());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !shader_map.has(current_key) ' is true. returned: RID()" });
}

TEST_F(MaterialTest, EqualMaterialsShareOneShaderFreedWithTheLast) {
	int before = live_shaders();
	Ref<CanvasItemMaterial> a, b;
	a.instance();
	b.instance();
	frame();
	EXPECT_EQ(a->get_shader_rid(), b->get_shader_rid());
	EXPECT_EQ(live_shaders(), before + 1);

	a.unref();
	EXPECT_EQ(live_shaders(), before + 1);
	b.unref();
	EXPECT_EQ(live_shaders(), before);
}

TEST_F(MaterialTest, MovingTheOnlyUserFreesTheOldShader) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	frame();
	RID mix = m->get_shader_rid();
	m->set_blend_mode(CanvasItemMaterial::BLEND_MODE_ADD);
	EXPECT_EQ(m->get_shader_rid(), mix); // until the flush
	frame();
	// The old shader is freed before the new one is made, so the new one
	// may get the same RID back: compare the code instead.
	EXPECT_EQ(code_of(m->get_shader_rid()), "shader_type canvas_item;\nrender_mode blend_add;\n");
	EXPECT_EQ(live_shaders(), 1);
	EXPECT_EQ(calls().named("free").back().args[0], Variant(mix));
}

TEST_F(MaterialTest, ChangeAndRevertBeforeTheFlushMakesNoServerCall) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	frame();
	m->set_light_mode(CanvasItemMaterial::LIGHT_MODE_UNSHADED);
	m->set_light_mode(CanvasItemMaterial::LIGHT_MODE_NORMAL);
	calls().clear();
	CanvasItemMaterial::flush_changes();
	EXPECT_TRUE(calls().names().empty());
}

TEST_F(MaterialTest, ValuesOutsideTheEnumsAreRefused) {
	Ref<CanvasItemMaterial> m;
	m.instance();
	m->set_blend_mode(CanvasItemMaterial::BLEND_MODE_SUB);
	ErrorCapture capture;
	m->set_blend_mode(CanvasItemMaterial::BlendMode(17));
	m->set_light_mode(CanvasItemMaterial::LightMode(3));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_blend_mode=17 out of size (BLEND_MODE_MAX=5)", "Index p_light_mode=3 out of size (LIGHT_MODE_MAX=3)" }));
	EXPECT_EQ(m->get_blend_mode(), CanvasItemMaterial::BLEND_MODE_SUB);
	EXPECT_EQ(m->get_light_mode(), CanvasItemMaterial::LIGHT_MODE_NORMAL);
}

TEST_F(MaterialTest, ACanvasItemHandsItsMaterialToTheServer) {
	Probe *a = probe(root, "A");
	Ref<CanvasItemMaterial> m;
	m.instance();
	a->set_material(m);
	EXPECT_EQ(canvas_record(a->get_canvas_item())->material, m->get_rid());
	a->set_material(Ref<Material>());
	EXPECT_FALSE(canvas_record(a->get_canvas_item())->material.is_valid());
}

TEST_F(MaterialTest, ScriptInterface) {
	List<PropertyInfo> props;
	ClassDB::get_property_list("CanvasItemMaterial", &props, true);
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(str(props.front()->get().hint_string), "Mix,Add,Sub,Mul,Premult Alpha");
	EXPECT_EQ(str(props.back()->get().hint_string), "Normal,Unshaded,Light Only");
	EXPECT_EQ(int(props.back()->get().usage), 7);
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItemMaterial", "LIGHT_MODE_LIGHT_ONLY"), 2);
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("CanvasItemMaterial", "LIGHT_MODE_LIGHT_ONLY")), "LightMode");
}

// --- The material base ---

TEST_F(MaterialTest, MaterialBaseNextPassAndRenderPriority) {
	ClassDB::register_virtual_class<Material>();
	Ref<CanvasItemMaterial> m, pass;
	m.instance();
	pass.instance();
	calls().clear();
	m->set_next_pass(pass);
	m->set_next_pass(pass);
	EXPECT_EQ(calls().count("material_set_next_pass"), 1);
	m->set_next_pass(Ref<Material>());
	EXPECT_EQ(calls().named("material_set_next_pass").back().args[1], Variant(RID()));

	ErrorCapture capture;
	m->set_render_priority(128);
	m->set_render_priority(-129);
	m->set_render_priority(127);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_priority > RENDER_PRIORITY_MAX ' is true.", "Condition ' p_priority < RENDER_PRIORITY_MIN ' is true." }));
	EXPECT_EQ(m->get_render_priority(), 127);
	EXPECT_EQ(m->get_base_extension(), "material");

	// A canvas material takes no further pass: the property is hidden.
	List<PropertyInfo> props;
	m->get_property_list(&props);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "next_pass") {
			listed = true;
			EXPECT_EQ(int(E->get().usage), 0);
		}
	}
	EXPECT_TRUE(listed);
}
