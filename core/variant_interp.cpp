// Mixing values of any animatable type: interpolate (animation tracks and
// players) and blend (additive mixing). Types without a meaningful mix are
// discrete: interpolation keeps the first value, blending switches to the
// second at the half-way weight.

#include "core/variant.h"

// Truncation toward zero to 32 bits, with out-of-range values and NaN
// pinned to the most negative value as the x86 conversion gives them.
static int32_t _trunc_int32(double p_real) {
	if (!(p_real > -2147483649.0 && p_real < 2147483648.0)) {
		return INT32_MIN;
	}
	return int32_t(p_real);
}

static bool _is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

template <class T>
static T _lerp(const T &p_a, const T &p_b, float p_c) {
	return p_a + (p_b - p_a) * p_c;
}

static Color _lerp(const Color &p_a, const Color &p_b, float p_c) {
	return Color(_lerp(p_a.r, p_b.r, p_c), _lerp(p_a.g, p_b.g, p_c), _lerp(p_a.b, p_b.b, p_c), _lerp(p_a.a, p_b.a, p_c));
}

template <class R>
static R _lerp_box(const R &p_a, const R &p_b, float p_c) {
	R r = p_a;
	r.position = _lerp(p_a.position, p_b.position, p_c);
	r.size = _lerp(p_a.size, p_b.size, p_c);
	return r;
}

// Element by element when both have the same, non-zero count; otherwise a.
template <class T>
static Variant _lerp_pool(const Variant &p_a, const Variant &p_b, float p_c) {
	PoolVector<T> a = p_a;
	PoolVector<T> b = p_b;
	int n = a.size();
	if (n == 0 || n != b.size()) {
		return p_a;
	}
	PoolVector<T> r;
	if (r.resize(n) != OK) {
		return p_a;
	}
	typename PoolVector<T>::Read ra = a.read();
	typename PoolVector<T>::Read rb = b.read();
	typename PoolVector<T>::Write w = r.write();
	if (!w.ptr()) {
		return p_a;
	}
	for (int i = 0; i < n; i++) {
		w[i] = _lerp(ra[i], rb[i], p_c);
	}
	return r;
}

// Moves from the text of a to that of b: the first half of the result comes
// from a, the second from b, and the length goes from a's to b's.
static String _morph_text(const String &p_a, const String &p_b, float p_c) {
	int la = p_a.length();
	int lb = p_b.length();
	// A weight outside 0..1 can make the length negative: no text then.
	double length = double(lb) * p_c + double(la) * (1.0 - p_c);
	if (!(length >= 1.0)) {
		return String();
	}
	int n = length < double(INT32_MAX) ? int(length) : INT32_MAX;
	int split = n / 2;
	String dst;
	dst.resize(n + 1);
	CharType *w = dst.ptrw();
	const CharType *a = p_a.c_str();
	const CharType *b = p_b.c_str();
	for (int i = 0; i < n; i++) {
		const CharType *first = i < split ? a : b;
		const CharType *second = i < split ? b : a;
		int first_len = i < split ? la : lb;
		int second_len = i < split ? lb : la;
		w[i] = i < first_len ? first[i] : (i < second_len ? second[i] : ' ');
	}
	w[n] = 0;
	return dst;
}

// a and b of the same type.
static Variant _interpolate_same(const Variant &p_a, const Variant &p_b, float p_c) {
	switch (p_a.get_type()) {
		case Variant::INT: return _trunc_int32((1.0 - p_c) * double(int64_t(p_a)) + double(p_c) * double(int64_t(p_b)));
		case Variant::REAL: return (1.0 - p_c) * double(p_a) + double(p_c) * double(p_b);
		case Variant::STRING: return _morph_text(p_a, p_b, p_c);
		case Variant::VECTOR2: return _lerp(Vector2(p_a), Vector2(p_b), p_c);
		case Variant::RECT2: return _lerp_box(Rect2(p_a), Rect2(p_b), p_c);
		case Variant::VECTOR3: return _lerp(Vector3(p_a), Vector3(p_b), p_c);
		case Variant::AABB: return _lerp_box(::AABB(p_a), ::AABB(p_b), p_c);
		case Variant::COLOR: return _lerp(Color(p_a), Color(p_b), p_c);
		case Variant::TRANSFORM2D: return Transform2D(p_a).interpolate_with(p_b, p_c);
		case Variant::QUAT: return Quat(p_a).slerp(p_b, p_c);
		case Variant::BASIS: return Transform(p_a, Vector3()).interpolate_with(Transform(p_b, Vector3()), p_c).basis;
		case Variant::TRANSFORM: return Transform(p_a).interpolate_with(p_b, p_c);
		case Variant::POOL_VECTOR2_ARRAY: return _lerp_pool<Vector2>(p_a, p_b, p_c);
		case Variant::POOL_VECTOR3_ARRAY: return _lerp_pool<Vector3>(p_a, p_b, p_c);
		// Nil and the discrete types, Dictionary among them, keep a.
		default: return p_a;
	}
}

void Variant::interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	if (p_a.get_type() == p_b.get_type()) {
		r_dst = _interpolate_same(p_a, p_b, p_c);
		return;
	}
	if (_is_number(p_a) && _is_number(p_b)) {
		float a = p_a;
		float b = p_b;
		r_dst = (1.0f - p_c) * a + p_c * b;
		return;
	}
	r_dst = p_a;
}

// --- Blending ---

template <class R>
static R _blend_box(const R &p_a, const R &p_b, float p_c) {
	R r = p_a;
	r.position = p_a.position + p_b.position * p_c;
	r.size = p_a.size + p_b.size * p_c;
	return r;
}

// Components above 1 are cut to 1; there is no lower bound.
static Color _blend_color(const Color &p_a, const Color &p_b, float p_c) {
	Color r(p_a.r + p_b.r * p_c, p_a.g + p_b.g * p_c, p_a.b + p_b.b * p_c, p_a.a + p_b.a * p_c);
	r.r = MIN(r.r, 1.0f);
	r.g = MIN(r.g, 1.0f);
	r.b = MIN(r.b, 1.0f);
	r.a = MIN(r.a, 1.0f);
	return r;
}

// a and b of the same type.
static Variant _blend_same(const Variant &p_a, const Variant &p_b, float p_c) {
	switch (p_a.get_type()) {
		case Variant::NIL: return Variant();
		case Variant::INT: return _trunc_int32(double(int64_t(p_a)) + double(int64_t(p_b)) * p_c + 0.5);
		case Variant::REAL: return double(p_a) + double(p_b) * p_c;
		case Variant::VECTOR2: return Vector2(p_a) + Vector2(p_b) * p_c;
		case Variant::VECTOR3: return Vector3(p_a) + Vector3(p_b) * p_c;
		case Variant::RECT2: return _blend_box(Rect2(p_a), Rect2(p_b), p_c);
		case Variant::AABB: return _blend_box(::AABB(p_a), ::AABB(p_b), p_c);
		case Variant::QUAT: return Quat(p_a) * Quat().slerp(p_b, p_c);
		case Variant::COLOR: return _blend_color(p_a, p_b, p_c);
		default: return p_c < 0.5f ? p_a : p_b;
	}
}

void Variant::blend(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	if (p_a.get_type() == p_b.get_type()) {
		r_dst = _blend_same(p_a, p_b, p_c);
		return;
	}
	if (_is_number(p_a) && _is_number(p_b)) {
		float a = p_a;
		float b = p_b;
		r_dst = a + b * p_c;
		return;
	}
	r_dst = p_a;
}
