#!/usr/bin/env python3
"""Writes the operation lists of the visual server and its back end.

Run from the top of the tree whenever a table below changes:
    python3 tools/gen/gen_visual_server_ops.py
With --check it writes nothing and fails when a committed file differs.

One table lists the operations of VisualServer in interface order, each with
its group; the group decides which part of the raster server owns it. The
name decides whether it counts as a change: a name ending in "_create",
containing "_get_" or "_is_", or beginning with "instances_cull_" does not.
Four more tables list the back-end interfaces in slot order; an entry that
is a bare name has the signature of the VisualServer operation of that name.

From them come the interface declarations, the raster server's forwarders,
the threaded wrapper's pass-through shell and the recording test back end.
"""

import os
import re
import sys

# Where the raster server sends each group; "self" is written by hand,
# "base" is implemented by VisualServer itself.
GROUP_TARGET = {
	"texture": "storage", "sky": "storage", "shader": "storage", "material": "storage",
	"mesh": "storage", "multimesh": "storage", "immediate": "storage", "skeleton": "storage",
	"light": "storage", "reflection probe": "storage", "GI probe": "storage",
	"lightmap capture": "storage", "particles": "storage",
	"camera": "scene", "viewport": "viewport", "environment": "scene_render", "scenario": "scene", "instance": "scene",
	"canvas": "canvas",
	"global": "self",
}

# One line on each group, above its operations in VisualServer.
GROUP_NOTE = {
	"texture": "GPU images with sampling flags; a render target's texture refuses uploads.",
	"sky": "A panorama texture and the radiance map made from it.",
	"shader": "Shader-language source, compiled by the back end when next needed.",
	"material": "A shader with parameter values, priority, line width and a next pass.",
	"mesh": "Surfaces of packed vertex data, each with its material.",
	"multimesh": "One mesh drawn many times, each instance with its transform and colour.",
	"immediate": "Geometry built vertex by vertex between a begin and an end.",
	"skeleton": "Bone transforms that skin meshes, 3D or 2D.",
	"light": "Directional, omni and spot lights.",
	"reflection probe": "Boxes whose surroundings are captured for reflections.",
	"GI probe": "Baked cells of indirect light.",
	"lightmap capture": "An octree of baked light for geometry without its own lightmap.",
	"particles": "GPU particle systems moved by a particles shader.",
	"camera": "Projection and placement of a 3D view.",
	"viewport": "Render targets drawn each frame: a 3D view, canvas layers, a copy to the window.",
	"environment": "Background, ambient light, fog, glow, tone mapping and screen effects.",
	"scenario": "A 3D world with its culling structure and atlases.",
	"instance": "A base resource placed in a scenario.",
	"canvas": "2D drawing: canvases, items with their draw commands, lights and occluders.",
	"global": "The frame, freeing, statistics and the platform's hooks.",
}

