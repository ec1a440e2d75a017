#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "scene/resources/color_ramp.h"
#include "scene/resources/curve.h"

// CurveTexture and GradientTexture: one-row textures baked from a Curve or
// a Gradient, rebuilt when the source changes.

// --- CurveTexture ---

CurveTexture::CurveTexture() {
	texture = VisualServer::get_singleton()->texture_create();
}

CurveTexture::~CurveTexture() {
	VisualServer::get_singleton()->free(texture);
}

void CurveTexture::set_width(int p_width) {
	ERR_FAIL_COND(p_width < 32 || p_width > 4096);
	width = p_width;
	_update();
}

void CurveTexture::ensure_default_setup(float p_min, float p_max) {
	if (curve.is_valid()) {
		return;
	}
	Ref<Curve> flat = memnew(Curve);
	flat->add_point(Vector2(0, 1));
	flat->add_point(Vector2(1, 1));
	flat->set_min_value(p_min);
	flat->set_max_value(p_max);
	set_curve(flat);
}

void CurveTexture::set_curve(const Ref<Curve> &p_curve) {
	if (curve == p_curve) {
		return;
	}
	if (curve.is_valid()) {
		curve->disconnect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	_update();
}

void CurveTexture::_update() {
	PoolVector<uint8_t> data;
	data.resize(width * sizeof(float));
	{
		PoolVector<uint8_t>::Write w = data.write();
		float *texels = reinterpret_cast<float *>(w.ptr());
		for (int i = 0; i < width; i++) {
			// i / width: the last texel is short of 1.
			texels[i] = curve.is_valid() ? curve->interpolate_baked(float(i) / width) : 0.0f;
		}
	}
	Ref<Image> image = memnew(Image(width, 1, false, Image::FORMAT_RF, data));
	VisualServer::get_singleton()->texture_allocate(texture, width, 1, Image::FORMAT_RF, FLAG_FILTER);
	VisualServer::get_singleton()->texture_set_data(texture, image);
	emit_changed();
}

void CurveTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_width", "width"), &CurveTexture::set_width);
	ClassDB::bind_method(D_METHOD("set_curve", "curve"), &CurveTexture::set_curve);
	ClassDB::bind_method(D_METHOD("get_curve"), &CurveTexture::get_curve);
	ClassDB::bind_method(D_METHOD("_update"), &CurveTexture::_update);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "32,4096"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_curve", "get_curve");
}

// --- GradientTexture ---

// Component x 255, clamped, truncated; NaN reads as 0.
static uint8_t _to_byte(float p_component) {
	float v = p_component * 255.0f;
	if (!(v > 0)) {
		return 0;
	}
	return v > 255.0f ? 255 : uint8_t(v);
}

GradientTexture::GradientTexture() {
	texture = VisualServer::get_singleton()->texture_create();
	_queue_update();
}

GradientTexture::~GradientTexture() {
	VisualServer::get_singleton()->free(texture);
}

void GradientTexture::set_gradient(const Ref<Gradient> &p_gradient) {
	if (gradient == p_gradient) {
		return;
	}
	if (gradient.is_valid()) {
		gradient->disconnect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	gradient = p_gradient;
	if (gradient.is_valid()) {
		gradient->connect(CoreStringNames::get_singleton()->changed, this, "_update");
	}
	_update();
	emit_changed();
}

void GradientTexture::set_width(int p_width) {
	// Width 1 samples offset 0; the image limit bounds the row.
	ERR_FAIL_COND(p_width < 1 || p_width > MAX_WIDTH);
	width = p_width;
	_queue_update();
}

void GradientTexture::_queue_update() {
	if (update_queued) {
		return;
	}
	update_queued = true;
	call_deferred("_update");
}

void GradientTexture::_update() {
	if (gradient.is_null()) {
		return;
	}
	update_queued = false;

	PoolVector<uint8_t> data;
	data.resize(width * 4);
	{
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *texels = w.ptr();
		for (int i = 0; i < width; i++) {
			float offset = width > 1 ? float(i) / (width - 1) : 0.0f;
			Color c = gradient->get_color_at_offset(offset);
			texels[i * 4 + 0] = _to_byte(c.r);
			texels[i * 4 + 1] = _to_byte(c.g);
			texels[i * 4 + 2] = _to_byte(c.b);
			texels[i * 4 + 3] = _to_byte(c.a);
		}
	}
	Ref<Image> image = memnew(Image(width, 1, false, Image::FORMAT_RGBA8, data));
	VisualServer::get_singleton()->texture_allocate(texture, width, 1, Image::FORMAT_RGBA8, FLAG_FILTER);
	VisualServer::get_singleton()->texture_set_data(texture, image);
	emit_changed();
}

Ref<Image> GradientTexture::get_data() const {
	return VisualServer::get_singleton()->texture_get_data(texture);
}

void GradientTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_gradient", "gradient"), &GradientTexture::set_gradient);
	ClassDB::bind_method(D_METHOD("get_gradient"), &GradientTexture::get_gradient);
	ClassDB::bind_method(D_METHOD("set_width", "width"), &GradientTexture::set_width);
	ClassDB::bind_method(D_METHOD("_update"), &GradientTexture::_update);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gradient", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_gradient", "get_gradient");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "width"), "set_width", "get_width");
}
