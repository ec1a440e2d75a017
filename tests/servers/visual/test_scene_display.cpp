// What a 3D scenario draws, end to end: the raster server over the real
// GLES3 back end under Xvfb, driven only through VisualServer calls, with
// the viewport's texture read back after a frame.

#include "core/image.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/error_capture.h"
#include "tests/support/gles3_display.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

// Found by argument lookup, so failures print the colour read.
static std::ostream &operator<<(std::ostream &p_stream, const Color &p_color) {
	return p_stream << "(" << p_color.r << ", " << p_color.g << ", " << p_color.b << ", " << p_color.a << ")";
}

namespace {

constexpr int SIZE = 64;
// sRGB (0.2, 0.4, 0.6): what the target shows after the linear tone mapper.
const Color BACKGROUND(0.2, 0.4, 0.6, 1.0);

const char *UNSHADED_CODE =
		"shader_type spatial;\n"
		"render_mode unshaded;\n"
		"void fragment() {\n"
		"\tALBEDO = vec3(0.25, 0.5, 0.75);\n"
		"}\n";
const char *LIT_CODE =
		"shader_type spatial;\n"
		"void fragment() {\n"
		"\tALBEDO = vec3(0.8);\n"
		"}\n";

float linear_to_srgb(float p_c) {
	return p_c < 0.0031308f ? p_c * 12.92f : 1.055f * std::pow(p_c, 1.0f / 2.4f) - 0.055f;
}

bool near(const Color &p_a, const Color &p_b, float p_tolerance) {
	return std::fabs(p_a.r - p_b.r) <= p_tolerance && std::fabs(p_a.g - p_b.g) <= p_tolerance && std::fabs(p_a.b - p_b.b) <= p_tolerance;
}

float luminance(const Color &p_c) {
	return (p_c.r + p_c.g + p_c.b) / 3.0f;
}

// Two triangles of one face of a box, centre p_c, half-axes p_u and p_v
// with p_u × p_v the outward normal; clockwise seen from outside, the
// winding the renderer treats as front.
void add_face(PoolVector3Array &r_vertices, PoolVector3Array &r_normals, const Vector3 &p_c, const Vector3 &p_u, const Vector3 &p_v) {
	const Vector3 n = p_u.cross(p_v).normalized();
	const Vector3 corners[6] = { p_c - p_u - p_v, p_c + p_u + p_v, p_c + p_u - p_v, p_c - p_u - p_v, p_c - p_u + p_v, p_c + p_u + p_v };
	for (const Vector3 &corner : corners) {
		r_vertices.push_back(corner);
		r_normals.push_back(n);
	}
}

Array surface_arrays(const PoolVector3Array &p_vertices, const PoolVector3Array &p_normals) {
	Array arrays;
	arrays.resize(VisualServer::ARRAY_MAX);
	arrays[VisualServer::ARRAY_VERTEX] = p_vertices;
	arrays[VisualServer::ARRAY_NORMAL] = p_normals;
	return arrays;
}

// An axis-aligned cube of half side p_half around the origin.
Array cube_arrays(float p_half) {
	PoolVector3Array vertices, normals;
	const Vector3 x(p_half, 0, 0), y(0, p_half, 0), z(0, 0, p_half);
	add_face(vertices, normals, x, y, z);
	add_face(vertices, normals, -x, z, y);
	add_face(vertices, normals, y, z, x);
	add_face(vertices, normals, -y, x, z);
	add_face(vertices, normals, z, x, y);
	add_face(vertices, normals, -z, y, x);
	return surface_arrays(vertices, normals);
}

// A square of half side p_half in the XZ plane, facing +Y.
Array floor_arrays(float p_half) {
	PoolVector3Array vertices, normals;
	add_face(vertices, normals, Vector3(), Vector3(0, 0, p_half), Vector3(p_half, 0, 0));
	return surface_arrays(vertices, normals);
}

// A camera at p_origin whose -Z looks at p_target.
Transform looking(const Vector3 &p_origin, const Vector3 &p_target, const Vector3 &p_up) {
	return Transform(Basis(), p_origin).looking_at(p_target, p_up);
}

class SceneDisplayTest : public GLES3DisplayTest {
protected:
	RID scenario, environment, camera, viewport;
	// What a test made beyond the view, freed newest first at the end.
	std::vector<RID> made;

