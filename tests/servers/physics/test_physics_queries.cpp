#include "servers/physics/physics_fixture.h"
#include "support/array_strings.h"
#include "support/error_capture.h"

#include "core/resource.h"

#include <set>

// The script wrappers of the space queries and their parameter objects,
// over the recording servers' direct space states.

namespace {

// An object that is no resource but answers "get_rid", as a collision node.
class RidHolder : public Object {
	ZVCLASS(RidHolder, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_rid"), &RidHolder::get_rid);
	}

public:
	RID rid;
	RID get_rid() const { return rid; }
};

std::set<RID> rid_set(const Array &p_array) {
	std::set<RID> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.insert(RID(p_array[i]));
	}
	return out;
}

class PhysicsQueries : public PhysicsFixture {
protected:
	FakeDirectSpaceState3D *space_3d = nullptr;
	FakeDirectSpaceState2D *space_2d = nullptr;
	Ref<PhysicsShapeQueryParameters> params_3d;
	Ref<Physics2DShapeQueryParameters> params_2d;

	void SetUp() override {
		PhysicsFixture::SetUp();
		if (!ClassDB::class_exists("RidHolder")) {
			ClassDB::register_class<RidHolder>();
		}
		space_3d = &physics->get_direct_state();
		space_2d = &physics_2d->get_direct_state();
		params_3d.instance();
		params_2d.instance();
	}

	// Each query wrapper of one dimension, as scripts call it.
	Object *space(int p_dim) { return p_dim == 3 ? static_cast<Object *>(space_3d) : static_cast<Object *>(space_2d); }
	Variant params(int p_dim) { return p_dim == 3 ? Variant(params_3d) : Variant(params_2d); }
	FakeLog &log(int p_dim) { return p_dim == 3 ? space_3d->log : space_2d->log; }

	// What a script passes for null: an object value without an object.
	const Variant null_object = Variant(static_cast<Object *>(nullptr));
};

} // namespace

TEST_F(PhysicsQueries, RayAndRestInfoDictionaries) {
	// No hit: an empty Dictionary, never null.
	for (int dim : { 2, 3 }) {
		Variant none = dim == 3 ? space_3d->call("intersect_ray", Vector3(), Vector3(0, 0, 10)) : space_2d->call("intersect_ray", Vector2(), Vector2(10, 0));
		EXPECT_EQ(none.get_type(), Variant::DICTIONARY) << dim;
		EXPECT_TRUE(Dictionary(none).empty()) << dim;
		EXPECT_EQ(uint32_t(log(dim).named("intersect_ray")[0].args[3]), 0x7FFFFFFFu) << dim;
		Variant rest = space(dim)->call("get_rest_info", params(dim));
		EXPECT_EQ(rest.get_type(), Variant::DICTIONARY) << dim;
		EXPECT_TRUE(Dictionary(rest).empty()) << dim;
	}

	Object *collider = memnew(Object);
	space_3d->ray_hit = true;
	space_3d->ray.position = Vector3(0, 0, 4);
	space_3d->ray.collider_id = collider->get_instance_id();
	space_3d->ray.collider = collider;
	space_3d->ray.shape = 2;
	Dictionary hit3 = space_3d->call("intersect_ray", Vector3(), Vector3(0, 0, 10));
	EXPECT_EQ(to_strings(hit3.keys()), (std::vector<std::string>{ "position", "normal", "collider_id", "collider", "shape", "rid" }));
	EXPECT_EQ(static_cast<Object *>(hit3["collider"]), collider);
	EXPECT_EQ(uint64_t(hit3["collider_id"]), collider->get_instance_id());
	EXPECT_EQ(int(hit3["shape"]), 2);
	EXPECT_EQ(log(3).named("intersect_ray").back().args[4], Variant(false)); // no picking

	space_2d->ray_hit = true;
	space_2d->ray.metadata = "feet";
	Dictionary hit2 = space_2d->call("intersect_ray", Vector2(), Vector2(10, 0));
	EXPECT_EQ(to_strings(hit2.keys()), (std::vector<std::string>{ "position", "normal", "collider_id", "collider", "shape", "rid", "metadata" }));
	EXPECT_EQ(String(hit2["metadata"]), "feet");

	space_3d->rest_hit = true;
	space_3d->rest.linear_velocity = Vector3(1, 2, 3);
	Dictionary rest3 = space_3d->call("get_rest_info", params_3d);
	EXPECT_EQ(to_strings(rest3.keys()), (std::vector<std::string>{ "point", "normal", "rid", "collider_id", "shape", "linear_velocity" }));
	EXPECT_EQ(Vector3(rest3["linear_velocity"]), Vector3(1, 2, 3));
	space_2d->rest_hit = true;
	Dictionary rest2 = space_2d->call("get_rest_info", params_2d);
	EXPECT_EQ(to_strings(rest2.keys()), (std::vector<std::string>{ "point", "normal", "rid", "collider_id", "shape", "linear_velocity", "metadata" }));
	memdelete(collider);
}

