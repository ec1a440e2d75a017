#include "scene/resources/animation.h"

#include "core/math/math_funcs.h"

// The "tracks/N/..." property form the resource formats save and load, and
// the transform-key reduction.

// Transform keys are saved flat: time, transition, location (3),
// rotation (4), scale (3).
static const int TRANSFORM_KEY_FLOATS = 12;

// Index and field of a "tracks/N/field" name; false for other names.
static bool _split_track_name(const String &p_name, int &r_track, String &r_what) {
	if (!p_name.begins_with("tracks/")) {
		return false;
	}
	r_track = p_name.get_slicec('/', 1).to_int();
	r_what = p_name.get_slicec('/', 2);
	return true;
}

bool Animation::_set(const StringName &p_name, const Variant &p_value) {
	int track;
	String what;
	if (!_split_track_name(p_name, track, what)) {
		return false;
	}

	// Loading creates each track from its "type", which comes first.
	if (track == tracks.size() && what == "type") {
		String type = p_value;
		if (type == "transform") {
			add_track(TYPE_TRANSFORM);
		} else if (type == "value") {
			add_track(TYPE_VALUE);
		} else if (type == "method") {
			add_track(TYPE_METHOD);
		} else {
			return false;
		}
		return true;
	}

	ERR_FAIL_INDEX_V(track, tracks.size(), false);

	if (what == "path") {
		track_set_path(track, p_value);
	} else if (what == "interp") {
		track_set_interpolation_type(track, InterpolationType(int(p_value)));
	} else if (what == "loop_wrap") {
		track_set_interpolation_loop_wrap(track, p_value);
	} else if (what == "imported") {
		track_set_imported(track, p_value);
	} else if (what == "enabled") {
		track_set_enabled(track, p_value);
	} else if (what == "keys" || what == "key_values") {
		return _set_track_keys(track, p_value);
	} else {
		return false;
	}
	return true;
}

// Checks the parts of a value or method dictionary that must agree; the
// track is changed only once the whole dictionary passed.
static bool _check_key_dictionary(const Dictionary &d) {
	ERR_FAIL_COND_V(!d.has("times"), false);
	ERR_FAIL_COND_V(!d.has("values"), false);

	PoolVector<float> times = d["times"];
	Array values = d["values"];
	ERR_FAIL_COND_V(times.size() != values.size(), false);

	if (d.has("transitions")) {
		int valcount = times.size();
		PoolVector<float> transitions = d["transitions"];
		ERR_FAIL_COND_V(transitions.size() != valcount, false);
	}
	return true;
}

static bool _set_transform_keys(Vector<Animation::TKey<Animation::TransformKey>> &r_keys, const Variant &p_value) {
	PoolVector<float> values = p_value;
	int vcount = values.size();
	ERR_FAIL_COND_V(vcount % 12, false);

	int count = vcount / TRANSFORM_KEY_FLOATS;
	r_keys.resize(count);
	PoolVector<float>::Read r = values.read();
	// Taken in the stored order: neither sorted nor merged.
	for (int i = 0; i < count; i++) {
		const float *ofs = &r[i * TRANSFORM_KEY_FLOATS];
		Animation::TKey<Animation::TransformKey> &tk = r_keys[i];
		tk.time = ofs[0];
		tk.transition = ofs[1];
		tk.value.location = Vector3(ofs[2], ofs[3], ofs[4]);
		tk.value.rotation = Quat(ofs[5], ofs[6], ofs[7], ofs[8]);
		tk.value.scale = Vector3(ofs[9], ofs[10], ofs[11]);
	}
	return true;
}

