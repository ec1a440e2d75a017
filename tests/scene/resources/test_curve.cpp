#include "texture_fixture.h"

#include "scene/resources/curve.h"
#include "support/error_capture.h"

#include <cmath>

// Curve: point order, tangents, exact and baked evaluation, the range and
// the saved form.

static Ref<Curve> curve_of(std::initializer_list<Vector2> p_points) {
	Ref<Curve> c = memnew(Curve);
	for (const Vector2 &p : p_points) {
		c->add_point(p);
	}
	return c;
}

TEST_F(TextureTest, CurvePointsLandInXOrder) {
	Ref<Curve> c = memnew(Curve);
	EXPECT_EQ(c->interpolate(0.3f), 0);
	EXPECT_EQ(c->interpolate_baked(0.3f), 0);

	// x is clamped, y never is.
	EXPECT_EQ(c->add_point(Vector2(-0.5f, 3)), 0);
	EXPECT_EQ(c->get_point_position(0), Vector2(0, 3));
	// The same x as the only point goes in front.
	EXPECT_EQ(c->add_point(Vector2(0, 7)), 0);
	EXPECT_EQ(c->add_point(Vector2(2, -30)), 2);
	EXPECT_EQ(c->get_point_position(2), Vector2(1, -30));
	EXPECT_EQ(c->add_point(Vector2(0.5f, 0)), 2);
	EXPECT_EQ(c->add_point(Vector2(NAN, 1)), 2);
	EXPECT_EQ(c->get_point_position(2).x, 0);
	EXPECT_EQ(c->get_point_count(), 5);
}

TEST_F(TextureTest, CurveInterpolatesCubicSegments) {
	Ref<Curve> line = curve_of({ Vector2(0, 0), Vector2(1, 1) });
	EXPECT_FLOAT_EQ(line->interpolate(0.5f), 0.5f);
	EXPECT_FLOAT_EQ(line->interpolate(0.25f), 5.0f / 32);

	Ref<Curve> inner = curve_of({ Vector2(0.2f, 2), Vector2(0.8f, 5) });
	EXPECT_EQ(inner->interpolate(0.1f), 2);
	EXPECT_EQ(inner->interpolate(0.9f), 5);

	Ref<Curve> one = curve_of({ Vector2(0.4f, 9) });
	EXPECT_EQ(one->interpolate(0), 9);
	EXPECT_EQ(one->interpolate(1), 9);

	// Points closer than the hair: the right-hand point's y in between.
	Ref<Curve> close = curve_of({ Vector2(0.5f, 1), Vector2(0.500004f, 3), Vector2(1, 3) });
	EXPECT_EQ(close->interpolate_local_nocheck(0, 0.000002f), 3);

	// Tangents of 1 at both ends of (0,0)-(1,1) make the straight line.
	Ref<Curve> tangent = memnew(Curve);
	tangent->add_point(Vector2(0, 0), 0, 1);
	tangent->add_point(Vector2(1, 1), 1, 0);
	EXPECT_NEAR(tangent->interpolate(0.3f), 0.3f, 1e-6);
}

TEST_F(TextureTest, CurveLinearTangentsFollowTheirNeighbours) {
	Ref<Curve> c = memnew(Curve);
	c->add_point(Vector2(0, 0), 0, 0, Curve::TANGENT_FREE, Curve::TANGENT_LINEAR);
	c->add_point(Vector2(0.5f, 1), 0, 0, Curve::TANGENT_LINEAR, Curve::TANGENT_FREE);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(1), 2);
	EXPECT_FLOAT_EQ(c->get_point_right_tangent(0), 2);
	// Free tangents are left alone.
	EXPECT_EQ(c->get_point_left_tangent(0), 0);

	c->set_point_value(1, 0.5f);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(1), 1);
	EXPECT_FLOAT_EQ(c->get_point_right_tangent(0), 1);

	c->set_point_left_tangent(1, 4);
	EXPECT_EQ(c->get_point_left_mode(1), Curve::TANGENT_FREE);
	EXPECT_EQ(c->get_point_left_tangent(1), 4);
	c->set_point_left_mode(1, Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(1), 1);
}

