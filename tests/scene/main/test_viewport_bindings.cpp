// The script face of Viewport: methods, properties with their groups, the
// signal and the enumerations, and calls through them.

#include "scene/main/viewport_test_helpers.h"
#include "scene/scene_fixture.h"

#include "core/class_db.h"

namespace {

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

class ViewportBindings : public SceneTest {};

} // namespace

TEST_F(ViewportBindings, MethodsComeInRegistrationOrder) {
	const char *names[] = {
		"set_use_arvr", "use_arvr", "set_size", "get_size", "set_world_2d", "get_world_2d", "find_world_2d",
		"set_world", "get_world", "find_world", "set_canvas_transform", "get_canvas_transform",
		"set_global_canvas_transform", "get_global_canvas_transform", "get_final_transform", "get_visible_rect",
		"set_transparent_background", "has_transparent_background", "_vp_input", "_vp_input_text",
		"_vp_unhandled_input", "set_size_override", "get_size_override", "is_size_override_enabled",
		"set_size_override_stretch", "is_size_override_stretch_enabled", "set_vflip", "get_vflip",
		"set_clear_mode", "get_clear_mode", "set_update_mode", "get_update_mode", "set_msaa", "get_msaa",
		"set_hdr", "get_hdr", "set_usage", "get_usage", "set_debug_draw", "get_debug_draw", "get_render_info",
		"get_texture", "set_physics_object_picking", "get_physics_object_picking", "get_viewport_rid", "input",
		"unhandled_input", "update_worlds", "set_use_own_world", "is_using_own_world", "get_camera",
		"set_as_audio_listener", "is_audio_listener", "set_as_audio_listener_2d", "is_audio_listener_2d",
		"set_attach_to_screen_rect", "get_mouse_position", "warp_mouse", "gui_has_modal_stack",
		"gui_get_drag_data", "set_disable_input", "is_input_disabled", "set_disable_3d", "is_3d_disabled",
		"_gui_show_tooltip", "_gui_remove_focus", "set_shadow_atlas_size", "get_shadow_atlas_size",
		"set_snap_controls_to_pixels", "is_snap_controls_to_pixels_enabled", "set_shadow_atlas_quadrant_subdiv",
		"get_shadow_atlas_quadrant_subdiv"
	};
	List<MethodInfo> methods;
	ClassDB::get_method_list("Viewport", &methods, true);
	ASSERT_EQ(methods.size(), 72);
	int i = 0;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next(), i++) {
		EXPECT_EQ(text(E->get().name), names[i]);
	}

	MethodBind *override_bind = ClassDB::get_method("Viewport", "set_size_override");
	ASSERT_NE(override_bind, nullptr);
	ASSERT_EQ(override_bind->get_default_argument_count(), 2);
	EXPECT_EQ(Vector2(override_bind->get_default_argument(1)), Vector2(-1, -1));
	EXPECT_EQ(Vector2(override_bind->get_default_argument(2)), Vector2(0, 0));

	MethodBind *update_bind = ClassDB::get_method("Viewport", "get_update_mode");
	EXPECT_EQ(text(update_bind->get_return_info().class_name), "Viewport.UpdateMode");
	EXPECT_EQ(update_bind->get_return_info().usage, 0x40007u);
	MethodBind *quadrant_bind = ClassDB::get_method("Viewport", "set_shadow_atlas_quadrant_subdiv");
	EXPECT_EQ(text(quadrant_bind->get_argument_info(1).class_name), "Viewport.ShadowAtlasQuadrantSubdiv");
}

