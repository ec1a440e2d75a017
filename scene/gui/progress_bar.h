#ifndef SCENE_GUI_PROGRESS_BAR_H
#define SCENE_GUI_PROGRESS_BAR_H

// ProgressBar: a range shown as a bar filled from the left, with the ratio
// as a whole percentage on it.

#include "scene/gui/range.h"

class ProgressBar : public Range {
	ZVCLASS(ProgressBar, Range);

	bool percent_visible = true;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_percent_visible(bool p_visible);
	bool is_percent_visible() const { return percent_visible; }
	Size2 get_minimum_size() const override;

	ProgressBar();
};

#endif // SCENE_GUI_PROGRESS_BAR_H
