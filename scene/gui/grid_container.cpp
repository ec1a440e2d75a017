#include "scene/gui/grid_container.h"

#include "core/class_db.h"
#include "core/map.h"
#include "core/set.h"

void GridContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	Map<int, int> col_minw;
	Map<int, int> row_minh;
	Set<int> col_expanded;
	Set<int> row_expanded;

	const int hsep = get_constant("hseparation");
	const int vsep = get_constant("vseparation");

	// Minimums and expansion per column and row.
	int valid_controls_index = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree()) {
			continue;
		}
		const int row = valid_controls_index / columns;
		const int col = valid_controls_index % columns;
		valid_controls_index++;

		const Size2i ms(int(c->get_combined_minimum_size().x), int(c->get_combined_minimum_size().y));
		if (!col_minw.has(col) || ms.x > col_minw[col]) {
			col_minw[col] = ms.x;
		}
		if (!row_minh.has(row) || ms.y > row_minh[row]) {
			row_minh[row] = ms.y;
		}
		if (c->get_h_size_flags() & SIZE_EXPAND) {
			col_expanded.insert(col);
		}
		if (c->get_v_size_flags() & SIZE_EXPAND) {
			row_expanded.insert(row);
		}
	}
	const int count = valid_controls_index;
	const int cn = MIN(count, columns);
	const int rn = (count + columns - 1) / columns;

	Size2 remaining_space = get_size();
	for (const Map<int, int>::Element *E = col_minw.front(); E; E = E->next()) {
		if (!col_expanded.has(E->key())) {
			remaining_space.x -= E->get();
		}
	}
	for (const Map<int, int>::Element *E = row_minh.front(); E; E = E->next()) {
		if (!row_expanded.has(E->key())) {
			remaining_space.y -= E->get();
		}
	}
	remaining_space.y -= vsep * MAX(rn - 1, 0);
	remaining_space.x -= hsep * MAX(cn - 1, 0);

	// Expanded columns whose minimum does not fit their share leave the
	// division, the widest first.
	while (!col_expanded.empty()) {
		const float q = float(remaining_space.x / double(col_expanded.size()));
		bool can_fit = true;
		int widest = col_expanded.front()->get();
		for (const Set<int>::Element *E = col_expanded.front(); E; E = E->next()) {
			if (col_minw[widest] < col_minw[E->get()]) {
				widest = E->get();
			}
			if (can_fit && col_minw[E->get()] > q) {
				can_fit = false;
			}
		}
		if (can_fit) {
			break;
		}
		col_expanded.erase(widest);
		remaining_space.x -= col_minw[widest];
	}
	while (!row_expanded.empty()) {
		const float q = float(remaining_space.y / double(row_expanded.size()));
		bool can_fit = true;
		int tallest = row_expanded.front()->get();
		for (const Set<int>::Element *E = row_expanded.front(); E; E = E->next()) {
			if (row_minh[tallest] < row_minh[E->get()]) {
				tallest = E->get();
			}
			if (can_fit && row_minh[E->get()] > q) {
				can_fit = false;
			}
		}
		if (can_fit) {
			break;
		}
		row_expanded.erase(tallest);
		remaining_space.y -= row_minh[tallest];
	}

	const int col_expand = col_expanded.size() > 0 ? int(remaining_space.x / col_expanded.size()) : 0;
	const int row_expand = row_expanded.size() > 0 ? int(remaining_space.y / row_expanded.size()) : 0;

	int col_ofs = 0;
	int row_ofs = 0;
	valid_controls_index = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree()) {
			continue;
		}
		const int row = valid_controls_index / columns;
		const int col = valid_controls_index % columns;
		valid_controls_index++;

		if (col == 0) {
			col_ofs = 0;
			if (row > 0) {
				row_ofs += (row_expanded.has(row - 1) ? row_expand : row_minh[row - 1]) + vsep;
			}
		}
		const int w = col_expanded.has(col) ? col_expand : col_minw[col];
		const int h = row_expanded.has(row) ? row_expand : row_minh[row];
		fit_child_in_rect(c, Rect2(col_ofs, row_ofs, w, h));
		col_ofs += w + hsep;
	}
}

void GridContainer::set_columns(int p_columns) {
	ERR_FAIL_COND(p_columns < 1);
	columns = p_columns;
	queue_sort();
	minimum_size_changed();
}

Size2 GridContainer::get_minimum_size() const {
	Map<int, int> col_minw;
	Map<int, int> row_minh;

	const int hsep = get_constant("hseparation");
	const int vsep = get_constant("vseparation");

	int max_row = 0;
	int max_col = 0;
	int valid_controls_index = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree()) {
			continue;
		}
		const int row = valid_controls_index / columns;
		const int col = valid_controls_index % columns;
		valid_controls_index++;

		const Size2i ms(int(c->get_combined_minimum_size().x), int(c->get_combined_minimum_size().y));
		if (!col_minw.has(col) || ms.x > col_minw[col]) {
			col_minw[col] = ms.x;
		}
		if (!row_minh.has(row) || ms.y > row_minh[row]) {
			row_minh[row] = ms.y;
		}
		max_col = MAX(col, max_col);
		max_row = MAX(row, max_row);
	}

	Size2i ms;
	for (const Map<int, int>::Element *E = col_minw.front(); E; E = E->next()) {
		ms.x += E->get();
	}
	for (const Map<int, int>::Element *E = row_minh.front(); E; E = E->next()) {
		ms.y += E->get();
	}
	ms.y += vsep * max_row;
	ms.x += hsep * max_col;
	return Size2(ms.x, ms.y);
}

void GridContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_columns", "columns"), &GridContainer::set_columns);
	ClassDB::bind_method(D_METHOD("get_columns"), &GridContainer::get_columns);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "columns", PROPERTY_HINT_RANGE, "1,1024,1"), "set_columns", "get_columns");
}

GridContainer::GridContainer() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}
