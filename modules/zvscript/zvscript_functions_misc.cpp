// The built-ins from weakref on: object and function references, type
// conversion, text, printing, serialisation, resources, instance
// dictionaries, colours and collections.

#include "modules/zvscript/zvscript_functions.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/func_ref.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/variant_parser.h"
#include "modules/zvscript/zvscript.h"

namespace {

typedef ZVScriptFunctions F;
typedef Variant::CallError CE;

// An invalid argument; r_ret gets p_message (nil when empty).
void fail_argument(int p_argument, Variant::Type p_expected, const String &p_message, Variant &r_ret, CE &r_error) {
	r_error.error = CE::CALL_ERROR_INVALID_ARGUMENT;
	r_error.argument = p_argument;
	r_error.expected = p_expected;
	r_ret = p_message.empty() ? Variant() : Variant(p_message);
}

bool check_type(const Variant **p_args, int p_index, Variant::Type p_type, Variant &r_ret, CE &r_error) {
	if (p_args[p_index]->get_type() == p_type) {
		return true;
	}
	fail_argument(p_index, p_type, String(), r_ret, r_error);
	return false;
}

// The number check on one argument, when the ones before it take other
// types.
bool check_number(const Variant **p_args, int p_index, Variant &r_ret, CE &r_error) {
	Variant::Type t = p_args[p_index]->get_type();
	if (t == Variant::INT || t == Variant::REAL) {
		return true;
	}
	fail_argument(p_index, Variant::REAL, String(), r_ret, r_error);
	return false;
}

// For the 1-to-n forms: too few names p_min, too many names p_max.
bool check_count_range(int p_arg_count, int p_min, int p_max, Variant &r_ret, CE &r_error) {
	if (p_arg_count < p_min) {
		return F::check_count(p_arg_count, p_min, r_ret, r_error);
	}
	if (p_arg_count > p_max) {
		return F::check_count(p_arg_count, p_max, r_ret, r_error);
	}
	return true;
}

// The decoders take an optional allow_objects flag: bytes and text from
// outside must not be able to build arbitrary objects (scripts included)
// unless the script asks for it.
bool read_allow_objects(const Variant **p_args, int p_arg_count, bool &r_allow, Variant &r_ret, CE &r_error) {
	r_allow = false;
	if (p_arg_count < 2) {
		return true;
	}
	if (!check_type(p_args, 1, Variant::BOOL, r_ret, r_error)) {
		return false;
	}
	r_allow = *p_args[1];
	return true;
}

String join_args(const Variant **p_args, int p_arg_count, const String &p_separator) {
	String text;
	for (int i = 0; i < p_arg_count; i++) {
		if (i > 0) {
			text += p_separator;
		}
		text += String(*p_args[i]);
	}
	return text;
}

// --- References ---

void call_weakref(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error) || !check_type(p_args, 0, Variant::OBJECT, r_ret, r_error)) {
		return;
	}
	Ref<WeakRef> wref;
	if (p_args[0]->is_ref()) {
		Ref<Reference> ref = *p_args[0];
		if (ref.is_null()) {
			r_ret = Variant();
			return;
		}
		wref.instance();
		wref->set_ref(ref);
	} else {
		// A plain object value may outlive its object: look it up first.
		Object *obj = p_args[0]->get_validated_object();
		if (!obj) {
			r_ret = Variant();
			return;
		}
		wref.instance();
		wref->set_obj(obj);
	}
	r_ret = wref;
}

void call_funcref(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 2, r_ret, r_error) || !check_type(p_args, 0, Variant::OBJECT, r_ret, r_error)) {
		return;
	}
	Variant::Type t = p_args[1]->get_type();
	if (t != Variant::STRING && t != Variant::NODE_PATH) {
		fail_argument(1, Variant::STRING, String(), r_ret, r_error);
		return;
	}
	Ref<FuncRef> fref;
	fref.instance();
	fref->set_instance(p_args[0]->get_validated_object());
	fref->set_function(*p_args[1]);
	r_ret = fref;
}

void call_instance_from_id(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error)) {
		return;
	}
	Variant::Type t = p_args[0]->get_type();
	if (t != Variant::INT && t != Variant::REAL) {
		fail_argument(0, Variant::INT, String(), r_ret, r_error);
		return;
	}
	// All 64 bits: a cut id could name another live object.
	ObjectID id = uint64_t(*p_args[0]);
	r_ret = ObjectDB::get_instance(id);
}

// --- Conversion and text ---

