#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

namespace {

class RasterizerGLES3Test : public RasterizerTest {
protected:
	void SetUp() override {
		RasterizerTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}
};

TEST_F(RasterizerGLES3Test, MakeCurrentInstallsTheCreationHook) {
	Rasterizer *(*saved)() = Rasterizer::_create_func;
	Rasterizer::_create_func = nullptr;
	RasterizerGLES3::make_current();
	ASSERT_NE(Rasterizer::_create_func, nullptr);
	Rasterizer *made = Rasterizer::create();
	EXPECT_NE(dynamic_cast<RasterizerGLES3 *>(made), nullptr);
	memdelete(made);
	Rasterizer::_create_func = saved;

	// The back end is wired before it is initialised.
	EXPECT_EQ(storage->canvas, canvas);
	EXPECT_EQ(storage->scene, rasterizer->get_scene());
	EXPECT_EQ(canvas->storage, storage);
	EXPECT_EQ(canvas->scene_renderer, rasterizer->get_scene());
	EXPECT_EQ(rasterizer->get_scene()->storage, storage);
}

TEST_F(RasterizerGLES3Test, RegistersItsSettings) {
	EXPECT_EQ(bool(GLOBAL_GET("rendering/quality/filters/use_nearest_mipmap_filter")), false);
	EXPECT_EQ(int(GLOBAL_GET("rendering/quality/filters/anisotropic_filter_level")), 4);
	EXPECT_EQ(int(GLOBAL_GET("rendering/limits/time/time_rollover_secs")), 3600);
}

TEST_F(RasterizerGLES3Test, FrameClock) {
	TestOS::get()->set_ticks_usec(2000000);
	rasterizer->begin_frame();
	// The first frame measures from a tick count of 0.
	EXPECT_DOUBLE_EQ(rasterizer->get_total_time(), 2.0);
	EXPECT_FLOAT_EQ(storage->frame.delta, 2.0f);
	EXPECT_EQ(storage->frame.prev_tick, 2000000u);
	uint64_t count = storage->frame.count;

	// Time scale 0: the clock stands, the shaders still see a step.
	Engine::get_singleton()->set_time_scale(0);
	TestOS::get()->set_ticks_usec(2500000);
	rasterizer->begin_frame();
	EXPECT_DOUBLE_EQ(rasterizer->get_total_time(), 2.0);
	EXPECT_FLOAT_EQ(storage->frame.time[0], 2.0f);
	EXPECT_FLOAT_EQ(storage->frame.delta, 0.001f);
	EXPECT_EQ(storage->frame.count, count + 1);

	// The three remainders.
	rasterizer->set_total_time(125.5);
	rasterizer->begin_frame();
	EXPECT_FLOAT_EQ(storage->frame.time[0], 125.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[1], 125.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[2], 125.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[3], 5.5f);

	// Rolled over only past the setting.
	rasterizer->set_total_time(3600.0);
	rasterizer->begin_frame();
	EXPECT_DOUBLE_EQ(rasterizer->get_total_time(), 3600.0);
	rasterizer->set_total_time(3600.0001);
	rasterizer->begin_frame();
	EXPECT_DOUBLE_EQ(rasterizer->get_total_time(), 0.0);

	// The last frame's counters move to the final record.
	storage->info.render.draw_call_count = 7;
	rasterizer->begin_frame();
	EXPECT_EQ(storage->info.render_final.draw_call_count, 7);
	EXPECT_EQ(storage->info.render.draw_call_count, 0);
}

static int query_major = 0;
static int query_minor = 0;
static bool query_ok = true;
static bool fake_version(int *r_major, int *r_minor) {
	*r_major = query_major;
	*r_minor = query_minor;
	return query_ok;
}

TEST_F(RasterizerGLES3Test, VersionCheckNeedsThreeThree) {
	const char *too_old = "Your system's graphic drivers seem not to support OpenGL 3.3 / OpenGL ES 3.0, sorry :(\nTry a drivers update, buy a new GPU or try software rendering on Linux; Zelvo will now crash with a segmentation fault.";
	struct Case {
		bool ok;
		int major, minor;
		const char *report; // nullptr: passes
	} cases[] = {
		{ true, 1, 5, too_old },
		{ true, 2, 1, too_old },
		{ true, 3, 0, too_old },
		{ true, 3, 2, too_old },
		{ true, 3, 3, nullptr },
		{ true, 4, 6, nullptr },
		{ false, 0, 0, "Error initializing GLAD" },
	};
	bool (*saved)(int *, int *) = RasterizerGLES3::gl_version_query;
	RasterizerGLES3::gl_version_query = fake_version;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
		query_ok = c.ok;
		query_major = c.major;
		query_minor = c.minor;
		ErrorCapture capture;
		EXPECT_EQ(RasterizerGLES3::check_gl_version(), c.report == nullptr);
		if (c.report) {
			ASSERT_EQ(capture.errors.size(), 1u);
			EXPECT_EQ(capture.errors[0].text, c.report);
		} else {
			EXPECT_TRUE(capture.errors.empty());
		}
	}

