#include "support/fake_physics.h"

#include "core/error_macros.h"

#include <string>
#include <type_traits>

FakePhysicsLogger FakePhysicsServer::logger = nullptr;
FakePhysicsLogger FakePhysics2DServer::logger = nullptr;

namespace {

void log_to(FakePhysicsLogger p_logger, const std::string &p_line) {
	if (p_logger) {
		p_logger(p_line);
	}
}

template <class S>
S *record_of(const RID_Owner<S> &p_owner, RID p_rid) {
	RID_Owner<S> &owner = const_cast<RID_Owner<S> &>(p_owner);
	return owner.owns_rid(p_rid) ? owner.getornull(p_rid) : nullptr;
}

template <class S>
void free_all(RID_Owner<S> &p_owner) {
	List<RID> owned;
	p_owner.get_owned_list(&owned);
	for (const List<RID>::Element *e = owned.front(); e; e = e->next()) {
		S *record = p_owner.getornull(e->get());
		p_owner.release_rid(e->get());
		memdelete(record);
	}
}

Array rid_array(const Set<RID> &p_set) {
	Array out;
	for (const Set<RID>::Element *e = p_set.front(); e; e = e->next()) {
		out.push_back(e->get());
	}
	return out;
}

void add_call(FakeLog &p_log, const char *p_part, const char *p_name, std::initializer_list<Variant> p_args) {
	FakeCall call;
	call.part = p_part;
	call.name = p_name;
	for (const Variant &v : p_args) {
		call.args.push_back(v);
	}
	call.thread = Thread::get_caller_id();
	p_log.add(call);
}

// Copies canned hits into the caller's room.
template <class R>
int copy_hits(const Vector<R> &p_hits, R *r_results, int p_result_max) {
	int n = MIN(p_hits.size(), p_result_max);
	for (int i = 0; i < n; i++) {
		r_results[i] = p_hits[i];
	}
	return n;
}

template <class V>
bool copy_pairs(const Vector<V> &p_pairs, V *r_results, int p_result_max, int &r_result_count) {
	if (p_pairs.empty()) {
		return false;
	}
	int n = MIN(p_pairs.size() / 2, p_result_max);
	for (int i = 0; i < n * 2; i++) {
		r_results[i] = p_pairs[i];
	}
	r_result_count = n;
	return true;
}

} // namespace

// --- Direct space states ---

bool FakeDirectSpaceState2D::intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "2d", "intersect_ray", { p_from, p_to, rid_array(p_exclude), p_collision_mask });
	if (ray_hit) {
		r_result = ray;
	}
	return ray_hit;
}

int FakeDirectSpaceState2D::intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_pick_point) {
	add_call(log, "2d", "intersect_point", { p_point, p_result_max, rid_array(p_exclude), p_collision_mask, p_pick_point });
	point_queries++;
	if (point_query) {
		return point_query(p_point, r_results, p_result_max);
	}
	return copy_hits(shape_hits, r_results, p_result_max);
}

int FakeDirectSpaceState2D::intersect_shape(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "2d", "intersect_shape", { p_shape, p_xform, p_motion, p_margin, p_result_max, rid_array(p_exclude), p_collision_mask });
	return copy_hits(shape_hits, r_results, p_result_max);
}

bool FakeDirectSpaceState2D::cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "2d", "cast_motion", { p_shape, p_xform, p_motion, p_margin, rid_array(p_exclude), p_collision_mask });
	if (cast_free) {
		r_closest_safe = cast_safe;
		r_closest_unsafe = cast_unsafe;
	}
	return cast_free;
}

bool FakeDirectSpaceState2D::collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "2d", "collide_shape", { p_shape, p_shape_xform, p_motion, p_margin, p_result_max, rid_array(p_exclude), p_collision_mask });
	return copy_pairs(contact_pairs, r_results, p_result_max, r_result_count);
}

bool FakeDirectSpaceState2D::rest_info(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "2d", "rest_info", { p_shape, p_shape_xform, p_motion, p_margin, rid_array(p_exclude), p_collision_mask });
	if (rest_hit) {
		*r_info = rest;
	}
	return rest_hit;
}

