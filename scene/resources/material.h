#ifndef SCENE_RESOURCES_MATERIAL_H
#define SCENE_RESOURCES_MATERIAL_H

// Materials: resources that own one material object of the visual server,
// which renders geometry with the shader and parameters it holds. Nodes and
// meshes hand get_rid to the server.

#include "core/color.h"
#include "core/map.h"
#include "core/self_list.h"
#include "core/resource.h"
#include "core/type_info.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"

class Mutex;

class Material : public Resource {
	ZVCLASS(Material, Resource);

	RID material; // never replaced while the resource lives
	Ref<Material> next_pass;
	int render_priority = 0;

	// Whether p_material is this one or anywhere down its chain of passes.
	bool _pass_chain_has(const Material *p_material) const;

protected:
	static void _bind_methods();
	// Hides "next_pass" where a further pass makes no sense.
	void _validate_property(PropertyInfo &r_property) const override;

public:
	enum {
		RENDER_PRIORITY_MAX = 127,
		RENDER_PRIORITY_MIN = -128,
	};

	// Refuses a pass whose chain leads back here: the references would
	// keep each other alive for ever.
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

// A material that runs a user shader. Its uniforms show as "shader_param/"
// properties; their values live in the server material and are read back
// from it, never kept here.
class ShaderMaterial : public Material {
	ZVCLASS(ShaderMaterial, Material);

	Ref<Shader> shader;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// Sent and announced even when the shader is the one already held.
	void set_shader(const Ref<Shader> &p_shader);
	Ref<Shader> get_shader() const { return shader; }

	// One uniform of the server material, by its plain uniform name.
	void set_shader_param(const StringName &p_param, const Variant &p_value);
	Variant get_shader_param(const StringName &p_param) const;

	// Offers the quoted uniform names for the parameter name of
	// get_shader_param and set_shader_param.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	Shader::Mode get_shader_mode() const override;
	bool _can_do_next_pass() const override;
};

// The standard 3D material: colours, scalars and textures go to the server
// material as parameters at once; modes, flags and features shape the
// shader, which is regenerated late and shared between materials with equal
// settings through one process-wide cache.
class SpatialMaterial : public Material {
	ZVCLASS(SpatialMaterial, Material);

public:
	enum TextureParam {
		TEXTURE_ALBEDO,
		TEXTURE_METALLIC,
		TEXTURE_ROUGHNESS,
		TEXTURE_EMISSION,
		TEXTURE_NORMAL,
		TEXTURE_RIM,
		TEXTURE_CLEARCOAT,
		TEXTURE_FLOWMAP,
		TEXTURE_AMBIENT_OCCLUSION,
		TEXTURE_DEPTH,
		TEXTURE_SUBSURFACE_SCATTERING,
		TEXTURE_TRANSMISSION,
		TEXTURE_REFRACTION,
		TEXTURE_DETAIL_MASK,
		TEXTURE_DETAIL_ALBEDO,
		TEXTURE_DETAIL_NORMAL,
		TEXTURE_MAX
	};

	enum DetailUV {
		DETAIL_UV_1,
		DETAIL_UV_2
	};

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

	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
	};

	enum DepthDrawMode {
		DEPTH_DRAW_OPAQUE_ONLY,
		DEPTH_DRAW_ALWAYS,
		DEPTH_DRAW_DISABLED,
		DEPTH_DRAW_ALPHA_OPAQUE_PREPASS
	};

	enum CullMode {
		CULL_BACK,
		CULL_FRONT,
		CULL_DISABLED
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

	enum DiffuseMode {
		DIFFUSE_BURLEY,
		DIFFUSE_LAMBERT,
		DIFFUSE_LAMBERT_WRAP,
		DIFFUSE_OREN_NAYAR,
		DIFFUSE_TOON,
	};

	enum SpecularMode {
		SPECULAR_SCHLICK_GGX,
		SPECULAR_BLINN,
		SPECULAR_PHONG,
		SPECULAR_TOON,
		SPECULAR_DISABLED,
	};

	enum BillboardMode {
		BILLBOARD_DISABLED,
		BILLBOARD_ENABLED,
		BILLBOARD_FIXED_Y,
		BILLBOARD_PARTICLES,
	};

	enum TextureChannel {
		TEXTURE_CHANNEL_RED,
		TEXTURE_CHANNEL_GREEN,
		TEXTURE_CHANNEL_BLUE,
		TEXTURE_CHANNEL_ALPHA,
		TEXTURE_CHANNEL_GRAYSCALE
	};

	enum EmissionOperator {
		EMISSION_OP_ADD,
		EMISSION_OP_MULTIPLY
	};