	// A back end on a failing context initialises nothing.
	query_ok = true;
	query_major = 3;
	query_minor = 0;
	RasterizerGLES3 *old = memnew(RasterizerGLES3);
	{
		ErrorCapture capture;
		old->initialize();
		EXPECT_EQ(capture.errors.size(), 1u);
	}
	EXPECT_EQ(old->get_storage()->resources.white_tex, 0u);
	memdelete(old);
	RasterizerGLES3::gl_version_query = saved;

	// The real query reads the test context.
	EXPECT_TRUE(RasterizerGLES3::check_gl_version());
}

TEST_F(RasterizerGLES3Test, UnbindPerformsAPendingClear) {
	RID rt = make_target(8, 8);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(1, 0, 0, 1));
	{
		ErrorCapture capture;
		rasterizer->set_current_render_target(RID());
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, "unbind clear of: 1, 0, 0, 1");
	}
	EXPECT_EQ(storage->frame.current_rt, nullptr);
	EXPECT_FALSE(storage->frame.clear_request);
	EXPECT_EQ(pixel(rt, 3, 3), GLPixel(255, 0, 0, 255));
	storage->free(rt);
}

TEST_F(RasterizerGLES3Test, BindingAnotherTargetPerformsAPendingClear) {
	RID first = make_target(8, 8);
	RID second = make_target(8, 8);
	rasterizer->set_current_render_target(first);
	rasterizer->clear_render_target(Color(0, 0, 1, 1));
	{
		ErrorCapture capture;
		rasterizer->set_current_render_target(second);
		EXPECT_TRUE(capture.empty());
	}
	EXPECT_EQ(storage->frame.current_rt, storage->render_target_owner.getornull(second));
	EXPECT_FALSE(storage->frame.clear_request);
	rasterizer->set_current_render_target(RID());
	EXPECT_EQ(pixel(first, 1, 1), GLPixel(0, 0, 255, 255));
	storage->free(first);
	storage->free(second);
}

TEST_F(RasterizerGLES3Test, RenderTargetMisuseReports) {
	RID rt = make_target(8, 8);
	RID not_a_target = storage->texture_create();
	ErrorCapture capture;
	rasterizer->restore_render_target();
	rasterizer->clear_render_target(Color(1, 1, 1, 1));
	rasterizer->set_current_render_target(not_a_target);
	EXPECT_EQ(storage->frame.current_rt, nullptr);
	rasterizer->set_current_render_target(rt);
	rasterizer->blit_render_target_to_screen(rt, Rect2(0, 0, 8, 8), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' storage->frame.current_rt == __null ' is true.",
									   "Condition ' !storage->frame.current_rt ' is true.",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !rt ' is true.",
									   "Condition ' storage->frame.current_rt ' is true.",
							   }));
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
	storage->free(not_a_target);
}

