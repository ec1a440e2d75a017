#include "servers/visual/visual_fixture.h"
#include "support/array_strings.h"
#include "support/error_capture.h"

#include "core/project_settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

// Packed mesh surfaces: what the packer writes, what the unpacker reads, and
// the base-class builders, all through the raster server over the recording
// back end. The packed bytes are read from the logged mesh_add_surface.

namespace {

typedef VisualServer VS;

struct PackedSurface {
	uint32_t format = 0;
	int primitive = 0;
	PoolVector<uint8_t> vertices;
	int vertex_count = 0;
	PoolVector<uint8_t> indices;
	int index_count = 0;
	AABB aabb;
	int blend_shapes = 0;
	int bone_aabbs = 0;
};

std::vector<uint8_t> bytes_of(const PoolVector<uint8_t> &p_data, int p_from = 0, int p_count = -1) {
	if (p_count < 0) {
		p_count = p_data.size() - p_from;
	}
	std::vector<uint8_t> out;
	PoolVector<uint8_t>::Read r = p_data.read();
	for (int i = p_from; i < p_from + p_count; i++) {
		out.push_back(r[i]);
	}
	return out;
}

Array surface_arrays() {
	Array a;
	a.resize(VS::ARRAY_MAX);
	return a;
}

template <class T>
PoolVector<T> pool(std::initializer_list<T> p_values) {
	PoolVector<T> out;
	for (const T &v : p_values) {
		out.push_back(v);
	}
	return out;
}

class MeshSurface : public RasterServer {
protected:
	RID mesh;

	void SetUp() override {
		RasterServer::SetUp();
		mesh = vs->mesh_create();
		fake->calls().clear();
	}

	// The surfaces that reached the storage, in order.
	std::vector<PackedSurface> added() {
		std::vector<PackedSurface> out;
		for (const FakeCall &c : fake->calls().named("mesh_add_surface")) {
			PackedSurface s;
			s.format = uint32_t(int64_t(c.args[1]));
			s.primitive = c.args[2];
			s.vertices = c.args[3];
			s.vertex_count = c.args[4];
			s.indices = c.args[5];
			s.index_count = c.args[6];
			s.aabb = c.args[7];
			s.blend_shapes = c.args[8];
			s.bone_aabbs = c.args[9];
			out.push_back(s);
		}
		return out;
	}

	PackedSurface add(const Array &p_arrays, uint32_t p_compress = VS::ARRAY_COMPRESS_DEFAULT, const Array &p_blend_shapes = Array()) {
		fake->calls().clear();
		vs->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, p_arrays, p_blend_shapes, p_compress);
		std::vector<PackedSurface> s = added();
		EXPECT_EQ(s.size(), 1u);
		return s.empty() ? PackedSurface() : s[0];
	}

	static Array unpack(const PackedSurface &p_surface) {
		return VS::_get_array_from_surface(p_surface.format, p_surface.vertices, p_surface.vertex_count, p_surface.indices, p_surface.index_count);
	}
};

uint16_t u16_at(const PoolVector<uint8_t> &p_data, int p_offset) {
	PoolVector<uint8_t>::Read r = p_data.read();
	return uint16_t(r[p_offset] | (r[p_offset + 1] << 8));
}

} // namespace