int FakeDirectSpaceState3D::intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "3d", "intersect_point", { p_point, p_result_max, rid_array(p_exclude), p_collision_mask });
	return copy_hits(shape_hits, r_results, p_result_max);
}

bool FakeDirectSpaceState3D::intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_pick_ray) {
	add_call(log, "3d", "intersect_ray", { p_from, p_to, rid_array(p_exclude), p_collision_mask, p_pick_ray });
	ray_queries++;
	if (ray_query) {
		return ray_query(p_from, p_to, r_result);
	}
	if (ray_hit) {
		r_result = ray;
	}
	return ray_hit;
}

int FakeDirectSpaceState3D::intersect_shape(const RID &p_shape, const Transform &p_xform, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "3d", "intersect_shape", { p_shape, p_xform, p_margin, p_result_max, rid_array(p_exclude), p_collision_mask });
	return copy_hits(shape_hits, r_results, p_result_max);
}

bool FakeDirectSpaceState3D::cast_motion(const RID &p_shape, const Transform &p_xform, const Vector3 &p_motion, float p_margin, float &r_closest_safe, float &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, ShapeRestInfo *r_info) {
	add_call(log, "3d", "cast_motion", { p_shape, p_xform, p_motion, p_margin, rid_array(p_exclude), p_collision_mask, r_info != nullptr });
	if (cast_free) {
		r_closest_safe = cast_safe;
		r_closest_unsafe = cast_unsafe;
		if (r_info) {
			*r_info = rest;
		}
	}
	return cast_free;
}

bool FakeDirectSpaceState3D::collide_shape(RID p_shape, const Transform &p_shape_xform, float p_margin, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "3d", "collide_shape", { p_shape, p_shape_xform, p_margin, p_result_max, rid_array(p_exclude), p_collision_mask });
	return copy_pairs(contact_pairs, r_results, p_result_max, r_result_count);
}

bool FakeDirectSpaceState3D::rest_info(RID p_shape, const Transform &p_shape_xform, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_collision_mask) {
	add_call(log, "3d", "rest_info", { p_shape, p_shape_xform, p_margin, rid_array(p_exclude), p_collision_mask });
	if (rest_hit) {
		*r_info = rest;
	}
	return rest_hit;
}

Vector3 FakeDirectSpaceState3D::get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const {
	return closest_point;
}

// --- Direct body states ---

