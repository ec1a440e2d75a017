#ifndef SHADER_LANGUAGE_H
#define SHADER_LANGUAGE_H

// The front end of the engine's shading language: tokenizer, typed syntax
// tree, type rules, the parsers behind compile, and code completion.
// One object serves one compile at a time; the tree it builds lives until
// its next compile, completion, token dump or its destruction.

#include "core/error_list.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/vector.h"

class ShaderLanguage {
public:
	enum TokenType {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_TRUE,
		TK_FALSE,
		TK_REAL_CONSTANT,
		TK_INT_CONSTANT,
		TK_TYPE_VOID,
		TK_TYPE_BOOL,
		TK_TYPE_BVEC2,
		TK_TYPE_BVEC3,
		TK_TYPE_BVEC4,
		TK_TYPE_INT,
		TK_TYPE_IVEC2,
		TK_TYPE_IVEC3,
		TK_TYPE_IVEC4,
		TK_TYPE_UINT,
		TK_TYPE_UVEC2,
		TK_TYPE_UVEC3,
		TK_TYPE_UVEC4,
		TK_TYPE_FLOAT,
		TK_TYPE_VEC2,
		TK_TYPE_VEC3,
		TK_TYPE_VEC4,
		TK_TYPE_MAT2,
		TK_TYPE_MAT3,
		TK_TYPE_MAT4,
		TK_TYPE_SAMPLER2D,
		TK_TYPE_ISAMPLER2D,
		TK_TYPE_USAMPLER2D,
		TK_TYPE_SAMPLERCUBE,
		TK_INTERPOLATION_FLAT,
		TK_INTERPOLATION_NO_PERSPECTIVE,
		TK_INTERPOLATION_SMOOTH,
		TK_PRECISION_LOW,
		TK_PRECISION_MID,
		TK_PRECISION_HIGH,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT,
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_OP_INCREMENT,
		TK_OP_DECREMENT,
		TK_CF_IF,
		TK_CF_ELSE,
		TK_CF_FOR,
		TK_CF_WHILE,
		TK_CF_DO,
		TK_CF_SWITCH,
		TK_CF_CASE,
		TK_CF_BREAK,
		TK_CF_CONTINUE,
		TK_CF_RETURN,
		TK_CF_DISCARD,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_QUESTION,
		TK_COMMA,
		TK_COLON,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_UNIFORM,
		TK_VARYING,
		TK_IN,
		TK_OUT,
		TK_INOUT,
		TK_RENDER_MODE,
		TK_HINT_WHITE_TEXTURE,
		TK_HINT_BLACK_TEXTURE,
		TK_HINT_NORMAL_TEXTURE,
		TK_HINT_ANISO_TEXTURE,
		TK_HINT_ALBEDO_TEXTURE,
		TK_HINT_BLACK_ALBEDO_TEXTURE,
		TK_HINT_COLOR,
		TK_HINT_RANGE,
		TK_SHADER_TYPE,
		TK_CURSOR,
		TK_ERROR,
		TK_EOF,
		TK_MAX
	};

	// Token names without the TK_ prefix, indexed by TokenType.
	static const char *token_names[TK_MAX];

	struct Token {
		TokenType type = TK_EMPTY;
		StringName text;
		double number_value = 0.0;
		uint16_t line = 0;
	};

	enum DataType {
		TYPE_VOID,
		TYPE_BOOL,
		TYPE_BVEC2,
		TYPE_BVEC3,
		TYPE_BVEC4,
		TYPE_INT,
		TYPE_IVEC2,
		TYPE_IVEC3,
		TYPE_IVEC4,
		TYPE_UINT,
		TYPE_UVEC2,
		TYPE_UVEC3,
		TYPE_UVEC4,
		TYPE_FLOAT,
		TYPE_VEC2,
		TYPE_VEC3,
		TYPE_VEC4,
		TYPE_MAT2,
		TYPE_MAT3,
		TYPE_MAT4,
		TYPE_SAMPLER2D,
		TYPE_ISAMPLER2D,
		TYPE_USAMPLER2D,
		TYPE_SAMPLERCUBE,
	};

	enum DataPrecision {
		PRECISION_LOWP,
		PRECISION_MEDIUMP,
		PRECISION_HIGHP,
		PRECISION_DEFAULT,
	};

