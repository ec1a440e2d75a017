#include "scene/gui/box_container.h"

#include "core/class_db.h"
#include "core/map.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"

namespace {

struct _MinSizeCache {
	int min_size = 0;
	bool will_stretch = false;
	int final_size = 0;
};

} // namespace

void BoxContainer::_resort() {
	const Size2i new_size(int(get_size().x), int(get_size().y));
	const int L = vertical ? new_size.y : new_size.x;
	const int sep = get_constant("separation");

	int children_count = 0;
	int stretch_min = 0;
	int stretch_avail = 0;
	float stretch_ratio_total = 0;
	Map<Control *, _MinSizeCache> min_size_cache;

	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 size = c->get_combined_minimum_size();
		_MinSizeCache msc;
		if (vertical) {
			msc.min_size = int(size.y);
			msc.will_stretch = c->get_v_size_flags() & SIZE_EXPAND;
		} else {
			msc.min_size = int(size.x);
			msc.will_stretch = c->get_h_size_flags() & SIZE_EXPAND;
		}
		stretch_min += msc.min_size;
		if (msc.will_stretch) {
			stretch_avail += msc.min_size;
			stretch_ratio_total += c->get_stretch_ratio();
		}
		msc.final_size = msc.min_size;
		min_size_cache[c] = msc;
		children_count++;
	}

	if (children_count == 0) {
		return;
	}

	int stretch_diff = L - sep * (children_count - 1) - stretch_min;
	if (stretch_diff < 0) {
		stretch_diff = 0;
	}
	stretch_avail += stretch_diff;

	const bool has_stretched = stretch_ratio_total > 0;
	while (stretch_ratio_total > 0) {
		bool refit_successful = true;
		const float stretch_unit = float(stretch_avail / double(stretch_ratio_total));
		for (int i = 0; i < get_child_count(); i++) {
			Control *c = Object::cast_to<Control>(get_child(i));
			if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
				continue;
			}
			ERR_FAIL_COND(!min_size_cache.has(c));
			_MinSizeCache &msc = min_size_cache[c];
			if (!msc.will_stretch) {
				continue;
			}
			const int final_pixel_size = int(c->get_stretch_ratio() * stretch_unit);
			if (final_pixel_size < msc.min_size) {
				msc.will_stretch = false;
				stretch_ratio_total -= c->get_stretch_ratio();
				refit_successful = false;
				stretch_avail -= msc.min_size;
				msc.final_size = msc.min_size;
				break;
			}
			msc.final_size = final_pixel_size;
		}
		if (refit_successful) {
			break;
		}
	}

	int ofs = 0;
	if (!has_stretched) {
		switch (align) {
			case ALIGN_BEGIN:
				break;
			case ALIGN_CENTER:
				ofs = stretch_diff / 2;
				break;
			case ALIGN_END:
				ofs = stretch_diff;
				break;
		}
	}

	bool first = true;
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		const _MinSizeCache &msc = min_size_cache[c];
		if (first) {
			first = false;
		} else {
			ofs += sep;
		}
		const int from = ofs;
		int to = ofs + msc.final_size;
		if (msc.will_stretch && idx == children_count - 1) {
			to = L;
		}
		const int size = to - from;
		Rect2 rect;
		if (vertical) {
			rect = Rect2(0, from, new_size.x, size);
		} else {
			rect = Rect2(from, 0, size, new_size.y);
		}
		fit_child_in_rect(c, rect);
		ofs = to;
		idx++;
	}
}

Size2 BoxContainer::get_minimum_size() const {
	Size2i minimum;
	const int sep = get_constant("separation");
	bool first = true;

	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible() || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2i size(int(c->get_combined_minimum_size().x), int(c->get_combined_minimum_size().y));
		if (vertical) {
			minimum.x = MAX(minimum.x, size.x);
			minimum.y += size.y + (first ? 0 : sep);
		} else {
			minimum.y = MAX(minimum.y, size.y);
			minimum.x += size.x + (first ? 0 : sep);
		}
		first = false;
	}
	return Size2(minimum.x, minimum.y);
}

void BoxContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_SORT_CHILDREN) {
		_resort();
	}
}

void BoxContainer::set_alignment(AlignMode p_align) {
	align = p_align;
	_resort();
}

void BoxContainer::add_spacer(bool p_begin) {
	Control *c = memnew(Control);
	c->set_mouse_filter(MOUSE_FILTER_PASS);
	if (vertical) {
		c->set_v_size_flags(SIZE_EXPAND_FILL);
	} else {
		c->set_h_size_flags(SIZE_EXPAND_FILL);
	}
	add_child(c);
	if (p_begin) {
		move_child(c, 0);
	}
}

BoxContainer::BoxContainer(bool p_vertical) {
	vertical = p_vertical;
	set_mouse_filter(MOUSE_FILTER_PASS);
}

void BoxContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_spacer", "begin"), &BoxContainer::add_spacer);
	ClassDB::bind_method(D_METHOD("get_alignment"), &BoxContainer::get_alignment);
	ClassDB::bind_method(D_METHOD("set_alignment", "alignment"), &BoxContainer::set_alignment);

	BIND_ENUM_CONSTANT(ALIGN_BEGIN);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_END);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "alignment", PROPERTY_HINT_ENUM, "Begin,Center,End"), "set_alignment", "get_alignment");
}

MarginContainer *VBoxContainer::add_margin_child(const String &p_label, Control *p_control, bool p_expand) {
	Label *l = memnew(Label(p_label));
	add_child(l);
	MarginContainer *mc = memnew(MarginContainer);
	mc->add_constant_override("margin_left", 0);
	mc->add_child(p_control);
	add_child(mc);
	if (p_expand) {
		mc->set_v_size_flags(SIZE_EXPAND_FILL);
	}
	return mc;
}
