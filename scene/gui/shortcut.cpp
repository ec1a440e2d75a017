#include "scene/gui/shortcut.h"

#include "core/class_db.h"

void ShortCut::set_shortcut(const Ref<InputEvent> &p_shortcut) {
	if (shortcut != p_shortcut) {
		shortcut = p_shortcut;
	}
	emit_changed();
}

bool ShortCut::is_shortcut(const Ref<InputEvent> &p_event) const {
	return shortcut.is_valid() && shortcut->shortcut_match(p_event);
}

String ShortCut::get_as_text() const {
	return shortcut.is_valid() ? shortcut->as_text() : String("None");
}

void ShortCut::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_shortcut", "event"), &ShortCut::set_shortcut);
	ClassDB::bind_method(D_METHOD("get_shortcut"), &ShortCut::get_shortcut);
	ClassDB::bind_method(D_METHOD("is_valid"), &ShortCut::is_valid);
	ClassDB::bind_method(D_METHOD("is_shortcut", "event"), &ShortCut::is_shortcut);
	ClassDB::bind_method(D_METHOD("get_as_text"), &ShortCut::get_as_text);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shortcut", PROPERTY_HINT_RESOURCE_TYPE, "InputEvent"), "set_shortcut", "get_shortcut");
}