	// The cache key: every setting that shapes the shader text, packed with
	// explicit shifts. Bit 41 is set only in a new material's current key,
	// so its first update never matches; a computed key leaves it clear.
	typedef uint64_t MaterialKey;
	static const MaterialKey INVALID_KEY = uint64_t(1) << 41;

	// The parameter names of the server material, interned once: 41 single
	// names, then the 16 texture names in TextureParam order.
	struct ShaderNames {
		StringName albedo;
		StringName specular;
		StringName metallic;
		StringName roughness;
		StringName emission;
		StringName emission_energy;
		StringName normal_scale;
		StringName rim;
		StringName rim_tint;
		StringName clearcoat;
		StringName clearcoat_gloss;
		StringName anisotropy;
		StringName depth_scale;
		StringName subsurface_scattering_strength;
		StringName transmission;
		StringName refraction;
		StringName point_size;
		StringName uv1_scale;
		StringName uv1_offset;
		StringName uv2_scale;
		StringName uv2_offset;
		StringName particles_anim_h_frames;
		StringName particles_anim_v_frames;
		StringName particles_anim_loop;
		StringName depth_min_layers;
		StringName depth_max_layers;
		StringName uv1_blend_sharpness;
		StringName uv2_blend_sharpness;
		StringName grow;
		StringName proximity_fade_distance;
		StringName distance_fade_min;
		StringName distance_fade_max;
		StringName ao_light_affect;
		StringName metallic_texture_channel;
		StringName roughness_texture_channel;
		StringName ao_texture_channel;
		StringName clearcoat_texture_channel;
		StringName rim_texture_channel;
		StringName depth_texture_channel;
		StringName refraction_texture_channel;
		StringName alpha_scissor_threshold;
		StringName texture_names[TEXTURE_MAX];
	};

private:
	// Lets the tests read the key and the pending state.
	friend struct SpatialMaterialTestAccess;

	struct ShaderData {
		RID shader;
		int users = 0;
	};

	// Process-wide: the cache and the pending list are guarded by the
	// recursive lock, which exists only between init_shaders and
	// finish_shaders (every use skips it outside).
	static ShaderNames *shader_names;
	static Mutex *material_mutex;
	static SelfList<SpatialMaterial>::List dirty_materials;
	static Map<MaterialKey, ShaderData> shader_map;
	static Ref<SpatialMaterial> materials_for_2d[32];

	MaterialKey current_key = INVALID_KEY;
	SelfList<SpatialMaterial> element;

	Color albedo;
	float specular = 0;
	float metallic = 0;
	float roughness = 0;
	Color emission;
	float emission_energy = 0;
	float normal_scale = 0;
	float rim = 0;
	float rim_tint = 0;
	float clearcoat = 0;
	float clearcoat_gloss = 0;
	float anisotropy = 0;
	float depth_scale = 0;
	float subsurface_scattering_strength = 0;
	Color transmission;
	float refraction = 0;
	float line_width = 0;
	float point_size = 0;
	float alpha_scissor_threshold = 0;
	bool grow_enabled = false;
	float ao_light_affect = 0;
	float grow = 0;
	int particles_anim_h_frames = 0;
	int particles_anim_v_frames = 0;
	bool particles_anim_loop = false;
	Vector3 uv1_scale;
	Vector3 uv1_offset;
	float uv1_triplanar_sharpness = 0;
	Vector3 uv2_scale;
	Vector3 uv2_offset;
	float uv2_triplanar_sharpness = 0;
	DetailUV detail_uv = DETAIL_UV_1;
	bool deep_parallax = false;
	int deep_parallax_min_layers = 0;
	int deep_parallax_max_layers = 0;
	bool proximity_fade_enabled = false;
	float proximity_fade_distance = 0;
	bool distance_fade_enabled = false;
	float distance_fade_max_distance = 0;
	float distance_fade_min_distance = 0;
	BlendMode blend_mode = BLEND_MODE_MIX;
	BlendMode detail_blend_mode = BLEND_MODE_MIX;
	DepthDrawMode depth_draw_mode = DEPTH_DRAW_OPAQUE_ONLY;
	CullMode cull_mode = CULL_BACK;
	bool flags[FLAG_MAX] = {};
	SpecularMode specular_mode = SPECULAR_SCHLICK_GGX;
	DiffuseMode diffuse_mode = DIFFUSE_BURLEY;
	BillboardMode billboard_mode = BILLBOARD_DISABLED;
	EmissionOperator emission_op = EMISSION_OP_ADD;
	TextureChannel metallic_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel roughness_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel ao_texture_channel = TEXTURE_CHANNEL_RED;
	TextureChannel refraction_texture_channel = TEXTURE_CHANNEL_RED;
	bool features[FEATURE_MAX] = {};
	Ref<Texture> textures[TEXTURE_MAX];

