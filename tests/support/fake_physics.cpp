#include "support/fake_physics.h"

#include "core/error_macros.h"

#include <string>

FakePhysicsLogger FakePhysicsServer::logger = nullptr;
FakePhysicsLogger FakePhysics2DServer::logger = nullptr;

namespace {

void log_to(FakePhysicsLogger p_logger, const std::string &p_line) {
	if (p_logger) {
		p_logger(p_line);
	}
}

// The space behind p_rid, for the const queries.
template <class S>
S *space_of(const RID_Owner<S> &p_owner, RID p_rid) {
	RID_Owner<S> &owner = const_cast<RID_Owner<S> &>(p_owner);
	return owner.owns_rid(p_rid) ? owner.getornull(p_rid) : nullptr;
}

template <class S>
void free_spaces(RID_Owner<S> &p_owner) {
	List<RID> owned;
	p_owner.get_owned_list(&owned);
	for (const List<RID>::Element *e = owned.front(); e; e = e->next()) {
		S *space = p_owner.getornull(e->get());
		p_owner.release_rid(e->get());
		memdelete(space);
	}
}

} // namespace

// --- Spaces ---

template <class Server, class V, class State>
RID FakePhysicsSpaces<Server, V, State>::space_create() {
	calls.push_back("space_create");
	return spaces.create_rid(memnew(Space));
}

template <class Server, class V, class State>
void FakePhysicsSpaces<Server, V, State>::space_set_active(RID p_space, bool p_active) {
	calls.push_back("space_set_active");
	Space *space = get_space(p_space);
	ERR_FAIL_COND(!space);
	space->active = p_active;
}

template <class Server, class V, class State>
State *FakePhysicsSpaces<Server, V, State>::space_get_direct_state(RID p_space) {
	return get_space(p_space) ? &direct_state : nullptr;
}

template <class Server, class V, class State>
void FakePhysicsSpaces<Server, V, State>::space_set_debug_contacts(RID p_space, int p_max_contacts) {
	calls.push_back("space_set_debug_contacts");
	Space *space = get_space(p_space);
	ERR_FAIL_COND(!space);
	space->debug_contacts = p_max_contacts;
}

template <class Server, class V, class State>
Vector<V> FakePhysicsSpaces<Server, V, State>::space_get_contacts(RID p_space) const {
	Space *space = space_of(spaces, p_space);
	ERR_FAIL_COND_V(!space, Vector<V>());
	return space->contacts;
}

template <class Server, class V, class State>
int FakePhysicsSpaces<Server, V, State>::space_get_contact_count(RID p_space) const {
	Space *space = space_of(spaces, p_space);
	ERR_FAIL_COND_V(!space, 0);
	return space->contact_count;
}

template <class Server, class V, class State>
void FakePhysicsSpaces<Server, V, State>::area_set_param(RID p_area, typename Server::AreaParameter p_param, const Variant &p_value) {
	Space *space = get_space(p_area);
	ERR_FAIL_COND(!space);
	space->area_params[p_param] = p_value;
}

template <class Server, class V, class State>
void FakePhysicsSpaces<Server, V, State>::free(RID p_rid) {
	calls.push_back("free");
	Space *space = get_space(p_rid);
	ERR_FAIL_COND(!space);
	spaces.release_rid(p_rid);
	memdelete(space);
}

template <class Server, class V, class State>
FakePhysicsSpaces<Server, V, State>::~FakePhysicsSpaces() {
	free_spaces(spaces);
}

template class FakePhysicsSpaces<PhysicsServer, Vector3, FakeDirectSpaceState3D>;
template class FakePhysicsSpaces<Physics2DServer, Vector2, FakeDirectSpaceState2D>;

// --- 3D ---

void FakePhysicsServer::init() {
	log_to(logger, "3d init");
}

void FakePhysicsServer::step(float p_step) {
	log_to(logger, "3d step " + std::to_string(p_step));
}

void FakePhysicsServer::sync() {
	log_to(logger, "3d sync");
}

void FakePhysicsServer::flush_queries() {
	log_to(logger, "3d flush");
}

void FakePhysicsServer::finish() {
	log_to(logger, "3d finish");
}

// --- 2D ---

void FakePhysics2DServer::init() {
	log_to(logger, "2d init");
}

void FakePhysics2DServer::step(float p_step) {
	log_to(logger, "2d step " + std::to_string(p_step));
}

void FakePhysics2DServer::sync() {
	log_to(logger, "2d sync");
}

void FakePhysics2DServer::flush_queries() {
	log_to(logger, "2d flush");
}

void FakePhysics2DServer::end_sync() {
	log_to(logger, "2d end_sync");
}

void FakePhysics2DServer::finish() {
	log_to(logger, "2d finish");
}

