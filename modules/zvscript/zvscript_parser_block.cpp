// Statements and blocks, and match statements lowered into plain
// conditions over "#match_value".

#include "modules/zvscript/zvscript_parser.h"

typedef ZVScriptTokenizer TK;
typedef ZVScriptParser::OperatorNode OpNode;

namespace {

// Integers a 32-bit float holds exactly; a range bound beyond them would
// iterate wrong numbers once rewritten into a vector.
bool fits_float_vector(const ZVScriptParser::Node *p_node) {
	if (p_node->type != ZVScriptParser::Node::TYPE_CONSTANT) {
		return true;
	}
	const Variant &v = static_cast<const ZVScriptParser::ConstantNode *>(p_node)->value;
	if (v.get_type() != Variant::INT) {
		return true;
	}
	int64_t i = v;
	return i >= -(int64_t(1) << 24) && i <= (int64_t(1) << 24);
}

} // namespace

// --- Blocks ---

ZVScriptParser::BlockNode *ZVScriptParser::_new_nested_block(BlockNode *p_parent) {
	BlockNode *block = alloc_node<BlockNode>();
	block->parent_class = current_class;
	block->parent_block = p_parent;
	p_parent->nested_blocks.push_back(block);
	return block;
}

// Parses a nested body as the current block; false when an error ended it.
bool ZVScriptParser::_parse_nested_body(BlockNode *p_parent, BlockNode *p_body, bool p_static) {
	current_block = p_body;
	_parse_block(p_body, p_static);
	current_block = p_parent;
	return !error_set;
}

