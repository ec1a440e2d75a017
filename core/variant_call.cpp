#include "core/variant_call.h"

#include "core/io/compression.h"
#include "core/object.h"

#include <utility>

_VariantCall::TypeFunc *_VariantCall::type_funcs = nullptr;
_VariantCall::ConstructFunc *_VariantCall::construct_funcs = nullptr;
_VariantCall::ConstantData *_VariantCall::constant_data = nullptr;

// --- Tables ---

void _VariantCall::addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, MethodThunk p_func, const Vector<Variant> &p_defaults, const Arg &p_argtype1, const Arg &p_argtype2, const Arg &p_argtype3, const Arg &p_argtype4, const Arg &p_argtype5) {
	FuncData funcdata;
	funcdata.func = p_func;
	funcdata.default_arguments = p_defaults;
	funcdata.return_type = p_return;
	funcdata.has_return = p_has_return;
	funcdata.is_const = p_const;

	// Declarations end at the first unnamed one.
	const Arg *args[5] = { &p_argtype1, &p_argtype2, &p_argtype3, &p_argtype4, &p_argtype5 };
	for (int i = 0; i < 5; i++) {
		if (args[i]->name == StringName()) {
			break;
		}
		funcdata.argument_types.push_back(args[i]->type);
		funcdata.argument_names.push_back(args[i]->name);
	}
	funcdata.argument_count = funcdata.argument_types.size();
	FuncData &stored = type_funcs[p_type].method_map[p_name];
	stored = funcdata;
	type_funcs[p_type].lookup.set(p_name, &stored);
}

void _VariantCall::add_constructor(ConstructorThunk p_func, const Variant::Type p_type, const String &p_name1, const Variant::Type p_type1, const String &p_name2, const Variant::Type p_type2, const String &p_name3, const Variant::Type p_type3, const String &p_name4, const Variant::Type p_type4) {
	ConstructData cd;
	cd.func = p_func;
	const String *names[4] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[4] = { p_type1, p_type2, p_type3, p_type4 };
	for (int i = 0; i < 4; i++) {
		if (names[i]->empty()) {
			break;
		}
		cd.argument_names.push_back(*names[i]);
		cd.argument_types.push_back(types[i]);
	}
	cd.argument_count = cd.argument_types.size();
	construct_funcs[p_type].constructor_list.push_back(cd);
}

void _VariantCall::add_constant(Variant::Type p_type, const StringName &p_name, int p_value) {
	constant_data[p_type].value_map[p_name] = p_value;
	constant_data[p_type].name_order.push_back(p_name);
}

// Types outside the table give the not-found answers of the queries.
static const _VariantCall::FuncData *_find_func(Variant::Type p_type, const StringName &p_method) {
	if (p_type < 0 || p_type >= Variant::VARIANT_MAX) {
		return nullptr;
	}
	const _VariantCall::FuncData *const *fd = _VariantCall::type_funcs[p_type].lookup.getptr(p_method);
	return fd ? *fd : nullptr;
}

// --- Dispatch ---

// Fills r_error when an argument cannot become its declared type.
static bool _check_arguments(const _VariantCall::FuncData &p_func, const Variant **p_args, Variant::CallError &r_error) {
	for (int i = 0; i < p_func.argument_count; i++) {
		Variant::Type declared = p_func.argument_types[i];
		Variant::Type given = p_args[i]->get_type();
		if (declared == Variant::NIL || declared == given) {
			continue;
		}
		if (!Variant::can_convert(given, declared)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
			r_error.argument = i;
			r_error.expected = declared;
			return false;
		}
	}
	return true;
}

