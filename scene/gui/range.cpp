#include "scene/gui/range.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

#include <cmath>

void Range::_value_changed_notify() {
	_value_changed(shared->value);
	emit_signal("value_changed", shared->value);
	update();
}

void Range::_changed_notify() {
	// Declared without arguments, emitted with the value: scripts rely on it.
	emit_signal("changed", shared->value);
	update();
}

// A handler may share, unshare or free any range of the record, so the walk
// goes over a snapshot and skips ranges that left it meanwhile; the record
// itself stays alive until the walk ends.
void Range::_notify_owners(Shared *p_shared, bool p_value) {
	Vector<ObjectID> ids;
	for (Set<Range *>::Element *E = p_shared->owners.front(); E; E = E->next()) {
		ids.push_back(E->get()->get_instance_id());
	}
	p_shared->walkers++;
	for (int i = 0; i < ids.size(); i++) {
		Range *r = Object::cast_to<Range>(ObjectDB::get_instance(ids[i]));
		if (!r || r->shared != p_shared || !r->is_inside_tree()) {
			continue;
		}
		if (p_value) {
			r->_value_changed_notify();
		} else {
			r->_changed_notify();
		}
	}
	p_shared->walkers--;
	if (p_shared->walkers == 0 && p_shared->owners.empty()) {
		memdelete(p_shared);
	}
}

void Range::set_value(double p_val) {
	if (rounded_values) {
		p_val = Math::round(p_val);
	}
	// Upper clamp first, so that a NaN becomes max - page and an inverted
	// span ends at min.
	if (!(p_val < shared->max - shared->page)) {
		p_val = shared->max - shared->page;
	}
	if (!(shared->min < p_val)) {
		p_val = shared->min;
	}
	if (shared->value == p_val) {
		return;
	}
	shared->value = p_val;
	_notify_owners(shared, true);
}

void Range::set_min(double p_min) {
	shared->min = p_min;
	set_value(shared->value);
	_notify_owners(shared, false);
}

void Range::set_max(double p_max) {
	shared->max = p_max;
	set_value(shared->value);
	_notify_owners(shared, false);
}

void Range::set_page(double p_page) {
	shared->page = p_page;
	set_value(shared->value);
	_notify_owners(shared, false);
}

void Range::set_step(double p_step) {
	shared->step = p_step;
	_notify_owners(shared, false);
}

// 0 when the span is empty or not finite: callers turn the ratio into pixels.
double Range::get_as_ratio() const {
	double ratio;
	if (shared->exp_ratio && shared->min > 0) {
		const double span = std::log2(shared->max) - std::log2(shared->min);
		if (span == 0 || !std::isfinite(span)) {
			return 0;
		}
		ratio = (std::log2(shared->value) - std::log2(shared->min)) / span;
	} else {
		const double span = shared->max - shared->min;
		if (span == 0 || !std::isfinite(span)) {
			return 0;
		}
		ratio = (shared->value - shared->min) / span;
	}
	return std::isfinite(ratio) ? ratio : 0;
}

void Range::set_as_ratio(double p_value) {
	if (shared->exp_ratio && shared->min > 0) {
		const double lmin = std::log2(shared->min);
		const double lmax = std::log2(shared->max);
		set_value(std::pow(2.0, lmin + p_value * (lmax - lmin)));
		return;
	}
	double d = p_value * (shared->max - shared->min);
	if (shared->step > 0) {
		d = Math::round(d / shared->step) * shared->step;
	}
	set_value(shared->min + d);
}

void Range::_ref_shared(Shared *p_shared) {
	if (shared == p_shared) {
		return;
	}
	_unref_shared();
	shared = p_shared;
	shared->owners.insert(this);
}

void Range::_unref_shared() {
	if (!shared) {
		return;
	}
	shared->owners.erase(this);
	if (shared->owners.empty() && shared->walkers == 0) {
		memdelete(shared);
	}
	shared = nullptr;
}

void Range::share(Range *p_range) {
	ERR_FAIL_NULL(p_range);
	p_range->_ref_shared(shared);
	// Only the joining range hears of it, in the tree or not.
	p_range->_changed_notify();
	p_range->_value_changed_notify();
}

void Range::_share(Node *p_range) {
	Range *r = Object::cast_to<Range>(p_range);
	ERR_FAIL_COND(!r);
	share(r);
}

void Range::unshare() {
	Shared *copy = memnew(Shared);
	copy->min = shared->min;
	copy->max = shared->max;
	copy->value = shared->value;
	copy->step = shared->step;
	copy->page = shared->page;
	copy->exp_ratio = shared->exp_ratio;
	_unref_shared();
	_ref_shared(copy);
}

void Range::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_value"), &Range::get_value);
	ClassDB::bind_method(D_METHOD("get_min"), &Range::get_min);
	ClassDB::bind_method(D_METHOD("get_max"), &Range::get_max);
	ClassDB::bind_method(D_METHOD("get_step"), &Range::get_step);
	ClassDB::bind_method(D_METHOD("get_page"), &Range::get_page);
	ClassDB::bind_method(D_METHOD("get_as_ratio"), &Range::get_as_ratio);
	ClassDB::bind_method(D_METHOD("set_value", "value"), &Range::set_value);
	ClassDB::bind_method(D_METHOD("set_min", "minimum"), &Range::set_min);
	ClassDB::bind_method(D_METHOD("set_max", "maximum"), &Range::set_max);
	ClassDB::bind_method(D_METHOD("set_step", "step"), &Range::set_step);
	ClassDB::bind_method(D_METHOD("set_page", "pagesize"), &Range::set_page);
	ClassDB::bind_method(D_METHOD("set_as_ratio", "value"), &Range::set_as_ratio);
	ClassDB::bind_method(D_METHOD("set_use_rounded_values", "enabled"), &Range::set_use_rounded_values);
	ClassDB::bind_method(D_METHOD("is_using_rounded_values"), &Range::is_using_rounded_values);
	ClassDB::bind_method(D_METHOD("set_exp_ratio", "enabled"), &Range::set_exp_ratio);
	ClassDB::bind_method(D_METHOD("is_ratio_exp"), &Range::is_ratio_exp);
	ClassDB::bind_method(D_METHOD("share", "with"), &Range::_share);
	ClassDB::bind_method(D_METHOD("unshare"), &Range::unshare);

	ADD_SIGNAL(MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ADD_SIGNAL(MethodInfo("changed"));

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "min_value"), "set_min", "get_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_value"), "set_max", "get_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "step"), "set_step", "get_step");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "page"), "set_page", "get_page");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_as_ratio", "get_as_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "exp_edit"), "set_exp_ratio", "is_ratio_exp");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rounded"), "set_use_rounded_values", "is_using_rounded_values");
}

Range::Range() {
	_ref_shared(memnew(Shared));
}

Range::~Range() {
	_unref_shared();
}
