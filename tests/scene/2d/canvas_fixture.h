#ifndef TESTS_SCENE_2D_CANVAS_FIXTURE_H
#define TESTS_SCENE_2D_CANVAS_FIXTURE_H

// The set-up of the 2D node tests: the scene fixture with the 2D classes
// registered, and a canvas item whose local transform a test sets, which
// logs its canvas notifications and draws through a test function.

#include "scene/2d/canvas_item.h"
#include "scene/scene_fixture.h"

#include <functional>
#include <string>

// Logs "<name> <notification>" for 29 to 33 and 35.
class Probe : public CanvasItem {
	ZVCLASS(Probe, CanvasItem);

	Transform2D xform;

protected:
	void _notification(int p_what);

public:
	EventLog *log = nullptr;
	// Runs inside NOTIFICATION_DRAW.
	std::function<void(Probe *)> on_draw;
	// Runs after a logged notification.
	std::function<void(Probe *, int)> on_notification;

	// Runs the transform-change step, as Node2D and Control do.
	void set_xform(const Transform2D &p_xform) {
		xform = p_xform;
		_notify_transform();
	}
	Transform2D get_transform() const override { return xform; }
	using CanvasItem::item_rect_changed;
};

class CanvasTest : public SceneTest {
protected:
	static void SetUpTestSuite();
	void SetUp() override;

	// A probe with that name under p_parent, logging into the test's log.
	Probe *probe(Node *p_parent, const char *p_name);
	// The draw index the server holds for the item.
	int draw_index(CanvasItem *p_item) { return canvas_record(p_item->get_canvas_item())->draw_index; }
};

#endif // TESTS_SCENE_2D_CANVAS_FIXTURE_H
