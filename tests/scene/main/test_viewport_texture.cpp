// ViewportTexture: the proxy that shows a viewport, bound by path.

#include "scene/main/viewport_test_helpers.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"

namespace {

class ViewportTextureTest : public SceneTest {
protected:
	// Makes p_texture local to p_scene, as instancing does, and binds it.
	void instance_into(Ref<ViewportTexture> p_texture, Node *p_scene) {
		Map<Ref<Resource>, Ref<Resource>> cache;
		p_texture->configure_for_local_scene(p_scene, cache);
		p_texture->setup_local_to_scene();
	}
	// The base the back end's proxy last got for p_proxy.
	RID proxy_base(RID p_proxy) {
		RID base;
		for (const FakeCall &call : backend().named("texture_set_proxy")) {
			if (RID(call.args[0]) == p_proxy) {
				base = call.args[1];
			}
		}
		return base;
	}
	RID render_texture(Viewport *p_viewport) {
		return VisualServer::get_singleton()->viewport_get_texture(p_viewport->get_viewport_rid());
	}
};

} // namespace

TEST_F(ViewportTextureTest, ANewTextureIsUnboundWithAValidProxy) {
	Ref<ViewportTexture> tex;
	tex.instance();
	EXPECT_TRUE(tex->is_local_to_scene());
	EXPECT_NE(FakeRasterizer::get_last()->storage->get_record(tex->get_rid(), "texture"), nullptr);
	ErrorCapture capture;
	EXPECT_EQ(tex->get_flags(), 0u);
	tex->set_flags(7);
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(tex->get_size(), Size2());
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(tex->get_height(), 0);
	EXPECT_TRUE(tex->get_data().is_null());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !viewport ' is true. returned: Size2()",
									   "Condition ' !viewport ' is true. returned: 0",
									   "Condition ' !viewport ' is true. returned: 0",
									   "Condition ' !viewport ' is true. returned: Ref<Image>()",
							   }));
	RID proxy = tex->get_rid();
	tex = Ref<ViewportTexture>();
	EXPECT_EQ(FakeRasterizer::get_last()->storage->get_record(proxy, "texture"), nullptr);
}

TEST_F(ViewportTextureTest, AViewportsOwnTextureFollowsItsSize) {
	Viewport *vp = memnew(Viewport);
	vp->set_size(Size2(320, 200));
	Ref<ViewportTexture> tex = vp->get_texture();
	EXPECT_EQ(tex->get_width(), 320);
	EXPECT_EQ(tex->get_height(), 200);
	EXPECT_EQ(tex->get_size(), Size2(320, 200));
	EXPECT_TRUE(tex->get_viewport_path_in_scene().is_empty());
	EXPECT_EQ(proxy_base(tex->get_rid()), render_texture(vp));
	memdelete(vp);
}

TEST_F(ViewportTextureTest, BindingByPathInTheLocalScene) {
	Node *scene = add(root, "Scene");
	Viewport *vp = memnew(Viewport);
	vp->set_name("VP");
	scene->add_child(vp);
	add(scene, "Plain");

	// Before the scene owns it, the path is only stored.
	Ref<ViewportTexture> tex;
	tex.instance();
	tex->set_viewport_path_in_scene(NodePath("VP"));
	EXPECT_EQ(tex->get_flags(), 0u);
	instance_into(tex, scene);
	EXPECT_EQ(proxy_base(tex->get_rid()), render_texture(vp));

	// Flags live on the viewport, shared by every texture bound to it.
	tex->set_flags(5);
	EXPECT_EQ(vp->get_texture()->get_flags(), 5u);
	std::vector<FakeCall> sent = backend().named("texture_set_flags");
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(RID(sent[0].args[0]), render_texture(vp));
	EXPECT_EQ(int(sent[0].args[1]), 5);

	// With a local scene, a new path binds at once; a wrong one unbinds.
	ErrorCapture capture;
	tex->set_viewport_path_in_scene(NodePath("Plain"));
	EXPECT_EQ(capture.last().explanation.empty() ? capture.last().text : capture.last().explanation, "ViewportTexture: Path to node does not point to a viewport");
	EXPECT_EQ(tex->get_flags(), 0u);
	EXPECT_EQ(proxy_base(tex->get_rid()), RID());

	capture.clear();
	tex->set_viewport_path_in_scene(NodePath("Missing"));
	ASSERT_GE(capture.errors.size(), 2u);
	const CapturedError &last = capture.errors.back();
	EXPECT_EQ(last.explanation.empty() ? last.text : last.explanation, "ViewportTexture: Path to node is invalid");

	// The same path again does nothing, bound or not.
	capture.clear();
	tex->set_viewport_path_in_scene(NodePath("Missing"));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(ViewportTextureTest, DestroyingTheViewportUnbindsItsTextures) {
	Node *scene = add(root, "Scene");
	Viewport *vp = memnew(Viewport);
	vp->set_name("VP");
	scene->add_child(vp);
	Ref<ViewportTexture> tex;
	tex.instance();
	tex->set_viewport_path_in_scene(NodePath("VP"));
	instance_into(tex, scene);
	vp->set_size(Size2(8, 8));
	EXPECT_EQ(tex->get_width(), 8);

	Ref<ViewportTexture> own = vp->get_texture();
	scene->remove_child(vp);
	memdelete(vp);
	ErrorCapture capture;
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(own->get_width(), 0);
	EXPECT_EQ(capture.errors.size(), 2u);
	// Neither proxy keeps pointing at the freed render target.
	EXPECT_EQ(proxy_base(tex->get_rid()), RID());
	EXPECT_EQ(proxy_base(own->get_rid()), RID());
}
