#ifndef SCENE_RESOURCES_MATERIAL_H
#define SCENE_RESOURCES_MATERIAL_H

// Materials: resources that own one material object of the visual server,
// which renders geometry with the shader and parameters it holds. Nodes and
// meshes hand get_rid to the server.

#include "core/color.h"
#include "core/resource.h"
#include "core/type_info.h"
#include "scene/resources/shader.h"

class Material : public Resource {
	ZVCLASS(Material, Resource);

	RID material; // never replaced while the resource lives
	Ref<Material> next_pass;
	int render_priority = 0;

protected:
	static void _bind_methods();
	// Hides "next_pass" where a further pass makes no sense.
	void _validate_property(PropertyInfo &r_property) const override;

public:
	enum {
		RENDER_PRIORITY_MAX = 127,
		RENDER_PRIORITY_MIN = -128,
	};

	void set_next_pass(const Ref<Material> &p_pass);
	Ref<Material> get_next_pass() const { return next_pass; }

	void set_render_priority(int p_priority);
	int get_render_priority() const { return render_priority; }

	RID get_rid() const override { return material; }
	String get_base_extension() const override { return "material"; }
	// Records "material" for the whole family (register_scene_types.cpp).
	static void register_custom_data_to_otdb();

	// Whether a further pass makes sense after this material.
	virtual bool _can_do_next_pass() const { return false; }
	// The shader mode it renders with.
	virtual Shader::Mode get_shader_mode() const = 0;

	Material();
	~Material();
};

// A material whose shader follows from a fixed set of parameters.
class SpatialMaterial : public Material {
	ZVCLASS(SpatialMaterial, Material);

public:
	enum Feature {
		FEATURE_TRANSPARENT,
		FEATURE_EMISSION,
		FEATURE_NORMAL_MAPPING,
		FEATURE_RIM,
		FEATURE_CLEARCOAT,
		FEATURE_ANISOTROPY,
		FEATURE_AMBIENT_OCCLUSION,
		FEATURE_DEPTH_MAPPING,
		FEATURE_SUBSURACE_SCATTERING,
		FEATURE_TRANSMISSION,
		FEATURE_REFRACTION,
		FEATURE_DETAIL,
		FEATURE_MAX
	};

	enum Flags {
		FLAG_UNSHADED,
		FLAG_USE_VERTEX_LIGHTING,
		FLAG_DISABLE_DEPTH_TEST,
		FLAG_ALBEDO_FROM_VERTEX_COLOR,
		FLAG_SRGB_VERTEX_COLOR,
		FLAG_USE_POINT_SIZE,
		FLAG_FIXED_SIZE,
		FLAG_UV1_USE_TRIPLANAR,
		FLAG_UV2_USE_TRIPLANAR,
		FLAG_TRIPLANAR_USE_WORLD,
		FLAG_AO_ON_UV2,
		FLAG_EMISSION_ON_UV2,
		FLAG_USE_ALPHA_SCISSOR,
		FLAG_ALBEDO_TEXTURE_FORCE_SRGB,
		FLAG_MAX
	};

private:
	bool features[FEATURE_MAX] = {};
	bool flags[FLAG_MAX] = {};
	Color albedo = Color(1, 1, 1, 1);

public:
	void set_feature(Feature p_feature, bool p_enabled);
	bool get_feature(Feature p_feature) const;
	void set_flag(Flags p_flag, bool p_enabled);
	bool get_flag(Flags p_flag) const;

	void set_albedo(const Color &p_albedo);
	Color get_albedo() const { return albedo; }

	Shader::Mode get_shader_mode() const override { return Shader::MODE_SPATIAL; }
	bool _can_do_next_pass() const override { return true; }
};

VARIANT_ENUM_CAST(SpatialMaterial::Feature)
VARIANT_ENUM_CAST(SpatialMaterial::Flags)

#endif // SCENE_RESOURCES_MATERIAL_H