void call_convert(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 2, r_ret, r_error) || !check_number(p_args, 1, r_ret, r_error)) {
		return;
	}
	int type = *p_args[1];
	if (type < 0 || type >= Variant::VARIANT_MAX) {
		fail_argument(0, Variant::INT, RTR("Invalid type argument to convert(), use TYPE_* constants."), r_ret, r_error);
		return;
	}
	r_ret = Variant::construct(Variant::Type(type), p_args, 1, r_error, true);
}

void call_char(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error) || !F::check_numbers(p_args, 1, r_ret, r_error)) {
		return;
	}
	CharType code = CharType(int(*p_args[0]));
	r_ret = code == 0 ? String() : String::chr(code);
}

void call_print(F::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret) {
	switch (p_func) {
		case F::TEXT_PRINT:
			print_line(join_args(p_args, p_arg_count, ""));
			break;
		case F::TEXT_PRINT_TABBED:
			print_line(join_args(p_args, p_arg_count, "\t"));
			break;
		case F::TEXT_PRINT_SPACED:
			print_line(join_args(p_args, p_arg_count, " "));
			break;
		case F::TEXT_PRINTERR:
			print_error(join_args(p_args, p_arg_count, ""));
			break;
		default: {
			// Straight to the OS: no line feed and no print handlers.
			OS *os = OS::get_singleton();
			if (os && p_arg_count > 0) {
				os->print("%s", join_args(p_args, p_arg_count, "").utf8().get_data());
			}
		}
	}
	r_ret = Variant();
}

void call_print_stack(Variant &r_ret) {
	r_ret = Variant();
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	if (!lang) {
		return;
	}
	int levels = lang->debug_get_stack_level_count();
	for (int i = 0; i < levels; i++) {
		print_line("Frame " + itos(i) + " - " + lang->debug_get_stack_level_source(i) + ":" + itos(lang->debug_get_stack_level_line(i)) + " in function '" + lang->debug_get_stack_level_function(i) + "'");
	}
}

// convert, typeof, type_exists, char, str and the printing functions.
void call_text(F::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	switch (p_func) {
		case F::TYPE_CONVERT:
			call_convert(p_args, p_arg_count, r_ret, r_error);
			return;
		case F::TYPE_OF:
			if (F::check_count(p_arg_count, 1, r_ret, r_error)) {
				r_ret = int64_t(p_args[0]->get_type());
			}
			return;
		case F::TYPE_EXISTS:
			if (F::check_count(p_arg_count, 1, r_ret, r_error)) {
				r_ret = ClassDB::class_exists(StringName(String(*p_args[0])));
			}
			return;
		case F::TEXT_CHAR:
			call_char(p_args, p_arg_count, r_ret, r_error);
			return;
		case F::TEXT_STR:
			r_ret = join_args(p_args, p_arg_count, "");
			return;
		case F::PRINT_STACK:
			call_print_stack(r_ret);
			return;
		default:
			call_print(p_func, p_args, p_arg_count, r_ret);
			return;
	}
}

// --- Serialisation ---

void call_str2var(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	bool allow_objects;
	if (!check_count_range(p_arg_count, 1, 2, r_ret, r_error) || !check_type(p_args, 0, Variant::STRING, r_ret, r_error) || !read_allow_objects(p_args, p_arg_count, allow_objects, r_ret, r_error)) {
		return;
	}
	VariantParser::StreamString ss;
	ss.text = *p_args[0];
	String err_text;
	int line = 1;
	Error err = VariantParser::parse(&ss, r_ret, err_text, line, nullptr, allow_objects);
	if (err != OK) {
		fail_argument(0, Variant::STRING, "Parse error at line " + itos(line) + ": " + err_text, r_ret, r_error);
	}
}

void call_var2bytes(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error)) {
		return;
	}
	int len = 0;
	if (encode_variant(*p_args[0], nullptr, len, false) != OK) {
		fail_argument(0, Variant::NIL, "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).", r_ret, r_error);
		return;
	}
	PoolByteArray bytes;
	bytes.resize(len);
	{
		PoolByteArray::Write w = bytes.write();
		encode_variant(*p_args[0], w.ptr(), len, false);
	}
	r_ret = bytes;
}

