// CanvasLayer: the placement's two descriptions, attaching its canvas to a
// viewport on the visual server, custom viewports and the script interface.

#include "scene/main/canvas_layer.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/main/viewport_test_helpers.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <functional>

namespace {

class CanvasLayerTest : public SceneTest {
protected:
	CanvasLayer *layer = nullptr; // outside the tree unless a test adds it

	void SetUp() override {
		SceneTest::SetUp();
		ClassDB::register_class<CanvasLayer>();
		layer = memnew(CanvasLayer);
	}
	void TearDown() override {
		if (!layer->get_parent()) {
			memdelete(layer);
		}
		SceneTest::TearDown();
	}

	RID canvas() const { return layer->get_world_2d()->get_canvas(); }
	// The server's record of this layer's canvas in p_viewport, or null.
	const VisualServerViewport::Viewport::CanvasData *attached(const Viewport *p_viewport) const {
		const Map<RID, VisualServerViewport::Viewport::CanvasData>::Element *E = server_record(p_viewport)->canvas_map.find(canvas());
		return E ? &E->get() : nullptr;
	}
};

void expect_xform(const Transform2D &p_actual, const Transform2D &p_expected) {
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_NEAR(p_actual[i].x, p_expected[i].x, 1e-5);
		EXPECT_NEAR(p_actual[i].y, p_expected[i].y, 1e-5);
	}
}

} // namespace

TEST_F(CanvasLayerTest, StartsUnattachedAtLayerOneWithAnIdentityPlacement) {
	EXPECT_EQ(layer->get_layer(), 1);
	EXPECT_EQ(layer->get_offset(), Vector2());
	EXPECT_EQ(layer->get_rotation(), 0);
	EXPECT_EQ(layer->get_scale(), Size2(1, 1));
	EXPECT_EQ(layer->get_transform(), Transform2D());
	EXPECT_FALSE(layer->get_viewport().is_valid());
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	ASSERT_TRUE(layer->get_world_2d().is_valid());
	EXPECT_TRUE(canvas().is_valid());
}

TEST_F(CanvasLayerTest, TheTransformIsAuthoritativeAndTheTripleIsDerivedFromIt) {
	// A quarter turn with scale (2, 3).
	const Transform2D turned(0, 2, -3, 0, 5, 7);
	layer->set_transform(turned);
	EXPECT_EQ(layer->get_transform(), turned);
	EXPECT_NEAR(layer->get_rotation(), Math_PI / 2, 1e-6);
	EXPECT_NEAR(layer->get_rotation_degrees(), 90, 1e-4);
	EXPECT_NEAR(layer->get_scale().x, 2, 1e-6);
	EXPECT_NEAR(layer->get_scale().y, 3, 1e-6);
	EXPECT_EQ(layer->get_offset(), Vector2(5, 7));
	// Reading the triple leaves the transform alone.
	EXPECT_EQ(layer->get_transform(), turned);

	layer->set_transform(Transform2D());
	layer->set_rotation_degrees(90);
	EXPECT_NEAR(layer->get_rotation(), 1.5707963, 1e-6);
	expect_xform(layer->get_transform(), Transform2D(0, 1, -1, 0, 0, 0));
	layer->set_scale(Size2(2, 3));
	expect_xform(layer->get_transform(), Transform2D(0, 2, -3, 0, 0, 0));
}

