#ifndef ANIMATION_H
#define ANIMATION_H

// Animation: keyframed tracks addressed by node paths. Value tracks hold any
// Variant, transform tracks a location, rotation and scale, method tracks a
// call. Keys stay in ascending time with no two at one time when inserted
// through the API; the saved form loads them as stored.
//
// animation.cpp holds the tracks, keys and script face; animation_sampling.cpp
// the key search, interpolation and key windows; animation_saved_form.cpp the
// "tracks/N/..." property form and the transform-key reduction.

#include "core/resource.h"
#include "core/type_info.h"

class Animation : public Resource {
	ZVCLASS(Animation, Resource);

public:
	// Signed, so a bad value from a script reports as the number it was.
	enum TrackType : int {
		TYPE_VALUE,
		TYPE_TRANSFORM,
		TYPE_METHOD,
	};

	enum InterpolationType : int {
		INTERPOLATION_NEAREST,
		INTERPOLATION_LINEAR,
		INTERPOLATION_CUBIC,
	};

	enum UpdateMode : int {
		UPDATE_CONTINUOUS,
		UPDATE_DISCRETE,
		UPDATE_TRIGGER,
	};

	struct Key {
		float transition = 1.0f;
		float time = 0;
	};

	template <class T>
	struct TKey : public Key {
		T value;
	};

	struct TransformKey {
		Vector3 location;
		Quat rotation;
		Vector3 scale;
	};

	struct MethodKey : public Key {
		StringName method;
		Vector<Variant> params;
	};

	struct Track {
		TrackType type;
		InterpolationType interpolation = INTERPOLATION_LINEAR;
		bool loop_wrap = true;
		NodePath path;
		bool imported = false;
		bool enabled = true;

		explicit Track(TrackType p_type) :
				type(p_type) {}
		virtual ~Track() {}
	};

	struct ValueTrack : public Track {
		UpdateMode update_mode = UPDATE_CONTINUOUS;
		Vector<TKey<Variant>> values;
		ValueTrack() :
				Track(TYPE_VALUE) {}
	};

	struct TransformTrack : public Track {
		Vector<TKey<TransformKey>> transforms;
		TransformTrack() :
				Track(TYPE_TRANSFORM) {}
	};

	struct MethodTrack : public Track {
		Vector<MethodKey> methods;
		MethodTrack() :
				Track(TYPE_METHOD) {}
	};

private:
	Vector<Track *> tracks;
	float length = 1.0f;
	float step = 0.1f;
	bool loop = false;

	// Key search: the last key at or before p_time, -1 before the first,
	// -2 for no keys.
	template <class K>
	static int _find(const Vector<K> &p_keys, float p_time);
	// The key of a valid track; null after an index report.
	const Key *_get_key(int p_track, int p_key_idx) const;
	template <class K>
	static int _insert(float p_time, Vector<K> &p_keys, const K &p_value);

	// Samples a key vector; r_ok is false when there is nothing to sample.
	template <class T>
	T _interpolate(const Vector<TKey<T>> &p_keys, float p_time, InterpolationType p_interp, bool p_loop_wrap, bool *r_ok) const;

	template <class K>
	void _track_get_key_indices_in_range(const Vector<K> &p_keys, float p_from, float p_to, List<int> *p_indices) const;
	template <class K>
	void _track_get_key_indices(const Vector<K> &p_keys, float p_time, float p_delta, bool p_always_wrap, List<int> *p_indices) const;

	// Script faces of the sampling calls, with array results.
	Array _transform_track_interpolate(int p_track, float p_time) const;
	PoolVector<int> _value_track_get_key_indices(int p_track, float p_time, float p_delta) const;
	PoolVector<int> _method_track_get_key_indices(int p_track, float p_time, float p_delta) const;

	bool _set_track_keys(int p_track, const Variant &p_value);
	bool _set_method_keys(int p_track, const Dictionary &p_keys);
	Variant _get_track_keys(int p_track) const;

	bool _transform_track_optimize_key(const TKey<TransformKey> &t0, const TKey<TransformKey> &t1, const TKey<TransformKey> &t2, float p_linear_tolerance, float p_angular_tolerance, float p_max_angle, const Vector3 &p_norm) const;
	void _transform_track_optimize(int p_idx, float p_linear_tolerance, float p_angular_tolerance, float p_max_angle);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	String get_base_extension() const override { return "anim"; }

