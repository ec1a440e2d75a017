#include "core/input_map.h"

#include "core/class_db.h"
#include "core/os/keyboard.h"
#include "core/project_settings.h"

InputMap *InputMap::singleton = nullptr;

InputMap *InputMap::get_singleton() {
	return singleton;
}

// --- Actions ---

bool InputMap::has_action(const StringName &p_action) const {
	return input_map.has(p_action);
}

List<StringName> InputMap::get_actions() const {
	List<StringName> actions;
	for (const Map<StringName, Action>::Element *E = input_map.front(); E; E = E->next()) {
		actions.push_back(E->key());
	}
	return actions;
}

void InputMap::add_action(const StringName &p_action) {
	// Ids stay unique for the run, across erasing and reloading.
	static int last_id = 1;

	ERR_FAIL_COND(input_map.has(p_action));
	input_map[p_action] = Action();
	input_map[p_action].id = last_id;
	last_id++;
}

void InputMap::erase_action(const StringName &p_action) {
	ERR_FAIL_COND(!input_map.has(p_action));
	input_map.erase(p_action);
}

// --- Events of an action ---

List<Ref<InputEvent>>::Element *InputMap::_find_event(Action &p_action, const Ref<InputEvent> &p_event) const {
	// A null event has no device: nothing is equivalent to it.
	if (p_event.is_null()) {
		return nullptr;
	}
	for (List<Ref<InputEvent>>::Element *E = p_action.inputs.front(); E; E = E->next()) {
		const Ref<InputEvent> &e = E->get();
		if (e->get_device() == p_event->get_device() && e->action_match(p_event)) {
			return E;
		}
	}
	return nullptr;
}

void InputMap::action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	ERR_FAIL_COND(!input_map.has(p_action));
	if (_find_event(input_map[p_action], p_event)) {
		return;
	}
	input_map[p_action].inputs.push_back(p_event);
}

bool InputMap::action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND_V(!input_map.has(p_action), false);
	return _find_event(input_map[p_action], p_event) != nullptr;
}

void InputMap::action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!input_map.has(p_action));
	List<Ref<InputEvent>>::Element *E = _find_event(input_map[p_action], p_event);
	if (E) {
		input_map[p_action].inputs.erase(E);
	}
}

const List<Ref<InputEvent>> *InputMap::get_action_list(const StringName &p_action) {
	const Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E) {
		return nullptr;
	}
	return &E->get().inputs;
}

bool InputMap::event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const {
	Map<StringName, Action>::Element *E = input_map.find(p_action);
	if (!E) {
		ERR_EXPLAIN("Request for nonexistent InputMap action: " + String(p_action));
		ERR_FAIL_COND_V(!E, false);
	}
	// A synthetic action event names its action: its bindings do not matter.
	Ref<InputEventAction> input_event_action = p_event;
	if (input_event_action.is_valid()) {
		return input_event_action->get_action() == p_action;
	}
	return _find_event(E->get(), p_event) != nullptr;
}

const Map<StringName, InputMap::Action> &InputMap::get_action_map() const {
	return input_map;
}

// --- Filling the table ---

void InputMap::load_from_globals() {
	input_map.clear();

	List<PropertyInfo> pinfo;
	ProjectSettings::get_singleton()->get_property_list(&pinfo);
	for (const List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!pi.name.begins_with("input/")) {
			continue;
		}
		String name = pi.name.substr(pi.name.find("/") + 1, pi.name.length());
		add_action(name);

		// A value that is not an Array leaves the action without events.
		Array va = ProjectSettings::get_singleton()->get(pi.name);
		for (int i = 0; i < va.size(); i++) {
			Ref<InputEvent> ie = va[i];
			if (ie.is_null()) {
				continue;
			}
			action_add_event(name, ie);
		}
	}
}

void InputMap::load_default() {
	struct Binding {
		const char *action;
		uint32_t keys[3]; // 0: no more keys
		bool shift;
	};
	static const Binding bindings[] = {
		{ "ui_accept", { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE }, false },
		{ "ui_select", { KEY_SPACE }, false },
		{ "ui_cancel", { KEY_ESCAPE }, false },
		{ "ui_focus_next", { KEY_TAB }, false },
		{ "ui_focus_prev", { KEY_TAB }, true },
		{ "ui_left", { KEY_LEFT }, false },
		{ "ui_right", { KEY_RIGHT }, false },
		{ "ui_up", { KEY_UP }, false },
		{ "ui_down", { KEY_DOWN }, false },
		{ "ui_page_up", { KEY_PAGEUP }, false },
		{ "ui_page_down", { KEY_PAGEDOWN }, false },
	};
	// An action already present is refused by add_action and still gets the
	// keys.
	for (const Binding &b : bindings) {
		add_action(b.action);
		for (uint32_t scancode : b.keys) {
			if (scancode == 0) {
				break;
			}
			Ref<InputEventKey> key;
			key.instance();
			key->set_scancode(scancode);
			key->set_shift(b.shift);
			action_add_event(b.action, key);
		}
	}
}

// --- Script API ---

Array InputMap::_get_actions() {
	Array ret;
	List<StringName> actions = get_actions();
	for (const List<StringName>::Element *E = actions.front(); E; E = E->next()) {
		ret.push_back(String(E->get()));
	}
	return ret;
}

Array InputMap::_get_action_list(const StringName &p_action) {
	Array ret;
	const List<Ref<InputEvent>> *al = get_action_list(p_action);
	if (!al) {
		return ret;
	}
	for (const List<Ref<InputEvent>>::Element *E = al->front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void InputMap::_bind_methods() {
	ClassDB::bind_method(D_METHOD("has_action", "action"), &InputMap::has_action);
	ClassDB::bind_method(D_METHOD("get_actions"), &InputMap::_get_actions);
	ClassDB::bind_method(D_METHOD("add_action", "action"), &InputMap::add_action);
	ClassDB::bind_method(D_METHOD("erase_action", "action"), &InputMap::erase_action);

	ClassDB::bind_method(D_METHOD("action_add_event", "action", "event"), &InputMap::action_add_event);
	ClassDB::bind_method(D_METHOD("action_has_event", "action", "event"), &InputMap::action_has_event);
	ClassDB::bind_method(D_METHOD("action_erase_event", "action", "event"), &InputMap::action_erase_event);
	ClassDB::bind_method(D_METHOD("get_action_list", "action"), &InputMap::_get_action_list);
	ClassDB::bind_method(D_METHOD("event_is_action", "event", "action"), &InputMap::event_is_action);
	ClassDB::bind_method(D_METHOD("load_from_globals"), &InputMap::load_from_globals);
}

InputMap::InputMap() {
	ERR_FAIL_COND(singleton);
	singleton = this;
}

InputMap::~InputMap() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
