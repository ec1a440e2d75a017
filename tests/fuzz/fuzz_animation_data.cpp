// Animations, Bezier paths, curves and gradients as the resource formats
// fill them: the input is a run of binary-encoded Variants, each an Array
// [target, property name, value] set on one of five resources (0 Animation,
// 1 Curve2D, 2 Curve3D, 3 Gradient, 4 Curve), or [5, time, delta] adding a
// time to sample at. Then every listed property is read back, and the
// resources are sampled, searched, windowed, optimised, baked and
// tessellated at the given times.

#include "fuzz_common.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/math/math_funcs.h"
#include "scene/resources/animation.h"
#include "scene/resources/color_ramp.h"
#include "scene/resources/curve.h"

#include <utility>
#include <vector>

namespace {

const int MAX_ENTRIES = 256;
const int MAX_TIMES = 16;
// Baking places a point per interval of the path; past this many the bake is
// left out, to keep one run short (the walk itself is bounded per segment).
const float MAX_BAKED_ESTIMATE = 20000;

void read_properties(Object *p_object) {
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_object->get(E->get().name);
	}
}

void sample_animation(Ref<Animation> p_anim, const std::vector<std::pair<float, float>> &p_times) {
	for (int t = 0; t < p_anim->get_track_count(); t++) {
		p_anim->track_get_key_count(t);
		for (const std::pair<float, float> &tm : p_times) {
			p_anim->track_find_key(t, tm.first, false);
			p_anim->track_find_key(t, tm.first, true);
			List<int> keys;
			switch (p_anim->track_get_type(t)) {
				case Animation::TYPE_VALUE:
					p_anim->value_track_interpolate(t, tm.first);
					p_anim->value_track_get_key_indices(t, tm.first, tm.second, &keys);
					break;
				case Animation::TYPE_TRANSFORM: {
					Vector3 loc, scale;
					Quat rot;
					p_anim->transform_track_interpolate(t, tm.first, &loc, &rot, &scale);
				} break;
				case Animation::TYPE_METHOD:
					p_anim->method_track_get_key_indices(t, tm.first, tm.second, &keys);
					for (const List<int>::Element *E = keys.front(); E; E = E->next()) {
						p_anim->method_track_get_name(t, E->get());
						p_anim->method_track_get_params(t, E->get());
					}
					break;
			}
		}
	}
	p_anim->optimize(0.05f, 0.01f, Math_PI * 0.125f);
}

// An upper bound of the baked point count: a segment is no longer than its
// control polygon.
template <class C, class V>
float baked_estimate(const Ref<C> &p_curve) {
	float interval = p_curve->get_bake_interval();
	if (!(interval > 0)) {
		return 2;
	}
	float length = 0;
	for (int i = 0; i + 1 < p_curve->get_point_count(); i++) {
		V a = p_curve->get_point_position(i);
		V b = p_curve->get_point_position(i + 1);
		length += a.distance_to(a + p_curve->get_point_out(i)) + (a + p_curve->get_point_out(i)).distance_to(b + p_curve->get_point_in(i + 1)) + (b + p_curve->get_point_in(i + 1)).distance_to(b);
	}
	float estimate = length / interval + 2 * p_curve->get_point_count();
	return estimate == estimate ? estimate : MAX_BAKED_ESTIMATE * 2;
}

template <class C, class V>
void sample_path(const Ref<C> &p_curve, const std::vector<std::pair<float, float>> &p_times) {
	for (const std::pair<float, float> &tm : p_times) {
		p_curve->interpolatef(tm.first);
	}
	p_curve->tessellate(2, 4);
	p_curve->tessellate(1, p_times.back().second);
	if (baked_estimate<C, V>(p_curve) > MAX_BAKED_ESTIMATE) {
		return;
	}
	p_curve->get_baked_points();
	p_curve->get_baked_length();
	for (const std::pair<float, float> &tm : p_times) {
		p_curve->interpolate_baked(tm.first, false);
		p_curve->interpolate_baked(tm.first, true);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static bool registered = false;
	if (!registered) {
		registered = true;
		ClassDB::register_class<Animation>();
		ClassDB::register_class<Curve2D>();
		ClassDB::register_class<Curve3D>();
		ClassDB::register_class<Gradient>();
		ClassDB::register_class<Curve>();
	}

	Ref<Animation> anim;
	anim.instance();
	Ref<Curve2D> curve2d;
	curve2d.instance();
	Ref<Curve3D> curve3d;
	curve3d.instance();
	Ref<Gradient> gradient;
	gradient.instance();
	Ref<Curve> curve;
	curve.instance();
	Object *targets[5] = { anim.ptr(), curve2d.ptr(), curve3d.ptr(), gradient.ptr(), curve.ptr() };

	std::vector<std::pair<float, float>> times = { { 0, 0 }, { 0.5f, 0.1f } };
	size_t ofs = 0;
	for (int n = 0; n < MAX_ENTRIES && ofs < p_size; n++) {
		Variant entry;
		int used = 0;
		if (decode_variant(entry, p_data + ofs, int(p_size - ofs), &used, false) != OK || used <= 0) {
			break;
		}
		ofs += size_t(used);
		if (entry.get_type() != Variant::ARRAY) {
			continue;
		}
		Array a = entry;
		if (a.size() != 3) {
			continue;
		}
		int target = a[0];
		if (target == 5) {
			if (times.size() < size_t(MAX_TIMES)) {
				times.push_back({ float(a[1]), float(a[2]) });
			}
		} else if (target >= 0 && target < 5) {
			targets[target]->set(a[1], a[2]);
		}
	}

	for (Object *o : targets) {
		read_properties(o);
	}
	sample_animation(anim, times);
	sample_path<Curve2D, Vector2>(curve2d, times);
	sample_path<Curve3D, Vector3>(curve3d, times);
	bool tilts = baked_estimate<Curve3D, Vector3>(curve3d) <= MAX_BAKED_ESTIMATE;
	for (const std::pair<float, float> &tm : times) {
		if (tilts) {
			curve3d->interpolate_baked_tilt(tm.first);
		}
		gradient->get_color_at_offset(tm.first);
		curve->interpolate(tm.first);
		curve->interpolate_baked(tm.first);
	}
	return 0;
}
