#include "servers/visual_server.h"

#include "core/class_db.h"
#include "core/project_settings.h"

#include <cmath>

VisualServer *VisualServer::singleton = nullptr;
VisualServer *(*VisualServer::create_func)() = nullptr;

VisualServer *VisualServer::get_singleton() {
	return singleton;
}

VisualServer *VisualServer::create() {
	ERR_FAIL_COND_V(singleton, NULL);
	if (create_func) {
		return create_func();
	}
	return nullptr;
}

// Through the interface, so that each step follows the rules of the server
// that runs it (the wrapper queues the two setters behind the pooled handle).
RID VisualServer::instance_create2(RID p_base, RID p_scenario) {
	RID instance = instance_create();
	instance_set_base(instance, p_base);
	instance_set_scenario(instance, p_scenario);
	return instance;
}

// --- Built-in resources ---

RID VisualServer::texture_create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	ERR_FAIL_COND_V(!p_image.is_valid(), RID());
	RID texture = texture_create();
	texture_allocate(texture, p_image->get_width(), p_image->get_height(), p_image->get_format(), p_flags);
	ERR_FAIL_COND_V(!texture.is_valid(), texture);
	texture_set_data(texture, p_image);
	return texture;
}

RID VisualServer::get_white_texture() {
	if (white_texture.is_valid()) {
		return white_texture;
	}
	PoolVector<uint8_t> wt;
	wt.resize(16 * 3);
	{
		PoolVector<uint8_t>::Write w = wt.write();
		for (int i = 0; i < 16 * 3; i++) {
			w[i] = 255;
		}
	}
	Ref<Image> white = memnew(Image(4, 4, false, Image::FORMAT_RGB8, wt));
	white_texture = texture_create();
	texture_allocate(white_texture, 4, 4, Image::FORMAT_RGB8);
	texture_set_data(white_texture, white);
	return white_texture;
}

RID VisualServer::get_test_texture() {
	if (test_texture.is_valid()) {
		return test_texture;
	}

	// Colour gradients crossed by two-pixel grid lines every 32 pixels.
	const int TEST_TEXTURE_SIZE = 256;
	PoolVector<uint8_t> test_data;
	test_data.resize(TEST_TEXTURE_SIZE * TEST_TEXTURE_SIZE * 3);
	{
		PoolVector<uint8_t>::Write w = test_data.write();
		for (int x = 0; x < TEST_TEXTURE_SIZE; x++) {
			for (int y = 0; y < TEST_TEXTURE_SIZE; y++) {
				int r = 255 - (x + y) / 2;
				uint8_t *pixel = &w[(y * TEST_TEXTURE_SIZE + x) * 3];
				if ((x % (TEST_TEXTURE_SIZE / 8)) < 2 || (y % (TEST_TEXTURE_SIZE / 8)) < 2) {
					pixel[0] = y;
					pixel[1] = r;
					pixel[2] = x;
				} else {
					pixel[0] = r;
					pixel[1] = x;
					pixel[2] = y;
				}
			}
		}
	}
	Ref<Image> data = memnew(Image(TEST_TEXTURE_SIZE, TEST_TEXTURE_SIZE, false, Image::FORMAT_RGB8, test_data));
	test_texture = texture_create_from_image(data);
	return test_texture;
}

void VisualServer::_free_internal_rids() {
	if (test_texture.is_valid()) {
		free(test_texture);
		test_texture = RID();
	}
	if (white_texture.is_valid()) {
		free(white_texture);
		white_texture = RID();
	}
}

