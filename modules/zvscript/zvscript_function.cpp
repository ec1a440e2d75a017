#include "modules/zvscript/zvscript_function.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_functions.h"

#include <alloca.h>
#include <pthread.h>
#include <utility>

// --- Function record ---

ZVScriptFunction::ZVScriptFunction() :
		function_list(this) {
	name = "<anonymous>";
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	if (lang) {
		MutexLock lock(lang->mutex);
		lang->functions.add(&function_list);
	}
}

ZVScriptFunction::~ZVScriptFunction() {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	MutexLock lock(lang ? lang->mutex : nullptr);
	// A pending state must not reach this code again: it drops its saved
	// stack now and answers "script is gone" from then on.
	while (pending_states.first()) {
		pending_states.first()->self()->_function_destroyed();
	}
	if (lang && function_list.in_list()) {
		lang->functions.remove(&function_list);
	}
}

Variant ZVScriptFunction::get_constant(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, constants.size(), "<errconst>");
	return constants[p_idx];
}

StringName ZVScriptFunction::get_global_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, global_names.size(), "<errgname>");
	return global_names[p_idx];
}

int ZVScriptFunction::get_default_argument_addr(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, default_arguments.size(), -1);
	return default_arguments[p_idx];
}

// --- Address resolution ---

Variant *ZVScriptFunction::_get_variant(int p_address, ZVScriptInstance *p_instance, ZVScript *p_script, Variant &p_self, Variant *p_stack, String &r_error) {
	// Signed shift: a negative word gives a negative type, refused below.
	int type = p_address >> ADDR_BITS;
	int address = p_address & ADDR_MASK;
	switch (type) {
		case ADDR_TYPE_SELF: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access self without instance.";
				return nullptr;
			}
			return &p_self;
		}
		case ADDR_TYPE_CLASS: {
			ERR_FAIL_NULL_V(p_script, nullptr);
			return &p_script->self_ref;
		}
		case ADDR_TYPE_MEMBER: {
			if (unlikely(!p_instance)) {
				r_error = "Cannot access member without instance.";
				return nullptr;
			}
			Vector<Variant> &members = p_instance->members;
			ERR_FAIL_INDEX_V(address, members.size(), nullptr);
			// Unshared first, so the write lands in this instance only.
			return &members.ptrw()[address];
		}
		case ADDR_TYPE_CLASS_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _global_names_count, nullptr);
			const StringName &sn = _global_names_ptr[address];
			// The base chain before the enclosing class, at every level.
			for (ZVScript *s = p_script; s; s = s->owner_script) {
				for (ZVScript *b = s; b; b = b->base_ptr) {
					Map<StringName, Variant>::Element *E = b->constants.find(sn);
					if (E) {
						return &E->get();
					}
				}
			}
			ERR_EXPLAIN("ZVScriptCompiler bug...");
			ERR_FAIL_V(nullptr);
		}
		case ADDR_TYPE_LOCAL_CONSTANT: {
			ERR_FAIL_INDEX_V(address, _constant_count, nullptr);
			return &_constant_ptr[address];
		}
		case ADDR_TYPE_STACK:
		case ADDR_TYPE_STACK_VARIABLE: {
			ERR_FAIL_INDEX_V(address, _stack_size, nullptr);
			return &p_stack[address];
		}
		case ADDR_TYPE_GLOBAL: {
			ERR_FAIL_NULL_V(ZVScriptLanguage::get_singleton(), nullptr);
			ERR_FAIL_INDEX_V(address, ZVScriptLanguage::get_singleton()->get_global_array_size(), nullptr);
			return const_cast<Variant *>(&ZVScriptLanguage::get_singleton()->get_global_array()[address]);
		}
		case ADDR_TYPE_NIL: {
			return &nil;
		}
	}
	ERR_EXPLAIN("Bad Code! (Addressing Mode)");
	ERR_FAIL_V(nullptr);
}


// --- Texts of the instructions ---

namespace {

// A value's description in error texts: the object's class (and script
// file), or what is wrong with it; the type name for other values.
String _get_var_type(const Variant *p_var) {
	if (p_var->get_type() != Variant::OBJECT) {
		return Variant::get_type_name(p_var->get_type());
	}
	Object *obj = *p_var;
	if (!obj) {
		return "null instance";
	}
	if (!ObjectDB::instance_validate(obj)) {
		return "previously freed instance";
	}
	String basestr = obj->get_class();
	ScriptInstance *si = obj->get_script_instance();
	if (si) {
		Ref<Script> script = si->get_script();
		basestr += " (" + (script.is_valid() ? script->get_path().get_file() : String()) + ")";
	}
	return basestr;
}

// A key as error texts quote it.
String _get_key_text(const Variant *p_key) {
	String v = *p_key;
	if (v != "") {
		return "'" + v + "'";
	}
	return "of type '" + _get_var_type(p_key) + "'";
}

} // namespace

String ZVScriptFunction::_get_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_argptrs, int p_argcount) {
	switch (p_err.error) {
		case Variant::CallError::CALL_OK:
			return String();
		case Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND:
			return "Invalid call. Nonexistent " + p_where + ".";
		case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT: {
			// The index comes from the callee: read only what was passed.
			bool passed = p_err.argument >= 0 && p_err.argument < p_argcount;
			Variant::Type given = passed ? p_argptrs[p_err.argument]->get_type() : Variant::NIL;
			return "Invalid type in " + p_where + ". Cannot convert argument " + itos(p_err.argument + 1) + " from " + Variant::get_type_name(given) + " to " + Variant::get_type_name(p_err.expected) + ".";
		}
		case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
		case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + p_where + ". Expected " + itos(p_err.argument) + " arguments.";
		case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
			return "Attempt to call " + p_where + " on a null instance.";
	}
	return "Bug, call error: #" + itos(p_err.error);
}

