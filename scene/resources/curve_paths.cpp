#include "scene/resources/curve.h"

#include "core/class_db.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/math_funcs.h"

#include <cmath>

// Curve2D and Curve3D share one design over Vector2 and Vector3: the
// helpers below are written once for both.

namespace {

template <class V>
V _bezier(float t, const V &p_start, const V &p_control_1, const V &p_control_2, const V &p_end) {
	float omt = 1 - t;
	float omt2 = omt * omt;
	float omt3 = omt2 * omt;
	float t2 = t * t;
	float t3 = t2 * t;
	return p_start * omt3 + p_control_1 * (omt2 * t * 3) + p_control_2 * (omt * t2 * 3) + p_end * t3;
}

// A baked point with the segment and parameter it was found at (the 3D
// tilt is taken from them).
template <class V>
struct BakedPoint {
	V pos;
	int segment = 0;
	float t = 0;
};

Vector2 _lerp(const Vector2 &p_a, const Vector2 &p_b, float p_t) {
	return p_a.linear_interpolate(p_b, p_t);
}
Vector3 _lerp(const Vector3 &p_a, const Vector3 &p_b, float p_t) {
	return p_a.linear_interpolate(p_b, p_t);
}
float _lerp(float p_a, float p_b, float p_t) {
	return p_a + (p_b - p_a) * p_t;
}
Vector2 _cubic(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_pre, const Vector2 &p_post, float p_t) {
	return p_a.cubic_interpolate(p_b, p_pre, p_post, p_t);
}
Vector3 _cubic(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_pre, const Vector3 &p_post, float p_t) {
	return p_a.cubic_interpolate(p_b, p_pre, p_post, p_t);
}
// Tilts are only ever sampled linearly.
float _cubic(float p_a, float p_b, float, float, float p_t) {
	return _lerp(p_a, p_b, p_t);
}

bool _interval_usable(float p_interval) {
	return p_interval > 0 && !Math::is_inf(p_interval);
}

// Walks the segments placing a point each time the path gets farther than
// p_interval from the last one placed; gives the baked length. The last
// curve point is left to the caller. p_seg(i, t) evaluates segment i.
//
// Bound: every point placed moves the parameter on by at least 1/2048 of
// the step it searched (0.1, or what is left to 1), and a segment whose
// parameter can no longer move in floats ends there, so a segment places at
// most some 50000 points whatever the interval and the coordinates.
template <class V, class Seg>
float _bake_walk(int p_pc, float p_interval, const V &p_first, const V &p_end, const Seg &p_seg, List<BakedPoint<V>> &r_points) {
	BakedPoint<V> first;
	first.pos = p_first;
	r_points.push_back(first);
	V last = p_first;

	for (int i = 0; i < p_pc - 1; i++) {
		float p = 0;
		float np = 0.1f;
		while (true) {
			V npp = p_seg(i, np);
			if (last.distance_to(npp) > p_interval) {
				// Pin the crossing of the interval by bisection.
				float lo = p;
				float hi = np;
				float mid = lo + (hi - lo) * 0.5f;
				for (int j = 0; j < 10; j++) {
					npp = p_seg(i, mid);
					if (last.distance_to(npp) > p_interval) {
						hi = mid;
					} else {
						lo = mid;
					}
					mid = lo + (hi - lo) * 0.5f;
				}
				BakedPoint<V> bp;
				bp.pos = npp;
				bp.segment = i;
				bp.t = mid;
				r_points.push_back(bp);
				last = npp;
				if (!(mid > p)) {
					// Too close to the end for the parameter to move.
					break;
				}
				np = mid;
			}
			if (np >= 1) {
				break;
			}
			p = np;
			np = np > 0.9f ? 1.0f : np + 0.1f;
		}
	}
	return (r_points.size() - 1) * p_interval + last.distance_to(p_end);
}

// The point p_offset along baked points p_r (p_pc of them, p_pc >= 2) with
// the baked length p_length; p_offset is inside [0, p_length).
template <class V>
V _sample_baked(const V *p_r, int p_pc, float p_interval, float p_length, float p_offset, bool p_cubic) {
	int idx = 0;
	float frac = 0;
	if (!_interval_usable(p_interval)) {
		// Only the end points were baked.
		idx = 0;
		p_pc = 2;
		frac = p_offset / p_length;
	} else {
		float fidx = Math::floor(p_offset / p_interval);
		if (fidx >= p_pc - 1) {
			return p_r[p_pc - 1];
		}
		idx = int(fidx);
		float divisor = p_interval;
		if (idx == p_pc - 2) {
			// The last step is shorter than the interval.
			divisor = p_length - (p_pc - 2) * p_interval;
		}
		frac = divisor > 0 ? std::fmod(p_offset, p_interval) / divisor : 0;
	}

	const V &a = p_r[idx];
	const V &b = p_r[idx + 1];
	if (!p_cubic) {
		return _lerp(a, b, frac);
	}
	const V &pre = idx > 0 ? p_r[idx - 1] : a;
	const V &post = idx < p_pc - 2 ? p_r[idx + 2] : b;
	return _cubic(a, b, pre, post, frac);
}

template <class V>
void _bake_segment(Map<float, V> &r_bake, float p_begin, float p_end, const V &p_a, const V &p_out, const V &p_b, const V &p_in, int p_depth, int p_max_depth, float p_tol) {
	float mp = p_begin + (p_end - p_begin) * 0.5f;
	V beg = _bezier(p_begin, p_a, p_a + p_out, p_b + p_in, p_b);
	V mid = _bezier(mp, p_a, p_a + p_out, p_b + p_in, p_b);
	V end = _bezier(p_end, p_a, p_a + p_out, p_b + p_in, p_b);

	V na = (mid - beg).normalized();
	V nb = (end - mid).normalized();
	float dp = na.dot(nb);
	if (dp < Math::cos(p_tol * 0.017453292519943295)) {
		r_bake[mp] = mid;
	}
	if (p_depth < p_max_depth) {
		_bake_segment(r_bake, p_begin, mp, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
		_bake_segment(r_bake, mp, p_end, p_a, p_out, p_b, p_in, p_depth + 1, p_max_depth, p_tol);
	}
}

} // namespace

// --- Curve2D ---

Curve2D::Curve2D() {
}

void Curve2D::add_point(const Vector2 &p_pos, const Vector2 &p_in, const Vector2 &p_out, int p_atpos) {
	Point n;
	n.pos = p_pos;
	n.in = p_in;
	n.out = p_out;
	if (p_atpos >= 0 && p_atpos < points.size()) {
		points.insert(p_atpos, n);
	} else {
		points.push_back(n);
	}
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::set_point_position(int p_index, const Vector2 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].pos = p_pos;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].pos;
}