void call_bytes2var(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	bool allow_objects;
	if (!check_count_range(p_arg_count, 1, 2, r_ret, r_error) || !check_type(p_args, 0, Variant::POOL_BYTE_ARRAY, r_ret, r_error) || !read_allow_objects(p_args, p_arg_count, allow_objects, r_ret, r_error)) {
		return;
	}
	PoolByteArray bytes = *p_args[0];
	Variant value;
	Error err;
	{
		PoolByteArray::Read r = bytes.read();
		err = decode_variant(value, r.ptr(), bytes.size(), nullptr, allow_objects);
	}
	if (err != OK) {
		fail_argument(0, Variant::POOL_BYTE_ARRAY, RTR("Not enough bytes for decoding bytes, or invalid format."), r_ret, r_error);
		return;
	}
	r_ret = value;
}

void call_json(F::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error)) {
		return;
	}
	if (p_func == F::TO_JSON) {
		r_ret = JSON::print(*p_args[0], "", true);
		return;
	}
	if (!check_type(p_args, 0, Variant::STRING, r_ret, r_error)) {
		return;
	}
	String err_text;
	int err_line = 0;
	Error err = JSON::parse(*p_args[0], r_ret, err_text, err_line);
	if (p_func == F::PARSE_JSON) {
		if (err != OK) {
			r_ret = Variant();
		}
		return;
	}
	r_ret = err != OK ? itos(err_line) + ":" + err_text : String();
}

void call_serialise(F::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	switch (p_func) {
		case F::VAR_TO_STR:
			if (F::check_count(p_arg_count, 1, r_ret, r_error)) {
				String text;
				VariantWriter::write_to_string(*p_args[0], text);
				r_ret = text;
			}
			return;
		case F::STR_TO_VAR:
			call_str2var(p_args, p_arg_count, r_ret, r_error);
			return;
		case F::VAR_TO_BYTES:
			call_var2bytes(p_args, p_arg_count, r_ret, r_error);
			return;
		case F::BYTES_TO_VAR:
			call_bytes2var(p_args, p_arg_count, r_ret, r_error);
			return;
		case F::HASH:
			if (F::check_count(p_arg_count, 1, r_ret, r_error)) {
				r_ret = int64_t(p_args[0]->hash());
			}
			return;
		default:
			call_json(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
	}
}

// --- Resources and instance dictionaries ---

void call_load(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error) || !check_type(p_args, 0, Variant::STRING, r_ret, r_error)) {
		return;
	}
	r_ret = ResourceLoader::load(*p_args[0]);
}

bool is_resource_file_path(const String &p_path) {
	return p_path.begins_with("res://") && p_path.find("::") == -1;
}

// The file's top-level class; r_names gets the inner classes' names on the
// way down to p_script, outermost first.
const ZVScript *top_level_class(const ZVScript *p_script, Vector<StringName> &r_names) {
	const ZVScript *top = p_script;
	while (top->owner_script) {
		r_names.push_back(top->name);
		top = top->owner_script;
	}
	r_names.invert();
	return top;
}

// Read through get, so getters run; the most derived class that lists a
// name gives its value.
void add_member_values(const ZVScriptInstance *p_instance, const ZVScript *p_script, Dictionary &r_dict) {
	for (const ZVScript *sptr = p_script; sptr; sptr = sptr->base_ptr) {
		for (const Set<StringName>::Element *E = sptr->member_names.front(); E; E = E->next()) {
			Variant value;
			String key = E->get();
			if (p_instance->get(E->get(), value) && !r_dict.has(key)) {
				r_dict[key] = value;
			}
		}
	}
}

void call_inst2dict(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error)) {
		return;
	}
	if (p_args[0]->get_type() == Variant::NIL) {
		r_ret = Variant();
		return;
	}
	if (!check_type(p_args, 0, Variant::OBJECT, r_ret, r_error)) {
		return;
	}
	Object *obj = p_args[0]->get_validated_object();
	if (!obj) {
		r_ret = Variant();
		return;
	}
	ScriptInstance *si = obj->get_script_instance();
	// A placeholder answers for the language too but holds no members.
	if (!si || si->is_placeholder() || si->get_language() != ZVScriptLanguage::get_singleton()) {
		fail_argument(0, Variant::DICTIONARY, RTR("Not a script with an instance"), r_ret, r_error);
		return;
	}
	ZVScriptInstance *ins = static_cast<ZVScriptInstance *>(si);
	Ref<ZVScript> script = ins->script;
	if (script.is_null()) {
		fail_argument(0, Variant::DICTIONARY, RTR("Not based on a script"), r_ret, r_error);
		return;
	}
	Vector<StringName> names;
	const ZVScript *top = top_level_class(script.ptr(), names);
	if (!is_resource_file_path(top->path)) {
		fail_argument(0, Variant::DICTIONARY, RTR("Not based on a resource file"), r_ret, r_error);
		return;
	}
	Dictionary d;
	d["@subpath"] = NodePath(names, false);
	d["@path"] = top->path;
	add_member_values(ins, script.ptr(), d);
	r_ret = d;
}

