#include "core/math/a_star.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/script_language.h"

int AStar::get_available_point_id() const {
	if (points.empty()) {
		return 1;
	}
	return points.back()->key() + 1;
}

void AStar::add_point(int p_id, const Vector3 &p_pos, real_t p_weight_scale) {
	ERR_FAIL_COND(p_id < 0);
	ERR_FAIL_COND(p_weight_scale < 1);

	Map<int, Point *>::Element *E = points.find(p_id);
	if (E) {
		E->get()->position = p_pos;
		E->get()->weight_scale = p_weight_scale;
		return;
	}
	Point *pt = memnew(Point);
	pt->id = p_id;
	pt->position = p_pos;
	pt->weight_scale = p_weight_scale;
	points.insert(p_id, pt);
}

Vector3 AStar::get_point_position(int p_id) const {
	ERR_FAIL_COND_V(!points.has(p_id), Vector3());
	return points.find(p_id)->get()->position;
}

void AStar::set_point_position(int p_id, const Vector3 &p_pos) {
	ERR_FAIL_COND(!points.has(p_id));
	points.find(p_id)->get()->position = p_pos;
}

real_t AStar::get_point_weight_scale(int p_id) const {
	ERR_FAIL_COND_V(!points.has(p_id), 0);
	return points.find(p_id)->get()->weight_scale;
}

void AStar::set_point_weight_scale(int p_id, real_t p_weight_scale) {
	ERR_FAIL_COND(!points.has(p_id));
	ERR_FAIL_COND(p_weight_scale < 1);
	points.find(p_id)->get()->weight_scale = p_weight_scale;
}

// Drops every reference to the point: its occurrences in all connection
// lists, one-way ones included, and every segment naming its id.
void AStar::_forget_point(Point *p_point) {
	for (Map<int, Point *>::Element *E = points.front(); E; E = E->next()) {
		Vector<Point *> &connections = E->get()->connections;
		for (int i = connections.find(p_point); i >= 0; i = connections.find(p_point, i)) {
			connections.remove(i);
		}
	}
	for (Set<Segment>::Element *S = segments.front(); S;) {
		Set<Segment>::Element *next = S->next();
		if (S->get().low_id == p_point->id || S->get().high_id == p_point->id) {
			segments.erase(S);
		}
		S = next;
	}
}

void AStar::remove_point(int p_id) {
	ERR_FAIL_COND(!points.has(p_id));
	Point *p = points.find(p_id)->get();
	_forget_point(p);
	// Its open-list node, if any, unlinks itself.
	memdelete(p);
	points.erase(p_id);
}

bool AStar::has_point(int p_id) const {
	return points.has(p_id);
}

Array AStar::get_points() {
	Array point_list;
	for (const Map<int, Point *>::Element *E = points.front(); E; E = E->next()) {
		point_list.push_back(E->key());
	}
	return point_list;
}

PoolVector<int> AStar::get_point_connections(int p_id) {
	ERR_FAIL_COND_V(!points.has(p_id), PoolVector<int>());
	const Point *p = points.find(p_id)->get();
	PoolVector<int> point_list;
	for (int i = 0; i < p->connections.size(); i++) {
		point_list.push_back(p->connections[i]->id);
	}
	return point_list;
}

void AStar::connect_points(int p_id, int p_with_id, bool p_bidirectional) {
	ERR_FAIL_COND(!points.has(p_id));
	ERR_FAIL_COND(!points.has(p_with_id));
	ERR_FAIL_COND(p_id == p_with_id);

	Point *a = points.find(p_id)->get();
	Point *b = points.find(p_with_id)->get();
	a->connections.push_back(b);
	if (p_bidirectional) {
		b->connections.push_back(a);
	}
	Segment s(p_id, p_with_id);
	s.low_point = s.low_id == p_id ? a : b;
	s.high_point = s.low_id == p_id ? b : a;
	segments.insert(s);
}

void AStar::disconnect_points(int p_id, int p_with_id) {
	Segment s(p_id, p_with_id);
	ERR_FAIL_COND(!segments.has(s));
	segments.erase(s);
	// Segments only ever name existing points.
	Point *a = points.find(p_id)->get();
	Point *b = points.find(p_with_id)->get();
	a->connections.erase(b);
	b->connections.erase(a);
}

bool AStar::are_points_connected(int p_id, int p_with_id) const {
	return segments.has(Segment(p_id, p_with_id));
}

