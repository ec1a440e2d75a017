#include "servers/visual/visual_fixture.h"
#include "core/class_db.h"
#include "core/method_bind.h"
#include "support/error_capture.h"

#include "servers/visual/visual_server_wrap_mt.h"

// Values that scripts, stored meshes and the back end rely on.
static_assert(VisualServer::ARRAY_COMPRESS_DEFAULT == 97792, "default mesh compression");
static_assert(VisualServer::TEXTURE_FLAG_CUBEMAP == 2048, "cube map flag");
static_assert(VisualServer::TEXTURE_FLAGS_DEFAULT == 7, "default texture flags");
static_assert(VisualServer::INSTANCE_GEOMETRY_MASK == 30, "geometry kinds");
static_assert(VisualServer::LIGHT_PARAM_INDIRECT_ENERGY == 1 && VisualServer::LIGHT_PARAM_MAX == 15, "light parameters");
static_assert(VisualServer::CANVAS_ITEM_Z_MIN == -4096 && VisualServer::CANVAS_ITEM_Z_MAX == 4096, "canvas z range");
static_assert(VisualServer::MATERIAL_RENDER_PRIORITY_MIN == -128 && VisualServer::MATERIAL_RENDER_PRIORITY_MAX == 127, "render priorities");
static_assert(VisualServer::ARRAY_FLAG_USE_DYNAMIC_BUFFER == 1048576, "dynamic buffer flag");
static_assert(VisualServer::NO_INDEX_ARRAY == -1 && VisualServer::MAX_GLOW_LEVELS == 7, "plain constants");
static_assert(RasterizerStorage::RENDER_TARGET_HDR == 5, "render target flags");

TEST(VisualServerEnums, TypeInfoNamesTheEnumerationForScripts) {
	PropertyInfo info = GetTypeInfo<VisualServer::LightParam>::get_class_info();
	EXPECT_EQ(info.type, Variant::INT);
	EXPECT_EQ(info.class_name, StringName("VisualServer.LightParam"));
	EXPECT_EQ(info.usage, 0x40007u);
	EXPECT_EQ(info.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(info.name, String());
	EXPECT_EQ(GetTypeInfo<VisualServer::EnvironmentSSAOBlur>::get_class_info().class_name, StringName("VisualServer.EnvironmentSSAOBlur"));
	// A script's integer reaches the operation unchanged, in range or not.
	EXPECT_EQ(int(VariantCasterOf<VisualServer::LightParam>::cast(Variant(1))), 1);
	EXPECT_EQ(int(VariantCasterOf<VisualServer::LightParam>::cast(Variant(99))), 99);
}

TEST(VisualServerLifecycle, SingletonLivesAsLongAsTheServer) {
	EXPECT_EQ(VisualServer::get_singleton(), nullptr);
	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);
	EXPECT_EQ(VisualServer::get_singleton(), vs);
	EXPECT_EQ(vs->get_class(), "VisualServer");
	memdelete(vs);
	FakeRasterizer::uninstall();
	EXPECT_EQ(VisualServer::get_singleton(), nullptr);
}

TEST(VisualServerLifecycle, CreateWithoutHookIsSilentAndRefusedWhileAServerExists) {
	ErrorCapture capture;
	EXPECT_EQ(VisualServer::create(), nullptr);
	EXPECT_TRUE(capture.errors.empty());

	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);
	EXPECT_EQ(VisualServer::create(), nullptr);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' singleton ' is true. returned: __null" });
	memdelete(vs);
	FakeRasterizer::uninstall();
}

TEST(VisualServerLifecycle, RasterizerCreateWithoutBackEndReports) {
	ErrorCapture capture;
	EXPECT_EQ(Rasterizer::create(), nullptr);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !_create_func ' is true. returned: __null" });
}

// The wrapper shell passes everything through, stands in as the singleton,
// and hears the frame signal that the raster server emits on it.
class SignalCounter : public Object {
	ZVCLASS(SignalCounter, Object);

public:
	int frames = 0;
	void on_frame() { frames++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_frame"), &SignalCounter::on_frame);
	}
};

TEST(VisualServerWrapMT, PassesThroughAndReceivesTheFrameSignal) {
	FakeRasterizer::install();
	VisualServer *raster = memnew(VisualServerRaster);
	VisualServer *wrapper = memnew(VisualServerWrapMT(raster, false));
	FakeRasterizer *fake = FakeRasterizer::get_last();
	EXPECT_EQ(VisualServer::get_singleton(), wrapper);

	SignalCounter *counter = memnew(SignalCounter);
	ASSERT_EQ(wrapper->connect("frame_drawn_in_thread", counter, "on_frame"), OK);
	wrapper->init();
	RID texture = wrapper->texture_create();
	wrapper->texture_allocate(texture, 4, 2, Image::FORMAT_RGBA8);
	EXPECT_EQ(wrapper->texture_get_width(texture), 4u);
	EXPECT_TRUE(wrapper->has_changed());
	wrapper->draw();
	EXPECT_EQ(counter->frames, 1);
	EXPECT_EQ(fake->calls().count("initialize"), 1);
	wrapper->finish();

	memdelete(wrapper);
	EXPECT_EQ(VisualServer::get_singleton(), nullptr);
	memdelete(counter);
	FakeRasterizer::uninstall();
}