static bool _set_value_keys(Animation::ValueTrack *p_track, const Dictionary &d) {
	if (!_check_key_dictionary(d)) {
		return false;
	}
	if (d.has("cont")) {
		p_track->update_mode = bool(d["cont"]) ? Animation::UPDATE_CONTINUOUS : Animation::UPDATE_DISCRETE;
	}
	if (d.has("update")) {
		p_track->update_mode = Animation::UpdateMode(CLAMP(int(d["update"]), 0, 2));
	}

	PoolVector<float> times = d["times"];
	Array values = d["values"];
	int valcount = times.size();
	if (valcount == 0) {
		return true;
	}
	// Keys that already existed keep their transitions.
	p_track->values.resize(valcount);
	PoolVector<float>::Read rt = times.read();
	for (int i = 0; i < valcount; i++) {
		p_track->values[i].time = rt[i];
		p_track->values[i].value = values[i];
	}
	if (d.has("transitions")) {
		PoolVector<float> transitions = d["transitions"];
		PoolVector<float>::Read rtr = transitions.read();
		for (int i = 0; i < valcount; i++) {
			p_track->values[i].transition = rtr[i];
		}
	}
	return true;
}

bool Animation::_set_method_keys(int p_track, const Dictionary &d) {
	if (!_check_key_dictionary(d)) {
		return false;
	}
	while (track_get_key_count(p_track)) {
		track_remove_key(p_track, 0);
	}

	PoolVector<float> times = d["times"];
	Array values = d["values"];
	int valcount = times.size();
	PoolVector<float>::Read rt = times.read();
	// Inserted as the API would: sorted, and each key checked.
	for (int i = 0; i < valcount; i++) {
		track_insert_key(p_track, rt[i], values[i]);
	}
	if (d.has("transitions")) {
		// By index, as stored, though insertion may have reordered the keys.
		PoolVector<float> transitions = d["transitions"];
		PoolVector<float>::Read rtr = transitions.read();
		for (int i = 0; i < valcount; i++) {
			track_set_key_transition(p_track, i, rtr[i]);
		}
	}
	return true;
}

bool Animation::_set_track_keys(int p_track, const Variant &p_value) {
	Track *t = tracks[p_track];
	switch (t->type) {
		case TYPE_TRANSFORM:
			return _set_transform_keys(static_cast<TransformTrack *>(t)->transforms, p_value);
		case TYPE_VALUE:
			return _set_value_keys(static_cast<ValueTrack *>(t), p_value);
		case TYPE_METHOD:
			return _set_method_keys(p_track, p_value);
	}
	return false;
}

bool Animation::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "length") {
		r_ret = length;
		return true;
	}
	if (name == "loop") {
		r_ret = loop;
		return true;
	}
	if (name == "step") {
		r_ret = step;
		return true;
	}

	int track;
	String what;
	if (!_split_track_name(name, track, what)) {
		return false;
	}
	ERR_FAIL_INDEX_V(track, tracks.size(), false);

	if (what == "type") {
		switch (track_get_type(track)) {
			case TYPE_TRANSFORM:
				r_ret = "transform";
				break;
			case TYPE_VALUE:
				r_ret = "value";
				break;
			case TYPE_METHOD:
				r_ret = "method";
				break;
		}
	} else if (what == "path") {
		r_ret = track_get_path(track);
	} else if (what == "interp") {
		r_ret = int(track_get_interpolation_type(track));
	} else if (what == "loop_wrap") {
		r_ret = track_get_interpolation_loop_wrap(track);
	} else if (what == "imported") {
		r_ret = track_is_imported(track);
	} else if (what == "enabled") {
		r_ret = track_is_enabled(track);
	} else if (what == "keys") {
		r_ret = _get_track_keys(track);
	} else {
		return false;
	}
	return true;
}

