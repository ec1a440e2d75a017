#include "scene/gui/popup_menu.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "scene/gui/shortcut.h"
#include "scene/resources/texture.h"

void PopupMenu::add_item(const String &p_label, int p_id, uint32_t p_accel) {
	Item item;
	item.text = p_label;
	item.translated_text = String(tr(p_label));
	item.id = p_id;
	item.accel = p_accel;
	items.push_back(item);
	update();
}

void PopupMenu::add_icon_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	add_item(p_label, p_id, p_accel);
	items[items.size() - 1].icon = p_icon;
}

void PopupMenu::add_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	add_item(p_label, p_id, p_accel);
	items[items.size() - 1].check_kind = 1;
}

void PopupMenu::add_radio_check_item(const String &p_label, int p_id, uint32_t p_accel) {
	add_check_item(p_label, p_id, p_accel);
	items[items.size() - 1].check_kind = 2;
	update();
}

void PopupMenu::add_icon_radio_check_item(const Ref<Texture> &p_icon, const String &p_label, int p_id, uint32_t p_accel) {
	add_radio_check_item(p_label, p_id, p_accel);
	items[items.size() - 1].icon = p_icon;
}

void PopupMenu::add_separator() {
	Item sep;
	sep.separator = true;
	sep.id = -1;
	items.push_back(sep);
	update();
}

#define ITEM_SETTER(m_name, m_type, m_field)               \
	void PopupMenu::m_name(int p_idx, m_type p_value) {    \
		ERR_FAIL_INDEX(p_idx, items.size());               \
		items[p_idx].m_field = p_value;              \
		update();                                          \
	}

ITEM_SETTER(set_item_icon, const Ref<Texture> &, icon)
ITEM_SETTER(set_item_checked, bool, checked)
ITEM_SETTER(set_item_id, int, id)
ITEM_SETTER(set_item_accelerator, uint32_t, accel)
ITEM_SETTER(set_item_metadata, const Variant &, metadata)
ITEM_SETTER(set_item_disabled, bool, disabled)
ITEM_SETTER(set_item_submenu, const String &, submenu)
ITEM_SETTER(set_item_as_separator, bool, separator)

#undef ITEM_SETTER

void PopupMenu::set_item_text(int p_idx, const String &p_text) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items[p_idx].text = p_text;
	items[p_idx].translated_text = String(tr(p_text));
	update();
}

void PopupMenu::set_item_as_checkable(int p_idx, bool p_checkable) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items[p_idx].check_kind = p_checkable ? 1 : 0;
	update();
}

void PopupMenu::set_item_as_radio_checkable(int p_idx, bool p_radio_checkable) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items[p_idx].check_kind = p_radio_checkable ? 2 : 0;
	update();
}

void PopupMenu::set_item_shortcut(int p_idx, const Ref<ShortCut> &p_shortcut, bool p_global) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items[p_idx].shortcut = p_shortcut;
	items[p_idx].shortcut_is_global = p_global;
	update();
}

#define ITEM_GETTER(m_name, m_type, m_field, m_default) \
	m_type PopupMenu::m_name(int p_idx) const {         \
		ERR_FAIL_INDEX_V(p_idx, items.size(), m_default); \
		return items[p_idx].m_field;                    \
	}

ITEM_GETTER(get_item_text, String, text, String())
ITEM_GETTER(get_item_icon, Ref<Texture>, icon, Ref<Texture>())
ITEM_GETTER(is_item_checked, bool, checked, false)
ITEM_GETTER(get_item_id, int, id, 0)
ITEM_GETTER(get_item_accelerator, uint32_t, accel, 0)
ITEM_GETTER(get_item_metadata, Variant, metadata, Variant())
ITEM_GETTER(is_item_disabled, bool, disabled, false)
ITEM_GETTER(get_item_submenu, String, submenu, String())
ITEM_GETTER(is_item_separator, bool, separator, false)

#undef ITEM_GETTER

bool PopupMenu::is_item_checkable(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].check_kind != 0;
}

