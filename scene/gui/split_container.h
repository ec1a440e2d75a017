#ifndef SCENE_GUI_SPLIT_CONTAINER_H
#define SCENE_GUI_SPLIT_CONTAINER_H

// SplitContainer: two child controls side by side (HSplitContainer) or
// stacked (VSplitContainer), with a separator the user can drag.

#include "scene/gui/container.h"

class InputEvent;

class SplitContainer : public Container {
	ZVCLASS(SplitContainer, Container);

public:
	enum DraggerVisibility {
		DRAGGER_VISIBLE,
		DRAGGER_HIDDEN,
		DRAGGER_HIDDEN_COLLAPSED,
	};

private:
	bool vertical = false;
	int split_offset = 0;
	int separator_pos = 0;
	bool drag_active = false;
	int drag_press_coord = 0;
	int drag_press_offset = 0;
	bool collapsed = false;
	DraggerVisibility dragger_visibility = DRAGGER_VISIBLE;
	bool mouse_over = false;

	Control *_getch(int p_idx) const;
	int _gap() const;
	// Dragging and the split cursor need two children, no collapse and a
	// visible dragger.
	bool _can_drag() const;
	void _resort();

protected:
	void _gui_input(Ref<InputEvent> p_event);
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_split_offset(int p_offset);
	int get_split_offset() const { return split_offset; }

	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const { return collapsed; }

	void set_dragger_visibility(DraggerVisibility p_visibility);
	DraggerVisibility get_dragger_visibility() const { return dragger_visibility; }

	bool is_dragging() const { return drag_active; }

	CursorShape get_cursor_shape(const Point2 &p_pos = Point2i()) const override;
	Size2 get_minimum_size() const override;

	explicit SplitContainer(bool p_vertical = false);
};

class HSplitContainer : public SplitContainer {
	ZVCLASS(HSplitContainer, SplitContainer);

public:
	HSplitContainer() :
			SplitContainer(false) {}
};

class VSplitContainer : public SplitContainer {
	ZVCLASS(VSplitContainer, SplitContainer);

public:
	VSplitContainer() :
			SplitContainer(true) {}
};

VARIANT_ENUM_CAST(SplitContainer::DraggerVisibility);

#endif // SCENE_GUI_SPLIT_CONTAINER_H
