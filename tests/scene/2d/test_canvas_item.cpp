// CanvasItem: the deferred draw cycle, canvas membership and draw order,
// visibility propagation, cached transforms and their notifications, the
// drawing commands and the refused queries.

#include "scene/2d/canvas_fixture.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "scene/main/canvas_layer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/world_2d.h"
#include "servers/visual/rasterizer.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

typedef RasterizerCanvas::Item::Command Command;

// The log without the entries of other notifications than those given.
EventLog only(const EventLog &p_log, const std::vector<std::string> &p_suffixes) {
	EventLog out;
	for (const std::string &e : p_log) {
		for (const std::string &s : p_suffixes) {
			if (e.size() >= s.size() && e.compare(e.size() - s.size(), s.size(), s) == 0) {
				out.push_back(e);
				break;
			}
		}
	}
	return out;
}

} // namespace

// --- Draw cycle ---

TEST_F(CanvasTest, FirstDrawIsPrecededByVisibilityChangedAndUpdatesCoalesce) {
	Probe *a = probe(nullptr, "A");
	watch(a, "draw", "A draw");
	watch(a, "visibility_changed", "A visibility_changed");
	root->add_child(a);
	frame();
	EXPECT_EQ(only(log, { " 30", " 31", "draw", "changed" }), (EventLog{ "A visibility_changed", "A 31", "A 30", "A draw" }));

	log.clear();
	for (int i = 0; i < 10; i++) {
		a->update();
	}
	frame();
	EXPECT_EQ(only(log, { " 30", " 31", "draw", "changed" }), (EventLog{ "A 30", "A draw" }));
}

TEST_F(CanvasTest, UpdateInsideTheDrawCycleOrOutsideTheTreeIsIgnored) {
	Probe *a = probe(nullptr, "A");
	a->update(); // outside the tree: dropped, entering draws anyway
	a->on_draw = [](Probe *p_probe) { p_probe->update(); };
	root->add_child(a);
	frame();
	log.clear();
	frame();
	EXPECT_EQ(only(log, { " 30" }), EventLog());
}

TEST_F(CanvasTest, ScriptDrawRunsAfterTheSignalAndRecordsCommands) {
	Probe *a = probe(root, "A");
	watch(a, "draw", "A draw");
	script(a, { { "_draw", [a](const Variant **, int) {
					 a->draw_line(Point2(0, 0), Point2(1, 1), Color(1, 0, 0));
					 return Variant();
				 } } });
	frame();
	EXPECT_EQ(only(log, { " 30", "draw", "_draw" }), (EventLog{ "A 30", "A draw", "A _draw" }));
	EXPECT_EQ(command_types(a->get_canvas_item()), std::vector<int>{ Command::TYPE_LINE });

	// A redraw replaces the commands rather than adding to them.
	a->update();
	frame();
	EXPECT_EQ(command_types(a->get_canvas_item()), std::vector<int>{ Command::TYPE_LINE });
}

TEST_F(CanvasTest, AFullMessageQueueDoesNotBlockLaterRedraws) {
	Probe *a = probe(root, "A");
	frame();
	log.clear();

	// A queue of negative size refuses every call.
	memdelete(queue);
	ProjectSettings::get_singleton()->set("memory/limits/message_queue/max_size_kb", -1);
	queue = memnew(MessageQueue);
	{
		ErrorCapture capture;
		a->update();
	}
	memdelete(queue);
	ProjectSettings::get_singleton()->set("memory/limits/message_queue/max_size_kb", 1024);
	queue = memnew(MessageQueue);

	a->update();
	frame();
	EXPECT_EQ(only(log, { " 30" }), EventLog{ "A 30" });
}

TEST_F(CanvasTest, HiddenItemsLoseTheirCommandsAndRecordNone) {
	Probe *a = probe(root, "A");
	a->on_draw = [](Probe *p_probe) { p_probe->draw_rect(Rect2(0, 0, 1, 1), Color()); };
	frame();
	ASSERT_EQ(command_types(a->get_canvas_item()).size(), 1u);

	a->update();
	a->hide();
	frame();
	EXPECT_TRUE(command_types(a->get_canvas_item()).empty());
	EXPECT_FALSE(canvas_record(a->get_canvas_item())->visible);
}

// --- Drawing commands ---

