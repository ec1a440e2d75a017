#include "texture_fixture.h"

#include "scene/resources/color_ramp.h"
#include "support/error_capture.h"

// Gradient: stops, lazy sorting and the colour lookup.

static std::vector<float> offsets_of(const Ref<Gradient> &p_gradient) {
	std::vector<float> out;
	Vector<float> offsets = p_gradient->get_offsets();
	for (int i = 0; i < offsets.size(); i++) {
		out.push_back(offsets[i]);
	}
	return out;
}

static bool near(const Color &p_a, const Color &p_b) {
	return Math::abs(p_a.r - p_b.r) < 1e-5f && Math::abs(p_a.g - p_b.g) < 1e-5f && Math::abs(p_a.b - p_b.b) < 1e-5f && Math::abs(p_a.a - p_b.a) < 1e-5f;
}

TEST_F(TextureTest, GradientLooksColoursUp) {
	Ref<Gradient> g = memnew(Gradient);
	EXPECT_EQ(g->get_points_count(), 2);
	struct Row {
		float offset;
		Color color;
	};
	const Row rows[] = {
		{ 0.5f, Color(0.5f, 0.5f, 0.5f, 1) },
		{ 0.25f, Color(0.25f, 0.25f, 0.25f, 1) },
		{ -1, Color(0, 0, 0, 1) },
		{ 2, Color(1, 1, 1, 1) },
		{ 1, Color(1, 1, 1, 1) },
	};
	for (const Row &row : rows) {
		EXPECT_EQ(g->get_color_at_offset(row.offset), row.color) << row.offset;
	}
	// An exact stop returns its colour unblended.
	g->add_point(0.3f, Color(0.9f, 0.1f, 0.2f, 0.5f));
	EXPECT_EQ(g->get_color_at_offset(0.3f), Color(0.9f, 0.1f, 0.2f, 0.5f));
	EXPECT_TRUE(near(g->get_color_at_offset(0.15f), Color(0.45f, 0.05f, 0.1f, 0.75f)));
}

TEST_F(TextureTest, GradientSortsOnTheFirstLookupAfterAnEdit) {
	Ref<Gradient> g = memnew(Gradient);
	watch(g.ptr(), "changed", "changed");
	g->add_point(0.5f, Color(1, 0, 0));
	EXPECT_FLOAT_EQ(g->get_offset(2), 0.5f);
	EXPECT_EQ(offsets_of(g), (std::vector<float>{ 0, 1, 0.5f }));
	g->get_color_at_offset(0.1f);
	EXPECT_EQ(offsets_of(g), (std::vector<float>{ 0, 0.5f, 1 }));
	EXPECT_EQ(g->get_color(1), Color(1, 0, 0));
	EXPECT_EQ(log, EventLog{ "changed" });
}

TEST_F(TextureTest, GradientGrowsAndShrinksItsStops) {
	Ref<Gradient> g = memnew(Gradient);
	EXPECT_EQ(g->get_color(7), Color(0, 0, 0, 1));
	EXPECT_EQ(g->get_offset(7), 0);

	Vector<float> three;
	three.push_back(0);
	three.push_back(0.5f);
	three.push_back(1);
	g->set_offsets(three);
	EXPECT_EQ(g->get_points_count(), 3);
	EXPECT_EQ(g->get_color(2), Color(0, 0, 0, 1));
	EXPECT_EQ(g->get_color(1), Color(1, 1, 1, 1));

	// One colour leaves one stop, which every lookup returns.
	Vector<Color> one;
	one.push_back(Color(0, 1, 0));
	g->set_colors(one);
	EXPECT_EQ(g->get_points_count(), 1);
	EXPECT_EQ(g->get_color_at_offset(-5), Color(0, 1, 0));
	EXPECT_EQ(g->get_color_at_offset(5), Color(0, 1, 0));

	g->set_offsets(Vector<float>());
	EXPECT_EQ(g->get_points_count(), 0);
	EXPECT_EQ(g->get_color_at_offset(0.5f), Color(0, 0, 0, 1));

	// Writing past the end grows the list with opaque black.
	g->set_color(2, Color(0, 0, 1));
	EXPECT_EQ(g->get_points_count(), 3);
	EXPECT_EQ(g->get_color(1), Color(0, 0, 0, 1));
	g->set_offset(3, 0.75f);
	EXPECT_EQ(g->get_points_count(), 4);
	EXPECT_FLOAT_EQ(g->get_offset(3), 0.75f);
}

TEST_F(TextureTest, GradientKeepsTwoStops) {
	Ref<Gradient> g = memnew(Gradient);
	watch(g.ptr(), "changed", "changed");
	{
		ErrorCapture capture;
		g->remove_point(0);
		g->remove_point(5);
		g->set_color(-1, Color());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										   "Condition ' points.size() <= 2 ' is true.",
										   "Index p_index=5 out of size (points.size()=2)",
										   "Condition ' p_index < 0 ' is true.",
								   }));
	}
	EXPECT_EQ(g->get_points_count(), 2);
	EXPECT_TRUE(log.empty());
	g->add_point(0.5f, Color(1, 0, 0));
	g->remove_point(0);
	EXPECT_EQ(g->get_points_count(), 2);
	EXPECT_EQ(log, (EventLog{ "changed", "changed" }));
}

TEST_F(TextureTest, GradientSavedFormIsTwoParallelArrays) {
	Ref<Gradient> g = memnew(Gradient);
	g->add_point(0.5f, Color(1, 0, 0));
	Ref<Gradient> copy = memnew(Gradient);
	copy->set("offsets", g->get("offsets"));
	copy->set("colors", g->get("colors"));
	ASSERT_EQ(copy->get_points_count(), 3);
	EXPECT_EQ(offsets_of(copy), (std::vector<float>{ 0, 1, 0.5f }));
	EXPECT_EQ(copy->get_color_at_offset(0.25f), Color(0.5f, 0, 0, 1));
}
