#ifndef ZVSCRIPT_COMPILER_H
#define ZVSCRIPT_COMPILER_H

// ZVScriptCompiler turns the parse tree of one script file into the
// bytecode functions of its ZVScript records.
//
//   zvscript_compiler.cpp             code-generation state, errors and
//                                     whole functions
//   zvscript_compiler_expression.cpp  expressions and assignments
//   zvscript_compiler_block.cpp       statements and blocks
//
// Every operation that compiles an expression returns the address word at
// which its value can be read (type << ADDR_BITS | index), or -1 on
// failure; statements and functions return an Error. The first compile
// error is kept with its position; later ones are dropped.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_parser.h"

class ZVScript;
class ZVScriptNativeClass;

class ZVScriptCompiler {
public:
	// The state of one function's compilation.
	struct CodeGen {
		ZVScript *script = nullptr;
		const ZVScriptParser::ClassNode *class_node = nullptr;
		// Null for the implicit initializer and ready functions.
		const ZVScriptParser::FunctionNode *function_node = nullptr;
		// Decided once when the function's compilation starts.
		bool record_stack_debug = false;

		List<Map<StringName, int>> saved_scopes;
		Map<StringName, int> stack_identifiers;
		List<ZVScriptFunction::StackDebug> stack_debug;
		List<Map<StringName, int>> saved_block_scopes;
		Map<StringName, int> block_identifiers;

		// Type-strict: 1 and 1.0 are two entries.
		HashMap<Variant, int, VariantHasher, VariantComparator> constant_map;
		Map<StringName, int> name_map;

		Vector<int> opcodes;
		int current_line = 0;
		int stack_max = 0;
		int call_max = 0;

		// Index of the name in the function's name table, added on first use.
		int get_name_map_pos(const StringName &p_identifier);
		// Index of the value in the constant pool, added on first use.
		int get_constant_pos(const Variant &p_constant);

		void add_stack_identifier(const StringName &p_id, int p_stackpos);
		void push_stack_identifiers();
		void pop_stack_identifiers();

		// Level p_level is in use: the function needs at least p_level + 1 slots.
		void alloc_stack(int p_level) {
			if (p_level >= stack_max) {
				stack_max = p_level + 1;
			}
		}
		void alloc_call(int p_params) {
			if (p_params >= call_max) {
				call_max = p_params;
			}
		}
	};

	// The script's resource path; every compiled function takes it as its
	// source.
	StringName source;

	// Compiles the parser's tree into p_script; with p_keep_state, inner
	// classes keep their objects and live instances are laid out again.
	Error compile(const ZVScriptParser *p_parser, ZVScript *p_script, bool p_keep_state = false);

	String get_error() const { return error; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }

	// --- Steps of class compilation ---
	// They are public so that class compilation and the tests can drive a
	// single function, block or expression on a hand-filled script.

	// One class of the tree (p_owner: its enclosing script, or null).
	Error _parse_class(ZVScript *p_script, ZVScript *p_owner, const ZVScriptParser::ClassNode *p_class, bool p_keep_state);

	// Records the first error; a null node gives line 0, column 0.
	void _set_error(const String &p_error, const ZVScriptParser::Node *p_node);

	// True when p_name is a property of the engine class at the root of the
	// script's chain; reports "!nc" when the chain has no engine class.
	static bool _is_class_member_property(ZVScript *p_script, const StringName &p_name);
	// Only for ordinary (non-static) functions, and never for a local.
	static bool _is_class_member_property(CodeGen &codegen, const StringName &p_name);

	// Both emit the operator without its destination word.
	bool _create_unary_operator(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, Variant::Operator op, int p_stack_level);
	bool _create_binary_operator(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, Variant::Operator op, int p_stack_level, bool p_initializer = false);

	// p_root: the value is dropped (an expression statement).
	// p_initializer: the target or plain value of a member's initial-value
	// assignment, which skips locals.
	int _parse_expression(CodeGen &codegen, const ZVScriptParser::Node *p_expression, int p_stack_level, bool p_root = false, bool p_initializer = false);
	int _parse_assign_right_expression(CodeGen &codegen, const ZVScriptParser::OperatorNode *p_expression, int p_stack_level);

