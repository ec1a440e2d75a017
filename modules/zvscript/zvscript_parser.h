#ifndef ZVSCRIPT_PARSER_H
#define ZVSCRIPT_PARSER_H

// ZVScriptParser turns one script (source text or a compiled token buffer)
// into the parse tree the script compiler walks.
//
// Contents
//   Node classes ........ the tree: a ClassNode root with members, constants,
//                         signals, functions and inner classes; blocks of
//                         statements; expression nodes; match records.
//   ZVScriptParser ...... entry points, error record, completion state.
//   Implementation files
//     zvscript_parser.cpp             node allocation and the driver
//     zvscript_parser_expression.cpp  expressions and constant folding
//     zvscript_parser_block.cpp       statements, blocks and match
//     zvscript_parser_class.cpp       classes, members, export hints,
//                                     functions, signals, constants, enums
//
// The parser owns every node it allocates and frees them all at its next
// parse or its destruction; nodes point at each other without owning, and a
// node may be reachable from several places. One parser per caller and
// thread.

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/script_language.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/zvscript/zvscript_functions.h"
#include "modules/zvscript/zvscript_tokenizer.h"

class ZVScriptParser {
public:
	// Bounds how deep the grammar recurses (nested brackets, calls, blocks,
	// classes, patterns, elif chains) and how tall an expression or a lowered
	// match condition may grow, so that parsing, folding and the compiler's
	// walk fit a loader thread's 256 KiB stack even under sanitizers.
	enum {
		MAX_DEPTH = 64,
		MAX_HEIGHT = 128
	};

	struct ClassNode;
	struct FunctionNode;
	struct BlockNode;
	struct MatchNode;

	struct Node {
		enum Type {
			TYPE_CLASS,
			TYPE_FUNCTION,
			TYPE_BUILT_IN_FUNCTION,
			TYPE_BLOCK,
			TYPE_IDENTIFIER,
			TYPE_TYPE,
			TYPE_CONSTANT,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_LOCAL_VAR,
			TYPE_ASSERT,
			TYPE_BREAKPOINT,
			TYPE_NEWLINE,
		};

		Node *next = nullptr;
		int line = 0;
		int column = 0;
		Type type = TYPE_NEWLINE;

		virtual ~Node() {}
	};

	struct ClassNode : public Node {
		struct Member {
			PropertyInfo export_info;
			StringName identifier;
			StringName setter;
			StringName getter;
			int line = 0;
			Node *expression = nullptr;
			ScriptInstance::RPCMode rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
		};
		struct Constant {
			StringName identifier;
			Node *expression = nullptr;
		};
		struct Signal {
			StringName name;
			Vector<StringName> arguments;
		};

		bool tool = false;
		StringName name;
		bool extends_used = false;
		StringName extends_file;
		Vector<StringName> extends_class;
		Vector<ClassNode *> subclasses;
		Vector<Member> variables;
		Vector<Constant> constant_expressions;
		Vector<FunctionNode *> functions;
		Vector<FunctionNode *> static_functions;
		Vector<Signal> signals;
		BlockNode *initializer = nullptr;
		BlockNode *ready = nullptr;
		ClassNode *owner = nullptr;
		int end_line = -1;

		ClassNode() { type = TYPE_CLASS; }
	};

	struct FunctionNode : public Node {
		bool is_static = false;
		ScriptInstance::RPCMode rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
		StringName name;
		Vector<StringName> arguments;
		Vector<Node *> default_values;
		BlockNode *body = nullptr;

		FunctionNode() { type = TYPE_FUNCTION; }
	};

	struct BlockNode : public Node {
		ClassNode *parent_class = nullptr;
		BlockNode *parent_block = nullptr;
		List<Node *> statements;
		Vector<StringName> block_variables;
		Vector<int> variable_lines;
		Node *if_condition = nullptr;
		List<BlockNode *> nested_blocks;
		int end_line = -1;

		BlockNode() { type = TYPE_BLOCK; }
	};

	struct TypeNode : public Node {
		Variant::Type vtype = Variant::NIL;
		TypeNode() { type = TYPE_TYPE; }
	};

	struct BuiltInFunctionNode : public Node {
		ZVScriptFunctions::Function function = ZVScriptFunctions::FUNC_MAX;
		BuiltInFunctionNode() { type = TYPE_BUILT_IN_FUNCTION; }
	};

