#include "scene/resources/animation.h"

#include "core/math/math_funcs.h"

#include <cmath>

// Reading an animation at a time: the key search, interpolation with loop
// wrap and eased transitions, and the keys passed in a time window. Nothing
// here changes the animation.

// Below this a time difference counts as none.
static const float WRAP_EPSILON = 0.00001f;

template <class K>
int Animation::_find(const Vector<K> &p_keys, float p_time) {
	int len = p_keys.size();
	if (len == 0) {
		return -2;
	}
	int low = 0;
	int high = len - 1;
	int middle = 0;
	const K *keys = p_keys.ptr();
	while (low <= high) {
		middle = (low + high) / 2;
		if (p_time == keys[middle].time) {
			return middle;
		} else if (p_time < keys[middle].time) {
			high = middle - 1;
		} else {
			low = middle + 1;
		}
	}
	if (keys[middle].time > p_time) {
		middle--;
	}
	return middle;
}

int Animation::track_find_key(int p_track, float p_time, bool p_exact) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), -1);
	Track *t = tracks[p_track];
	int k = -1;
	float key_time = 0;
	switch (t->type) {
		case TYPE_TRANSFORM: {
			const Vector<TKey<TransformKey>> &keys = static_cast<TransformTrack *>(t)->transforms;
			k = _find(keys, p_time);
			key_time = k >= 0 ? keys[k].time : 0;
		} break;
		case TYPE_VALUE: {
			const Vector<TKey<Variant>> &keys = static_cast<ValueTrack *>(t)->values;
			k = _find(keys, p_time);
			key_time = k >= 0 ? keys[k].time : 0;
		} break;
		case TYPE_METHOD: {
			const Vector<MethodKey> &keys = static_cast<MethodTrack *>(t)->methods;
			k = _find(keys, p_time);
			key_time = k >= 0 ? keys[k].time : 0;
		} break;
	}
	if (k < 0) {
		return -1;
	}
	if (p_exact && key_time != p_time) {
		return -1;
	}
	return k;
}

// --- Blending by payload ---

static Animation::TransformKey _blend_linear(const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, float p_c) {
	Animation::TransformKey ret;
	ret.location = p_a.location + (p_b.location - p_a.location) * p_c;
	ret.rotation = p_a.rotation.slerp(p_b.rotation, p_c);
	ret.scale = p_a.scale + (p_b.scale - p_a.scale) * p_c;
	return ret;
}

static Variant _blend_linear(const Variant &p_a, const Variant &p_b, float p_c) {
	Variant dst;
	Variant::interpolate(p_a, p_b, p_c, dst);
	return dst;
}

static Animation::TransformKey _blend_cubic(const Animation::TransformKey &p_pre_a, const Animation::TransformKey &p_a, const Animation::TransformKey &p_b, const Animation::TransformKey &p_post_b, float p_c) {
	Animation::TransformKey ret;
	ret.location = p_a.location.cubic_interpolate(p_b.location, p_pre_a.location, p_post_b.location, p_c);
	ret.rotation = p_a.rotation.cubic_slerp(p_b.rotation, p_pre_a.rotation, p_post_b.rotation, p_c);
	ret.scale = p_a.scale.cubic_interpolate(p_b.scale, p_pre_a.scale, p_post_b.scale, p_c);
	return ret;
}