void ZVScriptFunction::_report_error(ZVScriptInstance *p_instance, ZVScript *p_script, int p_line, const String &p_text) const {
	String err_file;
	if (p_instance && p_instance->script.is_valid()) {
		err_file = p_instance->script->path;
	} else if (p_script) {
		err_file = p_script->path;
	}
	if (err_file == "") {
		err_file = "<built-in>";
	}
	String err_func = name;
	if (p_instance && p_instance->script.is_valid() && p_instance->script->name != "") {
		err_func = p_instance->script->name + "." + err_func;
	}
	if (ZVScriptLanguage::get_singleton()->debug_break(p_text, false)) {
		return;
	}
	_err_print_error(err_func.utf8().get_data(), err_file.utf8().get_data(), p_line, p_text.utf8().get_data(), ERR_HANDLER_SCRIPT);
}

// --- Call depth and native stack ---

namespace {

// Room that the native code between two script levels (engine calls,
// built-ins, reports) may need beyond a level's working area.
const size_t STACK_SAFETY_MARGIN = 64 * 1024;

thread_local int call_depth = 0;
thread_local uintptr_t stack_low = 0; // 0 when the bounds are unknown
thread_local bool stack_bounds_taken = false;

uintptr_t _get_stack_low() {
	if (unlikely(!stack_bounds_taken)) {
		stack_bounds_taken = true;
		pthread_attr_t attr;
		if (pthread_getattr_np(pthread_self(), &attr) == 0) {
			void *addr = nullptr;
			size_t size = 0;
			if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
				stack_low = uintptr_t(addr);
			}
			pthread_attr_destroy(&attr);
		}
	}
	return stack_low;
}

// Whether p_bytes more fit on this thread's stack, the margin kept free.
bool _stack_has_room(size_t p_bytes) {
	uintptr_t low = _get_stack_low();
	if (!low) {
		return true;
	}
	uintptr_t sp = uintptr_t(__builtin_frame_address(0));
	return sp > low && sp - low > p_bytes + STACK_SAFETY_MARGIN;
}

// The ops of the int and float fast path; they give what Variant::evaluate
// gives for the same operands.
_FORCE_INLINE_ bool _fast_operator(Variant::Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	if (p_a.get_type() == Variant::INT && p_b.get_type() == Variant::INT) {
		// Wrapping, as the generic path computes them.
		const int64_t a = p_a._get_int_unchecked();
		const int64_t b = p_b._get_int_unchecked();
		switch (p_op) {
			case Variant::OP_ADD: r_dst._set_int(int64_t(uint64_t(a) + uint64_t(b))); return true;
			case Variant::OP_SUBTRACT: r_dst._set_int(int64_t(uint64_t(a) - uint64_t(b))); return true;
			case Variant::OP_MULTIPLY: r_dst._set_int(int64_t(uint64_t(a) * uint64_t(b))); return true;
			// By zero the generic path gives the error; by -1 it keeps the
			// most negative value from trapping.
			case Variant::OP_DIVIDE:
				if (b == 0) {
					return false;
				}
				r_dst._set_int(b == -1 ? int64_t(0 - uint64_t(a)) : a / b);
				return true;
			case Variant::OP_MODULE:
				if (b == 0) {
					return false;
				}
				r_dst._set_int(b == -1 ? 0 : a % b);
				return true;
			case Variant::OP_EQUAL: r_dst._set_bool(a == b); return true;
			case Variant::OP_NOT_EQUAL: r_dst._set_bool(a != b); return true;
			case Variant::OP_LESS: r_dst._set_bool(a < b); return true;
			case Variant::OP_LESS_EQUAL: r_dst._set_bool(a <= b); return true;
			case Variant::OP_GREATER: r_dst._set_bool(a > b); return true;
			case Variant::OP_GREATER_EQUAL: r_dst._set_bool(a >= b); return true;
			default: return false;
		}
	}
	if (p_a.get_type() == Variant::REAL && p_b.get_type() == Variant::REAL) {
		const double a = p_a._get_real_unchecked();
		const double b = p_b._get_real_unchecked();
		switch (p_op) {
			case Variant::OP_ADD: r_dst._set_real(a + b); return true;
			case Variant::OP_SUBTRACT: r_dst._set_real(a - b); return true;
			case Variant::OP_MULTIPLY: r_dst._set_real(a * b); return true;
			case Variant::OP_DIVIDE:
				if (b == 0.0) {
					return false;
				}
				r_dst._set_real(a / b);
				return true;
			case Variant::OP_LESS: r_dst._set_bool(a < b); return true;
			case Variant::OP_LESS_EQUAL: r_dst._set_bool(a <= b); return true;
			case Variant::OP_GREATER: r_dst._set_bool(b < a); return true;
			case Variant::OP_GREATER_EQUAL: r_dst._set_bool(b <= a); return true;
			default: return false;
		}
	}
	return false;
}

// A condition's truth value, bools without a call.
_FORCE_INLINE_ bool _truth(const Variant &p_value) {
	return p_value.get_type() == Variant::BOOL ? p_value._get_bool_unchecked() : p_value.booleanize();
}

// Lowers the thread's call depth on every way out of a call.
struct CallDepthGuard {
	CallDepthGuard() { call_depth++; }
	~CallDepthGuard() { call_depth--; }
};

} // namespace

int ZVScriptFunction::get_thread_call_depth() {
	return call_depth;
}

// --- Virtual machine ---

// The Variants of the saved stack live in the state's byte buffer.
static_assert(alignof(Variant) <= 16, "the buffers of Vector start 16-byte aligned");

