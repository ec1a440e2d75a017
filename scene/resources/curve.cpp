#include "scene/resources/curve.h"

#include "core/class_db.h"

const char *Curve::SIGNAL_RANGE_CHANGED = "range_changed";

static const int ELEMS = 5;
// Points closer than this in x are one point.
static const real_t MIN_X_DISTANCE = 0.00001f;

// dy/dx of the straight line from p_from to p_to: infinite for the same x,
// not a number for the same position.
static real_t _slope(const Vector2 &p_from, const Vector2 &p_to) {
	Vector2 d = p_to - p_from;
	real_t length = d.length();
	if (length != 0) {
		d /= length;
	}
	return d.y / d.x;
}

Curve::Curve() {
}

void Curve::mark_dirty() {
	_baked_cache_dirty = true;
	emit_changed();
}

int Curve::add_point(Vector2 p_pos, real_t left_tangent, real_t right_tangent, TangentMode left_mode, TangentMode right_mode) {
	// NaN fails both comparisons and lands at 0.
	if (!(p_pos.x > 0)) {
		p_pos.x = 0;
	} else if (p_pos.x > 1) {
		p_pos.x = 1;
	}

	Point p;
	p.position = p_pos;
	p.left_tangent = left_tangent;
	p.right_tangent = right_tangent;
	p.left_mode = left_mode;
	p.right_mode = right_mode;

	int ret = -1;
	if (_points.size() == 0) {
		_points.push_back(p);
		ret = 0;
	} else if (_points.size() == 1) {
		if (p_pos.x - _points[0].position.x > 0) {
			_points.push_back(p);
			ret = 1;
		} else {
			_points.insert(0, p);
			ret = 0;
		}
	} else {
		int i = get_index(p_pos.x);
		if (i == 0 && p_pos.x < _points[0].position.x) {
			_points.insert(0, p);
			ret = 0;
		} else {
			ret = i + 1;
			_points.insert(ret, p);
		}
	}

	update_auto_tangents(ret);
	mark_dirty();
	return ret;
}

int Curve::get_index(real_t offset) const {
	int imin = 0;
	int imax = _points.size() - 1;
	while (imax - imin > 1) {
		int m = (imin + imax) / 2;
		real_t a = _points[m].position.x;
		real_t b = _points[m + 1].position.x;
		if (a < offset && b < offset) {
			imin = m;
		} else if (a > offset) {
			imax = m;
		} else {
			return m;
		}
	}
	if (offset > _points[imax].position.x) {
		return imax;
	}
	return imin;
}

void Curve::clean_dupes() {
	bool dirty = false;
	for (int i = 1; i < _points.size(); i++) {
		real_t diff = _points[i].position.x - _points[i - 1].position.x;
		if (diff <= MIN_X_DISTANCE) {
			_points.remove(i);
			i--;
			dirty = true;
		}
	}
	if (dirty) {
		mark_dirty();
	}
}

void Curve::set_point_left_tangent(int i, real_t tangent) {
	ERR_FAIL_INDEX(i, _points.size());
	_points[i].left_tangent = tangent;
	_points[i].left_mode = TANGENT_FREE;
	mark_dirty();
}

void Curve::set_point_right_tangent(int i, real_t tangent) {
	ERR_FAIL_INDEX(i, _points.size());
	_points[i].right_tangent = tangent;
	_points[i].right_mode = TANGENT_FREE;
	mark_dirty();
}

void Curve::set_point_left_mode(int i, TangentMode p_mode) {
	ERR_FAIL_INDEX(i, _points.size());
	_points[i].left_mode = p_mode;
	if (i > 0 && p_mode == TANGENT_LINEAR) {
		_points[i].left_tangent = _slope(_points[i].position, _points[i - 1].position);
	}
	mark_dirty();
}