static void _call_func(const _VariantCall::FuncData &p_func, Variant &r_ret, Variant &p_self, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount > p_func.argument_count) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = p_func.argument_count;
		return;
	}
	if (p_argcount == p_func.argument_count) {
		if (_check_arguments(p_func, p_args, r_error)) {
			p_func.func(r_ret, p_self, p_args);
		}
		return;
	}
	int min_args = p_func.argument_count - p_func.default_arguments.size();
	if (p_argcount < min_args) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = min_args;
		return;
	}
	// Defaults are pointed at, never copied.
	const Variant *newargs[5];
	for (int i = 0; i < p_argcount; i++) {
		newargs[i] = p_args[i];
	}
	for (int i = p_argcount; i < p_func.argument_count; i++) {
		newargs[i] = &p_func.default_arguments[i - min_args];
	}
	if (_check_arguments(p_func, newargs, r_error)) {
		p_func.func(r_ret, p_self, newargs);
	}
}

void Variant::call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error) {
	Variant ret;
	if (type == Variant::OBJECT) {
		// Validated every time: a value left behind by a freed object would
		// otherwise reach freed memory.
		Object *obj = get_validated_object();
		if (!obj) {
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
			return;
		}
		ret = obj->call(p_method, p_args, p_argcount, r_error);
	} else {
		r_error.error = CallError::CALL_OK;
		const _VariantCall::FuncData *fd = _find_func(type, p_method);
		if (!fd) {
			r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return;
		}
		_call_func(*fd, ret, *this, p_args, p_argcount, r_error);
	}
	if (r_error.error == CallError::CALL_OK && r_ret) {
		*r_ret = std::move(ret);
	}
}

Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	Variant ret;
	call_ptr(p_method, p_args, p_argcount, &ret, r_error);
	return ret;
}

// --- Queries ---

bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		Object *obj = get_validated_object();
		return obj && obj->has_method(p_method);
	}
	return _find_func(type, p_method) != nullptr;
}

void Variant::get_method_list(List<MethodInfo> *p_list) const {
	const Map<StringName, _VariantCall::FuncData> &map = _VariantCall::type_funcs[type].method_map;
	for (const Map<StringName, _VariantCall::FuncData>::Element *E = map.front(); E; E = E->next()) {
		const _VariantCall::FuncData &fd = E->get();
		MethodInfo mi;
		mi.name = E->key();
		mi.flags = METHOD_FLAG_NORMAL | (fd.is_const ? METHOD_FLAG_CONST : 0);
		for (int i = 0; i < fd.argument_count; i++) {
			mi.arguments.push_back(PropertyInfo(fd.argument_types[i], fd.argument_names[i]));
		}
		mi.default_arguments = fd.default_arguments;
		mi.return_info = PropertyInfo(fd.return_type, fd.has_return ? "ret" : "");
		mi.id = 0;
		p_list->push_back(mi);
	}
}

bool Variant::is_method_const(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *fd = _find_func(p_type, p_method);
	return fd && fd->is_const;
}

Variant::Type Variant::get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return) {
	const _VariantCall::FuncData *fd = _find_func(p_type, p_method);
	if (!fd) {
		return Variant::NIL;
	}
	if (r_has_return) {
		*r_has_return = fd->has_return;
	}
	return fd->return_type;
}

Vector<Variant::Type> Variant::get_method_argument_types(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *fd = _find_func(p_type, p_method);
	return fd ? fd->argument_types : Vector<Variant::Type>();
}

Vector<StringName> Variant::get_method_argument_names(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *fd = _find_func(p_type, p_method);
	return fd ? fd->argument_names : Vector<StringName>();
}

Vector<Variant> Variant::get_method_default_arguments(Variant::Type p_type, const StringName &p_method) {
	const _VariantCall::FuncData *fd = _find_func(p_type, p_method);
	return fd ? fd->default_arguments : Vector<Variant>();
}

// --- Constructors ---

static void Vector2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector2(*p_args[0], *p_args[1]);
}

static void Rect2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(*p_args[0], *p_args[1]);
}

static void Rect2_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Transform2D_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D(float(*p_args[0]), Vector2(*p_args[1]));
}

static void Transform2D_init3(Variant &r_ret, const Variant **p_args) {
	Transform2D m;
	m[0] = *p_args[0];
	m[1] = *p_args[1];
	m[2] = *p_args[2];
	r_ret = m;
}