	struct IdentifierNode : public Node {
		StringName name;
		IdentifierNode() { type = TYPE_IDENTIFIER; }
	};

	struct ConstantNode : public Node {
		Variant value;
		ConstantNode() { type = TYPE_CONSTANT; }
	};

	struct ArrayNode : public Node {
		Vector<Node *> elements;
		ArrayNode() { type = TYPE_ARRAY; }
	};

	struct DictionaryNode : public Node {
		struct Pair {
			Node *key = nullptr;
			Node *value = nullptr;
		};
		Vector<Pair> elements;
		DictionaryNode() { type = TYPE_DICTIONARY; }
	};

	struct SelfNode : public Node {
		SelfNode() { type = TYPE_SELF; }
	};

	struct OperatorNode : public Node {
		enum Operator {
			OP_CALL,
			OP_PARENT_CALL,
			OP_YIELD,
			OP_IS,
			OP_INDEX,
			OP_INDEX_NAMED,
			OP_NEG,
			OP_POS,
			OP_NOT,
			OP_BIT_INVERT,
			OP_PREINC, // 10-13 reserved, never produced
			OP_PREDEC,
			OP_INC,
			OP_DEC,
			OP_IN,
			OP_EQUAL,
			OP_NOT_EQUAL,
			OP_LESS,
			OP_LESS_EQUAL,
			OP_GREATER,
			OP_GREATER_EQUAL,
			OP_AND,
			OP_OR,
			OP_ADD,
			OP_SUB,
			OP_MUL,
			OP_DIV,
			OP_MOD,
			OP_SHIFT_LEFT,
			OP_SHIFT_RIGHT,
			OP_INIT_ASSIGN,
			OP_ASSIGN,
			OP_ASSIGN_ADD,
			OP_ASSIGN_SUB,
			OP_ASSIGN_MUL,
			OP_ASSIGN_DIV,
			OP_ASSIGN_MOD,
			OP_ASSIGN_SHIFT_LEFT,
			OP_ASSIGN_SHIFT_RIGHT,
			OP_ASSIGN_BIT_AND,
			OP_ASSIGN_BIT_OR,
			OP_ASSIGN_BIT_XOR,
			OP_BIT_AND,
			OP_BIT_OR,
			OP_BIT_XOR,
			OP_TERNARY_IF,
			OP_TERNARY_ELSE, // only in the working list while parsing
		};

		Operator op = OP_CALL;
		Vector<Node *> arguments;
		OperatorNode() { type = TYPE_OPERATOR; }
	};

	struct PatternNode : public Node {
		enum PatternType {
			PT_CONSTANT,
			PT_BIND,
			PT_DICTIONARY,
			PT_ARRAY,
			PT_IGNORE_REST,
			PT_WILDCARD
		};

		PatternType pt_type = PT_CONSTANT;
		Node *constant = nullptr;
		StringName bind;
		Map<ConstantNode *, PatternNode *> dictionary;
		Vector<PatternNode *> array;
	};

	struct PatternBranchNode : public Node {
		Vector<PatternNode *> patterns;
		BlockNode *body = nullptr;
	};

	struct MatchNode : public Node {
		struct CompiledPatternBranch {
			Node *compiled_pattern = nullptr;
			BlockNode *body = nullptr;
		};

		Node *val_to_match = nullptr;
		Vector<PatternBranchNode *> branches;
		Vector<CompiledPatternBranch> compiled_pattern_branches;
	};

	struct ControlFlowNode : public Node {
		enum CFType {
			CF_IF,
			CF_FOR,
			CF_WHILE,
			CF_SWITCH, // reserved, never produced
			CF_BREAK,
			CF_CONTINUE,
			CF_RETURN,
			CF_MATCH
		};

		CFType cf_type = CF_IF;
		Vector<Node *> arguments;
		BlockNode *body = nullptr;
		BlockNode *body_else = nullptr;
		MatchNode *match = nullptr;

		ControlFlowNode() { type = TYPE_CONTROL_FLOW; }
	};

	struct LocalVarNode : public Node {
		StringName name;
		Node *assign = nullptr;
		LocalVarNode() { type = TYPE_LOCAL_VAR; }
	};

	struct AssertNode : public Node {
		Node *condition = nullptr;
		AssertNode() { type = TYPE_ASSERT; }
	};