void AStar::clear() {
	for (Map<int, Point *>::Element *E = points.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	segments.clear();
	points.clear();
}

int AStar::get_closest_point(const Vector3 &p_point) const {
	int closest_id = -1;
	real_t closest_dist = 0;
	for (const Map<int, Point *>::Element *E = points.front(); E; E = E->next()) {
		real_t d = p_point.distance_squared_to(E->get()->position);
		if (closest_id < 0 || d < closest_dist) {
			closest_dist = d;
			closest_id = E->key();
		}
	}
	return closest_id;
}

static Vector3 closest_point_on_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 p = p_point - p_a;
	Vector3 n = p_b - p_a;
	real_t l = n.length();
	if (l < 1e-10) {
		return p_a;
	}
	n /= l;
	real_t d = n.dot(p);
	if (d <= 0.0) {
		return p_a;
	}
	if (d >= l) {
		return p_b;
	}
	return p_a + n * d;
}

Vector3 AStar::get_closest_position_in_segment(const Vector3 &p_point) const {
	bool found = false;
	real_t closest_dist = 0;
	Vector3 closest_point;
	for (const Set<Segment>::Element *E = segments.front(); E; E = E->next()) {
		const Segment &s = E->get();
		Vector3 p = closest_point_on_segment(p_point, s.low_point->position, s.high_point->position);
		real_t d = p_point.distance_squared_to(p);
		if (!found || d < closest_dist) {
			closest_point = p;
			closest_dist = d;
			found = true;
		}
	}
	return closest_point;
}

// --- Search ---

bool AStar::_solve(Point *p_begin, Point *p_end) {
	search_pass++;
	// New entries go to the front, so ties go to the newest.
	SelfList<Point>::List open_list;
	bool found_route = false;

	for (int i = 0; i < p_begin->connections.size(); i++) {
		Point *n = p_begin->connections[i];
		n->predecessor = p_begin;
		n->path_cost = _compute_cost(p_begin->id, n->id) * n->weight_scale;
		n->visited_pass = search_pass;
		open_list.add(&n->open_link);
		// The end is accepted when first reached.
		if (n == p_end) {
			found_route = true;
			break;
		}
	}

	while (!found_route && open_list.first()) {
		SelfList<Point> *least_cost_point = nullptr;
		real_t least_cost = 1e30;
		for (SelfList<Point> *E = open_list.first(); E; E = E->next()) {
			Point *p = E->self();
			real_t cost = p->path_cost + _estimate_cost(p->id, p_end->id);
			if (cost < least_cost) {
				least_cost_point = E;
				least_cost = cost;
			}
		}
		// Nothing below the bound (huge or not-a-number costs): no route.
		if (!least_cost_point) {
			break;
		}

		Point *p = least_cost_point->self();
		const int count = p->connections.size();
		for (int i = 0; i < count && i < p->connections.size(); i++) {
			Point *e = p->connections[i];
			real_t cost = _compute_cost(p->id, e->id) * e->weight_scale + p->path_cost;
			if (e->visited_pass == search_pass) {
				// Already reached; an expanded point is never reopened.
				if (e->path_cost > cost) {
					e->predecessor = p;
					e->path_cost = cost;
				}
				continue;
			}
			e->predecessor = p;
			e->path_cost = cost;
			e->visited_pass = search_pass;
			open_list.add(&e->open_link);
			if (e == p_end) {
				found_route = true;
				break;
			}
		}
		if (!found_route) {
			open_list.remove(least_cost_point);
		}
	}

	while (open_list.first()) {
		open_list.remove(open_list.first());
	}
	return found_route;
}

bool AStar::_walk_path(Point *p_begin, Point *p_end, Vector<Point *> &r_path) const {
	// Costs from a script may be negative and the links then circular.
	int count = 1;
	for (Point *p = p_end; p != p_begin; p = p->predecessor) {
		if (!p || count > points.size()) {
			return false;
		}
		count++;
	}
	r_path.resize(count);
	Point **path = r_path.ptrw();
	Point *p = p_end;
	for (int i = count - 1; i > 0; i--) {
		path[i] = p;
		p = p->predecessor;
	}
	path[0] = p_begin;
	return true;
}

Vector<AStar::Point *> AStar::_find_route(int p_from_id, int p_to_id) {
	Point *a = points.find(p_from_id)->get();
	Point *b = points.find(p_to_id)->get();
	Vector<Point *> route;
	if (a == b) {
		route.push_back(a);
	} else if (!_solve(a, b) || !_walk_path(a, b, route)) {
		route.clear();
	}
	return route;
}