static void Vector3_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(*p_args[0], *p_args[1], *p_args[2]);
}

static void Plane_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Plane_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(Vector3(*p_args[0]), Vector3(*p_args[1]), Vector3(*p_args[2]));
}

static void Plane_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(Vector3(*p_args[0]), real_t(*p_args[1]));
}

static void Quat_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Quat_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(Vector3(*p_args[0]), real_t(*p_args[1]));
}

static void Color_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Color_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2]);
}

static void AABB_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = ::AABB(*p_args[0], *p_args[1]);
}

static void Basis_init1(Variant &r_ret, const Variant **p_args) {
	Basis m;
	m.set_axis(0, *p_args[0]);
	m.set_axis(1, *p_args[1]);
	m.set_axis(2, *p_args[2]);
	r_ret = m;
}

static void Basis_init2(Variant &r_ret, const Variant **p_args) {
	Basis m;
	m.set_axis_angle(*p_args[0], real_t(*p_args[1]));
	r_ret = m;
}

static void Transform_init1(Variant &r_ret, const Variant **p_args) {
	Transform t;
	t.basis.set_axis(0, *p_args[0]);
	t.basis.set_axis(1, *p_args[1]);
	t.basis.set_axis(2, *p_args[2]);
	t.origin = *p_args[3];
	r_ret = t;
}

static void Transform_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(Basis(*p_args[0]), Vector3(*p_args[1]));
}

static void _register_constructors() {
	typedef _VariantCall VC;
	VC::add_constructor(Vector2_init1, Variant::VECTOR2, "x", Variant::REAL, "y", Variant::REAL);
	VC::add_constructor(Rect2_init1, Variant::RECT2, "position", Variant::VECTOR2, "size", Variant::VECTOR2);
	VC::add_constructor(Rect2_init2, Variant::RECT2, "x", Variant::REAL, "y", Variant::REAL, "width", Variant::REAL, "height", Variant::REAL);
	VC::add_constructor(Transform2D_init2, Variant::TRANSFORM2D, "rotation", Variant::REAL, "position", Variant::VECTOR2);
	VC::add_constructor(Transform2D_init3, Variant::TRANSFORM2D, "x_axis", Variant::VECTOR2, "y_axis", Variant::VECTOR2, "origin", Variant::VECTOR2);
	VC::add_constructor(Vector3_init1, Variant::VECTOR3, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL);
	VC::add_constructor(Plane_init1, Variant::PLANE, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL, "d", Variant::REAL);
	VC::add_constructor(Plane_init2, Variant::PLANE, "v1", Variant::VECTOR3, "v2", Variant::VECTOR3, "v3", Variant::VECTOR3);
	VC::add_constructor(Plane_init3, Variant::PLANE, "normal", Variant::VECTOR3, "d", Variant::REAL);
	VC::add_constructor(Quat_init1, Variant::QUAT, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL, "w", Variant::REAL);
	VC::add_constructor(Quat_init2, Variant::QUAT, "axis", Variant::VECTOR3, "angle", Variant::REAL);
	VC::add_constructor(Color_init1, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL, "a", Variant::REAL);
	VC::add_constructor(Color_init2, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL);
	VC::add_constructor(AABB_init1, Variant::AABB, "position", Variant::VECTOR3, "size", Variant::VECTOR3);
	VC::add_constructor(Basis_init1, Variant::BASIS, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3);
	VC::add_constructor(Basis_init2, Variant::BASIS, "axis", Variant::VECTOR3, "phi", Variant::REAL);
	VC::add_constructor(Transform_init1, Variant::TRANSFORM, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3, "origin", Variant::VECTOR3);
	VC::add_constructor(Transform_init2, Variant::TRANSFORM, "basis", Variant::BASIS, "origin", Variant::VECTOR3);
}

// --- Construction ---