TEST_F(CanvasTest, DrawingOutsideTheCycleIsExplainedAndRecordsNothing) {
	Probe *a = probe(root, "A");
	frame();
	ErrorCapture capture;
	a->draw_line(Point2(), Point2(1, 1), Color());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Drawing is only allowed inside NOTIFICATION_DRAW, _draw() function or 'draw' signal.");
	EXPECT_TRUE(command_types(a->get_canvas_item()).empty());

	// Drawing into another item from one's own cycle is refused the same way.
	Probe *b = probe(root, "B");
	b->on_draw = [a](Probe *) { a->draw_circle(Point2(), 1, Color()); };
	capture.clear();
	frame();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_TRUE(command_types(a->get_canvas_item()).empty());
}

TEST_F(CanvasTest, OutlinedRectIsFourThinLinesInOrder) {
	Probe *a = probe(root, "A");
	const Color c(0.5, 0.25, 1);
	a->on_draw = [c](Probe *p_probe) { p_probe->draw_rect(Rect2(10, 20, 30, 40), c, false); };
	frame();

	const Vector<Command *> &commands = canvas_record(a->get_canvas_item())->commands;
	ASSERT_EQ(commands.size(), 4);
	const Point2 expected[4][2] = {
		{ Point2(10, 20), Point2(40, 20) },
		{ Point2(10, 20), Point2(10, 60) },
		{ Point2(10, 60), Point2(40, 60) },
		{ Point2(40, 20), Point2(40, 60) },
	};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		ASSERT_EQ(commands[i]->type, Command::TYPE_LINE);
		const RasterizerCanvas::Item::CommandLine *line = static_cast<RasterizerCanvas::Item::CommandLine *>(commands[i]);
		EXPECT_EQ(line->from, expected[i][0]);
		EXPECT_EQ(line->to, expected[i][1]);
		EXPECT_EQ(line->width, 1.0f);
		EXPECT_FALSE(line->antialiased);
		EXPECT_EQ(line->color, c);
	}
}

TEST_F(CanvasTest, CommandsReachTheServerAndRefusedGeometryKeepsTheRest) {
	Probe *a = probe(root, "A");
	Vector<Point2> two;
	two.push_back(Point2(0, 0));
	two.push_back(Point2(1, 0));
	Vector<Point2> tri = two;
	tri.push_back(Point2(0, 1));
	ErrorCapture capture;
	a->on_draw = [&](Probe *p) {
		p->draw_rect(Rect2(0, 0, 2, 2), Color(1, 0, 0));
		p->draw_polygon(two, Vector<Color>()); // refused by the server
		p->draw_colored_polygon(tri, Color(0, 1, 0));
		p->draw_polyline(two, Color());
		p->draw_multiline(two, Color());
		p->draw_circle(Point2(1, 1), 3, Color());
		p->draw_primitive(two, Vector<Color>(), Vector<Point2>());
		p->draw_set_transform_matrix(Transform2D());
	};
	frame();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' pointcount < 3 ' is true." });
	EXPECT_EQ(command_types(a->get_canvas_item()), (std::vector<int>{ Command::TYPE_RECT, Command::TYPE_POLYGON, Command::TYPE_POLYLINE, Command::TYPE_POLYLINE, Command::TYPE_CIRCLE, Command::TYPE_PRIMITIVE, Command::TYPE_TRANSFORM }));
}

TEST_F(CanvasTest, DrawSetTransformScalesRowsOfTheRotation) {
	Probe *a = probe(root, "A");
	a->on_draw = [](Probe *p) { p->draw_set_transform(Point2(10, 0), Math_PI / 2, Size2(2, 3)); };
	frame();
	const Vector<Command *> &commands = canvas_record(a->get_canvas_item())->commands;
	ASSERT_EQ(commands.size(), 1);
	Transform2D t = static_cast<RasterizerCanvas::Item::CommandTransform *>(commands[0])->transform;
	// S·R: each basis column multiplied component-wise by the scale.
	EXPECT_NEAR(t.x.x, 0, 1e-5);
	EXPECT_NEAR(t.x.y, 3, 1e-5);
	EXPECT_NEAR(t.y.x, -2, 1e-5);
	EXPECT_NEAR(t.y.y, 0, 1e-5);
	EXPECT_EQ(t.origin, Point2(10, 0));
}