Variant Animation::_get_track_keys(int p_track) const {
	const Track *t = tracks[p_track];
	if (t->type == TYPE_TRANSFORM) {
		const TransformTrack *tt = static_cast<const TransformTrack *>(t);
		PoolVector<float> keys;
		if (keys.resize(tt->transforms.size() * TRANSFORM_KEY_FLOATS) != OK) {
			return keys;
		}
		PoolVector<float>::Write w = keys.write();
		float *out = w.ptr();
		for (int i = 0; out && i < tt->transforms.size(); i++) {
			const TKey<TransformKey> &tk = tt->transforms[i];
			const float floats[TRANSFORM_KEY_FLOATS] = {
				tk.time, tk.transition,
				tk.value.location.x, tk.value.location.y, tk.value.location.z,
				tk.value.rotation.x, tk.value.rotation.y, tk.value.rotation.z, tk.value.rotation.w,
				tk.value.scale.x, tk.value.scale.y, tk.value.scale.z
			};
			for (int j = 0; j < TRANSFORM_KEY_FLOATS; j++) {
				out[i * TRANSFORM_KEY_FLOATS + j] = floats[j];
			}
		}
		return keys;
	}

	int count = track_get_key_count(p_track);
	PoolVector<float> times;
	PoolVector<float> transitions;
	Array values;
	times.resize(count);
	transitions.resize(count);
	values.resize(count);
	for (int i = 0; i < count; i++) {
		times.set(i, track_get_key_time(p_track, i));
		transitions.set(i, track_get_key_transition(p_track, i));
		values[i] = track_get_key_value(p_track, i);
	}
	Dictionary d;
	d["times"] = times;
	d["transitions"] = transitions;
	d["values"] = values;
	if (t->type == TYPE_VALUE) {
		d["update"] = int(value_track_get_update_mode(p_track));
	}
	return d;
}

void Animation::_get_property_list(List<PropertyInfo> *p_list) const {
	const uint32_t usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	for (int i = 0; i < tracks.size(); i++) {
		String prefix = "tracks/" + itos(i);
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/type", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::NODE_PATH, prefix + "/path", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::INT, prefix + "/interp", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/loop_wrap", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/imported", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/enabled", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::ARRAY, prefix + "/keys", PROPERTY_HINT_NONE, "", usage));
	}
}

// --- Transform-key reduction ---

// Below this, distances and quaternion differences count as none.
static const float OPTIMIZE_EPSILON = 0.00001f;

// Arc cosine of a value that rounding may have pushed past 1.
static float _safe_acos(float p_x) {
	return Math::acos(CLAMP(p_x, -1.0f, 1.0f));
}

// Distance from p_point to the segment p_a..p_b.
static float _distance_to_segment(const Vector3 &p_point, const Vector3 &p_a, const Vector3 &p_b) {
	Vector3 p = p_point - p_a;
	Vector3 n = p_b - p_a;
	float l = n.length();
	if (l < 1e-10f) {
		return p_point.distance_to(p_a);
	}
	n /= l;
	float d = n.dot(p);
	if (d <= 0) {
		return p_point.distance_to(p_a);
	}
	if (d >= l) {
		return p_point.distance_to(p_b);
	}
	return p_point.distance_to(p_a + n * d);
}

// Where p1 lies along p0..p2 as a fraction (-1 when all three coincide);
// false when p1 is off the line or moves backwards.
static bool _linear_ratio(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, float p_linear_tolerance, float p_angular_tolerance, const Vector3 *p_norm, float &r_ratio) {
	if ((p2 - p0).length() < OPTIMIZE_EPSILON) {
		if ((p1 - p0).length() > OPTIMIZE_EPSILON) {
			return false;
		}
		r_ratio = -1;
		return true;
	}
	Vector3 pd = p2 - p0;
	float d0 = pd.dot(p0);
	float d1 = pd.dot(p1);
	float d2 = pd.dot(p2);
	if (d1 < d0 || d1 > d2) {
		return false;
	}
	if (_distance_to_segment(p1, p0, p2) > pd.length() * p_linear_tolerance) {
		return false;
	}
	if (p_norm && *p_norm != Vector3() && _safe_acos(pd.normalized().dot(*p_norm)) > p_angular_tolerance) {
		return false;
	}
	r_ratio = (d1 - d0) / (d2 - d0);
	return true;
}

// Angle and unit axis of a normalised rotation; a rotation of no angle has
// no axis (zero).
static void _angle_axis(const Quat &p_q, float &r_angle, Vector3 &r_axis) {
	float w = CLAMP(p_q.w, -1.0f, 1.0f);
	r_angle = 2 * Math::acos(w);
	float s = Math::sqrt(1 - w * w);
	r_axis = s > 0 ? Vector3(p_q.x, p_q.y, p_q.z) / s : Vector3();
}