static Variant _convert_to(Variant::Type p_type, const Variant &p_arg) {
	switch (p_type) {
		case Variant::NIL: return Variant();
		case Variant::BOOL: return bool(p_arg);
		case Variant::INT: return int(p_arg);
		case Variant::REAL: return real_t(p_arg);
		case Variant::STRING: return String(p_arg);
		case Variant::VECTOR2: return Vector2(p_arg);
		case Variant::RECT2: return Rect2(p_arg);
		case Variant::VECTOR3: return Vector3(p_arg);
		case Variant::TRANSFORM2D: return Transform2D(p_arg);
		case Variant::PLANE: return Plane(p_arg);
		case Variant::QUAT: return Quat(p_arg);
		case Variant::AABB: return ::AABB(p_arg);
		case Variant::BASIS: return Basis(p_arg);
		case Variant::TRANSFORM: return Transform(p_arg);
		case Variant::COLOR: return p_arg.get_type() == Variant::STRING ? Color::html(p_arg) : Color::hex(uint32_t(p_arg));
		case Variant::NODE_PATH: return NodePath(p_arg);
		case Variant::_RID: return RID(p_arg);
		case Variant::OBJECT: return Variant((Object *)p_arg);
		case Variant::DICTIONARY: return Dictionary(p_arg);
		case Variant::ARRAY: return Array(p_arg);
		case Variant::POOL_BYTE_ARRAY: return PoolVector<uint8_t>(p_arg);
		case Variant::POOL_INT_ARRAY: return PoolVector<int>(p_arg);
		case Variant::POOL_REAL_ARRAY: return PoolVector<real_t>(p_arg);
		case Variant::POOL_STRING_ARRAY: return PoolVector<String>(p_arg);
		case Variant::POOL_VECTOR2_ARRAY: return PoolVector<Vector2>(p_arg);
		case Variant::POOL_VECTOR3_ARRAY: return PoolVector<Vector3>(p_arg);
		case Variant::POOL_COLOR_ARRAY: return PoolVector<Color>(p_arg);
		default: return Variant();
	}
}

static Variant _construct_typed(Variant::Type p_type, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const List<_VariantCall::ConstructData> &list = _VariantCall::construct_funcs[p_type].constructor_list;
	for (const List<_VariantCall::ConstructData>::Element *E = list.front(); E; E = E->next()) {
		const _VariantCall::ConstructData &cd = E->get();
		if (cd.argument_count != p_argcount) {
			continue;
		}
		// The first constructor of this count decides; no other is tried.
		for (int i = 0; i < cd.argument_count; i++) {
			if (!Variant::can_convert(p_args[i]->get_type(), cd.argument_types[i])) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = i;
				r_error.expected = cd.argument_types[i];
				return Variant();
			}
		}
		Variant v;
		cd.func(v, p_args);
		return v;
	}
	r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	return Variant();
}

Variant Variant::construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict) {
	r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Variant());
	r_error.error = CallError::CALL_OK;
	if (p_argcount == 0) {
		return _convert_to(p_type, Variant());
	}
	if (p_argcount == 1) {
		if (p_args[0]->get_type() == p_type) {
			return *p_args[0];
		}
		if (p_strict && !can_convert(p_args[0]->get_type(), p_type)) {
			r_error.error = CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		return _convert_to(p_type, *p_args[0]);
	}
	return _construct_typed(p_type, p_args, p_argcount, r_error);
}

void Variant::get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list) {
	ERR_FAIL_INDEX(p_type, VARIANT_MAX);
	const List<_VariantCall::ConstructData> &list = _VariantCall::construct_funcs[p_type].constructor_list;
	for (const List<_VariantCall::ConstructData>::Element *E = list.front(); E; E = E->next()) {
		const _VariantCall::ConstructData &cd = E->get();
		MethodInfo mi;
		mi.name = Variant::get_type_name(p_type);
		mi.return_info.type = p_type;
		for (int i = 0; i < cd.argument_count; i++) {
			mi.arguments.push_back(PropertyInfo(cd.argument_types[i], cd.argument_names[i]));
		}
		p_list->push_back(mi);
	}
	for (int t = 0; t < VARIANT_MAX; t++) {
		if (t == p_type || !can_convert(Variant::Type(t), p_type)) {
			continue;
		}
		MethodInfo mi;
		mi.name = Variant::get_type_name(p_type);
		mi.return_info.type = p_type;
		mi.arguments.push_back(PropertyInfo(Variant::Type(t), "from"));
		p_list->push_back(mi);
	}
}

