#include "scene/2d/canvas_fixture.h"

#include "core/class_db.h"
#include "scene/main/canvas_layer.h"
#include "support/utf8_string.h"

void Probe::_notification(int p_what) {
	bool logged = (p_what >= NOTIFICATION_TRANSFORM_CHANGED && p_what <= NOTIFICATION_EXIT_CANVAS) || p_what == NOTIFICATION_LOCAL_TRANSFORM_CHANGED;
	if (log && logged) {
		log->push_back(str(get_name()) + " " + std::to_string(p_what));
	}
	if (p_what == NOTIFICATION_DRAW && on_draw) {
		on_draw(this);
	}
	if (logged && on_notification) {
		on_notification(this, p_what);
	}
}

void CanvasTest::SetUpTestSuite() {
	SceneTest::SetUpTestSuite();
}

void CanvasTest::SetUp() {
	SceneTest::SetUp();
	ClassDB::register_class<Node>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<Probe>();
}

Probe *CanvasTest::probe(Node *p_parent, const char *p_name) {
	Probe *p = memnew(Probe);
	p->set_name(p_name);
	p->log = &log;
	if (p_parent) {
		p_parent->add_child(p);
	}
	return p;
}
