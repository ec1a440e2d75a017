#ifndef ZVSCRIPT_FUNCTION_H
#define ZVSCRIPT_FUNCTION_H

// One compiled script function: its code words, tables and working-area
// sizes, the virtual machine that runs it, and the state a yield leaves
// behind.

#include "core/list.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/self_list.h"
#include "core/string_db.h"
#include "core/variant.h"

#include <atomic>

class ZVScript;
class ZVScriptInstance;
class ZVScriptFunctionState;

class ZVScriptFunction {
public:
	// The operand word that names a value: the type in the bits from
	// ADDR_BITS up (read with an arithmetic shift), the index below.
	enum Address {
		ADDR_BITS = 24,
		ADDR_MASK = (1 << ADDR_BITS) - 1,
		ADDR_TYPE_MASK = ~ADDR_MASK,
		ADDR_TYPE_SELF = 0,
		ADDR_TYPE_CLASS = 1,
		ADDR_TYPE_MEMBER = 2,
		ADDR_TYPE_CLASS_CONSTANT = 3,
		ADDR_TYPE_LOCAL_CONSTANT = 4,
		ADDR_TYPE_STACK = 5,
		ADDR_TYPE_STACK_VARIABLE = 6,
		ADDR_TYPE_GLOBAL = 7,
		ADDR_TYPE_NIL = 8,
	};

	// The numbers are the opcode words: never reorder.
	enum Opcode {
		OPCODE_OPERATOR,
		OPCODE_EXTENDS_TEST,
		OPCODE_SET,
		OPCODE_GET,
		OPCODE_SET_NAMED,
		OPCODE_GET_NAMED,
		OPCODE_SET_MEMBER,
		OPCODE_GET_MEMBER,
		OPCODE_ASSIGN,
		OPCODE_ASSIGN_TRUE,
		OPCODE_ASSIGN_FALSE,
		OPCODE_CONSTRUCT,
		OPCODE_CONSTRUCT_ARRAY,
		OPCODE_CONSTRUCT_DICTIONARY,
		OPCODE_CALL,
		OPCODE_CALL_RETURN,
		OPCODE_CALL_BUILT_IN,
		OPCODE_CALL_SELF,
		OPCODE_CALL_SELF_BASE,
		OPCODE_YIELD,
		OPCODE_YIELD_SIGNAL,
		OPCODE_YIELD_RESUME,
		OPCODE_JUMP,
		OPCODE_JUMP_IF,
		OPCODE_JUMP_IF_NOT,
		OPCODE_JUMP_TO_DEF_ARGUMENT,
		OPCODE_RETURN,
		OPCODE_ITERATE_BEGIN,
		OPCODE_ITERATE,
		OPCODE_ASSERT,
		OPCODE_BREAKPOINT,
		OPCODE_LINE,
		OPCODE_END,
		OPCODE_MAX
	};

	// A local variable entering (added) or leaving scope at a line.
	struct StackDebug {
		int line = 0;
		int pos = 0;
		bool added = false;
		StringName identifier;
	};

	// Microsecond figures of OS::get_ticks_usec. Calls on any thread add to
	// them without a lock, so each counter is a relaxed atomic.
	struct Profile {
		StringName signature;
		std::atomic<uint64_t> call_count{ 0 };
		std::atomic<uint64_t> self_time{ 0 };
		std::atomic<uint64_t> total_time{ 0 };
		std::atomic<uint64_t> frame_call_count{ 0 };
		std::atomic<uint64_t> frame_self_time{ 0 };
		std::atomic<uint64_t> frame_total_time{ 0 };
		std::atomic<uint64_t> last_frame_call_count{ 0 };
		std::atomic<uint64_t> last_frame_self_time{ 0 };
		std::atomic<uint64_t> last_frame_total_time{ 0 };
	};

	// A suspended call. The buffer holds live Variants, so the record is
	// never copied; it lives inside its ZVScriptFunctionState.
	struct CallState {
		ObjectID instance_id = 0;
		ObjectID script_id = 0;
		ZVScriptInstance *instance = nullptr;
		// stack_size Variants, then the argument pointers: alloca_size bytes.
		Vector<uint8_t> stack;
		int stack_size = 0;
		Variant self;
		uint32_t alloca_size = 0;
		ZVScript *script = nullptr;
		int ip = 0;
		int line = 0;
		int defarg = 0;
		Variant result;

		CallState() {}
		CallState(const CallState &) = delete;
		CallState &operator=(const CallState &) = delete;
	};

	// --- The record, filled by the compiler ---

	StringName source;
	Variant nil;
	Variant *_constant_ptr = nullptr;
	int _constant_count = 0;
	const StringName *_global_names_ptr = nullptr;
	int _global_names_count = 0;
	const int *_defarg_ptr = nullptr;
	int _defarg_count = 0;
	const int *_code_ptr = nullptr;
	int _code_size = 0;
	int _argument_count = 0;
	int _stack_size = 0;
	int _call_size = 0;
	int _initial_line = 0;
	bool _static = false;
	ScriptInstance::RPCMode rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
	ZVScript *_script = nullptr;
	StringName name;
	Vector<Variant> constants;
	Vector<StringName> global_names;
	Vector<int> default_arguments;
	Vector<int> code;
	List<StackDebug> stack_debug;
	SelfList<ZVScriptFunction> function_list;
	CharString debug_name;
	const char *debug_name_ptr = nullptr;
	Profile profile;