namespace {

Ref<ImageTexture> small_texture() {
	Ref<ImageTexture> t;
	t.instance();
	t->create(16, 8, Image::FORMAT_RGBA8);
	return t;
}

// Glyphs 'A' and 'B', 6 wide, on one page.
Ref<BitmapFont> two_letter_font() {
	Ref<BitmapFont> font;
	font.instance();
	font->add_texture(small_texture());
	font->set_height(8);
	font->add_char('A', 0, Rect2(0, 0, 6, 8), Size2(), 6);
	font->add_char('B', 0, Rect2(6, 0, 6, 8), Size2(), 6);
	return font;
}

} // namespace

TEST_F(CanvasTest, ResourceCommandsDrawThroughTheirResources) {
	Probe *a = probe(root, "A");
	Ref<ImageTexture> tex = small_texture();
	Ref<ImageTexture> normal = small_texture();
	Ref<BitmapFont> font = two_letter_font();
	Ref<StyleBoxFlat> box;
	box.instance();
	float advance = -1;
	a->on_draw = [&](Probe *p) {
		p->draw_texture(tex, Point2(1, 2), Color(1, 1, 1, 1), normal);
		p->draw_texture_rect(tex, Rect2(0, 0, 32, 8), true);
		p->draw_texture_rect_region(tex, Rect2(0, 0, 4, 4), Rect2(2, 2, 4, 4));
		p->draw_string(font, Point2(0, 10), "AB");
		advance = p->draw_char(font, Point2(0, 20), "B", "A");
		p->draw_style_box(box, Rect2(0, 0, 10, 10));
	};
	frame();
	const Vector<Command *> &commands = canvas_record(a->get_canvas_item())->commands;
	ASSERT_GE(commands.size(), 6);
	const RasterizerCanvas::Item::CommandRect *first = static_cast<RasterizerCanvas::Item::CommandRect *>(commands[0]);
	ASSERT_EQ(first->type, Command::TYPE_RECT);
	EXPECT_EQ(first->rect, Rect2(1, 2, 16, 8));
	EXPECT_EQ(first->texture, tex->get_rid());
	EXPECT_EQ(first->normal_map, normal->get_rid());
	EXPECT_EQ(advance, 6);
	// The texture's three, two glyphs, one glyph, then the style box's.
	EXPECT_GT(commands.size(), 6);
}

TEST_F(CanvasTest, ResourceCommandsRefuseNullResourcesAndBadCharacters) {
	Probe *a = probe(root, "A");
	Ref<BitmapFont> font = two_letter_font();
	std::vector<float> results;
	ErrorCapture capture;
	results.push_back(a->draw_char(Ref<Font>(), Point2(), "ab", "")); // outside: no argument test
	a->on_draw = [&](Probe *p) {
		p->draw_texture(Ref<Texture>(), Point2());
		p->draw_texture_rect(Ref<Texture>(), Rect2(), false);
		p->draw_texture_rect_region(Ref<Texture>(), Rect2(), Rect2());
		p->draw_style_box(Ref<StyleBox>(), Rect2());
		p->draw_string(Ref<Font>(), Point2(), "A");
		results.push_back(p->draw_char(font, Point2(), "ab", ""));
		results.push_back(p->draw_char(font, Point2(), "", ""));
		results.push_back(p->draw_char(Ref<Font>(), Point2(), "A", ""));
	};
	frame();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Method/Function Failed, returning: 0",
									   "Condition ' p_texture.is_null() ' is true.",
									   "Condition ' p_texture.is_null() ' is true.",
									   "Condition ' p_texture.is_null() ' is true.",
									   "Condition ' p_style_box.is_null() ' is true.",
									   "Condition ' p_font.is_null() ' is true.",
									   "Condition ' p_char.length() != 1 ' is true. returned: 0",
									   "Condition ' p_char.length() != 1 ' is true. returned: 0",
									   "Condition ' p_font.is_null() ' is true. returned: 0",
							   }));
	EXPECT_EQ(capture.errors[0].explanation, "Drawing is only allowed inside NOTIFICATION_DRAW, _draw() function or 'draw' signal.");
	EXPECT_EQ(results, (std::vector<float>{ 0, 0, 0, 0 }));
	EXPECT_TRUE(command_types(a->get_canvas_item()).empty());
}

// --- Canvas membership and draw order ---

