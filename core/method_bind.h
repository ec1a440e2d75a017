#ifndef METHOD_BIND_H
#define METHOD_BIND_H

// MethodBind: one bound method, callable by name with Variants (call, with
// every test) or with raw native values (ptrcall, unchecked, the trusted
// native path). Bindings are made while a class binds its methods and are
// read-only afterwards, so calls and queries take no lock.
//
// The fixed-arity family (MethodBind0 ... MethodBind12R and their const
// forms, made by create_method_bind) lives in method_bind.gen.inc and
// method_bind_ext.gen.inc; MethodBindVarArg below wraps members that check
// their own argument lists. Only the class database's registration code
// needs this header.

#include "core/method_ptrcall.h"
#include "core/type_info.h"

#include <cstring>
#include <utility>

class MethodBind {
	int method_id;
	uint32_t method_flags = METHOD_FLAGS_DEFAULT;
	StringName name;
	// Last argument first: entry 0 is the default of the last argument.
	Vector<Variant> default_arguments;
	int default_argument_count = 0;
	int argument_count = 0;
	bool _const = false;
	bool _returns = false;

protected:
	// argument_count + 1 entries: the result type, then each argument's.
	Variant::Type *argument_types = nullptr;
	Vector<StringName> arg_names;

	void _set_const(bool p_const) { _const = p_const; }
	void _set_returns(bool p_returns) { _returns = p_returns; }
	// Fills argument_types from _gen_argument_type. Call it from the most
	// derived constructor: from the base one the virtual call would reach
	// the base.
	void _generate_argument_types(int p_count);

	// The common tests of a fixed-arity call: counts, then each given
	// argument strictly against its declared type. Fills r_error and
	// answers false on the first failure.
	bool _check_call_arguments(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) const;
	// Argument p_index of a call: the given one, or its default (the checks
	// guarantee one exists).
	_FORCE_INLINE_ const Variant &_get_call_argument(const Variant **p_args, int p_arg_count, int p_index) const {
		return p_index < p_arg_count ? *p_args[p_index] : default_arguments[argument_count - p_index - 1];
	}

public:
	// Index -1 is the result, 0 ... argument_count - 1 the arguments; any
	// other index gives NIL or the default description.
	virtual Variant::Type _gen_argument_type(int p_arg) const = 0;
	virtual PropertyInfo _gen_argument_type_info(int p_arg) const = 0;
	// The class that declares the bound member.
	virtual String get_instance_class() const = 0;
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// The caller supplies exactly the declared number of argument pointers
	// and a live instance; nothing is tested.
	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) = 0;
	virtual bool is_vararg() const { return false; }
	virtual ~MethodBind();

	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	_FORCE_INLINE_ int get_method_id() const { return method_id; }
	_FORCE_INLINE_ uint32_t get_method_flags() const { return method_flags; }
	void set_method_flags(uint32_t p_flags) { method_flags = p_flags; }
	_FORCE_INLINE_ int get_argument_count() const { return argument_count; }
	_FORCE_INLINE_ int get_default_argument_count() const { return default_argument_count; }
	_FORCE_INLINE_ bool is_const() const { return _const; }
	_FORCE_INLINE_ bool has_return() const { return _returns; }

	// Index -1 is the result type.
	Variant::Type get_argument_type(int p_argument) const;
	// The argument's description, named from the argument names or "argN".
	PropertyInfo get_argument_info(int p_argument) const;
	PropertyInfo get_return_info() const;

	void set_argument_names(const Vector<StringName> &p_names);
	Vector<StringName> get_argument_names() const;

	// Stored as received, which must be last argument first.
	void set_default_arguments(const Vector<Variant> &p_defargs);
	_FORCE_INLINE_ bool has_default_argument(int p_arg) const {
		int idx = argument_count - p_arg - 1;
		return idx >= 0 && idx < default_arguments.size();
	}
	// Nil for an argument without a default.
	Variant get_default_argument(int p_arg) const;

	MethodBind();
	MethodBind(const MethodBind &) = delete;
	MethodBind &operator=(const MethodBind &) = delete;
};

// --- Vararg bindings ---

// Wraps a member of T that takes any number of arguments and checks them
// itself; the binding forwards calls unchanged and describes the arguments
// from the MethodInfo given at registration.
template <class T>
class MethodBindVarArg : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

protected:
	NativeCall call_method = nullptr;
	MethodInfo method_info;

public:
	virtual Variant::Type _gen_argument_type(int p_arg) const override {
		return _gen_argument_type_info(p_arg).type;
	}

	virtual PropertyInfo _gen_argument_type_info(int p_arg) const override {
		if (p_arg < 0) {
			return method_info.return_info;
		}
		if (p_arg < method_info.arguments.size()) {
			return method_info.arguments[p_arg];
		}
		return PropertyInfo(Variant::NIL, "arg_" + itos(p_arg), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_ANY);
	}

	virtual String get_instance_class() const override { return T::get_class_name_static(); }

	virtual Variant call(Object *instance, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		// The member would run on a null object: report as the fixed forms do.
		if (unlikely(!instance)) {
			r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		}
		ERR_FAIL_COND_V(!instance, Variant());
		T *object = static_cast<T *>(instance);
		return (object->*call_method)(p_args, p_arg_count, r_error);
	}

	virtual void ptrcall(Object *, const void **, void *) override {
		ERR_FAIL();
	}

	virtual bool is_vararg() const override { return true; }

	// Only through the vararg type; MethodBind::is_const answers false too.
	virtual bool is_const() const { return false; }

	void set_method(NativeCall p_method) { call_method = p_method; }

	// Takes the argument count, types and names from p_info and keeps a
	// copy of it whose result accepts any value.
	void set_method_info(const MethodInfo &p_info) {
		method_info = p_info;
		int count = p_info.arguments.size();
		_generate_argument_types(count);
		if (count) {
			Vector<StringName> names;
			names.resize(count);
			int i = 0;
			for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next()) {
				names.set(i++, E->get().name);
			}
			set_argument_names(names);
		}
		method_info.return_info.usage |= PROPERTY_USAGE_NIL_IS_ANY;
	}

	MethodBindVarArg() {
		_set_returns(true);
	}
};

template <class T>
MethodBind *create_vararg_method_bind(Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info) {
	MethodBindVarArg<T> *a = memnew((MethodBindVarArg<T>));
	a->set_method(p_method);
	a->set_method_info(p_info);
	return a;
}

#include "core/method_bind.gen.inc"
#include "core/method_bind_ext.gen.inc"

#endif // METHOD_BIND_H
