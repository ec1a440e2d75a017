#include "servers/visual/visual_fixture.h"
#include "support/array_strings.h"
#include "support/error_capture.h"

#include "core/class_db.h"
#include "core/method_bind.h"

// What scripts see of the class "VisualServer".

namespace {

class ScriptView : public RasterServer {
protected:
	void SetUp() override {
		if (!ClassDB::class_exists("VisualServer")) {
			ClassDB::register_virtual_class<VisualServer>();
		}
		RasterServer::SetUp();
	}

	static std::vector<std::string> method_names() {
		List<MethodInfo> methods;
		ClassDB::get_method_list("VisualServer", &methods, true);
		std::vector<std::string> out;
		for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			out.push_back(E->get().name.utf8().get_data());
		}
		return out;
	}

	static std::vector<std::string> argument_names(const char *p_method) {
		MethodBind *bind = ClassDB::get_method("VisualServer", p_method);
		std::vector<std::string> out;
		if (!bind) {
			return out;
		}
		for (int i = 0; i < bind->get_argument_count(); i++) {
			out.push_back(String(bind->get_argument_info(i).name).utf8().get_data());
		}
		return out;
	}
};

} // namespace

TEST_F(ScriptView, MethodsConstantsAndTheSignal) {
	std::vector<std::string> names = method_names();
	ASSERT_EQ(names.size(), 345u);
	EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), (std::vector<std::string>{ "force_sync", "force_draw", "sync", "draw" }));
	EXPECT_EQ(names[4], "texture_create");
	EXPECT_EQ(names.back(), "set_debug_generate_wireframes");
	for (const char *unbound : { "multimesh_create", "texture_set_proxy", "canvas_item_add_multiline", "mesh_add_surface", "call_set_use_vsync", "free" }) {
		EXPECT_FALSE(ClassDB::has_method("VisualServer", unbound, true)) << unbound;
	}
	// Published names are kept as spelled.
	EXPECT_EQ(argument_names("mesh_add_surface_from_arrays"), (std::vector<std::string>{ "mesh", "primtive", "arrays", "blend_shapes", "compress_format" }));
	EXPECT_EQ(argument_names("environment_set_ambient_light"), (std::vector<std::string>{ "env", "color", "energy", "sky_contibution" }));
	EXPECT_EQ(argument_names("scenario_set_reflection_atlas_size"), (std::vector<std::string>{ "scenario", "p_size", "subdiv" }));
	EXPECT_EQ(argument_names("free_rid"), std::vector<std::string>{ "rid" });
	MethodBind *add = ClassDB::get_method("VisualServer", "mesh_add_surface_from_arrays");
	ASSERT_NE(add, nullptr);
	EXPECT_EQ(int(add->get_default_argument(4)), 97792);

	List<String> constants;
	ClassDB::get_integer_constant_list("VisualServer", &constants, true);
	ASSERT_EQ(constants.size(), 206);
	EXPECT_EQ(constants.front()->get(), "NO_INDEX_ARRAY");
	EXPECT_EQ(ClassDB::get_integer_constant("VisualServer", "NO_INDEX_ARRAY"), -1);
	EXPECT_EQ(constants.back()->get(), "ENV_SSAO_BLUR_3x3");
	EXPECT_EQ(ClassDB::get_integer_constant("VisualServer", "ENV_SSAO_BLUR_3x3"), 3);
	EXPECT_EQ(ClassDB::get_integer_constant_enum("VisualServer", "MAX_CURSORS"), StringName());

	List<StringName> light_params;
	ClassDB::get_enum_constants("VisualServer", "LightParam", &light_params, true);
	EXPECT_EQ(light_params.size(), 15);
	for (const List<StringName>::Element *E = light_params.front(); E; E = E->next()) {
		EXPECT_NE(ClassDB::get_integer_constant("VisualServer", E->get()), 1) << String(E->get()).utf8().get_data();
	}
	List<StringName> formats;
	ClassDB::get_enum_constants("VisualServer", "ArrayFormat", &formats, true);
	EXPECT_EQ(formats.size(), 21);

	List<MethodInfo> signals;
	ClassDB::get_signal_list("VisualServer", &signals, true);
	ASSERT_EQ(signals.size(), 1);
	EXPECT_EQ(signals.front()->get().name, "frame_drawn_in_thread");
	List<PropertyInfo> properties;
	ClassDB::get_property_list("VisualServer", &properties, true);
	EXPECT_EQ(properties.size(), 0);
}

TEST_F(ScriptView, WrappersConvertForScripts) {
	// Cull ids are integers; a non-plane in the convex list stops the cull.
	RID scenario = vs->scenario_create();
	Array planes;
	planes.push_back(Plane());
	planes.push_back(5);
	{
		ErrorCapture capture;
		Variant culled = vs->call("instances_cull_convex", planes, scenario);
		EXPECT_EQ(culled.get_type(), Variant::ARRAY);
		EXPECT_TRUE(Array(culled).empty());
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' v.get_type() != Variant::PLANE ' is true. returned: Array()" });
	}

	// Texture usage: one Dictionary per texture, keys in a fixed order.
	EXPECT_TRUE(Array(vs->call("texture_debug_usage")).empty());
	VisualServer::TextureInfo info;
	info.texture = vs->texture_create();
	info.size = Vector2(64, 32);
	info.format = Image::FORMAT_RGBA8;
	info.bytes = 8192;
	info.path = "res://icon.png";
	storage()->texture_usage.push_back(info);
	Array usage = vs->call("texture_debug_usage");
	ASSERT_EQ(usage.size(), 1);
	Dictionary entry = usage[0];
	EXPECT_EQ(to_strings(entry.keys()), (std::vector<std::string>{ "texture", "size", "format", "bytes", "path" }));
	EXPECT_EQ(int(entry["format"]), int(Image::FORMAT_RGBA8));
	EXPECT_EQ(String(entry["path"]), "res://icon.png");

	// Parameters as property dictionaries; skeleton boxes as an Array.
	EXPECT_EQ(vs->call("shader_get_param_list", vs->shader_create()).get_type(), Variant::ARRAY);
	EXPECT_EQ(vs->call("mesh_surface_get_skeleton_aabb", vs->mesh_create(), 0).get_type(), Variant::ARRAY);

	// free_rid reaches free; draw without arguments presents the frame.
	RID sky = vs->sky_create();
	fake->calls().clear();
	vs->call("free_rid", sky);
	EXPECT_EQ(fake->calls().count("free"), 1);
	vs->call("force_draw");
	std::vector<FakeCall> ends = fake->calls().named("end_frame");
	ASSERT_EQ(ends.size(), 1u);
	EXPECT_EQ(ends[0].args[0], Variant(true));
}