void Curve::set_point_right_mode(int i, TangentMode p_mode) {
	ERR_FAIL_INDEX(i, _points.size());
	_points[i].right_mode = p_mode;
	if (i + 1 < _points.size() && p_mode == TANGENT_LINEAR) {
		_points[i].right_tangent = _slope(_points[i].position, _points[i + 1].position);
	}
	mark_dirty();
}

real_t Curve::get_point_left_tangent(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].left_tangent;
}

real_t Curve::get_point_right_tangent(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), 0);
	return _points[i].right_tangent;
}

Curve::TangentMode Curve::get_point_left_mode(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].left_mode;
}

Curve::TangentMode Curve::get_point_right_mode(int i) const {
	ERR_FAIL_INDEX_V(i, _points.size(), TANGENT_FREE);
	return _points[i].right_mode;
}

void Curve::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, _points.size());
	_points.remove(p_index);
	mark_dirty();
}

void Curve::clear_points() {
	_points.clear();
	mark_dirty();
}

void Curve::set_point_value(int p_index, real_t pos) {
	ERR_FAIL_INDEX(p_index, _points.size());
	_points[p_index].position.y = pos;
	update_auto_tangents(p_index);
	mark_dirty();
}

int Curve::set_point_offset(int p_index, float offset) {
	ERR_FAIL_INDEX_V(p_index, _points.size(), -1);
	Point p = _points[p_index];
	remove_point(p_index);
	int i = add_point(Vector2(offset, p.position.y));
	_points[i].left_tangent = p.left_tangent;
	_points[i].right_tangent = p.right_tangent;
	_points[i].left_mode = p.left_mode;
	_points[i].right_mode = p.right_mode;
	if (p_index != i) {
		update_auto_tangents(p_index);
	}
	update_auto_tangents(i);
	return i;
}

Vector2 Curve::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, _points.size(), Vector2(0, 0));
	return _points[p_index].position;
}

Curve::Point Curve::get_point(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, _points.size(), Point());
	return _points[p_index];
}

void Curve::update_auto_tangents(int i) {
	Point &p = _points[i];
	if (i > 0) {
		if (p.left_mode == TANGENT_LINEAR) {
			p.left_tangent = _slope(p.position, _points[i - 1].position);
		}
		if (_points[i - 1].right_mode == TANGENT_LINEAR) {
			_points[i - 1].right_tangent = _slope(p.position, _points[i - 1].position);
		}
	}
	if (i + 1 < _points.size()) {
		if (p.right_mode == TANGENT_LINEAR) {
			p.right_tangent = _slope(p.position, _points[i + 1].position);
		}
		if (_points[i + 1].left_mode == TANGENT_LINEAR) {
			_points[i + 1].left_tangent = _slope(p.position, _points[i + 1].position);
		}
	}
}

void Curve::set_min_value(float p_min) {
	// The other bound's current value limits this one.
	_min_value = MIN(p_min, _max_value - 0.01f);
	emit_signal(SIGNAL_RANGE_CHANGED);
}

void Curve::set_max_value(float p_max) {
	_max_value = MAX(p_max, _min_value + 0.01f);
	emit_signal(SIGNAL_RANGE_CHANGED);
}

real_t Curve::interpolate(real_t offset) const {
	if (_points.size() == 0) {
		return 0;
	}
	if (_points.size() == 1) {
		return _points[0].position.y;
	}
	int i = get_index(offset);
	if (i == _points.size() - 1) {
		return _points[i].position.y;
	}
	real_t local = offset - _points[i].position.x;
	if (i == 0 && local <= 0) {
		return _points[0].position.y;
	}
	return interpolate_local_nocheck(i, local);
}