TEST_F(PhysicsQueries, ExcludeListsBecomeSets) {
	RidHolder *node = memnew(RidHolder);
	node->rid = physics->body_create();
	RID other = physics->body_create();
	Ref<Reference> plain;
	plain.instance();
	Array exclude;
	exclude.push_back(other);
	exclude.push_back(node);
	exclude.push_back(other);
	exclude.push_back(plain); // no resource: an empty RID
	exclude.push_back(7); // not an object: an empty RID

	space_3d->call("intersect_ray", Vector3(), Vector3(1, 0, 0), exclude, 5);
	FakeCall ray = log(3).named("intersect_ray")[0];
	EXPECT_EQ(rid_set(ray.args[2]), (std::set<RID>{ other, node->rid, RID() }));
	EXPECT_EQ(int(ray.args[3]), 5);
	space_2d->call("intersect_point", Vector2(), 4, exclude);
	FakeCall point = log(2).named("intersect_point")[0];
	EXPECT_EQ(Array(point.args[2]).size(), 3);
	EXPECT_EQ(point.args[4], Variant(false)); // no picking

	// Parameters keep a set too, read back in RID order.
	for (int dim : { 2, 3 }) {
		Object *p = params(dim);
		p->call("set_exclude", exclude);
		Array kept = p->call("get_exclude");
		EXPECT_EQ(kept.size(), 3) << dim;
		EXPECT_EQ(rid_set(kept), (std::set<RID>{ other, node->rid, RID() })) << dim;
		for (int i = 1; i < kept.size(); i++) {
			EXPECT_TRUE(RID(kept[i - 1]) < RID(kept[i])) << dim;
		}
	}
	memdelete(node);
}

TEST_F(PhysicsQueries, ShapeQueriesSizeTheirResults) {
	for (int dim : { 2, 3 }) {
		SCOPED_TRACE(dim);
		for (int i = 0; i < 5; i++) {
			if (dim == 3) {
				PhysicsDirectSpaceState::ShapeResult r;
				r.shape = i;
				space_3d->shape_hits.push_back(r);
			} else {
				Physics2DDirectSpaceState::ShapeResult r;
				r.shape = i;
				r.metadata = i * 10;
				space_2d->shape_hits.push_back(r);
			}
		}
		for (int i = 0; i < 6; i++) {
			if (dim == 3) {
				space_3d->contact_pairs.push_back(Vector3(i, 0, 0));
			} else {
				space_2d->contact_pairs.push_back(Vector2(i, 0));
			}
		}

		Array three = space(dim)->call("intersect_shape", params(dim), 3);
		ASSERT_EQ(three.size(), 3);
		Dictionary first = three[0];
		EXPECT_EQ(to_strings(first.keys()), dim == 3 ? (std::vector<std::string>{ "rid", "collider_id", "collider", "shape" }) : (std::vector<std::string>{ "rid", "collider_id", "collider", "shape", "metadata" }));
		EXPECT_EQ(int(Dictionary(three[2])["shape"]), 2);
		EXPECT_EQ(int(log(dim).named("intersect_shape")[0].args[dim == 3 ? 3 : 4]), 3);

		// Three contacts, six points, and the engine is told the pairs' room.
		Array points = space(dim)->call("collide_shape", params(dim));
		EXPECT_EQ(points.size(), 6);
		EXPECT_EQ(int(log(dim).named("collide_shape")[0].args[dim == 3 ? 3 : 4]), 32);

		log(dim).clear();
		ErrorCapture capture;
		for (const char *query : { "intersect_shape", "collide_shape" }) {
			EXPECT_TRUE(Array(space(dim)->call(query, params(dim), 0)).empty()) << query;
			EXPECT_TRUE(capture.empty()) << query;
			EXPECT_TRUE(Array(space(dim)->call(query, params(dim), -1)).empty()) << query;
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER" }) << query;
			capture.clear();
			// Too large to allocate, or to double: refused before anything is made.
			EXPECT_TRUE(Array(space(dim)->call(query, params(dim), 1 << 30)).empty()) << query;
			EXPECT_EQ(capture.errors.size(), 1u) << query;
			capture.clear();
			EXPECT_TRUE(Array(space(dim)->call(query, null_object, 4)).empty()) << query;
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_shape_query.is_null() ' is true. returned: Array()" }) << query;
			capture.clear();
		}
		EXPECT_TRUE(log(dim).get().empty());
	}
	if (::testing::Test::HasFailure()) {
		return;
	}
	ErrorCapture capture;
	space_3d->call("collide_shape", params_3d, 1 << 30);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_max_results > max_results ' is true. returned: false" });
}