Variant ZVScriptFunction::call(ZVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state) {
	if (!_code_ptr) {
		return Variant();
	}
	ZVScriptLanguage *language = ZVScriptLanguage::get_singleton();
	ERR_FAIL_NULL_V(language, Variant());
	r_err.error = Variant::CallError::CALL_OK;

	Variant self;
	Variant retvalue;
	Variant *stack = nullptr;
	const Variant **call_args = nullptr;
	int defarg = 0;
	int line = _initial_line;
	int ip = 0;
	ZVScriptInstance *instance = p_instance;
	ZVScript *script = _script;
	String err_text;
	const uint32_t alloca_size = uint32_t(sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size);

	if (p_state) {
		instance = p_state->instance;
		script = p_state->script;
		line = p_state->line;
	} else {
		if (p_argcount > _argument_count) {
			r_err.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			r_err.argument = _argument_count;
			return Variant();
		}
		if (p_argcount < _argument_count - _defarg_count) {
			r_err.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_err.argument = _argument_count - _defarg_count;
			return Variant();
		}
		if (instance) {
			script = instance->script.ptr();
		}
	}

	// A runaway recursion ends here, before it can exhaust the native stack.
	if (unlikely(call_depth >= language->get_call_depth_limit() || !_stack_has_room(p_state ? 0 : alloca_size))) {
		_report_error(instance, script, line, "Stack Overflow (Stack Size: " + itos(language->get_call_depth_limit()) + ")");
		if (p_state) {
			// The resumption ends here, so the saved stack goes as a
			// finished call's would.
			Variant *saved = reinterpret_cast<Variant *>(p_state->stack.ptrw());
			for (int i = 0; i < p_state->stack_size; i++) {
				saved[i].~Variant();
			}
		}
		return Variant();
	}
	CallDepthGuard depth_guard;

	if (p_state) {
		if (!p_state->stack.empty()) {
			stack = reinterpret_cast<Variant *>(p_state->stack.ptrw());
			call_args = reinterpret_cast<const Variant **>(p_state->stack.ptrw() + sizeof(Variant) * p_state->stack_size);
		}
		ip = p_state->ip;
		defarg = p_state->defarg;
		self = p_state->self;
	} else {
		if (alloca_size) {
			uint8_t *area = static_cast<uint8_t *>(alloca(alloca_size));
			stack = reinterpret_cast<Variant *>(area);
			int copied = MIN(p_argcount, _stack_size);
			for (int i = 0; i < copied; i++) {
				memnew_placement(&stack[i], Variant(*p_args[i]));
			}
			for (int i = copied; i < _stack_size; i++) {
				memnew_placement(&stack[i], Variant);
			}
			call_args = _call_size ? reinterpret_cast<const Variant **>(area + sizeof(Variant) * _stack_size) : nullptr;
			if (!_stack_size) {
				stack = nullptr;
			}
		}
		defarg = _argument_count - p_argcount;
		if (instance) {
			// A Reference not yet held by anyone must stay so, or "new"
			// would free it inside its own initializer.
			Reference *ref = instance->owner_is_reference ? static_cast<Reference *>(instance->owner) : nullptr;
			if (ref && ref->is_referenced()) {
				self = Variant(Ref<Reference>(ref).get_ref_ptr());
			} else {
				self = Variant(instance->owner);
			}
		}
	}

	// The debugger's view of ip is a copy kept current at every dispatch
	// while a level is pushed, so that ip itself never leaves a register.
	int debug_ip = ip;
	bool pushed_level = false;
	if (ScriptDebugger::get_singleton() && Thread::get_caller_id() == Thread::get_main_id()) {
		pushed_level = language->push_call_level(instance, this, stack, &debug_ip, &line);
	}

	// Decided once, so a switch flipped during the call can't leave the
	// counts and times at odds.
	const bool profiled = language->profiling_enabled.load(std::memory_order_relaxed);
	uint64_t function_start_time = 0;
	uint64_t function_call_time = 0;
	if (profiled) {
		function_start_time = OS::get_singleton()->get_ticks_usec();
		profile.call_count.fetch_add(1, std::memory_order_relaxed);
		profile.frame_call_count.fetch_add(1, std::memory_order_relaxed);
	}

	// Read-only for the whole call: kept apart from the record so they
	// can stay in registers.
	const int *const code = _code_ptr;
	const int stack_size = _stack_size;

	static const void *const switch_table[OPCODE_MAX] = {
		&&OPCODE_OPERATOR,
		&&OPCODE_EXTENDS_TEST,
		&&OPCODE_SET,
		&&OPCODE_GET,
		&&OPCODE_SET_NAMED,
		&&OPCODE_GET_NAMED,
		&&OPCODE_SET_MEMBER,
		&&OPCODE_GET_MEMBER,
		&&OPCODE_ASSIGN,
		&&OPCODE_ASSIGN_TRUE,
		&&OPCODE_ASSIGN_FALSE,
		&&OPCODE_CONSTRUCT,
		&&OPCODE_CONSTRUCT_ARRAY,
		&&OPCODE_CONSTRUCT_DICTIONARY,
		&&OPCODE_CALL,
		&&OPCODE_CALL_RETURN,
		&&OPCODE_CALL_BUILT_IN,
		&&OPCODE_CALL_SELF,
		&&OPCODE_CALL_SELF_BASE,
		&&OPCODE_YIELD,
		&&OPCODE_YIELD_SIGNAL,
		&&OPCODE_YIELD_RESUME,
		&&OPCODE_JUMP,
		&&OPCODE_JUMP_IF,
		&&OPCODE_JUMP_IF_NOT,
		&&OPCODE_JUMP_TO_DEF_ARGUMENT,
		&&OPCODE_RETURN,
		&&OPCODE_ITERATE_BEGIN,
		&&OPCODE_ITERATE,
		&&OPCODE_ASSERT,
		&&OPCODE_BREAKPOINT,
		&&OPCODE_LINE,
		&&OPCODE_END,
	};

	// Only our compiler writes code, and its verifier checks the opcodes;
	// debug builds check again here. A computed goto runs no destructors,
	// so it only ever stands outside the handlers' blocks.
#define DISPATCH_OPCODE                                                                   \
	do {                                                                                  \
		DEV_ASSERT(ip < _code_size && code[ip] >= 0 && code[ip] < OPCODE_MAX); \
		if (unlikely(pushed_level)) {                                                     \
			debug_ip = ip;                                                                \
		}                                                                                 \
		goto *switch_table[code[ip]];                                                \
	} while (0)

	// A failed check is reported where it happened; the instruction then
	// fails with the internal-error text.
#define VM_CHECK(m_cond)                                                                                           \
	if (unlikely(m_cond)) {                                                                                        \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Breaking..:"); \
		goto vm_error;                                                                                             \
	}

#define CHECK_SPACE(m_space) VM_CHECK((ip + m_space) > _code_size)

	// Stack slots and local constants resolve inline; everything else, bad
	// indices included, through _get_variant and its reports.
#define GET_VARIANT_PTR(m_v, m_code_ofs)                                                                      \
	Variant *m_v;                                                                                             \
	{                                                                                                         \
		const int _addr = code[ip + (m_code_ofs)];                                                      \
		const int _type = _addr >> ADDR_BITS;                                                                 \
		const int _index = _addr & ADDR_MASK;                                                                 \
		if (likely((_type == ADDR_TYPE_STACK || _type == ADDR_TYPE_STACK_VARIABLE) && _index < stack_size)) { \
			m_v = &stack[_index];                                                                             \
		} else if (_type == ADDR_TYPE_LOCAL_CONSTANT && _index < _constant_count) {                           \
			m_v = &_constant_ptr[_index];                                                                     \
		} else {                                                                                              \
			m_v = _get_variant(_addr, instance, script, self, stack, err_text);                               \
			if (unlikely(!m_v)) {                                                                             \
				goto vm_error;                                                                                \
			}                                                                                                 \
		}                                                                                                     \
	}

#define VM_FAIL(m_text)     \
	{                       \
		err_text = m_text;  \
		goto vm_error;      \
	}

	DISPATCH_OPCODE;

	// --- Values ---

OPCODE_OPERATOR : {
	CHECK_SPACE(5);
	Variant::Operator op = Variant::Operator(code[ip + 1]);
	DEV_ASSERT(int(op) >= 0);
	VM_CHECK(op >= Variant::OP_MAX);
	GET_VARIANT_PTR(a, 2);
	GET_VARIANT_PTR(b, 3);
	GET_VARIANT_PTR(dst, 4);
	if (!_fast_operator(op, *a, *b, *dst)) {
		bool valid;
		Variant ret;
		Variant::evaluate(op, *a, *b, ret, valid);
		if (unlikely(!valid)) {
			if (ret.get_type() == Variant::STRING) {
				VM_FAIL(String(ret) + " in operator '" + Variant::get_operator_name(op) + "'.");
			}
			VM_FAIL("Invalid operands '" + Variant::get_type_name(a->get_type()) + "' and '" + Variant::get_type_name(b->get_type()) + "' in operator '" + Variant::get_operator_name(op) + "'.");
		}
		*dst = std::move(ret);
	}
	ip += 5;
}
	DISPATCH_OPCODE;

OPCODE_EXTENDS_TEST : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(a, 1);
	GET_VARIANT_PTR(b, 2);
	GET_VARIANT_PTR(dst, 3);
	Object *obj_a = *a;
	if (a->get_type() != Variant::OBJECT || !obj_a) {
		VM_FAIL("Left operand of 'is' is not an instance of anything.");
	}
	if (!ObjectDB::instance_validate(obj_a)) {
		VM_FAIL("Left operand of 'is' is a previously freed instance.");
	}
	Object *obj_b = *b;
	if (b->get_type() != Variant::OBJECT || !obj_b) {
		VM_FAIL("Right operand of 'is' is not a class.");
	}
	bool extends_ok = false;
	ZVScript *scr_b = Object::cast_to<ZVScript>(obj_b);
	if (scr_b) {
		ScriptInstance *si = obj_a->get_script_instance();
		if (si && si->get_language() == language) {
			for (ZVScript *cmp = static_cast<ZVScriptInstance *>(si)->script.ptr(); cmp; cmp = cmp->base_ptr) {
				if (cmp == scr_b) {
					extends_ok = true;
					break;
				}
			}
		}
	} else {
		ZVScriptNativeClass *nc = Object::cast_to<ZVScriptNativeClass>(obj_b);
		if (!nc) {
			VM_FAIL("Right operand of 'is' is not a class (type: '" + obj_b->get_class() + "').");
		}
		extends_ok = ClassDB::is_parent_class(obj_a->get_class_name(), nc->get_name());
	}
	*dst = extends_ok;
	ip += 4;
}
	DISPATCH_OPCODE;

OPCODE_SET : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(dst, 1);
	GET_VARIANT_PTR(index, 2);
	GET_VARIANT_PTR(value, 3);
	bool valid;
	dst->set(*index, *value, &valid);
	if (unlikely(!valid)) {
		VM_FAIL("Invalid set index " + _get_key_text(index) + " (on base: '" + _get_var_type(dst) + "') with value of type '" + _get_var_type(value) + "'");
	}
	ip += 4;
}
	DISPATCH_OPCODE;