// The inner class that p_subpath names under p_script, or null.
Ref<ZVScript> find_subclass(Ref<ZVScript> p_script, const NodePath &p_subpath) {
	for (int i = 0; i < p_subpath.get_name_count(); i++) {
		const Map<StringName, Ref<ZVScript>>::Element *E = p_script->subclasses.find(p_subpath.get_name(i));
		if (!E) {
			return Ref<ZVScript>();
		}
		p_script = E->get();
	}
	return p_script;
}

// The class an instance dictionary names, or null with the call failed.
Ref<ZVScript> dict_script(const Dictionary &p_dict, Variant &r_ret, CE &r_error) {
	if (!p_dict.has("@path")) {
		fail_argument(0, Variant::OBJECT, RTR("Invalid instance dictionary format (missing @path)"), r_ret, r_error);
		return Ref<ZVScript>();
	}
	// Only what inst2dict writes: a dictionary from a save file must not
	// load, and run, a script from anywhere else.
	String path = p_dict["@path"];
	if (!is_resource_file_path(path)) {
		fail_argument(0, Variant::OBJECT, RTR("Invalid instance dictionary format (invalid script at @path)"), r_ret, r_error);
		return Ref<ZVScript>();
	}
	Ref<Script> loaded = ResourceLoader::load(path);
	if (loaded.is_null()) {
		fail_argument(0, Variant::OBJECT, RTR("Invalid instance dictionary format (can't load script at @path)"), r_ret, r_error);
		return Ref<ZVScript>();
	}
	Ref<ZVScript> script = loaded;
	if (script.is_null()) {
		fail_argument(0, Variant::OBJECT, RTR("Invalid instance dictionary format (invalid script at @path)"), r_ret, r_error);
		return Ref<ZVScript>();
	}
	if (p_dict.has("@subpath")) {
		script = find_subclass(script, p_dict["@subpath"]);
		if (script.is_null()) {
			fail_argument(0, Variant::OBJECT, RTR("Invalid instance dictionary (invalid subclasses)"), r_ret, r_error);
		}
	}
	return script;
}

void call_dict2inst(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error) || !check_type(p_args, 0, Variant::DICTIONARY, r_ret, r_error)) {
		return;
	}
	const Dictionary d = *p_args[0];
	Ref<ZVScript> script = dict_script(d, r_ret, r_error);
	if (script.is_null()) {
		return;
	}
	r_ret = script->_new(nullptr, 0, r_error);
	Object *obj = r_ret;
	ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
	// _init may have replaced the script; only our own instance has slots.
	if (r_error.error != CE::CALL_OK || !si || si->is_placeholder() || si->get_language() != ZVScriptLanguage::get_singleton()) {
		return;
	}
	// Straight into the slots: no setter runs, no type is checked.
	ZVScriptInstance *ins = static_cast<ZVScriptInstance *>(si);
	for (const Map<StringName, ZVScript::MemberInfo>::Element *E = ins->script->member_indices.front(); E; E = E->next()) {
		const Variant *value = d.getptr(String(E->key()));
		if (value) {
			ins->members[E->get().index] = *value;
		}
	}
}

// --- Colours and collections ---

void call_color8(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!check_count_range(p_arg_count, 3, 4, r_ret, r_error) || !F::check_numbers(p_args, p_arg_count, r_ret, r_error)) {
		return;
	}
	// 32-bit products with the float nearest 1/255, as stored colours are.
	const float scale = 0.003921569f;
	float ch[4] = { 0, 0, 0, 1.0f };
	for (int i = 0; i < p_arg_count; i++) {
		ch[i] = float(*p_args[i]) * scale;
	}
	r_ret = Color(ch[0], ch[1], ch[2], ch[3]);
}

void call_colorn(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!check_count_range(p_arg_count, 1, 2, r_ret, r_error) || !check_type(p_args, 0, Variant::STRING, r_ret, r_error)) {
		return;
	}
	Color color = Color::named(*p_args[0]);
	if (p_arg_count == 2) {
		if (!check_number(p_args, 1, r_ret, r_error)) {
			return;
		}
		color.a = float(*p_args[1]);
	}
	r_ret = color;
}

