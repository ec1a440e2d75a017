// The script face of Control: counts, property descriptions, enum type
// descriptions and defaults; the stored "custom_*/" overrides, the listed
// override entries and the completion of theme item names.

#include "scene/gui/gui_fixture.h"
#include "scene/resources/font.h"
#include "scene/resources/theme.h"
#include "support/error_capture.h"

#include "core/class_db.h"

namespace {

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

class ControlBindings : public GuiTest {
protected:
	LogControl *c = nullptr;

	void SetUp() override {
		GuiTest::SetUp();
		c = control(root, "c");
		log.clear();
	}

	PropertyInfo listed(Object *p_object, const char *p_name) {
		List<PropertyInfo> list;
		p_object->get_property_list(&list);
		for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			if (E->get().name == p_name) {
				return E->get();
			}
		}
		return PropertyInfo();
	}
};

} // namespace

TEST_F(ControlBindings, CountsOfMethodsConstantsAndSignals) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("Control", &methods, true);
	EXPECT_EQ(methods.size(), 103);

	List<String> constants;
	ClassDB::get_integer_constant_list("Control", &constants, true);
	EXPECT_EQ(constants.size(), 61);
	int in_enums = 0;
	for (List<String>::Element *E = constants.front(); E; E = E->next()) {
		if (ClassDB::get_integer_constant_enum("Control", E->get(), true) != StringName()) {
			in_enums++;
		}
	}
	EXPECT_EQ(in_enums, 52);
	EXPECT_EQ(text(ClassDB::get_integer_constant_enum("Control", "SIZE_EXPAND_FILL", true)), "SizeFlags");
	EXPECT_EQ(text(ClassDB::get_integer_constant_enum("Control", "ANCHOR_END", true)), "Anchor");
	EXPECT_EQ(ClassDB::get_integer_constant("Control", "NOTIFICATION_MODAL_CLOSE"), 46);
	EXPECT_EQ(ClassDB::get_integer_constant("Control", "CURSOR_HELP"), 16);

	List<MethodInfo> signals;
	ClassDB::get_signal_list("Control", &signals, true);
	ASSERT_EQ(signals.size(), 9);
	const MethodInfo &gui_input = signals.front()->next()->get();
	EXPECT_EQ(text(gui_input.name), "gui_input");
	ASSERT_EQ(gui_input.arguments.size(), 1);
	EXPECT_EQ(text(gui_input.arguments.front()->get().name), "ev");
	EXPECT_EQ(text(gui_input.arguments.front()->get().class_name), "InputEvent");
}

