// Materials drawn for real: the raster server over the GLES3 back end under
// Xvfb, a cube whose material is a resource, the viewport's texture read
// back after a frame.

#include "core/class_db.h"
#include "core/image.h"
#include "scene/resources/material.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/error_capture.h"
#include "tests/support/gles3_display.h"

#include <cmath>
#include <ostream>
#include <vector>

static std::ostream &operator<<(std::ostream &p_stream, const Color &p_color) {
	return p_stream << "(" << p_color.r << ", " << p_color.g << ", " << p_color.b << ", " << p_color.a << ")";
}

namespace {

constexpr int SIZE = 64;
const Color BACKGROUND(0.2, 0.4, 0.6, 1.0);

bool near(const Color &p_a, const Color &p_b, float p_tolerance) {
	return std::fabs(p_a.r - p_b.r) <= p_tolerance && std::fabs(p_a.g - p_b.g) <= p_tolerance && std::fabs(p_a.b - p_b.b) <= p_tolerance;
}

// One face of a box: two clockwise triangles seen from outside.
void add_face(PoolVector3Array &r_vertices, PoolVector3Array &r_normals, const Vector3 &p_c, const Vector3 &p_u, const Vector3 &p_v) {
	const Vector3 n = p_u.cross(p_v).normalized();
	const Vector3 corners[6] = { p_c - p_u - p_v, p_c + p_u + p_v, p_c + p_u - p_v, p_c - p_u - p_v, p_c - p_u + p_v, p_c + p_u + p_v };
	for (const Vector3 &corner : corners) {
		r_vertices.push_back(corner);
		r_normals.push_back(n);
	}
}

Array cube_arrays(float p_half) {
	PoolVector3Array vertices, normals;
	const Vector3 x(p_half, 0, 0), y(0, p_half, 0), z(0, 0, p_half);
	add_face(vertices, normals, x, y, z);
	add_face(vertices, normals, -x, z, y);
	add_face(vertices, normals, y, z, x);
	add_face(vertices, normals, -y, x, z);
	add_face(vertices, normals, z, x, y);
	add_face(vertices, normals, -z, y, x);
	Array arrays;
	arrays.resize(VisualServer::ARRAY_MAX);
	arrays[VisualServer::ARRAY_VERTEX] = vertices;
	arrays[VisualServer::ARRAY_NORMAL] = normals;
	return arrays;
}

class MaterialDisplayTest : public GLES3DisplayTest {
protected:
	RID scenario, environment, camera, viewport, mesh, instance;

	static void SetUpTestSuite() {
		ClassDB::register_class<Shader>();
		ClassDB::register_virtual_class<Material>();
		ClassDB::register_class<ShaderMaterial>();
	}

	void SetUp() override {
		GLES3DisplayTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		begin_display();
		start_display();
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
		mesh = vs->mesh_create();
		vs->mesh_add_surface_from_arrays(mesh, VisualServer::PRIMITIVE_TRIANGLES, cube_arrays(0.5));
		instance = vs->instance_create2(mesh, scenario);
	}

	void TearDown() override {
		if (vs) {
			for (RID rid : { instance, mesh, viewport, camera, scenario, environment }) {
				vs->free(rid);
			}
			end_display();
		}
		GLES3DisplayTest::TearDown();
	}

	Color centre_after_frame() {
		vs->draw(false);
		Ref<Image> image = vs->texture_get_data(vs->viewport_get_texture(viewport));
		if (image.is_null()) {
			ADD_FAILURE() << "the viewport's texture gave no image";
			return Color();
		}
		image->convert(Image::FORMAT_RGBA8);
		image->lock();
		Color c = image->get_pixel(SIZE / 2, SIZE / 2);
		image->unlock();
		return c;
	}
};

} // namespace