	struct BreakpointNode : public Node {
		BreakpointNode() { type = TYPE_BREAKPOINT; }
	};

	struct NewLineNode : public Node {
		NewLineNode() { type = TYPE_NEWLINE; }
	};

	// One entry of the flat list an expression is collected into.
	struct Expression {
		bool is_op = false;
		OperatorNode::Operator op = OperatorNode::OP_CALL;
		Node *node = nullptr;
	};

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_BUILT_IN_TYPE_CONSTANT,
		COMPLETION_GET_NODE,
		COMPLETION_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_PARENT_FUNCTION,
		COMPLETION_METHOD,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_RESOURCE_PATH,
		COMPLETION_INDEX,
		COMPLETION_VIRTUAL_FUNC,
		COMPLETION_YIELD,
		COMPLETION_ASSIGN,
	};

	// Parses source text. p_base_path resolves relative preload paths;
	// preloading p_self_path is refused. With p_just_validate preload only
	// checks that the file exists. ERR_PARSE_ERROR exactly when an error
	// was recorded.
	Error parse(const String &p_code, const String &p_base_path = "", bool p_just_validate = false, const String &p_self_path = "", bool p_for_completion = false);
	// Parses a compiled token buffer; a buffer that does not load is a
	// parse error.
	Error parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path = "", const String &p_self_path = "");

	// The root; null before the first parse. Valid until the next parse.
	const ClassNode *get_parse_tree() const { return root && root->type == Node::TYPE_CLASS ? static_cast<const ClassNode *>(root) : nullptr; }
	// "" and 0, 0 when no error was recorded.
	String get_error() const { return error; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }
	bool is_tool_script() const;

	// Frees every node and resets the error and completion records.
	void clear();

	CompletionType get_completion_type() const { return completion_type; }
	StringName get_completion_cursor() const { return completion_cursor; }
	int get_completion_line() const { return completion_line; }
	Variant::Type get_completion_built_in_constant() const { return completion_built_in_constant; }
	Node *get_completion_node() const { return completion_node; }
	BlockNode *get_completion_block() const { return completion_block; }
	ClassNode *get_completion_class() const { return completion_class; }
	FunctionNode *get_completion_function() const { return completion_function; }
	int get_completion_argument_index() const { return completion_argument_index; }
	bool get_completion_identifier_is_function() const { return completion_identifier_is_function; }

	ZVScriptParser();
	~ZVScriptParser();
	ZVScriptParser(const ZVScriptParser &) = delete;
	ZVScriptParser &operator=(const ZVScriptParser &) = delete;