bool PopupMenu::is_item_radio_checkable(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, items.size(), false);
	return items[p_idx].check_kind == 2;
}

void PopupMenu::remove_item(int p_idx) {
	ERR_FAIL_INDEX(p_idx, items.size());
	items.remove(p_idx);
	update();
}

void PopupMenu::clear() {
	items.clear();
	update();
}

bool PopupMenu::_hide_flag(int p_kind) const {
	return p_kind != 0 ? hide_on_checkable_item_selection : hide_on_item_selection;
}

void PopupMenu::activate_item(int p_item) {
	ERR_FAIL_INDEX(p_item, items.size());
	ERR_FAIL_COND(items[p_item].separator);
	const int id = items[p_item].id >= 0 ? items[p_item].id : p_item;
	emit_signal("id_pressed", id);
	emit_signal("index_pressed", p_item);

	const int kind = items[p_item].check_kind;
	Node *next = get_parent();
	PopupMenu *pop = Object::cast_to<PopupMenu>(next);
	while (pop && _hide_flag(kind) && pop->_hide_flag(kind)) {
		pop->hide();
		next = next->get_parent();
		pop = Object::cast_to<PopupMenu>(next);
	}
	if (_hide_flag(kind)) {
		hide();
	}
}

bool PopupMenu::activate_item_by_event(const Ref<InputEvent> &p_event, bool p_for_global_only) {
	uint32_t code = 0;
	const Ref<InputEventKey> k = p_event;
	if (k.is_valid()) {
		code = k->get_scancode();
		if (code == 0) {
			code = k->get_unicode();
		}
		if (k->get_control()) {
			code |= KEY_MASK_CTRL;
		}
		if (k->get_alt()) {
			code |= KEY_MASK_ALT;
		}
		if (k->get_metakey()) {
			code |= KEY_MASK_META;
		}
		if (k->get_shift()) {
			code |= KEY_MASK_SHIFT;
		}
	}

	const int il = items.size();
	for (int i = 0; i < il; i++) {
		if (is_item_disabled(i)) {
			continue;
		}
		if (items[i].shortcut.is_valid() && items[i].shortcut->is_shortcut(p_event) && (items[i].shortcut_is_global || !p_for_global_only)) {
			activate_item(i);
			return true;
		}
		if (code != 0 && items[i].accel == code) {
			activate_item(i);
			return true;
		}
		if (items[i].submenu != "") {
			Node *n = has_node(items[i].submenu) ? get_node(items[i].submenu) : nullptr;
			PopupMenu *pm = Object::cast_to<PopupMenu>(n);
			if (pm && pm->activate_item_by_event(p_event, p_for_global_only)) {
				return true;
			}
		}
	}
	return false;
}

void PopupMenu::set_invalidate_click_until_motion() {
	accumulated_motion = Vector2();
	click_invalidated = true;
}

bool PopupMenu::has_point(const Point2 &p_point) const {
	if (parent_rect.has_point(p_point)) {
		return true;
	}
	return Control::has_point(p_point);
}

void PopupMenu::get_translatable_strings(List<String> *p_strings) const {
	for (int i = 0; i < items.size(); i++) {
		if (items[i].text != "") {
			p_strings->push_back(items[i].text);
		}
	}
}

Array PopupMenu::_get_items() const {
	Array items_array;
	for (int i = 0; i < get_item_count(); i++) {
		items_array.push_back(get_item_text(i));
		items_array.push_back(get_item_icon(i));
		items_array.push_back(items[i].check_kind == 2 ? 2 : (is_item_checkable(i) ? 1 : 0));
		items_array.push_back(is_item_checked(i));
		items_array.push_back(is_item_disabled(i));
		items_array.push_back(get_item_id(i));
		items_array.push_back(int(get_item_accelerator(i)));
		items_array.push_back(get_item_metadata(i));
		items_array.push_back(get_item_submenu(i));
		items_array.push_back(is_item_separator(i));
	}
	return items_array;
}