TEST_F(MeshSurface, EncodingsOfEachKind) {
	// Half floats: truncated, huge values to infinity, tiny ones and -0 to +0.
	struct HalfCase {
		float value;
		uint16_t half;
	};
	const HalfCase halves[] = {
		{ 1.0f, 0x3C00 },
		{ 0.6f, 0x38CC },
		{ 0.00001f, 0x0000 },
		{ -0.0f, 0x0000 },
		{ 65504.0f, 0x7BFF },
		{ 65535.0f, 0x7BFF },
		{ 70000.0f, 0x7C00 },
		{ -70000.0f, 0xFC00 },
		{ -2.0f, 0xC000 },
		{ NAN, 0x7FFF },
	};
	for (const HalfCase &c : halves) {
		Array a = surface_arrays();
		a[VS::ARRAY_VERTEX] = pool<Vector2>({ Vector2(c.value, 0) });
		PackedSurface s = add(a, VS::ARRAY_COMPRESS_VERTEX);
		EXPECT_EQ(u16_at(s.vertices, 0), c.half) << c.value;
	}

	// Signed bytes (normals and tangents), colour bytes and 16-bit weights.
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(1, -2, 0.5) });
	a[VS::ARRAY_NORMAL] = pool<Vector3>({ Vector3(0, 0.5, -1) });
	a[VS::ARRAY_TANGENT] = pool<real_t>({ 1, -1.5, 0.5, -1 });
	a[VS::ARRAY_COLOR] = pool<Color>({ Color(2, -1, 0.5, 1) });
	a[VS::ARRAY_WEIGHTS] = pool<real_t>({ 1, 0.5, -1, 2 });
	a[VS::ARRAY_BONES] = pool<int>({ 0, 1, 2, 3 });
	PackedSurface s = add(a, VS::ARRAY_COMPRESS_DEFAULT);
	// Position, normal, tangent, colour, bones, weights.
	EXPECT_EQ(bytes_of(s.vertices), (std::vector<uint8_t>{
											0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x3C,
											0x00, 0x3F, 0x81, 0x00,
											0x7F, 0x80, 0x3F, 0x81,
											0xFF, 0x00, 0x7F, 0xFF,
											0, 1, 2, 3,
											0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF }));

	Array back = unpack(s);
	EXPECT_EQ(PoolVector<Vector3>(back[VS::ARRAY_NORMAL])[0], Vector3(0, 63 / 127.0f, -1));
	EXPECT_EQ(PoolVector<Color>(back[VS::ARRAY_COLOR])[0], Color(1, 0, 127 / 255.0f, 1));
	EXPECT_EQ(PoolVector<Vector3>(back[VS::ARRAY_VERTEX])[0], Vector3(1, -2, 0.5));
	EXPECT_EQ(PoolVector<int>(back[VS::ARRAY_BONES])[3], 3);
	EXPECT_FLOAT_EQ(PoolVector<real_t>(back[VS::ARRAY_WEIGHTS])[1], 32767 / 65535.0f);

	// A compressed normal of length one comes back exactly.
	a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3() });
	a[VS::ARRAY_NORMAL] = pool<Vector3>({ Vector3(0, 0, 1) });
	EXPECT_EQ(PoolVector<Vector3>(unpack(add(a))[VS::ARRAY_NORMAL])[0], Vector3(0, 0, 1));
}

TEST_F(MeshSurface, LayoutFollowsTheFormatWord) {
	struct LayoutCase {
		uint32_t format;
		uint32_t vertex, normal, tangent, uv, stride;
	};
	const uint32_t kinds = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL | VS::ARRAY_FORMAT_TANGENT | VS::ARRAY_FORMAT_TEX_UV;
	const LayoutCase cases[] = {
		{ kinds | VS::ARRAY_COMPRESS_DEFAULT, 0, 8, 12, 16, 20 },
		{ kinds, 0, 12, 24, 40, 48 },
		{ kinds | VS::ARRAY_FLAG_USE_2D_VERTICES, 0, 8, 20, 36, 44 },
		{ kinds | VS::ARRAY_FLAG_USE_2D_VERTICES | VS::ARRAY_COMPRESS_VERTEX, 0, 4, 16, 32, 40 },
	};
	for (const LayoutCase &c : cases) {
		uint32_t offsets[VS::ARRAY_MAX];
		uint32_t stride;
		VS::_surface_layout(c.format, 3, offsets, stride);
		EXPECT_EQ((std::vector<uint32_t>{ offsets[0], offsets[1], offsets[2], offsets[4], stride }), (std::vector<uint32_t>{ c.vertex, c.normal, c.tangent, c.uv, c.stride })) << c.format;
	}
	uint32_t offsets[VS::ARRAY_MAX];
	uint32_t stride;
	VS::_surface_layout(VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS | VS::ARRAY_FLAG_USE_16_BIT_BONES, 3, offsets, stride);
	EXPECT_EQ(stride, 12u + 8u + 16u);
}