	enum VaryingInterpolation {
		INTERPOLATION_FLAT,
		INTERPOLATION_NO_PERSPECTIVE,
		INTERPOLATION_SMOOTH,
	};

	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_AND,
		OP_OR,
		OP_NOT,
		OP_NEGATE,
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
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
		OP_BIT_INVERT,
		OP_INCREMENT,
		OP_DECREMENT,
		OP_SELECT_IF,
		OP_SELECT_ELSE,
		OP_POST_INCREMENT,
		OP_POST_DECREMENT,
		OP_CALL,
		OP_CONSTRUCT,
		OP_INDEX,
		OP_MAX
	};

	// 4 and 6 are unused.
	enum FlowKind {
		FLOW_IF = 0,
		FLOW_RETURN = 1,
		FLOW_FOR = 2,
		FLOW_WHILE = 3,
		FLOW_BREAK = 5,
		FLOW_CONTINUE = 7,
		FLOW_DISCARD = 8,
	};

	enum ParameterQualifier {
		QUALIFIER_IN,
		QUALIFIER_OUT,
		QUALIFIER_INOUT,
	};

	enum IdentifierType {
		IDENTIFIER_FUNCTION,
		IDENTIFIER_UNIFORM,
		IDENTIFIER_VARYING,
		IDENTIFIER_FUNCTION_ARGUMENT,
		IDENTIFIER_LOCAL_VAR,
		IDENTIFIER_BUILTIN_VAR,
	};

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_RENDER_MODE,
		COMPLETION_MAIN_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_FUNCTION_CALL,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_INDEX,
	};

	// --- Syntax tree ---

	struct Node {
		enum Type {
			TYPE_SHADER,
			TYPE_FUNCTION,
			TYPE_BLOCK,
			TYPE_VARIABLE,
			TYPE_VARIABLE_DECLARATION,
			TYPE_CONSTANT,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_MEMBER,
		};

		Node *next = nullptr; // allocation list, not a tree link
		Type type;

		virtual DataType get_datatype() const { return TYPE_VOID; }
		virtual ~Node() {}

		explicit Node(Type p_type) :
				type(p_type) {}
	};

	struct FunctionNode;

	struct OperatorNode : public Node {
		DataType result_type = TYPE_VOID;
		DataPrecision result_precision = PRECISION_DEFAULT;
		Operator op = OP_EQUAL;
		Vector<Node *> arguments;
		DataType get_datatype() const override { return result_type; }
		OperatorNode() :
				Node(TYPE_OPERATOR) {}
	};

	struct VariableNode : public Node {
		DataType value_type = TYPE_VOID;
		StringName name;
		DataType get_datatype() const override { return value_type; }
		VariableNode() :
				Node(TYPE_VARIABLE) {}
	};

	struct VariableDeclarationNode : public Node {
		DataPrecision precision = PRECISION_DEFAULT;
		DataType datatype = TYPE_VOID;
		struct Declaration {
			StringName name;
			Node *initializer = nullptr;
		};
		Vector<Declaration> declarations;
		DataType get_datatype() const override { return datatype; }
		VariableDeclarationNode() :
				Node(TYPE_VARIABLE_DECLARATION) {}
	};

	struct ConstantNode : public Node {
		DataType datatype = TYPE_VOID;
		union Value {
			bool boolean;
			float real;
			int32_t sint;
			uint32_t uint;
		};
		Vector<Value> values;
		DataType get_datatype() const override { return datatype; }
		ConstantNode() :
				Node(TYPE_CONSTANT) {}
	};

	struct BlockNode : public Node {
		FunctionNode *owning_function = nullptr;
		BlockNode *parent_block = nullptr;
		struct Variable {
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			int line = 0;
		};
		Map<StringName, Variable> variables;
		List<Node *> statements;
		bool holds_single_statement = false;
		BlockNode() :
				Node(TYPE_BLOCK) {}
	};

	struct ControlFlowNode : public Node {
		FlowKind flow_kind = FLOW_IF;
		Vector<Node *> expressions;
		Vector<BlockNode *> blocks;
		ControlFlowNode() :
				Node(TYPE_CONTROL_FLOW) {}
	};

	struct MemberNode : public Node {
		DataType owner_type = TYPE_VOID;
		DataType datatype = TYPE_VOID;
		StringName name;
		Node *owner = nullptr;
		DataType get_datatype() const override { return datatype; }
		MemberNode() :
				Node(TYPE_MEMBER) {}
	};

	struct FunctionNode : public Node {
		struct Argument {
			ParameterQualifier qualifier = QUALIFIER_IN;
			StringName name;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
		};
		StringName name;
		DataType return_type = TYPE_VOID;
		DataPrecision return_precision = PRECISION_DEFAULT;
		Vector<Argument> arguments;
		BlockNode *body = nullptr;
		bool allows_discard = false;
		FunctionNode() :
				Node(TYPE_FUNCTION) {}
	};

	struct ShaderNode : public Node {
		struct Function {
			StringName name;
			FunctionNode *function = nullptr;
			Set<StringName> called_functions;
			bool callable = false;
		};

		struct Varying {
			DataType type = TYPE_VOID;
			VaryingInterpolation interpolation = INTERPOLATION_SMOOTH;
			DataPrecision precision = PRECISION_DEFAULT;
		};

		struct Uniform {
			enum Hint {
				HINT_NONE,
				HINT_COLOR,
				HINT_RANGE,
				HINT_ALBEDO,
				HINT_BLACK_ALBEDO,
				HINT_NORMAL,
				HINT_BLACK,
				HINT_WHITE,
				HINT_ANISO,
				HINT_MAX
			};

			int order = 0;
			int texture_order = 0;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			Vector<ConstantNode::Value> default_value;
			Hint hint = HINT_NONE;
			float hint_range[3] = { 0.0f, 1.0f, 0.001f };
		};

		Map<StringName, Varying> varyings;
		Map<StringName, Uniform> uniforms;
		Vector<StringName> render_modes;
		Vector<Function> functions;

		ShaderNode() :
				Node(TYPE_SHADER) {}
	};

	// --- Compile environment (filled per mode by ShaderTypes) ---

	struct BuiltInInfo {
		DataType type = TYPE_VOID;
		bool read_only = false;
		BuiltInInfo() {}
		BuiltInInfo(DataType p_type, bool p_read_only = false) :
				type(p_type), read_only(p_read_only) {}
	};

	struct FunctionInfo {
		Map<StringName, BuiltInInfo> builtin_variables;
		bool allows_discard = false;
	};

	struct BuiltinFunctionEntry {
		const char *name;
		DataType rettype;
		DataType args[5];
	};

	// Row count of builtin_func_defs, terminator not counted.
	enum { BUILTIN_FUNC_COUNT = 525 };
	static const BuiltinFunctionEntry builtin_func_defs[BUILTIN_FUNC_COUNT + 1];

	// Deeper expression or block nesting fails the compile instead of
	// running the stack out.
	enum { MAX_NESTING_DEPTH = 256 };

	// --- Vocabulary (static, no state) ---

	static String get_operator_text(Operator p_op);
	static String get_datatype_name(DataType p_type);
	static String get_token_text(Token p_token);
	static bool is_token_datatype(TokenType p_type);
	static bool is_token_nonvoid_datatype(TokenType p_type);
	static DataType get_token_datatype(TokenType p_type);
	static bool is_token_interpolation(TokenType p_type);
	static VaryingInterpolation get_token_interpolation(TokenType p_type);
	static bool is_token_precision(TokenType p_type);
	static DataPrecision get_token_precision(TokenType p_type);
	static bool is_token_operator(TokenType p_type);
	static bool is_scalar_type(DataType p_type);
	static bool is_sampler_type(DataType p_type);
	static DataType get_scalar_type(DataType p_type);
	static int get_cardinality(DataType p_type);

	// Whether the constant can stand for a value of p_to_type; writes the
	// converted values to r_values when given (room for all of them).
	static bool convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *r_values = nullptr);

	// Keywords and built-in function names, each once, in String order.
	static void get_keyword_list(List<String> *r_keywords);
	static void get_builtin_funcs(List<String> *r_keywords);

	// The word after "shader_type" at the very start of p_code, or "".
	static String get_shader_type(const String &p_code);

	// --- Entry points ---

	void clear();
	String token_debug(const String &p_code);

	Error compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types);
	// Answers code completion for p_code holding one U+FFFF cursor.
	Error complete(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types, List<String> *r_options, String &r_call_hint);

	String get_error_text() const { return error_text; }
	int get_error_line() const { return error_line; }
	ShaderNode *get_shader() const { return shader; }

	ShaderLanguage();
	~ShaderLanguage();
	ShaderLanguage(const ShaderLanguage &) = delete;
	ShaderLanguage &operator=(const ShaderLanguage &) = delete;

