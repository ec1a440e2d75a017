// The 2D collision shapes against the recording physics server: the data
// each kind sends, its rectangle, its drawing and hit test, the base's
// bias and contact queries, and the server shape's life.

#include "scene/resources/shape_fixture.h"

#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "servers/visual/rasterizer.h"
#include "support/error_capture.h"

#include <functional>

namespace {

typedef RasterizerCanvas::Item::Command Command;
typedef RasterizerCanvas::Item::CommandLine CommandLine;
typedef RasterizerCanvas::Item::CommandPolygon CommandPolygon;
typedef RasterizerCanvas::Item::CommandPrimitive CommandPrimitive;
typedef RasterizerCanvas::Item::CommandRect CommandRect;

const float S3 = 8.660254f; // 5√3

PoolVector<Vector2> pool2(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

Vector<Vector2> vec2(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

Array line_data(Vector2 p_normal, double p_d) {
	Array a;
	a.push_back(p_normal);
	a.push_back(p_d);
	return a;
}

class Shape2DTest : public SceneTest {
protected:
	int changes(const Ref<Shape2D> &p_shape) {
		(void)p_shape;
		int n = 0;
		for (const std::string &e : log) {
			n += e == "changed";
		}
		return n;
	}

	std::vector<Command *> draw(Ref<Shape2D> p_shape, const Color &p_color = Color(1, 0, 0)) {
		RID item = visual_server->canvas_item_create();
		items.push_back(item);
		p_shape->draw(item, p_color);
		std::vector<Command *> out;
		VisualServerCanvas::Item *record = canvas_record(item);
		for (int i = 0; i < record->commands.size(); i++) {
			out.push_back(record->commands[i]);
		}
		return out;
	}

	void TearDown() override {
		for (RID r : items) {
			visual_server->free(r);
		}
		SceneTest::TearDown();
	}

	std::vector<RID> items;
};

struct DataCase {
	const char *kind;
	std::function<Ref<Shape2D>()> make;
	Variant initial; // Nil: nothing sent
	Rect2 initial_rect;
	std::function<void(Shape2D *)> change;
	int setter_calls;
	Variant changed;
	Rect2 changed_rect;
};

template <class T>
Ref<Shape2D> new_shape() {
	return Ref<Shape2D>(memnew(T));
}

} // namespace

TEST_F(Shape2DTest, EachKindSendsItsWholeDataAndMeasuresItsRectangle) {
	const DataCase cases[] = {
		{ "line", new_shape<LineShape2D>, line_data(Vector2(0, -1), 0.0), Rect2(-100, -30, 200, 30),
				[](Shape2D *s) { static_cast<LineShape2D *>(s)->set_d(5); }, 1, line_data(Vector2(0, -1), 5.0), Rect2(-100, -35, 200, 30) },
		{ "segment", new_shape<SegmentShape2D>, Rect2(0, 0, 0, 10), Rect2(0, 0, 0, 10),
				[](Shape2D *s) {
					static_cast<SegmentShape2D *>(s)->set_a(Vector2(1, 2));
					static_cast<SegmentShape2D *>(s)->set_b(Vector2(5, 7));
				},
				2, Rect2(1, 2, 5, 7), Rect2(1, 2, 4, 5) },
		{ "ray", new_shape<RayShape2D>, 20.0, Rect2(-2.828, -2.828, 5.656, 25.656),
				[](Shape2D *s) { static_cast<RayShape2D *>(s)->set_length(-20); }, 1, -20.0, Rect2(-2.828, -22.828, 5.656, 25.656) },
		{ "circle", new_shape<CircleShape2D>, 10.0, Rect2(-10, -10, 20, 20),
				[](Shape2D *s) { static_cast<CircleShape2D *>(s)->set_radius(-5); }, 1, -5.0, Rect2(5, 5, -10, -10) },
		{ "rectangle", new_shape<RectangleShape2D>, Vector2(10, 10), Rect2(-10, -10, 20, 20),
				[](Shape2D *s) { static_cast<RectangleShape2D *>(s)->set_extents(Vector2(3, 4)); }, 1, Vector2(3, 4), Rect2(-3, -4, 6, 8) },
		{ "capsule", new_shape<CapsuleShape2D>, Vector2(10, 20), Rect2(-10, -20, 20, 40),
				[](Shape2D *s) { static_cast<CapsuleShape2D *>(s)->set_height(4); }, 1, Vector2(10, 4), Rect2(-10, -12, 20, 24) },
		{ "convex", new_shape<ConvexPolygonShape2D>, pool2({ Vector2(0, -10), Vector2(S3, 5), Vector2(-S3, 5) }), Rect2(-S3, -10, 2 * S3, 15),
				[](Shape2D *s) { static_cast<ConvexPolygonShape2D *>(s)->set_points(Vector<Vector2>()); }, 1, PoolVector<Vector2>(), Rect2() },
		// Odd: sent anyway, and the rectangle covers the unpaired point.
		{ "concave", new_shape<ConcavePolygonShape2D>, Variant(), Rect2(),
				[](Shape2D *s) { static_cast<ConcavePolygonShape2D *>(s)->set_segments(pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(-3, 10) })); }, 1,
				pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(-3, 10) }), Rect2(-3, 0, 13, 10) },
	};
	for (const DataCase &c : cases) {
		SCOPED_TRACE(c.kind);
		log.clear();
		// A freed shape's RID may come back for the next kind: count only this one's calls.
		physics_2d->log.clear();
		RID rid;
		{
			Ref<Shape2D> shape = c.make();
			rid = shape->get_rid();
			ASSERT_NE(physics_2d->get_object(rid), nullptr);
			std::vector<Variant> sent = sent_data(physics_2d->log, rid);
			if (c.initial.get_type() == Variant::NIL) {
				EXPECT_TRUE(sent.empty());
			} else {
				ASSERT_EQ(sent.size(), 1u);
				EXPECT_TRUE(variant_near(sent[0], c.initial));
			}
			EXPECT_TRUE(variant_near(shape->get_rect(), c.initial_rect));
			EXPECT_EQ(shape->get_save_class(), "Shape2D");

			watch(shape.ptr(), "changed", "changed");
			c.change(shape.ptr());
			EXPECT_EQ(changes(shape), c.setter_calls);
			sent = sent_data(physics_2d->log, rid);
			ASSERT_FALSE(sent.empty());
			EXPECT_TRUE(variant_near(sent.back(), c.changed));
			EXPECT_TRUE(variant_near(physics_2d->get_object(rid)->data, c.changed));
			EXPECT_TRUE(variant_near(shape->get_rect(), c.changed_rect));
		}
		// The last reference gone, the server shape goes with it.
		EXPECT_EQ(physics_2d->get_object(rid), nullptr);
	}
}