void Curve2D::set_point_in(int p_index, const Vector2 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].in = p_in;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].in;
}

void Curve2D::set_point_out(int p_index, const Vector2 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].out = p_out;
	baked_cache_dirty = true;
	emit_changed();
}

Vector2 Curve2D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector2());
	return points[p_index].out;
}

void Curve2D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::clear_points() {
	if (!points.empty()) {
		points.clear();
		baked_cache_dirty = true;
		emit_changed();
	}
}

Vector2 Curve2D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	ERR_FAIL_COND_V(pc == 0, Vector2());
	if (p_index >= pc - 1) {
		return points[pc - 1].pos;
	} else if (p_index < 0) {
		return points[0].pos;
	}
	Vector2 p0 = points[p_index].pos;
	Vector2 p1 = p0 + points[p_index].out;
	Vector2 p3 = points[p_index + 1].pos;
	Vector2 p2 = p3 + points[p_index + 1].in;
	return _bezier(p_offset, p0, p1, p2, p3);
}

Vector2 Curve2D::interpolatef(real_t p_findex) const {
	// Not-a-number reads as 0, so the cast below stays defined.
	if (!(p_findex >= 0)) {
		p_findex = 0;
	} else if (p_findex >= points.size()) {
		p_findex = points.size();
	}
	return interpolate(int(p_findex), std::fmod(p_findex, 1.0f));
}

void Curve2D::set_bake_interval(float p_tolerance) {
	bake_interval = p_tolerance;
	baked_cache_dirty = true;
	emit_changed();
}