	// The key of the current settings; bit 41 is never set.
	MaterialKey _compute_key() const;
	// The shader text for the current settings.
	String _generate_shader_code() const;
	// Moves the material to the cached shader of its settings; runs under
	// the lock, from flush_changes only.
	void _update_shader();
	void _queue_shader_change();
	// Drops one use of p_key's shader, freeing it with the last.
	static void _release_key(MaterialKey p_key);
	// The parameter name a value is sent under; the table exists only after
	// init_shaders, so a material made before it still uses the plain name.
	static StringName _param_name(const StringName ShaderNames::*p_name, const char *p_plain);
	static StringName _texture_name(TextureParam p_param);

protected:
	static void _bind_methods();

public:
	void set_albedo(const Color &p_albedo);
	Color get_albedo() const { return albedo; }
	void set_specular(float p_specular);
	float get_specular() const { return specular; }
	void set_metallic(float p_metallic);
	float get_metallic() const { return metallic; }
	void set_roughness(float p_roughness);
	float get_roughness() const { return roughness; }
	void set_emission(const Color &p_emission);
	Color get_emission() const { return emission; }
	void set_emission_energy(float p_emission_energy);
	float get_emission_energy() const { return emission_energy; }
	void set_normal_scale(float p_normal_scale);
	float get_normal_scale() const { return normal_scale; }
	void set_rim(float p_rim);
	float get_rim() const { return rim; }
	void set_rim_tint(float p_rim_tint);
	float get_rim_tint() const { return rim_tint; }
	void set_clearcoat(float p_clearcoat);
	float get_clearcoat() const { return clearcoat; }
	void set_clearcoat_gloss(float p_clearcoat_gloss);
	float get_clearcoat_gloss() const { return clearcoat_gloss; }
	void set_anisotropy(float p_anisotropy);
	float get_anisotropy() const { return anisotropy; }
	void set_depth_scale(float p_depth_scale);
	float get_depth_scale() const { return depth_scale; }
	void set_subsurface_scattering_strength(float p_strength);
	float get_subsurface_scattering_strength() const { return subsurface_scattering_strength; }
	void set_transmission(const Color &p_transmission);
	Color get_transmission() const { return transmission; }
	void set_refraction(float p_refraction);
	float get_refraction() const { return refraction; }
	void set_line_width(float p_line_width);
	float get_line_width() const { return line_width; }
	void set_point_size(float p_point_size);
	float get_point_size() const { return point_size; }
	void set_alpha_scissor_threshold(float p_threshold);
	float get_alpha_scissor_threshold() const { return alpha_scissor_threshold; }
	void set_ao_light_affect(float p_amount);
	float get_ao_light_affect() const { return ao_light_affect; }
	void set_grow(float p_amount);
	float get_grow() const { return grow; }
	void set_particles_anim_h_frames(int p_frames);
	int get_particles_anim_h_frames() const { return particles_anim_h_frames; }
	void set_particles_anim_v_frames(int p_frames);
	int get_particles_anim_v_frames() const { return particles_anim_v_frames; }
	// Stores whether the int is non-zero and sends the int itself.
	void set_particles_anim_loop(int p_frames);
	int get_particles_anim_loop() const { return particles_anim_loop ? 1 : 0; }
	void set_uv1_scale(const Vector3 &p_scale);
	Vector3 get_uv1_scale() const { return uv1_scale; }
	void set_uv1_offset(const Vector3 &p_offset);
	Vector3 get_uv1_offset() const { return uv1_offset; }
	void set_uv1_triplanar_blend_sharpness(float p_sharpness);
	float get_uv1_triplanar_blend_sharpness() const { return uv1_triplanar_sharpness; }
	void set_uv2_scale(const Vector3 &p_scale);
	Vector3 get_uv2_scale() const { return uv2_scale; }
	void set_uv2_offset(const Vector3 &p_offset);
	Vector3 get_uv2_offset() const { return uv2_offset; }
	void set_uv2_triplanar_blend_sharpness(float p_sharpness);
	float get_uv2_triplanar_blend_sharpness() const { return uv2_triplanar_sharpness; }
	void set_depth_deep_parallax_min_layers(int p_layer);
	int get_depth_deep_parallax_min_layers() const { return deep_parallax_min_layers; }
	void set_depth_deep_parallax_max_layers(int p_layer);
	int get_depth_deep_parallax_max_layers() const { return deep_parallax_max_layers; }
	void set_proximity_fade_distance(float p_distance);
	float get_proximity_fade_distance() const { return proximity_fade_distance; }
	void set_distance_fade_min_distance(float p_distance);
	float get_distance_fade_min_distance() const { return distance_fade_min_distance; }
	void set_distance_fade_max_distance(float p_distance);
	float get_distance_fade_max_distance() const { return distance_fade_max_distance; }

