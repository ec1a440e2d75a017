// SpatialMaterial: what a new material sends, its defaults, the shared
// shaders and the pending list, the texture slots, the ready-made sprite
// materials and the script vocabulary that is also its stored form.

#include "scene/resources/material_fixture.h"

#include "core/class_db.h"
#include "support/error_capture.h"

#include <set>

namespace {

RID searched_rid;
SpatialMaterial *found_material = nullptr;

SpatialMaterial *material_with_rid(RID p_rid) {
	searched_rid = p_rid;
	found_material = nullptr;
	ObjectDB::debug_objects([](Object *p_object) {
		SpatialMaterial *m = Object::cast_to<SpatialMaterial>(p_object);
		if (m && m->get_rid() == searched_rid) {
			found_material = m;
		}
	});
	return found_material;
}

std::string str(const String &p_string) {
	return p_string.utf8().get_data();
}

} // namespace

class SpatialMaterialTest : public MaterialTest {
protected:
	// The shader the back end holds for p_material's server material.
	RID shader_of(const Ref<SpatialMaterial> &p_material) {
		return vs->material_get_shader(p_material->get_rid());
	}
	int live_shaders() { return storage()->live_count("shader"); }
};

TEST_F(SpatialMaterialTest, NewMaterialSendsEveryValueInConstructorOrder) {
	calls().clear();
	Ref<SpatialMaterial> material;
	material.instance();
	struct Sent {
		const char *name;
		Variant value;
	};
	const Sent expected[] = {
		{ "albedo", Color(1, 1, 1, 1) },
		{ "specular", 0.5 },
		{ "roughness", 0.0 },
		{ "metallic", 0.0 },
		{ "emission", Color(0, 0, 0, 1) },
		{ "emission_energy", 1.0 },
		{ "normal_scale", 1.0 },
		{ "rim", 1.0 },
		{ "rim_tint", 0.5 },
		{ "clearcoat", 1.0 },
		{ "clearcoat_gloss", 0.5 },
		{ "anisotropy_ratio", 0.0 },
		{ "depth_scale", 0.05 },
		{ "subsurface_scattering_strength", 0.0 },
		{ "transmission", Color(0, 0, 0, 1) },
		{ "refraction", 0.05 },
		{ "point_size", 1.0 },
		{ "uv1_offset", Vector3(0, 0, 0) },
		{ "uv1_scale", Vector3(1, 1, 1) },
		{ "uv1_blend_sharpness", 1.0 },
		{ "uv2_offset", Vector3(0, 0, 0) },
		{ "uv2_scale", Vector3(1, 1, 1) },
		{ "uv2_blend_sharpness", 1.0 },
		{ "particles_anim_h_frames", 1 },
		{ "particles_anim_v_frames", 1 },
		{ "particles_anim_loop", 0 },
		{ "alpha_scissor_threshold", 0.98 },
		{ "proximity_fade_distance", 1.0 },
		{ "distance_fade_min", 0.0 },
		{ "distance_fade_max", 10.0 },
		{ "ao_light_affect", 0.0 },
		{ "metallic_texture_channel", Plane(1, 0, 0, 0) },
		{ "roughness_texture_channel", Plane(1, 0, 0, 0) },
		{ "ao_texture_channel", Plane(1, 0, 0, 0) },
		{ "refraction_texture_channel", Plane(1, 0, 0, 0) },
		{ "grow", 0.0 },
		{ "depth_min_layers", 8 },
		{ "depth_max_layers", 32 },
	};
	std::vector<FakeCall> sent = calls().named("material_set_param");
	ASSERT_EQ(sent.size(), 38u);
	for (size_t i = 0; i < sent.size(); i++) {
		SCOPED_TRACE(expected[i].name);
		EXPECT_EQ(RID(sent[i].args[0]), material->get_rid());
		EXPECT_EQ(str(sent[i].args[1]), expected[i].name);
		EXPECT_EQ(sent[i].args[2].get_type(), expected[i].value.get_type());
		if (expected[i].value.get_type() == Variant::REAL) {
			EXPECT_FLOAT_EQ(float(sent[i].args[2]), float(expected[i].value));
		} else {
			EXPECT_EQ(sent[i].args[2], expected[i].value);
		}
	}
	// The line width goes between refraction and point size, on its own.
	std::vector<std::string> names = calls().names();
	std::vector<std::string> expected_names = { "material_create" };
	for (int i = 0; i < 38; i++) {
		expected_names.push_back("material_set_param");
		if (i == 15) {
			expected_names.push_back("material_set_line_width");
		}
	}
	EXPECT_EQ(names, expected_names);
	EXPECT_FLOAT_EQ(float(calls().named("material_set_line_width")[0].args[1]), 1.0f);
}