TEST_F(Shape2DTest, AnUnchangedValueIsSentAndAnnouncedAgain) {
	Ref<CircleShape2D> circle;
	circle.instance();
	watch(circle.ptr(), "changed", "changed");
	circle->set_radius(10);
	circle->set_radius(10);
	EXPECT_EQ(changes(circle), 2);
	EXPECT_EQ(sent_data(physics_2d->log, circle->get_rid()).size(), 3u);
}

TEST_F(Shape2DTest, PointCloudKeepsTheClosedHullOrRefusesALine) {
	Ref<ConvexPolygonShape2D> convex;
	convex.instance();
	watch(convex.ptr(), "changed", "changed");
	convex->set_point_cloud(vec2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(5, 5) }));
	Vector<Vector2> hull = vec2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(0, 0) });
	EXPECT_TRUE(variant_near(convex->get_points(), hull));
	EXPECT_EQ(changes(convex), 1);

	for (const Vector<Vector2> &cloud : { vec2({ Vector2(3, 3) }), Vector<Vector2>() }) {
		size_t before = sent_data(physics_2d->log, convex->get_rid()).size();
		ErrorCapture capture;
		convex->set_point_cloud(cloud);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' hull.size() < 3 ' is true.");
		EXPECT_EQ(capture.errors[0].function, "set_point_cloud");
		EXPECT_TRUE(variant_near(convex->get_points(), hull));
		EXPECT_EQ(sent_data(physics_2d->log, convex->get_rid()).size(), before);
		EXPECT_EQ(changes(convex), 1);
	}
	convex->set_point_cloud(vec2({ Vector2(0, 0), Vector2(4, 0) }));
	EXPECT_EQ(convex->get_points().size(), 3);
}