void ZVScriptParser::_parse_block(BlockNode *p_block, bool p_static) {
	DepthGuard guard(this);
	if (!guard.ok) {
		return;
	}
	int indent_level = indent_stack.back()->get();

	NewLineNode *nl = alloc_node<NewLineNode>();
	nl->line = tokenizer->get_token_line();
	p_block->statements.push_back(nl);

	while (true) {
		if (error_set) {
			return;
		}
		if (indent_stack.back()->get() < indent_level) {
			p_block->end_line = tokenizer->get_token_line();
			return;
		}
		if (pending_newline_line != -1) {
			NewLineNode *pending = alloc_node<NewLineNode>();
			pending->line = pending_newline_line;
			p_block->statements.push_back(pending);
			pending_newline_line = -1;
		}

		TK::Token token = tokenizer->get_token();
		switch (token) {
			case TK::TK_EOF:
				p_block->end_line = tokenizer->get_token_line();
				return;
			case TK::TK_ERROR:
				return;
			case TK::TK_NEWLINE: {
				if (!_parse_newline()) {
					if (!error_set) {
						p_block->end_line = tokenizer->get_token_line();
						pending_newline_line = p_block->end_line;
					}
					return;
				}
				NewLineNode *line = alloc_node<NewLineNode>();
				line->line = tokenizer->get_token_line();
				p_block->statements.push_back(line);
			} break;
			case TK::TK_PASS: {
				TK::Token next = tokenizer->get_token(1);
				if (next != TK::TK_SEMICOLON && next != TK::TK_NEWLINE && next != TK::TK_EOF) {
					_set_error("Expected ';' or <NewLine>.");
					return;
				}
				tokenizer->advance();
				if (tokenizer->get_token() == TK::TK_SEMICOLON) {
					tokenizer->advance();
				}
			} break;
			case TK::TK_VAR:
				_parse_local_var(p_block, p_static);
				break;
			case TK::TK_IF:
				_parse_if(p_block, p_static, indent_level);
				break;
			case TK::TK_WHILE: {
				tokenizer->advance();
				Node *condition = _parse_and_reduce_expression(p_block, p_static);
				if (!condition) {
					if (_recover_from_completion()) {
						break;
					}
					return;
				}
				ControlFlowNode *cf_while = alloc_node<ControlFlowNode>();
				cf_while->cf_type = ControlFlowNode::CF_WHILE;
				cf_while->arguments.push_back(condition);
				cf_while->body = _new_nested_block(p_block);
				if (!_enter_indent_block(cf_while->body)) {
					_set_error("Expected indented block after 'while'");
					return;
				}
				if (!_parse_nested_body(p_block, cf_while->body, p_static)) {
					return;
				}
				p_block->statements.push_back(cf_while);
			} break;
			case TK::TK_FOR:
				_parse_for(p_block, p_static);
				break;
			case TK::TK_MATCH: {
				tokenizer->advance();
				MatchNode *match_node = new MatchNode;
				_link_node(match_node);
				Node *val_to_match = _parse_and_reduce_expression(p_block, p_static);
				if (!val_to_match) {
					if (_recover_from_completion()) {
						break;
					}
					return;
				}
				match_node->val_to_match = val_to_match;
				if (!_enter_indent_block()) {
					_set_error("Expected indented pattern matching block after 'match'");
					return;
				}
				BlockNode *compiled_branches = alloc_node<BlockNode>();
				compiled_branches->parent_block = p_block;
				compiled_branches->parent_class = p_block->parent_class;
				p_block->nested_blocks.push_back(compiled_branches);

				_parse_pattern_block(compiled_branches, match_node->branches, p_static);
				_transform_match_statment(compiled_branches, match_node);

				ControlFlowNode *match_cf = alloc_node<ControlFlowNode>();
				match_cf->cf_type = ControlFlowNode::CF_MATCH;
				match_cf->match = match_node;
				p_block->statements.push_back(match_cf);
				_end_statement();
			} break;
			case TK::TK_BREAK:
			case TK::TK_CONTINUE: {
				tokenizer->advance();
				ControlFlowNode *cf = alloc_node<ControlFlowNode>();
				cf->cf_type = token == TK::TK_BREAK ? ControlFlowNode::CF_BREAK : ControlFlowNode::CF_CONTINUE;
				p_block->statements.push_back(cf);
				if (!_end_statement()) {
					_set_error(token == TK::TK_BREAK ? "Expected end of statement (break)" : "Expected end of statement (continue)");
					return;
				}
			} break;
			case TK::TK_RETURN: {
				tokenizer->advance();
				ControlFlowNode *cf_return = alloc_node<ControlFlowNode>();
				cf_return->cf_type = ControlFlowNode::CF_RETURN;
				TK::Token next = tokenizer->get_token();
				if (next == TK::TK_SEMICOLON || next == TK::TK_NEWLINE || next == TK::TK_EOF) {
					p_block->statements.push_back(cf_return);
					_end_statement();
					break;
				}
				Node *retexpr = _parse_and_reduce_expression(p_block, p_static);
				if (!retexpr) {
					if (_recover_from_completion()) {
						break;
					}
					return;
				}
				cf_return->arguments.push_back(retexpr);
				p_block->statements.push_back(cf_return);
				if (!_end_statement()) {
					_set_error("Expected end of statement after return expression.");
					return;
				}
			} break;
			case TK::TK_ASSERT: {
				tokenizer->advance();
				Node *condition = _parse_and_reduce_expression(p_block, p_static);
				if (!condition) {
					if (_recover_from_completion()) {
						break;
					}
					return;
				}
				AssertNode *an = new AssertNode;
				_link_node(an);
				an->condition = condition;
				p_block->statements.push_back(an);
				if (!_end_statement()) {
					_set_error("Expected end of statement after assert.");
					return;
				}
			} break;
			case TK::TK_BREAKPOINT: {
				tokenizer->advance();
				BreakpointNode *bn = new BreakpointNode;
				_link_node(bn);
				p_block->statements.push_back(bn);
				if (!_end_statement()) {
					_set_error("Expected end of statement after breakpoint.");
					return;
				}
			} break;
			default: {
				Node *expression = _parse_and_reduce_expression(p_block, p_static, false, true);
				if (!expression) {
					if (_recover_from_completion()) {
						break;
					}
					return;
				}
				p_block->statements.push_back(expression);
				if (!_end_statement()) {
					_set_error("Expected end of statement after expression.");
					return;
				}
			} break;
		}

		// A single-line block pushed the enclosing width a second time and
		// holds exactly one statement.
		if (indent_stack.size() > 1 && indent_stack.back()->prev()->get() == indent_level) {
			indent_stack.erase(indent_stack.back());
			p_block->end_line = tokenizer->get_token_line();
			return;
		}
	}
}

// --- Statements ---