VISUAL_SERVER_OPS = r"""
texture | RID texture_create()
texture | void texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags = TEXTURE_FLAGS_DEFAULT)
texture | void texture_set_data(RID p_texture, const Ref<Image> &p_image, CubeMapSide p_cube_side = CUBEMAP_LEFT)
texture | Ref<Image> texture_get_data(RID p_texture, CubeMapSide p_cube_side = CUBEMAP_LEFT) const
texture | void texture_set_flags(RID p_texture, uint32_t p_flags)
texture | uint32_t texture_get_flags(RID p_texture) const
texture | Image::Format texture_get_format(RID p_texture) const
texture | uint32_t texture_get_texid(RID p_texture) const
texture | uint32_t texture_get_width(RID p_texture) const
texture | uint32_t texture_get_height(RID p_texture) const
texture | void texture_set_size_override(RID p_texture, int p_width, int p_height)
texture | void texture_set_path(RID p_texture, const String &p_path)
texture | String texture_get_path(RID p_texture) const
texture | void texture_set_shrink_all_x2_on_set_data(bool p_enable)
texture | void texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata)
texture | void texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata)
texture | void texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata)
texture | void texture_debug_usage(List<TextureInfo> *r_info)
texture | void textures_keep_original(bool p_enable)
texture | void texture_set_proxy(RID p_texture, RID p_proxy)
sky | RID sky_create()
sky | void sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size)
shader | RID shader_create()
shader | void shader_set_code(RID p_shader, const String &p_code)
shader | String shader_get_code(RID p_shader) const
shader | void shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const
shader | void shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture)
shader | RID shader_get_default_texture_param(RID p_shader, const StringName &p_name) const
material | RID material_create()
material | void material_set_shader(RID p_shader_material, RID p_shader)
material | RID material_get_shader(RID p_shader_material) const
material | void material_set_param(RID p_material, const StringName &p_param, const Variant &p_value)
material | Variant material_get_param(RID p_material, const StringName &p_param) const
material | void material_set_render_priority(RID p_material, int p_priority)
material | void material_set_line_width(RID p_material, float p_width)
material | void material_set_next_pass(RID p_material, RID p_next_material)
mesh | RID mesh_create()
mesh | void mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes = Array(), uint32_t p_compress_format = ARRAY_COMPRESS_DEFAULT) -> base
mesh | void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs)
mesh | void mesh_set_blend_shape_count(RID p_mesh, int p_amount)
mesh | int mesh_get_blend_shape_count(RID p_mesh) const
mesh | void mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode)
mesh | BlendShapeMode mesh_get_blend_shape_mode(RID p_mesh) const
mesh | void mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data)
mesh | void mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material)
mesh | RID mesh_surface_get_material(RID p_mesh, int p_surface) const
mesh | int mesh_surface_get_array_len(RID p_mesh, int p_surface) const
mesh | int mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const
mesh | PoolVector<uint8_t> mesh_surface_get_array(RID p_mesh, int p_surface) const
mesh | PoolVector<uint8_t> mesh_surface_get_index_array(RID p_mesh, int p_surface) const
mesh | Array mesh_surface_get_arrays(RID p_mesh, int p_surface) const -> base
mesh | Array mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const -> base
mesh | uint32_t mesh_surface_get_format(RID p_mesh, int p_surface) const
mesh | PrimitiveType mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const
mesh | AABB mesh_surface_get_aabb(RID p_mesh, int p_surface) const
mesh | Vector<PoolVector<uint8_t>> mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const
mesh | Vector<AABB> mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const
mesh | void mesh_remove_surface(RID p_mesh, int p_index)
mesh | int mesh_get_surface_count(RID p_mesh) const
mesh | void mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb)
mesh | AABB mesh_get_custom_aabb(RID p_mesh) const
mesh | void mesh_clear(RID p_mesh)
multimesh | RID multimesh_create()
multimesh | void multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format)
multimesh | int multimesh_get_instance_count(RID p_multimesh) const
multimesh | void multimesh_set_mesh(RID p_multimesh, RID p_mesh)
multimesh | void multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform)
multimesh | void multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform)
multimesh | void multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color)
multimesh | RID multimesh_get_mesh(RID p_multimesh) const
multimesh | AABB multimesh_get_aabb(RID p_multimesh) const
multimesh | Transform multimesh_instance_get_transform(RID p_multimesh, int p_index) const
multimesh | Transform2D multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const
multimesh | Color multimesh_instance_get_color(RID p_multimesh, int p_index) const
multimesh | void multimesh_set_visible_instances(RID p_multimesh, int p_visible)
multimesh | int multimesh_get_visible_instances(RID p_multimesh) const
immediate | RID immediate_create()
immediate | void immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture = RID())
immediate | void immediate_vertex(RID p_immediate, const Vector3 &p_vertex)
immediate | void immediate_vertex_2d(RID p_immediate, const Vector2 &p_vertex) -> base
immediate | void immediate_normal(RID p_immediate, const Vector3 &p_normal)
immediate | void immediate_tangent(RID p_immediate, const Plane &p_tangent)
immediate | void immediate_color(RID p_immediate, const Color &p_color)
immediate | void immediate_uv(RID p_immediate, const Vector2 &p_tex_uv)
immediate | void immediate_uv2(RID p_immediate, const Vector2 &p_tex_uv)
immediate | void immediate_end(RID p_immediate)
immediate | void immediate_clear(RID p_immediate)
immediate | void immediate_set_material(RID p_immediate, RID p_material)
immediate | RID immediate_get_material(RID p_immediate) const
skeleton | RID skeleton_create()
skeleton | void skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton = false)
skeleton | int skeleton_get_bone_count(RID p_skeleton) const
skeleton | void skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform)
skeleton | Transform skeleton_bone_get_transform(RID p_skeleton, int p_bone) const
skeleton | void skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform)
skeleton | Transform2D skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const
light | RID directional_light_create() -> light_create(LIGHT_DIRECTIONAL)
light | RID omni_light_create() -> light_create(LIGHT_OMNI)
light | RID spot_light_create() -> light_create(LIGHT_SPOT)
light | void light_set_color(RID p_light, const Color &p_color)
light | void light_set_param(RID p_light, LightParam p_param, float p_value)
light | void light_set_shadow(RID p_light, bool p_enabled)
light | void light_set_shadow_color(RID p_light, const Color &p_color)
light | void light_set_projector(RID p_light, RID p_texture)
light | void light_set_negative(RID p_light, bool p_enable)
light | void light_set_cull_mask(RID p_light, uint32_t p_mask)
light | void light_set_reverse_cull_face_mode(RID p_light, bool p_enabled)
light | void light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode)
light | void light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail)
light | void light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode)
light | void light_directional_set_blend_splits(RID p_light, bool p_enable)
light | void light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_range_mode)
reflection probe | RID reflection_probe_create()
reflection probe | void reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode)
reflection probe | void reflection_probe_set_intensity(RID p_probe, float p_intensity)
reflection probe | void reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color)
reflection probe | void reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy)
reflection probe | void reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib)
reflection probe | void reflection_probe_set_max_distance(RID p_probe, float p_distance)
reflection probe | void reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents)
reflection probe | void reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset)
reflection probe | void reflection_probe_set_as_interior(RID p_probe, bool p_enable)
reflection probe | void reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable)
reflection probe | void reflection_probe_set_enable_shadows(RID p_probe, bool p_enable)
reflection probe | void reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers)
GI probe | RID gi_probe_create()
GI probe | void gi_probe_set_bounds(RID p_probe, const AABB &p_bounds)
GI probe | AABB gi_probe_get_bounds(RID p_probe) const
GI probe | void gi_probe_set_cell_size(RID p_probe, float p_range)
GI probe | float gi_probe_get_cell_size(RID p_probe) const
GI probe | void gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform)
GI probe | Transform gi_probe_get_to_cell_xform(RID p_probe) const
GI probe | void gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data)
GI probe | PoolVector<int> gi_probe_get_dynamic_data(RID p_probe) const
GI probe | void gi_probe_set_dynamic_range(RID p_probe, int p_range)
GI probe | int gi_probe_get_dynamic_range(RID p_probe) const
GI probe | void gi_probe_set_energy(RID p_probe, float p_energy)
GI probe | float gi_probe_get_energy(RID p_probe) const
GI probe | void gi_probe_set_bias(RID p_probe, float p_bias)
GI probe | float gi_probe_get_bias(RID p_probe) const
GI probe | void gi_probe_set_normal_bias(RID p_probe, float p_bias)
GI probe | float gi_probe_get_normal_bias(RID p_probe) const
GI probe | void gi_probe_set_propagation(RID p_probe, float p_propagation)
GI probe | float gi_probe_get_propagation(RID p_probe) const
GI probe | void gi_probe_set_interior(RID p_probe, bool p_enable)
GI probe | bool gi_probe_is_interior(RID p_probe) const
GI probe | void gi_probe_set_compress(RID p_probe, bool p_enable)
GI probe | bool gi_probe_is_compressed(RID p_probe) const
lightmap capture | RID lightmap_capture_create()
lightmap capture | void lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds)
lightmap capture | AABB lightmap_capture_get_bounds(RID p_capture) const
lightmap capture | void lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree)
lightmap capture | void lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform)
lightmap capture | Transform lightmap_capture_get_octree_cell_transform(RID p_capture) const
lightmap capture | void lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv)
lightmap capture | int lightmap_capture_get_octree_cell_subdiv(RID p_capture) const
lightmap capture | PoolVector<uint8_t> lightmap_capture_get_octree(RID p_capture) const
lightmap capture | void lightmap_capture_set_energy(RID p_capture, float p_energy)
lightmap capture | float lightmap_capture_get_energy(RID p_capture) const
particles | RID particles_create()
particles | void particles_set_emitting(RID p_particles, bool p_emitting)
particles | bool particles_get_emitting(RID p_particles)
particles | void particles_set_amount(RID p_particles, int p_amount)
particles | void particles_set_lifetime(RID p_particles, float p_lifetime)
particles | void particles_set_one_shot(RID p_particles, bool p_one_shot)
particles | void particles_set_pre_process_time(RID p_particles, float p_time)
particles | void particles_set_explosiveness_ratio(RID p_particles, float p_ratio)
particles | void particles_set_randomness_ratio(RID p_particles, float p_ratio)
particles | void particles_set_custom_aabb(RID p_particles, const AABB &p_aabb)
particles | void particles_set_speed_scale(RID p_particles, float p_scale)
particles | void particles_set_use_local_coordinates(RID p_particles, bool p_enable)
particles | void particles_set_process_material(RID p_particles, RID p_material)
particles | void particles_set_fixed_fps(RID p_particles, int p_fps)
particles | void particles_set_fractional_delta(RID p_particles, bool p_enable)
particles | void particles_restart(RID p_particles)
particles | void particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order)
particles | void particles_set_draw_passes(RID p_particles, int p_count)
particles | void particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh)
particles | AABB particles_get_current_aabb(RID p_particles)
particles | void particles_set_emission_transform(RID p_particles, const Transform &p_transform)
camera | RID camera_create()
camera | void camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far)
camera | void camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far)
camera | void camera_set_transform(RID p_camera, const Transform &p_transform)
camera | void camera_set_cull_mask(RID p_camera, uint32_t p_layers)
camera | void camera_set_environment(RID p_camera, RID p_env)
camera | void camera_set_use_vertical_aspect(RID p_camera, bool p_enable)
viewport | RID viewport_create()
viewport | void viewport_set_use_arvr(RID p_viewport, bool p_use_arvr)
viewport | void viewport_set_size(RID p_viewport, int p_width, int p_height)
viewport | void viewport_set_active(RID p_viewport, bool p_active)
viewport | void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport)
viewport | void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect = Rect2(), int p_screen = 0)
viewport | void viewport_detach(RID p_viewport)
viewport | void viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode)
viewport | void viewport_set_vflip(RID p_viewport, bool p_enable)
viewport | void viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_clear_mode)
viewport | RID viewport_get_texture(RID p_viewport) const
viewport | void viewport_set_hide_scenario(RID p_viewport, bool p_hide)
viewport | void viewport_set_hide_canvas(RID p_viewport, bool p_hide)
viewport | void viewport_set_disable_environment(RID p_viewport, bool p_disable)
viewport | void viewport_set_disable_3d(RID p_viewport, bool p_disable)
viewport | void viewport_attach_camera(RID p_viewport, RID p_camera)
viewport | void viewport_set_scenario(RID p_viewport, RID p_scenario)
viewport | void viewport_attach_canvas(RID p_viewport, RID p_canvas)
viewport | void viewport_remove_canvas(RID p_viewport, RID p_canvas)
viewport | void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset)
viewport | void viewport_set_transparent_background(RID p_viewport, bool p_enabled)
viewport | void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform)
viewport | void viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer)
viewport | void viewport_set_shadow_atlas_size(RID p_viewport, int p_size)
viewport | void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv)
viewport | void viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa)
viewport | void viewport_set_hdr(RID p_viewport, bool p_enabled)
viewport | void viewport_set_usage(RID p_viewport, ViewportUsage p_usage)
viewport | int viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info)
viewport | void viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_draw)
environment | RID environment_create()
environment | void environment_set_background(RID p_env, EnvironmentBG p_bg)
environment | void environment_set_sky(RID p_env, RID p_sky)
environment | void environment_set_sky_custom_fov(RID p_env, float p_scale)
environment | void environment_set_bg_color(RID p_env, const Color &p_color)
environment | void environment_set_bg_energy(RID p_env, float p_energy)
environment | void environment_set_canvas_max_layer(RID p_env, int p_max_layer)
environment | void environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy = 1.0, float p_sky_contribution = 0.0)
environment | void environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, EnvironmentDOFBlurQuality p_quality)
environment | void environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, EnvironmentDOFBlurQuality p_quality)
environment | void environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, bool p_bicubic_upscale)
environment | void environment_set_tonemap(RID p_env, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey)
environment | void environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp)
environment | void environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness)
environment | void environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness)
environment | void environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount)
environment | void environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_curve, bool p_transmit, float p_transmit_curve)
environment | void environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve)
scenario | RID scenario_create()
scenario | void scenario_set_debug(RID p_scenario, ScenarioDebugMode p_debug_mode)
scenario | void scenario_set_environment(RID p_scenario, RID p_environment)
scenario | void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv)
scenario | void scenario_set_fallback_environment(RID p_scenario, RID p_environment)
instance | RID instance_create2(RID p_base, RID p_scenario) -> base
instance | RID instance_create()
instance | void instance_set_base(RID p_instance, RID p_base)
instance | void instance_set_scenario(RID p_instance, RID p_scenario)
instance | void instance_set_layer_mask(RID p_instance, uint32_t p_mask)
instance | void instance_set_transform(RID p_instance, const Transform &p_transform)
instance | void instance_attach_object_instance_id(RID p_instance, ObjectID p_id)
instance | void instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight)
instance | void instance_set_surface_material(RID p_instance, int p_surface, RID p_material)
instance | void instance_set_visible(RID p_instance, bool p_visible)
instance | void instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap)
instance | void instance_set_custom_aabb(RID p_instance, AABB p_aabb)
instance | void instance_attach_skeleton(RID p_instance, RID p_skeleton)
instance | void instance_set_exterior(RID p_instance, bool p_enabled)
instance | void instance_set_extra_visibility_margin(RID p_instance, float p_margin)
instance | Vector<ObjectID> instances_cull_aabb(const AABB &p_aabb, RID p_scenario = RID()) const
instance | Vector<ObjectID> instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario = RID()) const
instance | Vector<ObjectID> instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario = RID()) const
instance | void instance_geometry_set_flag(RID p_instance, InstanceFlags p_flag, bool p_enabled)
instance | void instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_shadow_casting_setting)
instance | void instance_geometry_set_material_override(RID p_instance, RID p_material)
instance | void instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin)
instance | void instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance)
canvas | RID canvas_create()
canvas | void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring)
canvas | void canvas_set_modulate(RID p_canvas, const Color &p_color)
canvas | RID canvas_item_create()
canvas | void canvas_item_set_parent(RID p_item, RID p_parent)
canvas | void canvas_item_set_visible(RID p_item, bool p_visible)
canvas | void canvas_item_set_light_mask(RID p_item, int p_mask)
canvas | void canvas_item_set_transform(RID p_item, const Transform2D &p_transform)
canvas | void canvas_item_set_clip(RID p_item, bool p_clip)
canvas | void canvas_item_set_distance_field_mode(RID p_item, bool p_enable)
canvas | void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect = Rect2())
canvas | void canvas_item_set_modulate(RID p_item, const Color &p_color)
canvas | void canvas_item_set_self_modulate(RID p_item, const Color &p_color)
canvas | void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable)
canvas | void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false)
canvas | void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false)
canvas | void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased)
canvas | void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color)
canvas | void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color)
canvas | void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, RID p_normal_map = RID())
canvas | void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, RID p_normal_map = RID(), bool p_clip_uv = true)
canvas | void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, NinePatchAxisMode p_x_axis_mode = NINE_PATCH_STRETCH, NinePatchAxisMode p_y_axis_mode = NINE_PATCH_STRETCH, bool p_draw_center = true, const Color &p_modulate = Color(1, 1, 1), RID p_normal_map = RID())
canvas | void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width = 1.0, RID p_normal_map = RID())
canvas | void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), RID p_texture = RID(), RID p_normal_map = RID(), bool p_antialiased = false)
canvas | void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), RID p_texture = RID(), int p_count = -1, RID p_normal_map = RID())
canvas | void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_skeleton = RID())
canvas | void canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_skeleton = RID())
canvas | void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map, int p_h_frames, int p_v_frames)
canvas | void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform)
canvas | void canvas_item_add_clip_ignore(RID p_item, bool p_ignore)
canvas | void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable)
canvas | void canvas_item_set_z_index(RID p_item, int p_z)
canvas | void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable)
canvas | void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect)
canvas | void canvas_item_clear(RID p_item)
canvas | void canvas_item_set_draw_index(RID p_item, int p_index)
canvas | void canvas_item_set_material(RID p_item, RID p_material)
canvas | void canvas_item_set_use_parent_material(RID p_item, bool p_enable)
canvas | RID canvas_light_create()
canvas | void canvas_light_attach_to_canvas(RID p_light, RID p_canvas)
canvas | void canvas_light_set_enabled(RID p_light, bool p_enabled)
canvas | void canvas_light_set_scale(RID p_light, float p_scale)
canvas | void canvas_light_set_transform(RID p_light, const Transform2D &p_transform)
canvas | void canvas_light_set_texture(RID p_light, RID p_texture)
canvas | void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset)
canvas | void canvas_light_set_color(RID p_light, const Color &p_color)
canvas | void canvas_light_set_height(RID p_light, float p_height)
canvas | void canvas_light_set_energy(RID p_light, float p_energy)
canvas | void canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z)
canvas | void canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer)
canvas | void canvas_light_set_item_cull_mask(RID p_light, int p_mask)
canvas | void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask)
canvas | void canvas_light_set_mode(RID p_light, CanvasLightMode p_mode)
canvas | void canvas_light_set_shadow_enabled(RID p_light, bool p_enabled)
canvas | void canvas_light_set_shadow_buffer_size(RID p_light, int p_size)
canvas | void canvas_light_set_shadow_gradient_length(RID p_light, float p_length)
canvas | void canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter)
canvas | void canvas_light_set_shadow_color(RID p_light, const Color &p_color)
canvas | void canvas_light_set_shadow_smooth(RID p_light, float p_smooth)
canvas | RID canvas_light_occluder_create()
canvas | void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas)
canvas | void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled)
canvas | void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon)
canvas | void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform)
canvas | void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask)
canvas | RID canvas_occluder_polygon_create()
canvas | void canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed)
canvas | void canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape)
canvas | void canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode)
global | void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom)
global | void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom)
global | void free(RID p_rid)
global | void request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata)
global | void draw(bool p_swap_buffers = true)
global | void sync()
global | bool has_changed() const
global | void init()
global | void finish()
global | int get_render_info(RenderInfo p_info)
global | RID get_test_cube()
global | RID get_test_texture() -> base
global | RID get_white_texture() -> base
global | RID make_sphere_mesh(int p_lats, int p_lons, float p_radius) -> base
global | void mesh_add_surface_from_mesh_data(RID p_mesh, const Geometry::MeshData &p_mesh_data) -> base
global | void mesh_add_surface_from_planes(RID p_mesh, const PoolVector<Plane> &p_planes) -> base
global | void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale)
global | void set_default_clear_color(const Color &p_color)
global | bool has_feature(Features p_feature) const
global | bool has_os_feature(const String &p_feature) const
global | void set_debug_generate_wireframes(bool p_generate)
global | void call_set_use_vsync(bool p_enable)
"""