	// Channels go to the shader as a mask to dot a texture sample with.
	void set_metallic_texture_channel(TextureChannel p_channel);
	TextureChannel get_metallic_texture_channel() const { return metallic_texture_channel; }
	void set_roughness_texture_channel(TextureChannel p_channel);
	TextureChannel get_roughness_texture_channel() const { return roughness_texture_channel; }
	void set_ao_texture_channel(TextureChannel p_channel);
	TextureChannel get_ao_texture_channel() const { return ao_texture_channel; }
	void set_refraction_texture_channel(TextureChannel p_channel);
	TextureChannel get_refraction_texture_channel() const { return refraction_texture_channel; }

	// The settings that shape the shader: each change queues the material
	// for the next flush.
	void set_detail_uv(DetailUV p_detail_uv);
	DetailUV get_detail_uv() const { return detail_uv; }
	void set_blend_mode(BlendMode p_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_detail_blend_mode(BlendMode p_mode);
	BlendMode get_detail_blend_mode() const { return detail_blend_mode; }
	void set_depth_draw_mode(DepthDrawMode p_mode);
	DepthDrawMode get_depth_draw_mode() const { return depth_draw_mode; }
	void set_cull_mode(CullMode p_mode);
	CullMode get_cull_mode() const { return cull_mode; }
	void set_diffuse_mode(DiffuseMode p_mode);
	DiffuseMode get_diffuse_mode() const { return diffuse_mode; }
	void set_specular_mode(SpecularMode p_mode);
	SpecularMode get_specular_mode() const { return specular_mode; }
	void set_billboard_mode(BillboardMode p_mode);
	BillboardMode get_billboard_mode() const { return billboard_mode; }
	void set_emission_operator(EmissionOperator p_op);
	EmissionOperator get_emission_operator() const { return emission_op; }
	void set_grow_enabled(bool p_enable);
	bool is_grow_enabled() const { return grow_enabled; }
	void set_depth_deep_parallax(bool p_enable);
	bool is_depth_deep_parallax_enabled() const { return deep_parallax; }
	void set_proximity_fade(bool p_enable);
	bool is_proximity_fade_enabled() const { return proximity_fade_enabled; }
	void set_distance_fade(bool p_enable);
	bool is_distance_fade_enabled() const { return distance_fade_enabled; }
	void set_feature(Feature p_feature, bool p_enabled);
	bool get_feature(Feature p_feature) const;
	void set_flag(Flags p_flag, bool p_enabled);
	bool get_flag(Flags p_flag) const;

	// A texture change never touches the shader: textures are no part of
	// the key.
	void set_texture(TextureParam p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_texture(TextureParam p_param) const;
	// The slot whose parameter name is p_name; empty when none is.
	Ref<Texture> get_texture_by_name(const StringName &p_name) const;

	// The shared shader of the current key; empty before the first flush.
	RID get_shader_rid() const;

	// Drawn over everything: transparent, highest priority, no depth test.
	void set_on_top_of_alpha();

	// The shared material a 3D sprite draws with; made on first request and
	// kept until finish_shaders. Scene thread only: no lock.
	static RID get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass);

	// Scene-type registration: the lock and the name table, and at the end
	// the sprite materials too.
	static void init_shaders();
	static void finish_shaders();
	// Regenerates every pending material once; a scene-tree idle callback.
	static void flush_changes();

	Shader::Mode get_shader_mode() const override { return Shader::MODE_SPATIAL; }
	bool _can_do_next_pass() const override { return true; }
	// Hides what a disabled feature or mode leaves unused: usage 0, so the
	// property is neither shown nor stored.
	void _validate_property(PropertyInfo &r_property) const override;

	SpatialMaterial();
	~SpatialMaterial();
};

VARIANT_ENUM_CAST(SpatialMaterial::TextureParam)
VARIANT_ENUM_CAST(SpatialMaterial::DetailUV)
VARIANT_ENUM_CAST(SpatialMaterial::Feature)
VARIANT_ENUM_CAST(SpatialMaterial::BlendMode)
VARIANT_ENUM_CAST(SpatialMaterial::DepthDrawMode)
VARIANT_ENUM_CAST(SpatialMaterial::CullMode)
VARIANT_ENUM_CAST(SpatialMaterial::Flags)
VARIANT_ENUM_CAST(SpatialMaterial::DiffuseMode)
VARIANT_ENUM_CAST(SpatialMaterial::SpecularMode)
VARIANT_ENUM_CAST(SpatialMaterial::BillboardMode)
VARIANT_ENUM_CAST(SpatialMaterial::TextureChannel)
VARIANT_ENUM_CAST(SpatialMaterial::EmissionOperator)

#endif // SCENE_RESOURCES_MATERIAL_H
