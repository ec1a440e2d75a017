#include "modules/zvscript/zvscript_parser.h"

#include "core/os/os.h"
#include "core/print_string.h"

// --- Nodes ---

void ZVScriptParser::_link_node(Node *p_node) {
	p_node->next = newest_node;
	newest_node = p_node;
	if (!root) {
		root = p_node;
	}
	p_node->line = tokenizer ? tokenizer->get_token_line() : 0;
	p_node->column = tokenizer ? tokenizer->get_token_column() : 0;
}

// --- Depth ---

bool ZVScriptParser::_enter_depth() {
	depth++;
	if (depth > MAX_DEPTH) {
		_set_error("Nesting too deep.");
		return false;
	}
	return true;
}

// The height of an expression tree, walked without recursion; stops once
// past the limit. Folding and the compiler recurse this deep.
bool ZVScriptParser::_check_height(const Node *p_node) {
	struct Item {
		const Node *node;
		int height;
	};
	Vector<Item> stack;
	stack.push_back({ p_node, 1 });
	while (!stack.empty()) {
		Item item = stack[stack.size() - 1];
		stack.remove(stack.size() - 1);
		if (!item.node) {
			continue;
		}
		if (item.height > MAX_HEIGHT) {
			_set_error("Nesting too deep.", item.node->line);
			return false;
		}
		switch (item.node->type) {
			case Node::TYPE_OPERATOR: {
				const OperatorNode *op = static_cast<const OperatorNode *>(item.node);
				for (int i = 0; i < op->arguments.size(); i++) {
					stack.push_back({ op->arguments[i], item.height + 1 });
				}
			} break;
			case Node::TYPE_ARRAY: {
				const ArrayNode *array = static_cast<const ArrayNode *>(item.node);
				for (int i = 0; i < array->elements.size(); i++) {
					stack.push_back({ array->elements[i], item.height + 1 });
				}
			} break;
			case Node::TYPE_DICTIONARY: {
				const DictionaryNode *dict = static_cast<const DictionaryNode *>(item.node);
				for (int i = 0; i < dict->elements.size(); i++) {
					stack.push_back({ dict->elements[i].key, item.height + 1 });
					stack.push_back({ dict->elements[i].value, item.height + 1 });
				}
			} break;
			default:
				break;
		}
	}
	return true;
}

// --- Driver ---

// The loader reports its reason to the error log only; the one a user can
// act on is a file from a newer engine.
static String _bytecode_failure_reason(const Vector<uint8_t> &p_bytecode) {
	const uint8_t *b = p_bytecode.ptr();
	if (p_bytecode.size() >= 8 && b[0] == 'Z' && b[1] == 'V' && b[2] == 'S' && b[3] == 'C') {
		uint32_t version = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
		if (version > ZVScriptTokenizerBuffer::BYTECODE_VERSION) {
			return "Bytecode is too New! Please use a newer engine version.";
		}
	}
	return "the data is damaged.";
}

Error ZVScriptParser::parse(const String &p_code, const String &p_base_path, bool p_just_validate, const String &p_self_path, bool p_for_completion) {
	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	current_class = nullptr;
	current_function = nullptr;
	current_block = nullptr;
	completion_found = false;
	self_path = p_self_path;

	ZVScriptTokenizerText text;
	text.set_code(p_code);
	tokenizer = &text;
	validate_only = p_just_validate;
	for_completion = p_for_completion;
	Error err = _parse(p_base_path);
	tokenizer = nullptr;
	return err;
}

Error ZVScriptParser::parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path, const String &p_self_path) {
	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	current_class = nullptr;
	current_function = nullptr;
	current_block = nullptr;
	completion_found = false;
	self_path = p_self_path;

	ZVScriptTokenizerBuffer buffer;
	Error load = buffer.set_code_buffer(p_bytecode);
	tokenizer = &buffer;
	base_path = p_base_path;
	clear();
	validate_only = false;
	for_completion = false;
	Error err;
	if (load != OK) {
		// A damaged or too new file must never load as an empty script.
		_set_error("Invalid compiled script: " + _bytecode_failure_reason(p_bytecode), 0, 0);
		err = ERR_PARSE_ERROR;
	} else {
		err = _parse(p_base_path);
	}
	tokenizer = nullptr;
	return err;
}

Error ZVScriptParser::_parse(const String &p_base_path) {
	base_path = p_base_path;
	// The reset must not forget how this parse was asked for.
	bool just_validate = validate_only;
	bool completing = for_completion;
	clear();
	validate_only = just_validate;
	for_completion = completing;

	ClassNode *main_class = alloc_node<ClassNode>();
	main_class->initializer = alloc_node<BlockNode>();
	main_class->initializer->parent_class = main_class;
	main_class->ready = alloc_node<BlockNode>();
	main_class->ready->parent_class = main_class;
	current_class = main_class;

	_parse_class(main_class);

	if (tokenizer->get_token() == ZVScriptTokenizer::TK_ERROR) {
		error_set = false;
		_set_error("Parse Error: " + tokenizer->get_token_error());
	}
	return error_set ? ERR_PARSE_ERROR : OK;
}

bool ZVScriptParser::is_tool_script() const {
	return root && root->type == Node::TYPE_CLASS && static_cast<const ClassNode *>(root)->tool;
}