// Numbers take the Catmull-Rom formula when a float is among them (four ints
// blend linearly); mixed kinds give p_a; a few vector kinds have their own.
static Variant _blend_cubic(const Variant &p_pre_a, const Variant &p_a, const Variant &p_b, const Variant &p_post_b, float p_c) {
	const Variant *vals[4] = { &p_pre_a, &p_a, &p_b, &p_post_b };
	bool has_int = false;
	bool has_real = false;
	bool has_other = false;
	Variant::Type other = Variant::NIL;
	for (const Variant *v : vals) {
		Variant::Type type = v->get_type();
		if (type == Variant::INT) {
			has_int = true;
		} else if (type == Variant::REAL) {
			has_real = true;
		} else if (!has_other) {
			has_other = true;
			other = type;
		} else if (type != other) {
			return p_a;
		}
	}

	if (has_real && !has_other) {
		float p0 = p_pre_a;
		float p1 = p_a;
		float p2 = p_b;
		float p3 = p_post_b;
		float t = p_c;
		float t2 = t * t;
		float t3 = t2 * t;
		return 0.5f * ((p1 * 2.0f) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4 * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
	}
	if (int(has_int) + int(has_real) + int(has_other) > 1) {
		return p_a;
	}

	switch (p_a.get_type()) {
		case Variant::VECTOR2: {
			Vector2 a = p_a;
			return a.cubic_interpolate(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::RECT2: {
			Rect2 a = p_a;
			Rect2 b = p_b;
			Rect2 pa = p_pre_a;
			Rect2 pb = p_post_b;
			return Rect2(a.position.cubic_interpolate(b.position, pa.position, pb.position, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		case Variant::VECTOR3: {
			Vector3 a = p_a;
			return a.cubic_interpolate(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::QUAT: {
			Quat a = p_a;
			return a.cubic_slerp(p_b, p_pre_a, p_post_b, p_c);
		}
		case Variant::AABB: {
			AABB a = p_a;
			AABB b = p_b;
			AABB pa = p_pre_a;
			AABB pb = p_post_b;
			return AABB(a.position.cubic_interpolate(b.position, pa.position, pb.position, p_c), a.size.cubic_interpolate(b.size, pa.size, pb.size, p_c));
		}
		default:
			return _blend_linear(p_a, p_b, p_c);
	}
}

// --- Choosing the keys and the weight ---

template <class T>
T Animation::_interpolate(const Vector<TKey<T>> &p_keys, float p_time, InterpolationType p_interp, bool p_loop_wrap, bool *r_ok) const {
	// Keys past the length are stored and found, but only the ones at or
	// before it have successors or close the loop.
	int len = p_keys.empty() ? 0 : _find(p_keys, length) + 1;
	if (len <= 0) {
		*r_ok = false;
		return T();
	}
	*r_ok = true;
	if (len == 1) {
		return p_keys[0].value;
	}

	int idx = _find(p_keys, p_time);
	int next = 0;
	float c = 0;
	if (loop && p_loop_wrap) {
		if (idx >= 0) {
			float delta;
			if (idx + 1 < len) {
				next = idx + 1;
				delta = p_keys[next].time - p_keys[idx].time;
			} else {
				next = 0;
				delta = (length - p_keys[idx].time) + p_keys[next].time;
			}
			float from = p_time - p_keys[idx].time;
			c = Math::abs(delta) > WRAP_EPSILON ? from / delta : 0;
		} else {
			// Before the first key: the weight runs on from the last key.
			idx = len - 1;
			next = 0;
			float end = length - p_keys[idx].time;
			if (end < 0) {
				end = 0;
			}
			float delta = end + p_keys[next].time;
			c = Math::abs(delta) > WRAP_EPSILON ? (end + p_time) / delta : 0;
		}
	} else if (idx >= 0) {
		if (idx + 1 < len) {
			next = idx + 1;
			float delta = p_keys[next].time - p_keys[idx].time;
			float from = p_time - p_keys[idx].time;
			c = Math::abs(delta) > WRAP_EPSILON ? from / delta : 0;
		} else {
			next = idx;
		}
	} else if (loop) {
		idx = next = 0;
	} else {
		*r_ok = false;
		return T();
	}

	float tr = p_keys[idx].transition;
	if (tr == 0 || idx == next) {
		return p_keys[idx].value;
	}
	if (tr != 1.0f) {
		c = Math::ease(c, tr);
	}

	switch (p_interp) {
		case INTERPOLATION_LINEAR:
			return _blend_linear(p_keys[idx].value, p_keys[next].value, c);
		case INTERPOLATION_CUBIC: {
			int pre = MAX(idx - 1, 0);
			int post = next < len - 1 ? next + 1 : next;
			return _blend_cubic(p_keys[pre].value, p_keys[idx].value, p_keys[next].value, p_keys[post].value, c);
		}
		default:
			return p_keys[idx].value;
	}
}

Error Animation::transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_TRANSFORM, ERR_INVALID_PARAMETER);
	const TransformTrack *tt = static_cast<const TransformTrack *>(t);

	bool ok = false;
	TransformKey tk = _interpolate(tt->transforms, p_time, tt->interpolation, tt->loop_wrap, &ok);
	if (!ok) {
		return ERR_UNAVAILABLE;
	}
	if (r_loc) {
		*r_loc = tk.location;
	}
	if (r_rot) {
		*r_rot = tk.rotation;
	}
	if (r_scale) {
		*r_scale = tk.scale;
	}
	return OK;
}

Variant Animation::value_track_interpolate(int p_track, float p_time) const {
	ERR_FAIL_INDEX_V(p_track, tracks.size(), 0);
	Track *t = tracks[p_track];
	ERR_FAIL_COND_V(t->type != TYPE_VALUE, Variant());
	const ValueTrack *vt = static_cast<const ValueTrack *>(t);

	// Discrete and trigger tracks step from key to key.
	InterpolationType interp = vt->update_mode == UPDATE_CONTINUOUS ? vt->interpolation : INTERPOLATION_NEAREST;
	bool ok = false;
	Variant res = _interpolate(vt->values, p_time, interp, vt->loop_wrap, &ok);
	return ok ? res : Variant();
}

Array Animation::_transform_track_interpolate(int p_track, float p_time) const {
	Vector3 loc;
	Quat rot;
	Vector3 scale;
	transform_track_interpolate(p_track, p_time, &loc, &rot, &scale);
	Array ret;
	ret.push_back(loc);
	ret.push_back(rot);
	ret.push_back(scale);
	return ret;
}

// --- Key windows ---

template <class K>
void Animation::_track_get_key_indices_in_range(const Vector<K> &p_keys, float p_from, float p_to, List<int> *p_indices) const {
	if (p_from != length && p_to == length) {
		// Keys at the very end, and a hair past it, are listed once.
		p_to = length * 1.01f;
	}

	int to = _find(p_keys, p_to);
	// A key at the end of the range belongs to the next window.
	if (to >= 0 && p_keys[to].time >= p_to) {
		to--;
	}
	if (to < 0) {
		return;
	}

	int from = _find(p_keys, p_from);
	if (from < 0 || p_keys[from].time < p_from) {
		from++;
	}

	int max = p_keys.size();
	for (int i = from; i <= to; i++) {
		ERR_CONTINUE(i < 0 || i >= max);
		p_indices->push_back(i);
	}
}

// Floating remainder into the loop; a negative time counts back from the
// length (so -length wraps to length).
static float _wrap_time(float p_time, float p_length) {
	if (p_time >= 0) {
		return std::fmod(p_time, p_length);
	}
	return p_length - std::fmod(-p_time, p_length);
}

template <class K>
void Animation::_track_get_key_indices(const Vector<K> &p_keys, float p_time, float p_delta, bool p_always_wrap, List<int> *p_indices) const {
	float from_time = p_time - p_delta;
	float to_time = p_time;
	if (from_time > to_time) {
		SWAP(from_time, to_time);
	}

	// A loop of no length has nothing to wrap into: taken as not looping,
	// so nothing divides by zero.
	if (!loop || !(length > 0)) {
		from_time = CLAMP(from_time, 0.0f, length);
		to_time = CLAMP(to_time, 0.0f, length);
		if (!(length > 0)) {
			from_time = to_time = 0;
		}
		_track_get_key_indices_in_range(p_keys, from_time, to_time, p_indices);
		return;
	}

	if (p_always_wrap || from_time < 0 || from_time > length) {
		from_time = _wrap_time(from_time, length);
	}
	if (p_always_wrap || to_time < 0 || to_time > length) {
		to_time = _wrap_time(to_time, length);
	}

	if (from_time > to_time) {
		// Crosses the loop point.
		_track_get_key_indices_in_range(p_keys, from_time, length, p_indices);
		_track_get_key_indices_in_range(p_keys, 0, to_time, p_indices);
	} else {
		_track_get_key_indices_in_range(p_keys, from_time, to_time, p_indices);
	}
}

void Animation::value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_VALUE);
	_track_get_key_indices(static_cast<ValueTrack *>(t)->values, p_time, p_delta, true, p_indices);
}

void Animation::method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const {
	ERR_FAIL_INDEX(p_track, tracks.size());
	Track *t = tracks[p_track];
	ERR_FAIL_COND(t->type != TYPE_METHOD);
	_track_get_key_indices(static_cast<MethodTrack *>(t)->methods, p_time, p_delta, false, p_indices);
}

static PoolVector<int> _to_pool(const List<int> &p_list) {
	PoolVector<int> ret;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

PoolVector<int> Animation::_value_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	value_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return _to_pool(idxs);
}

PoolVector<int> Animation::_method_track_get_key_indices(int p_track, float p_time, float p_delta) const {
	List<int> idxs;
	method_track_get_key_indices(p_track, p_time, p_delta, &idxs);
	return _to_pool(idxs);
}
