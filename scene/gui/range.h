#ifndef SCENE_GUI_RANGE_H
#define SCENE_GUI_RANGE_H

// Range: the number model under every value control. The value and its
// bounds live in a record that several ranges may share, so that moving one
// moves all of them.

#include "core/set.h"
#include "scene/gui/control.h"

class Range : public Control {
	ZVCLASS(Range, Control);

	struct Shared {
		double value = 0;
		double min = 0;
		double max = 100;
		double step = 1;
		double page = 0;
		bool exp_ratio = false;
		Set<Range *> owners;
		// Notification walks in progress; the record outlives them.
		int walkers = 0;
	};

	Shared *shared = nullptr;
	bool rounded_values = false;

	void _ref_shared(Shared *p_shared);
	void _unref_shared();
	void _share(Node *p_range);
	void _value_changed_notify();
	void _changed_notify();
	static void _notify_owners(Shared *p_shared, bool p_value);

protected:
	virtual void _value_changed(double) {}
	static void _bind_methods();

public:
	void set_value(double p_val);
	void set_min(double p_min);
	void set_max(double p_max);
	void set_step(double p_step);
	void set_page(double p_page);
	void set_as_ratio(double p_value);

	double get_value() const { return shared->value; }
	double get_min() const { return shared->min; }
	double get_max() const { return shared->max; }
	double get_step() const { return shared->step; }
	double get_page() const { return shared->page; }
	double get_as_ratio() const;

	void set_use_rounded_values(bool p_enable) { rounded_values = p_enable; }
	bool is_using_rounded_values() const { return rounded_values; }
	void set_exp_ratio(bool p_enable) { shared->exp_ratio = p_enable; }
	bool is_ratio_exp() const { return shared->exp_ratio; }

	void share(Range *p_range);
	void unshare();

	Range();
	~Range();
};

#endif // SCENE_GUI_RANGE_H