TEST_F(TextureTest, CurveMovesAPointWithItsTangents) {
	Ref<Curve> c = curve_of({ Vector2(0, 1), Vector2(0.5f, 2), Vector2(0.8f, 3) });
	c->set_point_right_tangent(0, 0.25f);
	c->set_point_left_mode(0, Curve::TANGENT_LINEAR);
	watch(c.ptr(), "changed", "changed");
	EXPECT_EQ(c->set_point_offset(0, 0.9f), 2);
	EXPECT_EQ(c->get_point_position(2), Vector2(0.9f, 1));
	EXPECT_EQ(c->get_point_right_tangent(2), 0.25f);
	EXPECT_EQ(c->get_point_left_mode(2), Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(c->get_point_left_tangent(2), (1 - 3) / (0.9f - 0.8f));
	EXPECT_EQ(c->get_point_position(0), Vector2(0.5f, 2));
	// Listeners see the removal and the insertion.
	EXPECT_EQ(log, (EventLog{ "changed", "changed" }));
}

TEST_F(TextureTest, CurveBakesASampleTable) {
	Ref<Curve> c = curve_of({ Vector2(0, 0), Vector2(1, 1) });
	// Sample k stands for k / N; the last holds the last point's y.
	c->set_bake_resolution(4);
	EXPECT_FLOAT_EQ(c->interpolate_baked(0.25f), c->interpolate(0.25f));
	EXPECT_FLOAT_EQ(c->interpolate_baked(0.375f), (c->interpolate(0.25f) + c->interpolate(0.5f)) / 2);
	EXPECT_EQ(c->interpolate_baked(0.75f), 1);
	EXPECT_EQ(c->interpolate_baked(5), 1);
	EXPECT_EQ(c->interpolate_baked(-5), 0);
	// Offsets no int can hold stay at the ends.
	EXPECT_EQ(c->interpolate_baked(1e30f), 1);
	EXPECT_EQ(c->interpolate_baked(NAN), 0);

	c->set_bake_resolution(1);
	EXPECT_EQ(c->interpolate_baked(0), 1);
	c->set_bake_resolution(100);
	EXPECT_EQ(c->interpolate_baked(199.0f / 200), 1);

	ErrorCapture capture;
	c->set_bake_resolution(0);
	c->set_bake_resolution(1001);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_resolution < 1 ' is true.", "Condition ' p_resolution > 1000 ' is true." }));
	EXPECT_EQ(c->get_bake_resolution(), 100);

	// Every edit makes the table stale.
	c->set_point_value(1, 3);
	EXPECT_EQ(c->interpolate_baked(1), 3);
}

TEST_F(TextureTest, CurveRangeBoundsClampEachOther) {
	Ref<Curve> c = memnew(Curve);
	watch(c.ptr(), "range_changed", "range");
	watch(c.ptr(), "changed", "changed");
	c->set_min_value(5);
	EXPECT_FLOAT_EQ(c->get_min_value(), 0.99f);
	c->set_max_value(10);
	EXPECT_EQ(c->get_max_value(), 10);
	EXPECT_FLOAT_EQ(c->get_min_value(), 0.99f);
	Ref<Curve> fresh = memnew(Curve);
	fresh->set_max_value(-3);
	EXPECT_FLOAT_EQ(fresh->get_max_value(), 0.01f);
	EXPECT_EQ(log, (EventLog{ "range", "range" }));
}

TEST_F(TextureTest, CurveSavedForm) {
	Ref<Curve> c = memnew(Curve);
	c->add_point(Vector2(0, 1), 0.5f, -0.5f, Curve::TANGENT_FREE, Curve::TANGENT_LINEAR);
	c->add_point(Vector2(1, 2));
	Array data = c->get("_data");
	ASSERT_EQ(data.size(), 10);

	Ref<Curve> copy = memnew(Curve);
	copy->set("_data", data);
	ASSERT_EQ(copy->get_point_count(), 2);
	EXPECT_EQ(copy->get_point_position(0), Vector2(0, 1));
	EXPECT_EQ(copy->get_point_left_tangent(0), 0.5f);
	EXPECT_EQ(copy->get_point_right_mode(0), Curve::TANGENT_LINEAR);
	EXPECT_FLOAT_EQ(copy->get_point_right_tangent(0), c->get_point_right_tangent(0));

	{
		ErrorCapture capture;
		Array seven = data.duplicate();
		seven.resize(7);
		copy->set_data(seven);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' input.size() % ELEMS != 0 ' is true." });
		EXPECT_EQ(copy->get_point_count(), 2);
	}

	struct Row {
		int slot;
		Variant value;
		const char *message;
	};
	const Row rows[] = {
		{ 0, 1, "Condition ' input[i].get_type() != Variant::VECTOR2 ' is true." },
		{ 1, "x", "Condition ' !input[i + 1].is_num() ' is true." },
		{ 2, 0, "Condition ' input[i + 2].get_type() != Variant::REAL ' is true." },
		{ 3, 0.0, "Condition ' input[i + 3].get_type() != Variant::INT ' is true." },
		{ 3, 2, "Condition ' left_mode < 0 || left_mode >= TANGENT_MODE_COUNT ' is true." },
		{ 4, 0.0, "Condition ' input[i + 4].get_type() != Variant::INT ' is true." },
		{ 4, -1, "Condition ' right_mode < 0 || right_mode >= TANGENT_MODE_COUNT ' is true." },
	};
	for (const Row &row : rows) {
		Ref<Curve> target = curve_of({ Vector2(0, 0), Vector2(1, 1) });
		watch(target.ptr(), "changed", "changed");
		log.clear();
		Array bad = data.duplicate();
		bad[5 + row.slot] = row.value;
		ErrorCapture capture;
		target->set_data(bad);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
		// A refused array leaves the curve as it was, without a signal.
		ASSERT_EQ(target->get_point_count(), 2);
		EXPECT_EQ(target->get_point_position(1), Vector2(1, 1));
		EXPECT_TRUE(log.empty());
	}

	// An int left tangent is accepted.
	Array int_tangent = data.duplicate();
	int_tangent[1] = 2;
	copy->set_data(int_tangent);
	EXPECT_EQ(copy->get_point_left_tangent(0), 2);
}

TEST_F(TextureTest, CurveCleansCrowdedPoints) {
	Ref<Curve> c = curve_of({ Vector2(0, 0), Vector2(0.000005f, 1), Vector2(0.5f, 2) });
	ASSERT_EQ(c->get_point_count(), 3);
	watch(c.ptr(), "changed", "changed");
	c->clean_dupes();
	EXPECT_EQ(c->get_point_count(), 2);
	EXPECT_EQ(c->get_point_position(1), Vector2(0.5f, 2));
	EXPECT_EQ(log, EventLog{ "changed" });

	ErrorCapture capture;
	EXPECT_EQ(c->set_point_offset(5, 0.5f), -1);
	EXPECT_EQ(c->get_point_left_tangent(-1), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_index=5 out of size (_points.size()=2)", "Index i=-1 out of size (_points.size()=2)" }));
}