real_t Curve::interpolate_local_nocheck(int p_index, real_t local_offset) const {
	const Point &a = _points[p_index];
	const Point &b = _points[p_index + 1];

	real_t d = b.position.x - a.position.x;
	if (Math::abs(d) <= MIN_X_DISTANCE) {
		return b.position.y;
	}
	real_t t = local_offset / d;
	// The inner control values lie a third of the way along each tangent.
	real_t h = d * 0.33333334f;
	real_t yac = a.position.y + a.right_tangent * h;
	real_t ybc = b.position.y - b.left_tangent * h;

	real_t s = 1.0f - t;
	return s * s * s * a.position.y + 3 * s * s * t * yac + 3 * s * t * t * ybc + t * t * t * b.position.y;
}

Array Curve::get_data() const {
	Array output;
	output.resize(_points.size() * ELEMS);
	for (int j = 0; j < _points.size(); j++) {
		const Point p = _points[j];
		int i = j * ELEMS;
		output[i] = p.position;
		output[i + 1] = p.left_tangent;
		output[i + 2] = p.right_tangent;
		output[i + 3] = int(p.left_mode);
		output[i + 4] = int(p.right_mode);
	}
	return output;
}

void Curve::set_data(Array input) {
	ERR_FAIL_COND(input.size() % ELEMS != 0);

	// Every group is checked before the points are replaced, so a refused
	// array leaves the curve as it was.
	for (int i = 0; i < input.size(); i += ELEMS) {
		ERR_FAIL_COND(input[i].get_type() != Variant::VECTOR2);
		ERR_FAIL_COND(!input[i + 1].is_num());
		ERR_FAIL_COND(input[i + 2].get_type() != Variant::REAL);
		ERR_FAIL_COND(input[i + 3].get_type() != Variant::INT);
		int left_mode = input[i + 3];
		ERR_FAIL_COND(left_mode < 0 || left_mode >= TANGENT_MODE_COUNT);
		ERR_FAIL_COND(input[i + 4].get_type() != Variant::INT);
		int right_mode = input[i + 4];
		ERR_FAIL_COND(right_mode < 0 || right_mode >= TANGENT_MODE_COUNT);
	}

	_points.resize(input.size() / ELEMS);
	for (int j = 0; j < _points.size(); j++) {
		Point &p = _points[j];
		int i = j * ELEMS;
		p.position = input[i];
		p.left_tangent = input[i + 1];
		p.right_tangent = input[i + 2];
		p.left_mode = TangentMode(int(input[i + 3]));
		p.right_mode = TangentMode(int(input[i + 4]));
	}
	mark_dirty();
}

void Curve::bake() {
	_baked_cache.clear();
	_baked_cache.resize(_bake_resolution);

	for (int i = 1; i < _bake_resolution - 1; i++) {
		real_t x = i / static_cast<real_t>(_bake_resolution);
		_baked_cache[i] = interpolate(x);
	}

	if (_points.size() != 0) {
		_baked_cache[0] = _points[0].position.y;
		_baked_cache[_baked_cache.size() - 1] = _points[_points.size() - 1].position.y;
	} else {
		// Nothing to take the ends from: they read as the empty curve, 0.
		_baked_cache[0] = 0;
		_baked_cache[_baked_cache.size() - 1] = 0;
	}
	_baked_cache_dirty = false;
}

void Curve::set_bake_resolution(int p_resolution) {
	ERR_FAIL_COND(p_resolution < 1);
	ERR_FAIL_COND(p_resolution > 1000);
	_bake_resolution = p_resolution;
	_baked_cache_dirty = true;
}

real_t Curve::interpolate_baked(real_t offset) {
	if (_baked_cache_dirty) {
		bake();
	}

	if (_baked_cache.size() == 0) {
		if (_points.size() == 0) {
			return 0;
		}
		return _points[0].position.y;
	}
	if (_baked_cache.size() == 1) {
		return _baked_cache[0];
	}

	real_t fi = offset * _baked_cache.size();
	real_t fl = Math::floor(fi);
	// Compared as a float first: a huge or NaN offset must not reach int.
	if (!(fl >= 0)) {
		fl = 0;
		fi = 0;
	} else if (fl >= _baked_cache.size()) {
		return _baked_cache[_baked_cache.size() - 1];
	}
	int i = int(fl);

	if (i + 1 < _baked_cache.size()) {
		real_t t = fi - i;
		return Math::lerp(_baked_cache[i], _baked_cache[i + 1], t);
	}
	return _baked_cache[_baked_cache.size() - 1];
}

