#ifndef METHOD_PTRCALL_H
#define METHOD_PTRCALL_H

// PtrToArg: the raw representation of ptrcall, the unchecked native call
// path. convert reads an argument from its pointer, encode writes a result
// through the result pointer. A pointer points at a value of the
// parameter's own type, except:
// - StringName travels as a String;
// - an object pointer and a RefPtr (or Ref) are the object pointer itself,
//   and a reference is held for the call;
// - Vector<Variant> travels as an Array;
// - an enumeration travels as a 32-bit integer;
// - a RefPtr (or Ref) result slot holds a counted object pointer: the old
//   object is released, the new one referenced.
// Use PtrToArgOf<T> for a declared parameter type (const and & removed).

#include "core/reference.h"

#include <type_traits>

template <class T, class Enable = void>
struct PtrToArg {
	static _FORCE_INLINE_ T convert(const void *p_ptr) { return *reinterpret_cast<const T *>(p_ptr); }
	static _FORCE_INLINE_ void encode(const T &p_val, void *p_ptr) { *reinterpret_cast<T *>(p_ptr) = p_val; }
};

template <class T>
using PtrToArgOf = PtrToArg<std::remove_cv_t<std::remove_reference_t<T>>>;

template <>
struct PtrToArg<StringName> {
	static _FORCE_INLINE_ StringName convert(const void *p_ptr) { return StringName(*reinterpret_cast<const String *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(const StringName &p_val, void *p_ptr) { *reinterpret_cast<String *>(p_ptr) = p_val; }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_enum<T>::value>> {
	static _FORCE_INLINE_ T convert(const void *p_ptr) { return T(*reinterpret_cast<const int32_t *>(p_ptr)); }
	static _FORCE_INLINE_ void encode(T p_val, void *p_ptr) { *reinterpret_cast<int32_t *>(p_ptr) = int32_t(p_val); }
};

template <class T>
struct PtrToArg<T *, std::enable_if_t<std::is_base_of<Object, std::remove_const_t<T>>::value>> {
	static _FORCE_INLINE_ T *convert(const void *p_ptr) {
		Object *object = const_cast<Object *>(static_cast<const Object *>(p_ptr));
		return static_cast<T *>(object);
	}
	static _FORCE_INLINE_ void encode(T *p_val, void *p_ptr) {
		*reinterpret_cast<Object **>(p_ptr) = const_cast<Object *>(static_cast<const Object *>(p_val));
	}
};

// Stores p_new in a slot that holds one counted reference: the new object is
// referenced before the old one is released, so the same object stays alive.
void _ptrcall_store_reference(Reference *p_new, void *p_slot);

template <>
struct PtrToArg<RefPtr> {
	static _FORCE_INLINE_ RefPtr convert(const void *p_ptr) {
		Object *object = const_cast<Object *>(static_cast<const Object *>(p_ptr));
		return RefPtr(Object::cast_to<Reference>(object));
	}
	static _FORCE_INLINE_ void encode(const RefPtr &p_val, void *p_ptr) { _ptrcall_store_reference(p_val.get_reference(), p_ptr); }
};

template <class T>
struct PtrToArg<Ref<T>> {
	static _FORCE_INLINE_ Ref<T> convert(const void *p_ptr) {
		Object *object = const_cast<Object *>(static_cast<const Object *>(p_ptr));
		return Ref<T>(Object::cast_to<T>(object));
	}
	static _FORCE_INLINE_ void encode(const Ref<T> &p_val, void *p_ptr) {
		_ptrcall_store_reference(const_cast<T *>(p_val.ptr()), p_ptr);
	}
};

template <>
struct PtrToArg<Vector<Variant>> {
	static Vector<Variant> convert(const void *p_ptr) {
		const Array &array = *reinterpret_cast<const Array *>(p_ptr);
		Vector<Variant> ret;
		ret.resize(array.size());
		for (int i = 0; i < array.size(); i++) {
			ret.set(i, array[i]);
		}
		return ret;
	}
	static void encode(const Vector<Variant> &p_val, void *p_ptr) {
		Array &array = *reinterpret_cast<Array *>(p_ptr);
		array.resize(p_val.size());
		for (int i = 0; i < p_val.size(); i++) {
			array[i] = p_val[i];
		}
	}
};

#endif // METHOD_PTRCALL_H
