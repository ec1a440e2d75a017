// Material: the server material it owns for its whole life, the render
// priority's bounds and the chain of next passes.

#include "scene/resources/material_fixture.h"

#include "support/error_capture.h"

TEST_F(MaterialTest, NewMaterialOwnsOneServerMaterialAndSendsNothingElse) {
	calls().clear();
	Ref<ShaderMaterial> material;
	material.instance();
	EXPECT_TRUE(material->get_rid().is_valid());
	EXPECT_EQ(material->get_render_priority(), 0);
	EXPECT_TRUE(material->get_next_pass().is_null());
	EXPECT_EQ(calls().names(), std::vector<std::string>{ "material_create" });

	RID rid = material->get_rid();
	material.unref();
	ASSERT_EQ(calls().count("free"), 1);
	EXPECT_EQ(RID(calls().named("free")[0].args[0]), rid);
}

TEST_F(MaterialTest, RenderPriorityOutsideItsRangeIsRefused) {
	struct Case {
		int priority;
		int expected;
		const char *error;
	};
	const Case cases[] = {
		{ 127, 127, nullptr },
		{ -128, -128, nullptr },
		{ 128, -128, "Condition ' p_priority > RENDER_PRIORITY_MAX ' is true." },
		{ -129, -128, "Condition ' p_priority < RENDER_PRIORITY_MIN ' is true." },
	};
	Ref<ShaderMaterial> material;
	material.instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.priority);
		calls().clear();
		ErrorCapture capture;
		material->set_render_priority(c.priority);
		EXPECT_EQ(material->get_render_priority(), c.expected);
		if (c.error) {
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.error });
			EXPECT_EQ(calls().count("material_set_render_priority"), 0);
		} else {
			EXPECT_TRUE(capture.empty());
			ASSERT_EQ(calls().count("material_set_render_priority"), 1);
			EXPECT_EQ(int(calls().named("material_set_render_priority")[0].args[1]), c.priority);
		}
	}
}

TEST_F(MaterialTest, NextPassIsSentOncePerChange) {
	Ref<ShaderMaterial> material;
	material.instance();
	Ref<ShaderMaterial> pass;
	pass.instance();
	calls().clear();
	material->set_next_pass(pass);
	EXPECT_EQ(storage()->material_next_pass(material->get_rid()), pass->get_rid());
	material->set_next_pass(pass);
	material->set_next_pass(Ref<Material>());
	EXPECT_FALSE(storage()->material_next_pass(material->get_rid()).is_valid());
	std::vector<FakeCall> sent = calls().named("material_set_next_pass");
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(RID(sent[0].args[1]), pass->get_rid());
	EXPECT_FALSE(RID(sent[1].args[1]).is_valid());
	EXPECT_TRUE(material->get_next_pass().is_null());
}

TEST_F(MaterialTest, NextPassThatLeadsBackIsRefused) {
	Ref<ShaderMaterial> a;
	a.instance();
	Ref<SpatialMaterial> b;
	b.instance();
	Ref<ShaderMaterial> c;
	c.instance();
	a->set_next_pass(b);
	b->set_next_pass(c);
	calls().clear();
	ErrorCapture capture;
	a->set_next_pass(a); // itself
	c->set_next_pass(a); // a -> b -> c -> a
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(calls().count("material_set_next_pass"), 0);
	EXPECT_EQ(a->get_next_pass(), Ref<Material>(b));
	EXPECT_TRUE(c->get_next_pass().is_null());
	EXPECT_EQ(storage()->material_next_pass(a->get_rid()), b->get_rid());
	EXPECT_FALSE(storage()->material_next_pass(c->get_rid()).is_valid());
}

TEST_F(MaterialTest, PassIsReleasedAfterTheServerMaterialIsFreed) {
	Ref<ShaderMaterial> material;
	material.instance();
	Ref<ShaderMaterial> pass;
	pass.instance();
	RID material_rid = material->get_rid();
	RID pass_rid = pass->get_rid();
	material->set_next_pass(pass);
	pass.unref(); // kept alive by the material
	EXPECT_EQ(calls().count("free"), 0);
	calls().clear();
	material.unref();
	std::vector<FakeCall> freed = calls().named("free");
	ASSERT_EQ(freed.size(), 2u);
	EXPECT_EQ(RID(freed[0].args[0]), material_rid);
	EXPECT_EQ(RID(freed[1].args[0]), pass_rid);
}