RASTERIZER_OPS = r"""
RasterizerStorage *get_storage()
RasterizerCanvas *get_canvas()
RasterizerScene *get_scene()
void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale)
void initialize()
void begin_frame()
void set_current_render_target(RID p_render_target)
void restore_render_target()
void clear_render_target(const Color &p_color)
void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen)
void end_frame(bool p_swap_buffers)
void finalize()
"""

STORAGE_OPS = r"""
texture_create
texture_allocate
texture_set_data
texture_get_data
texture_set_flags
texture_get_flags
texture_get_format
texture_get_texid
texture_get_width
texture_get_height
texture_set_size_override
texture_set_path
texture_get_path
texture_set_shrink_all_x2_on_set_data
texture_debug_usage
RID texture_create_radiance_cubemap(RID p_source, int p_resolution) const
texture_set_detect_3d_callback
texture_set_detect_srgb_callback
texture_set_detect_normal_callback
textures_keep_original
texture_set_proxy
sky_create
sky_set_texture
shader_create
shader_set_code
shader_get_code
shader_get_param_list
shader_set_default_texture_param
shader_get_default_texture_param
material_create
material_set_render_priority
material_set_shader
material_get_shader
material_set_param
material_get_param
material_set_line_width
material_set_next_pass
bool material_is_animated(RID p_material)
bool material_casts_shadows(RID p_material)
void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance)
void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance)
mesh_create
mesh_add_surface
mesh_set_blend_shape_count
mesh_get_blend_shape_count
mesh_set_blend_shape_mode
mesh_get_blend_shape_mode
mesh_surface_update_region
mesh_surface_set_material
mesh_surface_get_material
mesh_surface_get_array_len
mesh_surface_get_array_index_len
mesh_surface_get_array
mesh_surface_get_index_array
mesh_surface_get_format
mesh_surface_get_primitive_type
mesh_surface_get_aabb
mesh_surface_get_blend_shapes
mesh_surface_get_skeleton_aabb
mesh_remove_surface
mesh_get_surface_count
mesh_set_custom_aabb
mesh_get_custom_aabb
AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const
mesh_clear
multimesh_create
multimesh_allocate
multimesh_get_instance_count
multimesh_set_mesh
multimesh_instance_set_transform
multimesh_instance_set_transform_2d
multimesh_instance_set_color
multimesh_get_mesh
multimesh_instance_get_transform
multimesh_instance_get_transform_2d
multimesh_instance_get_color
multimesh_set_visible_instances
multimesh_get_visible_instances
multimesh_get_aabb
immediate_create
immediate_begin
immediate_vertex
immediate_normal
immediate_tangent
immediate_color
immediate_uv
immediate_uv2
immediate_end
immediate_clear
immediate_set_material
immediate_get_material
AABB immediate_get_aabb(RID p_immediate) const
skeleton_create
skeleton_allocate
skeleton_get_bone_count
skeleton_bone_set_transform
skeleton_bone_get_transform
skeleton_bone_set_transform_2d
skeleton_bone_get_transform_2d
RID light_create(LightType p_type)
light_set_color
light_set_param
light_set_shadow
light_set_shadow_color
light_set_projector
light_set_negative
light_set_cull_mask
light_set_reverse_cull_face_mode
light_omni_set_shadow_mode
light_omni_set_shadow_detail
light_directional_set_shadow_mode
light_directional_set_blend_splits
bool light_directional_get_blend_splits(RID p_light) const
light_directional_set_shadow_depth_range_mode
LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const
LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light)
LightOmniShadowMode light_omni_get_shadow_mode(RID p_light)
bool light_has_shadow(RID p_light) const
LightType light_get_type(RID p_light) const
AABB light_get_aabb(RID p_light) const
float light_get_param(RID p_light, LightParam p_param)
Color light_get_color(RID p_light)
uint64_t light_get_version(RID p_light) const
reflection_probe_create
reflection_probe_set_update_mode
reflection_probe_set_intensity
reflection_probe_set_interior_ambient
reflection_probe_set_interior_ambient_energy
reflection_probe_set_interior_ambient_probe_contribution
reflection_probe_set_max_distance
reflection_probe_set_extents
reflection_probe_set_origin_offset
reflection_probe_set_as_interior
reflection_probe_set_enable_box_projection
reflection_probe_set_enable_shadows
reflection_probe_set_cull_mask
AABB reflection_probe_get_aabb(RID p_probe) const
ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const
uint32_t reflection_probe_get_cull_mask(RID p_probe) const
Vector3 reflection_probe_get_extents(RID p_probe) const
Vector3 reflection_probe_get_origin_offset(RID p_probe) const
float reflection_probe_get_origin_max_distance(RID p_probe) const
bool reflection_probe_renders_shadows(RID p_probe) const
void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance)
void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance)
void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance)
void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance)
gi_probe_create
gi_probe_set_bounds
gi_probe_get_bounds
gi_probe_set_cell_size
gi_probe_get_cell_size
gi_probe_set_to_cell_xform
gi_probe_get_to_cell_xform
gi_probe_set_dynamic_data
gi_probe_get_dynamic_data
gi_probe_set_dynamic_range
gi_probe_get_dynamic_range
gi_probe_set_energy
gi_probe_get_energy
gi_probe_set_bias
gi_probe_get_bias
gi_probe_set_normal_bias
gi_probe_get_normal_bias
gi_probe_set_propagation
gi_probe_get_propagation
gi_probe_set_interior
gi_probe_is_interior
gi_probe_set_compress
gi_probe_is_compressed
uint32_t gi_probe_get_version(RID p_probe)
GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const
RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression)
void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data)
lightmap_capture_create
lightmap_capture_set_bounds
lightmap_capture_get_bounds
lightmap_capture_set_octree
lightmap_capture_get_octree
lightmap_capture_set_octree_cell_transform
lightmap_capture_get_octree_cell_transform
lightmap_capture_set_octree_cell_subdiv
lightmap_capture_get_octree_cell_subdiv
lightmap_capture_set_energy
lightmap_capture_get_energy
const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const
particles_create
particles_set_emitting
particles_get_emitting
particles_set_amount
particles_set_lifetime
particles_set_one_shot
particles_set_pre_process_time
particles_set_explosiveness_ratio
particles_set_randomness_ratio
particles_set_custom_aabb
particles_set_speed_scale
particles_set_use_local_coordinates
particles_set_process_material
particles_set_fixed_fps
particles_set_fractional_delta
particles_restart
particles_set_draw_order
particles_set_draw_passes
particles_set_draw_pass_mesh
void particles_request_process(RID p_particles)
particles_get_current_aabb
AABB particles_get_aabb(RID p_particles) const
particles_set_emission_transform
int particles_get_draw_passes(RID p_particles) const
RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const
RID render_target_create()
void render_target_set_size(RID p_render_target, int p_width, int p_height)
RID render_target_get_texture(RID p_render_target) const
void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value)
bool render_target_was_used(RID p_render_target)
void render_target_clear_used(RID p_render_target)
void render_target_set_msaa(RID p_render_target, ViewportMSAA p_msaa)
RID canvas_light_shadow_buffer_create(int p_width)
RID canvas_light_occluder_create()
void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines)
InstanceType get_base_type(RID p_rid) const
bool free(RID p_rid)
bool has_os_feature(const String &p_feature) const
void update_dirty_resources()
void set_debug_generate_wireframes(bool p_generate)
void render_info_begin_capture()
void render_info_end_capture()
int get_captured_render_info(RenderInfo p_info)
int get_render_info(RenderInfo p_info)
"""

