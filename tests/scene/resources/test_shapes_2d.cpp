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