TEST_F(Shape2DTest, ConcaveSegmentsAreReadBackFromTheServer) {
	Ref<ConcavePolygonShape2D> concave;
	concave.instance();
	PoolVector<Vector2> segments = pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) });
	concave->set("segments", segments);
	int reads = physics_2d->log.count("shape_get_data");
	EXPECT_TRUE(variant_near(concave->get("segments"), segments));
	EXPECT_EQ(physics_2d->log.count("shape_get_data"), reads + 1);
}

TEST_F(Shape2DTest, BiasIsStoredAndSentUnchanged) {
	Ref<SegmentShape2D> segment;
	segment.instance();
	EXPECT_EQ(float(segment->get("custom_solver_bias")), 0.0f);
	segment->set_custom_solver_bias(2.5);
	EXPECT_EQ(segment->get_custom_solver_bias(), 2.5f);
	EXPECT_EQ(physics_2d->get_object(segment->get_rid())->bias, 2.5f);
	std::vector<FakeCall> calls = physics_2d->log.named("shape_set_custom_solver_bias");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(double(calls[0].args[1]), 2.5);
}

TEST_F(Shape2DTest, KindsBuiltWithoutAServerHoldNoShapeAndFreeNothing) {
	tree->finish();
	memdelete(tree);
	tree = nullptr;
	memdelete(physics_2d);
	physics_2d = nullptr;
	ErrorCapture capture;
	{
		Ref<Shape2D> shapes[] = { new_shape<LineShape2D>(), new_shape<SegmentShape2D>(), new_shape<RayShape2D>(), new_shape<CircleShape2D>(),
			new_shape<RectangleShape2D>(), new_shape<CapsuleShape2D>(), new_shape<ConvexPolygonShape2D>(), new_shape<ConcavePolygonShape2D>() };
		for (Ref<Shape2D> &s : shapes) {
			EXPECT_FALSE(s->get_rid().is_valid());
			s->set_custom_solver_bias(1);
			EXPECT_FALSE(s->collide(Transform2D(), s, Transform2D()));
		}
	}
	EXPECT_TRUE(capture.empty());
}

// --- Drawing and hit tests ---