SCENE_OPS = r"""
RID shadow_atlas_create()
void shadow_atlas_set_size(RID p_atlas, int p_size)
void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision)
bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version)
int get_directional_light_shadow_size(RID p_light_instance)
void set_directional_shadow_count(int p_count)
environment_create
environment_set_background
environment_set_sky
environment_set_sky_custom_fov
environment_set_bg_color
environment_set_bg_energy
environment_set_canvas_max_layer
environment_set_ambient_light
environment_set_dof_blur_near
environment_set_dof_blur_far
environment_set_glow
void environment_set_fog(RID p_env, bool p_enable, float p_begin, float p_end, RID p_gradient_texture)
environment_set_ssr
environment_set_ssao
environment_set_tonemap
environment_set_adjustment
environment_set_fog
environment_set_fog_depth
environment_set_fog_height
bool is_environment(RID p_env)
EnvironmentBG environment_get_background(RID p_env)
int environment_get_canvas_max_layer(RID p_env)
RID light_instance_create(RID p_light)
void light_instance_set_transform(RID p_light_instance, const Transform &p_transform)
void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale)
void light_instance_mark_visible(RID p_light_instance)
RID reflection_atlas_create()
void reflection_atlas_set_size(RID p_ref_atlas, int p_size)
void reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv)
RID reflection_probe_instance_create(RID p_probe)
void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform)
void reflection_probe_release_atlas_index(RID p_instance)
bool reflection_probe_instance_needs_redraw(RID p_instance)
bool reflection_probe_instance_has_reflection(RID p_instance)
bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas)
bool reflection_probe_instance_postprocess_step(RID p_instance)
RID gi_probe_instance_create()
void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data)
void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform)
void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds)
void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass)
void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count)
void set_scene_pass(uint64_t p_pass)
void set_debug_draw_mode(ViewportDebugDraw p_debug_draw)
bool free(RID p_rid)
"""