TEST_F(SpatialMaterialTest, NewMaterialHasItsDefaultsAndIsPending) {
	Ref<SpatialMaterial> material;
	material.instance();
	EXPECT_EQ(material->get_albedo(), Color(1, 1, 1, 1));
	EXPECT_FLOAT_EQ(material->get_roughness(), 0.0f);
	EXPECT_FLOAT_EQ(material->get_specular(), 0.5f);
	EXPECT_FLOAT_EQ(material->get_alpha_scissor_threshold(), 0.98f);
	EXPECT_FLOAT_EQ(material->get_distance_fade_max_distance(), 10.0f);
	EXPECT_EQ(material->get_particles_anim_loop(), 0);
	EXPECT_EQ(material->get_depth_deep_parallax_max_layers(), 32);
	EXPECT_EQ(material->get_cull_mode(), SpatialMaterial::CULL_BACK);
	EXPECT_EQ(material->get_specular_mode(), SpatialMaterial::SPECULAR_SCHLICK_GGX);
	for (int i = 0; i < SpatialMaterial::FLAG_MAX; i++) {
		EXPECT_FALSE(material->get_flag(SpatialMaterial::Flags(i))) << i;
	}
	for (int i = 0; i < SpatialMaterial::FEATURE_MAX; i++) {
		EXPECT_FALSE(material->get_feature(SpatialMaterial::Feature(i))) << i;
	}
	EXPECT_EQ(material->get_shader_mode(), Shader::MODE_SPATIAL);
	EXPECT_TRUE(material->_can_do_next_pass());

	// No shader until the flush.
	EXPECT_FALSE(shader_of(material).is_valid());
	{
		ErrorCapture capture;
		EXPECT_FALSE(material->get_shader_rid().is_valid());
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !shader_map.has(current_key) ' is true. returned: RID()" });
	}
	SpatialMaterial::flush_changes();
	EXPECT_TRUE(shader_of(material).is_valid());
	EXPECT_EQ(shader_of(material), material->get_shader_rid());
}

TEST_F(SpatialMaterialTest, EqualSettingsShareOneServerShader) {
	int shaders_before = live_shaders();
	Ref<SpatialMaterial> a;
	a.instance();
	Ref<SpatialMaterial> b;
	b.instance();
	b->set_albedo(Color(1, 0, 0)); // values are no part of the key
	calls().clear();
	SpatialMaterial::flush_changes();
	EXPECT_EQ(calls().count("shader_create"), 1);
	EXPECT_EQ(shader_of(a), shader_of(b));
	EXPECT_EQ(live_shaders(), shaders_before + 1);

	a->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	SpatialMaterial::flush_changes();
	EXPECT_NE(shader_of(a), shader_of(b));
	EXPECT_EQ(live_shaders(), shaders_before + 2);

	// The last user of each key frees its shader.
	RID shader_a = shader_of(a);
	calls().clear();
	a.unref();
	std::vector<std::string> names = calls().names();
	EXPECT_EQ(names, (std::vector<std::string>{ "free", "material_set_shader", "free" }));
	EXPECT_EQ(RID(calls().named("free")[0].args[0]), shader_a);
	b.unref();
	EXPECT_EQ(live_shaders(), shaders_before);
}

TEST_F(SpatialMaterialTest, MaterialNeverFlushedSendsNothingForTheCacheOnDestruction) {
	Ref<SpatialMaterial> material;
	material.instance();
	calls().clear();
	material.unref();
	EXPECT_EQ(calls().names(), std::vector<std::string>{ "free" });
	// And it left the pending list: a flush finds nothing.
	SpatialMaterial::flush_changes();
	EXPECT_EQ(calls().count("shader_create"), 0);
}

// The invalid marker sits above the specular mode's bits, so a material
// whose only change is the last specular mode still gets its shader.
TEST_F(SpatialMaterialTest, SpecularDisabledAloneStillGetsAShader) {
	Ref<SpatialMaterial> material;
	material.instance();
	material->set_specular_mode(SpatialMaterial::SPECULAR_DISABLED);
	SpatialMaterial::flush_changes();
	EXPECT_TRUE(shader_of(material).is_valid());
}

TEST_F(SpatialMaterialTest, FlushRegeneratesTheMaterialQueuedLastFirst) {
	Ref<SpatialMaterial> first;
	first.instance();
	first->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	Ref<SpatialMaterial> second;
	second.instance();
	calls().clear();
	SpatialMaterial::flush_changes();
	std::vector<FakeCall> given = calls().named("material_set_shader");
	ASSERT_EQ(given.size(), 2u);
	EXPECT_EQ(RID(given[0].args[0]), second->get_rid());
	EXPECT_EQ(RID(given[1].args[0]), first->get_rid());
}