TEST_F(ControlBindings, PropertyDescriptions) {
	List<PropertyInfo> list;
	ClassDB::get_property_list("Control", &list, true);
	std::map<std::string, PropertyInfo> by_name;
	int properties = 0;
	int groups = 0;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_GROUP) {
			groups++;
			continue;
		}
		properties++;
		by_name[text(E->get().name)] = E->get();
	}
	EXPECT_EQ(properties, 32);
	EXPECT_EQ(groups, 10); // nine and the closing one

	struct Case {
		const char *name;
		Variant::Type type;
		int hint;
		const char *hint_string;
		uint32_t usage;
	} cases[] = {
		{ "anchor_left", Variant::REAL, PROPERTY_HINT_RANGE, "0,1,0.01", 7 },
		{ "margin_bottom", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096", 519 },
		{ "grow_vertical", Variant::INT, PROPERTY_HINT_ENUM, "Begin,End", 1031 },
		{ "rect_position", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 514 },
		{ "rect_global_position", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 512 },
		{ "rect_scale", Variant::VECTOR2, PROPERTY_HINT_NONE, "", 1031 },
		{ "hint_tooltip", Variant::STRING, 18, "", 519 },
		{ "focus_mode", Variant::INT, PROPERTY_HINT_ENUM, "None,Click,All", 519 },
		{ "size_flags_stretch_ratio", Variant::REAL, PROPERTY_HINT_RANGE, "0,128,0.01", 1031 },
		{ "theme", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Theme", 519 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		const PropertyInfo &p = by_name[k.name];
		EXPECT_EQ(p.type, k.type);
		EXPECT_EQ(int(p.hint), k.hint);
		EXPECT_EQ(text(p.hint_string), k.hint_string);
		EXPECT_EQ(p.usage, k.usage);
	}
	std::string cursors = text(by_name["mouse_default_cursor_shape"].hint_string);
	EXPECT_EQ(cursors.substr(cursors.size() - 41), ",Move,Vertial split,Horizontal split,Help");
}

TEST_F(ControlBindings, EnumArgumentsAndDefaults) {
	struct Case {
		const char *method;
		int argument; // -1: the result
		const char *class_name;
	} cases[] = {
		{ "set_focus_mode", 0, "Control.FocusMode" },
		{ "get_focus_mode", -1, "Control.FocusMode" },
		{ "set_margin", 0, "Margin" },
		{ "set_anchors_preset", 0, "Control.LayoutPreset" },
		{ "get_cursor_shape", -1, "Control.CursorShape" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.method);
		MethodBind *bind = ClassDB::get_method("Control", k.method);
		ASSERT_NE(bind, nullptr);
		PropertyInfo info = k.argument < 0 ? bind->get_return_info() : bind->get_argument_info(k.argument);
		EXPECT_EQ(text(info.class_name), k.class_name);
		EXPECT_EQ(info.usage, 0x40007u);
	}
	EXPECT_TRUE(bool(ClassDB::get_method("Control", "set_anchor")->get_default_argument(3)));
	EXPECT_FALSE(bool(ClassDB::get_method("Control", "set_anchor_and_margin")->get_default_argument(3)));
	EXPECT_EQ(String(ClassDB::get_method("Control", "get_color")->get_default_argument(1)), "");

	// Properties with an index reach the indexed setter.
	c->set("focus_neighbour_bottom", NodePath("x"));
	EXPECT_EQ(c->get_focus_neighbour(MARGIN_BOTTOM), NodePath("x"));
	c->set("anchor_left", 0.5);
	EXPECT_FLOAT_EQ(c->get_anchor(MARGIN_RIGHT), 0.5); // pushed
}

TEST_F(ControlBindings, StoredOverrides) {
	bool valid = false;
	c->set("custom_colors/a/b", Color(0, 1, 0), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->get_color("a"), Color(0, 1, 0));
	// Each kind notifies twice when it writes.
	EXPECT_EQ(log, EventLog({ "c theme", "c theme" }));

	Variant font = c->get("custom_fonts/font", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(font.get_type(), Variant::NIL);
	c->set("customx", 1, &valid);
	EXPECT_FALSE(valid);

	// Clearing what is not there is handled and notifies.
	log.clear();
	c->set("custom_colors/font_color", Variant(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(log, EventLog({ "c theme" }));

	// A value of the wrong class reaches the add operation as nothing.
	ErrorCapture capture;
	c->set("custom_fonts/font", Ref<Texture>(memnew(ImageTexture)), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_font.is_null() ' is true." }));
	EXPECT_FALSE(c->has_font_override("font"));

	// A font in two items keeps its connection when one is cleared.
	Ref<Font> f = memnew(BitmapFont);
	c->set("custom_fonts/x", f);
	c->set("custom_fonts/y", f);
	c->set("custom_fonts/x", Variant());
	EXPECT_TRUE(f->is_connected("changed", c, "_font_changed"));
	EXPECT_EQ(c->get("custom_fonts/y"), Variant(f));
}

TEST_F(ControlBindings, ListedOverridesComeFromTheOwnOrTheDefaultTheme) {
	Ref<Theme> own;
	own.instance();
	own->set_constant("separation", "LogControl", 4);
	own->set_constant("other", "LogControl", 1);
	own->set_constant("base_only", "Control", 1);
	c->set_theme(own);

	EXPECT_EQ(listed(c, "custom_constants/separation").usage, 18u);
	c->set("custom_constants/separation", 9);
	EXPECT_EQ(listed(c, "custom_constants/separation").usage, 51u);
	EXPECT_EQ(listed(c, "custom_constants/other").usage, 18u);
	EXPECT_EQ(text(listed(c, "custom_constants/other").hint_string), "-16384,16384");
	// Items of base classes are not listed.
	EXPECT_EQ(text(listed(c, "custom_constants/base_only").name), "");
	c->set("custom_constants/separation", Variant());
	EXPECT_EQ(listed(c, "custom_constants/separation").usage, 18u);

	// An inherited theme is not used for the list: the default theme is.
	LogControl *child = control(c, "child");
	Ref<Theme> def;
	def.instance();
	def->set_color("font_color", "LogControl", Color());
	Theme::set_default(def);
	EXPECT_EQ(text(listed(child, "custom_constants/separation").name), "");
	EXPECT_EQ(listed(child, "custom_colors/font_color").type, Variant::COLOR);

	// The override entries follow the control's own properties.
	List<PropertyInfo> list;
	child->get_property_list(&list);
	std::vector<std::string> order;
	for (List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		std::string name = text(E->get().name);
		if (name == "Node" || name == "CanvasItem" || name == "Control" || name == "theme" || name == "custom_colors/font_color") {
			order.push_back(name);
		}
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "Node", "CanvasItem", "Control", "theme", "custom_colors/font_color" }));
}

TEST_F(ControlBindings, CompletionOffersTheDefaultThemesNamesSortedAndQuoted) {
	Ref<Theme> def;
	def.instance();
	for (const char *name : { "font_color", "Zeta", "alpha", "beta" }) {
		def->set_color(name, "LogControl", Color());
	}
	def->set_color("elsewhere", "Control", Color());
	Theme::set_default(def);
	// Not the control's own theme.
	Ref<Theme> own;
	own.instance();
	own->set_color("own_only", "LogControl", Color());
	c->set_theme(own);

	List<String> options;
	c->get_argument_options("get_color", 0, &options);
	std::vector<std::string> got;
	for (List<String>::Element *E = options.front(); E; E = E->next()) {
		got.push_back(text(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "\"Zeta\"", "\"alpha\"", "\"beta\"", "\"font_color\"" }));

	options.clear();
	c->get_argument_options("get_color", 1, &options);
	c->get_argument_options("get_icon", 0, &options);
	EXPECT_EQ(options.size(), 0);
}