TEST_F(MaterialDisplayTest, ShaderMaterialParameterShowsAndChanges) {
	ErrorCapture capture;
	Ref<Shader> shader;
	shader.instance();
	shader->set_code("shader_type spatial;\nrender_mode unshaded;\nuniform vec4 albedo : hint_color;\nvoid fragment() {\n\tALBEDO = albedo.rgb;\n}\n");
	Ref<ShaderMaterial> material;
	material.instance();
	material->set_shader(shader);
	vs->instance_geometry_set_material_override(instance, material->get_rid());

	material->set("shader_param/albedo", Color(0.25, 0.5, 0.75));
	Color seen = centre_after_frame();
	// A hint_color uniform is sRGB: made linear for the shader, shown
	// through the sRGB target unchanged.
	Color expected(0.25, 0.5, 0.75);
	EXPECT_TRUE(near(seen, expected, 2.0 / 255)) << seen << " expected " << expected;
	EXPECT_EQ(Color(material->get("shader_param/albedo")), Color(0.25, 0.5, 0.75));

	material->set("shader_param/albedo", Color(1, 0, 0));
	seen = centre_after_frame();
	EXPECT_TRUE(near(seen, Color(1, 0, 0), 2.0 / 255)) << seen;

	vs->instance_geometry_set_material_override(instance, RID());
	material.unref();
	shader.unref();
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

namespace {

class SpatialMaterialDisplayTest : public MaterialDisplayTest {
protected:
	static void SetUpTestSuite() {
		MaterialDisplayTest::SetUpTestSuite();
		ClassDB::register_class<SpatialMaterial>();
	}

	void SetUp() override {
		MaterialDisplayTest::SetUp();
		SpatialMaterial::init_shaders();
	}

	void TearDown() override {
		SpatialMaterial::finish_shaders();
		MaterialDisplayTest::TearDown();
	}
};

} // namespace

TEST_F(SpatialMaterialDisplayTest, UnshadedAlbedoShowsAndChangesWithoutANewShader) {
	ErrorCapture capture;
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_albedo(Color(1, 0, 0));
	SpatialMaterial::flush_changes();
	vs->instance_geometry_set_material_override(instance, material->get_rid());

	EXPECT_TRUE(near(centre_after_frame(), Color(1, 0, 0), 2.0 / 255));
	RID shader = material->get_shader_rid();
	material->set_albedo(Color(0, 1, 0));
	SpatialMaterial::flush_changes();
	EXPECT_TRUE(near(centre_after_frame(), Color(0, 1, 0), 2.0 / 255));
	EXPECT_EQ(material->get_shader_rid(), shader);

	vs->instance_geometry_set_material_override(instance, RID());
	material.unref();
	EXPECT_TRUE(capture.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
}

// A sample of generated texts: each compiles and links in the scene
// program and draws without a report.
TEST_F(SpatialMaterialDisplayTest, GeneratedShadersLinkAndDraw) {
	ErrorCapture capture;
	Ref<SpatialMaterial> material;
	material.instance();
	vs->instance_geometry_set_material_override(instance, material->get_rid());
	auto draw = [&](const char *p_what) {
		SpatialMaterial::flush_changes();
		centre_after_frame();
		EXPECT_TRUE(capture.empty()) << p_what << ": " << (capture.errors.empty() ? "" : capture.errors[0].text);
		capture.clear();
	};
	material->set_feature(SpatialMaterial::FEATURE_NORMAL_MAPPING, true);
	material->set_feature(SpatialMaterial::FEATURE_EMISSION, true);
	material->set_feature(SpatialMaterial::FEATURE_RIM, true);
	material->set_feature(SpatialMaterial::FEATURE_CLEARCOAT, true);
	material->set_feature(SpatialMaterial::FEATURE_ANISOTROPY, true);
	material->set_feature(SpatialMaterial::FEATURE_AMBIENT_OCCLUSION, true);
	material->set_feature(SpatialMaterial::FEATURE_DEPTH_MAPPING, true);
	material->set_depth_deep_parallax(true);
	material->set_feature(SpatialMaterial::FEATURE_DETAIL, true);
	material->set_detail_uv(SpatialMaterial::DETAIL_UV_2);
	draw("lit features, parallax and detail");
	material->set_flag(SpatialMaterial::FLAG_UV1_USE_TRIPLANAR, true);
	material->set_flag(SpatialMaterial::FLAG_UV2_USE_TRIPLANAR, true);
	material->set_flag(SpatialMaterial::FLAG_TRIPLANAR_USE_WORLD, true);
	draw("triplanar");
	material->set_feature(SpatialMaterial::FEATURE_TRANSPARENT, true);
	material->set_feature(SpatialMaterial::FEATURE_REFRACTION, true);
	material->set_flag(SpatialMaterial::FLAG_UV1_USE_TRIPLANAR, false);
	material->set_proximity_fade(true);
	material->set_distance_fade(true);
	material->set_billboard_mode(SpatialMaterial::BILLBOARD_PARTICLES);
	material->set_flag(SpatialMaterial::FLAG_FIXED_SIZE, true);
	material->set_flag(SpatialMaterial::FLAG_USE_ALPHA_SCISSOR, true);
	material->set_grow_enabled(true);
	material->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(SpatialMaterial::FLAG_ALBEDO_TEXTURE_FORCE_SRGB, true);
	material->set_flag(SpatialMaterial::FLAG_USE_VERTEX_LIGHTING, true);
	material->set_specular_mode(SpatialMaterial::SPECULAR_TOON);
	material->set_diffuse_mode(SpatialMaterial::DIFFUSE_OREN_NAYAR);
	material->set_feature(SpatialMaterial::FEATURE_SUBSURACE_SCATTERING, true);
	material->set_feature(SpatialMaterial::FEATURE_TRANSMISSION, true);
	draw("screen reads, billboard, vertex flags and scattering");

	vs->instance_geometry_set_material_override(instance, RID());
	material.unref();
}