void Curve2D::_bake() const {
	if (!baked_cache_dirty) {
		return;
	}
	baked_max_ofs = 0;
	baked_cache_dirty = false;

	int pc = points.size();
	if (pc == 0) {
		baked_point_cache.resize(0);
		return;
	}
	if (pc == 1) {
		baked_point_cache.resize(1);
		baked_point_cache.set(0, points[0].pos);
		return;
	}

	const Vector2 first = points[0].pos;
	const Vector2 end = points[pc - 1].pos;
	if (!_interval_usable(bake_interval)) {
		ERR_PRINT("Bake interval must be a positive finite number: only the end points are baked.");
		baked_point_cache.resize(2);
		baked_point_cache.set(0, first);
		baked_point_cache.set(1, end);
		baked_max_ofs = first.distance_to(end);
		return;
	}

	List<BakedPoint<Vector2>> pointlist;
	baked_max_ofs = _bake_walk(pc, bake_interval, first, end, [this](int i, float t) {
		return interpolate(i, t);
	},
			pointlist);

	if (baked_point_cache.resize(pointlist.size() + 1) != OK) {
		baked_max_ofs = 0;
		return;
	}
	PoolVector2Array::Write w = baked_point_cache.write();
	Vector2 *out = w.ptr();
	if (!out) {
		return;
	}
	int idx = 0;
	for (const typename List<BakedPoint<Vector2>>::Element *E = pointlist.front(); E; E = E->next()) {
		out[idx++] = E->get().pos;
	}
	out[idx] = end;
}

float Curve2D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector2 Curve2D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	int pc = baked_point_cache.size();
	if (pc == 0) {
		ERR_EXPLAIN("No points in Curve2D");
	}
	ERR_FAIL_COND_V(pc == 0, Vector2());

	PoolVector2Array::Read r = baked_point_cache.read();
	if (pc == 1 || p_offset < 0) {
		return r[0];
	}
	// Not-a-number offsets land at the end as well.
	if (!(p_offset < baked_max_ofs)) {
		return r[pc - 1];
	}
	return _sample_baked(r.ptr(), pc, bake_interval, baked_max_ofs, p_offset, p_cubic);
}

PoolVector2Array Curve2D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

PoolVector2Array Curve2D::tessellate(int p_max_stages, float p_tolerance) const {
	PoolVector2Array tess;
	if (points.size() == 0) {
		return tess;
	}
	Vector<Map<float, Vector2>> midpoints;
	midpoints.resize(points.size() - 1);
	int pc = 1;
	for (int i = 0; i < points.size() - 1; i++) {
		_bake_segment(midpoints[i], 0, 1, points[i].pos, points[i].out, points[i + 1].pos, points[i + 1].in, 0, p_max_stages, p_tolerance);
		pc += midpoints[i].size() + 1;
	}

	tess.resize(pc);
	PoolVector2Array::Write bpw = tess.write();
	if (!bpw.ptr()) {
		return PoolVector2Array();
	}
	bpw[0] = points[0].pos;
	int pidx = 0;
	for (int i = 0; i < points.size() - 1; i++) {
		for (const Map<float, Vector2>::Element *E = midpoints[i].front(); E; E = E->next()) {
			pidx++;
			bpw[pidx] = E->get();
		}
		pidx++;
		bpw[pidx] = points[i + 1].pos;
	}
	return tess;
}

Dictionary Curve2D::_get_data() const {
	Dictionary dc;
	PoolVector2Array d;
	d.resize(points.size() * 3);
	for (int i = 0; i < points.size(); i++) {
		d.set(i * 3 + 0, points[i].in);
		d.set(i * 3 + 1, points[i].out);
		d.set(i * 3 + 2, points[i].pos);
	}
	dc["points"] = d;
	return dc;
}

void Curve2D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));

	PoolVector2Array rp = p_data["points"];
	int pc = rp.size();
	ERR_FAIL_COND(pc % 3 != 0);
	points.resize(pc / 3);
	PoolVector2Array::Read r = rp.read();
	for (int i = 0; i < points.size(); i++) {
		points[i].in = r[i * 3 + 0];
		points[i].out = r[i * 3 + 1];
		points[i].pos = r[i * 3 + 2];
	}
	baked_cache_dirty = true;
}