TEST_F(ViewportBindings, PropertiesGroupsAndTheSignal) {
	List<PropertyInfo> properties;
	ClassDB::get_property_list("Viewport", &properties, true);
	std::vector<std::string> names;
	std::vector<std::string> groups;
	std::map<std::string, PropertyInfo> by_name;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.usage == PROPERTY_USAGE_GROUP) {
			groups.push_back(text(p.name) + "|" + text(p.hint_string));
			continue;
		}
		names.push_back(text(p.name));
		by_name[text(p.name)] = p;
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "arvr", "size", "own_world", "world", "world_2d", "transparent_bg", "msaa", "hdr",
							 "disable_3d", "usage", "debug_draw", "render_target_v_flip", "render_target_clear_mode",
							 "render_target_update_mode", "audio_listener_enable_2d", "audio_listener_enable_3d",
							 "physics_object_picking", "gui_disable_input", "gui_snap_controls_to_pixels", "shadow_atlas_size",
							 "shadow_atlas_quad_0", "shadow_atlas_quad_1", "shadow_atlas_quad_2", "shadow_atlas_quad_3",
							 "canvas_transform", "global_canvas_transform" }));
	EXPECT_EQ(groups, (std::vector<std::string>{ "Rendering|", "Render Target|render_target_", "Audio Listener|audio_listener_",
							  "Physics|physics_", "GUI|gui_", "Shadow Atlas|shadow_atlas_" }));

	for (const char *unstored : { "world_2d", "canvas_transform", "global_canvas_transform" }) {
		EXPECT_EQ(by_name[unstored].usage, 0u) << unstored;
	}
	EXPECT_EQ(by_name["size"].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(text(by_name["world"].hint_string), "World");
	EXPECT_EQ(text(by_name["shadow_atlas_quad_1"].hint_string), "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows");
	EXPECT_EQ(text(by_name["render_target_update_mode"].hint_string), "Disabled,Once,When Visible,Always");

	List<MethodInfo> signals;
	ClassDB::get_signal_list("Viewport", &signals, true);
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(text(signals.front()->get().name), "size_changed");
}

TEST_F(ViewportBindings, QuadrantPropertiesPassTheirIndex) {
	backend().clear();
	bool valid = false;
	root->set("shadow_atlas_quad_2", 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(root->get_shadow_atlas_quadrant_subdiv(2), Viewport::SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	EXPECT_EQ(int(root->get("shadow_atlas_quad_2")), 5);
	std::vector<FakeCall> calls = backend().named("shadow_atlas_set_quadrant_subdivision");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(int(calls[0].args[1]), 2);
	EXPECT_EQ(int(calls[0].args[2]), 256);
}

TEST_F(ViewportBindings, EnumerationsCarryTheirConstants) {
	struct Case {
		const char *enumeration;
		const char *constant;
		int value;
		int count;
	} cases[] = {
		{ "UpdateMode", "UPDATE_ALWAYS", 3, 4 },
		{ "ShadowAtlasQuadrantSubdiv", "SHADOW_ATLAS_QUADRANT_SUBDIV_MAX", 7, 8 },
		{ "RenderInfo", "RENDER_INFO_MAX", 6, 7 },
		{ "DebugDraw", "DEBUG_DRAW_WIREFRAME", 3, 4 },
		{ "MSAA", "MSAA_16X", 4, 5 },
		{ "Usage", "USAGE_3D_NO_EFFECTS", 3, 4 },
		{ "ClearMode", "CLEAR_MODE_ONLY_NEXT_FRAME", 2, 3 },
	};
	List<StringName> enums;
	ClassDB::get_enum_list("Viewport", &enums, true);
	EXPECT_EQ(enums.size(), 7);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.enumeration);
		EXPECT_EQ(ClassDB::get_integer_constant("Viewport", c.constant), c.value);
		EXPECT_EQ(text(ClassDB::get_integer_constant_enum("Viewport", c.constant, true)), c.enumeration);
		List<StringName> constants;
		ClassDB::get_enum_constants("Viewport", c.enumeration, &constants, true);
		EXPECT_EQ(constants.size(), c.count);
	}
}

TEST_F(ViewportBindings, ScriptCallsUseTheDefaults) {
	Variant::CallError ce;
	Variant enable = true;
	const Variant *args[] = { &enable };
	root->call("set_size_override", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(root->is_size_override_enabled());
	root->set_size_override(false);
}