OPCODE_GET : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(src, 1);
	GET_VARIANT_PTR(index, 2);
	GET_VARIANT_PTR(dst, 3);
	bool valid;
	Variant ret = src->get(*index, &valid);
	if (unlikely(!valid)) {
		VM_FAIL("Invalid get index " + _get_key_text(index) + " (on base: '" + _get_var_type(src) + "').");
	}
	*dst = std::move(ret);
	ip += 4;
}
	DISPATCH_OPCODE;

OPCODE_SET_NAMED : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(dst, 1);
	int indexname = code[ip + 2];
	VM_CHECK(indexname < 0 || indexname >= _global_names_count);
	const StringName &index = _global_names_ptr[indexname];
	GET_VARIANT_PTR(value, 3);
	bool valid;
	dst->set_named(index, *value, &valid);
	if (unlikely(!valid)) {
		VM_FAIL("Invalid set index '" + String(index) + "' (on base: '" + _get_var_type(dst) + "') with value of type '" + _get_var_type(value) + "'.");
	}
	ip += 4;
}
	DISPATCH_OPCODE;

OPCODE_GET_NAMED : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(src, 1);
	int indexname = code[ip + 2];
	VM_CHECK(indexname < 0 || indexname >= _global_names_count);
	const StringName &index = _global_names_ptr[indexname];
	GET_VARIANT_PTR(dst, 3);
	bool valid;
	Variant ret = src->get_named(index, &valid);
	if (unlikely(!valid)) {
		if (src->has_method(index)) {
			VM_FAIL("Invalid get index '" + String(index) + "' (on base: '" + _get_var_type(src) + "'). Did you mean '." + String(index) + "()' or funcref(obj, \"" + String(index) + "\") ?");
		}
		VM_FAIL("Invalid get index '" + String(index) + "' (on base: '" + _get_var_type(src) + "').");
	}
	*dst = std::move(ret);
	ip += 4;
}
	DISPATCH_OPCODE;

