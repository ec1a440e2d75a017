#ifndef SCENE_GUI_CONTAINER_H
#define SCENE_GUI_CONTAINER_H

// Container: the base of the controls that arrange their child controls.
// However many causes pile up, the subclass gets one
// NOTIFICATION_SORT_CHILDREN per message-queue flush, and places children
// with fit_child_in_rect by their size flags.

#include "scene/gui/control.h"

class Container : public Control {
	ZVCLASS(Container, Control);

	bool pending_sort = false;

	void _sort_children();
	void _child_minsize_changed();

protected:
	void add_child_notify(Node *p_child) override;
	void move_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_SORT_CHILDREN = 50
	};

	void queue_sort();
	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);

	Container() {}
};

#endif // SCENE_GUI_CONTAINER_H