void ZVScriptParser::_parse_local_var(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected identifier for local variable name.");
		return;
	}
	StringName n = tokenizer->get_token_literal();
	tokenizer->advance();
	if (current_function) {
		for (int i = 0; i < current_function->arguments.size(); i++) {
			if (n == current_function->arguments[i]) {
				_set_error("Variable '" + String(n) + "' already defined in the scope (at line: " + itos(current_function->line) + ").");
				return;
			}
		}
	}
	for (BlockNode *check = p_block; check; check = check->parent_block) {
		for (int i = 0; i < check->block_variables.size(); i++) {
			if (n == check->block_variables[i]) {
				_set_error("Variable '" + String(n) + "' already defined in the scope (at line: " + itos(check->variable_lines[i]) + ").");
				return;
			}
		}
	}
	int var_line = tokenizer->get_token_line();

	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = n;
	p_block->statements.push_back(lv);

	Node *assigned = nullptr;
	if (tokenizer->get_token() == TK::TK_ASSIGN) {
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_block, p_static);
		if (!subexpr) {
			_recover_from_completion();
			return;
		}
		lv->assign = subexpr;
		assigned = subexpr;
	} else {
		assigned = alloc_node<ConstantNode>();
	}

	// Registered only now, so the value cannot see the variable itself.
	p_block->block_variables.push_back(n);
	p_block->variable_lines.push_back(var_line);

	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = n;
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OpNode::OP_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(assigned);
	p_block->statements.push_back(op);

	if (!_end_statement()) {
		_set_error("Expected end of statement (var)");
	}
}

void ZVScriptParser::_parse_if(BlockNode *p_block, bool p_static, int p_indent_level) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, p_static);
	if (!condition) {
		_recover_from_completion();
		return;
	}
	ControlFlowNode *cf_if = alloc_node<ControlFlowNode>();
	cf_if->cf_type = ControlFlowNode::CF_IF;
	cf_if->arguments.push_back(condition);
	cf_if->body = _new_nested_block(p_block);
	cf_if->body->if_condition = condition;
	if (!_enter_indent_block(cf_if->body)) {
		_set_error("Expected indented block after 'if'");
		return;
	}
	if (!_parse_nested_body(p_block, cf_if->body, p_static)) {
		return;
	}
	p_block->statements.push_back(cf_if);

	// Every elif nests one more level for the compiler to walk.
	int chain = 0;
	while (true) {
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return;
		}
		if (indent_stack.back()->get() < p_indent_level) {
			p_block->end_line = tokenizer->get_token_line();
			return;
		}

		if (tokenizer->get_token() == TK::TK_ELIF) {
			if (indent_stack.back()->get() > p_indent_level) {
				_set_error("Invalid indent");
				return;
			}
			if (depth + ++chain > MAX_DEPTH) {
				_set_error("Nesting too deep.");
				return;
			}
			tokenizer->advance();
			cf_if->body_else = _new_nested_block(p_block);
			ControlFlowNode *cf_else = alloc_node<ControlFlowNode>();
			cf_else->cf_type = ControlFlowNode::CF_IF;
			Node *elif_condition = _parse_and_reduce_expression(p_block, p_static);
			if (!elif_condition) {
				_recover_from_completion();
				return;
			}
			cf_else->arguments.push_back(elif_condition);
			cf_if->body_else->statements.push_back(cf_else);
			cf_if = cf_else;
			cf_if->body = _new_nested_block(p_block);
			if (!_enter_indent_block(cf_if->body)) {
				_set_error("Expected indented block after 'elif'");
				return;
			}
			// The elif bodies sit deeper in the tree than they are parsed.
			depth += chain;
			bool ok = _parse_nested_body(p_block, cf_if->body, p_static);
			depth -= chain;
			if (!ok) {
				return;
			}
		} else if (tokenizer->get_token() == TK::TK_ELSE) {
			if (indent_stack.back()->get() > p_indent_level) {
				_set_error("Invalid indent");
				return;
			}
			tokenizer->advance();
			cf_if->body_else = _new_nested_block(p_block);
			if (!_enter_indent_block(cf_if->body_else)) {
				_set_error("Expected indented block after 'else'");
				return;
			}
			depth += chain;
			_parse_nested_body(p_block, cf_if->body_else, p_static);
			depth -= chain;
			return;
		} else {
			return;
		}
	}
}