TEST_F(SpatialMaterialTest, ManyKeysLeaveNothingBehind) {
	int shaders_before = live_shaders();
	std::vector<Ref<SpatialMaterial>> materials;
	for (int i = 0; i < 200; i++) {
		Ref<SpatialMaterial> m;
		m.instance();
		for (int f = 0; f < SpatialMaterial::FEATURE_MAX; f++) {
			m->set_feature(SpatialMaterial::Feature(f), (i >> f) & 1);
		}
		materials.push_back(m);
	}
	SpatialMaterial::flush_changes();
	std::set<RID> distinct;
	for (const Ref<SpatialMaterial> &m : materials) {
		distinct.insert(shader_of(m));
	}
	EXPECT_EQ(distinct.size(), 200u);
	EXPECT_EQ(live_shaders(), shaders_before + 200);
	materials.clear();
	EXPECT_EQ(live_shaders(), shaders_before);
}

TEST_F(SpatialMaterialTest, TextureSlotsSendTheirNamesAndTouchNoShader) {
	Ref<SpatialMaterial> material;
	material.instance();
	SpatialMaterial::flush_changes();
	Ref<ImageTexture> texture = make_texture();
	calls().clear();
	material->set_texture(SpatialMaterial::TEXTURE_NORMAL, texture);
	std::vector<FakeCall> sent = calls().named("material_set_param");
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(str(sent[0].args[1]), "texture_normal");
	EXPECT_EQ(RID(sent[0].args[2]), texture->get_rid());
	EXPECT_EQ(material->get_texture(SpatialMaterial::TEXTURE_NORMAL), Ref<Texture>(texture));
	EXPECT_EQ(material->get_texture_by_name("texture_normal"), Ref<Texture>(texture));
	EXPECT_TRUE(material->get_texture_by_name("albedo").is_null());
	EXPECT_TRUE(material->get_texture_by_name("texture_albedo").is_null());

	// Nothing queued: the flush regenerates nothing.
	SpatialMaterial::flush_changes();
	EXPECT_EQ(calls().count("shader_create"), 0);
	EXPECT_EQ(calls().count("material_set_shader"), 0);

	material->set_texture(SpatialMaterial::TEXTURE_NORMAL, Ref<Texture>());
	EXPECT_FALSE(RID(calls().named("material_set_param").back().args[2]).is_valid());
}

TEST_F(SpatialMaterialTest, TextureSlotOutOfRangeChangesNothing) {
	Ref<SpatialMaterial> material;
	material.instance();
	calls().clear();
	ErrorCapture capture;
	material->set_texture(SpatialMaterial::TextureParam(16), make_texture());
	EXPECT_TRUE(material->get_texture(SpatialMaterial::TextureParam(16)).is_null());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_param=16 out of size (TEXTURE_MAX=16)", "Index p_param=16 out of size (TEXTURE_MAX=16)" }));
	EXPECT_EQ(calls().count("material_set_param"), 0);
}

TEST_F(SpatialMaterialTest, SpriteMaterialsAreMadeOncePerVariant) {
	struct Case {
		bool shaded, transparent, double_sided, cut_alpha, opaque_prepass;
		int variant;
		SpatialMaterial::CullMode cull;
		SpatialMaterial::DepthDrawMode depth;
	};
	const Case cases[] = {
		{ true, true, true, true, true, 31, SpatialMaterial::CULL_DISABLED, SpatialMaterial::DEPTH_DRAW_ALPHA_OPAQUE_PREPASS },
		{ false, false, true, false, false, 16, SpatialMaterial::CULL_DISABLED, SpatialMaterial::DEPTH_DRAW_OPAQUE_ONLY },
		{ false, false, false, false, false, 0, SpatialMaterial::CULL_BACK, SpatialMaterial::DEPTH_DRAW_OPAQUE_ONLY },
		{ true, false, false, true, false, 5, SpatialMaterial::CULL_BACK, SpatialMaterial::DEPTH_DRAW_OPAQUE_ONLY },
	};
	std::set<RID> rids;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.variant);
		calls().clear();
		RID rid = SpatialMaterial::get_material_rid_for_2d(c.shaded, c.transparent, c.double_sided, c.cut_alpha, c.opaque_prepass);
		rids.insert(rid);
		EXPECT_EQ(SpatialMaterial::get_material_rid_for_2d(c.shaded, c.transparent, c.double_sided, c.cut_alpha, c.opaque_prepass), rid);
		EXPECT_EQ(calls().count("material_create"), 1);

		// The table holds the only reference; find the material by its RID.
		SpatialMaterial *material = material_with_rid(rid);
		ASSERT_NE(material, nullptr);
		EXPECT_EQ(material->get_flag(SpatialMaterial::FLAG_UNSHADED), !c.shaded);
		EXPECT_EQ(material->get_feature(SpatialMaterial::FEATURE_TRANSPARENT), c.transparent);
		EXPECT_EQ(material->get_cull_mode(), c.cull);
		EXPECT_EQ(material->get_depth_draw_mode(), c.depth);
		EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR));
		EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR));
		EXPECT_EQ(material->get_flag(SpatialMaterial::FLAG_USE_ALPHA_SCISSOR), c.cut_alpha);
		EXPECT_EQ(material->get_albedo(), Color(1, 1, 1, 1));
		SpatialMaterial::flush_changes();
		EXPECT_TRUE(vs->material_get_shader(rid).is_valid());
	}
	EXPECT_EQ(rids.size(), 4u);
}

