#include "texture_fixture.h"

#include "scene/resources/texture.h"
#include "support/error_capture.h"

// CurveTexture and GradientTexture: the baked rows and when they rebuild.

namespace {

// The image of the last upload.
Ref<Image> uploaded(const std::vector<Array> &p_set_data) {
	return p_set_data.empty() ? Ref<Image>() : Ref<Image>(p_set_data.back()[1]);
}

std::vector<float> float_texels(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	const float *f = reinterpret_cast<const float *>(r.ptr());
	return std::vector<float>(f, f + data.size() / 4);
}

std::vector<int> byte_texels(const Ref<Image> &p_image) {
	PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	return std::vector<int>(r.ptr(), r.ptr() + data.size());
}

Ref<Curve> line() {
	Ref<Curve> c = memnew(Curve);
	c->add_point(Vector2(0, 0), 0, 1);
	c->add_point(Vector2(1, 1), 1, 0);
	return c;
}

} // namespace

TEST_F(TextureTest, CurveTextureBakesOnEveryChange) {
	Ref<CurveTexture> tex = memnew(CurveTexture);
	EXPECT_EQ(tex->get_size(), Size2(2048, 1));
	calls().clear();
	{
		ErrorCapture capture;
		tex->set_width(31);
		tex->set_width(4097);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_width < 32 || p_width > 4096 ' is true.", "Condition ' p_width < 32 || p_width > 4096 ' is true." }));
		EXPECT_EQ(tex->get_width(), 2048);
		EXPECT_TRUE(texture_calls().empty());
	}
	watch(tex.ptr(), "changed", "changed");
	tex->set_width(32);
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_allocate", "texture_set_data" }));
	Array alloc = args_of("texture_allocate")[0];
	EXPECT_EQ(int(alloc[1]), 32);
	EXPECT_EQ(int(alloc[2]), 1);
	EXPECT_EQ(int(alloc[3]), Image::FORMAT_RF);
	EXPECT_EQ(int(alloc[4]), Texture::FLAG_FILTER);
	EXPECT_EQ(float_texels(uploaded(args_of("texture_set_data"))), std::vector<float>(32, 0.0f));
	EXPECT_EQ(log, EventLog{ "changed" });
	EXPECT_TRUE(tex->get_data().is_null());

	// Texel i samples i / width: the last one is short of 1 (at a quarter
	// of the row: 0, 0.25, 0.5, 0.75).
	Ref<Curve> curve = line();
	tex->set_curve(curve);
	tex->set_width(4096);
	std::vector<float> texels = float_texels(uploaded(args_of("texture_set_data")));
	ASSERT_EQ(texels.size(), 4096u);
	for (int i : { 0, 1024, 2048, 3072 }) {
		EXPECT_NEAR(texels[i], i / 4096.0f, 1e-5) << i;
	}

	// A change of the curve rebuilds before the call returns.
	calls().clear();
	curve->set_point_value(1, 3);
	EXPECT_EQ(calls().count("texture_allocate"), 1);
	EXPECT_NEAR(float_texels(uploaded(args_of("texture_set_data"))).back(), 3, 1e-5);

	// A curve let go of no longer rebuilds it.
	tex->set_curve(Ref<Curve>());
	calls().clear();
	curve->set_point_value(1, 0);
	EXPECT_EQ(calls().count("texture_allocate"), 0);
}

TEST_F(TextureTest, CurveTextureDefaultSetup) {
	Ref<CurveTexture> tex = memnew(CurveTexture);
	tex->ensure_default_setup(0, 4);
	Ref<Curve> c = tex->get_curve();
	ASSERT_TRUE(c.is_valid());
	EXPECT_EQ(c->get_point_count(), 2);
	EXPECT_EQ(c->interpolate(0.5f), 1);
	EXPECT_EQ(c->get_min_value(), 0);
	EXPECT_EQ(c->get_max_value(), 4);
	tex->ensure_default_setup(-1, 1);
	EXPECT_EQ(tex->get_curve(), c);
	EXPECT_EQ(c->get_max_value(), 4);
}

TEST_F(TextureTest, GradientTextureBakesBytes) {
	Ref<Gradient> g = memnew(Gradient);
	Ref<GradientTexture> tex = memnew(GradientTexture);
	EXPECT_TRUE(tex->has_alpha());
	EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAG_FILTER));
	tex->set_gradient(g);
	tex->set_width(3);
	queue->flush();
	EXPECT_EQ(byte_texels(uploaded(args_of("texture_set_data"))), (std::vector<int>{ 0, 0, 0, 255, 127, 127, 127, 255, 255, 255, 255, 255 }));
	Array alloc = args_of("texture_allocate").back();
	EXPECT_EQ(int(alloc[1]), 3);
	EXPECT_EQ(int(alloc[3]), Image::FORMAT_RGBA8);
	EXPECT_EQ(int(alloc[4]), Texture::FLAG_FILTER);

	// Out-of-range components are clamped.
	g->set_color(1, Color(2, -1, 0.5f, 1));
	EXPECT_EQ(byte_texels(uploaded(args_of("texture_set_data"))), (std::vector<int>{ 0, 0, 0, 255, 255, 0, 63, 255, 255, 0, 127, 255 }));

	// No stops: opaque black everywhere.
	g->set_offsets(Vector<float>());
	EXPECT_EQ(byte_texels(uploaded(args_of("texture_set_data"))), (std::vector<int>{ 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 }));
}

TEST_F(TextureTest, GradientTextureRebuildsOnceAtTheFlush) {
	Ref<GradientTexture> tex = memnew(GradientTexture);
	// The constructor's queued rebuild does nothing without a gradient.
	queue->flush();
	calls().clear();
	EXPECT_EQ(calls().count("texture_allocate"), 0);

	watch(tex.ptr(), "changed", "changed");
	tex->set_gradient(memnew(Gradient));
	EXPECT_EQ(calls().count("texture_allocate"), 1);
	EXPECT_EQ(log, (EventLog{ "changed", "changed" }));

	calls().clear();
	tex->set_width(10);
	tex->set_width(20);
	tex->set_width(30);
	EXPECT_EQ(calls().count("texture_allocate"), 0);
	queue->flush();
	ASSERT_EQ(calls().count("texture_allocate"), 1);
	EXPECT_EQ(int(args_of("texture_allocate")[0][1]), 30);
}

TEST_F(TextureTest, GradientTextureWidthLimits) {
	Ref<GradientTexture> tex = memnew(GradientTexture);
	tex->set_gradient(memnew(Gradient));
	queue->flush();
	{
		ErrorCapture capture;
		tex->set_width(0);
		tex->set_width(16385);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_width < 1 || p_width > MAX_WIDTH ' is true.", "Condition ' p_width < 1 || p_width > MAX_WIDTH ' is true." }));
		EXPECT_EQ(tex->get_width(), 2048);
	}
	// Width 1 samples offset 0.
	tex->set_width(1);
	queue->flush();
	EXPECT_EQ(byte_texels(uploaded(args_of("texture_set_data"))), (std::vector<int>{ 0, 0, 0, 255 }));
}