void ZVScriptParser::_parse_for(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("identifier expected after 'for'");
		return;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = tokenizer->get_token_literal();
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_IN) {
		_set_error("'in' expected after identifier");
		return;
	}
	tokenizer->advance();
	Node *container = _parse_and_reduce_expression(p_block, p_static);
	if (!container) {
		_recover_from_completion();
		return;
	}

	if (container->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(container);
		int argc = op->arguments.size() - 1;
		if (op->op == OpNode::OP_CALL && op->arguments[0]->type == Node::TYPE_BUILT_IN_FUNCTION &&
				static_cast<BuiltInFunctionNode *>(op->arguments[0])->function == ZVScriptFunctions::GEN_RANGE && argc >= 1 && argc <= 3) {
			bool exact = true;
			for (int i = 1; i <= argc && argc > 1; i++) {
				exact = exact && fits_float_vector(op->arguments[i]);
			}
			if (exact) {
				OperatorNode *cn = alloc_node<OperatorNode>();
				cn->op = OpNode::OP_CALL;
				TypeNode *tn = alloc_node<TypeNode>();
				tn->vtype = argc == 1 ? Variant::INT : argc == 2 ? Variant::VECTOR2 : Variant::VECTOR3;
				cn->arguments.push_back(tn);
				for (int i = 1; i <= argc; i++) {
					cn->arguments.push_back(op->arguments[i]);
				}
				container = cn;
			}
		}
	}

	ControlFlowNode *cf_for = alloc_node<ControlFlowNode>();
	cf_for->cf_type = ControlFlowNode::CF_FOR;
	cf_for->arguments.push_back(id);
	cf_for->arguments.push_back(container);
	cf_for->body = _new_nested_block(p_block);
	if (!_enter_indent_block(cf_for->body)) {
		_set_error("Expected indented block after 'for'");
		return;
	}
	current_block = cf_for->body;
	cf_for->body->block_variables.insert(0, id->name);
	cf_for->body->variable_lines.insert(0, id->line);
	_parse_block(cf_for->body, p_static);
	cf_for->body->block_variables.remove(0);
	cf_for->body->variable_lines.remove(0);
	current_block = p_block;
	if (error_set) {
		return;
	}
	p_block->statements.push_back(cf_for);
}

// --- Match ---

void ZVScriptParser::_parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static) {
	int indent_level = indent_stack.back()->get();
	while (true) {
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set || indent_stack.back()->get() < indent_level) {
			return;
		}
		pending_newline_line = -1;

		PatternBranchNode *branch = new PatternBranchNode;
		_link_node(branch);
		PatternNode *pattern = _parse_pattern(p_static);
		if (!pattern) {
			return;
		}
		branch->patterns.push_back(pattern);
		while (tokenizer->get_token() == TK::TK_COMMA) {
			if (branch->patterns.size() >= MAX_HEIGHT) {
				_set_error("Nesting too deep.");
				return;
			}
			tokenizer->advance();
			pattern = _parse_pattern(p_static);
			if (!pattern) {
				return;
			}
			branch->patterns.push_back(pattern);
		}
		if (!_enter_indent_block()) {
			_set_error("Expected block in pattern branch");
			return;
		}
		branch->body = alloc_node<BlockNode>();
		branch->body->parent_block = p_block;
		branch->body->parent_class = p_block->parent_class;
		p_block->nested_blocks.push_back(branch->body);
		_parse_nested_body(p_block, branch->body, p_static);
		p_branches.push_back(branch);
	}
}

