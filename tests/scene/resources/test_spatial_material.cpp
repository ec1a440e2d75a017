// SpatialMaterial's shader-shaping settings: the key they make, which
// setters skip equal values, the refusals of values out of range, the
// property filter and the on-top preset.

#include "scene/resources/material_fixture.h"

#include "support/error_capture.h"

#include <functional>

struct SpatialMaterialTestAccess {
	static uint64_t key(const SpatialMaterial &p_material) { return p_material._compute_key(); }
	static uint64_t current_key(const SpatialMaterial &p_material) { return p_material.current_key; }
	static bool pending(const SpatialMaterial &p_material) { return p_material.element.in_list(); }
};

namespace {

using SM = SpatialMaterial;
using Access = SpatialMaterialTestAccess;

class SpatialMaterialSettingsTest : public MaterialTest {
protected:
	Ref<SpatialMaterial> mat;

	void SetUp() override {
		MaterialTest::SetUp();
		mat.instance();
		SpatialMaterial::flush_changes();
	}

	void TearDown() override {
		mat.unref();
		MaterialTest::TearDown();
	}
};

constexpr uint64_t bit(int p_index) {
	return uint64_t(1) << p_index;
}

TEST_F(SpatialMaterialSettingsTest, EachSettingLandsOnItsKeyBits) {
	EXPECT_EQ(Access::key(*mat.ptr()), 0u);
	EXPECT_EQ(Access::current_key(*mat.ptr()), 0u); // flushed: the default key

	Ref<SpatialMaterial> fresh;
	fresh.instance();
	EXPECT_EQ(Access::current_key(*fresh.ptr()), bit(41)); // the invalid marker, until its first update

	for (int i = 0; i < SM::FEATURE_MAX; i++) {
		Ref<SpatialMaterial> m;
		m.instance();
		m->set_feature(SM::Feature(i), true);
		EXPECT_EQ(Access::key(*m.ptr()), bit(i)) << "feature " << i;
	}
	for (int i = 0; i < SM::FLAG_MAX; i++) {
		Ref<SpatialMaterial> m;
		m.instance();
		m->set_flag(SM::Flags(i), true);
		EXPECT_EQ(Access::key(*m.ptr()), bit(19 + i)) << "flag " << i;
	}

	struct Case {
		const char *what;
		std::function<void(SM &)> set;
		uint64_t key;
	};
	const Case cases[] = {
		{ "detail uv 2", [](SM &m) { m.set_detail_uv(SM::DETAIL_UV_2); }, bit(12) },
		{ "blend mul", [](SM &m) { m.set_blend_mode(SM::BLEND_MODE_MUL); }, uint64_t(3) << 13 },
		{ "depth draw prepass", [](SM &m) { m.set_depth_draw_mode(SM::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS); }, uint64_t(3) << 15 },
		{ "cull disabled", [](SM &m) { m.set_cull_mode(SM::CULL_DISABLED); }, uint64_t(2) << 17 },
		{ "detail blend sub", [](SM &m) { m.set_detail_blend_mode(SM::BLEND_MODE_SUB); }, uint64_t(2) << 33 },
		{ "diffuse toon", [](SM &m) { m.set_diffuse_mode(SM::DIFFUSE_TOON); }, uint64_t(4) << 35 },
		{ "specular disabled", [](SM &m) { m.set_specular_mode(SM::SPECULAR_DISABLED); }, uint64_t(4) << 38 },
		{ "deep parallax", [](SM &m) { m.set_depth_deep_parallax(true); }, bit(42) },
		{ "billboard particles", [](SM &m) { m.set_billboard_mode(SM::BILLBOARD_PARTICLES); }, uint64_t(3) << 43 },
		{ "grow", [](SM &m) { m.set_grow_enabled(true); }, bit(45) },
		{ "proximity fade", [](SM &m) { m.set_proximity_fade(true); }, bit(46) },
		{ "distance fade", [](SM &m) { m.set_distance_fade(true); }, bit(47) },
		{ "emission multiply", [](SM &m) { m.set_emission_operator(SM::EMISSION_OP_MULTIPLY); }, bit(48) },
		// Values and textures are no part of the key.
		{ "albedo and channel", [](SM &m) { m.set_albedo(Color(1, 0, 0)); m.set_roughness_texture_channel(SM::TEXTURE_CHANNEL_ALPHA); }, 0 },
	};
	uint64_t all = 0;
	for (const Case &c : cases) {
		Ref<SpatialMaterial> m;
		m.instance();
		c.set(*m.ptr());
		EXPECT_EQ(Access::key(*m.ptr()), c.key) << c.what;
		all |= c.key;
	}
	EXPECT_EQ(all & bit(41), 0u);
}

TEST_F(SpatialMaterialSettingsTest, SkippingSettersQueueNothingForEqualValues) {
	struct Case {
		const char *what;
		std::function<void(SM &)> set;
		bool queues;
	};
	const Case cases[] = {
		{ "feature", [](SM &m) { m.set_feature(SM::FEATURE_RIM, false); }, false },
		{ "flag", [](SM &m) { m.set_flag(SM::FLAG_UNSHADED, false); }, false },
		{ "blend", [](SM &m) { m.set_blend_mode(SM::BLEND_MODE_MIX); }, false },
		{ "depth draw", [](SM &m) { m.set_depth_draw_mode(SM::DEPTH_DRAW_OPAQUE_ONLY); }, false },
		{ "cull", [](SM &m) { m.set_cull_mode(SM::CULL_BACK); }, false },
		{ "diffuse", [](SM &m) { m.set_diffuse_mode(SM::DIFFUSE_BURLEY); }, false },
		{ "specular", [](SM &m) { m.set_specular_mode(SM::SPECULAR_SCHLICK_GGX); }, false },
		{ "detail uv", [](SM &m) { m.set_detail_uv(SM::DETAIL_UV_1); }, false },
		{ "emission operator", [](SM &m) { m.set_emission_operator(SM::EMISSION_OP_ADD); }, false },
		{ "detail blend", [](SM &m) { m.set_detail_blend_mode(SM::BLEND_MODE_MIX); }, true },
		{ "billboard", [](SM &m) { m.set_billboard_mode(SM::BILLBOARD_DISABLED); }, true },
		{ "grow", [](SM &m) { m.set_grow_enabled(false); }, true },
		{ "deep parallax", [](SM &m) { m.set_depth_deep_parallax(false); }, true },
		{ "proximity fade", [](SM &m) { m.set_proximity_fade(false); }, true },
		{ "distance fade", [](SM &m) { m.set_distance_fade(false); }, true },
	};
	for (const Case &c : cases) {
		c.set(*mat.ptr());
		EXPECT_EQ(Access::pending(*mat.ptr()), c.queues) << c.what;
		// An update to the same key ends early: no new shader.
		calls().clear();
		SpatialMaterial::flush_changes();
		EXPECT_FALSE(Access::pending(*mat.ptr()));
		EXPECT_EQ(calls().count("shader_create") + calls().count("material_set_shader"), 0) << c.what;
	}
}

TEST_F(SpatialMaterialSettingsTest, ModeSettersRefuseValuesOutOfRange) {
	struct Case {
		std::function<void(SM &)> set;
		std::string message;
	};
	const Case cases[] = {
		{ [](SM &m) { m.set_detail_uv(SM::DetailUV(2)); }, "Index p_detail_uv=2 out of size (DETAIL_UV_COUNT=2)" },
		{ [](SM &m) { m.set_blend_mode(SM::BlendMode(4)); }, "Index p_mode=4 out of size (BLEND_MODE_COUNT=4)" },
		{ [](SM &m) { m.set_detail_blend_mode(SM::BlendMode(7)); }, "Index p_mode=7 out of size (BLEND_MODE_COUNT=4)" },
		{ [](SM &m) { m.set_depth_draw_mode(SM::DepthDrawMode(4)); }, "Index p_mode=4 out of size (DEPTH_DRAW_MODE_COUNT=4)" },
		{ [](SM &m) { m.set_cull_mode(SM::CullMode(3)); }, "Index p_mode=3 out of size (CULL_MODE_COUNT=3)" },
		{ [](SM &m) { m.set_diffuse_mode(SM::DiffuseMode(5)); }, "Index p_mode=5 out of size (DIFFUSE_MODE_COUNT=5)" },
		{ [](SM &m) { m.set_specular_mode(SM::SpecularMode(8)); }, "Index p_mode=8 out of size (SPECULAR_MODE_COUNT=5)" },
		{ [](SM &m) { m.set_billboard_mode(SM::BillboardMode(4)); }, "Index p_mode=4 out of size (BILLBOARD_MODE_COUNT=4)" },
		{ [](SM &m) { m.set_emission_operator(SM::EmissionOperator(2)); }, "Index p_op=2 out of size (EMISSION_OPERATOR_COUNT=2)" },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		c.set(*mat.ptr());
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.message });
		EXPECT_EQ(Access::key(*mat.ptr()), 0u) << c.message;
		EXPECT_FALSE(Access::pending(*mat.ptr())) << c.message;
	}
}