TEST_F(MeshSurface, FormatWordTakesDimensionsAndBoneSizeFromTheArrays) {
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector2>({ Vector2(1, 2) });
	// Bits 0-8 of the flags are ignored, bits 21 and up are kept.
	PackedSurface s = add(a, 0x1FF | (1u << 25));
	EXPECT_EQ(s.format, VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FLAG_USE_2D_VERTICES | (1u << 25));
	EXPECT_EQ(s.vertices.size(), 8);
	EXPECT_EQ(s.aabb, AABB(Vector3(1, 2, 0), Vector3(0.00001f, 0.00001f, 0)));

	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(1, 2, 3) });
	s = add(a, VS::ARRAY_FLAG_USE_2D_VERTICES);
	EXPECT_EQ(s.format, uint32_t(VS::ARRAY_FORMAT_VERTEX));
	EXPECT_EQ(s.aabb, AABB(Vector3(1, 2, 3), Vector3(0.00001f, 0.00001f, 0.00001f)));

	// Bones: bytes up to 255, 16-bit (with the flag) from 256.
	for (int largest : { 255, 256 }) {
		a = surface_arrays();
		a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3() });
		a[VS::ARRAY_BONES] = pool<int>({ largest, 0, 0, 0 });
		a[VS::ARRAY_WEIGHTS] = pool<real_t>({ 1, 0, 0, 0 });
		s = add(a, VS::ARRAY_FLAG_USE_16_BIT_BONES | VS::ARRAY_COMPRESS_WEIGHTS);
		const bool wide = largest > 255;
		EXPECT_EQ(bool(s.format & VS::ARRAY_FLAG_USE_16_BIT_BONES), wide);
		EXPECT_EQ(s.vertices.size(), 12 + (wide ? 8 : 4) + 8);
		EXPECT_EQ(PoolVector<int>(unpack(s)[VS::ARRAY_BONES])[0], largest);
		EXPECT_EQ(s.bone_aabbs, largest + 1);
	}
}

TEST_F(MeshSurface, IndexSizeFollowsTheVertexCount) {
	for (int count : { 65535, 65536 }) {
		PoolVector<Vector3> vertices;
		vertices.resize(count);
		Array a = surface_arrays();
		a[VS::ARRAY_VERTEX] = vertices;
		a[VS::ARRAY_INDEX] = pool<int>({ 0, 1, count - 1 });
		PackedSurface s = add(a);
		EXPECT_EQ(s.indices.size(), 3 * (count < 65536 ? 2 : 4));
		EXPECT_EQ(PoolVector<int>(unpack(s)[VS::ARRAY_INDEX])[2], count - 1);
	}
	// A 16-bit index keeps the low bits of what it was given.
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(), Vector3(), Vector3() });
	a[VS::ARRAY_INDEX] = pool<int>({ 0, 1, 70000 });
	EXPECT_EQ(PoolVector<int>(unpack(add(a))[VS::ARRAY_INDEX])[2], 4464);
}