TEST_F(CanvasTest, RootsOfOneLayerAreNumberedInTreeOrderWithoutReset) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root->add_child(layer);
	Probe *a = probe(layer, "A");
	Probe *b = probe(layer, "B");
	Probe *c = probe(layer, "C");
	frame();
	EXPECT_EQ(canvas_record(a->get_canvas_item())->parent, layer->get_world_2d()->get_canvas());
	EXPECT_EQ(a->get_canvas_layer(), 1);
	EXPECT_EQ((std::vector<int>{ draw_index(a), draw_index(b), draw_index(c) }), (std::vector<int>{ 0, 1, 2 }));

	layer->move_child(a, 2);
	frame();
	EXPECT_EQ((std::vector<int>{ draw_index(b), draw_index(c), draw_index(a) }), (std::vector<int>{ 3, 4, 5 }));
}

TEST_F(CanvasTest, ANonRootsDrawIndexCountsEverySibling) {
	Probe *parent = probe(root, "P");
	add(parent, "plain");
	Probe *child = probe(parent, "C");
	EXPECT_EQ(canvas_record(child->get_canvas_item())->parent, parent->get_canvas_item());
	EXPECT_EQ(draw_index(child), 1);
	parent->move_child(child, 0);
	EXPECT_EQ(draw_index(child), 0);
}

TEST_F(CanvasTest, ARootLeavingItsCanvasLeavesItsGroup) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root->add_child(layer);
	Probe *a = probe(layer, "A");
	String group = "root_canvas" + itos(layer->get_world_2d()->get_canvas().get_id());
	EXPECT_TRUE(a->is_in_group(group));

	layer->remove_child(a);
	EXPECT_FALSE(a->is_in_group(group));
	root->add_child(a);
	EXPECT_FALSE(a->is_in_group(group));
	EXPECT_EQ(canvas_record(a->get_canvas_item())->parent, root->find_world_2d()->get_canvas());
}

TEST_F(CanvasTest, ItemUnderAPlainNodeIsARootAndIgnoresCanvasItemsAbove) {
	Probe *top = probe(root, "T");
	Node *plain = add(top, "plain");
	Probe *a = probe(plain, "A");
	top->set_xform(Transform2D(0, Point2(5, 5)));
	a->set_xform(Transform2D(0, Point2(1, 2)));
	top->hide();
	EXPECT_EQ(a->get_parent_item(), nullptr);
	EXPECT_TRUE(a->is_visible_in_tree());
	EXPECT_EQ(a->get_global_transform().origin, Point2(1, 2));
}

TEST_F(CanvasTest, ToplevelSwitchReentersTheCanvas) {
	Probe *parent = probe(root, "P");
	Probe *a = probe(parent, "A");
	frame();
	log.clear();
	a->set_as_toplevel(false); // unchanged: nothing
	EXPECT_TRUE(log.empty());

	a->set_as_toplevel(true);
	EXPECT_EQ(only(log, { " 32", " 33" }), (EventLog{ "A 33", "A 32" }));
	EXPECT_EQ(canvas_record(a->get_canvas_item())->parent, root->find_world_2d()->get_canvas());
	EXPECT_EQ(a->get_parent_item(), nullptr);
	EXPECT_EQ(a->get_toplevel(), a);
	log.clear();
	frame();
	EXPECT_EQ(only(log, { " 30" }), EventLog{ "A 30" });
}

// --- Visibility ---

TEST_F(CanvasTest, HidingPropagatesToVisibleDescendantsOnly) {
	Probe *p = probe(root, "P");
	Probe *a = probe(p, "A");
	Probe *b = probe(p, "B");
	Probe *b1 = probe(b, "B1");
	Probe *top = probe(p, "T");
	top->set_as_toplevel(true);
	b->hide();
	frame();
	for (Probe *n : { p, a, b, b1, top }) {
		watch(n, "hide", str(n->get_name()) + " hide");
	}
	log.clear();

	p->hide();
	EXPECT_EQ(only(log, { " 31", "hide" }), (EventLog{ "P 31", "P hide", "A 31", "A hide", "T 31", "T hide" }));
	EXPECT_FALSE(a->is_visible_in_tree());
	EXPECT_TRUE(top->is_visible_in_tree()); // only its own flag counts

	log.clear();
	p->hide(); // already hidden: nothing, no server call
	EXPECT_TRUE(log.empty());

	p->show();
	frame();
	EXPECT_EQ(only(log, { " 30" }), (EventLog{ "P 30", "A 30", "T 30" }));
}