TEST_F(Shape2DTest, EachKindDrawsItsDebugPicture) {
	const Color red(1, 0, 0);
	{
		Ref<CircleShape2D> circle;
		circle.instance();
		std::vector<Command *> cmds = draw(circle, red);
		ASSERT_EQ(cmds.size(), 1u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_POLYGON);
		CommandPolygon *poly = static_cast<CommandPolygon *>(cmds[0]);
		ASSERT_EQ(poly->points.size(), 24);
		EXPECT_TRUE(variant_near(poly->points[0], Vector2(10, 0)));
		EXPECT_TRUE(variant_near(poly->points[6], Vector2(0, 10)));
		EXPECT_EQ(poly->colors[0], red);
		EXPECT_FALSE(poly->antialiased);
	}
	{
		Ref<CapsuleShape2D> capsule;
		capsule.instance();
		std::vector<Command *> cmds = draw(capsule, red);
		ASSERT_EQ(cmds.size(), 1u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_POLYGON);
		CommandPolygon *poly = static_cast<CommandPolygon *>(cmds[0]);
		ASSERT_EQ(poly->points.size(), 26);
		EXPECT_TRUE(variant_near(poly->points[0], Vector2(0, 20)));
		// The straight side x = radius.
		EXPECT_TRUE(variant_near(poly->points[6], Vector2(10, 10)));
		EXPECT_TRUE(variant_near(poly->points[7], Vector2(10, -10)));
	}
	{
		Ref<RectangleShape2D> rectangle;
		rectangle.instance();
		std::vector<Command *> cmds = draw(rectangle, red);
		ASSERT_EQ(cmds.size(), 1u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_RECT);
		EXPECT_EQ(static_cast<CommandRect *>(cmds[0])->rect, Rect2(-10, -10, 20, 20));
	}
	{
		Ref<SegmentShape2D> segment;
		segment.instance();
		segment->set_a(Vector2(1, 2));
		std::vector<Command *> cmds = draw(segment, red);
		ASSERT_EQ(cmds.size(), 1u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_LINE);
		CommandLine *line = static_cast<CommandLine *>(cmds[0]);
		EXPECT_EQ(line->from, Vector2(1, 2));
		EXPECT_EQ(line->to, Vector2(0, 10));
		EXPECT_EQ(line->width, 3.0f);
		EXPECT_EQ(line->color, red);
	}
	{
		Ref<LineShape2D> line_shape;
		line_shape.instance();
		std::vector<Command *> cmds = draw(line_shape, red);
		ASSERT_EQ(cmds.size(), 2u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_LINE);
		ASSERT_EQ(cmds[1]->type, Command::TYPE_LINE);
		CommandLine *across = static_cast<CommandLine *>(cmds[0]);
		CommandLine *normal = static_cast<CommandLine *>(cmds[1]);
		EXPECT_EQ(across->from, Vector2(100, 0));
		EXPECT_EQ(across->to, Vector2(-100, 0));
		EXPECT_EQ(normal->from, Vector2(0, 0));
		EXPECT_EQ(normal->to, Vector2(0, -30));
		EXPECT_EQ(across->width, 3.0f);
		EXPECT_EQ(normal->width, 3.0f);
	}
	{
		// The arrow head points along +y past the end, also backwards.
		Ref<RayShape2D> ray;
		ray.instance();
		ray->set_length(-20);
		std::vector<Command *> cmds = draw(ray, red);
		ASSERT_EQ(cmds.size(), 2u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_LINE);
		EXPECT_EQ(static_cast<CommandLine *>(cmds[0])->to, Vector2(0, -20));
		EXPECT_EQ(static_cast<CommandLine *>(cmds[0])->width, 3.0f);
		ASSERT_EQ(cmds[1]->type, Command::TYPE_PRIMITIVE);
		CommandPrimitive *head = static_cast<CommandPrimitive *>(cmds[1]);
		ASSERT_EQ(head->points.size(), 3);
		EXPECT_TRUE(variant_near(head->points[0], Vector2(0, -16)));
		EXPECT_TRUE(variant_near(head->points[1], Vector2(2.828, -20)));
		EXPECT_TRUE(variant_near(head->points[2], Vector2(-2.828, -20)));
		EXPECT_EQ(head->colors.size(), 3);
		EXPECT_EQ(head->width, 1.0f);
	}
	{
		Ref<ConvexPolygonShape2D> convex;
		convex.instance();
		std::vector<Command *> cmds = draw(convex, red);
		ASSERT_EQ(cmds.size(), 1u);
		ASSERT_EQ(cmds[0]->type, Command::TYPE_POLYGON);
		EXPECT_EQ(static_cast<CommandPolygon *>(cmds[0])->points.size(), 3);
	}
	{
		Ref<ConcavePolygonShape2D> concave;
		concave.instance();
		concave->set_segments(pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }));
		std::vector<Command *> cmds = draw(concave, red);
		ASSERT_EQ(cmds.size(), 2u);
		for (Command *c : cmds) {
			ASSERT_EQ(c->type, Command::TYPE_LINE);
			EXPECT_EQ(static_cast<CommandLine *>(c)->width, 2.0f);
		}
		EXPECT_EQ(static_cast<CommandLine *>(cmds[1])->to, Vector2(10, 10));
		// An unpaired last point: nothing at all.
		concave->set_segments(pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0) }));
		EXPECT_TRUE(draw(concave, red).empty());
	}
}

