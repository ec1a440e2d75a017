#include "scene/resources/shape_fixture.h"

#include "core/array.h"
#include "core/dictionary.h"

#include <cmath>

static bool near_real(double p_a, double p_b, double p_eps) {
	return std::fabs(p_a - p_b) <= p_eps;
}

static std::string show(const Variant &p_v) {
	return String(p_v).utf8().get_data();
}

::testing::AssertionResult variant_near(const Variant &p_a, const Variant &p_b, double p_eps) {
	if (p_a.get_type() != p_b.get_type()) {
		return ::testing::AssertionFailure() << "types differ: " << Variant::get_type_name(p_a.get_type()).utf8().get_data() << " " << show(p_a) << " vs " << Variant::get_type_name(p_b.get_type()).utf8().get_data() << " " << show(p_b);
	}
	std::vector<double> a, b;
	switch (p_a.get_type()) {
		case Variant::REAL:
			a = { double(p_a) };
			b = { double(p_b) };
			break;
		case Variant::VECTOR2: {
			Vector2 x = p_a, y = p_b;
			a = { x.x, x.y };
			b = { y.x, y.y };
		} break;
		case Variant::RECT2: {
			Rect2 x = p_a, y = p_b;
			a = { x.position.x, x.position.y, x.size.x, x.size.y };
			b = { y.position.x, y.position.y, y.size.x, y.size.y };
		} break;
		case Variant::VECTOR3: {
			Vector3 x = p_a, y = p_b;
			a = { x.x, x.y, x.z };
			b = { y.x, y.y, y.z };
		} break;
		case Variant::PLANE: {
			Plane x = p_a, y = p_b;
			a = { x.normal.x, x.normal.y, x.normal.z, x.d };
			b = { y.normal.x, y.normal.y, y.normal.z, y.d };
		} break;
		case Variant::ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY: {
			Array x = p_a, y = p_b;
			if (x.size() != y.size()) {
				return ::testing::AssertionFailure() << "sizes differ: " << show(p_a) << " vs " << show(p_b);
			}
			for (int i = 0; i < x.size(); i++) {
				::testing::AssertionResult r = variant_near(x[i], y[i], p_eps);
				if (!r) {
					return ::testing::AssertionFailure() << "element " << i << ": " << r.message();
				}
			}
			return ::testing::AssertionSuccess();
		}
		case Variant::DICTIONARY: {
			Dictionary x = p_a, y = p_b;
			Array kx = x.keys(), ky = y.keys();
			bool same = kx.size() == ky.size();
			for (int i = 0; same && i < kx.size(); i++) {
				same = kx[i] == ky[i];
			}
			if (!same) {
				return ::testing::AssertionFailure() << "keys differ: " << show(kx) << " vs " << show(ky);
			}
			for (int i = 0; i < kx.size(); i++) {
				::testing::AssertionResult r = variant_near(x[kx[i]], y[ky[i]], p_eps);
				if (!r) {
					return ::testing::AssertionFailure() << "key " << show(kx[i]) << ": " << r.message();
				}
			}
			return ::testing::AssertionSuccess();
		}
		default:
			if (p_a == p_b) {
				return ::testing::AssertionSuccess();
			}
			return ::testing::AssertionFailure() << show(p_a) << " vs " << show(p_b);
	}
	for (size_t i = 0; i < a.size(); i++) {
		if (!near_real(a[i], b[i], p_eps)) {
			return ::testing::AssertionFailure() << show(p_a) << " vs " << show(p_b);
		}
	}
	return ::testing::AssertionSuccess();
}

std::vector<Variant> sent_data(const FakeLog &p_log, RID p_rid) {
	std::vector<Variant> out;
	for (const FakeCall &c : p_log.named("shape_set_data")) {
		if (RID(c.args[0]) == p_rid) {
			out.push_back(c.args[1]);
		}
	}
	return out;
}
