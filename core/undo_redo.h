#ifndef UNDO_REDO_H
#define UNDO_REDO_H

// A history of reversible actions. Each action is a named pair of operation
// lists: the do list runs on commit and on every redo, the undo list on
// undo. Operations call methods, set properties, or hand an object to the
// history, which lets it go once no action can bring it back. Actions of one
// name that follow each other within 800 ms can merge.

#include "core/object.h"
#include "core/reference.h"
#include "core/type_info.h"

class UndoRedo : public Object {
	ZVCLASS(UndoRedo, Object);

public:
	enum MergeMode {
		MERGE_DISABLE,
		// Keeps the first step's undo list and takes the latest do list.
		MERGE_ENDS,
		// Keeps every step's operations.
		MERGE_ALL,
	};

	typedef void (*CommitNotifyCallback)(void *p_ud, const String &p_name);
	typedef void (*MethodNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_name, VARIANT_ARG_LIST);
	typedef void (*PropertyNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value);

private:
	struct Operation {
		enum Type {
			TYPE_METHOD,
			TYPE_PROPERTY,
			TYPE_REFERENCE,
		};

		Type type = TYPE_METHOD;
		// Keeps the target alive: a Resource for any operation, any
		// Reference for a reference operation (the history lets it go by
		// dropping this, never by deleting an object others may hold).
		Ref<Reference> ref;
		ObjectID object = 0;
		String name;
		Variant args[VARIANT_ARG_MAX];
	};

	struct Action {
		String name;
		List<Operation> do_ops;
		List<Operation> undo_ops;
		// Low 32 bits of the millisecond clock at creation or last merge.
		uint64_t last_tick = 0;
	};

	Vector<Action> actions;
	int current_action = -1;
	int action_level = 0;
	MergeMode merge_mode = MERGE_DISABLE;
	uint64_t version = 1;

	// Under MERGE_ALL, a merged step's undo operations go before those of the
	// earlier steps (in the order added), so undo restores the state before
	// the first step. Null: append.
	List<Operation>::Element *undo_insert_before = nullptr;
	// Raised whenever operations or actions are dropped, so a list being run
	// stops before it touches what a call inside it destroyed.
	uint64_t history_changes = 0;

	CommitNotifyCallback commit_callback = nullptr;
	void *commit_userdata = nullptr;
	MethodNotifyCallback method_callback = nullptr;
	void *method_userdata = nullptr;
	PropertyNotifyCallback property_callback = nullptr;
	void *property_userdata = nullptr;

	Operation _make_operation(Object *p_object, Operation::Type p_type, const String &p_name) const;
	void _add_operation(const Operation &p_operation, bool p_undo);
	// Lets go of the object a removed reference operation owned.
	void _release_reference(const Operation &p_operation);

	void _discard_redo();
	void _pop_history_tail();
	void _process_operation_list(List<Operation>::Element *p_op);

	Variant _add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_method_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error, bool p_undo);

protected:
	static void _bind_methods();

public:
	// Opens an action, or one more nesting level of the open one (then the
	// name and mode are ignored).
	void create_action(const String &p_name = "", MergeMode p_mode = MERGE_DISABLE);

	// Calls stop at the first Nil argument.
	void add_do_method(Object *p_object, const String &p_method, VARIANT_ARG_DECLARE);
	void add_undo_method(Object *p_object, const String &p_method, VARIANT_ARG_DECLARE);
	void add_do_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const String &p_property, const Variant &p_value);
	// An object the do list brings into the world: let go when its action
	// leaves the redo branch.
	void add_do_reference(Object *p_object);
	// An object the do list takes out of the world: let go when its action
	// drops off the old end of the history.
	void add_undo_reference(Object *p_object);

	// Closes a nesting level; the outermost runs the do list.
	void commit_action();

	void redo();
	void undo();
	// Empties the history, letting go of the objects it owns; the version
	// stays.
	void clear_history();

	// The newest done action's name; "" when none or while one is open.
	String get_current_action_name() const;
	// 1 at construction; +1 per redo run, -1 per undo run.
	uint64_t get_version() const;

	// Hooks for native callers; a null callback turns one off.
	void set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud);
	void set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud);
	void set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud);

	UndoRedo() {}
	~UndoRedo();
};

VARIANT_ENUM_CAST(UndoRedo::MergeMode)

#endif // UNDO_REDO_H