TEST_F(MeshSurface, RefusedSurfacesAddNothingAndSayWhy) {
	Array good = surface_arrays();
	good[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3() });
	Array no_vertex = surface_arrays();
	no_vertex[VS::ARRAY_NORMAL] = pool<Vector3>({ Vector3() });
	Array empty_vertex = surface_arrays();
	empty_vertex[VS::ARRAY_VERTEX] = PoolVector<Vector3>();
	Array empty_index = good.duplicate();
	empty_index[VS::ARRAY_INDEX] = PoolVector<int>();
	Array bad_normals = good.duplicate();
	bad_normals[VS::ARRAY_NORMAL] = pool<Vector2>({ Vector2() });
	Array short_tangents = good.duplicate();
	short_tangents[VS::ARRAY_TANGENT] = pool<real_t>({ 1, 0, 0 });
	Array negative_bone = good.duplicate();
	negative_bone[VS::ARRAY_BONES] = pool<int>({ -1, 0, 0, 0 });
	negative_bone[VS::ARRAY_WEIGHTS] = pool<real_t>({ 0.5, 0, 0, 0 });
	Array blend_with_index = good.duplicate();
	blend_with_index[VS::ARRAY_INDEX] = pool<int>({ 0 });
	Array blend_shapes;
	blend_shapes.push_back(blend_with_index);
	Array short_arrays;
	short_arrays.resize(3);

	struct RefusedCase {
		const char *name;
		int primitive;
		Array arrays;
		Array blend_shapes;
		std::vector<std::string> texts;
		std::string explanation;
	};
	const std::string invalid = "Condition ' err != OK ' is true.";
	const RefusedCase cases[] = {
		{ "primitive", VS::PRIMITIVE_MAX, good, Array(), { "Index p_primitive=7 out of size (VisualServer::PRIMITIVE_MAX=7)" }, "" },
		{ "array count", VS::PRIMITIVE_TRIANGLES, short_arrays, Array(), { "Condition ' p_arrays.size() != VisualServer::ARRAY_MAX ' is true." }, "" },
		{ "no positions", VS::PRIMITIVE_TRIANGLES, no_vertex, Array(), { "Condition ' (format & VisualServer::ARRAY_FORMAT_VERTEX) == 0 ' is true." }, "" },
		{ "empty positions", VS::PRIMITIVE_TRIANGLES, empty_vertex, Array(), { "Condition ' array_len == 0 ' is true." }, "" },
		{ "empty index", VS::PRIMITIVE_TRIANGLES, empty_index, Array(), { "index_array_len==NO_INDEX_ARRAY", "Condition ' p_index_array_len <= 0 ' is true. returned: ERR_INVALID_DATA", invalid }, "Invalid array format for surface" },
		{ "normal type", VS::PRIMITIVE_TRIANGLES, bad_normals, Array(), { "Condition ' p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY ' is true. returned: ERR_INVALID_PARAMETER", invalid }, "Invalid array format for surface" },
		{ "tangent count", VS::PRIMITIVE_TRIANGLES, short_tangents, Array(), { "Condition ' array.size() != p_vertex_array_len * 4 ' is true. returned: ERR_INVALID_PARAMETER", invalid }, "Invalid array format for surface" },
		{ "negative bone", VS::PRIMITIVE_TRIANGLES, negative_bone, Array(), { "Index idx=-1 out of size (total_bones=1)", invalid }, "Invalid array format for surface" },
		{ "blend shape with indices", VS::PRIMITIVE_TRIANGLES, good, blend_shapes, { "Condition ' (bsformat) != (format & (VisualServer::ARRAY_FORMAT_INDEX - 1)) ' is true." }, "" },
	};
	for (const RefusedCase &c : cases) {
		fake->calls().clear();
		ErrorCapture capture;
		vs->mesh_add_surface_from_arrays(mesh, VS::PrimitiveType(c.primitive), c.arrays, c.blend_shapes);
		EXPECT_EQ(capture.texts(), c.texts) << c.name;
		EXPECT_EQ(capture.errors.empty() ? "" : capture.last().explanation, c.explanation) << c.name;
		EXPECT_TRUE(added().empty()) << c.name;
	}
}

TEST_F(MeshSurface, BlendShapesShareTheLayoutAndGrowTheBox) {
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(0, 0, 0) });
	a[VS::ARRAY_INDEX] = pool<int>({ 0, 0, 0 });
	Array shape = surface_arrays();
	shape[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(2, 0, 0) });
	Array shapes;
	shapes.push_back(shape);
	PackedSurface s = add(a, VS::ARRAY_COMPRESS_DEFAULT, shapes);
	EXPECT_EQ(s.blend_shapes, 1);
	EXPECT_FLOAT_EQ(s.aabb.size.x, 2 + 0.00001f);

	// Read back under the surface's whole word, a shape carries the indices.
	const FakeCall call = fake->calls().named("mesh_add_surface")[0];
	ASSERT_EQ(call.args[8], Variant(1));
	Array back = VS::_get_array_from_surface(s.format, s.vertices, 1, s.indices, 3);
	EXPECT_EQ(PoolVector<int>(back[VS::ARRAY_INDEX]).size(), 3);
}

