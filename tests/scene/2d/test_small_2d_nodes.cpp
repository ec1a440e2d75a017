// The small 2D nodes: YSort, CanvasModulate, Position2D and BackBufferCopy,
// and RemoteTransform2D.

#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/y_sort.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/2d/canvas_fixture.h"
#include "scene/main/canvas_layer.h"
#include "scene/resources/world_2d.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class SmallNodesTest : public CanvasTest {
protected:
	void SetUp() override {
		CanvasTest::SetUp();
		ClassDB::register_class<Node2D>();
		ClassDB::register_class<YSort>();
		ClassDB::register_class<CanvasModulate>();
		ClassDB::register_class<Position2D>();
		ClassDB::register_class<BackBufferCopy>();
		ClassDB::register_class<RemoteTransform2D>();
	}

	template <class T>
	T *node(Node *p_parent, const char *p_name) {
		T *n = memnew(T);
		n->set_name(p_name);
		if (p_parent) {
			p_parent->add_child(n);
		}
		return n;
	}
	Color canvas_color(RID p_canvas) { return canvas_of(p_canvas)->modulate; }
};

} // namespace

// --- YSort ---

TEST_F(SmallNodesTest, YSortSortsFromTheConstructor) {
	YSort *y = node<YSort>(nullptr, "Y");
	EXPECT_TRUE(canvas_record(y->get_canvas_item())->sort_children_by_y);
	y->set_sort_enabled(false);
	EXPECT_FALSE(canvas_record(y->get_canvas_item())->sort_children_by_y);
	EXPECT_FALSE(y->get("sort_enabled").operator bool());
	memdelete(y);
}

// --- BackBufferCopy ---

TEST_F(SmallNodesTest, BackBufferCopyModesReachTheServer) {
	BackBufferCopy *b = node<BackBufferCopy>(nullptr, "B");
	RasterizerCanvas::Item::CopyBackBuffer *copy = canvas_record(b->get_canvas_item())->copy_back_buffer;
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->rect, Rect2(-100, -100, 200, 200));
	EXPECT_FALSE(copy->full);

	b->set_copy_mode(BackBufferCopy::COPY_MODE_VIEWPORT);
	copy = canvas_record(b->get_canvas_item())->copy_back_buffer;
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(copy->full);

	b->set_copy_mode(BackBufferCopy::COPY_MODE_DISABLED);
	EXPECT_EQ(canvas_record(b->get_canvas_item())->copy_back_buffer, nullptr);

	// Outside the enumeration: stored, the server keeps its setting.
	b->set_rect(Rect2(1, 2, 3, 4));
	b->set_copy_mode(BackBufferCopy::CopyMode(3));
	EXPECT_EQ(b->get_copy_mode(), 3);
	EXPECT_EQ(canvas_record(b->get_canvas_item())->copy_back_buffer, nullptr);
	EXPECT_EQ(b->_edit_get_rect(), Rect2(1, 2, 3, 4));
	memdelete(b);
}

// --- Position2D ---

TEST_F(SmallNodesTest, Position2DDrawsNothingButRedrawsOnEntry) {
	Position2D *p = node<Position2D>(root, "P");
	watch(p, "draw", "P draw");
	frame();
	EXPECT_EQ(log, EventLog{ "P draw" });
	EXPECT_TRUE(command_types(p->get_canvas_item()).empty());
	EXPECT_EQ(p->_edit_get_rect(), Rect2(-10, -10, 20, 20));
}

// --- CanvasModulate ---

TEST_F(SmallNodesTest, CanvasModulateTintsItsCanvasWhileVisible) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root->add_child(layer);
	RID canvas = layer->get_world_2d()->get_canvas();
	const Color grey(0.5, 0.5, 0.5, 1);
	const Color white(1, 1, 1, 1);

	CanvasModulate *m = node<CanvasModulate>(nullptr, "M");
	m->set_color(grey);
	EXPECT_EQ(canvas_color(canvas), white); // outside the tree: stored only
	layer->add_child(m);
	EXPECT_EQ(canvas_color(canvas), grey);

	m->hide();
	EXPECT_EQ(canvas_color(canvas), white);
	m->set_color(Color(0, 0, 1)); // hidden: the canvas is left alone
	EXPECT_EQ(canvas_color(canvas), white);
	m->show();
	EXPECT_EQ(canvas_color(canvas), Color(0, 0, 1));
	memdelete(m);
	EXPECT_EQ(canvas_color(canvas), white);

	CanvasModulate *hidden = node<CanvasModulate>(nullptr, "H");
	hidden->set_color(grey);
	hidden->hide();
	layer->add_child(hidden);
	EXPECT_EQ(canvas_color(canvas), white);
	EXPECT_FALSE(hidden->is_in_group("_canvas_modulate_" + itos(canvas.get_id())));
}

