#ifndef INPUT_MAP_H
#define INPUT_MAP_H

// The named input actions: each action owns a list of events, and an
// incoming event is the action when one of them matches it. Filled from the
// "input/" settings at start-up, edited by scripts on the main thread; no
// lock.

#include "core/map.h"
#include "core/os/input_event.h"

class InputMap : public Object {
	ZVCLASS(InputMap, Object);

public:
	struct Action {
		// Unique for the run: ids are never reused.
		int id = 0;
		// In insertion order; no two elements match each other.
		List<Ref<InputEvent>> inputs;
	};

private:
	static InputMap *singleton;

	// Ordered by name identity, not alphabetically.
	mutable Map<StringName, Action> input_map;

	// The first element with p_event's device whose action_match accepts
	// p_event, or null.
	List<Ref<InputEvent>>::Element *_find_event(Action &p_action, const Ref<InputEvent> &p_event) const;

	Array _get_action_list(const StringName &p_action);
	Array _get_actions();

protected:
	static void _bind_methods();

public:
	static InputMap *get_singleton();

	bool has_action(const StringName &p_action) const;
	// Every action name, in table order.
	List<StringName> get_actions() const;
	// An existing name is refused and keeps its events and id.
	void add_action(const StringName &p_action);
	void erase_action(const StringName &p_action);

	// Appends p_event unless an equivalent event is listed; a null event is
	// refused before the name is looked up.
	void action_add_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	// False, with a report, for a missing action.
	bool action_has_event(const StringName &p_action, const Ref<InputEvent> &p_event);
	// Removes the first equivalent event; none listed is no error.
	void action_erase_event(const StringName &p_action, const Ref<InputEvent> &p_event);

	// The action's events, or null for a missing action (silently).
	const List<Ref<InputEvent>> *get_action_list(const StringName &p_action);
	// Whether p_event belongs to the action, pressed or not; reports a
	// missing action and answers false.
	bool event_is_action(const Ref<InputEvent> &p_event, const StringName &p_action) const;

	const Map<StringName, Action> &get_action_map() const;
	// Replaces the table with the actions of the "input/" settings.
	void load_from_globals();
	// Adds the built-in user-interface actions without clearing the table.
	void load_default();

	InputMap();
	~InputMap();
};

#endif // INPUT_MAP_H