TEST_F(MeshSurface, BoneBoxesSkipUnweightedSlots) {
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector3>({ Vector3(1, 1, 1), Vector3(3, 0, 1) });
	a[VS::ARRAY_BONES] = pool<int>({ 2, 9, 0, 0, 2, 0, 0, 0 });
	a[VS::ARRAY_WEIGHTS] = pool<real_t>({ 1, 0, 0, 0, 1, 0, 0, 0 });
	AABB aabb;
	Vector<AABB> bones;
	uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_BONES | VS::ARRAY_FORMAT_WEIGHTS;
	uint32_t offsets[VS::ARRAY_MAX];
	uint32_t stride;
	VS::_surface_layout(format, 2, offsets, stride);
	PoolVector<uint8_t> vertices;
	vertices.resize(stride * 2);
	PoolVector<uint8_t> indices;
	ASSERT_EQ(VS::_surface_set_data(a, format, offsets, stride, vertices, 2, indices, 0, aabb, bones), OK);
	// Bone 9 has only a zero weight: the list ends at the largest index.
	ASSERT_EQ(bones.size(), 10);
	EXPECT_LT(bones[0].size.x, 0);
	EXPECT_EQ(bones[2].position, Vector3(1, 0, 1));
	EXPECT_FLOAT_EQ(bones[2].size.x, 2.0f);
	EXPECT_LT(bones[9].size.x, 0);

	// All weights zero: no box, no list.
	a[VS::ARRAY_WEIGHTS] = pool<real_t>({ 0, 0, 0, 0, 0, 0, 0, 0 });
	bones.clear();
	ASSERT_EQ(VS::_surface_set_data(a, format, offsets, stride, vertices, 2, indices, 0, aabb, bones), OK);
	EXPECT_EQ(bones.size(), 0);
}

TEST_F(MeshSurface, UnpackerRefusesBuffersThatDoNotMatch) {
	PoolVector<uint8_t> twelve;
	twelve.resize(12);
	PoolVector<uint8_t> none;
	struct BadCase {
		uint32_t format;
		int vertex_len;
		int index_len;
	};
	const BadCase cases[] = {
		{ VS::ARRAY_FORMAT_VERTEX, 2, 0 }, // needs 24 bytes
		{ VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL, 1, 0 },
		{ VS::ARRAY_FORMAT_VERTEX, -1, 0 },
		{ VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_INDEX, 1, 3 }, // no index bytes
	};
	for (const BadCase &c : cases) {
		ErrorCapture capture;
		EXPECT_TRUE(VS::_get_array_from_surface(c.format, twelve, c.vertex_len, none, c.index_len).empty()) << c.format;
		EXPECT_FALSE(capture.errors.empty()) << c.format;
	}
	ErrorCapture capture;
	Array ok = VS::_get_array_from_surface(VS::ARRAY_FORMAT_VERTEX, twelve, 1, none, 0);
	EXPECT_EQ(ok.size(), int(VS::ARRAY_MAX));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(MeshSurface, ReadingAStoredSurfaceWithoutDataReports) {
	ErrorCapture capture;
	EXPECT_TRUE(vs->mesh_surface_get_arrays(mesh, 0).empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' vertex_data.size() == 0 ' is true. returned: Array()" });
	EXPECT_TRUE(vs->mesh_surface_get_blend_shape_arrays(mesh, 0).empty());
}

TEST_F(MeshSurface, ConvexMeshDataFansEachFace) {
	Geometry::MeshData data;
	for (int i = 0; i < 5; i++) {
		data.vertices.push_back(Vector3(i, 0, 0));
	}
	Geometry::MeshData::Face face;
	face.plane = Plane(Vector3(0, 1, 0), 0);
	face.indices = Vector<int>();
	for (int i = 0; i < 5; i++) {
		face.indices.push_back(i);
	}
	data.faces.push_back(face);
	// A face naming a corner that does not exist is left out.
	Geometry::MeshData::Face broken;
	broken.indices.push_back(0);
	broken.indices.push_back(1);
	broken.indices.push_back(7);
	data.faces.push_back(broken);

	ErrorCapture capture;
	vs->mesh_add_surface_from_mesh_data(mesh, data);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !face_in_range ' is true. Continuing..:" });
	std::vector<PackedSurface> s = added();
	ASSERT_EQ(s.size(), 1u);
	EXPECT_EQ(s[0].vertex_count, 9);
	EXPECT_EQ(s[0].index_count, 0);
	Array back = unpack(s[0]);
	PoolVector<Vector3> v = back[VS::ARRAY_VERTEX];
	std::vector<float> xs;
	for (int i = 0; i < v.size(); i++) {
		xs.push_back(v[i].x);
	}
	EXPECT_EQ(xs, (std::vector<float>{ 0, 1, 2, 0, 2, 3, 0, 3, 4 }));
	PoolVector<Vector3> n = back[VS::ARRAY_NORMAL];
	for (int i = 0; i < n.size(); i++) {
		EXPECT_EQ(n[i], Vector3(0, 1, 0));
	}

	// Planes of a box make six quads: twelve triangles.
	fake->calls().clear();
	vs->mesh_add_surface_from_planes(mesh, Geometry::build_box_planes(Vector3(1, 1, 1)));
	ASSERT_EQ(added().size(), 1u);
	EXPECT_EQ(added()[0].vertex_count, 36);
}

TEST_F(MeshSurface, ImmediateVertex2DIsAFlatVertex) {
	RID im = vs->immediate_create();
	fake->calls().clear();
	vs->immediate_vertex_2d(im, Vector2(3, 4));
	std::vector<FakeCall> calls = fake->calls().named("immediate_vertex");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].args[1], Variant(Vector3(3, 4, 0)));
}

