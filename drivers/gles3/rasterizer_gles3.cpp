#include "drivers/gles3/rasterizer_gles3.h"

#include "core/engine.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#include <epoxy/gl.h>

#include <cmath>

static bool _epoxy_gl_version(int *r_major, int *r_minor) {
	// epoxy answers 0 when glGetString(GL_VERSION) gives nothing, as with
	// no current context.
	int version = epoxy_gl_version();
	if (version <= 0) {
		return false;
	}
	*r_major = version / 10;
	*r_minor = version % 10;
	return true;
}

bool (*RasterizerGLES3::gl_version_query)(int *, int *) = _epoxy_gl_version;

Rasterizer *RasterizerGLES3::_create_current() {
	return memnew(RasterizerGLES3);
}

void RasterizerGLES3::make_current() {
	_create_func = _create_current;
}

void RasterizerGLES3::register_config() {
	GLOBAL_DEF("rendering/quality/filters/use_nearest_mipmap_filter", false);
	GLOBAL_DEF("rendering/quality/filters/anisotropic_filter_level", 4);
	ProjectSettings::get_singleton()->set_custom_property_info("rendering/quality/filters/anisotropic_filter_level", PropertyInfo(Variant::INT, "rendering/quality/filters/anisotropic_filter_level", PROPERTY_HINT_RANGE, "1,16,1"));
	GLOBAL_DEF("rendering/limits/time/time_rollover_secs", 3600);
}

RasterizerGLES3::RasterizerGLES3() {
	storage = memnew(RasterizerStorageGLES3);
	canvas = memnew(RasterizerCanvasGLES3);
	scene = memnew(RasterizerSceneGLES3);
	canvas->storage = storage;
	canvas->scene_renderer = scene;
	storage->canvas = canvas;
	scene->storage = storage;
	storage->scene = scene;
}

// The scene renderer goes first: its default shaders and materials are
// storage records that leave the storage's lists as they are deleted.
RasterizerGLES3::~RasterizerGLES3() {
	memdelete(scene);
	memdelete(storage);
	memdelete(canvas);
}

RasterizerStorageGLES3 *RasterizerGLES3::get_storage() {
	return storage;
}

RasterizerCanvasGLES3 *RasterizerGLES3::get_canvas() {
	return canvas;
}

RasterizerSceneGLES3 *RasterizerGLES3::get_scene() {
	return scene;
}

static void GLAPIENTRY _gl_debug_print(GLenum p_source, GLenum p_type, GLuint p_id, GLenum p_severity, GLsizei, const GLchar *p_message, const GLvoid *) {
	if (p_type == GL_DEBUG_TYPE_PERFORMANCE_ARB || p_type == GL_DEBUG_TYPE_OTHER_ARB) {
		return;
	}

	String source;
	switch (p_source) {
		case GL_DEBUG_SOURCE_API_ARB: source = "OpenGL"; break;
		case GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB: source = "Windows"; break;
		case GL_DEBUG_SOURCE_SHADER_COMPILER_ARB: source = "Shader Compiler"; break;
		case GL_DEBUG_SOURCE_THIRD_PARTY_ARB: source = "Third Party"; break;
		case GL_DEBUG_SOURCE_APPLICATION_ARB: source = "Application"; break;
		case GL_DEBUG_SOURCE_OTHER_ARB: source = "Other"; break;
		default: source = "Unknown"; break;
	}

	String type;
	switch (p_type) {
		case GL_DEBUG_TYPE_ERROR_ARB: type = "Error"; break;
		case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB: type = "Deprecated behavior"; break;
		case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_ARB: type = "Undefined behavior"; break;
		case GL_DEBUG_TYPE_PORTABILITY_ARB: type = "Portability"; break;
		default: type = "Unknown"; break;
	}

	String severity;
	switch (p_severity) {
		case GL_DEBUG_SEVERITY_HIGH_ARB: severity = "High"; break;
		case GL_DEBUG_SEVERITY_MEDIUM_ARB: severity = "Medium"; break;
		case GL_DEBUG_SEVERITY_LOW_ARB: severity = "Low"; break;
		default: severity = "Notification"; break;
	}

	String output = "GL ERROR: Source: " + source + "\tType: " + type + "\tID: " + itos(p_id) + "\tSeverity: " + severity + "\tMessage: " + String(p_message ? p_message : "");
	ERR_PRINT(output);
}

