// Menu and option buttons over their popup menus.

#include "scene/gui/menu_button.h"
#include "scene/gui/option_button.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

namespace {

class MenuOptionTest : public ThemedGuiTest {
protected:
	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
};

} // namespace

TEST_F(MenuOptionTest, MenuButtonOpensItsMenuBelow) {
	MenuButton *mb = place(memnew(MenuButton), Rect2(100, 40, 80, 20));
	PopupMenu *menu = mb->get_popup();
	menu->add_item("Open", 3);
	EXPECT_TRUE(mb->is_flat());
	EXPECT_FALSE(menu->is_visible());
	watch(mb, "about_to_show", "about_to_show");
	watch(menu, "about_to_show", "menu about_to_show");
	flush();

	click(Vector2(110, 50));
	EXPECT_EQ(log, (EventLog{ "about_to_show", "menu about_to_show" }));
	EXPECT_TRUE(menu->is_visible());
	EXPECT_EQ(menu->get_global_position(), Vector2(100, 60));
	EXPECT_EQ(menu->get_size().x, 80);
	EXPECT_EQ(menu->get_parent_rect(), Rect2(0, -20, 80, 20));
	EXPECT_TRUE(menu->is_click_invalidated());
	EXPECT_FALSE(mb->has_focus());

	// The items pass through to the menu.
	Array items = mb->get("items");
	EXPECT_EQ(items.size(), 10);
	EXPECT_EQ(items[5], Variant(3));
}

TEST_F(MenuOptionTest, MenuButtonShortcutsWhileClosed) {
	MenuButton *mb = place(memnew(MenuButton), Rect2(0, 0, 80, 20));
	PopupMenu *menu = mb->get_popup();
	menu->add_item("Save", 7, KEY_S | KEY_MASK_CTRL);
	watch(menu, "id_pressed", "id_pressed");
	watch(menu, "index_pressed", "index_pressed");
	flush();

	Ref<InputEventKey> ctrl_s = key(KEY_S, true);
	ctrl_s->set_control(true);
	send(ctrl_s);
	EXPECT_EQ(log, (EventLog{ "id_pressed", "index_pressed" }));

	log.clear();
	Ref<InputEventKey> echo = key(KEY_S, true);
	echo->set_control(true);
	echo->set_echo(true);
	send(echo);
	mb->set_disable_shortcuts(true);
	send(ctrl_s);
	mb->set_disable_shortcuts(false);
	mb->set_disabled(true);
	send(ctrl_s);
	EXPECT_TRUE(log.empty());
}

TEST_F(MenuOptionTest, OptionButtonSelection) {
	OptionButton *ob = place(memnew(OptionButton), Rect2(0, 0, 120, 30));
	watch(ob, "item_selected", "item_selected");
	EXPECT_EQ(ob->get_selected_id(), 0);
	EXPECT_EQ(ob->get_selected_metadata(), Variant());
	ob->add_item("A", 10);
	EXPECT_EQ(ob->get_selected(), 0);
	EXPECT_EQ(ob->get_text(), "A");
	EXPECT_TRUE(log.empty());
	ob->add_item("B", 20);
	ob->add_item("C", 30);

	ob->get_popup()->activate_item(1);
	EXPECT_EQ(log, (EventLog{ "item_selected" }));
	EXPECT_EQ(ob->get_selected(), 1);
	EXPECT_EQ(ob->get_selected_id(), 20);
	EXPECT_EQ(ob->get_text(), "B");
	EXPECT_TRUE(ob->get_popup()->is_item_checked(1));
	EXPECT_FALSE(ob->get_popup()->is_item_checked(0));

	// Ids -1 and 0: choosing the first selects the first.
	ob->clear();
	ob->add_item("minus", -1);
	ob->add_item("zero", 0);
	ob->select(1);
	ob->get_popup()->activate_item(0);
	EXPECT_EQ(ob->get_selected(), 0);

	ErrorCapture errors;
	ob->select(5);
	EXPECT_EQ(errors.texts().size(), 1u);
	EXPECT_EQ(ob->get_selected(), 0);
	ob->set("selected", 9);
	EXPECT_EQ(ob->get_selected(), 0);
}

TEST_F(MenuOptionTest, OptionButtonRemoveClearAndStoredItems) {
	OptionButton *ob = place(memnew(OptionButton), Rect2(0, 0, 120, 30));
	Ref<ImageTexture> icon = texture(4, 4);
	ob->add_icon_item(icon, "A", 1);
	ob->add_item("B", 2);
	ob->add_item("C", 3);
	ob->select(2);
	ob->remove_item(0);
	EXPECT_EQ(ob->get_selected(), 1);
	EXPECT_EQ(ob->get_text(), "C");
	ob->remove_item(1);
	EXPECT_EQ(ob->get_selected(), -1);
	EXPECT_EQ(ob->get_text(), "");

	ob->select(0);
	ob->set_icon(icon);
	ob->clear();
	EXPECT_TRUE(ob->get_button_icon().is_null());

	Array items;
	for (const Variant &v : { Variant("X"), Variant(icon), Variant(false), Variant(5), Variant("meta"), Variant("Y"), Variant(), Variant(true), Variant(6), Variant() }) {
		items.push_back(v);
	}
	ob->set("items", items);
	EXPECT_EQ(ob->get_item_count(), 2);
	EXPECT_EQ(ob->get_selected(), 0);
	EXPECT_EQ(ob->get_button_icon(), Ref<Texture>(icon));
	EXPECT_EQ(ob->get_selected_metadata(), Variant("meta"));
	EXPECT_TRUE(ob->is_item_disabled(1));
	Array back = ob->get("items");
	EXPECT_EQ(back.size(), 10);

	ErrorCapture errors;
	items.resize(7);
	ob->set("items", items);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' p_items.size() % 5 ' is true." }));
	EXPECT_EQ(ob->get_item_count(), 2);
}

TEST_F(MenuOptionTest, OptionButtonArrow) {
	OptionButton *ob = place(memnew(OptionButton), Rect2(0, 0, 120, 30));
	ob->add_icon_override("arrow", texture(12, 12));
	ob->add_constant_override("arrow_margin", 2);
	const std::vector<std::string> commands = drawn(ob);
	ASSERT_FALSE(commands.empty());
	EXPECT_EQ(commands.back(), "rect 106,9,12,12");
	EXPECT_EQ(ob->get_minimum_size(), ob->Button::get_minimum_size() + Size2(12, 0));
}