// Sizes once, then fills; a count past 32 bits or a failed allocation fails
// the call.
void fill_range(int64_t p_from, int64_t p_count, int64_t p_step, Variant &r_ret, CE &r_error) {
	Array arr;
	if (p_count > INT32_MAX || arr.resize(int(p_count)) != OK) {
		r_error.error = CE::CALL_ERROR_METHOD_NOT_FOUND;
		r_ret = Variant();
		return;
	}
	for (int i = 0; i < int(p_count); i++) {
		arr[i] = p_from + i * p_step;
	}
	r_ret = arr;
}

void call_range(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!check_count_range(p_arg_count, 1, 3, r_ret, r_error) || !F::check_numbers(p_args, p_arg_count, r_ret, r_error)) {
		return;
	}
	// Scripts count in 32 bits; the arithmetic below is 64-bit so that the
	// count of a wide range can't overflow.
	int64_t from = 0, to, step = 1;
	if (p_arg_count == 1) {
		to = int(*p_args[0]);
	} else {
		from = int(*p_args[0]);
		to = int(*p_args[1]);
	}
	if (p_arg_count == 3) {
		step = int(*p_args[2]);
		if (step == 0) {
			r_error.error = CE::CALL_ERROR_METHOD_NOT_FOUND;
			r_ret = RTR("step argument is zero!");
			return;
		}
	}
	int64_t count = 0;
	if (step > 0 && from < to) {
		count = (to - from - 1) / step + 1;
	} else if (step < 0 && from > to) {
		count = (from - to - 1) / -step + 1;
	}
	fill_range(from, count, step, r_ret, r_error);
}

void call_len(const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (!F::check_count(p_arg_count, 1, r_ret, r_error)) {
		return;
	}
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::STRING: r_ret = int64_t(String(v).length()); return;
		case Variant::DICTIONARY: r_ret = int64_t(Dictionary(v).size()); return;
		case Variant::ARRAY: r_ret = int64_t(Array(v).size()); return;
		case Variant::POOL_BYTE_ARRAY: r_ret = int64_t(PoolByteArray(v).size()); return;
		case Variant::POOL_INT_ARRAY: r_ret = int64_t(PoolIntArray(v).size()); return;
		case Variant::POOL_REAL_ARRAY: r_ret = int64_t(PoolRealArray(v).size()); return;
		case Variant::POOL_STRING_ARRAY: r_ret = int64_t(PoolStringArray(v).size()); return;
		case Variant::POOL_VECTOR2_ARRAY: r_ret = int64_t(PoolVector2Array(v).size()); return;
		case Variant::POOL_VECTOR3_ARRAY: r_ret = int64_t(PoolVector3Array(v).size()); return;
		case Variant::POOL_COLOR_ARRAY: r_ret = int64_t(PoolColorArray(v).size()); return;
		default:
			fail_argument(0, Variant::OBJECT, RTR("Object can't provide a length."), r_ret, r_error);
			return;
	}
}

} // namespace

void ZVScriptFunctions::_call_misc(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	switch (p_func) {
		case OBJ_WEAKREF: call_weakref(p_args, p_arg_count, r_ret, r_error); return;
		case FUNC_FUNCREF: call_funcref(p_args, p_arg_count, r_ret, r_error); return;
		case INSTANCE_FROM_ID: call_instance_from_id(p_args, p_arg_count, r_ret, r_error); return;
		case TYPE_CONVERT:
		case TYPE_OF:
		case TYPE_EXISTS:
		case TEXT_CHAR:
		case TEXT_STR:
		case TEXT_PRINT:
		case TEXT_PRINT_TABBED:
		case TEXT_PRINT_SPACED:
		case TEXT_PRINTERR:
		case TEXT_PRINTRAW:
		case PRINT_STACK:
			call_text(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
		case VAR_TO_STR:
		case STR_TO_VAR:
		case VAR_TO_BYTES:
		case BYTES_TO_VAR:
		case VALIDATE_JSON:
		case PARSE_JSON:
		case TO_JSON:
		case HASH:
			call_serialise(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
		case GEN_RANGE: call_range(p_args, p_arg_count, r_ret, r_error); return;
		case RESOURCE_LOAD: call_load(p_args, p_arg_count, r_ret, r_error); return;
		case INST2DICT: call_inst2dict(p_args, p_arg_count, r_ret, r_error); return;
		case DICT2INST: call_dict2inst(p_args, p_arg_count, r_ret, r_error); return;
		case COLOR8: call_color8(p_args, p_arg_count, r_ret, r_error); return;
		case COLORN: call_colorn(p_args, p_arg_count, r_ret, r_error); return;
		case LEN: call_len(p_args, p_arg_count, r_ret, r_error); return;
		default: return;
	}
}