// --- Built-in resources ---

namespace {

Ref<Image> image_set_on(FakeLog &p_log, RID p_texture) {
	for (const FakeCall &c : p_log.named("texture_set_data")) {
		if (RID(c.args[0]) == p_texture) {
			return c.args[1];
		}
	}
	return Ref<Image>();
}

Array args_of(std::initializer_list<Variant> p_args) {
	Array out;
	for (const Variant &v : p_args) {
		out.push_back(v);
	}
	return out;
}

std::vector<int> pixel(const Ref<Image> &p_image, int p_x, int p_y) {
	PoolVector<uint8_t> data = p_image->get_data();
	int at = (p_y * p_image->get_width() + p_x) * 3;
	return { data[at], data[at + 1], data[at + 2] };
}

} // namespace

TEST_F(MeshSurface, BuiltInTexturesAreMadeOnceAndFreedBeforeTheBackEnd) {
	RID white = vs->get_white_texture();
	RID test = vs->get_test_texture();
	EXPECT_EQ(vs->get_white_texture(), white);
	EXPECT_EQ(vs->get_test_texture(), test);
	EXPECT_EQ(fake->calls().count("texture_create"), 2);

	std::vector<FakeCall> allocs = fake->calls().named("texture_allocate");
	ASSERT_EQ(allocs.size(), 2u);
	EXPECT_EQ(to_strings(allocs[0].args), to_strings(args_of({ white, 4, 4, int(Image::FORMAT_RGB8), 7 })));
	Ref<Image> white_image = image_set_on(fake->calls(), white);
	ASSERT_TRUE(white_image.is_valid());
	EXPECT_EQ(white_image->get_data().size(), 48);
	for (int i = 0; i < 48; i++) {
		ASSERT_EQ(white_image->get_data()[i], 0xFF);
	}

	EXPECT_EQ(to_strings(allocs[1].args), to_strings(args_of({ test, 256, 256, int(Image::FORMAT_RGB8), 7 })));
	Ref<Image> test_image = image_set_on(fake->calls(), test);
	ASSERT_TRUE(test_image.is_valid());
	EXPECT_EQ(pixel(test_image, 0, 0), (std::vector<int>{ 0, 255, 0 }));
	EXPECT_EQ(pixel(test_image, 2, 2), (std::vector<int>{ 253, 2, 2 }));
	EXPECT_EQ(pixel(test_image, 255, 255), (std::vector<int>{ 0, 255, 255 }));
	EXPECT_EQ(pixel(test_image, 33, 100), (std::vector<int>{ 100, 189, 33 }));

	RID cube = vs->get_test_cube();
	fake->calls().clear();
	vs->finish();
	std::vector<std::string> order = names_among({ "free", "finalize" });
	EXPECT_EQ(order, (std::vector<std::string>{ "free", "free", "free", "finalize" }));
	std::vector<RID> freed;
	for (const FakeCall &c : fake->calls().named("free")) {
		freed.push_back(c.args[0]);
	}
	EXPECT_EQ(freed, (std::vector<RID>{ cube, test, white }));
}