static bool _rotation_ratio(const Quat &q0, const Quat &q1, const Quat &q2, float p_angular_tolerance, float p_max_angle, float &r_ratio) {
	if ((q0 - q2).length() < OPTIMIZE_EPSILON) {
		if ((q0 - q1).length() > OPTIMIZE_EPSILON) {
			return false;
		}
		r_ratio = -1;
		return true;
	}
	Quat r02 = (q0.inverse() * q2).normalized();
	Quat r01 = (q0.inverse() * q1).normalized();
	float a02, a01;
	Vector3 v02, v01;
	_angle_axis(r02, a02, v02);
	_angle_axis(r01, a01, v01);

	if (Math::abs(a02) > p_max_angle) {
		return false;
	}
	if (v01.dot(v02) < 0) {
		v02 = -v02;
		a02 = -a02;
	}
	float err = v02.length() == 0 ? 0.5f : _safe_acos(v01.normalized().dot(v02.normalized())) / Math_PI;
	if (err > p_angular_tolerance) {
		return false;
	}
	if (a01 * a02 < 0) {
		return false;
	}
	r_ratio = a01 / a02;
	// Also refuses the not-a-number of a zero a02.
	return r_ratio >= 0 && r_ratio <= 1;
}

bool Animation::_transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_linear_tolerance, float p_angular_tolerance, float p_max_angle, const Vector3 &p_norm) const {
	float c = (t1.time - t0.time) / (t2.time - t0.time);
	float ratios[3];
	if (!_linear_ratio(t0.value.location, t1.value.location, t2.value.location, p_linear_tolerance, p_angular_tolerance, &p_norm, ratios[0])) {
		return false;
	}
	if (!_rotation_ratio(t0.value.rotation, t1.value.rotation, t2.value.rotation, p_angular_tolerance, p_max_angle, ratios[1])) {
		return false;
	}
	if (!_linear_ratio(t0.value.scale, t1.value.scale, t2.value.scale, p_linear_tolerance, p_angular_tolerance, nullptr, ratios[2])) {
		return false;
	}

	// The parts that move must move in step, and in step with time.
	int ref = -1;
	for (int i = 0; i < 3; i++) {
		if (ratios[i] == -1) {
			continue;
		}
		if (ref < 0) {
			ref = i;
		} else if (Math::abs(ratios[i] - ratios[ref]) > p_linear_tolerance) {
			return false;
		}
	}
	if (ref < 0) {
		return true;
	}
	return Math::abs(ratios[ref] - c) <= p_linear_tolerance;
}

void Animation::_transform_track_optimize(int p_idx, float p_linear_tolerance, float p_angular_tolerance, float p_max_angle) {
	ERR_FAIL_INDEX(p_idx, tracks.size());
	ERR_FAIL_COND(tracks[p_idx]->type != TYPE_TRANSFORM);
	Vector<TKey<TransformKey>> &keys = static_cast<TransformTrack *>(tracks[p_idx])->transforms;

	bool prev_erased = false;
	TKey<TransformKey> first_erased;
	Vector3 norm;
	for (int i = 1; i < keys.size() - 1; i++) {
		const TKey<TransformKey> t0 = keys[i - 1];
		const TKey<TransformKey> t1 = keys[i];
		const TKey<TransformKey> t2 = keys[i + 1];

		bool erase = _transform_track_optimize_key(t0, t1, t2, p_linear_tolerance, p_angular_tolerance, p_max_angle, norm);
		if (erase && !prev_erased) {
			norm = (t2.value.location - t1.value.location).normalized();
		}
		// A run of removed keys must still be reproduced from its ends.
		if (prev_erased && !_transform_track_optimize_key(t0, first_erased, t2, p_linear_tolerance, p_angular_tolerance, p_max_angle, norm)) {
			erase = false;
		}

		if (erase) {
			if (!prev_erased) {
				first_erased = t1;
				prev_erased = true;
			}
			keys.remove(i);
			i--;
		} else {
			prev_erased = false;
			norm = Vector3();
		}
	}
}

void Animation::optimize(float p_linear_tolerance, float p_angular_tolerance, float p_max_angle) {
	for (int i = 0; i < tracks.size(); i++) {
		if (tracks[i]->type == TYPE_TRANSFORM) {
			_transform_track_optimize(i, p_linear_tolerance, p_angular_tolerance, p_max_angle);
		}
	}
}