OPCODE_SET_MEMBER : {
	CHECK_SPACE(3);
	int indexname = code[ip + 1];
	VM_CHECK(indexname < 0 || indexname >= _global_names_count);
	const StringName &index = _global_names_ptr[indexname];
	GET_VARIANT_PTR(src, 2);
	if (unlikely(!instance)) {
		VM_FAIL("Cannot access member without instance.");
	}
	bool valid;
	if (!ClassDB::set_property(instance->owner, index, *src, &valid)) {
		VM_FAIL("Internal error setting property: " + String(index));
	}
	if (!valid) {
		VM_FAIL("Error setting property '" + String(index) + "' with value of type " + Variant::get_type_name(src->get_type()) + ".");
	}
	ip += 3;
}
	DISPATCH_OPCODE;

OPCODE_GET_MEMBER : {
	CHECK_SPACE(3);
	int indexname = code[ip + 1];
	VM_CHECK(indexname < 0 || indexname >= _global_names_count);
	const StringName &index = _global_names_ptr[indexname];
	GET_VARIANT_PTR(dst, 2);
	if (unlikely(!instance)) {
		VM_FAIL("Cannot access member without instance.");
	}
	if (!ClassDB::get_property(instance->owner, index, *dst)) {
		VM_FAIL("Internal error getting property: " + String(index));
	}
	ip += 3;
}
	DISPATCH_OPCODE;

OPCODE_ASSIGN : {
	CHECK_SPACE(3);
	GET_VARIANT_PTR(dst, 1);
	GET_VARIANT_PTR(src, 2);
	// Numbers and bools by their own payload width: the source is most
	// often a result just written that way, and a whole-payload copy would
	// wait on that narrower store.
	switch (src->get_type()) {
		case Variant::INT: dst->_set_int(src->_get_int_unchecked()); break;
		case Variant::REAL: dst->_set_real(src->_get_real_unchecked()); break;
		case Variant::BOOL: dst->_set_bool(src->_get_bool_unchecked()); break;
		default:
			if (!dst->_assign_plain(*src)) {
				*dst = *src;
			}
	}
	ip += 3;
}
	DISPATCH_OPCODE;

OPCODE_ASSIGN_TRUE : {
	CHECK_SPACE(2);
	GET_VARIANT_PTR(dst, 1);
	dst->_set_bool(true);
	ip += 2;
}
	DISPATCH_OPCODE;

OPCODE_ASSIGN_FALSE : {
	CHECK_SPACE(2);
	GET_VARIANT_PTR(dst, 1);
	dst->_set_bool(false);
	ip += 2;
}
	DISPATCH_OPCODE;

	// --- Constructors ---

OPCODE_CONSTRUCT : {
	CHECK_SPACE(3);
	Variant::Type t = Variant::Type(code[ip + 1]);
	int argc = code[ip + 2];
	DEV_ASSERT(argc >= 0 && argc <= _call_size);
	CHECK_SPACE(argc + 4);
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(v, 3 + i);
		call_args[i] = v;
	}
	GET_VARIANT_PTR(dst, 3 + argc);
	Variant::CallError err;
	*dst = Variant::construct(t, call_args, argc, err);
	if (err.error != Variant::CallError::CALL_OK) {
		VM_FAIL(_get_call_error(err, "'" + Variant::get_type_name(t) + "' constructor", call_args, argc));
	}
	ip += 4 + argc;
}
	DISPATCH_OPCODE;

OPCODE_CONSTRUCT_ARRAY : {
	CHECK_SPACE(2);
	int argc = code[ip + 1];
	DEV_ASSERT(argc >= 0);
	CHECK_SPACE(argc + 3);
	Array array;
	array.resize(argc);
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(v, 2 + i);
		array[i] = *v;
	}
	GET_VARIANT_PTR(dst, 2 + argc);
	*dst = array;
	ip += 3 + argc;
}
	DISPATCH_OPCODE;

OPCODE_CONSTRUCT_DICTIONARY : {
	CHECK_SPACE(2);
	int argc = code[ip + 1];
	DEV_ASSERT(argc >= 0);
	CHECK_SPACE(argc * 2 + 3);
	Dictionary dict;
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(k, 2 + i * 2);
		GET_VARIANT_PTR(v, 3 + i * 2);
		dict[*k] = *v;
	}
	GET_VARIANT_PTR(dst, 2 + argc * 2);
	*dst = dict;
	ip += 3 + argc * 2;
}
	DISPATCH_OPCODE;

	// --- Calls ---

OPCODE_CALL:
OPCODE_CALL_RETURN : {
	CHECK_SPACE(4);
	const bool call_ret = code[ip] == OPCODE_CALL_RETURN;
	int argc = code[ip + 1];
	VM_CHECK(argc < 0);
	DEV_ASSERT(argc <= _call_size);
	CHECK_SPACE(argc + 5);
	GET_VARIANT_PTR(base, 2);
	int nameg = code[ip + 3];
	VM_CHECK(nameg < 0 || nameg >= _global_names_count);
	const StringName &methodname = _global_names_ptr[nameg];
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(v, 4 + i);
		call_args[i] = v;
	}
	Variant::CallError err;
	uint64_t call_start = profiled ? OS::get_singleton()->get_ticks_usec() : 0;
	if (call_ret) {
		GET_VARIANT_PTR(ret, argc + 4);
		base->call_ptr(methodname, call_args, argc, ret, err);
	} else {
		base->call_ptr(methodname, call_args, argc, nullptr, err);
	}
	if (profiled) {
		function_call_time += OS::get_singleton()->get_ticks_usec() - call_start;
	}
	if (unlikely(err.error != Variant::CallError::CALL_OK)) {
		err_text = _get_method_call_error(base, methodname, call_args, argc, err);
		goto vm_error;
	}
	ip += argc + 5;
}
	DISPATCH_OPCODE;