CANVAS_OPS = r"""
RID light_internal_create()
void light_internal_update(RID p_rid, Light *p_light)
void light_internal_free(RID p_rid)
void canvas_begin()
void canvas_end()
void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light)
void canvas_debug_viewport_shadows(Light *p_lights_with_shadow)
void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache)
void reset_canvas()
void draw_window_margins(int *p_black_margin, RID *p_black_image)
"""

# The enumerations of VisualServer, qualified in the back-end headers.
VS_ENUMS = {
	"CubeMapSide", "TextureFlags", "ShaderMode", "ArrayType", "ArrayFormat", "PrimitiveType",
	"BlendShapeMode", "MultimeshTransformFormat", "MultimeshColorFormat", "LightType", "LightParam",
	"LightOmniShadowMode", "LightOmniShadowDetail", "LightDirectionalShadowMode",
	"LightDirectionalShadowDepthRangeMode", "ReflectionProbeUpdateMode", "ParticlesDrawOrder",
	"ViewportUpdateMode", "ViewportClearMode", "ViewportMSAA", "ViewportUsage", "ViewportRenderInfo",
	"ViewportDebugDraw", "ScenarioDebugMode", "InstanceType", "InstanceFlags", "ShadowCastingSetting",
	"NinePatchAxisMode", "CanvasLightMode", "CanvasLightShadowFilter", "CanvasOccluderPolygonCullMode",
	"RenderInfo", "Features", "EnvironmentBG", "EnvironmentDOFBlurQuality", "EnvironmentGlowBlendMode",
	"EnvironmentToneMapper", "EnvironmentSSAOQuality", "EnvironmentSSAOBlur",
}
VS_NESTED = VS_ENUMS | {"TextureInfo", "TextureDetectCallback"}
OTHER_ENUMS = {"Image::Format", "RenderTargetFlags", "GIProbeCompression"}
VS_CONSTANTS = {"NINE_PATCH_STRETCH", "TEXTURE_FLAGS_DEFAULT", "CUBEMAP_LEFT", "LIGHT_DIRECTIONAL", "LIGHT_OMNI", "LIGHT_SPOT"}
# Types nested in the back-end interfaces, by owner.
BACKEND_NESTED = {
	"RenderTargetFlags": "RasterizerStorage", "GIProbeCompression": "RasterizerStorage",
	"LightmapCaptureOctree": "RasterizerStorage", "InstanceBase": "RasterizerScene",
	"Item": "RasterizerCanvas", "Light": "RasterizerCanvas", "LightOccluderInstance": "RasterizerCanvas",
}