void Curve2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_point_count"), &Curve2D::get_point_count);
	ClassDB::bind_method(D_METHOD("add_point", "position", "in", "out", "at_position"), &Curve2D::add_point, DEFVAL(Vector2()), DEFVAL(Vector2()), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("set_point_position", "idx", "position"), &Curve2D::set_point_position);
	ClassDB::bind_method(D_METHOD("get_point_position", "idx"), &Curve2D::get_point_position);
	ClassDB::bind_method(D_METHOD("set_point_in", "idx", "position"), &Curve2D::set_point_in);
	ClassDB::bind_method(D_METHOD("get_point_in", "idx"), &Curve2D::get_point_in);
	ClassDB::bind_method(D_METHOD("set_point_out", "idx", "position"), &Curve2D::set_point_out);
	ClassDB::bind_method(D_METHOD("get_point_out", "idx"), &Curve2D::get_point_out);
	ClassDB::bind_method(D_METHOD("remove_point", "idx"), &Curve2D::remove_point);
	ClassDB::bind_method(D_METHOD("clear_points"), &Curve2D::clear_points);
	ClassDB::bind_method(D_METHOD("interpolate", "idx", "t"), &Curve2D::interpolate);
	ClassDB::bind_method(D_METHOD("interpolatef", "fofs"), &Curve2D::interpolatef);
	ClassDB::bind_method(D_METHOD("set_bake_interval", "distance"), &Curve2D::set_bake_interval);
	ClassDB::bind_method(D_METHOD("get_bake_interval"), &Curve2D::get_bake_interval);
	ClassDB::bind_method(D_METHOD("get_baked_length"), &Curve2D::get_baked_length);
	ClassDB::bind_method(D_METHOD("interpolate_baked", "offset", "cubic"), &Curve2D::interpolate_baked, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_baked_points"), &Curve2D::get_baked_points);
	ClassDB::bind_method(D_METHOD("tessellate", "max_stages", "tolerance_degrees"), &Curve2D::tessellate, DEFVAL(5), DEFVAL(4));
	ClassDB::bind_method(D_METHOD("_get_data"), &Curve2D::_get_data);
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &Curve2D::_set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}

// --- Curve3D ---

Curve3D::Curve3D() {
}

void Curve3D::add_point(const Vector3 &p_pos, const Vector3 &p_in, const Vector3 &p_out, int p_atpos) {
	Point n;
	n.pos = p_pos;
	n.in = p_in;
	n.out = p_out;
	if (p_atpos >= 0 && p_atpos < points.size()) {
		points.insert(p_atpos, n);
	} else {
		points.push_back(n);
	}
	baked_cache_dirty = true;
	emit_changed();
}

void Curve3D::set_point_position(int p_index, const Vector3 &p_pos) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].pos = p_pos;
	baked_cache_dirty = true;
	emit_changed();
}

Vector3 Curve3D::get_point_position(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].pos;
}

void Curve3D::set_point_tilt(int p_index, float p_tilt) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].tilt = p_tilt;
	baked_cache_dirty = true;
	emit_changed();
}

float Curve3D::get_point_tilt(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), 0);
	return points[p_index].tilt;
}

void Curve3D::set_point_in(int p_index, const Vector3 &p_in) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].in = p_in;
	baked_cache_dirty = true;
	emit_changed();
}

Vector3 Curve3D::get_point_in(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].in;
}

void Curve3D::set_point_out(int p_index, const Vector3 &p_out) {
	ERR_FAIL_INDEX(p_index, points.size());
	points[p_index].out = p_out;
	baked_cache_dirty = true;
	emit_changed();
}

Vector3 Curve3D::get_point_out(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, points.size(), Vector3());
	return points[p_index].out;
}

void Curve3D::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	points.remove(p_index);
	baked_cache_dirty = true;
	emit_changed();
}

void Curve3D::clear_points() {
	if (!points.empty()) {
		points.clear();
		baked_cache_dirty = true;
		emit_changed();
	}
}

Vector3 Curve3D::interpolate(int p_index, float p_offset) const {
	int pc = points.size();
	ERR_FAIL_COND_V(pc == 0, Vector3());
	if (p_index >= pc - 1) {
		return points[pc - 1].pos;
	} else if (p_index < 0) {
		return points[0].pos;
	}
	Vector3 p0 = points[p_index].pos;
	Vector3 p1 = p0 + points[p_index].out;
	Vector3 p3 = points[p_index + 1].pos;
	Vector3 p2 = p3 + points[p_index + 1].in;
	return _bezier(p_offset, p0, p1, p2, p3);
}

Vector3 Curve3D::interpolatef(real_t p_findex) const {
	if (!(p_findex >= 0)) {
		p_findex = 0;
	} else if (p_findex >= points.size()) {
		p_findex = points.size();
	}
	return interpolate(int(p_findex), std::fmod(p_findex, 1.0f));
}

void Curve3D::set_bake_interval(float p_tolerance) {
	bake_interval = p_tolerance;
	baked_cache_dirty = true;
	emit_changed();
}