// --- Constants ---

void Variant::get_numeric_constants_for_type(Variant::Type p_type, List<StringName> *p_constants) {
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	const List<StringName> &names = _VariantCall::constant_data[p_type].name_order;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_constants->push_back(E->get());
	}
}

bool Variant::has_numeric_constant(Variant::Type p_type, const StringName &p_value) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	return _VariantCall::constant_data[p_type].value_map.has(p_value);
}

int Variant::get_numeric_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const Map<StringName, int>::Element *E = _VariantCall::constant_data[p_type].value_map.find(p_value);
	if (!E) {
		return -1;
	}
	if (r_valid) {
		*r_valid = true;
	}
	return E->get();
}

// --- Pooled arrays ---
// The pooled array rows of the built-in method tables. Every change goes
// through PoolVector, which copies shared storage first, so only the
// caller's array changes.

#define VC_POOL_ROWS(m_name, m_elem, m_conv)                                                                       \
	static void _call_##m_name##_size(Variant &r_ret, Variant &p_self, const Variant **) {                          \
		r_ret = VC_SELF(PoolVector<m_elem>).size();                                                                 \
	}                                                                                                              \
	static void _call_##m_name##_set(Variant &, Variant &p_self, const Variant **p_args) {                          \
		VC_SELF(PoolVector<m_elem>).set(int(*p_args[0]), m_conv(*p_args[1]));                                      \
	}                                                                                                              \
	static void _call_##m_name##_push_back(Variant &, Variant &p_self, const Variant **p_args) {                    \
		VC_SELF(PoolVector<m_elem>).push_back(m_conv(*p_args[0]));                                                  \
	}                                                                                                              \
	static void _call_##m_name##_append(Variant &, Variant &p_self, const Variant **p_args) {                       \
		VC_SELF(PoolVector<m_elem>).push_back(m_conv(*p_args[0]));                                                  \
	}                                                                                                              \
	static void _call_##m_name##_append_array(Variant &, Variant &p_self, const Variant **p_args) {                 \
		VC_SELF(PoolVector<m_elem>).append_array(PoolVector<m_elem>(*p_args[0]));                                   \
	}                                                                                                              \
	static void _call_##m_name##_remove(Variant &, Variant &p_self, const Variant **p_args) {                       \
		VC_SELF(PoolVector<m_elem>).remove(int(*p_args[0]));                                                        \
	}                                                                                                              \
	static void _call_##m_name##_insert(Variant &r_ret, Variant &p_self, const Variant **p_args) {                  \
		m_elem value = m_conv(*p_args[1]);                                                                          \
		r_ret = int(VC_SELF(PoolVector<m_elem>).insert(int(*p_args[0]), value));                                    \
	}                                                                                                              \
	static void _call_##m_name##_resize(Variant &, Variant &p_self, const Variant **p_args) {                       \
		VC_SELF(PoolVector<m_elem>).resize(int(*p_args[0]));                                                        \
	}                                                                                                              \
	static void _call_##m_name##_invert(Variant &, Variant &p_self, const Variant **) {                             \
		VC_SELF(PoolVector<m_elem>).invert();                                                                       \
	}                                                                                                              \
	static void _register_##m_name##_rows(Variant::Type p_type, Variant::Type p_elem_type, const char *p_elem_name) { \
		const Vector<Variant> none;                                                                                 \
		_VariantCall::Arg elem(p_elem_type, p_elem_name);                                                            \
		_VariantCall::addfunc(true, p_type, Variant::INT, true, "size", _call_##m_name##_size, none);               \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "set", _call_##m_name##_set, none, ARG(INT, "idx"), elem); \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "push_back", _call_##m_name##_push_back, none, elem); \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "append", _call_##m_name##_append, none, elem);     \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "append_array", _call_##m_name##_append_array, none, _VariantCall::Arg(p_type, "array")); \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "remove", _call_##m_name##_remove, none, ARG(INT, "idx")); \
		_VariantCall::addfunc(true, p_type, Variant::INT, true, "insert", _call_##m_name##_insert, none, ARG(INT, "idx"), elem); \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "resize", _call_##m_name##_resize, none, ARG(INT, "idx")); \
		_VariantCall::addfunc(true, p_type, Variant::NIL, false, "invert", _call_##m_name##_invert, none);          \
	}

#define VBYTE(m_v) ((unsigned char)(m_v))

VC_POOL_ROWS(PoolByteArray, uint8_t, VBYTE)
VC_POOL_ROWS(PoolIntArray, int, int)
VC_POOL_ROWS(PoolRealArray, real_t, real_t)
VC_POOL_ROWS(PoolStringArray, String, String)
VC_POOL_ROWS(PoolVector2Array, Vector2, Vector2)
VC_POOL_ROWS(PoolVector3Array, Vector3, Vector3)
VC_POOL_ROWS(PoolColorArray, Color, Color)

static void _call_PoolByteArray_subarray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	int to = *p_args[1];
	int from = *p_args[0];
	r_ret = VC_SELF(PoolVector<uint8_t>).subarray(from, to);
}

// One character per byte up to the first zero, bytes read as signed.
static void _call_PoolByteArray_get_string_from_ascii(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolVector<uint8_t> &bytes = VC_SELF(PoolVector<uint8_t>);
	int size = bytes.size();
	if (size == 0) {
		r_ret = String();
		return;
	}
	Vector<char> text;
	text.resize(size + 1);
	PoolVector<uint8_t>::Read r = bytes.read();
	memcpy(text.ptrw(), r.ptr(), size);
	text.ptrw()[size] = 0;
	r_ret = String(text.ptr());
}

static void _call_PoolByteArray_get_string_from_utf8(Variant &r_ret, Variant &p_self, const Variant **) {
	const PoolVector<uint8_t> &bytes = VC_SELF(PoolVector<uint8_t>);
	String s;
	if (bytes.size() > 0) {
		PoolVector<uint8_t>::Read r = bytes.read();
		s.parse_utf8((const char *)r.ptr(), bytes.size());
	}
	r_ret = s;
}

// Compression copies even zero bytes, so an empty array must not hand it
// a null pointer.
static const uint8_t *_source_bytes(const PoolVector<uint8_t>::Read &p_read) {
	static const uint8_t empty = 0;
	return p_read.ptr() ? p_read.ptr() : &empty;
}

static uint8_t *_dest_bytes(PoolVector<uint8_t>::Write &p_write, uint8_t *p_scratch) {
	return p_write.ptr() ? p_write.ptr() : p_scratch;
}

static void _call_PoolByteArray_compress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<uint8_t> &src = VC_SELF(PoolVector<uint8_t>);
	Compression::Mode mode = Compression::Mode(int(*p_args[0]));
	PoolVector<uint8_t> compressed;
	int bound = Compression::get_max_compressed_buffer_size(src.size(), mode);
	if (bound < 0 || compressed.resize(bound) != OK) {
		r_ret = PoolVector<uint8_t>();
		return;
	}
	int result;
	{
		PoolVector<uint8_t>::Read r = src.read();
		PoolVector<uint8_t>::Write w = compressed.write();
		uint8_t scratch = 0;
		result = Compression::compress(_dest_bytes(w, &scratch), _source_bytes(r), src.size(), mode);
	}
	compressed.resize(result >= 0 ? result : 0);
	r_ret = compressed;
}