TEST_F(SpatialMaterialSettingsTest, OnTopOfAlphaIsTransparentFirstAndUndepthTested) {
	mat->set_on_top_of_alpha();
	EXPECT_TRUE(mat->get_feature(SM::FEATURE_TRANSPARENT));
	EXPECT_TRUE(mat->get_flag(SM::FLAG_DISABLE_DEPTH_TEST));
	EXPECT_EQ(mat->get_render_priority(), Material::RENDER_PRIORITY_MAX);
	ASSERT_EQ(calls_for("material_set_render_priority", mat->get_rid()).size(), 1u);
	EXPECT_TRUE(Access::pending(*mat.ptr()));
}

TEST_F(SpatialMaterialSettingsTest, PropertyFilterHidesWhatDisabledSettingsLeaveUnused) {
	auto usage = [&](const char *p_name) {
		PropertyInfo info(Variant::REAL, p_name);
		mat->_validate_property(info);
		return info.usage;
	};
	const char *const hidden_by_default[] = { "emission_energy", "emission_texture", "normal_scale", "rim_tint",
		"clearcoat_gloss", "anisotropy_flowmap", "ao_light_affect", "depth_scale", "subsurf_scatter_strength",
		"transmission_texture", "refraction_scale", "detail_mask", "particles_anim_h_frames", "params_grow_amount",
		"proximity_fade_distance", "distance_fade_min_distance", "distance_fade_max_distance",
		"params_alpha_scissor_threshold" };
	for (const char *name : hidden_by_default) {
		EXPECT_EQ(usage(name), 0u) << name;
	}
	const char *const always_shown[] = { "emission_enabled", "normal_enabled", "detail_enabled", "albedo_color",
		"params_grow", "proximity_fade_enable", "next_pass" };
	for (const char *name : always_shown) {
		EXPECT_EQ(usage(name), uint32_t(PROPERTY_USAGE_DEFAULT)) << name;
	}

	mat->set_feature(SM::FEATURE_EMISSION, true);
	mat->set_feature(SM::FEATURE_DEPTH_MAPPING, true);
	mat->set_billboard_mode(SM::BILLBOARD_PARTICLES);
	mat->set_grow_enabled(true);
	mat->set_distance_fade(true);
	mat->set_flag(SM::FLAG_USE_ALPHA_SCISSOR, true);
	const char *const now_shown[] = { "emission_energy", "emission_texture", "depth_scale", "particles_anim_loop",
		"params_grow_amount", "distance_fade_min_distance", "distance_fade_max_distance", "params_alpha_scissor_threshold" };
	for (const char *name : now_shown) {
		EXPECT_EQ(usage(name), uint32_t(PROPERTY_USAGE_DEFAULT)) << name;
	}
	EXPECT_EQ(usage("proximity_fade_distance"), 0u);
	// The layer counts need deep parallax as well as depth mapping.
	EXPECT_EQ(usage("depth_min_layers"), 0u);
	mat->set_depth_deep_parallax(true);
	EXPECT_EQ(usage("depth_max_layers"), uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST_F(SpatialMaterialSettingsTest, RegisteredPropertiesFollowTheFilter) {
	auto listed_usage = [&](const std::string &p_name) -> int64_t {
		List<PropertyInfo> list;
		mat->get_property_list(&list);
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (String(E->get().name) == String(p_name.c_str())) {
				return E->get().usage;
			}
		}
		return -1;
	};
	EXPECT_EQ(listed_usage("emission_energy"), 0);
	EXPECT_EQ(listed_usage("emission_texture"), 0);
	EXPECT_NE(listed_usage("emission_enabled"), 0);
	EXPECT_NE(listed_usage("emission_enabled"), -1);
	mat->set_feature(SM::FEATURE_EMISSION, true);
	EXPECT_NE(listed_usage("emission_energy"), 0);
}

TEST_F(SpatialMaterialSettingsTest, ChannelMasksAndTheirIndexCheck) {
	mat->set_roughness_texture_channel(SM::TEXTURE_CHANNEL_GRAYSCALE);
	std::vector<FakeCall> sent = calls_for("material_set_param", mat->get_rid());
	ASSERT_FALSE(sent.empty());
	EXPECT_EQ(StringName(sent.back().args[1]), StringName("roughness_texture_channel"));
	const Plane gray = sent.back().args[2];
	EXPECT_FLOAT_EQ(gray.normal.x, 0.333333f);
	EXPECT_FLOAT_EQ(gray.normal.y, 0.333333f);
	EXPECT_FLOAT_EQ(gray.normal.z, 0.333333f);
	EXPECT_FLOAT_EQ(gray.d, 0.0f);

	calls().clear();
	ErrorCapture capture;
	mat->set_ao_texture_channel(SM::TextureChannel(5));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_channel=5 out of size (5=5)" });
	EXPECT_EQ(mat->get_ao_texture_channel(), SM::TEXTURE_CHANNEL_RED);
	EXPECT_EQ(calls().count("material_set_param"), 0);
}

} // namespace