class Param:
	def __init__(self, text):
		text = text.strip()
		self.default = None
		if "=" in text:
			text, self.default = [t.strip() for t in text.split("=", 1)]
		m = re.match(r"^(.*?)([A-Za-z_]\w*)$", text)
		self.type = m.group(1).strip()
		self.name = m.group(2)


class Op:
	def __init__(self, group, sig):
		self.group = group
		self.target = GROUP_TARGET.get(group)
		self.call = None
		if "->" in sig:
			sig, rest = [t.strip() for t in sig.split("->", 1)]
			if rest == "base":
				self.target = "base"
			else:
				self.call = rest
		m = re.match(r"^(.*?)\b([A-Za-z_]\w*)\((.*)\)\s*(const)?$", sig)
		assert m, sig
		self.result = m.group(1).strip()
		self.name = m.group(2)
		self.params = [Param(p) for p in split_params(m.group(3))]
		self.const = m.group(4) is not None

	def counts_change(self):
		n = self.name
		return not (n.endswith("_create") or "_get_" in n or "_is_" in n or n.startswith("instances_cull_"))


def split_params(text):
	out, depth, cur = [], 0, ""
	for ch in text:
		if ch in "<(":
			depth += 1
		elif ch in ">)":
			depth -= 1
		if ch == "," and depth == 0:
			out.append(cur)
			cur = ""
		else:
			cur += ch
	if cur.strip():
		out.append(cur)
	return out


def parse_vs():
	ops = []
	for line in VISUAL_SERVER_OPS.strip().splitlines():
		group, sig = [t.strip() for t in line.split("|", 1)]
		ops.append(Op(group, sig))
	return ops


def parse_backend(table, vs_by_name):
	ops = []
	for line in table.strip().splitlines():
		line = line.strip()
		if re.match(r"^\w+$", line):
			vs = vs_by_name[line]
			op = Op(vs.group, sig_of(vs, defaults=False))
		else:
			op = Op("", line)
		ops.append(op)
	return ops


def qualify(text, scope):
	"""Qualifies VisualServer's nested names for use outside the class."""
	if scope == "VisualServer":
		return text

	def sub(m):
		word = m.group(0)
		if word in VS_NESTED or word in VS_CONSTANTS:
			return "VisualServer::" + word
		if word in BACKEND_NESTED and BACKEND_NESTED[word] != scope:
			return BACKEND_NESTED[word] + "::" + word
		return word

	return re.sub(r"(?<![:\w])[A-Za-z_]\w*(?![\w])", sub, text)


def sig_of(op, defaults=True, scope="VisualServer", prefix=""):
	params = []
	for p in op.params:
		t = qualify(p.type, scope)
		sep = "" if t.endswith("*") or t.endswith("&") else " "
		s = t + sep + p.name
		if defaults and p.default is not None:
			s += " = " + qualify(p.default, scope)
		params.append(s)
	res = qualify(op.result, scope)
	sep = "" if res.endswith("*") else " "
	return "%s%s%s%s(%s)%s" % (res, sep, prefix, op.name, ", ".join(params), " const" if op.const else "")


def args_of(op):
	return ", ".join(p.name for p in op.params)


HEADER = "// Generated by tools/gen/gen_visual_server_ops.py from its operation tables. Do not edit.\n"


def banner_groups(ops, line_of, notes=False):
	out, group = [], None
	for op in ops:
		if op.group != group and op.group:
			group = op.group
			out.append("\n\t// --- %s ---\n" % group.capitalize())
			if notes:
				out.append("\t// %s\n" % GROUP_NOTE[group])
		out.append(line_of(op))
	return "".join(out)


def vs_declarations(ops):
	return HEADER + banner_groups(ops, lambda op: "\tvirtual %s%s;\n" % (sig_of(op), "" if op.target == "base" else " = 0"), True)


def raster_declarations(ops):
	fwd = [op for op in ops if op.target not in ("base", "self")]
	return HEADER + banner_groups(fwd, lambda op: "\t%s override;\n" % sig_of(op))


def raster_forwarders(ops):
	out = [HEADER]
	for op in ops:
		if op.target in ("base", "self"):
			continue
		call = op.call if op.call else "%s(%s)" % (op.name, args_of(op))
		body = ""
		if op.counts_change():
			body += "\tchanges++;\n"
		ret = "" if op.result == "void" else "return "
		body += "\t%sVisualServerGlobals::%s->%s;\n" % (ret, op.target, call)
		out.append("\n%s {\n%s}\n" % (sig_of(op, False, "VisualServerRaster", "VisualServerRaster::"), body))
	return "".join(out)