private:
	ZVScriptTokenizer *tokenizer = nullptr;
	Node *root = nullptr;
	Node *newest_node = nullptr;
	bool validate_only = false;
	bool for_completion = false;
	int paren_depth = 0;
	int depth = 0; // recursion depth of the grammar operations

	bool error_set = false;
	String error;
	int error_line = 0;
	int error_column = 0;
	int pending_newline_line = -1;
	List<int> indent_stack;

	String base_path;
	String self_path;

	ClassNode *current_class = nullptr;
	FunctionNode *current_function = nullptr;
	BlockNode *current_block = nullptr;

	CompletionType completion_type = COMPLETION_NONE;
	StringName completion_cursor;
	Variant::Type completion_built_in_constant = Variant::NIL;
	Node *completion_node = nullptr;
	ClassNode *completion_class = nullptr;
	FunctionNode *completion_function = nullptr;
	BlockNode *completion_block = nullptr;
	int completion_line = 0;
	int completion_argument_index = 0;
	bool completion_found = false;
	bool completion_identifier_is_function = false;

	PropertyInfo pending_export;
	ScriptInstance::RPCMode pending_rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
	// A type-less `export` clause waits for its `var` behind `onready` or a
	// remote-call keyword.
	bool typeless_export_pending = false;

	// Raises `depth` for one grammar operation; refuses past MAX_DEPTH.
	struct DepthGuard {
		ZVScriptParser *parser;
		bool ok;
		explicit DepthGuard(ZVScriptParser *p_parser) :
				parser(p_parser), ok(p_parser->_enter_depth()) {}
		~DepthGuard() { parser->depth--; }
	};

	template <class T>
	T *alloc_node();
	// The nodes that a few places create by hand: same steps as alloc_node.
	void _link_node(Node *p_node);

	Error _parse(const String &p_base_path);
	void _set_error(const String &p_error, int p_line = -1, int p_column = -1);
	bool _enter_depth();
	bool _check_height(const Node *p_node);
	bool _end_statement();
	bool _parse_newline();
	bool _enter_indent_block(BlockNode *p_block = nullptr);
	bool _get_completable_identifier(CompletionType p_type, StringName &r_identifier);
	void _make_completable_call(int p_arg);
	// Records a completion context at the cursor (not consumed).
	void _set_completion(CompletionType p_type);
	bool _recover_from_completion();

	// Expressions.
	Node *_parse_expression(Node *p_parent, bool p_static, bool p_allow_assign = false, bool p_parsing_constant = false);
	Node *_parse_and_reduce_expression(Node *p_parent, bool p_static, bool p_reduce_const = false, bool p_allow_assign = false);
	bool _parse_arguments(Node *p_parent, Vector<Node *> &p_args, bool p_static, bool p_can_codecomplete = false);
	Node *_parse_operand(Node *p_parent, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_resolve_constant(const StringName &p_name);
	Node *_parse_node_path();
	Node *_parse_preload(Node *p_parent, bool p_static);
	Node *_parse_yield(Node *p_parent, bool p_static);
	Node *_parse_call(bool p_static, bool p_parsing_constant);
	Node *_parse_array_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_dictionary_literal(bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_parse_postfix(Node *p_expr, bool p_static, bool p_allow_assign, bool p_parsing_constant);
	Node *_build_expression_tree(Vector<Expression> &r_list, int p_line);
	Node *_reduce_expression(Node *p_node, bool p_to_const);
	Node *_reduce_call(OperatorNode *p_op);
	// The non-recursive steps of _reduce_expression, kept out of its frame.
	Node *_fold_literal(Node *p_node);
	Node *_fold_operator(OperatorNode *p_op, bool p_all_constants);

	// Statements, blocks and match.
	void _parse_block(BlockNode *p_block, bool p_static);
	void _parse_local_var(BlockNode *p_block, bool p_static);
	void _parse_if(BlockNode *p_block, bool p_static, int p_indent_level);
	void _parse_for(BlockNode *p_block, bool p_static);
	bool _parse_nested_body(BlockNode *p_parent, BlockNode *p_body, bool p_static);
	BlockNode *_new_nested_block(BlockNode *p_parent);
	void _parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static);
	PatternNode *_parse_pattern(bool p_static);
	// Both kinds keep the rest marker in the pattern's array.
	bool _parse_rest_pattern(PatternNode *p_pattern, ZVScriptTokenizer::Token p_close, const char *p_error);
	bool _parse_array_pattern(PatternNode *p_pattern, bool p_static);
	bool _parse_dictionary_pattern(PatternNode *p_pattern, bool p_static);
	void _generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings);
	void _transform_match_statment(BlockNode *p_block, MatchNode *p_match_statement);

	// Classes and their members.
	void _parse_class(ClassNode *p_class);
	void _parse_extends(ClassNode *p_class);
	void _parse_inner_class(ClassNode *p_class);
	void _parse_remote_keyword();
	void _parse_export();
	void _parse_member(ClassNode *p_class);
	bool _parse_member_value(ClassNode *p_class, ClassNode::Member &r_member, bool p_onready, bool p_typeless_export);
	bool _parse_export_hint(ClassNode *p_class);
	bool _parse_export_type_hints(ClassNode *p_class, Variant::Type p_type);
	bool _parse_export_numeric_hint(Variant::Type p_type);
	bool _parse_export_range();
	// Reads ", number" onto the hint; r_closed instead when ')' ends it.
	bool _parse_export_range_bound(const char *p_error, bool &r_closed);
	bool _parse_export_name_list(const char *p_expected_string, const char *p_expected_separator);
	bool _parse_export_string_hint(ClassNode *p_class);
	bool _parse_export_constant_hint(ClassNode *p_class);
	void _parse_function(ClassNode *p_class);
	bool _parse_parent_constructor_call(BlockNode *p_body, bool p_static);
	void _parse_signal(ClassNode *p_class);
	void _parse_constant(ClassNode *p_class);
	void _parse_enum(ClassNode *p_class);
};

template <class T>
T *ZVScriptParser::alloc_node() {
	T *node = new T;
	_link_node(node);
	return node;
}

#endif // ZVSCRIPT_PARSER_H