RID VisualServer::_make_test_cube() {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<float> tangents;
	PoolVector<Vector3> uvs;

	for (int i = 0; i < 6; i++) {
		Vector3 face_points[4];
		for (int j = 0; j < 4; j++) {
			float v[3];
			v[0] = 1.0;
			v[1] = 1 - 2 * ((j >> 1) & 1);
			v[2] = v[1] * (1 - 2 * (j & 1));
			for (int k = 0; k < 3; k++) {
				if (i < 3) {
					face_points[j][(i + k) % 3] = v[k];
				} else {
					face_points[3 - j][(i + k) % 3] = -v[k];
				}
			}
		}
		Vector3 normal;
		normal[i % 3] = (i >= 3 ? -1 : 1);

		const int corner_order[6] = { 0, 1, 2, 2, 3, 0 };
		const Vector3 corner_uv[4] = { Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0) };
		for (int corner : corner_order) {
			vertices.push_back(face_points[corner]);
			normals.push_back(normal);
			tangents.push_back(normal.y);
			tangents.push_back(normal.z);
			tangents.push_back(normal.x);
			tangents.push_back(1.0);
			uvs.push_back(corner_uv[corner]);
		}
	}

	RID test_cube = mesh_create();

	Array d;
	d.resize(VisualServer::ARRAY_MAX);
	d[VisualServer::ARRAY_NORMAL] = normals;
	d[VisualServer::ARRAY_TANGENT] = tangents;
	d[VisualServer::ARRAY_TEX_UV] = uvs;
	d[VisualServer::ARRAY_VERTEX] = vertices;

	PoolVector<int> indices;
	indices.resize(vertices.size());
	{
		PoolVector<int>::Write w = indices.write();
		for (int i = 0; i < vertices.size(); i++) {
			w[i] = i;
		}
	}
	d[VisualServer::ARRAY_INDEX] = indices;

	mesh_add_surface_from_arrays(test_cube, PRIMITIVE_TRIANGLES, d);
	return test_cube;
}

RID VisualServer::make_sphere_mesh(int p_lats, int p_lons, float p_radius) {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;

	// Bands from the bottom pole up; the first starts exactly at the pole.
	double lat0 = -Math_PI * 0.5;
	double z0 = -1.0;
	double zr0 = std::cos(lat0);
	for (int i = 1; i <= p_lats; i++) {
		double lat1 = Math_PI * (-0.5 + (double)i / p_lats);
		double z1 = std::sin(lat1);
		double zr1 = std::cos(lat1);

		for (int j = p_lons; j >= 1; j--) {
			double lng0 = 2 * Math_PI * (double)(j - 1) / p_lons;
			double x0 = std::cos(lng0);
			double y0 = std::sin(lng0);

			double lng1 = 2 * Math_PI * (double)(j) / p_lons;
			double x1 = std::cos(lng1);
			double y1 = std::sin(lng1);

			const Vector3 corners[4] = {
				Vector3(x1 * zr0, z0, y1 * zr0),
				Vector3(x1 * zr1, z1, y1 * zr1),
				Vector3(x0 * zr1, z1, y0 * zr1),
				Vector3(x0 * zr0, z0, y0 * zr0),
			};
			const int corner_order[6] = { 0, 1, 2, 2, 3, 0 };
			for (int corner : corner_order) {
				const Vector3 &v = corners[corner];
				normals.push_back(v);
				vertices.push_back(Vector3(double(v.x) * p_radius, double(v.y) * p_radius, double(v.z) * p_radius));
			}
		}
		z0 = z1;
		zr0 = zr1;
	}

	RID mesh = mesh_create();
	Array d;
	d.resize(VisualServer::ARRAY_MAX);
	d[ARRAY_VERTEX] = vertices;
	d[ARRAY_NORMAL] = normals;
	mesh_add_surface_from_arrays(mesh, PRIMITIVE_TRIANGLES, d);
	return mesh;
}

// --- Script forms ---

Array VisualServer::_texture_debug_usage_bind() {
	List<TextureInfo> list;
	texture_debug_usage(&list);
	Array arr;
	for (const List<TextureInfo>::Element *E = list.front(); E; E = E->next()) {
		Dictionary dict;
		dict["texture"] = E->get().texture;
		dict["size"] = E->get().size;
		dict["format"] = E->get().format;
		dict["bytes"] = E->get().bytes;
		dict["path"] = E->get().path;
		arr.push_back(dict);
	}
	return arr;
}

Array VisualServer::_shader_get_param_list_bind(RID p_shader) const {
	List<PropertyInfo> l;
	shader_get_param_list(p_shader, &l);
	return convert_property_list(&l);
}