TEST_F(Shape2DTest, HitTestsUseTheirShapeAndStrictTolerance) {
	Ref<CircleShape2D> circle;
	circle.instance();
	Ref<SegmentShape2D> point_segment;
	point_segment.instance();
	point_segment->set_a(Vector2(3, 4));
	point_segment->set_b(Vector2(3, 4));
	Ref<RectangleShape2D> rectangle;
	rectangle.instance();
	Ref<CapsuleShape2D> capsule;
	capsule.instance();
	Ref<LineShape2D> line;
	line.instance();
	Ref<RayShape2D> ray;
	ray.instance();
	Ref<ConvexPolygonShape2D> convex;
	convex.instance();
	Ref<ConvexPolygonShape2D> empty_convex;
	empty_convex.instance();
	empty_convex->set_points(Vector<Vector2>());
	Ref<ConcavePolygonShape2D> concave;
	concave.instance();
	concave->set_segments(pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 10) }));
	Ref<ConcavePolygonShape2D> odd;
	odd.instance();
	odd->set_segments(pool2({ Vector2(0, 0), Vector2(10, 0), Vector2(5, 1) }));

	struct Hit {
		const char *what;
		Ref<Shape2D> shape;
		Vector2 point;
		double tolerance;
		bool selected;
	};
	const Hit hits[] = {
		{ "circle rim, no tolerance", circle, Vector2(10, 0), 0, false },
		{ "circle rim, tolerance", circle, Vector2(10, 0), 0.5, true },
		{ "point segment, 2.5", point_segment, Vector2(3, 6), 2.5, true },
		{ "point segment, 2 exactly", point_segment, Vector2(3, 6), 2, false },
		{ "rectangle corner", rectangle, Vector2(-10, -10), 0, true },
		{ "rectangle far edge", rectangle, Vector2(10, 0), 100, false },
		{ "capsule centre", capsule, Vector2(0, 0), 0, true },
		{ "capsule beyond the cap", capsule, Vector2(0, 29), 100, false },
		{ "line across", line, Vector2(50, 0.5), 1, true },
		{ "line normal", line, Vector2(0.5, -20), 1, true },
		{ "line behind", line, Vector2(0, 5), 1, false },
		{ "ray inside its rectangle", ray, Vector2(1, 10), 0, true },
		{ "convex inside", convex, Vector2(0, 0), 0, true },
		{ "convex outside", convex, Vector2(20, 20), 100, false },
		{ "no points", empty_convex, Vector2(0, 0), 100, false },
		{ "concave, 1.5", concave, Vector2(5, 1), 1.5, true },
		{ "concave, 1 exactly", concave, Vector2(5, 1), 1, false },
		{ "odd concave", odd, Vector2(5, 1), 100, false },
	};
	for (const Hit &h : hits) {
		SCOPED_TRACE(h.what);
		Ref<Shape2D> shape = h.shape;
		EXPECT_EQ(shape->_edit_is_selected_on_click(h.point, h.tolerance), h.selected);
	}
	// The odd list's rectangle still covers its unpaired point.
	EXPECT_EQ(odd->get_rect(), Rect2(0, 0, 10, 1));
}

// --- Shape-against-shape queries ---

namespace {

// Answers collisions with a scripted contact list, of which it stores what
// fits the capacity given.
class ContactServer : public FakePhysics2DServer {
public:
	bool touching = false;
	Vector<Vector2> pairs;

	bool shape_collide(RID p_shape_A, const Transform2D &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Transform2D &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) override {
		FakePhysics2DServer::shape_collide(p_shape_A, p_xform_A, p_motion_A, p_shape_B, p_xform_B, p_motion_B, r_results, p_result_max, r_result_count);
		r_result_count = 0;
		if (!touching || !r_results) {
			return touching;
		}
		for (int i = 0; i + 1 < pairs.size() && r_result_count < p_result_max; i += 2) {
			r_results[r_result_count * 2] = pairs[i];
			r_results[r_result_count * 2 + 1] = pairs[i + 1];
			r_result_count++;
		}
		return true;
	}
};

} // namespace

