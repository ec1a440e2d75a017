#include "scene/gui/themed_fixture.h"

#include "core/class_db.h"
#include "drivers/png/image_loader_png.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/center_container.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/label.h"
#include "scene/gui/link_button.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/split_container.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/viewport_container.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"

#include <cstdio>

static std::string num(double p_value) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%g", p_value);
	return buf;
}

std::string str_rect(const Rect2 &p_rect) {
	return num(p_rect.position.x) + "," + num(p_rect.position.y) + "," + num(p_rect.size.x) + "," + num(p_rect.size.y);
}

Ref<RecordingBox> RecordingBox::make(float p_left, float p_top, float p_right, float p_bottom) {
	Ref<RecordingBox> box;
	box.instance();
	box->margins[MARGIN_LEFT] = p_left;
	box->margins[MARGIN_TOP] = p_top;
	box->margins[MARGIN_RIGHT] = p_right;
	box->margins[MARGIN_BOTTOM] = p_bottom;
	return box;
}

void ThemedGuiTest::SetUpTestSuite() {
	GuiTest::SetUpTestSuite();
	static bool registered = false;
	if (registered) {
		return;
	}
	registered = true;
	ClassDB::register_class<ButtonGroup>();
	ClassDB::register_virtual_class<BaseButton>();
	ClassDB::register_class<ShortCut>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Button>();
	ClassDB::register_virtual_class<ScrollBar>();
	ClassDB::register_class<HScrollBar>();
	ClassDB::register_class<VScrollBar>();
	ClassDB::register_class<ProgressBar>();
	ClassDB::register_virtual_class<Slider>();
	ClassDB::register_class<HSlider>();
	ClassDB::register_class<VSlider>();
	ClassDB::register_class<CheckBox>();
	ClassDB::register_class<CheckButton>();
	ClassDB::register_class<ToolButton>();
	ClassDB::register_class<LinkButton>();
	ClassDB::register_class<Panel>();
	ClassDB::register_virtual_class<Range>();
	ClassDB::register_class<TextureRect>();
	ClassDB::register_class<ColorRect>();
	ClassDB::register_class<NinePatchRect>();
	ClassDB::register_virtual_class<Separator>();
	ClassDB::register_class<HSeparator>();
	ClassDB::register_class<VSeparator>();
	ClassDB::register_class<TextureButton>();
	ClassDB::register_class<TextureProgress>();
	ClassDB::register_class<LineEdit>();
	ClassDB::register_class<SpinBox>();
	ClassDB::register_class<ReferenceRect>();
	ClassDB::register_class<Label>();
	ClassDB::register_class<Container>();
	ClassDB::register_virtual_class<BoxContainer>();
	ClassDB::register_class<HBoxContainer>();
	ClassDB::register_class<VBoxContainer>();
	ClassDB::register_class<GridContainer>();
	ClassDB::register_class<CenterContainer>();
	ClassDB::register_class<ScrollContainer>();
	ClassDB::register_class<PanelContainer>();
	ClassDB::register_virtual_class<SplitContainer>();
	ClassDB::register_class<HSplitContainer>();
	ClassDB::register_class<VSplitContainer>();
	ClassDB::register_class<MarginContainer>();
	ClassDB::register_class<ViewportContainer>();
	ClassDB::register_class<Popup>();
	ClassDB::register_class<MenuButton>();
	ClassDB::register_class<PopupMenu>();
	ClassDB::register_class<OptionButton>();
}

void ThemedGuiTest::SetUp() {
	GuiTest::SetUp();
	png = memnew(ImageLoaderPNG);
	make_default_theme(false, Ref<Font>());
}

void ThemedGuiTest::TearDown() {
	while (root->get_child_count()) {
		memdelete(root->get_child(0));
	}
	flush();
	clear_default_theme();
	memdelete(png);
	GuiTest::TearDown();
}

std::vector<std::string> ThemedGuiTest::drawn(CanvasItem *p_item) {
	flush();
	std::vector<std::string> out;
	VisualServerCanvas::Item *item = canvas_record(p_item->get_canvas_item());
	if (!item) {
		return out;
	}
	typedef RasterizerCanvas::Item::Command Command;
	for (int i = 0; i < item->commands.size(); i++) {
		const Command *c = item->commands[i];
		switch (c->type) {
			case Command::TYPE_RECT: {
				const auto *r = static_cast<const RasterizerCanvas::Item::CommandRect *>(c);
				std::string s = "rect " + str_rect(r->rect);
				if (r->flags & RasterizerCanvas::RECT_FLAG_TILE) {
					s += " tile";
				}
				if (r->flags & RasterizerCanvas::RECT_FLAG_REGION) {
					s += " src " + str_rect(r->source);
				}
				out.push_back(s);
			} break;
			case Command::TYPE_NINEPATCH: {
				const auto *n = static_cast<const RasterizerCanvas::Item::CommandNinePatch *>(c);
				out.push_back("nine " + str_rect(n->rect) + " src " + str_rect(n->source) + " margins " + num(n->margin[0]) + "," + num(n->margin[1]) + "," + num(n->margin[2]) + "," + num(n->margin[3]));
			} break;
			case Command::TYPE_POLYGON: {
				const auto *p = static_cast<const RasterizerCanvas::Item::CommandPolygon *>(c);
				out.push_back("poly " + std::to_string(p->points.size()));
			} break;
			default:
				out.push_back(std::to_string(int(c->type)));
		}
	}
	return out;
}
