#ifndef SCENE_GUI_BOX_CONTAINER_H
#define SCENE_GUI_BOX_CONTAINER_H

// BoxContainer: lines its child controls up along one axis with the
// theme's "separation" between them; expanding children share the free
// space by their stretch ratios, otherwise the run is aligned.

#include "scene/gui/container.h"

class MarginContainer;

class BoxContainer : public Container {
	ZVCLASS(BoxContainer, Container);

public:
	enum AlignMode {
		ALIGN_BEGIN,
		ALIGN_CENTER,
		ALIGN_END,
	};

private:
	bool vertical = false;
	AlignMode align = ALIGN_BEGIN;

	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void add_spacer(bool p_begin = false);

	void set_alignment(AlignMode p_align);
	AlignMode get_alignment() const { return align; }

	Size2 get_minimum_size() const override;

	explicit BoxContainer(bool p_vertical = false);
};

class HBoxContainer : public BoxContainer {
	ZVCLASS(HBoxContainer, BoxContainer);

public:
	HBoxContainer() :
			BoxContainer(false) {}
};

class VBoxContainer : public BoxContainer {
	ZVCLASS(VBoxContainer, BoxContainer);

public:
	// The caption as a Label, then p_control inside a MarginContainer with
	// no left margin; returns that MarginContainer.
	MarginContainer *add_margin_child(const String &p_label, Control *p_control, bool p_expand = false);

	VBoxContainer() :
			BoxContainer(true) {}
};

VARIANT_ENUM_CAST(BoxContainer::AlignMode);

#endif // SCENE_GUI_BOX_CONTAINER_H