void Curve::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_point", "position", "left_tangent", "right_tangent", "left_mode", "right_mode"), &Curve::add_point, DEFVAL(0), DEFVAL(0), DEFVAL(TANGENT_FREE), DEFVAL(TANGENT_FREE));
	ClassDB::bind_method(D_METHOD("remove_point", "index"), &Curve::remove_point);
	ClassDB::bind_method(D_METHOD("clear_points"), &Curve::clear_points);
	ClassDB::bind_method(D_METHOD("get_point_position", "index"), &Curve::get_point_position);
	ClassDB::bind_method(D_METHOD("set_point_value", "index", "y"), &Curve::set_point_value);
	ClassDB::bind_method(D_METHOD("set_point_offset", "index", "offset"), &Curve::set_point_offset);
	ClassDB::bind_method(D_METHOD("interpolate", "offset"), &Curve::interpolate);
	ClassDB::bind_method(D_METHOD("interpolate_baked", "offset"), &Curve::interpolate_baked);
	ClassDB::bind_method(D_METHOD("get_point_left_tangent", "index"), &Curve::get_point_left_tangent);
	ClassDB::bind_method(D_METHOD("get_point_right_tangent", "index"), &Curve::get_point_right_tangent);
	ClassDB::bind_method(D_METHOD("get_point_left_mode", "index"), &Curve::get_point_left_mode);
	ClassDB::bind_method(D_METHOD("get_point_right_mode", "index"), &Curve::get_point_right_mode);
	ClassDB::bind_method(D_METHOD("set_point_left_tangent", "index", "tangent"), &Curve::set_point_left_tangent);
	ClassDB::bind_method(D_METHOD("set_point_right_tangent", "index", "tangent"), &Curve::set_point_right_tangent);
	ClassDB::bind_method(D_METHOD("set_point_left_mode", "index", "mode"), &Curve::set_point_left_mode);
	ClassDB::bind_method(D_METHOD("set_point_right_mode", "index", "mode"), &Curve::set_point_right_mode);
	ClassDB::bind_method(D_METHOD("get_min_value"), &Curve::get_min_value);
	ClassDB::bind_method(D_METHOD("set_min_value", "min"), &Curve::set_min_value);
	ClassDB::bind_method(D_METHOD("get_max_value"), &Curve::get_max_value);
	ClassDB::bind_method(D_METHOD("set_max_value", "max"), &Curve::set_max_value);
	ClassDB::bind_method(D_METHOD("clean_dupes"), &Curve::clean_dupes);
	ClassDB::bind_method(D_METHOD("bake"), &Curve::bake);
	ClassDB::bind_method(D_METHOD("get_bake_resolution"), &Curve::get_bake_resolution);
	ClassDB::bind_method(D_METHOD("set_bake_resolution", "resolution"), &Curve::set_bake_resolution);
	ClassDB::bind_method(D_METHOD("_get_data"), &Curve::get_data);
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &Curve::set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_min_value", "get_min_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value", PROPERTY_HINT_RANGE, "-1024,1024,0.01"), "set_max_value", "get_max_value");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_resolution", PROPERTY_HINT_RANGE, "1,1000,1"), "set_bake_resolution", "get_bake_resolution");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");

	ADD_SIGNAL(MethodInfo(SIGNAL_RANGE_CHANGED));

	BIND_ENUM_CONSTANT(TANGENT_FREE);
	BIND_ENUM_CONSTANT(TANGENT_LINEAR);
	BIND_ENUM_CONSTANT(TANGENT_MODE_COUNT);
}