# How the threaded wrapper treats each operation. Written by hand: its own
# frame and lifecycle operations, and the callback request, whose object
# travels as an id.
WRAP_BY_HAND = {"init", "finish", "draw", "sync", "request_frame_drawn_callback"}
# Called on the wrapped server from any thread: they read counters that the
# server keeps safe to read.
WRAP_DIRECT = {"viewport_get_render_info", "get_render_info", "has_feature", "has_os_feature"}
# Fill a list the caller passes, so the caller waits.
WRAP_FILLS_LIST = {"shader_get_param_list", "texture_debug_usage"}
# Creates without a pool: the caller waits for the handle.
WRAP_UNPOOLED_CREATE = {"canvas_light_create"}


def wrap_rule(op):
	"""One of "base", "own", "direct", "sync", "pooled", "ret" or "push"."""
	if op.target == "base":
		return "base"
	if op.name in WRAP_BY_HAND:
		return "own"
	if op.name in WRAP_DIRECT:
		return "direct"
	if op.name in WRAP_FILLS_LIST:
		return "sync"
	if op.name.endswith("_create") and op.name not in WRAP_UNPOOLED_CREATE:
		return "pooled"
	return "push" if op.result == "void" else "ret"


def pool_kind(op):
	return op.name[:-len("_create")]


def wrap_declarations(ops):
	fwd = [op for op in ops if wrap_rule(op) not in ("base", "own")]
	out = HEADER + banner_groups(fwd, lambda op: "\t%s override;\n" % sig_of(op))
	pooled = [op for op in ops if wrap_rule(op) == "pooled"]
	out += "\nprivate:\n\t// Handles made ahead by the server thread, handed out first in, first out.\n"
	out += "".join("\tList<RID> %s_pool;\n" % pool_kind(op) for op in pooled)
	out += "\n\t// Refills, run on the server thread only.\n"
	out += "".join("\tint %sallocn();\n" % pool_kind(op) for op in pooled)
	out += "\n\tstatic constexpr int POOL_COUNT = %d;\n" % len(pooled)
	out += "\t// Every pool, in declaration order.\n\tList<RID> *_pools[POOL_COUNT] = { %s };\n" % ", ".join("&%s_pool" % pool_kind(op) for op in pooled)
	out += "\npublic:\n"
	return out


def wrap_forwarders(ops):
	out = [HEADER]
	for op in ops:
		rule = wrap_rule(op)
		if rule in ("base", "own"):
			continue
		args = args_of(op)
		direct = "wrapped_server->%s(%s)" % (op.name, args)
		queued_args = "wrapped_server, &VisualServer::%s%s" % (op.name, (", " + args) if args else "")
		if rule == "direct":
			body = "\treturn %s;\n" % direct
		elif rule == "pooled":
			body = "\tif (Thread::get_caller_id() == server_thread_id) {\n\t\treturn %s;\n\t}\n" % direct
			body += "\treturn _pool_take(%s_pool, &VisualServerWrapMT::%sallocn);\n" % (pool_kind(op), pool_kind(op))
		elif rule == "push":
			body = "\tif (Thread::get_caller_id() == server_thread_id) {\n\t\t%s;\n\t\treturn;\n\t}\n" % direct
			body += "\tqueue.push(%s);\n" % queued_args
		elif rule == "sync":
			body = "\tif (Thread::get_caller_id() == server_thread_id) {\n\t\t%s;\n\t\treturn;\n\t}\n" % direct
			body += "\tif (_can_wait()) {\n\t\tqueue.push_and_sync(%s);\n\t}\n" % queued_args
		else:
			body = "\tif (Thread::get_caller_id() == server_thread_id) {\n\t\treturn %s;\n\t}\n" % direct
			body += "\t%s ret = %s();\n" % (op.result, op.result)
			body += "\tif (_can_wait()) {\n\t\tqueue.push_and_ret(%s, &ret);\n\t}\n\treturn ret;\n" % queued_args
		out.append("\n%s {\n%s}\n" % (sig_of(op, False, "VisualServerWrapMT", "VisualServerWrapMT::"), body))
	for op in ops:
		if wrap_rule(op) != "pooled":
			continue
		k = pool_kind(op)
		out.append("\nint VisualServerWrapMT::%sallocn() {\n\tfor (int i = 0; i < _refill_count(); i++) {\n\t\t%s_pool.push_back(wrapped_server->%s_create());\n\t}\n\treturn 0;\n}\n" % (k, k, k))
	return "".join(out)


def iface_declarations(ops, scope):
	return HEADER + "".join("\tvirtual %s = 0;\n" % sig_of(op, False, scope) for op in ops)


# --- The recording back end of the tests ---

# Written by hand in tests/support/fake_rasterizer.cpp.
FAKE_BY_HAND = {
	"FakeRasterizer": {"get_storage", "get_canvas", "get_scene"},
	"FakeStorage": {"texture_allocate", "texture_get_format", "texture_get_width", "texture_get_height",
			"texture_debug_usage", "render_target_set_size", "render_target_get_texture", "render_target_was_used",
			"render_target_clear_used", "get_base_type", "free", "has_os_feature", "get_render_info", "light_create",
			"texture_create", "render_target_create", "get_captured_render_info", "lightmap_capture_set_octree",
			"lightmap_capture_get_octree", "lightmap_capture_set_octree_cell_transform",
			"lightmap_capture_get_octree_cell_transform", "lightmap_capture_set_octree_cell_subdiv",
			"lightmap_capture_get_octree_cell_subdiv", "lightmap_capture_get_octree_ptr"},
	"FakeSceneRender": {"is_environment", "free", "environment_set_background", "environment_set_canvas_max_layer",
			"environment_get_background", "environment_get_canvas_max_layer"},
	"FakeCanvasRender": {"light_internal_free", "draw_window_margins", "canvas_render_items"},
}
# The 3D bases the scene server places and pairs.
FAKE_BY_HAND["FakeStorage"] |= {"mesh_add_surface", "mesh_get_surface_count", "mesh_surface_set_material",
		"mesh_surface_get_material", "mesh_set_blend_shape_count", "mesh_get_blend_shape_count", "mesh_set_custom_aabb",
		"mesh_get_aabb", "material_casts_shadows", "light_set_param", "light_get_type", "light_get_aabb",
		"reflection_probe_set_extents", "reflection_probe_get_aabb", "gi_probe_set_bounds", "gi_probe_get_bounds",
		"lightmap_capture_set_bounds", "lightmap_capture_get_bounds"}
