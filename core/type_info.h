#ifndef TYPE_INFO_H
#define TYPE_INFO_H

// GetTypeInfo: what the method bindings learn about a parameter or result
// type: its Variant type (variant_type) and the description scripts see
// (get_class_info(), always with an empty name). Decided on the type with
// const and & removed; use GetTypeInfoOf<T> for a declared parameter type.
//
// An enumeration has no name C++ can print, so every enumeration used in a
// binding needs VARIANT_ENUM_CAST(Class::Enum) at namespace scope, next to
// its class: it becomes an int described by its dotted name
// ("Object.ConnectFlags").

#include "core/object.h"

#include <type_traits>

class Face3;
template <class T>
class Ref;

template <class T, class Enable = void>
struct GetTypeInfo;

template <class T>
using GetTypeInfoOf = GetTypeInfo<std::remove_cv_t<std::remove_reference_t<T>>>;

#define MAKE_TYPE_INFO(m_type, m_var_type)                                      \
	template <>                                                                 \
	struct GetTypeInfo<m_type> {                                                \
		static constexpr Variant::Type variant_type = m_var_type;               \
		static inline PropertyInfo get_class_info() { return PropertyInfo(m_var_type); } \
	};

// No result.
template <>
struct GetTypeInfo<void> {
	static constexpr Variant::Type variant_type = Variant::NIL;
	static inline PropertyInfo get_class_info() { return PropertyInfo(); }
};

// Any value: NIL standing for anything.
template <>
struct GetTypeInfo<Variant> {
	static constexpr Variant::Type variant_type = Variant::NIL;
	static inline PropertyInfo get_class_info() {
		return PropertyInfo(Variant::NIL, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_ANY);
	}
};

MAKE_TYPE_INFO(bool, Variant::BOOL)
MAKE_TYPE_INFO(signed char, Variant::INT)
MAKE_TYPE_INFO(unsigned char, Variant::INT)
MAKE_TYPE_INFO(short, Variant::INT)
MAKE_TYPE_INFO(unsigned short, Variant::INT)
MAKE_TYPE_INFO(int, Variant::INT)
MAKE_TYPE_INFO(unsigned int, Variant::INT)
// int64_t, uint64_t and ObjectID are long and unsigned long here.
MAKE_TYPE_INFO(long, Variant::INT)
MAKE_TYPE_INFO(unsigned long, Variant::INT)
MAKE_TYPE_INFO(long long, Variant::INT)
MAKE_TYPE_INFO(unsigned long long, Variant::INT)
MAKE_TYPE_INFO(wchar_t, Variant::INT)
MAKE_TYPE_INFO(float, Variant::REAL)
MAKE_TYPE_INFO(double, Variant::REAL)

MAKE_TYPE_INFO(String, Variant::STRING)
MAKE_TYPE_INFO(StringName, Variant::STRING)
MAKE_TYPE_INFO(IP_Address, Variant::STRING)
MAKE_TYPE_INFO(Vector2, Variant::VECTOR2)
MAKE_TYPE_INFO(Rect2, Variant::RECT2)
MAKE_TYPE_INFO(Vector3, Variant::VECTOR3)
MAKE_TYPE_INFO(Transform2D, Variant::TRANSFORM2D)
MAKE_TYPE_INFO(Plane, Variant::PLANE)
MAKE_TYPE_INFO(Quat, Variant::QUAT)
MAKE_TYPE_INFO(AABB, Variant::AABB)
MAKE_TYPE_INFO(Basis, Variant::BASIS)
MAKE_TYPE_INFO(Transform, Variant::TRANSFORM)
MAKE_TYPE_INFO(Color, Variant::COLOR)
MAKE_TYPE_INFO(NodePath, Variant::NODE_PATH)
MAKE_TYPE_INFO(RID, Variant::_RID)
MAKE_TYPE_INFO(Dictionary, Variant::DICTIONARY)