TEST_F(MeshSurface, TextureFromImageChecksTheImage) {
	ErrorCapture capture;
	EXPECT_FALSE(vs->texture_create_from_image(Ref<Image>()).is_valid());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !p_image.is_valid() ' is true. returned: RID()" });
	EXPECT_EQ(fake->calls().count("texture_create"), 0);

	Ref<Image> image = memnew(Image(2, 3, false, Image::FORMAT_RGBA8));
	RID texture = vs->texture_create_from_image(image, 0);
	EXPECT_EQ(to_strings(fake->calls().named("texture_allocate")[0].args), to_strings(args_of({ texture, 2, 3, int(Image::FORMAT_RGBA8), 0 })));
	EXPECT_EQ(image_set_on(fake->calls(), texture), image);
}

TEST_F(MeshSurface, TestCubeAndSphereMeshes) {
	RID cube = vs->get_test_cube();
	EXPECT_EQ(vs->get_test_cube(), cube);
	std::vector<PackedSurface> s = added();
	ASSERT_EQ(s.size(), 1u);
	EXPECT_EQ(s[0].format, 98071u);
	EXPECT_EQ(s[0].vertices.size(), 720);
	EXPECT_EQ(s[0].indices.size(), 72);
	Array back = unpack(s[0]);
	PoolVector<int> indices = back[VS::ARRAY_INDEX];
	for (int i = 0; i < 36; i++) {
		ASSERT_EQ(indices[i], i);
	}
	// Face 0, corners 0, 1, 2: the +x face, tangent (0, 0, 1, 1).
	PoolVector<Vector3> positions = back[VS::ARRAY_VERTEX];
	EXPECT_EQ(positions[0], Vector3(1, 1, 1));
	EXPECT_EQ(positions[1], Vector3(1, 1, -1));
	EXPECT_EQ(positions[2], Vector3(1, -1, -1));
	EXPECT_EQ(positions[35], Vector3(1, -1, -1));
	PoolVector<real_t> tangents = back[VS::ARRAY_TANGENT];
	EXPECT_EQ((std::vector<float>{ tangents[0], tangents[1], tangents[2], tangents[3] }), (std::vector<float>{ 0, 0, 1, 1 }));
	EXPECT_EQ(PoolVector<Vector2>(back[VS::ARRAY_TEX_UV])[2], Vector2(1, 1));

	fake->calls().clear();
	vs->make_sphere_mesh(10, 20, 0.5);
	s = added();
	ASSERT_EQ(s.size(), 1u);
	EXPECT_EQ(s[0].format, 97795u);
	EXPECT_EQ(s[0].vertex_count, 1200);
	PoolVector<Vector3> sphere = unpack(s[0])[VS::ARRAY_VERTEX];
	EXPECT_NEAR(sphere[0].x, 0, 1e-6);
	EXPECT_NEAR(sphere[0].y, -0.5, 1e-6);
	EXPECT_NEAR(sphere[0].z, 0, 1e-6);

	// No bands: a mesh without a surface.
	fake->calls().clear();
	ErrorCapture capture;
	EXPECT_TRUE(vs->make_sphere_mesh(0, 20, 1).is_valid());
	EXPECT_TRUE(added().empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' array_len == 0 ' is true." });
}

TEST(VisualServerSettings, DefinedWithDefaultsAndHintsKeepingProjectValues) {
	ProjectSettings *settings = memnew(ProjectSettings);
	settings->set_setting("rendering/quality/shadows/filter_mode", 2);
	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);

	EXPECT_EQ(int(settings->get_setting("rendering/quality/shadow_atlas/size")), 4096);
	EXPECT_EQ(int(settings->get_setting("rendering/quality/shadows/filter_mode")), 2);
	EXPECT_EQ(int(settings->property_get_revert("rendering/quality/shadows/filter_mode")), 1);
	EXPECT_EQ(String(settings->get_setting("rendering/quality/depth_prepass/disable_for_vendors")), "PowerVR,Mali,Adreno");
	EXPECT_EQ(bool(settings->get_setting("rendering/quality/shading/force_vertex_shading.mobile")), true);
	// Defined in their fixed order.
	EXPECT_LT(settings->get_order("rendering/vram_compression/import_s3tc"), settings->get_order("rendering/quality/depth_prepass/disable_for_vendors"));

	List<PropertyInfo> props;
	settings->get_property_list(&props);
	std::map<std::string, std::pair<int, std::string>> hints;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.hint != PROPERTY_HINT_NONE) {
			hints[p.name.utf8().get_data()] = { int(p.hint), p.hint_string.utf8().get_data() };
		}
	}
	EXPECT_EQ(hints["rendering/quality/shadow_atlas/size"], std::make_pair(int(PROPERTY_HINT_RANGE), std::string("256,16384")));
	EXPECT_EQ(hints["rendering/quality/shadows/filter_mode"], std::make_pair(int(PROPERTY_HINT_ENUM), std::string("Disabled,PCF5,PCF13")));
	EXPECT_EQ(hints["rendering/quality/shadow_atlas/quadrant_3_subdiv"].second, "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows");

	memdelete(vs);
	FakeRasterizer::uninstall();
	memdelete(settings);
}