TEST_F(CanvasTest, AnItemEnteringHiddenKeepsItsFirstDraw) {
	Probe *a = probe(nullptr, "A");
	a->hide();
	root->add_child(a);
	frame();
	log.clear();
	a->show();
	frame();
	EXPECT_EQ(only(log, { " 30", " 31" }), (EventLog{ "A 31", "A 31", "A 30" }));
}

// --- Transforms ---

TEST_F(CanvasTest, GlobalTransformComposesParentFirstAndIsCached) {
	Probe *p = probe(root, "P");
	Probe *a = probe(p, "A");
	Probe *top = probe(p, "T");
	top->set_as_toplevel(true);
	p->set_xform(Transform2D(Math_PI / 2, Point2(10, 0)));
	a->set_xform(Transform2D(0, Point2(1, 0)));
	top->set_xform(Transform2D(0, Point2(7, 7)));
	Transform2D g = a->get_global_transform();
	EXPECT_NEAR(g.origin.x, 10, 1e-5);
	EXPECT_NEAR(g.origin.y, 1, 1e-5);
	EXPECT_EQ(top->get_global_transform().origin, Point2(7, 7));

	root->set_canvas_transform(Transform2D(0, Point2(100, 0)));
	EXPECT_NEAR(a->get_global_transform_with_canvas().origin.x, 110, 1e-5);
	EXPECT_EQ(a->get_canvas_transform(), root->get_canvas_transform());
}

TEST_F(CanvasTest, ScreenPointsAndEventsBecomeLocalThroughTheLayer) {
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_offset(Vector2(100, 0));
	root->add_child(layer);
	Probe *a = probe(layer, "A");
	a->set_xform(Transform2D(0, Point2(0, 50)));
	EXPECT_EQ(a->get_canvas_transform(), layer->get_transform());
	EXPECT_EQ(a->get_global_transform_with_canvas().origin, Point2(100, 50));
	EXPECT_EQ(a->get_viewport_transform(), root->get_final_transform() * layer->get_transform());
	EXPECT_EQ(a->make_canvas_position_local(Point2(110, 60)), Point2(10, 10));

	Ref<InputEventMouseButton> press;
	press.instance();
	press->set_position(Point2(110, 60));
	Ref<InputEventMouseButton> local = a->make_input_local(press);
	EXPECT_EQ(local->get_position(), Point2(10, 10));
	EXPECT_EQ(press->get_position(), Point2(110, 60)); // the caller's event is untouched
}

TEST_F(CanvasTest, TransformNotificationsAreListedOnlyAfterAReadAndOncePerFlush) {
	Probe *p = probe(root, "P");
	Probe *a = probe(p, "A");
	Probe *quiet = probe(nullptr, "Q");
	quiet->set_block_transform_notify(true);
	quiet->set_notify_transform(true);
	p->add_child(quiet);
	// Entering lists each item once, interested or not.
	frame();
	EXPECT_EQ(only(log, { " 29" }), (EventLog{ "A 29", "P 29" }));

	// Never read: no notification even when asked for.
	log.clear();
	p->set_xform(Transform2D(0, Point2(1, 0)));
	frame();
	EXPECT_EQ(only(log, { " 29" }), EventLog());

	// Enabling reads the transform once; two changes give one notification.
	a->set_notify_transform(true);
	p->set_xform(Transform2D(0, Point2(2, 0)));
	p->set_xform(Transform2D(0, Point2(3, 0)));
	frame();
	EXPECT_EQ(only(log, { " 29" }), EventLog{ "A 29" });

	// Not read since: the next change does not reach it.
	log.clear();
	p->set_xform(Transform2D(0, Point2(4, 0)));
	frame();
	EXPECT_EQ(only(log, { " 29" }), EventLog());
	EXPECT_EQ(a->get_global_transform().origin, Point2(4, 0));
}

TEST_F(CanvasTest, LocalTransformNotificationIsImmediateUnlessBlocked) {
	Probe *a = probe(root, "A");
	a->set_notify_local_transform(true);
	log.clear();
	a->set_xform(Transform2D(0, Point2(1, 0)));
	EXPECT_EQ(log, EventLog{ "A 35" });
	a->set_block_transform_notify(true);
	log.clear();
	a->set_xform(Transform2D(0, Point2(2, 0)));
	EXPECT_TRUE(log.empty());
}