OPCODE_CALL_BUILT_IN : {
	CHECK_SPACE(3);
	ZVScriptFunctions::Function func = ZVScriptFunctions::Function(code[ip + 1]);
	int argc = code[ip + 2];
	VM_CHECK(argc < 0);
	DEV_ASSERT(argc <= _call_size);
	CHECK_SPACE(argc + 4);
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(v, 3 + i);
		call_args[i] = v;
	}
	GET_VARIANT_PTR(dst, 3 + argc);
	Variant::CallError err;
	ZVScriptFunctions::call(func, call_args, argc, *dst, err);
	if (unlikely(err.error != Variant::CallError::CALL_OK)) {
		String methodstr = ZVScriptFunctions::get_func_name(func);
		if (dst->get_type() == Variant::STRING) {
			VM_FAIL("Error calling built-in function '" + methodstr + "': " + String(*dst));
		}
		VM_FAIL(_get_call_error(err, "built-in function '" + methodstr + "'", call_args, argc));
	}
	ip += argc + 4;
}
	DISPATCH_OPCODE;

OPCODE_CALL_SELF : {
	goto vm_error;
}

OPCODE_CALL_SELF_BASE : {
	CHECK_SPACE(3);
	int self_fun = code[ip + 1];
	if (self_fun < 0 || self_fun >= _global_names_count) {
		VM_FAIL("compiler bug, function name not found");
	}
	const StringName &methodname = _global_names_ptr[self_fun];
	int argc = code[ip + 2];
	DEV_ASSERT(argc >= 0 && argc <= _call_size);
	CHECK_SPACE(argc + 4);
	for (int i = 0; i < argc; i++) {
		GET_VARIANT_PTR(v, 3 + i);
		call_args[i] = v;
	}
	GET_VARIANT_PTR(dst, argc + 3);
	Variant::CallError err;
	_call_base(instance, methodname, call_args, argc, *dst, err);
	if (err.error != Variant::CallError::CALL_OK) {
		VM_FAIL(_get_call_error(err, "function '" + String(methodname) + "'", call_args, argc));
	}
	ip += 4 + argc;
}
	DISPATCH_OPCODE;

	// --- Yields ---

OPCODE_YIELD:
OPCODE_YIELD_SIGNAL : {
	const bool on_signal = code[ip] == OPCODE_YIELD_SIGNAL;
	if (on_signal) {
		CHECK_SPACE(4);
	} else {
		CHECK_SPACE(2);
	}
	Ref<ZVScriptFunctionState> gdfs = _make_state(instance, script, self, stack, alloca_size, ip + (on_signal ? 3 : 1), line, defarg);
	retvalue = gdfs;
	if (on_signal) {
		// A failure here still hands the state to the caller.
		GET_VARIANT_PTR(argobj, 1);
		GET_VARIANT_PTR(argname, 2);
		err_text = _connect_yield(gdfs.ptr(), *argobj, *argname);
		if (err_text != "") {
			goto vm_error;
		}
	}
	goto vm_exit;
}

OPCODE_YIELD_RESUME : {
	CHECK_SPACE(2);
	if (!p_state) {
		VM_FAIL("Invalid Resume (bug?)");
	}
	GET_VARIANT_PTR(result, 1);
	*result = p_state->result;
	ip += 2;
}
	DISPATCH_OPCODE;

	// --- Flow ---

OPCODE_JUMP : {
	CHECK_SPACE(2);
	int to = code[ip + 1];
	VM_CHECK(to < 0 || to > _code_size);
	ip = to;
}
	DISPATCH_OPCODE;

OPCODE_JUMP_IF:
OPCODE_JUMP_IF_NOT : {
	CHECK_SPACE(3);
	GET_VARIANT_PTR(test, 1);
	const bool jump_when = code[ip] == OPCODE_JUMP_IF;
	if (_truth(*test) == jump_when) {
		int to = code[ip + 2];
		VM_CHECK(to < 0 || to > _code_size);
		ip = to;
	} else {
		ip += 3;
	}
}
	DISPATCH_OPCODE;

OPCODE_JUMP_TO_DEF_ARGUMENT : {
	CHECK_SPACE(2);
	DEV_ASSERT(_defarg_ptr && defarg >= 0 && defarg <= _defarg_count);
	ip = _defarg_ptr[defarg];
}
	DISPATCH_OPCODE;

OPCODE_RETURN : {
	CHECK_SPACE(2);
	GET_VARIANT_PTR(r, 1);
	retvalue = *r;
	goto vm_exit;
}

OPCODE_ITERATE_BEGIN : {
	CHECK_SPACE(8);
	GET_VARIANT_PTR(counter, 1);
	GET_VARIANT_PTR(container, 2);
	bool valid;
	if (!container->iter_init(*counter, valid)) {
		if (!valid) {
			VM_FAIL("Unable to iterate on object of type  " + Variant::get_type_name(container->get_type()) + "'.");
		}
		int jumpto = code[ip + 3];
		VM_CHECK(jumpto < 0 || jumpto > _code_size);
		ip = jumpto;
	} else {
		GET_VARIANT_PTR(iterator, 4);
		*iterator = container->iter_get(*counter, valid);
		if (!valid) {
			VM_FAIL("Unable to obtain iterator object of type  " + Variant::get_type_name(container->get_type()) + "'.");
		}
		ip += 5;
	}
}
	DISPATCH_OPCODE;

OPCODE_ITERATE : {
	CHECK_SPACE(4);
	GET_VARIANT_PTR(counter, 1);
	GET_VARIANT_PTR(container, 2);
	// A loop over an int, as iter_next and iter_get run it: the counter
	// and the loop variable both become the next position.
	if (container->get_type() == Variant::INT && counter->get_type() == Variant::INT) {
		const int64_t next = int64_t(uint64_t(counter->_get_int_unchecked()) + 1);
		if (next < container->_get_int_unchecked()) {
			GET_VARIANT_PTR(iterator, 4);
			counter->_set_int(next);
			iterator->_set_int(next);
			ip += 5;
		} else {
			int jumpto = code[ip + 3];
			VM_CHECK(jumpto < 0 || jumpto > _code_size);
			ip = jumpto;
		}
		DISPATCH_OPCODE;
	}
	bool valid;
	if (!container->iter_next(*counter, valid)) {
		if (!valid) {
			VM_FAIL("Unable to iterate on object of type  " + Variant::get_type_name(container->get_type()) + "' (type changed since first iteration?).");
		}
		int jumpto = code[ip + 3];
		VM_CHECK(jumpto < 0 || jumpto > _code_size);
		ip = jumpto;
	} else {
		GET_VARIANT_PTR(iterator, 4);
		*iterator = container->iter_get(*counter, valid);
		if (!valid) {
			VM_FAIL("Unable to obtain iterator object of type  " + Variant::get_type_name(container->get_type()) + "' (but was obtained on first iteration?).");
		}
		ip += 5;
	}
}
	DISPATCH_OPCODE;

	// --- Checks and the debugger ---