bool RasterizerGLES3::check_gl_version() {
	int major = 0;
	int minor = 0;
	if (!gl_version_query(&major, &minor)) {
		ERR_PRINT("Error initializing GLAD");
		return false;
	}
	// Every feature this back end draws with needs 3.3: 3.0 to 3.2 fail too.
	if (major < 3 || (major == 3 && minor < 3)) {
		ERR_PRINT("Your system's graphic drivers seem not to support OpenGL 3.3 / OpenGL ES 3.0, sorry :(\nTry a drivers update, buy a new GPU or try software rendering on Linux; Zelvo will now crash with a segmentation fault.");
		OS::get_singleton()->alert("Your system's graphic drivers seem not to support OpenGL 3.3 / OpenGL ES 3.0, sorry :(\nZelvo Engine will self-destruct as soon as you acknowledge this error message.", "Fatal error: Insufficient OpenGL / GLES driver support");
		return false;
	}
	return true;
}

void RasterizerGLES3::initialize() {
	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("Using GLES3 video driver");
	}

	if (!check_gl_version()) {
		// Nothing below can run on this context; the platform refuses to
		// start before it gets here.
		return;
	}

	if (OS::get_singleton()->is_stdout_verbose() && epoxy_has_gl_extension("GL_ARB_debug_output")) {
		glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
		glDebugMessageCallbackARB(_gl_debug_print, nullptr);
		glEnable(GL_DEBUG_OUTPUT);
	}

	print_line("OpenGL ES 3.0 Renderer: " + String((const char *)glGetString(GL_RENDERER)));

	storage->initialize();
	canvas->initialize();
	scene->initialize();
}

void RasterizerGLES3::begin_frame() {
	uint64_t tick = OS::get_singleton()->get_ticks_usec();

	double delta = double(tick - previous_ticks_usec);
	double time_scale = Engine::get_singleton()->get_time_scale();
	delta = time_scale * 0.000001 * delta;

	total_time += delta;
	// After advancing: a zero delta still reaches the shaders as a step.
	if (delta == 0) {
		delta = 0.001;
	}

	previous_ticks_usec = tick;

	double rollover = GLOBAL_GET("rendering/limits/time/time_rollover_secs");
	if (total_time > rollover) {
		total_time = 0;
	}

	storage->frame.time[0] = float(total_time);
	storage->frame.time[1] = float(std::fmod(total_time, 3600.0));
	storage->frame.time[2] = float(std::fmod(total_time, 900.0));
	storage->frame.time[3] = float(std::fmod(total_time, 60.0));
	storage->frame.count++;
	storage->frame.delta = float(delta);
	storage->frame.prev_tick = tick;

	storage->update_dirty_resources();

	storage->info.render_final.copy_from(storage->info.render);
	storage->info.render.reset();

	scene->iteration();
}

void RasterizerGLES3::set_current_render_target(RID p_render_target) {
	if (!p_render_target.is_valid() && storage->frame.current_rt && storage->frame.clear_request) {
		// Nothing drew into the target since the clear was asked for.
		glBindFramebuffer(GL_FRAMEBUFFER, storage->frame.current_rt->fbo);
		print_line("unbind clear of: " + String(storage->frame.clear_request_color));
		glClearColor(storage->frame.clear_request_color.r, storage->frame.clear_request_color.g, storage->frame.clear_request_color.b, storage->frame.clear_request_color.a);
		glClear(GL_COLOR_BUFFER_BIT);
	}

	if (p_render_target.is_valid()) {
		RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.getornull(p_render_target);
		if (storage->frame.current_rt && storage->frame.clear_request) {
			// Switching targets must not drop a clear nobody has done yet:
			// the viewport would show what it held before.
			glBindFramebuffer(GL_FRAMEBUFFER, storage->frame.current_rt->fbo);
			const Color &c = storage->frame.clear_request_color;
			glClearColor(c.r, c.g, c.b, c.a);
			glClear(GL_COLOR_BUFFER_BIT);
			glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
		}
		storage->frame.current_rt = rt;
		ERR_FAIL_COND(!rt);
		storage->frame.clear_request = false;
		glViewport(0, 0, rt->width, rt->height);
	} else {
		storage->frame.current_rt = nullptr;
		storage->frame.clear_request = false;
		Size2 window = OS::get_singleton()->get_window_size();
		glViewport(0, 0, int(window.x), int(window.y));
		glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	}
}