	void SetUp() override {
		GLES3DisplayTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		begin_display();
		start_display();
		make_view();
	}

	void TearDown() override {
		if (vs) {
			for (auto it = made.rbegin(); it != made.rend(); ++it) {
				vs->free(*it);
			}
			free_view();
			end_display();
		}
		GLES3DisplayTest::TearDown();
	}

	// A scenario with a colour background and no ambient light, seen by a
	// perspective camera at (0, 0, 3) looking down -Z into a 64x64 viewport.
	void make_view() {
		scenario = vs->scenario_create();
		environment = vs->environment_create();
		vs->environment_set_background(environment, VisualServer::ENV_BG_COLOR);
		vs->environment_set_bg_color(environment, BACKGROUND);
		vs->environment_set_ambient_light(environment, Color(0, 0, 0), 0.0);
		vs->environment_set_tonemap(environment, VisualServer::ENV_TONE_MAPPER_LINEAR, 1.0, 1.0, false, 0.2, 8.0, 0.5, 0.4);
		vs->scenario_set_environment(scenario, environment);

		camera = vs->camera_create();
		vs->camera_set_perspective(camera, 45.0, 0.1, 50.0);
		vs->camera_set_transform(camera, Transform(Basis(), Vector3(0, 0, 3)));

		viewport = vs->viewport_create();
		vs->viewport_set_size(viewport, SIZE, SIZE);
		vs->viewport_set_update_mode(viewport, VisualServer::VIEWPORT_UPDATE_ALWAYS);
		vs->viewport_set_scenario(viewport, scenario);
		vs->viewport_attach_camera(viewport, camera);
		vs->viewport_set_active(viewport, true);
	}

	void free_view() {
		for (RID rid : { viewport, camera, scenario, environment }) {
			if (rid.is_valid()) {
				vs->free(rid);
			}
		}
		viewport = camera = scenario = environment = RID();
	}

	RID make_material(const char *p_code) {
		RID shader = vs->shader_create();
		vs->shader_set_code(shader, p_code);
		RID material = vs->material_create();
		vs->material_set_shader(material, shader);
		made.push_back(shader);
		made.push_back(material);
		return material;
	}

	RID make_mesh(const Array &p_arrays, RID p_material) {
		RID mesh = vs->mesh_create();
		vs->mesh_add_surface_from_arrays(mesh, VisualServer::PRIMITIVE_TRIANGLES, p_arrays);
		vs->mesh_surface_set_material(mesh, 0, p_material);
		made.push_back(mesh);
		return mesh;
	}

	RID make_instance(RID p_base, const Transform &p_transform) {
		RID instance = vs->instance_create2(p_base, scenario);
		vs->instance_set_transform(instance, p_transform);
		made.push_back(instance);
		return instance;
	}