void ZVScriptParser::clear() {
	while (newest_node) {
		Node *node = newest_node;
		newest_node = node->next;
		delete node;
	}
	root = nullptr;

	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	completion_found = false;

	current_class = nullptr;
	current_function = nullptr;
	current_block = nullptr;
	validate_only = false;
	for_completion = false;
	error_set = false;
	pending_rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
	typeless_export_pending = false;

	indent_stack.clear();
	indent_stack.push_back(0);

	error_line = 0;
	error_column = 0;
	pending_newline_line = -1;
	paren_depth = 0;
	depth = 0;
	pending_export.type = Variant::NIL;
	error = "";
}

ZVScriptParser::ZVScriptParser() {
	pending_export.usage = PROPERTY_USAGE_DEFAULT;
	clear();
}

ZVScriptParser::~ZVScriptParser() {
	clear();
}

// --- Errors, statement ends and indentation ---

void ZVScriptParser::_set_error(const String &p_error, int p_line, int p_column) {
	if (error_set) {
		return;
	}
	error = p_error;
	error_line = p_line >= 0 ? p_line : tokenizer->get_token_line();
	error_column = p_column >= 0 ? p_column : tokenizer->get_token_column();
	error_set = true;
}

bool ZVScriptParser::_end_statement() {
	if (tokenizer->get_token() == ZVScriptTokenizer::TK_SEMICOLON) {
		tokenizer->advance();
		return true;
	}
	ZVScriptTokenizer::Token tk = tokenizer->get_token();
	return tk == ZVScriptTokenizer::TK_NEWLINE || tk == ZVScriptTokenizer::TK_EOF;
}

bool ZVScriptParser::_parse_newline() {
	ZVScriptTokenizer::Token next = tokenizer->get_token(1);
	if (next == ZVScriptTokenizer::TK_NEWLINE || next == ZVScriptTokenizer::TK_EOF) {
		tokenizer->advance();
		return true;
	}
	int indent = tokenizer->get_token_line_indent();
	int current = indent_stack.back()->get();
	if (indent > current) {
		_set_error("Unexpected indent.");
		return false;
	}
	if (indent == current) {
		tokenizer->advance();
		return true;
	}
	while (current > indent) {
		if (indent_stack.size() == 1) {
			_set_error("Invalid indent. BUG?");
			return false;
		}
		indent_stack.erase(indent_stack.back());
		current = indent_stack.back()->get();
		if (current < indent) {
			_set_error("Unindent does not match any outer indentation level.");
			return false;
		}
		if (current == indent) {
			tokenizer->advance();
			return false;
		}
	}
	return false;
}

bool ZVScriptParser::_enter_indent_block(BlockNode *p_block) {
	if (tokenizer->get_token() != ZVScriptTokenizer::TK_COLON) {
		_set_error("':' expected at end of line.", tokenizer->get_token_line(-1), tokenizer->get_token_column(-1));
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != ZVScriptTokenizer::TK_NEWLINE) {
		// A single-line block: the enclosing width twice marks it.
		indent_stack.push_back(indent_stack.back()->get());
		return true;
	}
	while (tokenizer->get_token() == ZVScriptTokenizer::TK_NEWLINE && tokenizer->get_token(1) == ZVScriptTokenizer::TK_NEWLINE) {
		if (p_block) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = tokenizer->get_token_line();
			p_block->statements.push_back(nl);
		}
		tokenizer->advance();
	}
	if (tokenizer->get_token() != ZVScriptTokenizer::TK_NEWLINE) {
		return false;
	}
	int indent = tokenizer->get_token_line_indent();
	int current = indent_stack.back()->get();
	if (current < indent) {
		indent_stack.push_back(indent);
		tokenizer->advance();
		return true;
	}
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line("current: " + itos(current) + " indent: " + itos(indent));
		print_line("less than current");
	}
	return false;
}

// --- Completion ---

bool ZVScriptParser::_get_completable_identifier(CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();
	if (tokenizer->is_token_literal()) {
		r_identifier = tokenizer->get_token_literal();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != ZVScriptTokenizer::TK_CURSOR) {
		return false;
	}
	completion_cursor = r_identifier;
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	completion_found = true;
	completion_identifier_is_function = false;
	tokenizer->advance();

	if (tokenizer->is_token_literal()) {
		r_identifier = String(r_identifier) + String(tokenizer->get_token_literal());
		tokenizer->advance();
	}
	if (tokenizer->get_token() == ZVScriptTokenizer::TK_PARENTHESIS_OPEN) {
		completion_identifier_is_function = true;
	}
	return true;
}

void ZVScriptParser::_set_completion(CompletionType p_type) {
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	completion_found = true;
}

void ZVScriptParser::_make_completable_call(int p_arg) {
	completion_cursor = StringName();
	completion_type = COMPLETION_CALL_ARGUMENTS;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_argument_index = p_arg;
	completion_block = current_block;
	completion_found = true;
	tokenizer->advance();
}

bool ZVScriptParser::_recover_from_completion() {
	if (!completion_found) {
		return false;
	}
	while (true) {
		ZVScriptTokenizer::Token tk = tokenizer->get_token();
		if (tk == ZVScriptTokenizer::TK_NEWLINE || tk == ZVScriptTokenizer::TK_EOF || tk == ZVScriptTokenizer::TK_ERROR) {
			break;
		}
		tokenizer->advance();
	}
	completion_found = false;
	error_set = tokenizer->get_token() == ZVScriptTokenizer::TK_ERROR;
	return true;
}
