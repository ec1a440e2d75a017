// Node2D: its two forms of the local transform, the movers, the global
// forms, the z order and its script interface.

#include "scene/2d/node_2d.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/2d/canvas_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <cmath>

namespace {

class Node2DTest : public CanvasTest {
protected:
	void SetUp() override {
		CanvasTest::SetUp();
		ClassDB::register_class<Node2D>();
	}

	Node2D *node(Node *p_parent, const char *p_name) {
		Node2D *n = memnew(Node2D);
		n->set_name(p_name);
		if (p_parent) {
			p_parent->add_child(n);
		}
		return n;
	}
	Transform2D server_xform(CanvasItem *p_item) { return canvas_record(p_item->get_canvas_item())->transform; }
};

void expect_near(const Vector2 &p_actual, const Vector2 &p_expected) {
	EXPECT_NEAR(p_actual.x, p_expected.x, 1e-4);
	EXPECT_NEAR(p_actual.y, p_expected.y, 1e-4);
}

} // namespace

TEST_F(Node2DTest, ComponentsComposeTheMatrixTheServerHolds) {
	Node2D *n = node(nullptr, "N"); // outside the tree the server still gets it
	n->set_position(Point2(5, 6));
	n->set_rotation(Math_PI / 2);
	n->set_scale(Size2(2, 3));
	Transform2D t = n->get_transform();
	expect_near(t.x, Vector2(0, 2));
	expect_near(t.y, Vector2(-3, 0));
	EXPECT_EQ(t.origin, Point2(5, 6));
	EXPECT_EQ(server_xform(n), t);
	memdelete(n);
}

TEST_F(Node2DTest, ZeroScaleComponentsAreReplaced) {
	Node2D *n = node(nullptr, "N");
	n->set_scale(Size2(0, 2));
	EXPECT_EQ(n->get_scale(), Size2(0.00001, 2));
	n->set_scale(Size2(3, 3));
	n->apply_scale(Size2(0, 1));
	EXPECT_EQ(n->get_scale(), Size2(0.00001, 3));
	n->set_scale(Size2(NAN, 1));
	EXPECT_EQ(n->get_scale(), Size2(0.00001, 1));
	memdelete(n);
}

TEST_F(Node2DTest, SetTransformIsDecomposedOnlyOnTheNextComponentUse) {
	Node2D *n = node(nullptr, "N");
	Transform2D t(Math_PI / 2, Point2(7, 8));
	t.x *= 2;
	t.y *= 3;
	n->set_transform(t);
	EXPECT_EQ(n->get_transform(), t);
	EXPECT_EQ(server_xform(n), t);
	EXPECT_EQ(n->get_position(), Point2(7, 8));

	n->set_rotation(0);
	expect_near(n->get_scale(), Size2(2, 3));
	expect_near(n->get_transform().x, Vector2(2, 0));
	EXPECT_EQ(n->get_transform().origin, Point2(7, 8));
	memdelete(n);
}

