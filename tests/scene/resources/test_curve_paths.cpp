// Curve2D and Curve3D: editing and its signals, segment evaluation, the
// baked walk and sampling by distance, tessellation and the saved form.

#include "scene/resources/animation_fixture.h"

#include "core/math/math_funcs.h"
#include "scene/resources/curve.h"
#include "support/error_capture.h"

#include <string>

namespace {

Ref<Curve2D> curve2d(std::initializer_list<Vector2> p_points, float p_interval = 5) {
	Ref<Curve2D> c;
	c.instance();
	c->set_bake_interval(p_interval);
	for (const Vector2 &p : p_points) {
		c->add_point(p);
	}
	return c;
}

void expect_near(const Vector2 &p_got, const Vector2 &p_expected, float p_tolerance) {
	EXPECT_NEAR(p_got.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_got.y, p_expected.y, p_tolerance);
}

} // namespace

TEST_F(AnimationTest, Curve2DEditsAnnounceThemselves) {
	Ref<Curve2D> c;
	c.instance();
	EXPECT_EQ(c->get_bake_interval(), 5.0f);
	changes->watch(c.ptr());
	c->clear_points();
	EXPECT_EQ(changes->count, 0);

	c->add_point(Vector2(1, 0));
	c->add_point(Vector2(2, 0), Vector2(), Vector2(), 0);
	c->add_point(Vector2(3, 0), Vector2(), Vector2(), 2);
	EXPECT_EQ(c->get_point_position(0), Vector2(2, 0));
	EXPECT_EQ(c->get_point_position(2), Vector2(3, 0));
	c->set_point_in(0, Vector2(0, 1));
	c->set_point_out(0, Vector2(0, 1));
	EXPECT_EQ(c->get_point_in(0), Vector2(0, 1));
	// Equal values still announce.
	c->set_point_position(0, Vector2(2, 0));
	c->set_bake_interval(5);
	EXPECT_EQ(changes->count, 7);

	{
		ErrorCapture capture;
		c->set_point_position(3, Vector2());
		c->remove_point(3);
		EXPECT_EQ(c->get_point_out(-1), Vector2());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_index=3 out of size (points.size()=3)", "Index p_index=3 out of size (points.size()=3)", "Index p_index=-1 out of size (points.size()=3)" }));
		EXPECT_EQ(changes->count, 7);
	}
	c->remove_point(0);
	c->clear_points();
	EXPECT_EQ(c->get_point_count(), 0);
	EXPECT_EQ(changes->count, 9);
}

TEST_F(AnimationTest, Curve2DBakesPointsAnIntervalApart) {
	Ref<Curve2D> line = curve2d({ Vector2(0, 0), Vector2(10, 0) });
	PoolVector2Array baked = line->get_baked_points();
	ASSERT_EQ(baked.size(), 3);
	expect_near(baked[1], Vector2(5, 0), 0.01f);
	EXPECT_NEAR(line->get_baked_length(), 10, 0.01f);
	expect_near(line->interpolate_baked(7.5f), Vector2(7.5f, 0), 0.02f);
	EXPECT_EQ(line->interpolate_baked(-1), Vector2(0, 0));
	EXPECT_EQ(line->interpolate_baked(11), Vector2(10, 0));
	// The first interval is its own neighbour before: (0, 0), (5, 0) and
	// (10, 0) blend to 2.1875 halfway.
	expect_near(line->interpolate_baked(2.5f, true), Vector2(2.1875f, 0), 0.02f);

	// The walk cuts the corner: five units in a straight line.
	Ref<Curve2D> corner = curve2d({ Vector2(0, 0), Vector2(6, 0), Vector2(6, 6) });
	baked = corner->get_baked_points();
	ASSERT_EQ(baked.size(), 4);
	expect_near(baked[2], Vector2(6, 4.899f), 0.01f);
	EXPECT_NEAR(baked[1].distance_to(baked[2]), 5, 0.01f);
	EXPECT_NEAR(corner->get_baked_length(), 11.101f, 0.01f);

	// A last step of exactly one interval is sampled against its own length.
	Ref<Curve2D> one_step = curve2d({ Vector2(0, 0), Vector2(5, 0) });
	EXPECT_EQ(one_step->get_baked_points().size(), 2);
	EXPECT_EQ(one_step->interpolate_baked(2.5f), Vector2(2.5f, 0));

	Ref<Curve2D> single = curve2d({ Vector2(3, 4) });
	EXPECT_EQ(single->get_baked_points().size(), 1);
	EXPECT_EQ(single->get_baked_length(), 0);
	EXPECT_EQ(single->interpolate_baked(100), Vector2(3, 4));
	EXPECT_EQ(single->interpolate(0, 0.5f), Vector2(3, 4));

	// Edits rebake at the next baked query only.
	line->set_point_position(1, Vector2(20, 0));
	EXPECT_NEAR(line->get_baked_length(), 20, 0.01f);
}