TEST_F(PhysicsQueries, CastMotion) {
	params_2d->set_motion(Vector2(0, 8));
	for (int dim : { 2, 3 }) {
		Variant nothing = dim == 3 ? space_3d->call("cast_motion", params_3d, Vector3(0, 0, 8)) : space_2d->call("cast_motion", params_2d);
		EXPECT_EQ(nothing.get_type(), Variant::ARRAY);
		EXPECT_TRUE(Array(nothing).empty());
	}
	space_3d->cast_free = true;
	space_3d->cast_safe = 0.25;
	space_3d->cast_unsafe = 0.5;
	Array cast3 = space_3d->call("cast_motion", params_3d, Vector3(0, 0, 8));
	EXPECT_EQ(to_strings(cast3), (std::vector<std::string>{ "0.25", "0.5" }));
	FakeCall call3 = space_3d->log.named("cast_motion").back();
	EXPECT_EQ(Vector3(call3.args[2]), Vector3(0, 0, 8));
	EXPECT_EQ(call3.args[6], Variant(false)); // no rest info asked

	space_2d->cast_free = true;
	Array cast2 = space_2d->call("cast_motion", params_2d);
	EXPECT_EQ(to_strings(cast2), (std::vector<std::string>{ "1", "1" }));
	EXPECT_EQ(Vector2(space_2d->log.named("cast_motion").back().args[2]), Vector2(0, 8));
}

TEST_F(PhysicsQueries, Parameters) {
	// Defaults, and the 2D names of the mask.
	EXPECT_EQ(params_3d->get("collision_mask"), Variant(2147483647));
	EXPECT_EQ(params_3d->get("margin"), Variant(0.0));
	EXPECT_EQ(params_3d->get("transform"), Variant(Transform()));
	EXPECT_EQ(params_3d->get("shape_rid"), Variant(RID()));
	EXPECT_TRUE(Array(params_3d->get("exclude")).empty());
	EXPECT_EQ(params_2d->get("collision_layer"), Variant(2147483647));
	EXPECT_EQ(params_2d->get("motion"), Variant(Vector2()));
	EXPECT_EQ(params_2d->get("transform"), Variant(Transform2D()));
	EXPECT_EQ(property_names("PhysicsShapeQueryParameters"), (std::vector<std::string>{ "collision_mask", "exclude", "margin", "shape_rid", "transform" }));
	EXPECT_EQ(property_names("Physics2DShapeQueryParameters"), (std::vector<std::string>{ "collision_layer", "exclude", "margin", "motion", "shape_rid", "transform" }));
	List<PropertyInfo> props;
	ClassDB::get_property_list("Physics2DShapeQueryParameters", &props, true);
	EXPECT_EQ(int(props.front()->get().hint), int(PROPERTY_HINT_LAYERS_2D_PHYSICS));
	EXPECT_EQ(props.front()->next()->get().hint_string, "16:");

	// A shape resource gives its RID; null is refused and changes nothing.
	params_3d->set_shape_rid(physics->shape_create(PhysicsServer::SHAPE_SPHERE));
	const RID kept = params_3d->get_shape_rid();
	{
		ErrorCapture capture;
		params_3d->call("set_shape", null_object);
		params_2d->call("set_shape", null_object);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_shape.is_null() ' is true.", "Condition ' p_shape.is_null() ' is true." }));
	}
	EXPECT_EQ(params_3d->get_shape_rid(), kept);
	Ref<Resource> plain;
	plain.instance();
	params_3d->set_shape(plain);
	EXPECT_EQ(params_3d->get_shape_rid(), RID());

	// What the query passes on.
	params_2d->set("collision_layer", 6);
	params_2d->set("margin", 0.5);
	params_2d->set("transform", Transform2D(0, Vector2(3, 4)));
	space_2d->call("intersect_shape", params_2d);
	FakeCall call = space_2d->log.named("intersect_shape").back();
	EXPECT_EQ(Transform2D(call.args[1]), Transform2D(0, Vector2(3, 4)));
	EXPECT_FLOAT_EQ(float(call.args[3]), 0.5f);
	EXPECT_EQ(int(call.args[6]), 6);
}

TEST_F(PhysicsQueries, ResultListsAreNeverFilled) {
	for (const char *cls : { "PhysicsShapeQueryResult", "Physics2DShapeQueryResult" }) {
		EXPECT_FALSE(ClassDB::can_instance(cls)) << cls;
		EXPECT_EQ(method_names(cls), (std::vector<std::string>{ "get_result_count", "get_result_rid", "get_result_object_id", "get_result_object", "get_result_object_shape" })) << cls;
	}
	PhysicsShapeQueryResult *result = memnew(PhysicsShapeQueryResult);
	EXPECT_EQ(result->get_result_count(), 0);
	ErrorCapture capture;
	EXPECT_EQ(result->get_result_object(0), nullptr);
	EXPECT_EQ(result->get_result_rid(-1), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_idx=0 out of size (result.size()=0)", "Index p_idx=-1 out of size (result.size()=0)" }));
	memdelete(result);
}