TEST_F(SpatialMaterialTest, ScriptVocabularyHasItsCountsAndOrder) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("SpatialMaterial", &methods, true);
	EXPECT_EQ(methods.size(), 110);

	List<PropertyInfo> list;
	ClassDB::get_property_list("SpatialMaterial", &list, true);
	int properties = 0;
	int groups = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_GROUP) {
			groups++;
		} else {
			EXPECT_EQ(E->get().usage, PROPERTY_USAGE_DEFAULT) << str(E->get().name);
			properties++;
		}
		if (E->get().name == "params_grow_amount") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RANGE);
			EXPECT_EQ(str(E->get().hint_string), "-16,10,0.01");
		}
	}
	EXPECT_EQ(properties, 94);
	EXPECT_EQ(groups, 22);

	List<StringName> flags;
	ClassDB::get_enum_constants("SpatialMaterial", "Flags", &flags, true);
	std::vector<int> values;
	for (const List<StringName>::Element *E = flags.front(); E; E = E->next()) {
		values.push_back(ClassDB::get_integer_constant("SpatialMaterial", E->get()));
	}
	EXPECT_EQ(values, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 13, 14 }));
	EXPECT_EQ(ClassDB::get_integer_constant("SpatialMaterial", "FEATURE_SUBSURACE_SCATTERING"), 8);

	MethodBind *set_flag = ClassDB::get_method("SpatialMaterial", "set_flag");
	ASSERT_NE(set_flag, nullptr);
	EXPECT_EQ(str(set_flag->get_argument_info(0).class_name), "SpatialMaterial.Flags");
	MethodBind *loop = ClassDB::get_method("SpatialMaterial", "get_particles_anim_loop");
	ASSERT_NE(loop, nullptr);
	EXPECT_EQ(loop->get_argument_type(-1), Variant::INT);
}

TEST_F(SpatialMaterialTest, PropertiesReachTheirSettersWithTheirIndex) {
	Ref<SpatialMaterial> material;
	material.instance();
	Ref<ImageTexture> texture = make_texture();
	material->set("flags_unshaded", true);
	material->set("flags_transparent", true);
	material->set("vertex_color_is_srgb", true);
	material->set("albedo_texture", texture);
	material->set("params_grow_amount", 20.0); // hints do not clamp
	EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_UNSHADED));
	EXPECT_TRUE(material->get_feature(SpatialMaterial::FEATURE_TRANSPARENT));
	// "flags_transparent" switched the feature and no flag.
	for (int i = 0; i < SpatialMaterial::FLAG_MAX; i++) {
		EXPECT_EQ(material->get_flag(SpatialMaterial::Flags(i)), i == SpatialMaterial::FLAG_UNSHADED || i == SpatialMaterial::FLAG_SRGB_VERTEX_COLOR) << i;
	}
	EXPECT_TRUE(material->get_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR));
	EXPECT_EQ(material->get_texture(SpatialMaterial::TEXTURE_ALBEDO), Ref<Texture>(texture));
	EXPECT_EQ(Object::cast_to<Texture>(material->get("albedo_texture").operator Object *()), texture.ptr());
	EXPECT_FLOAT_EQ(material->get_grow(), 20.0f);

	// A bool property over an int setter: true is stored and sent as 1.
	calls().clear();
	material->set("particles_anim_loop", true);
	EXPECT_EQ(material->get_particles_anim_loop(), 1);
	std::vector<FakeCall> sent = calls().named("material_set_param");
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].args[2].get_type(), Variant::INT);
	EXPECT_EQ(int(sent[0].args[2]), 1);
}