TEST_F(Shape2DTest, CollideAsksTheServerAndListsContactPairs) {
	tree->finish();
	memdelete(tree);
	tree = nullptr;
	memdelete(physics_2d);
	ContactServer *server = memnew(ContactServer);
	physics_2d = server;

	Ref<CircleShape2D> a;
	a.instance();
	Ref<CircleShape2D> b;
	b.instance();
	Transform2D at_a;
	Transform2D at_b(0, Vector2(5, 0));

	EXPECT_FALSE(a->collide(at_a, b, at_b));
	EXPECT_TRUE(a->collide_and_get_contacts(at_a, b, at_b).get_type() == Variant::NIL);

	server->touching = true;
	server->pairs = vec2({ Vector2(1, 2), Vector2(3, 4), Vector2(5, 6), Vector2(7, 8) });
	EXPECT_TRUE(a->collide(at_a, b, at_b));
	EXPECT_TRUE(a->collide_with_motion(at_a, Vector2(), b, at_b, Vector2()));
	Variant contacts = a->collide_with_motion_and_get_contacts(at_a, Vector2(1, 0), b, at_b, Vector2(0, 1));
	EXPECT_TRUE(variant_near(contacts, Array(Variant(server->pairs))));
	EXPECT_EQ(Array(contacts).size(), 4);

	// The plain forms pass no room; the contact forms room for 16 pairs.
	std::vector<FakeCall> calls = server->log.named("shape_collide");
	ASSERT_EQ(calls.size(), 5u);
	EXPECT_EQ(calls[0].args[0], Variant(a->get_rid()));
	EXPECT_EQ(calls[0].args[3], Variant(b->get_rid()));
	EXPECT_EQ(calls[0].args[4], Variant(at_b));
	EXPECT_EQ(calls[0].args[6], Variant(false));
	EXPECT_EQ(int(calls[0].args[7]), 0);
	EXPECT_EQ(calls[1].args[6], Variant(true));
	EXPECT_EQ(int(calls[1].args[7]), 16);
	EXPECT_EQ(calls[4].args[2], Variant(Vector2(1, 0)));
	EXPECT_EQ(calls[4].args[5], Variant(Vector2(0, 1)));

	// More than the room: at most 16 pairs come back.
	server->pairs.clear();
	for (int i = 0; i < 40; i++) {
		server->pairs.push_back(Vector2(i, i));
	}
	EXPECT_EQ(Array(a->collide_and_get_contacts(at_a, b, at_b)).size(), 32);

	ErrorCapture capture;
	size_t before = server->log.named("shape_collide").size();
	EXPECT_FALSE(a->collide(at_a, Ref<Shape2D>(), at_b));
	EXPECT_FALSE(a->collide_with_motion(at_a, Vector2(), Ref<Shape2D>(), at_b, Vector2()));
	EXPECT_TRUE(a->collide_and_get_contacts(at_a, Ref<Shape2D>(), at_b).get_type() == Variant::NIL);
	EXPECT_TRUE(a->collide_with_motion_and_get_contacts(at_a, Vector2(), Ref<Shape2D>(), at_b, Vector2()).get_type() == Variant::NIL);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_shape.is_null() ' is true. returned: false",
									   "Condition ' p_shape.is_null() ' is true. returned: false",
									   "Condition ' p_shape.is_null() ' is true. returned: Variant()",
									   "Condition ' p_shape.is_null() ' is true. returned: Variant()",
							   }));
	ASSERT_EQ(capture.errors.size(), 4u);
	EXPECT_EQ(capture.errors[0].function, "collide");
	EXPECT_EQ(capture.errors[3].function, "collide_with_motion_and_get_contacts");
	EXPECT_EQ(capture.errors[0].file, "scene/resources/shape_2d.cpp");
	EXPECT_EQ(server->log.named("shape_collide").size(), before);
}