TEST_F(CanvasTest, QueriesOutsideTheTreeReportAndReturnNeutralValues) {
	Probe *a = probe(nullptr, "A");
	a->set_xform(Transform2D(0, Point2(3, 4)));
	ErrorCapture capture;
	EXPECT_EQ(a->get_global_transform().origin, Point2(3, 4));
	EXPECT_EQ(a->get_canvas_transform(), Transform2D());
	EXPECT_EQ(a->get_viewport_transform(), Transform2D());
	EXPECT_EQ(a->make_canvas_position_local(Point2(5, 6)), Point2(5, 6));
	EXPECT_EQ(a->get_viewport_rect(), Rect2());
	EXPECT_FALSE(a->get_canvas().is_valid());
	EXPECT_TRUE(a->get_world_2d().is_null());
	EXPECT_FALSE(a->get_viewport_rid().is_valid());
	EXPECT_EQ(a->get_global_mouse_position(), Vector2());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !is_inside_tree() ' is true. returned: get_transform()",
									   "Condition ' !is_inside_tree() ' is true. returned: Transform2D()",
									   "Condition ' !is_inside_tree() ' is true. returned: Transform2D()",
									   "Condition ' !is_inside_tree() ' is true. returned: screen_point",
									   "Condition ' !is_inside_tree() ' is true. returned: Rect2()",
									   "Condition ' !is_inside_tree() ' is true. returned: RID()",
									   "Condition ' !is_inside_tree() ' is true. returned: Ref<World2D>()",
									   "Condition ' !is_inside_tree() ' is true. returned: RID()",
									   "Condition ' !get_viewport() ' is true. returned: Vector2()",
							   }));
	memdelete(a);
}

// --- Appearance and script interface ---

TEST_F(CanvasTest, AppearanceSettersReachTheServer) {
	Probe *a = probe(root, "A");
	a->set_modulate(Color(1, 0, 0));
	a->set_self_modulate(Color(0, 1, 0));
	a->set_use_parent_material(true);
	EXPECT_TRUE(a->_is_on_top());
	a->_set_on_top(false);
	EXPECT_TRUE(a->is_draw_behind_parent_enabled());
	VisualServerCanvas::Item *rec = canvas_record(a->get_canvas_item());
	EXPECT_EQ(rec->modulate, Color(1, 0, 0));
	EXPECT_EQ(rec->self_modulate, Color(0, 1, 0));
	EXPECT_TRUE(rec->use_parent_material);
	EXPECT_TRUE(rec->draw_behind_parent);
}

TEST_F(CanvasTest, ScriptInterfaceListsPropertiesWithTheirUsage) {
	struct Case {
		const char *name;
		int usage;
		int hint;
		const char *hint_string;
	};
	const Case cases[] = {
		{ "visible", 1031, PROPERTY_HINT_NONE, "" },
		{ "modulate", 1031, PROPERTY_HINT_NONE, "" },
		{ "self_modulate", 1031, PROPERTY_HINT_NONE, "" },
		{ "show_behind_parent", 519, PROPERTY_HINT_NONE, "" },
		{ "show_on_top", 0, PROPERTY_HINT_NONE, "" },
		{ "light_mask", 1031, PROPERTY_HINT_LAYERS_2D_RENDER, "" },
		{ "material", 519, PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,CanvasItemMaterial" },
		{ "use_parent_material", 519, PROPERTY_HINT_NONE, "" },
	};
	List<PropertyInfo> props;
	ClassDB::get_property_list("CanvasItem", &props, true);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_GROUP) {
			names.push_back("group " + str(E->get().name));
			continue;
		}
		names.push_back(str(E->get().name));
		for (const Case &c : cases) {
			if (E->get().name == c.name) {
				SCOPED_TRACE(c.name);
				EXPECT_EQ(int(E->get().usage), c.usage);
				EXPECT_EQ(int(E->get().hint), c.hint);
				EXPECT_EQ(str(E->get().hint_string), c.hint_string);
			}
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "group Visibility", "visible", "modulate", "self_modulate", "show_behind_parent", "show_on_top", "light_mask", "group Material", "material", "use_parent_material" }));
	EXPECT_FALSE(ClassDB::can_instance("CanvasItem"));
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "NOTIFICATION_DRAW"), 30);
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("CanvasItem", "BLEND_MODE_PREMULT_ALPHA")), "BlendMode");
}