TEST_F(AnimationTest, Curve2DRefusesToWalkWithoutAPositiveInterval) {
	for (float interval : { 0.0f, -1.0f, float(INFINITY), float(NAN) }) {
		SCOPED_TRACE(interval);
		Ref<Curve2D> c = curve2d({ Vector2(0, 0), Vector2(3, 4), Vector2(10, 0) }, interval);
		ErrorCapture capture;
		EXPECT_EQ(c->get_baked_points().size(), 2);
		EXPECT_EQ(c->get_baked_length(), 10);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Bake interval must be a positive finite number: only the end points are baked." });
		EXPECT_EQ(c->interpolate_baked(5), Vector2(5, 0));
		EXPECT_EQ(c->interpolate_baked(5, true), Vector2(5, 0));
	}
}

TEST_F(AnimationTest, Curve2DEvaluatesSegmentsAndTessellates) {
	Ref<Curve2D> c = curve2d({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 2), Vector2(3, 0) });
	c->set_point_out(2, Vector2(1, 1));
	struct Case {
		float fofs;
		Vector2 expected;
	};
	const Case cases[] = {
		{ 2.5f, c->interpolate(2, 0.5f) },
		{ 3.2f, Vector2(3, 0) },
		{ 4.7f, Vector2(3, 0) },
		{ -1, Vector2(0, 0) },
		{ float(NAN), Vector2(0, 0) },
		{ 1, Vector2(1, 0) },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(cs.fofs);
		EXPECT_EQ(c->interpolatef(cs.fofs), cs.expected);
	}
	EXPECT_EQ(c->interpolate(-3, 0.5f), Vector2(0, 0));

	Ref<Curve2D> straight = curve2d({ Vector2(0, 0), Vector2(10, 0) });
	EXPECT_EQ(straight->tessellate().size(), 2);
	Ref<Curve2D> still = curve2d({ Vector2(1, 1), Vector2(1, 1) });
	EXPECT_EQ(still->tessellate().size(), 65);
	EXPECT_EQ(still->tessellate(0).size(), 3);
	Ref<Curve2D> bent = curve2d({ Vector2(0, 0), Vector2(10, 0) });
	bent->set_point_out(0, Vector2(0, 10));
	PoolVector2Array poly = bent->tessellate(2);
	EXPECT_GT(poly.size(), 2);
	EXPECT_EQ(poly[poly.size() - 1], Vector2(10, 0));

	Ref<Curve2D> empty;
	empty.instance();
	EXPECT_EQ(empty->tessellate().size(), 0);
	ErrorCapture capture;
	EXPECT_EQ(empty->interpolate(0, 0), Vector2());
	EXPECT_EQ(empty->interpolate_baked(1), Vector2());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' pc == 0 ' is true. returned: Vector2()");
	EXPECT_EQ(capture.errors[1].text, "Condition ' pc == 0 ' is true. returned: Vector2()");
	EXPECT_EQ(capture.errors[1].explanation, "No points in Curve2D");
}