private:
	struct KeywordEntry {
		TokenType token;
		const char *text;
	};
	static const KeywordEntry keyword_list[];

	struct TokenizerPosition {
		int read_index = 0;
		int current_line = 0;
	};

	// Entries of the flat expression list the reducer works on.
	struct Expression {
		bool is_op = false;
		Operator op = OP_EQUAL;
		Node *node = nullptr;
	};

	Node *nodes = nullptr;

	bool has_error = false;
	String error_text;
	int error_line = 0;
	String code;
	int read_index = 0;
	int current_line = 0;
	StringName current_function;
	ShaderNode *shader = nullptr;

	CompletionType completion_type = COMPLETION_NONE;
	int completion_line = 0;
	BlockNode *completion_block = nullptr;
	DataType completion_base = TYPE_VOID;
	StringName completion_function;
	int completion_argument = 0;

	int nesting_depth = 0;

	template <class T>
	T *alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}

	// --- Tokenizer ---
	Token _make_token(TokenType p_type, const StringName &p_text = StringName());
	Token _get_token();
	Token _read_number();
	Token _read_word();
	CharType _getchar(int p_offset) const;
	void _set_error(const String &p_str);
	TokenizerPosition _get_token_position() const;
	void _set_token_position(const TokenizerPosition &p_pos);

	// --- Type rules ---
	bool _is_operator_assign(Operator p_op) const;
	bool _validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type);
	bool _validate_operator(OperatorNode *p_op, DataType *r_ret_type);
	bool _validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type = nullptr, IdentifierType *r_type = nullptr);
	Node *_reduce_expression(BlockNode *p_block, Node *p_node);
	Node *_reduce_construct(OperatorNode *p_op);
	bool _match_arguments(const DataType *p_slots, int p_slot_count, OperatorNode *p_func, int p_argcount) const;

	// --- Parsers ---
	bool _enter_nesting();
	void _record_call_completion(BlockNode *p_block, const StringName &p_name, int p_argument);
	Node *_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg = nullptr);
	Node *_parse_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression);
	Node *_parse_identifier_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _reduce_parser_bug();
	Node *_parse_call(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Operator p_op, const StringName &p_name);
	Node *_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand);
	Node *_parse_member(BlockNode *p_block, Node *p_operand);
	Node *_parse_index(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_operand);
	Node *_reduce_expression_list(Vector<Expression> &p_expression, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _reduce_prefix(Vector<Expression> &p_expression, int p_index, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _reduce_select(Vector<Expression> &p_expression, int p_index);
	bool _reduce_binary(Vector<Expression> &p_expression, int p_index, const Map<StringName, BuiltInInfo> &p_builtin_types);

	Error _parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue);
	Error _parse_statement(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one, bool p_can_break, bool p_can_continue, bool &r_block_ended);
	Error _parse_declaration(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, DataPrecision p_precision, DataType p_type);
	Error _parse_if(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_can_break, bool p_can_continue);
	Error _parse_while(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_for(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_return(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Error _parse_simple_flow(BlockNode *p_block, FlowKind p_kind, bool p_allowed);
	Node *_parse_condition(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const char *p_open_error);

	Error _parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Set<String> &p_render_modes, const Set<String> &p_shader_types);
	Error _parse_shader_type(const Set<String> &p_shader_types);
	Error _parse_render_modes(const Set<String> &p_render_modes);
	Error _parse_uniform_or_varying(bool p_uniform, int &r_order, int &r_texture_order);
	Error _parse_uniform_hint(ShaderNode::Uniform &r_uniform, Token &r_tk);
	Error _parse_hint_range(ShaderNode::Uniform &r_uniform);
	Error _parse_function(const Map<StringName, FunctionInfo> &p_functions, Token p_tk);
	Error _parse_function_arguments_decl(FunctionNode *p_func, const Map<StringName, BuiltInInfo> &p_builtin_types);

	// --- Completion ---
	bool _get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &r_identifier);
	void _complete_identifier(const Map<StringName, FunctionInfo> &p_functions, List<String> *r_options);
	String _complete_call_hint() const;
};

#endif // SHADER_LANGUAGE_H