static void _call_PoolByteArray_decompress(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const PoolVector<uint8_t> &src = VC_SELF(PoolVector<uint8_t>);
	Compression::Mode mode = Compression::Mode(int(*p_args[1]));
	int buffer_size = *p_args[0];
	if (buffer_size < 0) {
		r_ret = PoolVector<uint8_t>();
		ERR_EXPLAIN("Decompression buffer size is less than zero");
		ERR_FAIL();
	}
	PoolVector<uint8_t> decompressed;
	if (decompressed.resize(buffer_size) != OK) {
		r_ret = PoolVector<uint8_t>();
		return;
	}
	int result;
	{
		PoolVector<uint8_t>::Read r = src.read();
		PoolVector<uint8_t>::Write w = decompressed.write();
		uint8_t scratch = 0;
		result = Compression::decompress(_dest_bytes(w, &scratch), buffer_size, _source_bytes(r), src.size(), mode);
	}
	result = CLAMP(result, 0, buffer_size);
	decompressed.resize(result);
	r_ret = decompressed;
}

static void _call_PoolStringArray_join(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(PoolVector<String>).join(*p_args[0]);
}

static void _register_byte_extras() {
	const Vector<Variant> none;
	VC_ADDR(POOL_BYTE_ARRAY, POOL_BYTE_ARRAY, PoolByteArray, subarray, none, ARG(INT, "from"), ARG(INT, "to"));
	VC_ADDR(POOL_BYTE_ARRAY, STRING, PoolByteArray, get_string_from_ascii, none);
	VC_ADDR(POOL_BYTE_ARRAY, STRING, PoolByteArray, get_string_from_utf8, none);
	VC_ADDR(POOL_BYTE_ARRAY, POOL_BYTE_ARRAY, PoolByteArray, compress, varray(0), ARG(INT, "compression_mode"));
	VC_ADDR(POOL_BYTE_ARRAY, POOL_BYTE_ARRAY, PoolByteArray, decompress, varray(0), ARG(INT, "buffer_size"), ARG(INT, "compression_mode"));
}