	// A negative address means there is no enclosing loop.
	Error _parse_block(CodeGen &codegen, const ZVScriptParser::BlockNode *p_block, int p_stack_level = 0, int p_break_addr = -1, int p_continue_addr = -1);

	// Compiles one function (null: the implicit _init, or the implicit
	// _ready with p_for_ready) and stores it in the script, replacing a
	// function of the same name, only when all of it compiled.
	Error _parse_function(ZVScript *p_script, const ZVScriptParser::ClassNode *p_class, const ZVScriptParser::FunctionNode *p_func, bool p_for_ready = false);

	ZVScriptCompiler() {}
	ZVScriptCompiler(const ZVScriptCompiler &) = delete;
	ZVScriptCompiler &operator=(const ZVScriptCompiler &) = delete;

private:
	const ZVScriptParser *parser = nullptr;
	int error_line = -1;
	int error_column = -1;
	String error;

	// Sets p_script's base or native class; r_native is the engine class
	// this class names directly, if any.
	Error _resolve_base(ZVScript *p_script, ZVScript *p_owner, const ZVScriptParser::ClassNode *p_class, Ref<ZVScriptNativeClass> &r_native);

	static int _addr(int p_type, int p_index) { return (p_type << ZVScriptFunction::ADDR_BITS) | p_index; }
	// A bit test on the type field, not a type comparison: true for class,
	// class constant, local constant, stack, stack variable and global, so
	// constants and named locals also move the next operand up a level.
	static bool _raises_level(int p_addr) { return p_addr & (ZVScriptFunction::ADDR_TYPE_STACK << ZVScriptFunction::ADDR_BITS); }

	// Compiles operands one after another at moving levels (the stack bit
	// test), appending their addresses; p_from is the first operand index.
	bool _parse_operands(CodeGen &codegen, const Vector<ZVScriptParser::Node *> &p_args, int p_from, int p_stack_level, Vector<int> &r_addrs);
	// These two leave the destination word to _parse_operator and return 0,
	// or -1 on failure; a read of a member without a getter through self
	// returns the member's address and emits nothing.
	int _parse_call(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level, bool p_root);
	int _parse_index(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level);
	int _parse_identifier(CodeGen &codegen, const ZVScriptParser::IdentifierNode *p_node, int p_stack_level, bool p_initializer);
	int _parse_short_circuit(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level);
	int _parse_ternary(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level);
	int _parse_operator(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level, bool p_root, bool p_initializer);
	int _parse_assignment(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level);
	int _parse_chain_assignment(CodeGen &codegen, const ZVScriptParser::OperatorNode *on, int p_stack_level);
	// Reads each container of the chain into a temporary and records the
	// store that writes it back.
	bool _parse_chain_steps(CodeGen &codegen, const Vector<const ZVScriptParser::OperatorNode *> &p_chain, int &r_prev, int &r_level, Vector<int> &r_setchain);

	Error _parse_control_flow(CodeGen &codegen, const ZVScriptParser::ControlFlowNode *cf, int &r_stack_level, int p_break_addr, int p_continue_addr);
	Error _parse_if(CodeGen &codegen, const ZVScriptParser::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr);
	Error _parse_while(CodeGen &codegen, const ZVScriptParser::ControlFlowNode *cf, int p_stack_level);
	Error _parse_for(CodeGen &codegen, const ZVScriptParser::ControlFlowNode *cf, int p_stack_level);
	Error _parse_match(CodeGen &codegen, const ZVScriptParser::ControlFlowNode *cf, int &r_stack_level, int p_break_addr);

	// The member initial values of an initializer (after the base script's
	// initializer for the implicit one) and the ready-time values of a
	// ready function.
	Error _parse_class_code(CodeGen &codegen, bool p_initializer, bool p_ready, int p_stack_level);
	// JUMP_TO_DEF_ARGUMENT, the default assignments, and their entry points.
	Error _parse_default_arguments(CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, int p_stack_level, Vector<int> &r_defarg_addr);
	// "path::line::Class.name" for the profiler.
	static String _make_signature(const CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, const StringName &p_name);
	void _fill_function(ZVScriptFunction *p_function, CodeGen &codegen, const ZVScriptParser::FunctionNode *p_func, const StringName &p_name, const Vector<int> &p_defargs);
};

#endif // ZVSCRIPT_COMPILER_H