#define FAKE_CONTACT_GET(m_class, m_type, m_name, m_field)                \
	m_type m_class::m_name(int p_contact_idx) const {                     \
		calls.push_back(#m_name);                                         \
		ERR_FAIL_INDEX_V(p_contact_idx, contacts.size(), m_type());       \
		return contacts[p_contact_idx].m_field;                           \
	}

#define FAKE_GET(m_class, m_type, m_name, m_field) \
	m_type m_class::m_name() const {               \
		calls.push_back(#m_name);                  \
		return m_field;                            \
	}

#define FAKE_SET(m_class, m_type, m_name, m_field) \
	void m_class::m_name(m_type p_value) {         \
		calls.push_back(#m_name);                  \
		m_field = p_value;                         \
	}

FAKE_GET(FakeDirectBodyState3D, Vector3, get_total_gravity, total_gravity)
FAKE_GET(FakeDirectBodyState3D, float, get_total_angular_damp, total_angular_damp)
FAKE_GET(FakeDirectBodyState3D, float, get_total_linear_damp, total_linear_damp)
FAKE_GET(FakeDirectBodyState3D, Vector3, get_center_of_mass, center_of_mass)
FAKE_GET(FakeDirectBodyState3D, Basis, get_principal_inertia_axes, principal_inertia_axes)
FAKE_GET(FakeDirectBodyState3D, float, get_inverse_mass, inverse_mass)
FAKE_GET(FakeDirectBodyState3D, Vector3, get_inverse_inertia, inverse_inertia)
FAKE_GET(FakeDirectBodyState3D, Basis, get_inverse_inertia_tensor, inverse_inertia_tensor)
FAKE_SET(FakeDirectBodyState3D, const Vector3 &, set_linear_velocity, linear_velocity)
FAKE_GET(FakeDirectBodyState3D, Vector3, get_linear_velocity, linear_velocity)
FAKE_SET(FakeDirectBodyState3D, const Vector3 &, set_angular_velocity, angular_velocity)
FAKE_GET(FakeDirectBodyState3D, Vector3, get_angular_velocity, angular_velocity)
FAKE_SET(FakeDirectBodyState3D, const Transform &, set_transform, transform)
FAKE_GET(FakeDirectBodyState3D, Transform, get_transform, transform)
FAKE_SET(FakeDirectBodyState3D, bool, set_sleep_state, sleeping)
FAKE_GET(FakeDirectBodyState3D, bool, is_sleeping, sleeping)
FAKE_GET(FakeDirectBodyState3D, float, get_step, step)
FAKE_CONTACT_GET(FakeDirectBodyState3D, Vector3, get_contact_local_position, local_position)
FAKE_CONTACT_GET(FakeDirectBodyState3D, Vector3, get_contact_local_normal, local_normal)
FAKE_CONTACT_GET(FakeDirectBodyState3D, int, get_contact_local_shape, local_shape)
FAKE_CONTACT_GET(FakeDirectBodyState3D, RID, get_contact_collider, collider)
FAKE_CONTACT_GET(FakeDirectBodyState3D, Vector3, get_contact_collider_position, collider_position)
FAKE_CONTACT_GET(FakeDirectBodyState3D, ObjectID, get_contact_collider_id, collider_id)
FAKE_CONTACT_GET(FakeDirectBodyState3D, int, get_contact_collider_shape, collider_shape)
FAKE_CONTACT_GET(FakeDirectBodyState3D, Vector3, get_contact_collider_velocity_at_position, collider_velocity)

void FakeDirectBodyState3D::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	calls.push_back("add_force");
	applied_force += p_force;
}

void FakeDirectBodyState3D::apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) {
	calls.push_back("apply_impulse");
	applied_impulse += p_j;
}

void FakeDirectBodyState3D::apply_torque_impulse(const Vector3 &p_j) {
	calls.push_back("apply_torque_impulse");
	torque_impulse += p_j;
}

int FakeDirectBodyState3D::get_contact_count() const {
	calls.push_back("get_contact_count");
	return contacts.size();
}

PhysicsDirectSpaceState *FakeDirectBodyState3D::get_space_state() {
	calls.push_back("get_space_state");
	return space_state;
}

FAKE_GET(FakeDirectBodyState2D, Vector2, get_total_gravity, total_gravity)
FAKE_GET(FakeDirectBodyState2D, float, get_total_linear_damp, total_linear_damp)
FAKE_GET(FakeDirectBodyState2D, float, get_total_angular_damp, total_angular_damp)
FAKE_GET(FakeDirectBodyState2D, float, get_inverse_mass, inverse_mass)
FAKE_GET(FakeDirectBodyState2D, float, get_inverse_inertia, inverse_inertia)
FAKE_SET(FakeDirectBodyState2D, const Vector2 &, set_linear_velocity, linear_velocity)
FAKE_GET(FakeDirectBodyState2D, Vector2, get_linear_velocity, linear_velocity)
FAKE_SET(FakeDirectBodyState2D, float, set_angular_velocity, angular_velocity)
FAKE_GET(FakeDirectBodyState2D, float, get_angular_velocity, angular_velocity)
FAKE_SET(FakeDirectBodyState2D, const Transform2D &, set_transform, transform)
FAKE_GET(FakeDirectBodyState2D, Transform2D, get_transform, transform)
FAKE_SET(FakeDirectBodyState2D, bool, set_sleep_state, sleeping)
FAKE_GET(FakeDirectBodyState2D, bool, is_sleeping, sleeping)
FAKE_GET(FakeDirectBodyState2D, float, get_step, step)
FAKE_CONTACT_GET(FakeDirectBodyState2D, Vector2, get_contact_local_position, local_position)
FAKE_CONTACT_GET(FakeDirectBodyState2D, Vector2, get_contact_local_normal, local_normal)
FAKE_CONTACT_GET(FakeDirectBodyState2D, int, get_contact_local_shape, local_shape)
FAKE_CONTACT_GET(FakeDirectBodyState2D, RID, get_contact_collider, collider)
FAKE_CONTACT_GET(FakeDirectBodyState2D, Vector2, get_contact_collider_position, collider_position)
FAKE_CONTACT_GET(FakeDirectBodyState2D, ObjectID, get_contact_collider_id, collider_id)
FAKE_CONTACT_GET(FakeDirectBodyState2D, int, get_contact_collider_shape, collider_shape)
FAKE_CONTACT_GET(FakeDirectBodyState2D, Variant, get_contact_collider_shape_metadata, collider_metadata)
FAKE_CONTACT_GET(FakeDirectBodyState2D, Vector2, get_contact_collider_velocity_at_position, collider_velocity)

int FakeDirectBodyState2D::get_contact_count() const {
	calls.push_back("get_contact_count");
	return contacts.size();
}

Physics2DDirectSpaceState *FakeDirectBodyState2D::get_space_state() {
	calls.push_back("get_space_state");
	return space_state;
}

// --- What both servers share ---

#define FAKE_TEMPLATE template <class Server, class V, class State, class Body>
#define FAKE_SPACES FakePhysicsSpaces<Server, V, State, Body>

FAKE_TEMPLATE
void FAKE_SPACES::record(const char *p_name, std::initializer_list<Variant> p_args) const {
	add_call(log, std::is_same<Server, PhysicsServer>::value ? "3d" : "2d", p_name, p_args);
}

FAKE_TEMPLATE
RID FAKE_SPACES::make_rid(const char *p_kind) {
	FakePhysicsObject *object = memnew(FakePhysicsObject);
	object->kind = p_kind;
	return objects.create_rid(object);
}

FAKE_TEMPLATE
FakePhysicsObject *FAKE_SPACES::get_object(RID p_rid) const {
	return record_of(objects, p_rid);
}

FAKE_TEMPLATE
typename FAKE_SPACES::Space *FAKE_SPACES::get_space(RID p_space) const {
	return record_of(spaces, p_space);
}

// --- Shapes ---

FAKE_TEMPLATE
RID FAKE_SPACES::hand_shape_create(typename Server::ShapeType p_type) {
	RID rid = make_rid("shape");
	get_object(rid)->shape_type = p_type;
	return rid;
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_shape_set_data(RID p_shape, const Variant &p_data) {
	FakePhysicsObject *shape = get_object(p_shape);
	ERR_FAIL_COND(!shape);
	shape->data = p_data;
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_shape_set_custom_solver_bias(RID p_shape, real_t p_bias) {
	FakePhysicsObject *shape = get_object(p_shape);
	ERR_FAIL_COND(!shape);
	shape->bias = p_bias;
}

FAKE_TEMPLATE
typename Server::ShapeType FAKE_SPACES::hand_shape_get_type(RID p_shape) const {
	FakePhysicsObject *shape = get_object(p_shape);
	ERR_FAIL_COND_V(!shape, Server::SHAPE_CUSTOM);
	return typename Server::ShapeType(shape->shape_type);
}

FAKE_TEMPLATE
Variant FAKE_SPACES::hand_shape_get_data(RID p_shape) const {
	FakePhysicsObject *shape = get_object(p_shape);
	ERR_FAIL_COND_V(!shape, Variant());
	return shape->data;
}

FAKE_TEMPLATE
real_t FAKE_SPACES::hand_shape_get_custom_solver_bias(RID p_shape) const {
	FakePhysicsObject *shape = get_object(p_shape);
	ERR_FAIL_COND_V(!shape, 0);
	return shape->bias;
}

// --- Spaces ---

FAKE_TEMPLATE
RID FAKE_SPACES::hand_space_create() {
	calls.push_back("space_create");
	return spaces.create_rid(memnew(Space));
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_space_set_active(RID p_space, bool p_active) {
	calls.push_back("space_set_active");
	Space *space = get_space(p_space);
	ERR_FAIL_COND(!space);
	space->active = p_active;
}

FAKE_TEMPLATE
bool FAKE_SPACES::hand_space_is_active(RID p_space) const {
	Space *space = get_space(p_space);
	ERR_FAIL_COND_V(!space, false);
	return space->active;
}

FAKE_TEMPLATE
State *FAKE_SPACES::hand_space_get_direct_state(RID p_space) {
	return get_space(p_space) ? &direct_state : nullptr;
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_space_set_debug_contacts(RID p_space, int p_max_contacts) {
	calls.push_back("space_set_debug_contacts");
	Space *space = get_space(p_space);
	ERR_FAIL_COND(!space);
	space->debug_contacts = p_max_contacts;
}

FAKE_TEMPLATE
Vector<V> FAKE_SPACES::hand_space_get_contacts(RID p_space) const {
	Space *space = get_space(p_space);
	ERR_FAIL_COND_V(!space, Vector<V>());
	return space->contacts;
}

FAKE_TEMPLATE
int FAKE_SPACES::hand_space_get_contact_count(RID p_space) const {
	Space *space = get_space(p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->contact_count;
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_area_set_param(RID p_area, typename Server::AreaParameter p_param, const Variant &p_value) {
	// Only a space's own area keeps its parameters here.
	if (get_object(p_area)) {
		return;
	}
	Space *space = get_space(p_area);
	ERR_FAIL_COND(!space);
	space->area_params[p_param] = p_value;
}

// --- Bodies and the server ---

FAKE_TEMPLATE
Body *FAKE_SPACES::hand_body_get_direct_state(RID p_body) {
	FakePhysicsObject *body = get_object(p_body);
	return body && body->kind == "body" ? &body_state : nullptr;
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_free(RID p_rid) {
	calls.push_back("free");
	if (FakePhysicsObject *object = get_object(p_rid)) {
		objects.release_rid(p_rid);
		memdelete(object);
		return;
	}
	Space *space = get_space(p_rid);
	ERR_FAIL_COND(!space);
	spaces.release_rid(p_rid);
	memdelete(space);
}

FAKE_TEMPLATE
void FAKE_SPACES::hand_set_active(bool p_active) {
	calls.push_back(p_active ? "set_active true" : "set_active false");
}

FAKE_TEMPLATE
int FAKE_SPACES::hand_get_process_info(typename Server::ProcessInfo p_info) {
	return info[p_info];
}

FAKE_TEMPLATE
FAKE_SPACES::~FakePhysicsSpaces() {
	free_all(spaces);
	free_all(objects);
}

template class FakePhysicsSpaces<PhysicsServer, Vector3, FakeDirectSpaceState3D, FakeDirectBodyState3D>;
template class FakePhysicsSpaces<Physics2DServer, Vector2, FakeDirectSpaceState2D, FakeDirectBodyState2D>;

// --- 3D ---

bool FakePhysicsServer::hand_body_test_motion(RID p_body, const Transform &p_from, const Vector3 &p_motion, MotionResult *r_result) {
	if (test_motion_collides && r_result) {
		*r_result = test_motion_result;
	}
	return test_motion_collides;
}

void FakePhysicsServer::hand_init() {
	log_to(logger, "3d init");
}

void FakePhysicsServer::hand_step(float p_step) {
	log_to(logger, "3d step " + std::to_string(p_step));
}

void FakePhysicsServer::hand_sync() {
	log_to(logger, "3d sync");
}

void FakePhysicsServer::hand_flush_queries() {
	log_to(logger, "3d flush");
}

void FakePhysicsServer::hand_finish() {
	log_to(logger, "3d finish");
}

// --- 2D ---

bool FakePhysics2DServer::hand_body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, real_t p_margin, MotionResult *r_result) {
	if (test_motion_collides && r_result) {
		*r_result = test_motion_result;
	}
	return test_motion_collides;
}

void FakePhysics2DServer::hand_init() {
	log_to(logger, "2d init");
}

void FakePhysics2DServer::hand_step(float p_step) {
	log_to(logger, "2d step " + std::to_string(p_step));
}

void FakePhysics2DServer::hand_sync() {
	log_to(logger, "2d sync");
}

void FakePhysics2DServer::hand_flush_queries() {
	log_to(logger, "2d flush");
}

void FakePhysics2DServer::hand_end_sync() {
	log_to(logger, "2d end_sync");
}

void FakePhysics2DServer::hand_finish() {
	log_to(logger, "2d finish");
}

// --- The generated overrides: record, forward, answer ---

#include "support/fake_physics_bodies.gen.h"