void Curve3D::_bake() const {
	if (!baked_cache_dirty) {
		return;
	}
	baked_max_ofs = 0;
	baked_cache_dirty = false;

	int pc = points.size();
	if (pc == 0) {
		baked_point_cache.resize(0);
		baked_tilt_cache.resize(0);
		return;
	}
	if (pc == 1) {
		baked_point_cache.resize(1);
		baked_point_cache.set(0, points[0].pos);
		baked_tilt_cache.resize(1);
		baked_tilt_cache.set(0, points[0].tilt);
		return;
	}

	const Point &first = points[0];
	const Point &end = points[pc - 1];
	if (!_interval_usable(bake_interval)) {
		ERR_PRINT("Bake interval must be a positive finite number: only the end points are baked.");
		baked_point_cache.resize(2);
		baked_point_cache.set(0, first.pos);
		baked_point_cache.set(1, end.pos);
		baked_tilt_cache.resize(2);
		baked_tilt_cache.set(0, first.tilt);
		baked_tilt_cache.set(1, end.tilt);
		baked_max_ofs = first.pos.distance_to(end.pos);
		return;
	}

	List<BakedPoint<Vector3>> pointlist;
	baked_max_ofs = _bake_walk(pc, bake_interval, first.pos, end.pos, [this](int i, float t) {
		return interpolate(i, t);
	},
			pointlist);

	int count = pointlist.size() + 1;
	if (baked_point_cache.resize(count) != OK || baked_tilt_cache.resize(count) != OK) {
		baked_point_cache.resize(0);
		baked_tilt_cache.resize(0);
		baked_max_ofs = 0;
		return;
	}
	PoolVector3Array::Write w = baked_point_cache.write();
	PoolRealArray::Write wt = baked_tilt_cache.write();
	Vector3 *out = w.ptr();
	float *out_tilt = wt.ptr();
	if (!out || !out_tilt) {
		return;
	}
	int idx = 0;
	for (const typename List<BakedPoint<Vector3>>::Element *E = pointlist.front(); E; E = E->next()) {
		const BakedPoint<Vector3> &bp = E->get();
		out[idx] = bp.pos;
		if (idx == 0) {
			out_tilt[idx] = first.tilt;
		} else {
			float t0 = points[bp.segment].tilt;
			float t1 = points[bp.segment + 1].tilt;
			out_tilt[idx] = t0 + (t1 - t0) * bp.t;
		}
		idx++;
	}
	out[idx] = end.pos;
	out_tilt[idx] = end.tilt;
}

float Curve3D::get_baked_length() const {
	_bake();
	return baked_max_ofs;
}

Vector3 Curve3D::interpolate_baked(float p_offset, bool p_cubic) const {
	_bake();
	int pc = baked_point_cache.size();
	if (pc == 0) {
		ERR_EXPLAIN("No points in Curve3D");
	}
	ERR_FAIL_COND_V(pc == 0, Vector3());

	PoolVector3Array::Read r = baked_point_cache.read();
	if (pc == 1 || p_offset < 0) {
		return r[0];
	}
	if (!(p_offset < baked_max_ofs)) {
		return r[pc - 1];
	}
	return _sample_baked(r.ptr(), pc, bake_interval, baked_max_ofs, p_offset, p_cubic);
}

float Curve3D::interpolate_baked_tilt(float p_offset) const {
	_bake();
	int pc = baked_tilt_cache.size();
	if (pc == 0) {
		ERR_EXPLAIN("No tilts in Curve3D");
	}
	ERR_FAIL_COND_V(pc == 0, 0);

	PoolRealArray::Read r = baked_tilt_cache.read();
	if (pc == 1 || p_offset < 0) {
		return r[0];
	}
	if (!(p_offset < baked_max_ofs)) {
		return r[pc - 1];
	}
	return _sample_baked(r.ptr(), pc, bake_interval, baked_max_ofs, p_offset, false);
}

PoolVector3Array Curve3D::get_baked_points() const {
	_bake();
	return baked_point_cache;
}

PoolRealArray Curve3D::get_baked_tilts() const {
	_bake();
	return baked_tilt_cache;
}

PoolVector3Array Curve3D::tessellate(int p_max_stages, float p_tolerance) const {
	PoolVector3Array tess;
	if (points.size() == 0) {
		return tess;
	}
	Vector<Map<float, Vector3>> midpoints;
	midpoints.resize(points.size() - 1);
	int pc = 1;
	for (int i = 0; i < points.size() - 1; i++) {
		_bake_segment(midpoints[i], 0, 1, points[i].pos, points[i].out, points[i + 1].pos, points[i + 1].in, 0, p_max_stages, p_tolerance);
		pc += midpoints[i].size() + 1;
	}

	tess.resize(pc);
	PoolVector3Array::Write bpw = tess.write();
	if (!bpw.ptr()) {
		return PoolVector3Array();
	}
	bpw[0] = points[0].pos;
	int pidx = 0;
	for (int i = 0; i < points.size() - 1; i++) {
		for (const Map<float, Vector3>::Element *E = midpoints[i].front(); E; E = E->next()) {
			pidx++;
			bpw[pidx] = E->get();
		}
		pidx++;
		bpw[pidx] = points[i + 1].pos;
	}
	return tess;
}

