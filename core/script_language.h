#ifndef SCRIPT_LANGUAGE_H
#define SCRIPT_LANGUAGE_H

// Script languages and the instances they attach to objects.

#include "core/reference.h"

// A script attached to one object, owned by that object.
class ScriptInstance {
public:
	// Receives every notification after the object's class chain.
	virtual void notification(int p_notification) = 0;
	// Told of every reference taken on a Reference owner.
	virtual void refcount_incremented() {}
	// Told of every reference released; false keeps the owner alive.
	virtual bool refcount_decremented() { return true; }

	virtual ~ScriptInstance() {}
};

class ScriptLanguage {
public:
	// Per-object data of this language, kept in the object's binding slot
	// of the language's index.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}

	virtual ~ScriptLanguage() {}
};

class ScriptServer {
	enum {
		MAX_LANGUAGES = 16
	};

	static inline ScriptLanguage *_languages[MAX_LANGUAGES] = {};
	static inline int _language_count = 0;

public:
	// The language registered at p_idx; null with a report outside them.
	static ScriptLanguage *get_language(int p_idx) {
		ERR_FAIL_INDEX_V(p_idx, _language_count, nullptr);
		return _languages[p_idx];
	}
};

#endif // SCRIPT_LANGUAGE_H