TEST_F(Node2DTest, LocalMoversFollowTheNodesAxes) {
	struct Case {
		bool y_axis;
		bool scaled;
		float rotation;
		Vector2 expected;
	};
	const Case cases[] = {
		{ false, false, 0, Vector2(10, 0) },
		{ false, true, 0, Vector2(20, 0) },
		{ true, false, 0, Vector2(0, 10) },
		{ true, true, 0, Vector2(0, 20) },
		{ false, false, Math_PI / 2, Vector2(0, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.y_axis << c.scaled << c.rotation);
		Node2D *n = node(nullptr, "N");
		n->set_scale(Size2(2, 2));
		n->set_rotation(c.rotation);
		if (c.y_axis) {
			n->move_y(10, c.scaled);
		} else {
			n->move_x(10, c.scaled);
		}
		expect_near(n->get_position(), c.expected);
		memdelete(n);
	}
}

TEST_F(Node2DTest, GlobalFormsGoThroughTheParentItem) {
	Node2D *p = node(root, "P");
	p->set_position(Point2(100, 0));
	p->set_rotation(Math_PI / 2);
	p->set_scale(Size2(2, 2));
	Node2D *c = node(p, "C");

	c->set_global_position(Point2(100, 20));
	expect_near(c->get_position(), Point2(10, 0));
	expect_near(c->get_global_position(), Point2(100, 20));
	c->set_global_rotation(Math_PI);
	EXPECT_NEAR(c->get_rotation(), Math_PI / 2, 1e-5);
	c->set_global_scale(Size2(4, 6));
	expect_near(c->get_scale(), Size2(2, 3));
	expect_near(c->to_local(c->to_global(Point2(3, 4))), Point2(3, 4));

	// A node under a plain node, or a top-level one, sets its own values.
	Node *plain = add(root, "plain");
	Node2D *r = node(plain, "R");
	r->set_global_position(Point2(5, 5));
	EXPECT_EQ(r->get_position(), Point2(5, 5));
	Node2D *t = node(p, "T");
	t->set_as_toplevel(true);
	t->set_global_position(Point2(6, 6));
	EXPECT_EQ(t->get_position(), Point2(6, 6));
}

TEST_F(Node2DTest, LookAtTurnsTowardsThePoint) {
	Node2D *n = node(root, "N");
	n->set_position(Point2(10, 10));
	n->look_at(Point2(10, 20));
	EXPECT_NEAR(n->get_rotation(), Math_PI / 2, 1e-5);
	EXPECT_NEAR(n->get_angle_to(Point2(10, 20)), 0, 1e-5);
}

TEST_F(Node2DTest, ZIndexIsBoundedAndReachesTheServer) {
	Node2D *n = node(root, "N");
	ErrorCapture capture;
	for (int z : { 4096, -4096, 4097, -4097 }) {
		n->set_z_index(z);
	}
	EXPECT_EQ(n->get_z_index(), -4096);
	EXPECT_EQ(canvas_record(n->get_canvas_item())->z_index, -4096);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_z > VisualServer::CANVAS_ITEM_Z_MAX ' is true.",
									   "Condition ' p_z < VisualServer::CANVAS_ITEM_Z_MIN ' is true.",
							   }));
	n->set_z_as_relative(false);
	EXPECT_FALSE(canvas_record(n->get_canvas_item())->z_relative);
}

TEST_F(Node2DTest, RelativeTransformWalksNode2DParentsOnly) {
	Node2D *a = node(root, "A");
	Node2D *b = node(a, "B");
	Node2D *c = node(b, "C");
	b->set_position(Point2(1, 0));
	c->set_position(Point2(0, 2));
	EXPECT_EQ(c->get_relative_transform_to_parent(c), Transform2D());
	EXPECT_EQ(c->get_relative_transform_to_parent(a).origin, Point2(1, 2));

	ErrorCapture capture;
	a->set_position(Point2(9, 9));
	EXPECT_EQ(a->get_relative_transform_to_parent(root), Transform2D());
	EXPECT_EQ(capture.last().text, "Condition ' !parent_2d ' is true. returned: Transform2D()");
}

TEST_F(Node2DTest, TwoMovesBeforeAFlushNotifyOnce) {
	Node2D *p = node(root, "P");
	Probe *a = probe(p, "A");
	a->set_notify_transform(true);
	frame();
	log.clear();
	p->set_position(Point2(1, 0));
	p->set_position(Point2(2, 0));
	frame();
	EXPECT_EQ(log, EventLog{ "A 29" });
	EXPECT_EQ(a->get_global_transform().origin, Point2(2, 0));
}

TEST_F(Node2DTest, ScriptInterfaceUsagesAndHints) {
	struct Case {
		const char *name;
		int usage;
		const char *hint_string;
	};
	const Case cases[] = {
		{ "position", 519, "" },
		{ "rotation", 517, "" },
		{ "rotation_degrees", 514, "-1440,1440,0.1" },
		{ "scale", 1031, "" },
		{ "transform", 0, "" },
		{ "global_position", 0, "" },
		{ "global_rotation", 0, "" },
		{ "global_rotation_degrees", 0, "" },
		{ "global_scale", 0, "" },
		{ "global_transform", 0, "" },
		{ "z_index", 519, "-4096,4096,1" },
		{ "z_as_relative", 1031, "" },
	};
	List<PropertyInfo> props;
	ClassDB::get_property_list("Node2D", &props, true);
	size_t found = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		for (const Case &c : cases) {
			if (E->get().name == c.name) {
				SCOPED_TRACE(c.name);
				EXPECT_EQ(int(E->get().usage), c.usage);
				EXPECT_EQ(str(E->get().hint_string), c.hint_string);
				found++;
			}
		}
	}
	EXPECT_EQ(found, sizeof(cases) / sizeof(cases[0]));

	Node2D *n = node(nullptr, "N");
	n->call("move_local_x", 3);
	EXPECT_EQ(n->get_position(), Point2(3, 0));
	n->set("rotation_degrees", 90);
	EXPECT_FLOAT_EQ(n->get_rotation(), float(90 * 0.017453292519943295));
	memdelete(n);
}