void RasterizerGLES3::restore_render_target() {
	ERR_FAIL_COND(storage->frame.current_rt == NULL);
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	glViewport(0, 0, rt->width, rt->height);
}

void RasterizerGLES3::clear_render_target(const Color &p_color) {
	ERR_FAIL_COND(!storage->frame.current_rt);
	storage->frame.clear_request = true;
	storage->frame.clear_request_color = p_color;
}

void RasterizerGLES3::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int) {
	ERR_FAIL_COND(storage->frame.current_rt);

	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.getornull(p_render_target);
	ERR_FAIL_COND(!rt);

	Size2 window = OS::get_singleton()->get_window_size();
	float height = window.y;

	glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	float x = p_screen_rect.position.x;
	float y = p_screen_rect.position.y;
	float w = p_screen_rect.size.x;
	float h = p_screen_rect.size.y;
	glBlitFramebuffer(0, 0, rt->width, rt->height, int(x), int(height - y - h), int(x + w), int(height - y), GL_COLOR_BUFFER_BIT, GL_NEAREST);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerGLES3::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	if (p_image.is_null() || p_image->empty()) {
		return;
	}

	begin_frame();

	OS::VideoMode mode = OS::get_singleton()->get_video_mode(0);
	int window_w = mode.width;
	int window_h = mode.height;

	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	glViewport(0, 0, window_w, window_h);
	glDisable(GL_BLEND);
	glDepthMask(GL_FALSE);
	glClearColor(p_color.r, p_color.g, p_color.b, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);

	canvas->canvas_begin();

	RID texture = storage->texture_create();
	storage->texture_allocate(texture, p_image->get_width(), p_image->get_height(), p_image->get_format(), VisualServer::TEXTURE_FLAG_FILTER);
	storage->texture_set_data(texture, p_image, VisualServer::CUBEMAP_LEFT);

	Rect2 image_rect(0, 0, p_image->get_width(), p_image->get_height());
	Rect2 screen_rect;
	if (p_scale) {
		if (window_w > window_h) {
			// Scale by height.
			screen_rect.size.y = window_h;
			screen_rect.size.x = image_rect.size.x * window_h / image_rect.size.y;
			screen_rect.position.x = (window_w - screen_rect.size.x) * 0.5f;
		} else {
			// Scale by width.
			screen_rect.size.x = window_w;
			screen_rect.size.y = image_rect.size.y * window_w / image_rect.size.x;
			screen_rect.position.y = (window_h - screen_rect.size.y) * 0.5f;
		}
	} else {
		screen_rect = image_rect;
		screen_rect.position = ((Size2(window_w, window_h) - screen_rect.size) * 0.5f).floor();
	}

	RasterizerStorageGLES3::Texture *t = storage->texture_owner.getornull(texture);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	canvas->draw_generic_textured_rect(screen_rect, Rect2(0, 0, 1, 1));
	glBindTexture(GL_TEXTURE_2D, 0);
	canvas->canvas_end();

	storage->free(texture);

	OS::get_singleton()->swap_buffers();
}

void RasterizerGLES3::end_frame(bool p_swap_buffers) {
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	} else {
		glFinish();
	}
}

void RasterizerGLES3::finalize() {
	storage->finalize();
	canvas->finalize();
}
