// The Array, Dictionary and RID rows of the built-in method tables. The
// thunks work on the handle in the caller's value, so every holder of the
// same body sees a change.

#include "core/variant_call.h"

VCALL_R0(Array, size)
VCALL_R0(Array, empty)
VCALL_V0(Array, clear)
VCALL_R0(Array, hash)
VCALL_V1(Array, push_back, VARG)
VCALL_V1(Array, push_front, VARG)
VCALL_V1(Array, resize, int)
VCALL_V2(Array, insert, int, VARG)
VCALL_V1(Array, remove, int)
VCALL_V1(Array, erase, VARG)
VCALL_R0(Array, front)
VCALL_R0(Array, back)
VCALL_R2(Array, find, VARG, int)
VCALL_R2(Array, rfind, VARG, int)
VCALL_R1(Array, find_last, VARG)
VCALL_R1(Array, count, VARG)
VCALL_R1(Array, has, VARG)
VCALL_R0(Array, pop_back)
VCALL_R0(Array, pop_front)
VCALL_V0(Array, sort)
VCALL_V2(Array, sort_custom, VOBJ, VNAME)
VCALL_R2(Array, bsearch, VARG, bool)
VCALL_V0(Array, invert)
VCALL_R0(Array, duplicate)

static void _call_Array_append(Variant &, Variant &p_self, const Variant **p_args) {
	VC_SELF(Array).push_back(*p_args[0]);
}

static void _call_Array_bsearch_custom(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	bool before = *p_args[3];
	StringName func = *p_args[2];
	Object *obj = *p_args[1];
	r_ret = VC_SELF(Array).bsearch_custom(*p_args[0], obj, func, before);
}

VCALL_R0(Dictionary, size)
VCALL_R0(Dictionary, empty)
VCALL_V0(Dictionary, clear)
VCALL_R1(Dictionary, has, VARG)
VCALL_R1(Dictionary, has_all, Array)
VCALL_V1(Dictionary, erase, VARG)
VCALL_R0(Dictionary, hash)
VCALL_R0(Dictionary, keys)
VCALL_R0(Dictionary, values)
VCALL_R0(Dictionary, duplicate)

static void _call_RID_get_id(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = VC_SELF(RID).get_id();
}

static void _register_array_rows() {
	const Vector<Variant> none;
	VC_ADDR(ARRAY, INT, Array, size, none);
	VC_ADDR(ARRAY, BOOL, Array, empty, none);
	VC_ADD(false, ARRAY, NIL, false, Array, clear, none);
	VC_ADDR(ARRAY, INT, Array, hash, none);
	VC_ADD(false, ARRAY, NIL, false, Array, push_back, none, ARG(NIL, "value"));
	VC_ADD(false, ARRAY, NIL, false, Array, push_front, none, ARG(NIL, "value"));
	VC_ADD(false, ARRAY, NIL, false, Array, append, none, ARG(NIL, "value"));
	VC_ADD(false, ARRAY, NIL, false, Array, resize, none, ARG(INT, "size"));
	VC_ADD(false, ARRAY, NIL, false, Array, insert, none, ARG(INT, "position"), ARG(NIL, "value"));
	VC_ADD(false, ARRAY, NIL, false, Array, remove, none, ARG(INT, "position"));
	VC_ADD(false, ARRAY, NIL, false, Array, erase, none, ARG(NIL, "value"));
	VC_ADDR(ARRAY, NIL, Array, front, none);
	VC_ADDR(ARRAY, NIL, Array, back, none);
	VC_ADDR(ARRAY, INT, Array, find, varray(0), ARG(NIL, "what"), ARG(INT, "from"));
	VC_ADDR(ARRAY, INT, Array, rfind, varray(-1), ARG(NIL, "what"), ARG(INT, "from"));
	VC_ADDR(ARRAY, INT, Array, find_last, none, ARG(NIL, "value"));
	VC_ADDR(ARRAY, INT, Array, count, none, ARG(NIL, "value"));
	VC_ADDR(ARRAY, BOOL, Array, has, none, ARG(NIL, "value"));
	VC_ADD(false, ARRAY, NIL, true, Array, pop_back, none);
	VC_ADD(false, ARRAY, NIL, true, Array, pop_front, none);
	VC_ADD(false, ARRAY, NIL, false, Array, sort, none);
	VC_ADD(false, ARRAY, NIL, false, Array, sort_custom, none, ARG(OBJECT, "obj"), ARG(STRING, "func"));
	VC_ADDR(ARRAY, INT, Array, bsearch, varray(true), ARG(NIL, "value"), ARG(BOOL, "before"));
	VC_ADDR(ARRAY, INT, Array, bsearch_custom, varray(true), ARG(NIL, "value"), ARG(OBJECT, "obj"), ARG(STRING, "func"), ARG(BOOL, "before"));
	VC_ADD(false, ARRAY, NIL, false, Array, invert, none);
	VC_ADD(false, ARRAY, ARRAY, true, Array, duplicate, none);
}

static void _register_dictionary_rows() {
	const Vector<Variant> none;
	VC_ADDR(DICTIONARY, INT, Dictionary, size, none);
	VC_ADDR(DICTIONARY, BOOL, Dictionary, empty, none);
	VC_ADD(false, DICTIONARY, NIL, false, Dictionary, clear, none);
	VC_ADDR(DICTIONARY, BOOL, Dictionary, has, none, ARG(NIL, "key"));
	VC_ADDR(DICTIONARY, BOOL, Dictionary, has_all, none, ARG(ARRAY, "keys"));
	VC_ADD(true, DICTIONARY, NIL, false, Dictionary, erase, none, ARG(NIL, "key"));
	VC_ADDR(DICTIONARY, INT, Dictionary, hash, none);
	VC_ADDR(DICTIONARY, ARRAY, Dictionary, keys, none);
	VC_ADDR(DICTIONARY, ARRAY, Dictionary, values, none);
	VC_ADDR(DICTIONARY, DICTIONARY, Dictionary, duplicate, none);
}

void _VariantCall::register_container_methods() {
	_register_array_rows();
	_register_dictionary_rows();
	VC_ADDR(_RID, INT, RID, get_id, Vector<Variant>());
}