ZVScriptParser::PatternNode *ZVScriptParser::_parse_pattern(bool p_static) {
	PatternNode *pattern = new PatternNode;
	_link_node(pattern);
	if (error_set || tokenizer->get_token() == TK::TK_EOF) {
		return nullptr;
	}
	DepthGuard guard(this);
	if (!guard.ok) {
		return nullptr;
	}
	switch (tokenizer->get_token()) {
		case TK::TK_VAR:
			tokenizer->advance();
			if (tokenizer->get_token() != TK::TK_IDENTIFIER) {
				// An empty binding name would declare a nameless local.
				_set_error("Expected identifier after 'var' in pattern.");
				return nullptr;
			}
			pattern->pt_type = PatternNode::PT_BIND;
			pattern->bind = tokenizer->get_token_identifier();
			tokenizer->advance();
			return pattern;
		case TK::TK_WILDCARD:
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_WILDCARD;
			return pattern;
		case TK::TK_BRACKET_OPEN:
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_ARRAY;
			return _parse_array_pattern(pattern, p_static) ? pattern : nullptr;
		case TK::TK_BRACE_OPEN:
			tokenizer->advance();
			pattern->pt_type = PatternNode::PT_DICTIONARY;
			return _parse_dictionary_pattern(pattern, p_static) ? pattern : nullptr;
		default:
			break;
	}

	Node *value = _parse_and_reduce_expression(pattern, p_static);
	if (!value) {
		_set_error("Expect constant expression or variables in a pattern");
		return nullptr;
	}
	if (value->type == Node::TYPE_OPERATOR) {
		Node *inner = value;
		while (inner->type == Node::TYPE_OPERATOR) {
			OperatorNode *op = static_cast<OperatorNode *>(inner);
			if (op->op != OpNode::OP_INDEX_NAMED) {
				_set_error("Invalid operator in pattern. Only index (`A.B`) is allowed");
				return nullptr;
			}
			inner = op->arguments[0];
		}
		if (inner->type != Node::TYPE_IDENTIFIER) {
			_set_error("Only constant expression or variables allowed in a pattern");
			return nullptr;
		}
	} else if (value->type != Node::TYPE_IDENTIFIER && value->type != Node::TYPE_CONSTANT) {
		_set_error("Only constant expressions or variables allowed in a pattern");
		return nullptr;
	}
	pattern->pt_type = PatternNode::PT_CONSTANT;
	pattern->constant = value;
	return pattern;
}

// The rest marker ".." may only stand last; on success the closing token is
// consumed, as the end of the pattern's loop would.
bool ZVScriptParser::_parse_rest_pattern(PatternNode *p_pattern, ZVScriptTokenizer::Token p_close, const char *p_error) {
	tokenizer->advance(2);
	PatternNode *rest = new PatternNode;
	_link_node(rest);
	rest->pt_type = PatternNode::PT_IGNORE_REST;
	p_pattern->array.push_back(rest);
	if (tokenizer->get_token() == TK::TK_COMMA && tokenizer->get_token(1) == p_close) {
		tokenizer->advance(2);
		return true;
	}
	if (tokenizer->get_token() == p_close) {
		tokenizer->advance();
		return true;
	}
	_set_error(p_error);
	return false;
}

bool ZVScriptParser::_parse_array_pattern(PatternNode *p_pattern, bool p_static) {
	while (tokenizer->get_token() != TK::TK_BRACKET_CLOSE) {
		// Every element adds one level to the lowered condition.
		if (p_pattern->array.size() >= MAX_HEIGHT) {
			_set_error("Nesting too deep.");
			return false;
		}
		if (tokenizer->get_token() == TK::TK_PERIOD && tokenizer->get_token(1) == TK::TK_PERIOD) {
			return _parse_rest_pattern(p_pattern, TK::TK_BRACKET_CLOSE, "'..' pattern only allowed at the end of an array pattern");
		}
		PatternNode *element = _parse_pattern(p_static);
		if (!element) {
			return false;
		}
		p_pattern->array.push_back(element);
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
		} else if (tokenizer->get_token() != TK::TK_BRACKET_CLOSE) {
			_set_error("Not a valid pattern");
			return false;
		}
	}
	tokenizer->advance();
	return true;
}