// Writes seed inputs of the surface unpacker's fuzz target, made by the
// packer: run with --gtest_also_run_disabled_tests and SURFACE_SEED_DIR set.
TEST_F(MeshSurface, DISABLED_WriteFuzzSeeds) {
	const char *dir = getenv("SURFACE_SEED_DIR");
	ASSERT_NE(dir, nullptr);
	std::vector<PackedSurface> seeds;
	vs->get_test_cube();
	vs->make_sphere_mesh(2, 3, 1);
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = pool<Vector2>({ Vector2(1, 2), Vector2(3, 4) });
	a[VS::ARRAY_COLOR] = pool<Color>({ Color(1, 0, 0), Color(0, 1, 0) });
	a[VS::ARRAY_TEX_UV2] = pool<Vector2>({ Vector2(1, 2), Vector2(3, 4) });
	a[VS::ARRAY_BONES] = pool<int>({ 300, 1, 2, 3, 4, 5, 6, 7 });
	a[VS::ARRAY_WEIGHTS] = pool<real_t>({ 1, 0, 0, 0, 0.5, 0.5, 0, 0 });
	a[VS::ARRAY_INDEX] = pool<int>({ 0, 1, 1 });
	vs->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, a, Array(), 0);
	vs->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, a);
	int n = 0;
	for (const PackedSurface &s : added()) {
		std::vector<uint8_t> out;
		for (uint32_t word : { s.format, uint32_t(s.vertex_count), uint32_t(s.index_count), uint32_t(s.vertices.size()) }) {
			for (int b = 0; b < 4; b++) {
				out.push_back((word >> (8 * b)) & 0xFF);
			}
		}
		for (uint8_t b : bytes_of(s.vertices)) {
			out.push_back(b);
		}
		for (uint8_t b : bytes_of(s.indices)) {
			out.push_back(b);
		}
		std::string path = std::string(dir) + "/packed_" + std::to_string(n++);
		FILE *f = fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(out.data(), 1, out.size(), f);
		fclose(f);
	}
}