TEST_F(SmallNodesTest, HidingOneOfTwoModulatesKeepsTheOthersColour) {
	RID canvas = root->find_world_2d()->get_canvas();
	CanvasModulate *a = node<CanvasModulate>(nullptr, "A");
	a->set_color(Color(1, 0, 0));
	root->add_child(a);
	CanvasModulate *b = node<CanvasModulate>(nullptr, "B");
	b->set_color(Color(0, 1, 0));
	root->add_child(b);
	EXPECT_EQ(canvas_color(canvas), Color(0, 1, 0)); // the last to write

	b->hide();
	EXPECT_EQ(canvas_color(canvas), Color(1, 0, 0));
	root->remove_child(a);
	EXPECT_EQ(canvas_color(canvas), Color(1, 1, 1));
	memdelete(a);
	EXPECT_EQ(b->get_configuration_warning(), String());
}

// --- RemoteTransform2D ---

TEST_F(SmallNodesTest, RemoteTransformPushesItsGlobalTransform) {
	RemoteTransform2D *r = node<RemoteTransform2D>(nullptr, "R");
	EXPECT_EQ(r->get_remote_node(), NodePath());
	EXPECT_TRUE(r->get_use_global_coordinates() && r->get_update_position() && r->get_update_rotation() && r->get_update_scale());
	root->add_child(r);
	Node2D *target = node<Node2D>(root, "T");
	r->set_remote_node(NodePath("../T"));
	r->set_position(Point2(5, 6));
	EXPECT_EQ(target->get_position(), Point2()); // until the flush
	frame();
	EXPECT_EQ(target->get_global_transform(), r->get_global_transform());

	// The update setters push at once; the path setter does not.
	r->set_rotation(1);
	r->set_update_position(true);
	EXPECT_NEAR(target->get_rotation(), 1, 1e-5);
}

TEST_F(SmallNodesTest, RemoteTransformPartialUpdates) {
	Node2D *parent = node<Node2D>(root, "P");
	parent->set_position(Point2(100, 0));
	RemoteTransform2D *r = node<RemoteTransform2D>(parent, "R");
	Node2D *target = node<Node2D>(root, "T");
	target->set_rotation(0.5);
	target->set_position(Point2(7, 7));
	r->set_remote_node(NodePath("../../T"));
	r->set_position(Point2(1, 2));
	r->set_rotation(1.0);
	r->set_scale(Size2(2, 3));

	// Global: rotation off keeps the target's global rotation only.
	r->set_update_rotation(false);
	EXPECT_NEAR(target->get_global_rotation(), 0.5, 1e-4);
	EXPECT_NEAR(target->get_global_position().x, 101, 1e-4);
	EXPECT_NEAR(target->get_global_scale().y, 3, 1e-4);

	// Local: position off keeps the target's position only.
	r->set_use_global_coordinates(false);
	r->set_update_rotation(true);
	target->set_position(Point2(7, 7));
	r->set_update_position(false);
	EXPECT_EQ(target->get_position(), Point2(7, 7));
	EXPECT_NEAR(target->get_rotation(), 1.0, 1e-4);
	EXPECT_NEAR(target->get_scale().x, 2, 1e-4);
}

TEST_F(SmallNodesTest, RemoteTransformToItselfOrItsLineStaysInert) {
	Node2D *parent = node<Node2D>(root, "P");
	RemoteTransform2D *r = node<RemoteTransform2D>(parent, "R");
	Node2D *child = node<Node2D>(r, "C");
	frame();
	for (const char *path : { ".", "..", "C" }) {
		SCOPED_TRACE(path);
		r->set_remote_node(NodePath(path));
		r->set_position(r->get_position() + Point2(1, 0));
		frame();
		EXPECT_EQ(parent->get_position(), Point2());
		EXPECT_EQ(child->get_position(), Point2());
	}
}

TEST_F(SmallNodesTest, AFreedTargetIsSkippedSilently) {
	RemoteTransform2D *r = node<RemoteTransform2D>(root, "R");
	Node2D *target = node<Node2D>(root, "T");
	r->set_remote_node(NodePath("../T"));
	memdelete(target);
	ErrorCapture capture;
	r->set_position(Point2(3, 3));
	frame();
	r->set_update_scale(true);
	EXPECT_TRUE(capture.errors.empty());
}