TEST_F(RasterizerGLES3Test, BlitCopiesIntoTheWindowFromTheTop) {
	RID rt = make_target(64, 32);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0, 1, 0, 1));
	rasterizer->set_current_render_target(RID());

	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	rasterizer->blit_render_target_to_screen(rt, Rect2(10, 20, 64, 32), 0);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	// Window rows counted from the bottom: 256 - 20 - 32 = 204 up to 236.
	EXPECT_EQ(read_pixel(10, 204), GLPixel(0, 255, 0, 255));
	EXPECT_EQ(read_pixel(73, 235), GLPixel(0, 255, 0, 255));
	EXPECT_EQ(read_pixel(9, 204), GLPixel(0, 0, 0, 255));
	EXPECT_EQ(read_pixel(10, 203), GLPixel(0, 0, 0, 255));
	EXPECT_EQ(read_pixel(74, 235), GLPixel(0, 0, 0, 255));
	EXPECT_EQ(read_pixel(73, 236), GLPixel(0, 0, 0, 255));
	storage->free(rt);
}

// The boot image is drawn into the window framebuffer; here a framebuffer of
// the window's size stands in for it.
class BootImageTest : public RasterizerGLES3Test {
protected:
	uint32_t fbo = 0;
	uint32_t color = 0;
	int width = 0;
	int height = 0;

	void use_window(int p_width, int p_height) {
		width = p_width;
		height = p_height;
		glGenRenderbuffers(1, &color);
		glBindRenderbuffer(GL_RENDERBUFFER, color);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
		glGenFramebuffers(1, &fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
		RasterizerStorageGLES3::system_fbo = fbo;
		TestOS::get()->set_test_video_mode(OS::VideoMode(width, height));
		TestOS::get()->set_window_size(Size2(width, height));
	}
	void TearDown() override {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		if (fbo) {
			glDeleteFramebuffers(1, &fbo);
			glDeleteRenderbuffers(1, &color);
		}
		RasterizerGLES3Test::TearDown();
	}
	// (x, y) from the top of the stand-in window.
	GLPixel at(int p_x, int p_y) {
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
		return read_pixel(p_x, height - 1 - p_y);
	}
	static Ref<Image> green_image() {
		Ref<Image> image;
		image.instance();
		image->create(200, 100, false, Image::FORMAT_RGBA8);
		image->fill(Color(0, 1, 0, 1));
		return image;
	}
};

TEST_F(BootImageTest, UnscaledIsCentredAtItsOwnSize) {
	use_window(1024, 600);
	rasterizer->set_boot_image(green_image(), Color(0, 0, 1), false);
	GLPixel green(0, 255, 0, 255), blue(0, 0, 255, 255);
	EXPECT_EQ(at(412, 250), green);
	EXPECT_EQ(at(611, 349), green);
	EXPECT_EQ(at(411, 250), blue);
	EXPECT_EQ(at(412, 249), blue);
	EXPECT_EQ(at(612, 349), blue);
	EXPECT_EQ(at(611, 350), blue);
}

TEST_F(BootImageTest, ScaledInAPortraitWindowFillsTheWidth) {
	use_window(600, 1024);
	rasterizer->set_boot_image(green_image(), Color(0, 0, 1), true);
	// 600 x 300, from y = (1024 - 300) / 2 = 362.
	GLPixel green(0, 255, 0, 255), blue(0, 0, 255, 255);
	EXPECT_EQ(at(0, 362), green);
	EXPECT_EQ(at(599, 661), green);
	EXPECT_EQ(at(300, 361), blue);
	EXPECT_EQ(at(300, 662), blue);
}

TEST_F(BootImageTest, AnEmptyImageDrawsNothing) {
	use_window(64, 64);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	uint64_t count = storage->frame.count;
	rasterizer->set_boot_image(Ref<Image>(), Color(0, 0, 0), false);
	EXPECT_EQ(storage->frame.count, count);
	EXPECT_EQ(at(10, 10), GLPixel(255, 255, 255, 255));
}

} // namespace