	// The instance of a directional light shining along p_direction.
	RID make_sun(const Vector3 &p_direction, bool p_shadow, RID *r_light = nullptr) {
		RID light = vs->directional_light_create();
		made.push_back(light);
		if (r_light) {
			*r_light = light;
		}
		vs->light_set_shadow(light, p_shadow);
		vs->light_set_shadow_color(light, Color(0, 0, 0));
		vs->light_set_param(light, VisualServer::LIGHT_PARAM_SPECULAR, 0.0);
		vs->light_directional_set_shadow_mode(light, VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
		return make_instance(light, sun_transform(p_direction));
	}

	static Transform sun_transform(const Vector3 &p_direction) {
		const Vector3 up = std::fabs(p_direction.normalized().y) > 0.9f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
		return looking(Vector3(), p_direction, up);
	}

	// Draws one frame and reads the viewport's texture back.
	Ref<Image> draw_frame() {
		vs->draw(false);
		Ref<Image> image = vs->texture_get_data(vs->viewport_get_texture(viewport));
		if (image.is_valid()) {
			image->convert(Image::FORMAT_RGBA8);
		}
		return image;
	}

	// A missing read-back fails the test instead of crashing it.
	static Color pixel(Ref<Image> p_image, int p_x, int p_y) {
		if (p_image.is_null()) {
			ADD_FAILURE() << "the viewport's texture gave no image";
			return Color();
		}
		p_image->lock();
		const Color c = p_image->get_pixel(p_x, p_y);
		p_image->unlock();
		return c;
	}
};

} // namespace

TEST_F(SceneDisplayTest, EmptyScenarioShowsTheBackgroundColour) {
	ErrorCapture capture;
	Ref<Image> image = draw_frame();
	ASSERT_TRUE(image.is_valid());
	ASSERT_EQ(image->get_width(), SIZE);
	ASSERT_EQ(image->get_height(), SIZE);
	for (int xy : { 0, 32, 63 }) {
		SCOPED_TRACE(xy);
		const Color c = pixel(image, xy, xy);
		EXPECT_TRUE(near(c, BACKGROUND, 2.0 / 255)) << c;
	}
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

TEST_F(SceneDisplayTest, UnshadedCubeShowsItsAlbedoOverTheBackground) {
	ErrorCapture capture;
	RID material = make_material(UNSHADED_CODE);
	RID mesh = make_mesh(cube_arrays(0.5), material);
	make_instance(mesh, Transform());
	Ref<Image> image = draw_frame();
	ASSERT_TRUE(image.is_valid());
	// The albedo is linear; the target holds it tone-mapped to sRGB.
	const Color expected(linear_to_srgb(0.25), linear_to_srgb(0.5), linear_to_srgb(0.75));
	const Color middle = pixel(image, 32, 32);
	EXPECT_TRUE(near(middle, expected, 2.0 / 255)) << middle << " expected " << expected;
	const Color corner = pixel(image, 1, 1);
	EXPECT_TRUE(near(corner, BACKGROUND, 2.0 / 255)) << corner;
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

// The target and its effect buffers follow the viewport's size, down to a
// single pixel (no blur chain) and back.
TEST_F(SceneDisplayTest, ResizedViewportDrawsAtItsNewSize) {
	ErrorCapture capture;
	RID mesh = make_mesh(cube_arrays(0.5), make_material(UNSHADED_CODE));
	make_instance(mesh, Transform());
	const Color albedo(linear_to_srgb(0.25), linear_to_srgb(0.5), linear_to_srgb(0.75));
	draw_frame();
	struct Case {
		int size;
		bool shows_corner;
	};
	const Case cases[] = { { 32, true }, { 1, false }, { 64, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		vs->viewport_set_size(viewport, c.size, c.size);
		Ref<Image> image = draw_frame();
		ASSERT_TRUE(image.is_valid());
		ASSERT_EQ(image->get_width(), c.size);
		ASSERT_EQ(image->get_height(), c.size);
		const Color middle = pixel(image, c.size / 2, c.size / 2);
		EXPECT_TRUE(near(middle, albedo, 2.0 / 255)) << middle;
		if (c.shows_corner) {
			EXPECT_TRUE(near(pixel(image, 1, 1), BACKGROUND, 2.0 / 255)) << pixel(image, 1, 1);
		}
	}
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

// The cube's +Z face looks at the camera; the light shines onto it, then
// from behind it.
TEST_F(SceneDisplayTest, LitFaceIsBrighterFacingTheLight) {
	ErrorCapture capture;
	RID mesh = make_mesh(cube_arrays(0.5), make_material(LIT_CODE));
	make_instance(mesh, Transform());
	RID sun = make_sun(Vector3(0, 0, -1), false);
	const Color facing = pixel(draw_frame(), 32, 32);

	vs->instance_set_transform(sun, sun_transform(Vector3(0, 0, 1)));
	const Color away = pixel(draw_frame(), 32, 32);

	// Lambert with no ambient: the albedo full on, nothing from behind.
	const float lit = linear_to_srgb(0.8);
	EXPECT_TRUE(near(facing, Color(lit, lit, lit), 3.0 / 255)) << facing;
	EXPECT_TRUE(near(away, Color(0, 0, 0), 2.0 / 255)) << away;
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

// A small box floats above a floor; the sun shines down and towards -X, so
// the box's shadow falls on the floor left of the camera's view centre
// while the right side stays lit, in one split or several.
TEST_F(SceneDisplayTest, BoxCastsADirectionalShadowOnTheFloor) {
	ErrorCapture capture;
	vs->camera_set_transform(camera, looking(Vector3(0, 5, 0), Vector3(), Vector3(0, 0, -1)));
	// Without an atlas the viewport draws no shadow at all, directional ones
	// included.
	vs->viewport_set_shadow_atlas_size(viewport, 1024);
	RID material = make_material(LIT_CODE);
	RID floor = make_mesh(floor_arrays(4.0), material);
	make_instance(floor, Transform());
	RID sun;
	make_sun(Vector3(-1, -1, 0), true, &sun);

	// Where the shadow falls: (-1, 0, 0) is 1 / (5 tan 22.5°) of the
	// half-width left of centre.
	const int shadow_x = int(SIZE / 2 * (1.0 - 1.0 / (5.0 * std::tan(Math_PI / 8.0))));
	const int lit_x = SIZE - 1 - shadow_x;
	const Color bare = pixel(draw_frame(), shadow_x, 32);
	EXPECT_GT(luminance(bare), 0.3f) << "without the box " << bare;

	RID box = make_mesh(cube_arrays(0.25), material);
	make_instance(box, Transform(Basis(), Vector3(0, 1, 0)));
	for (VisualServer::LightDirectionalShadowMode mode : { VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS }) {
		SCOPED_TRACE(mode);
		vs->light_directional_set_shadow_mode(sun, mode);
		Ref<Image> image = draw_frame();
		const Color shadowed = pixel(image, shadow_x, 32);
		const Color lit = pixel(image, lit_x, 32);
		EXPECT_LT(luminance(shadowed), 0.02f) << shadowed;
		EXPECT_GT(luminance(lit), 0.3f) << lit;
	}
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

// Every record of a drawn frame, freed in several orders with a frame
// between frees: nothing reports, and the sanitizer finds nothing left
// behind.
TEST_F(SceneDisplayTest, FreeingADrawnSceneInAnyOrderReportsNothing) {
	const int orders = 3;
	for (int order = 0; order < orders; order++) {
		SCOPED_TRACE(order);
		ErrorCapture capture;
		RID shader = vs->shader_create();
		vs->shader_set_code(shader, LIT_CODE);
		RID material = vs->material_create();
		vs->material_set_shader(material, shader);
		RID mesh = make_mesh(cube_arrays(0.5), material);
		RID instance = make_instance(mesh, Transform());
		RID sun = vs->directional_light_create();
		vs->light_set_shadow(sun, true);
		RID sun_instance = make_instance(sun, looking(Vector3(), Vector3(0, -1, -1), Vector3(0, 1, 0)));
		// An omni light holds a slot in the viewport's shadow atlas.
		vs->viewport_set_shadow_atlas_size(viewport, 256);
		RID omni = vs->omni_light_create();
		vs->light_set_shadow(omni, true);
		vs->light_set_param(omni, VisualServer::LIGHT_PARAM_RANGE, 5.0);
		RID omni_instance = make_instance(omni, Transform(Basis(), Vector3(0, 0, 2)));
		draw_frame();

		std::vector<RID> rids = { shader, material, mesh, instance, sun, sun_instance, omni, omni_instance, environment, camera, scenario, viewport };
		if (order == 1) {
			std::reverse(rids.begin(), rids.end());
		} else if (order == 2) {
			std::rotate(rids.begin(), rids.begin() + 4, rids.end());
		}
		// A frame after each free: what is left must not point at it.
		for (RID rid : rids) {
			vs->free(rid);
			vs->draw(false);
		}
		viewport = camera = scenario = environment = RID();
		made.clear();
		EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
		make_view();
	}
}