	// States that yielded in this function and were not resumed yet, under
	// the language's mutex; the destructor tells them the code is gone.
	SelfList<ZVScriptFunctionState>::List pending_states;

	// --- Queries ---

	// The locals live at p_line, each identifier once with its innermost
	// slot, in the order the identifiers (re-)entered scope.
	void debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const;

	const int *get_code() const { return _code_ptr; }
	int get_code_size() const { return _code_size; }
	int get_max_stack_size() const { return _stack_size; }
	StringName get_name() const { return name; }
	StringName get_source() const { return source; }
	ZVScript *get_script() const { return _script; }
	bool is_static() const { return _static; }
	ScriptInstance::RPCMode get_rpc_mode() const { return rpc_mode; }
	int get_default_argument_count() const { return default_arguments.size(); }

	// Out of range: an index error, and "<errconst>", "<errgname>" or -1.
	Variant get_constant(int p_idx) const;
	StringName get_global_name(int p_idx) const;
	int get_default_argument_addr(int p_idx) const;

	// The Variant an address word names, or null (reported on the spot).
	// r_error is written only for a self or member address without an
	// instance.
	Variant *_get_variant(int p_address, ZVScriptInstance *p_instance, ZVScript *p_script, Variant &p_self, Variant *p_stack, String &r_error);

	// Runs the function. With p_state set, continues that suspended call
	// instead and ignores the instance and arguments. r_err reports only
	// refused arguments; errors in the code are printed and end the call.
	Variant call(ZVScriptInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state = nullptr);

	ZVScriptFunction();
	~ZVScriptFunction();
	ZVScriptFunction(const ZVScriptFunction &) = delete;
	ZVScriptFunction &operator=(const ZVScriptFunction &) = delete;

	// Script calls running on the calling thread, resumed ones included.
	static int get_thread_call_depth();

private:
	friend class ZVScriptFunctionState;

	// The error exit's report: the debugger's break, else a script error
	// naming the function, file and line.
	void _report_error(ZVScriptInstance *p_instance, ZVScript *p_script, int p_line, const String &p_text) const;
	// The text of a failed call of p_where.
	static String _get_call_error(const Variant::CallError &p_err, const String &p_where, const Variant **p_argptrs, int p_argcount);
	// The text of a failed OPCODE_CALL, with its special cases.
	static String _get_method_call_error(const Variant *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, Variant::CallError p_err);
	// OPCODE_CALL_SELF_BASE: the function of the bases of _script, else the
	// engine class's method.
	void _call_base(ZVScriptInstance *p_instance, const StringName &p_method, const Variant **p_argptrs, int p_argcount, Variant &r_ret, Variant::CallError &r_err);
	// Connects the state to the signal of a yield; the error text, or "".
	static String _connect_yield(ZVScriptFunctionState *p_state, const Variant &p_object, const Variant &p_signal);
	// A suspended copy of the running call, linked as pending.
	Ref<ZVScriptFunctionState> _make_state(ZVScriptInstance *p_instance, ZVScript *p_script, const Variant &p_self, Variant *p_stack, uint32_t p_alloca_size, int p_ip, int p_line, int p_defarg);
};

// The suspended call a yield hands to its caller: resume it, or let the
// signal it waits for resume it.
class ZVScriptFunctionState : public Reference {
	ZVCLASS(ZVScriptFunctionState, Reference);

	friend class ZVScriptFunction;

	ZVScriptFunction *function = nullptr;
	ZVScriptFunction::CallState state;
	Ref<ZVScriptFunctionState> previous_state;

	// Link in the function's pending_states while function is set.
	SelfList<ZVScriptFunctionState> pending_link;
	// The function was destroyed while this state was pending.
	bool function_gone = false;

	enum Gone {
		GONE_NONE,
		GONE_INSTANCE, // the owner of the call's instance was freed
		GONE_SCRIPT, // the script object or the function's code is gone
	};
	Gone _get_gone() const;
	Variant _resume(const Variant &p_value, Variant::CallError &r_err);
	// Stops pending: unlinks from the function (under the language mutex).
	void _detach();
	// Told by the dying function, under the language mutex: drops the
	// saved stack and remembers that the code is gone.
	void _function_destroyed();

protected:
	static void _bind_methods();

public:
	// Continues the call with p_arg as the yield's value.
	Variant resume(const Variant &p_arg = Variant());
	// False once resumed; with p_extended_check also when the instance's
	// owner or the script is gone.
	bool is_valid(bool p_extended_check = false) const;
	// The one-shot target of a yield on a signal; the last argument is this
	// state.
	Variant _signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// The suspended function, or null once resumed.
	ZVScriptFunction *get_function() const { return function; }
	const ZVScriptFunction::CallState &get_call_state() const { return state; }
	Ref<ZVScriptFunctionState> get_previous_state() const { return previous_state; }

	ZVScriptFunctionState();
	~ZVScriptFunctionState();
};

#endif // ZVSCRIPT_FUNCTION_H
