#ifndef FUNC_REF_H
#define FUNC_REF_H

// A method of an object, called later by name. The object is held by
// instance id only: the reference never keeps it alive and never reaches it
// once it is gone.

#include "core/reference.h"

class FuncRef : public Reference {
	ZVCLASS(FuncRef, Reference);

	ObjectID target_id = 0;
	StringName function;

protected:
	static void _bind_methods();

public:
	// Passes the arguments on unchanged; CALL_ERROR_INSTANCE_IS_NULL, with
	// nothing printed, while no live object is set.
	Variant call_func(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// A null object is refused and the old one kept.
	void set_instance(Object *p_obj);
	// Not checked until a call.
	void set_function(const StringName &p_func);

	FuncRef() {}
};

#endif // FUNC_REF_H