OPCODE_ASSERT : {
	CHECK_SPACE(2);
	GET_VARIANT_PTR(test, 1);
	if (!_truth(*test)) {
		VM_FAIL("Assertion failed.");
	}
	ip += 2;
}
	DISPATCH_OPCODE;

OPCODE_BREAKPOINT : {
	if (ScriptDebugger::get_singleton()) {
		language->debug_break("Breakpoint Statement", true);
	}
	ip += 1;
}
	DISPATCH_OPCODE;

OPCODE_LINE : {
	CHECK_SPACE(2);
	line = code[ip + 1];
	ip += 2;
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		debug_ip = ip;
		if (debugger->line_reached(line, source)) {
			language->debug_break("Breakpoint", true);
		}
		debugger->line_poll();
	}
}
	DISPATCH_OPCODE;

OPCODE_END : {
	goto vm_exit;
}

#undef DISPATCH_OPCODE
#undef VM_CHECK
#undef CHECK_SPACE
#undef GET_VARIANT_PTR
#undef VM_FAIL

	// --- Exits ---

vm_error:
	if (err_text == "") {
		err_text = "Internal Script Error! - opcode #" + itos(code[ip]) + " (report please).";
	}
	_report_error(instance, script, line, err_text);

vm_exit:
	if (profiled) {
		uint64_t time_taken = OS::get_singleton()->get_ticks_usec() - function_start_time;
		profile.total_time.fetch_add(time_taken, std::memory_order_relaxed);
		profile.self_time.fetch_add(time_taken - function_call_time, std::memory_order_relaxed);
		profile.frame_total_time.fetch_add(time_taken, std::memory_order_relaxed);
		profile.frame_self_time.fetch_add(time_taken - function_call_time, std::memory_order_relaxed);
	}
	if (pushed_level) {
		language->pop_call_level();
	}
	for (int i = 0; i < _stack_size && stack; i++) {
		stack[i].~Variant();
	}
	return retvalue;
}

// --- Slow paths of the instructions ---

String ZVScriptFunction::_get_method_call_error(const Variant *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, Variant::CallError p_err) {
	String methodstr = p_method;
	String basestr = _get_var_type(p_base);
	if (methodstr == "call") {
		if (p_argcount >= 1) {
			methodstr = String(*p_argptrs[0]) + " (via call)";
			// Once "call" has passed the rest on, a refused argument is
			// counted among those of the method it named, not from the name:
			// describe it with that method's arguments.
			if (p_err.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT && p_argptrs[0]->get_type() == Variant::STRING) {
				p_argptrs++;
				p_argcount--;
			}
		}
	} else if (methodstr == "free" && p_err.error == Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND) {
		if (p_base->is_ref()) {
			return "Attempted to free a reference.";
		}
		if (p_base->get_type() == Variant::OBJECT) {
			return "Attempted to free a locked object (calling or emitting).";
		}
	}
	return _get_call_error(p_err, "function '" + methodstr + "' in base '" + basestr + "'", p_argptrs, p_argcount);
}

void ZVScriptFunction::_call_base(ZVScriptInstance *p_instance, const StringName &p_method, const Variant **p_argptrs, int p_argcount, Variant &r_ret, Variant::CallError &r_err) {
	// The bases of the script this function belongs to, whatever the
	// instance's own class is.
	ZVScript *last = _script;
	for (ZVScript *s = _script ? _script->base_ptr : nullptr; s; s = s->base_ptr) {
		last = s;
		Map<StringName, ZVScriptFunction *>::Element *E = s->member_functions.find(p_method);
		if (E) {
			r_ret = E->get()->call(p_instance, p_argptrs, p_argcount, r_err);
			return;
		}
	}
	const bool is_init = p_method == ZVScriptLanguage::get_singleton()->builtin_names.init;
	if (!last || last->native.is_null()) {
		r_err.error = is_init ? Variant::CallError::CALL_OK : Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return;
	}
	if (is_init) {
		return;
	}
	MethodBind *mb = ClassDB::get_method(last->native->get_name(), p_method);
	if (!mb) {
		r_err.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return;
	}
	if (!p_instance || !p_instance->owner) {
		// A static call of a non-static function has no object to call on.
		r_err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return;
	}
	r_ret = mb->call(p_instance->owner, p_argptrs, p_argcount, r_err);
}

String ZVScriptFunction::_connect_yield(ZVScriptFunctionState *p_state, const Variant &p_object, const Variant &p_signal) {
	if (p_object.get_type() != Variant::OBJECT) {
		return "First argument of yield() not of type object.";
	}
	if (p_signal.get_type() != Variant::STRING) {
		return "Second argument of yield() not a string (for signal name).";
	}
	Object *obj = p_object;
	if (!obj) {
		return "First argument of yield() is null.";
	}
	if (!ObjectDB::instance_validate(obj)) {
		return "First argument of yield() is a previously freed instance.";
	}
	String signal = p_signal;
	if (signal.length() == 0) {
		return "Second argument of yield() is an empty string (for signal name).";
	}
	Error err = obj->connect(signal, p_state, "_signal_callback", varray(Ref<ZVScriptFunctionState>(p_state)), Object::CONNECT_ONESHOT);
	if (err != OK) {
		return "Error connecting to signal: " + signal + " during yield().";
	}
	return String();
}