// Setting one element rebuilds the transform from the derived triple, so
// whatever the triple cannot describe is lost.
TEST_F(CanvasLayerTest, SettingOneElementAfterASkewedTransformDropsTheSkew) {
	const Transform2D skewed(1, 0, 1, 1, 0, 0);
	struct Case {
		const char *name;
		std::function<void(CanvasLayer *)> set;
	};
	const Case cases[] = {
		{ "offset", [](CanvasLayer *l) { l->set_offset(Vector2(4, 0)); } },
		{ "rotation", [](CanvasLayer *l) { l->set_rotation(0); } },
		{ "scale", [](CanvasLayer *l) { l->set_scale(Size2(1, 1)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		layer->set_transform(skewed);
		c.set(layer);
		const Transform2D t = layer->get_transform();
		EXPECT_NEAR(t.x.dot(t.y), 0, 1e-5); // the axes are perpendicular again
		EXPECT_NE(t, skewed);
	}
}

TEST_F(CanvasLayerTest, SortIndexCountsUpUntilReset) {
	EXPECT_EQ(layer->get_sort_index(), 0);
	EXPECT_EQ(layer->get_sort_index(), 1);
	EXPECT_EQ(layer->get_sort_index(), 2);
	layer->reset_sort_index();
	EXPECT_EQ(layer->get_sort_index(), 0);
}

// The server refuses a layer or transform for a canvas it has not
// attached, so a silent entry with both in the record shows the order
// attach, layer, transform.
TEST_F(CanvasLayerTest, EnteringAttachesTheCanvasWithItsLayerAndTransform) {
	layer->set_layer(-4);
	layer->set_offset(Vector2(10, 20));
	ErrorCapture capture;
	root->add_child(layer);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(layer->get_viewport(), root->get_viewport_rid());
	ASSERT_NE(attached(root), nullptr);
	EXPECT_EQ(attached(root)->layer, -4);
	EXPECT_EQ(attached(root)->transform, layer->get_transform());
	EXPECT_EQ(layer->get_viewport_size(), root->get_visible_rect().size);

	// While attached, every change reaches the server at once.
	layer->set_layer(200);
	EXPECT_EQ(attached(root)->layer, 200);
	layer->set_rotation_degrees(90);
	EXPECT_EQ(attached(root)->transform, layer->get_transform());
	const Transform2D moved(1, 0, 0, 1, 3, 4);
	layer->set_transform(moved);
	EXPECT_EQ(attached(root)->transform, moved);

	root->remove_child(layer);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(attached(root), nullptr);
	EXPECT_FALSE(layer->get_viewport().is_valid());
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
	// Outside the tree changes are only stored.
	layer->set_layer(7);
	EXPECT_EQ(layer->get_layer(), 7);
	EXPECT_EQ(attached(root), nullptr);
}

TEST_F(CanvasLayerTest, ACustomViewportTakesTheCanvasAtOnceAndANonViewportGivesItBack) {
	Viewport *other = memnew(Viewport);
	other->set_size(Size2(320, 200));
	root->add_child(other);
	root->add_child(layer);

	layer->set_custom_viewport(other);
	EXPECT_EQ(attached(root), nullptr);
	ASSERT_NE(attached(other), nullptr);
	EXPECT_EQ(attached(other)->layer, 1);
	EXPECT_EQ(layer->get_viewport(), other->get_viewport_rid());
	EXPECT_EQ(layer->get_custom_viewport(), other);
	EXPECT_EQ(layer->get_viewport_size(), Size2(320, 200));

	{
		ErrorCapture capture;
		layer->set_custom_viewport(nullptr);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Parameter ' p_viewport ' is null." });
	}
	EXPECT_EQ(layer->get_custom_viewport(), other);

	Node *plain = memnew(Node);
	layer->set_custom_viewport(plain);
	memdelete(plain);
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	EXPECT_EQ(attached(other), nullptr);
	EXPECT_NE(attached(root), nullptr);

	// Set outside the tree, it is used from the next entry on.
	root->remove_child(layer);
	layer->set_custom_viewport(other);
	EXPECT_EQ(attached(other), nullptr);
	root->add_child(layer);
	EXPECT_NE(attached(other), nullptr);
	EXPECT_EQ(attached(root), nullptr);
}

// A freed custom viewport is told by its instance id; nothing reaches the
// freed node or its freed server record.
TEST_F(CanvasLayerTest, AFreedCustomViewportIsNeverTouched) {
	Viewport *other = memnew(Viewport);
	other->set_size(Size2(64, 64));
	root->add_child(other);
	layer->set_custom_viewport(other);
	root->add_child(layer);
	ASSERT_NE(attached(other), nullptr);

	ErrorCapture capture;
	memdelete(other);
	EXPECT_EQ(layer->get_custom_viewport(), nullptr);
	EXPECT_EQ(layer->get_viewport_size(), Size2(1, 1));
	root->remove_child(layer);
	EXPECT_TRUE(capture.empty()) << testing::PrintToString(capture.texts());
	EXPECT_FALSE(layer->get_viewport().is_valid());

	// The next entry falls back to the enclosing viewport.
	root->add_child(layer);
	EXPECT_NE(attached(root), nullptr);
	EXPECT_EQ(layer->get_viewport(), root->get_viewport_rid());
}

TEST_F(CanvasLayerTest, ScriptInterface) {
	struct Prop {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		uint32_t usage;
	};
	const Prop props[] = {
		{ "layer", Variant::INT, PROPERTY_HINT_RANGE, "-128,128,1", PROPERTY_USAGE_DEFAULT },
		{ "offset", Variant::VECTOR2, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "rotation_degrees", Variant::REAL, PROPERTY_HINT_RANGE, "-1440,1440,0.1", PROPERTY_USAGE_EDITOR },
		{ "rotation", Variant::REAL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR },
		{ "scale", Variant::VECTOR2, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "transform", Variant::TRANSFORM2D, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "custom_viewport", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0 },
	};
	List<PropertyInfo> list;
	ClassDB::get_property_list("CanvasLayer", &list, true);
	ASSERT_EQ(list.size(), int(sizeof(props) / sizeof(props[0])));
	int i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const Prop &p = props[i];
		SCOPED_TRACE(p.name);
		EXPECT_EQ(str(E->get().name), p.name);
		EXPECT_EQ(E->get().type, p.type);
		EXPECT_EQ(E->get().hint, p.hint);
		EXPECT_EQ(str(E->get().hint_string), p.hint_string);
		EXPECT_EQ(E->get().usage, p.usage);
	}

	const char *methods[] = { "set_layer", "get_layer", "set_transform", "get_transform", "set_offset", "get_offset",
		"set_rotation", "get_rotation", "set_rotation_degrees", "get_rotation_degrees", "set_scale", "get_scale",
		"set_custom_viewport", "get_custom_viewport", "get_world_2d" };
	List<MethodInfo> bound;
	ClassDB::get_method_list("CanvasLayer", &bound, true);
	ASSERT_EQ(bound.size(), int(sizeof(methods) / sizeof(methods[0])));
	i = 0;
	for (const List<MethodInfo>::Element *E = bound.front(); E; E = E->next(), i++) {
		SCOPED_TRACE(methods[i]);
		EXPECT_EQ(str(E->get().name), methods[i]);
		EXPECT_EQ(bool(E->get().flags & METHOD_FLAG_CONST), String(methods[i]).begins_with("get_"));
	}

	// By name, through the setters.
	layer->set("rotation_degrees", 90);
	EXPECT_NEAR(float(layer->get("rotation")), Math_PI / 2, 1e-6);
	layer->set("layer", 3);
	EXPECT_EQ(int(layer->get("layer")), 3);
}