MAKE_TYPE_INFO(Array, Variant::ARRAY)
MAKE_TYPE_INFO(Vector<Variant>, Variant::ARRAY)
MAKE_TYPE_INFO(Vector<RID>, Variant::ARRAY)
MAKE_TYPE_INFO(Vector<Plane>, Variant::ARRAY)
MAKE_TYPE_INFO(PoolVector<Plane>, Variant::ARRAY)

MAKE_TYPE_INFO(Vector<uint8_t>, Variant::POOL_BYTE_ARRAY)
MAKE_TYPE_INFO(Vector<int>, Variant::POOL_INT_ARRAY)
MAKE_TYPE_INFO(Vector<float>, Variant::POOL_REAL_ARRAY)
MAKE_TYPE_INFO(Vector<String>, Variant::POOL_STRING_ARRAY)
MAKE_TYPE_INFO(Vector<Vector2>, Variant::POOL_VECTOR2_ARRAY)
MAKE_TYPE_INFO(Vector<Vector3>, Variant::POOL_VECTOR3_ARRAY)
MAKE_TYPE_INFO(Vector<Color>, Variant::POOL_COLOR_ARRAY)
MAKE_TYPE_INFO(PoolVector<uint8_t>, Variant::POOL_BYTE_ARRAY)
MAKE_TYPE_INFO(PoolVector<int>, Variant::POOL_INT_ARRAY)
MAKE_TYPE_INFO(PoolVector<float>, Variant::POOL_REAL_ARRAY)
MAKE_TYPE_INFO(PoolVector<String>, Variant::POOL_STRING_ARRAY)
MAKE_TYPE_INFO(PoolVector<Vector2>, Variant::POOL_VECTOR2_ARRAY)
MAKE_TYPE_INFO(PoolVector<Vector3>, Variant::POOL_VECTOR3_ARRAY)
MAKE_TYPE_INFO(PoolVector<Color>, Variant::POOL_COLOR_ARRAY)
MAKE_TYPE_INFO(PoolVector<Face3>, Variant::POOL_VECTOR3_ARRAY)

#undef MAKE_TYPE_INFO

// A pointer to an object class, const or not: an object of that class.
template <class T>
struct GetTypeInfo<T *, std::enable_if_t<std::is_base_of<Object, std::remove_const_t<T>>::value>> {
	static constexpr Variant::Type variant_type = Variant::OBJECT;
	static inline PropertyInfo get_class_info() {
		return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT, std::remove_const_t<T>::get_class_name_static());
	}
};

// A typed reference: a resource-type hint naming the class.
template <class T>
struct GetTypeInfo<Ref<T>> {
	static constexpr Variant::Type variant_type = Variant::OBJECT;
	static inline PropertyInfo get_class_info() {
		return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, T::get_class_name_static());
	}
};

template <>
struct GetTypeInfo<RefPtr> {
	static constexpr Variant::Type variant_type = Variant::OBJECT;
	static inline PropertyInfo get_class_info() {
		return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, "Reference");
	}
};

// The description of an integer of enumeration m_enum, named by its source
// name with every "::" turned into ".".
#define VARIANT_ENUM_CAST(m_enum)                                                                   \
	template <>                                                                                     \
	struct GetTypeInfo<m_enum> {                                                                    \
		static constexpr Variant::Type variant_type = Variant::INT;                                 \
		static inline PropertyInfo get_class_info() {                                               \
			return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_NONE, String(),               \
					PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ENUM_CLASS, String(#m_enum).replace("::", ".")); \
		}                                                                                           \
	};

VARIANT_ENUM_CAST(Error)
VARIANT_ENUM_CAST(Variant::Type)
VARIANT_ENUM_CAST(Variant::Operator)
VARIANT_ENUM_CAST(Object::ConnectFlags)

// The enumeration a bound constant belongs to, as BIND_ENUM_CONSTANT files
// it; the value and its text play no part.
template <class T>
inline StringName __constant_get_enum_name(T, const char *) {
	static_assert(std::is_enum<T>::value, "BIND_ENUM_CONSTANT needs a constant of an enumeration");
	return GetTypeInfo<T>::get_class_info().class_name;
}

#endif // TYPE_INFO_H