Ref<ZVScriptFunctionState> ZVScriptFunction::_make_state(ZVScriptInstance *p_instance, ZVScript *p_script, const Variant &p_self, Variant *p_stack, uint32_t p_alloca_size, int p_ip, int p_line, int p_defarg) {
	Ref<ZVScriptFunctionState> gdfs = memnew(ZVScriptFunctionState);
	CallState &state = gdfs->state;
	state.stack.resize(p_alloca_size);
	Variant *saved = reinterpret_cast<Variant *>(state.stack.ptrw());
	for (int i = 0; i < _stack_size; i++) {
		memnew_placement(&saved[i], Variant(p_stack[i]));
	}
	state.stack_size = _stack_size;
	state.self = p_self;
	state.alloca_size = p_alloca_size;
	state.script = p_script;
	state.ip = p_ip;
	state.line = p_line;
	state.instance_id = (p_instance && p_instance->get_owner()) ? p_instance->get_owner()->get_instance_id() : 0;
	state.script_id = p_script ? p_script->get_instance_id() : 0;
	state.defarg = p_defarg;
	state.instance = p_instance;

	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	MutexLock lock(lang ? lang->mutex : nullptr);
	gdfs->function = this;
	pending_states.add(&gdfs->pending_link);
	return gdfs;
}

// --- Function states ---

ZVScriptFunctionState::ZVScriptFunctionState() :
		pending_link(this) {
}

ZVScriptFunctionState::~ZVScriptFunctionState() {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	MutexLock lock(lang ? lang->mutex : nullptr);
	if (function) {
		// Never resumed: the saved stack still holds live values.
		function->pending_states.remove(&pending_link);
		Variant *stack = reinterpret_cast<Variant *>(state.stack.ptrw());
		for (int i = 0; i < state.stack_size; i++) {
			stack[i].~Variant();
		}
		function = nullptr;
	}
}

void ZVScriptFunctionState::_bind_methods() {
	ClassDB::bind_method(D_METHOD("resume", "arg"), &ZVScriptFunctionState::resume, DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("is_valid", "extended_check"), &ZVScriptFunctionState::is_valid, DEFVAL(false));
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &ZVScriptFunctionState::_signal_callback, MethodInfo("_signal_callback"));
	ADD_SIGNAL(MethodInfo("completed", PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NIL_IS_ANY)));
}

void ZVScriptFunctionState::_detach() {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	MutexLock lock(lang ? lang->mutex : nullptr);
	if (function && pending_link.in_list()) {
		function->pending_states.remove(&pending_link);
	}
}

void ZVScriptFunctionState::_function_destroyed() {
	function->pending_states.remove(&pending_link);
	Variant *stack = reinterpret_cast<Variant *>(state.stack.ptrw());
	for (int i = 0; i < state.stack_size; i++) {
		stack[i].~Variant();
	}
	state.stack_size = 0;
	function = nullptr;
	function_gone = true;
}

ZVScriptFunctionState::Gone ZVScriptFunctionState::_get_gone() const {
	if (state.instance_id && !ObjectDB::get_instance(state.instance_id)) {
		return GONE_INSTANCE;
	}
	if (function_gone || (state.script_id && !ObjectDB::get_instance(state.script_id))) {
		return GONE_SCRIPT;
	}
	return GONE_NONE;
}

Variant ZVScriptFunctionState::_resume(const Variant &p_value, Variant::CallError &r_err) {
	state.result = p_value;
	ZVScriptFunction *resumed = function;
	// Not pending any more, whatever the call does; it may yield again.
	_detach();
	function = nullptr;
	Variant ret = resumed->call(nullptr, nullptr, 0, r_err, &state);

	bool completed = true;
	ZVScriptFunctionState *next = Object::cast_to<ZVScriptFunctionState>(ret.get_validated_object());
	if (next && next->function == resumed) {
		completed = false;
		next->previous_state = Ref<ZVScriptFunctionState>(this);
	}
	state.result = Variant();

	if (completed) {
		// The pointer form passes a Nil result too.
		const Variant *args[1] = { &ret };
		for (Ref<ZVScriptFunctionState> s = Ref<ZVScriptFunctionState>(this); s.is_valid(); s = s->previous_state) {
			s->emit_signal("completed", args, 1);
		}
	}
	return ret;
}

// Both report the same way; the macros name the caller.
#define CHECK_STATE_ALIVE()                                                \
	switch (_get_gone()) {                                                 \
		case GONE_INSTANCE:                                                \
			ERR_EXPLAIN("Resumed after yield, but class instance is gone"); \
			ERR_FAIL_V(Variant());                                         \
		case GONE_SCRIPT:                                                  \
			ERR_EXPLAIN("Resumed after yield, but script is gone");        \
			ERR_FAIL_V(Variant());                                         \
		case GONE_NONE:                                                    \
			break;                                                         \
	}

Variant ZVScriptFunctionState::resume(const Variant &p_arg) {
	if (!function_gone) {
		ERR_FAIL_COND_V(!function, Variant());
	}
	CHECK_STATE_ALIVE();
	Variant::CallError err;
	return _resume(p_arg, err);
}

bool ZVScriptFunctionState::is_valid(bool p_extended_check) const {
	if (!function) {
		return false;
	}
	if (p_extended_check) {
		if (state.instance_id && !ObjectDB::get_instance(state.instance_id)) {
			return false;
		}
		if (state.script_id && !ObjectDB::get_instance(state.script_id)) {
			return false;
		}
	}
	return true;
}

Variant ZVScriptFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	CHECK_STATE_ALIVE();
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(!function, Variant());
	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return Variant();
	}
	Variant arg;
	if (p_argcount == 2) {
		arg = *p_args[0];
	} else if (p_argcount > 2) {
		Array extra;
		for (int i = 0; i < p_argcount - 1; i++) {
			extra.push_back(*p_args[i]);
		}
		arg = extra;
	}
	ZVScriptFunctionState *bound = Object::cast_to<ZVScriptFunctionState>(p_args[p_argcount - 1]->get_validated_object());
	if (!bound) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argcount - 1;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	// Held while the call runs: the one-shot connection that bound it is
	// gone by now, and with it maybe the last other reference.
	Ref<ZVScriptFunctionState> hold(bound);
	return _resume(arg, r_error);
}

#undef CHECK_STATE_ALIVE