TEST_F(AnimationTest, Curve3DBakesTiltsAndSavesItsPoints) {
	Ref<Curve3D> c;
	c.instance();
	EXPECT_EQ(c->get_bake_interval(), 0.2f);
	{
		ErrorCapture capture;
		EXPECT_EQ(c->interpolate_baked(1), Vector3());
		EXPECT_EQ(c->interpolate_baked_tilt(1), 0);
		ASSERT_EQ(capture.errors.size(), 2u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' pc == 0 ' is true. returned: Vector3()");
		EXPECT_EQ(capture.errors[0].explanation, "No points in Curve3D");
		EXPECT_EQ(capture.errors[1].text, "Condition ' pc == 0 ' is true. returned: 0");
		EXPECT_EQ(capture.errors[1].explanation, "No tilts in Curve3D");
	}

	c->add_point(Vector3(1, 2, 3));
	EXPECT_EQ(c->get_point_tilt(0), 0);
	c->set_point_tilt(0, 0.7f);
	PoolRealArray tilts = c->get_baked_tilts();
	ASSERT_EQ(tilts.size(), 1);
	EXPECT_EQ(tilts[0], 0.7f);
	EXPECT_EQ(c->interpolate_baked_tilt(5), 0.7f);

	// Tilts follow the walk from one point's to the next.
	c->add_point(Vector3(1, 2, 4), Vector3(), Vector3(), -1);
	c->set_point_tilt(1, 1.7f);
	tilts = c->get_baked_tilts();
	EXPECT_EQ(tilts.size(), c->get_baked_points().size());
	EXPECT_EQ(tilts[tilts.size() - 1], 1.7f);
	EXPECT_NEAR(c->interpolate_baked_tilt(0.5f), 1.2f, 0.02f);
	EXPECT_NEAR(c->interpolate_baked(0.5f).z, 3.5f, 0.01f);

	Dictionary data = c->get("_data");
	ASSERT_EQ(PoolVector3Array(data["points"]).size(), 6);
	ASSERT_EQ(PoolRealArray(data["tilts"]).size(), 2);
	Ref<Curve3D> copy;
	copy.instance();
	changes->watch(copy.ptr());
	copy->set("_data", data);
	EXPECT_EQ(changes->count, 0);
	ASSERT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_position(1), Vector3(1, 2, 4));
	EXPECT_EQ(copy->get_point_tilt(1), 1.7f);
	EXPECT_EQ(copy->get_baked_length(), c->get_baked_length());

	PoolVector3Array seven = data["points"];
	seven.push_back(Vector3());
	Dictionary bad_points = data.duplicate();
	bad_points["points"] = seven;
	Dictionary short_tilts = data.duplicate();
	short_tilts["tilts"] = PoolRealArray();
	Dictionary no_tilts;
	no_tilts["points"] = data["points"];
	struct Row {
		Dictionary data;
		const char *message;
	};
	const Row rows[] = {
		{ Dictionary(), "Condition ' !p_data.has(\"points\") ' is true." },
		{ no_tilts, "Condition ' !p_data.has(\"tilts\") ' is true." },
		{ bad_points, "Condition ' pc % 3 != 0 ' is true." },
		{ short_tilts, "Condition ' rtl.size() < pc / 3 ' is true." },
	};
	Ref<Curve3D> target;
	target.instance();
	target->add_point(Vector3(9, 9, 9));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.message);
		ErrorCapture capture;
		target->set("_data", row.data);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
		ASSERT_EQ(target->get_point_count(), 1);
		EXPECT_EQ(target->get_point_position(0), Vector3(9, 9, 9));
	}

	PoolVector3Array poly = copy->tessellate(1, 4);
	EXPECT_EQ(poly.size(), 2);
}

TEST_F(AnimationTest, Curve2DSavedFormRoundTrips) {
	Ref<Curve2D> c = curve2d({ Vector2(0, 0), Vector2(10, 0) });
	c->set_point_in(1, Vector2(-2, 3));
	Dictionary data = c->get("_data");
	ASSERT_EQ(PoolVector2Array(data["points"]).size(), 6);
	Ref<Curve2D> copy;
	copy.instance();
	copy->set("_data", data);
	ASSERT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_in(1), Vector2(-2, 3));

	ErrorCapture capture;
	PoolVector2Array seven = data["points"];
	seven.push_back(Vector2());
	Dictionary bad;
	bad["points"] = seven;
	copy->set("_data", bad);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' pc % 3 != 0 ' is true." });
	EXPECT_EQ(copy->get_point_count(), 2);

	List<PropertyInfo> props;
	copy->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "_data") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::INT);
			EXPECT_EQ(E->get().usage, 0x100005u);
		}
	}
	EXPECT_TRUE(found);
}
