#include "tests/support/gles3_display.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/test_os.h"

void register_gles3_quality_settings() {
	GLOBAL_DEF("rendering/quality/reflections/texture_array_reflections", true);
	GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx", true);
	GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx.mobile", false);
	GLOBAL_DEF("rendering/quality/shading/force_vertex_shading", false);
	GLOBAL_DEF("rendering/quality/depth_prepass/enable", true);
	GLOBAL_DEF("rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno");
}

void fit_test_window(int p_width, int p_height) {
	TestOS::get()->set_window_size(Size2(p_width, p_height));
	TestOS::get()->set_test_video_mode(OS::VideoMode(p_width, p_height));
}

void restore_test_window() {
	TestOS::get()->set_window_size(Size2(1024, 600));
	TestOS::get()->set_test_video_mode(OS::VideoMode());
	RasterizerStorageGLES3::system_fbo = 0;
}

void GLES3DisplayTest::begin_display() {
	settings = memnew(ProjectSettings);
	engine = memnew(Engine);
	RasterizerGLES3::register_config();
	register_gles3_quality_settings();
	fit_test_window(WINDOW_WIDTH, WINDOW_HEIGHT);
}

void GLES3DisplayTest::start_display() {
	queue = memnew(MessageQueue);
	RasterizerGLES3::make_current();
	types = memnew(ShaderTypes);
	vs = memnew(VisualServerRaster);
	vs->init();
}

void GLES3DisplayTest::end_display() {
	vs->finish();
	memdelete(vs);
	memdelete(types);
	memdelete(queue);
	memdelete(engine);
	memdelete(settings);
	vs = nullptr;
	types = nullptr;
	queue = nullptr;
	engine = nullptr;
	settings = nullptr;
	restore_test_window();
}