bool ZVScriptParser::_parse_dictionary_pattern(PatternNode *p_pattern, bool p_static) {
	while (tokenizer->get_token() != TK::TK_BRACE_CLOSE) {
		if (p_pattern->dictionary.size() >= MAX_HEIGHT) {
			_set_error("Nesting too deep.");
			return false;
		}
		if (tokenizer->get_token() == TK::TK_PERIOD && tokenizer->get_token(1) == TK::TK_PERIOD) {
			return _parse_rest_pattern(p_pattern, TK::TK_BRACE_CLOSE, "'..' pattern only allowed at the end of a dictionary pattern");
		}
		Node *key = _parse_and_reduce_expression(p_pattern, p_static);
		if (!key) {
			_set_error("Not a valid key in pattern");
			return false;
		}
		if (key->type != Node::TYPE_CONSTANT) {
			_set_error("Not a constant expression as key");
			return false;
		}
		PatternNode *value = nullptr;
		if (tokenizer->get_token() == TK::TK_COLON) {
			tokenizer->advance();
			value = _parse_pattern(p_static);
			if (!value) {
				_set_error("Expected pattern in dictionary value");
				return false;
			}
		}
		p_pattern->dictionary.insert(static_cast<ConstantNode *>(key), value);

		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
		} else if (tokenizer->get_token() != TK::TK_BRACE_CLOSE) {
			_set_error("Not a valid pattern");
			return false;
		}
	}
	tokenizer->advance();
	return true;
}

// --- Lowering ---

namespace {

ZVScriptParser::OperatorNode *make_op(ZVScriptParser::OperatorNode *p_op, OpNode::Operator p_kind, ZVScriptParser::Node *p_a, ZVScriptParser::Node *p_b) {
	p_op->op = p_kind;
	p_op->arguments.push_back(p_a);
	if (p_b) {
		p_op->arguments.push_back(p_b);
	}
	return p_op;
}

} // namespace

void ZVScriptParser::_generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings) {
	switch (p_pattern->pt_type) {
		case PatternNode::PT_CONSTANT: {
			BuiltInFunctionNode *typeof_node = alloc_node<BuiltInFunctionNode>();
			typeof_node->function = ZVScriptFunctions::TYPE_OF;
			OperatorNode *typeof_match_value = make_op(alloc_node<OperatorNode>(), OpNode::OP_CALL, typeof_node, p_node_to_match);
			OperatorNode *typeof_pattern_value = make_op(alloc_node<OperatorNode>(), OpNode::OP_CALL, typeof_node, p_pattern->constant);
			OperatorNode *type_comp = make_op(alloc_node<OperatorNode>(), OpNode::OP_EQUAL, typeof_match_value, typeof_pattern_value);
			OperatorNode *value_comp = make_op(alloc_node<OperatorNode>(), OpNode::OP_EQUAL, p_pattern->constant, p_node_to_match);
			p_resulting_node = make_op(alloc_node<OperatorNode>(), OpNode::OP_AND, type_comp, value_comp);
		} break;
		case PatternNode::PT_BIND: {
			p_bindings.insert(p_pattern->bind, p_node_to_match);
			ConstantNode *true_value = alloc_node<ConstantNode>();
			true_value->value = true;
			p_resulting_node = true_value;
		} break;
		case PatternNode::PT_ARRAY:
		case PatternNode::PT_DICTIONARY: {
			bool is_array = p_pattern->pt_type == PatternNode::PT_ARRAY;
			bool open;
			int length;
			if (is_array) {
				open = !p_pattern->array.empty() && p_pattern->array[p_pattern->array.size() - 1]->pt_type == PatternNode::PT_IGNORE_REST;
				length = p_pattern->array.size() - (open ? 1 : 0);
			} else {
				open = !p_pattern->array.empty();
				length = p_pattern->dictionary.size();
			}

			BuiltInFunctionNode *typeof_node = alloc_node<BuiltInFunctionNode>();
			typeof_node->function = ZVScriptFunctions::TYPE_OF;
			OperatorNode *typeof_call = make_op(alloc_node<OperatorNode>(), OpNode::OP_CALL, typeof_node, p_node_to_match);
			IdentifierNode *type_name = alloc_node<IdentifierNode>();
			type_name->name = is_array ? "TYPE_ARRAY" : "TYPE_DICTIONARY";
			OperatorNode *type_comp = make_op(alloc_node<OperatorNode>(), OpNode::OP_EQUAL, typeof_call, type_name);

			IdentifierNode *size_name = alloc_node<IdentifierNode>();
			size_name->name = "size";
			OperatorNode *size_call = make_op(alloc_node<OperatorNode>(), OpNode::OP_CALL, p_node_to_match, size_name);
			ConstantNode *length_node = alloc_node<ConstantNode>();
			length_node->value = length;
			OperatorNode *length_comp = make_op(alloc_node<OperatorNode>(), open ? OpNode::OP_GREATER_EQUAL : OpNode::OP_EQUAL, size_call, length_node);
			p_resulting_node = make_op(alloc_node<OperatorNode>(), OpNode::OP_AND, type_comp, length_comp);

			if (is_array) {
				for (int i = 0; i < p_pattern->array.size(); i++) {
					ConstantNode *index = alloc_node<ConstantNode>();
					index->value = i;
					OperatorNode *indexed = make_op(alloc_node<OperatorNode>(), OpNode::OP_INDEX, p_node_to_match, index);
					Node *sub_condition = nullptr;
					_generate_pattern(p_pattern->array[i], indexed, sub_condition, p_bindings);
					p_resulting_node = make_op(alloc_node<OperatorNode>(), OpNode::OP_AND, p_resulting_node, sub_condition);
				}
				break;
			}
			for (Map<ConstantNode *, PatternNode *>::Element *e = p_pattern->dictionary.front(); e; e = e->next()) {
				IdentifierNode *has_name = alloc_node<IdentifierNode>();
				has_name->name = "has";
				OperatorNode *has_call = make_op(alloc_node<OperatorNode>(), OpNode::OP_CALL, p_node_to_match, has_name);
				has_call->arguments.push_back(e->key());
				Node *condition = has_call;
				if (e->value()) {
					OperatorNode *indexed = make_op(alloc_node<OperatorNode>(), OpNode::OP_INDEX, p_node_to_match, e->key());
					Node *sub_condition = nullptr;
					_generate_pattern(e->value(), indexed, sub_condition, p_bindings);
					condition = make_op(alloc_node<OperatorNode>(), OpNode::OP_AND, has_call, sub_condition);
				}
				p_resulting_node = make_op(alloc_node<OperatorNode>(), OpNode::OP_AND, p_resulting_node, condition);
			}
		} break;
		case PatternNode::PT_IGNORE_REST:
		case PatternNode::PT_WILDCARD: {
			ConstantNode *true_value = alloc_node<ConstantNode>();
			true_value->value = true;
			p_resulting_node = true_value;
		} break;
	}
}