void _VariantCall::register_pool_methods() {
	_register_PoolByteArray_rows(Variant::POOL_BYTE_ARRAY, Variant::INT, "byte");
	_register_byte_extras();
	_register_PoolIntArray_rows(Variant::POOL_INT_ARRAY, Variant::INT, "integer");
	_register_PoolRealArray_rows(Variant::POOL_REAL_ARRAY, Variant::REAL, "value");
	_register_PoolStringArray_rows(Variant::POOL_STRING_ARRAY, Variant::STRING, "string");
	VC_ADDR(POOL_STRING_ARRAY, STRING, PoolStringArray, join, Vector<Variant>(), ARG(STRING, "delimiter"));
	_register_PoolVector2Array_rows(Variant::POOL_VECTOR2_ARRAY, Variant::VECTOR2, "vector2");
	_register_PoolVector3Array_rows(Variant::POOL_VECTOR3_ARRAY, Variant::VECTOR3, "vector3");
	_register_PoolColorArray_rows(Variant::POOL_COLOR_ARRAY, Variant::COLOR, "color");
}

// --- Registration ---

void register_variant_methods() {
	_VariantCall::type_funcs = memnew_arr(_VariantCall::TypeFunc, Variant::VARIANT_MAX);
	_VariantCall::construct_funcs = memnew_arr(_VariantCall::ConstructFunc, Variant::VARIANT_MAX);
	_VariantCall::constant_data = memnew_arr(_VariantCall::ConstantData, Variant::VARIANT_MAX);

	_VariantCall::register_string_methods();
	_VariantCall::register_container_methods();
	_VariantCall::register_pool_methods();
	_VariantCall::register_math_methods();

	_register_constructors();

	_VariantCall::add_constant(Variant::VECTOR3, "AXIS_X", Vector3::AXIS_X);
	_VariantCall::add_constant(Variant::VECTOR3, "AXIS_Y", Vector3::AXIS_Y);
	_VariantCall::add_constant(Variant::VECTOR3, "AXIS_Z", Vector3::AXIS_Z);
}

void unregister_variant_methods() {
	memdelete_arr(_VariantCall::type_funcs);
	memdelete_arr(_VariantCall::construct_funcs);
	memdelete_arr(_VariantCall::constant_data);
}
