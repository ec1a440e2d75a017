#ifndef SCENE_GUI_SLIDER_H
#define SCENE_GUI_SLIDER_H

// Slider: a range drawn as a track with a filled part, tick marks and a
// grabber that the user drags, clicks to, rolls or moves with the arrows.

#include "scene/gui/range.h"

class InputEvent;

class Slider : public Range {
	ZVCLASS(Slider, Range);

	int grab_press_pos = 0;
	float grab_press_ratio = 0;
	bool grab_active = false;
	int ticks = 0;
	bool hovered = false;
	Orientation orientation;
	float custom_step = -1;
	bool editable = true;
	bool ticks_on_borders = false;

	void _gui_input(Ref<InputEvent> p_event);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_custom_step(float p_step) { custom_step = p_step; }
	float get_custom_step() const { return custom_step; }
	void set_ticks(int p_count);
	int get_ticks() const { return ticks; }
	void set_ticks_on_borders(bool p_enable);
	bool get_ticks_on_borders() const { return ticks_on_borders; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }

	explicit Slider(Orientation p_orientation = VERTICAL);
};

class HSlider : public Slider {
	ZVCLASS(HSlider, Slider);

public:
	HSlider() :
			Slider(HORIZONTAL) { set_v_size_flags(0); }
};

class VSlider : public Slider {
	ZVCLASS(VSlider, Slider);

public:
	VSlider() :
			Slider(VERTICAL) { set_h_size_flags(0); }
};

#endif // SCENE_GUI_SLIDER_H