Array VisualServer::_mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const {
	Vector<AABB> vec = VisualServer::get_singleton()->mesh_surface_get_skeleton_aabb(p_mesh, p_surface);
	Array arr;
	for (int i = 0; i < vec.size(); i++) {
		arr.push_back(vec[i]);
	}
	return arr;
}

static Array to_id_array(const Vector<ObjectID> &p_ids) {
	Array a;
	a.resize(p_ids.size());
	for (int i = 0; i < p_ids.size(); ++i) {
		a[i] = p_ids[i];
	}
	return a;
}

Array VisualServer::_instances_cull_aabb_bind(const AABB &p_aabb, RID p_scenario) const {
	return to_id_array(instances_cull_aabb(p_aabb, p_scenario));
}

Array VisualServer::_instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return to_id_array(instances_cull_ray(p_from, p_to, p_scenario));
}

Array VisualServer::_instances_cull_convex_bind(const Array &p_convex, RID p_scenario) const {
	Vector<Plane> planes;
	for (int i = 0; i < p_convex.size(); ++i) {
		Variant v = p_convex[i];
		ERR_FAIL_COND_V(v.get_type() != Variant::PLANE, Array());
		planes.push_back(v);
	}
	return to_id_array(instances_cull_convex(planes, p_scenario));
}

// --- Lifecycle and settings ---

VisualServer::VisualServer() {
	singleton = this;

	// A server made outside a running project (tools, tests) has no settings
	// to define.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return;
	}
	_GLOBAL_DEF("rendering/vram_compression/import_s3tc", true);
	_GLOBAL_DEF("rendering/vram_compression/import_etc", false);
	_GLOBAL_DEF("rendering/vram_compression/import_etc2", true);
	_GLOBAL_DEF("rendering/vram_compression/import_pvrtc", false);

	_GLOBAL_DEF("rendering/quality/directional_shadow/size", 4096);
	_GLOBAL_DEF("rendering/quality/directional_shadow/size.mobile", 2048);
	_GLOBAL_DEF("rendering/quality/shadow_atlas/size", 4096);
	_GLOBAL_DEF("rendering/quality/shadow_atlas/size.mobile", 2048);
	settings->set_custom_property_info("rendering/quality/shadow_atlas/size", PropertyInfo(Variant::INT, "rendering/quality/shadow_atlas/size", PROPERTY_HINT_RANGE, "256,16384"));
	_GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_0_subdiv", 1);
	_GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_1_subdiv", 2);
	_GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_2_subdiv", 3);
	_GLOBAL_DEF("rendering/quality/shadow_atlas/quadrant_3_subdiv", 4);
	for (int i = 0; i < 4; i++) {
		String key = "rendering/quality/shadow_atlas/quadrant_" + itos(i) + "_subdiv";
		settings->set_custom_property_info(key, PropertyInfo(Variant::INT, key, PROPERTY_HINT_ENUM, "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows"));
	}

	_GLOBAL_DEF("rendering/quality/shadows/filter_mode", 1);
	_GLOBAL_DEF("rendering/quality/shadows/filter_mode.mobile", 0);
	settings->set_custom_property_info("rendering/quality/shadows/filter_mode", PropertyInfo(Variant::INT, "rendering/quality/shadows/filter_mode", PROPERTY_HINT_ENUM, "Disabled,PCF5,PCF13"));

	_GLOBAL_DEF("rendering/quality/reflections/texture_array_reflections", true);
	_GLOBAL_DEF("rendering/quality/reflections/texture_array_reflections.mobile", false);
	_GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx", true);
	_GLOBAL_DEF("rendering/quality/reflections/high_quality_ggx.mobile", false);

	_GLOBAL_DEF("rendering/quality/shading/force_vertex_shading", false);
	_GLOBAL_DEF("rendering/quality/shading/force_vertex_shading.mobile", true);

	_GLOBAL_DEF("rendering/quality/depth_prepass/enable", true);
	_GLOBAL_DEF("rendering/quality/depth_prepass/disable_for_vendors", "PowerVR,Mali,Adreno");
}

VisualServer::~VisualServer() {
	singleton = nullptr;
}