	// A track of that kind at p_position (appended when out of range); the
	// position used, or -1 for an unknown kind.
	int add_track(TrackType p_type, int p_at_pos = -1);
	void remove_track(int p_track);
	int get_track_count() const { return tracks.size(); }
	TrackType track_get_type(int p_track) const;

	void track_set_path(int p_track, const NodePath &p_path);
	NodePath track_get_path(int p_track) const;
	// The lowest index whose path is p_path, else -1.
	int find_track(const NodePath &p_path) const;

	// Swap with the next (up) or previous (down) track; "changed" always.
	void track_move_up(int p_track);
	void track_move_down(int p_track);

	void track_set_imported(int p_track, bool p_imported);
	bool track_is_imported(int p_track) const;
	void track_set_enabled(int p_track, bool p_enabled);
	bool track_is_enabled(int p_track) const;

	// Inserts a key built from p_key by the track's kind; a key at the same
	// time is replaced.
	void track_insert_key(int p_track, float p_time, const Variant &p_key, float p_transition = 1);
	void track_set_key_transition(int p_track, int p_key_idx, float p_transition);
	void track_set_key_value(int p_track, int p_key_idx, const Variant &p_value);
	int track_find_key(int p_track, float p_time, bool p_exact = false) const;
	void track_remove_key(int p_track, int p_idx);
	void track_remove_key_at_position(int p_track, float p_pos);
	int track_get_key_count(int p_track) const;
	Variant track_get_key_value(int p_track, int p_key_idx) const;
	float track_get_key_time(int p_track, int p_key_idx) const;
	float track_get_key_transition(int p_track, int p_key_idx) const;

	// The index the key landed at, with transition 1.
	int transform_track_insert_key(int p_track, float p_time, const Vector3 &p_loc, const Quat &p_rot, const Vector3 &p_scale);
	Error transform_track_get_key(int p_track, int p_key, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;

	void track_set_interpolation_type(int p_track, InterpolationType p_interp);
	InterpolationType track_get_interpolation_type(int p_track) const;
	void track_set_interpolation_loop_wrap(int p_track, bool p_enable);
	bool track_get_interpolation_loop_wrap(int p_track) const;

	// The location, rotation and scale at p_time into the outputs given;
	// ERR_UNAVAILABLE when the track has nothing there.
	Error transform_track_interpolate(int p_track, float p_time, Vector3 *r_loc, Quat *r_rot, Vector3 *r_scale) const;
	// The value at p_time; nil when there is nothing to sample.
	Variant value_track_interpolate(int p_track, float p_time) const;
	// Appends the keys inside the window of p_delta seconds ending at p_time,
	// split at the loop point.
	void value_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	void value_track_set_update_mode(int p_track, UpdateMode p_mode);
	UpdateMode value_track_get_update_mode(int p_track) const;

	void method_track_get_key_indices(int p_track, float p_time, float p_delta, List<int> *p_indices) const;
	Vector<Variant> method_track_get_params(int p_track, int p_key_idx) const;
	StringName method_track_get_name(int p_track, int p_key_idx) const;

	// Appends a copy of the track to the other animation (keys through
	// track_insert_key; the update mode stays continuous).
	void copy_track(int p_track, Ref<Animation> p_to_animation);

	void set_length(float p_length);
	float get_length() const { return length; }
	void set_loop(bool p_enabled);
	bool has_loop() const { return loop; }
	void set_step(float p_step);
	float get_step() const { return step; }

	// Deletes every track; length 1, loop off, step kept, no "changed".
	void clear();

	// Removes transform keys the neighbouring keys reproduce within the
	// tolerances; first and last keys always stay.
	void optimize(float p_linear_tolerance, float p_angular_tolerance, float p_max_angle);

	Animation();
	~Animation();
};

VARIANT_ENUM_CAST(Animation::TrackType)
VARIANT_ENUM_CAST(Animation::InterpolationType)
VARIANT_ENUM_CAST(Animation::UpdateMode)

#endif // ANIMATION_H