Dictionary Curve3D::_get_data() const {
	Dictionary dc;
	PoolVector3Array d;
	d.resize(points.size() * 3);
	PoolRealArray t;
	t.resize(points.size());
	for (int i = 0; i < points.size(); i++) {
		d.set(i * 3 + 0, points[i].in);
		d.set(i * 3 + 1, points[i].out);
		d.set(i * 3 + 2, points[i].pos);
		t.set(i, points[i].tilt);
	}
	dc["points"] = d;
	dc["tilts"] = t;
	return dc;
}

void Curve3D::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("points"));
	ERR_FAIL_COND(!p_data.has("tilts"));

	PoolVector3Array rp = p_data["points"];
	int pc = rp.size();
	ERR_FAIL_COND(pc % 3 != 0);
	PoolRealArray rtl = p_data["tilts"];
	// Every point needs its tilt.
	ERR_FAIL_COND(rtl.size() < pc / 3);

	points.resize(pc / 3);
	PoolVector3Array::Read r = rp.read();
	PoolRealArray::Read rt = rtl.read();
	for (int i = 0; i < points.size(); i++) {
		points[i].in = r[i * 3 + 0];
		points[i].out = r[i * 3 + 1];
		points[i].pos = r[i * 3 + 2];
		points[i].tilt = rt[i];
	}
	baked_cache_dirty = true;
}

void Curve3D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_point_count"), &Curve3D::get_point_count);
	ClassDB::bind_method(D_METHOD("add_point", "position", "in", "out", "at_position"), &Curve3D::add_point, DEFVAL(Vector3()), DEFVAL(Vector3()), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("set_point_position", "idx", "position"), &Curve3D::set_point_position);
	ClassDB::bind_method(D_METHOD("get_point_position", "idx"), &Curve3D::get_point_position);
	ClassDB::bind_method(D_METHOD("set_point_tilt", "idx", "tilt"), &Curve3D::set_point_tilt);
	ClassDB::bind_method(D_METHOD("get_point_tilt", "idx"), &Curve3D::get_point_tilt);
	ClassDB::bind_method(D_METHOD("set_point_in", "idx", "position"), &Curve3D::set_point_in);
	ClassDB::bind_method(D_METHOD("get_point_in", "idx"), &Curve3D::get_point_in);
	ClassDB::bind_method(D_METHOD("set_point_out", "idx", "position"), &Curve3D::set_point_out);
	ClassDB::bind_method(D_METHOD("get_point_out", "idx"), &Curve3D::get_point_out);
	ClassDB::bind_method(D_METHOD("remove_point", "idx"), &Curve3D::remove_point);
	ClassDB::bind_method(D_METHOD("clear_points"), &Curve3D::clear_points);
	ClassDB::bind_method(D_METHOD("interpolate", "idx", "t"), &Curve3D::interpolate);
	ClassDB::bind_method(D_METHOD("interpolatef", "fofs"), &Curve3D::interpolatef);
	ClassDB::bind_method(D_METHOD("set_bake_interval", "distance"), &Curve3D::set_bake_interval);
	ClassDB::bind_method(D_METHOD("get_bake_interval"), &Curve3D::get_bake_interval);
	ClassDB::bind_method(D_METHOD("get_baked_length"), &Curve3D::get_baked_length);
	ClassDB::bind_method(D_METHOD("interpolate_baked", "offset", "cubic"), &Curve3D::interpolate_baked, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_baked_points"), &Curve3D::get_baked_points);
	ClassDB::bind_method(D_METHOD("get_baked_tilts"), &Curve3D::get_baked_tilts);
	ClassDB::bind_method(D_METHOD("tessellate", "max_stages", "tolerance_degrees"), &Curve3D::tessellate, DEFVAL(5), DEFVAL(4));
	ClassDB::bind_method(D_METHOD("_get_data"), &Curve3D::_get_data);
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &Curve3D::_set_data);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_interval", PROPERTY_HINT_RANGE, "0.01,512,0.01"), "set_bake_interval", "get_bake_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