# What the probe passes read back: light parameters and colour, reflection
# probe settings, GI probe data and settings, and the texture levels uploaded.
FAKE_BY_HAND["FakeStorage"] |= {"light_get_param", "light_set_color", "light_get_color",
		"reflection_probe_set_update_mode", "reflection_probe_get_update_mode", "reflection_probe_set_max_distance",
		"reflection_probe_get_origin_max_distance", "reflection_probe_set_origin_offset",
		"reflection_probe_get_origin_offset", "reflection_probe_get_extents", "reflection_probe_set_enable_shadows",
		"reflection_probe_renders_shadows", "reflection_probe_set_cull_mask", "reflection_probe_get_cull_mask",
		"gi_probe_set_cell_size", "gi_probe_get_cell_size", "gi_probe_set_to_cell_xform", "gi_probe_get_to_cell_xform",
		"gi_probe_set_dynamic_data", "gi_probe_get_dynamic_data", "gi_probe_set_dynamic_range",
		"gi_probe_get_dynamic_range", "gi_probe_set_propagation", "gi_probe_get_propagation", "gi_probe_set_compress",
		"gi_probe_is_compressed", "gi_probe_get_version", "gi_probe_get_dynamic_data_get_preferred_compression",
		"gi_probe_dynamic_data_create", "gi_probe_dynamic_data_update"}
FAKE_BY_HAND["FakeSceneRender"] |= {"reflection_probe_instance_begin_render", "reflection_probe_instance_postprocess_step"}
# The light settings and shadow answers the scene pass reads, and the passes
# that keep the arrays they are given.
FAKE_BY_HAND["FakeStorage"] |= {"light_get_param", "light_set_shadow", "light_has_shadow",
		"light_omni_set_shadow_mode", "light_omni_get_shadow_mode", "light_directional_set_shadow_mode",
		"light_directional_get_shadow_mode", "light_directional_set_blend_splits", "light_directional_get_blend_splits",
		"light_directional_set_shadow_depth_range_mode", "light_directional_get_shadow_depth_range_mode"}
FAKE_BY_HAND["FakeSceneRender"] |= {"shadow_atlas_update_light", "get_directional_light_shadow_size",
		"render_scene", "render_shadow"}

# Shaders keep their code and a uniform list the test gives; materials keep
# their shader and parameters.
FAKE_BY_HAND["FakeStorage"] |= {"shader_set_code", "shader_get_code", "shader_get_param_list",
		"material_set_shader", "material_get_shader", "material_set_param", "material_get_param"}
# Materials keep their next pass too.
FAKE_BY_HAND["FakeStorage"] |= {"material_set_next_pass"}

SIMPLE_VARIANT = {"RID", "int", "bool", "float", "uint32_t", "uint64_t", "ObjectID", "String", "StringName",
		"Variant", "Color", "Vector2", "Vector3", "Plane", "AABB", "Transform", "Transform2D", "Rect2",
		"PoolVector<uint8_t>", "PoolVector<int>", "PoolVector<Vector2>", "Vector<Plane>", "Ref<Image>"}


def bare_type(t):
	t = t.replace("const ", "").replace("&", "").strip()
	return t


def log_arg(p):
	t = bare_type(p.type)
	if t.endswith("*") or t == "TextureDetectCallback":
		return "Variant(uint64_t(reinterpret_cast<uintptr_t>(%s)))" % p.name
	if t in VS_ENUMS or t in OTHER_ENUMS:
		return "Variant(int(%s))" % p.name
	if t in SIMPLE_VARIANT:
		return "Variant(%s)" % p.name
	if t.startswith("Vector<"):
		return "Variant(%s.size())" % p.name
	if t == "CameraMatrix":
		return "fake_matrix_array(%s)" % p.name
	return "Variant()"  # no Variant form: logged as nil


def fake_bodies(cls, scope, ops):
	decl, defs = [], []
	skip = FAKE_BY_HAND[cls]
	for op in ops:
		if op.name in skip:
			continue
		decl.append("\t%s override;\n" % sig_of(op, False, scope))
		args = ", ".join(log_arg(p) for p in op.params)
		body = "\tlog(\"%s\", { %s });\n" % (op.name, args) if args else "\tlog(\"%s\", {});\n" % op.name
		res = qualify(op.result, "outside")
		if op.result == "RID" and op.name.endswith("_create"):
			body += "\treturn make_rid(\"%s\");\n" % op.name[:-len("_create")]
		elif res.endswith("*"):
			body += "\treturn nullptr;\n"
		elif op.result != "void":
			body += "\treturn %s();\n" % res
		defs.append("\n%s {\n%s}\n" % (sig_of(op, False, "outside", cls + "::"), body))
	return decl, defs


def main():
	check = "--check" in sys.argv[1:]
	root = "."
	vs = parse_vs()
	vs_by_name = {op.name: op for op in vs}
	storage = parse_backend(STORAGE_OPS, vs_by_name)
	scene = parse_backend(SCENE_OPS, vs_by_name)
	canvas = parse_backend(CANVAS_OPS, vs_by_name)
	rasterizer = parse_backend(RASTERIZER_OPS, vs_by_name)
	assert len(storage) == 230 and len(scene) == 51 and len(canvas) == 10 and len(rasterizer) == 12

	files = {
		"servers/visual_server_ops.gen.h": vs_declarations(vs),
		"servers/visual/visual_server_raster_ops.gen.h": raster_declarations(vs),
		"servers/visual/visual_server_raster_forward.gen.h": raster_forwarders(vs),
		"servers/visual/visual_server_wrap_mt_ops.gen.h": wrap_declarations(vs),
		"servers/visual/visual_server_wrap_mt_forward.gen.h": wrap_forwarders(vs),
		"servers/visual/rasterizer_ops.gen.h": iface_declarations(rasterizer, "Rasterizer"),
		"servers/visual/rasterizer_storage_ops.gen.h": iface_declarations(storage, "RasterizerStorage"),
		"servers/visual/rasterizer_scene_ops.gen.h": iface_declarations(scene, "RasterizerScene"),
		"servers/visual/rasterizer_canvas_ops.gen.h": iface_declarations(canvas, "RasterizerCanvas"),
	}
	fake_decl, fake_defs = {}, []
	for cls, scope, ops in (("FakeRasterizer", "Rasterizer", rasterizer), ("FakeStorage", "RasterizerStorage", storage),
			("FakeSceneRender", "RasterizerScene", scene), ("FakeCanvasRender", "RasterizerCanvas", canvas)):
		d, b = fake_bodies(cls, scope, ops)
		snake = re.sub(r"(?<!^)([A-Z])", r"_\1", cls).lower()
		files["tests/support/%s_ops.gen.h" % snake] = HEADER + "".join(d)
		fake_defs += b
	files["tests/support/fake_rasterizer_bodies.gen.h"] = HEADER + "".join(fake_defs)
	stale = []
	for path, text in files.items():
		full = os.path.join(root, path)
		if check:
			with open(full, encoding="utf-8") as f:
				if f.read() != text:
					stale.append(path)
			continue
		with open(full, "w", encoding="utf-8") as f:
			f.write(text)
	for path in stale:
		print("out of date: " + path)
	sys.exit(1 if stale else 0)


if __name__ == "__main__":
	main()