void PopupMenu::_set_items(const Array &p_items) {
	ERR_FAIL_COND(p_items.size() % 10);
	clear();
	for (int i = 0; i < p_items.size(); i += 10) {
		const String text = p_items[i];
		const Ref<Texture> icon = p_items[i + 1];
		const bool checkable = p_items[i + 2];
		const int check_kind = p_items[i + 2];
		const bool checked = p_items[i + 3];
		const bool disabled = p_items[i + 4];
		const int id = p_items[i + 5];
		const int accel = p_items[i + 6];
		const Variant meta = p_items[i + 7];
		const String subm = p_items[i + 8];
		const bool sep = p_items[i + 9];

		const int idx = get_item_count();
		add_item(text, id);
		set_item_icon(idx, icon);
		if (checkable) {
			if (check_kind == 2) {
				set_item_as_radio_checkable(idx, true);
			} else {
				set_item_as_checkable(idx, true);
			}
		}
		set_item_checked(idx, checked);
		set_item_disabled(idx, disabled);
		set_item_id(idx, id);
		set_item_metadata(idx, meta);
		set_item_as_separator(idx, sep);
		set_item_accelerator(idx, accel);
		set_item_submenu(idx, subm);
	}
}

void PopupMenu::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_item", "label", "id", "accel"), &PopupMenu::add_item, DEFVAL(-1), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("add_icon_item", "texture", "label", "id", "accel"), &PopupMenu::add_icon_item, DEFVAL(-1), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("add_check_item", "label", "id", "accel"), &PopupMenu::add_check_item, DEFVAL(-1), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("add_radio_check_item", "label", "id", "accel"), &PopupMenu::add_radio_check_item, DEFVAL(-1), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("add_separator"), &PopupMenu::add_separator);
	ClassDB::bind_method(D_METHOD("set_item_text", "idx", "text"), &PopupMenu::set_item_text);
	ClassDB::bind_method(D_METHOD("set_item_icon", "idx", "icon"), &PopupMenu::set_item_icon);
	ClassDB::bind_method(D_METHOD("set_item_checked", "idx", "checked"), &PopupMenu::set_item_checked);
	ClassDB::bind_method(D_METHOD("set_item_id", "idx", "id"), &PopupMenu::set_item_id);
	ClassDB::bind_method(D_METHOD("set_item_metadata", "idx", "metadata"), &PopupMenu::set_item_metadata);
	ClassDB::bind_method(D_METHOD("set_item_disabled", "idx", "disabled"), &PopupMenu::set_item_disabled);
	ClassDB::bind_method(D_METHOD("get_item_text", "idx"), &PopupMenu::get_item_text);
	ClassDB::bind_method(D_METHOD("get_item_icon", "idx"), &PopupMenu::get_item_icon);
	ClassDB::bind_method(D_METHOD("is_item_checked", "idx"), &PopupMenu::is_item_checked);
	ClassDB::bind_method(D_METHOD("get_item_id", "idx"), &PopupMenu::get_item_id);
	ClassDB::bind_method(D_METHOD("get_item_metadata", "idx"), &PopupMenu::get_item_metadata);
	ClassDB::bind_method(D_METHOD("is_item_disabled", "idx"), &PopupMenu::is_item_disabled);
	ClassDB::bind_method(D_METHOD("get_item_count"), &PopupMenu::get_item_count);
	ClassDB::bind_method(D_METHOD("remove_item", "idx"), &PopupMenu::remove_item);
	ClassDB::bind_method(D_METHOD("clear"), &PopupMenu::clear);
	ClassDB::bind_method(D_METHOD("_set_items"), &PopupMenu::_set_items);
	ClassDB::bind_method(D_METHOD("_get_items"), &PopupMenu::_get_items);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_items", "_get_items");

	ADD_SIGNAL(MethodInfo("id_pressed", PropertyInfo(Variant::INT, "ID")));
	ADD_SIGNAL(MethodInfo("index_pressed", PropertyInfo(Variant::INT, "index")));
}

PopupMenu::PopupMenu() {
	set_focus_mode(FOCUS_ALL);
	set_as_toplevel(true);
}