void ZVScriptParser::_transform_match_statment(BlockNode *p_block, MatchNode *p_match_statement) {
	(void)p_block;
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "#match_value";

	for (int i = 0; i < p_match_statement->branches.size(); i++) {
		PatternBranchNode *branch = p_match_statement->branches[i];
		MatchNode::CompiledPatternBranch compiled_branch;
		compiled_branch.body = branch->body;

		Map<StringName, Node *> binding;
		for (int j = 0; j < branch->patterns.size(); j++) {
			Node *resulting_node = nullptr;
			Map<StringName, Node *> bindings;
			_generate_pattern(branch->patterns[j], id, resulting_node, bindings);
			if (!binding.empty() && !bindings.empty()) {
				_set_error("Multipatterns can't contain bindings");
				return;
			}
			binding = bindings;
			if (!compiled_branch.compiled_pattern) {
				compiled_branch.compiled_pattern = resulting_node;
			} else {
				compiled_branch.compiled_pattern = make_op(alloc_node<OperatorNode>(), OpNode::OP_OR, compiled_branch.compiled_pattern, resulting_node);
			}
		}
		// Patterns nest, so their conditions can grow past the limit.
		if (compiled_branch.compiled_pattern && !_check_height(compiled_branch.compiled_pattern)) {
			return;
		}

		for (Map<StringName, Node *>::Element *e = binding.front(); e; e = e->next()) {
			LocalVarNode *local_var = alloc_node<LocalVarNode>();
			local_var->name = e->key();
			local_var->assign = e->value();
			IdentifierNode *id2 = alloc_node<IdentifierNode>();
			id2->name = local_var->name;
			OperatorNode *op = make_op(alloc_node<OperatorNode>(), OpNode::OP_ASSIGN, id2, local_var->assign);
			branch->body->statements.push_front(op);
			branch->body->statements.push_front(local_var);
		}
		p_match_statement->compiled_pattern_branches.push_back(compiled_branch);
	}
}