PoolVector<Vector3> AStar::get_point_path(int p_from_id, int p_to_id) {
	ERR_FAIL_COND_V(!points.has(p_from_id), PoolVector<Vector3>());
	ERR_FAIL_COND_V(!points.has(p_to_id), PoolVector<Vector3>());

	Vector<Point *> route = _find_route(p_from_id, p_to_id);
	PoolVector<Vector3> path;
	if (path.resize(route.size()) != OK) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3>::Write w = path.write();
	for (int i = 0; i < route.size(); i++) {
		w[i] = route[i]->position;
	}
	return path;
}

PoolVector<int> AStar::get_id_path(int p_from_id, int p_to_id) {
	ERR_FAIL_COND_V(!points.has(p_from_id), PoolVector<int>());
	ERR_FAIL_COND_V(!points.has(p_to_id), PoolVector<int>());

	Vector<Point *> route = _find_route(p_from_id, p_to_id);
	PoolVector<int> path;
	if (path.resize(route.size()) != OK) {
		return PoolVector<int>();
	}
	PoolVector<int>::Write w = path.write();
	for (int i = 0; i < route.size(); i++) {
		w[i] = route[i]->id;
	}
	return path;
}

// --- Costs ---

// The script method's result as a cost; its call error is not reported,
// like any script callback called by name.
static real_t _script_cost(ScriptInstance *p_instance, const StringName &p_method, int p_from_id, int p_to_id) {
	Variant from = p_from_id;
	Variant to = p_to_id;
	const Variant *args[2] = { &from, &to };
	Variant::CallError ce;
	return p_instance->call(p_method, args, 2, ce);
}

real_t AStar::_estimate_cost(int p_from_id, int p_to_id) {
	ScriptInstance *si = get_script_instance();
	const CoreStringNames *sn = CoreStringNames::get_singleton();
	if (si && sn && si->has_method(sn->_estimate_cost)) {
		return _script_cost(si, sn->_estimate_cost, p_from_id, p_to_id);
	}
	return points.find(p_from_id)->get()->position.distance_to(points.find(p_to_id)->get()->position);
}

real_t AStar::_compute_cost(int p_from_id, int p_to_id) {
	ScriptInstance *si = get_script_instance();
	const CoreStringNames *sn = CoreStringNames::get_singleton();
	if (si && sn && si->has_method(sn->_compute_cost)) {
		return _script_cost(si, sn->_compute_cost, p_from_id, p_to_id);
	}
	return points.find(p_from_id)->get()->position.distance_to(points.find(p_to_id)->get()->position);
}

void AStar::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_available_point_id"), &AStar::get_available_point_id);
	ClassDB::bind_method(D_METHOD("add_point", "id", "position", "weight_scale"), &AStar::add_point, DEFVAL(1.0));
	ClassDB::bind_method(D_METHOD("get_point_position", "id"), &AStar::get_point_position);
	ClassDB::bind_method(D_METHOD("set_point_position", "id", "position"), &AStar::set_point_position);
	ClassDB::bind_method(D_METHOD("get_point_weight_scale", "id"), &AStar::get_point_weight_scale);
	ClassDB::bind_method(D_METHOD("set_point_weight_scale", "id", "weight_scale"), &AStar::set_point_weight_scale);
	ClassDB::bind_method(D_METHOD("remove_point", "id"), &AStar::remove_point);
	ClassDB::bind_method(D_METHOD("has_point", "id"), &AStar::has_point);
	ClassDB::bind_method(D_METHOD("get_points"), &AStar::get_points);
	ClassDB::bind_method(D_METHOD("get_point_connections", "id"), &AStar::get_point_connections);
	ClassDB::bind_method(D_METHOD("connect_points", "id", "to_id", "bidirectional"), &AStar::connect_points, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("disconnect_points", "id", "to_id"), &AStar::disconnect_points);
	ClassDB::bind_method(D_METHOD("are_points_connected", "id", "to_id"), &AStar::are_points_connected);
	ClassDB::bind_method(D_METHOD("clear"), &AStar::clear);
	ClassDB::bind_method(D_METHOD("get_closest_point", "to_position"), &AStar::get_closest_point);
	ClassDB::bind_method(D_METHOD("get_closest_position_in_segment", "to_position"), &AStar::get_closest_position_in_segment);
	ClassDB::bind_method(D_METHOD("get_point_path", "from_id", "to_id"), &AStar::get_point_path);
	ClassDB::bind_method(D_METHOD("get_id_path", "from_id", "to_id"), &AStar::get_id_path);
}

AStar::~AStar() {
	clear();
}
