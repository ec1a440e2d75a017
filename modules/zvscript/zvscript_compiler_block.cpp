#include "modules/zvscript/zvscript_compiler.h"

typedef ZVScriptParser P;
typedef ZVScriptFunction F;

// Jumps are emitted with a placeholder target and patched once the code
// they must reach is laid out.

Error ZVScriptCompiler::_parse_block(CodeGen &codegen, const P::BlockNode *p_block, int p_stack_level, int p_break_addr, int p_continue_addr) {
	ERR_FAIL_NULL_V(p_block, ERR_BUG);
	codegen.push_stack_identifiers();
	codegen.current_line = p_block->line;

	int level = p_stack_level;
	for (const List<P::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		const P::Node *s = E->get();
		switch (s->type) {
			case P::Node::TYPE_CONTROL_FLOW: {
				Error err = _parse_control_flow(codegen, static_cast<const P::ControlFlowNode *>(s), level, p_break_addr, p_continue_addr);
				if (err) {
					return err;
				}
			} break;
			case P::Node::TYPE_LOCAL_VAR:
				codegen.add_stack_identifier(static_cast<const P::LocalVarNode *>(s)->name, level++);
				codegen.alloc_stack(level);
				break;
			case P::Node::TYPE_ASSERT: {
				const P::AssertNode *as = static_cast<const P::AssertNode *>(s);
				ERR_FAIL_NULL_V(as->condition, ERR_BUG);
				int ret = _parse_expression(codegen, as->condition, level);
				if (ret < 0) {
					return ERR_PARSE_ERROR;
				}
				codegen.opcodes.push_back(F::OPCODE_ASSERT);
				codegen.opcodes.push_back(ret);
			} break;
			case P::Node::TYPE_BREAKPOINT:
				codegen.opcodes.push_back(F::OPCODE_BREAKPOINT);
				break;
			case P::Node::TYPE_NEWLINE:
				codegen.opcodes.push_back(F::OPCODE_LINE);
				codegen.opcodes.push_back(s->line);
				codegen.current_line = s->line;
				break;
			default:
				if (_parse_expression(codegen, s, level, true) < 0) {
					return ERR_PARSE_ERROR;
				}
				break;
		}
	}

	codegen.pop_stack_identifiers();
	return OK;
}

Error ZVScriptCompiler::_parse_control_flow(CodeGen &codegen, const P::ControlFlowNode *cf, int &r_stack_level, int p_break_addr, int p_continue_addr) {
	typedef P::ControlFlowNode C;
	switch (cf->cf_type) {
		case C::CF_IF:
			return _parse_if(codegen, cf, r_stack_level, p_break_addr, p_continue_addr);
		case C::CF_FOR:
			return _parse_for(codegen, cf, r_stack_level);
		case C::CF_WHILE:
			return _parse_while(codegen, cf, r_stack_level);
		case C::CF_MATCH:
			return _parse_match(codegen, cf, r_stack_level, p_break_addr);
		case C::CF_BREAK:
		case C::CF_CONTINUE: {
			bool is_break = cf->cf_type == C::CF_BREAK;
			int addr = is_break ? p_break_addr : p_continue_addr;
			if (addr < 0) {
				_set_error(is_break ? "'break'' not within loop" : "'continue' not within loop", cf);
				return ERR_COMPILATION_FAILED;
			}
			codegen.opcodes.push_back(F::OPCODE_JUMP);
			codegen.opcodes.push_back(addr);
		} break;
		case C::CF_RETURN: {
			int ret = _addr(F::ADDR_TYPE_NIL, 0);
			if (cf->arguments.size()) {
				ret = _parse_expression(codegen, cf->arguments[0], r_stack_level);
				if (ret < 0) {
					return ERR_PARSE_ERROR;
				}
			}
			codegen.opcodes.push_back(F::OPCODE_RETURN);
			codegen.opcodes.push_back(ret);
		} break;
		default:
			break; // the reserved kind compiles to nothing
	}
	return OK;
}

Error ZVScriptCompiler::_parse_if(CodeGen &codegen, const P::ControlFlowNode *cf, int p_stack_level, int p_break_addr, int p_continue_addr) {
	ERR_FAIL_COND_V(cf->arguments.size() != 1 || !cf->body, ERR_BUG);
	codegen.opcodes.push_back(F::OPCODE_LINE);
	codegen.opcodes.push_back(cf->line);
	codegen.current_line = cf->line;

	int ret = _parse_expression(codegen, cf->arguments[0], p_stack_level);
	if (ret < 0) {
		return ERR_PARSE_ERROR;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP_IF_NOT);
	codegen.opcodes.push_back(ret);
	int else_addr = codegen.opcodes.size();
	codegen.opcodes.push_back(0);

	Error err = _parse_block(codegen, cf->body, p_stack_level, p_break_addr, p_continue_addr);
	if (err) {
		return err;
	}
	if (!cf->body_else) {
		codegen.opcodes[else_addr] = codegen.opcodes.size();
		return OK;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	int end_addr = codegen.opcodes.size();
	codegen.opcodes.push_back(0);
	codegen.opcodes[else_addr] = codegen.opcodes.size();
	err = _parse_block(codegen, cf->body_else, p_stack_level, p_break_addr, p_continue_addr);
	if (err) {
		return err;
	}
	codegen.opcodes[end_addr] = codegen.opcodes.size();
	return OK;
}

Error ZVScriptCompiler::_parse_while(CodeGen &codegen, const P::ControlFlowNode *cf, int p_stack_level) {
	ERR_FAIL_COND_V(cf->arguments.size() != 1 || !cf->body, ERR_BUG);
	// J: jump over the exit jump; J + 2: the exit jump (break); J + 4: the
	// condition (continue).
	int start = codegen.opcodes.size();
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(start + 4);
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(0);

	int ret = _parse_expression(codegen, cf->arguments[0], p_stack_level);
	if (ret < 0) {
		return ERR_PARSE_ERROR;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP_IF_NOT);
	codegen.opcodes.push_back(ret);
	codegen.opcodes.push_back(start + 2);

	Error err = _parse_block(codegen, cf->body, p_stack_level, start + 2, start + 4);
	if (err) {
		return err;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(start + 4);
	codegen.opcodes[start + 3] = codegen.opcodes.size();
	return OK;
}

Error ZVScriptCompiler::_parse_for(CodeGen &codegen, const P::ControlFlowNode *cf, int p_stack_level) {
	ERR_FAIL_COND_V(cf->arguments.size() != 2 || !cf->body, ERR_BUG);
	ERR_FAIL_COND_V(cf->arguments[0]->type != P::Node::TYPE_IDENTIFIER, ERR_BUG);
	int iterator = _addr(F::ADDR_TYPE_STACK, p_stack_level);
	int counter = _addr(F::ADDR_TYPE_STACK, p_stack_level + 1);
	int container = _addr(F::ADDR_TYPE_STACK, p_stack_level + 2);

	codegen.alloc_stack(p_stack_level + 3);
	codegen.push_stack_identifiers();
	codegen.add_stack_identifier(static_cast<const P::IdentifierNode *>(cf->arguments[0])->name, p_stack_level);

	int ret = _parse_expression(codegen, cf->arguments[1], p_stack_level + 3);
	if (ret < 0) {
		return ERR_COMPILATION_FAILED;
	}
	codegen.opcodes.push_back(F::OPCODE_ASSIGN);
	codegen.opcodes.push_back(container);
	codegen.opcodes.push_back(ret);

	// B: begin (to B + 7 when empty); B + 5: into the body; B + 7: the exit
	// jump (break); B + 9: the next step (continue); B + 14: the body.
	int begin = codegen.opcodes.size();
	const int words[] = {
		F::OPCODE_ITERATE_BEGIN, counter, container, begin + 7, iterator,
		F::OPCODE_JUMP, begin + 14,
		F::OPCODE_JUMP, 0,
		F::OPCODE_ITERATE, counter, container, begin + 7, iterator
	};
	for (int w : words) {
		codegen.opcodes.push_back(w);
	}

	Error err = _parse_block(codegen, cf->body, p_stack_level + 3, begin + 7, begin + 9);
	if (err) {
		return err;
	}
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(begin + 9);
	codegen.opcodes[begin + 8] = codegen.opcodes.size();
	codegen.pop_stack_identifiers();
	return OK;
}

Error ZVScriptCompiler::_parse_match(CodeGen &codegen, const P::ControlFlowNode *cf, int &r_stack_level, int p_break_addr) {
	const P::MatchNode *match = cf->match;
	ERR_FAIL_NULL_V(match, ERR_BUG);
	ERR_FAIL_NULL_V(match->val_to_match, ERR_BUG);

	// The slot and the name stay until the enclosing block ends.
	codegen.add_stack_identifier("#match_value", r_stack_level);
	r_stack_level++;
	codegen.alloc_stack(r_stack_level);
	int level = r_stack_level;

	// The tree belongs to the parser: the store of the matched value is
	// built here, and lives only as long as this statement's compilation.
	P::IdentifierNode id;
	id.name = "#match_value";
	id.line = cf->line;
	id.column = cf->column;
	P::OperatorNode op;
	op.op = P::OperatorNode::OP_ASSIGN;
	op.line = cf->line;
	op.column = cf->column;
	op.arguments.push_back(&id);
	op.arguments.push_back(match->val_to_match);
	if (_parse_expression(codegen, &op, level) < 0) {
		return ERR_PARSE_ERROR;
	}

	int start = codegen.opcodes.size();
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(start + 4);
	codegen.opcodes.push_back(F::OPCODE_JUMP);
	codegen.opcodes.push_back(0);

	for (int i = 0; i < match->compiled_pattern_branches.size(); i++) {
		const P::MatchNode::CompiledPatternBranch &branch = match->compiled_pattern_branches[i];
		ERR_FAIL_COND_V(!branch.compiled_pattern || !branch.body, ERR_BUG);
		int ret = _parse_expression(codegen, branch.compiled_pattern, level);
		if (ret < 0) {
			return ERR_PARSE_ERROR;
		}
		codegen.opcodes.push_back(F::OPCODE_JUMP_IF);
		codegen.opcodes.push_back(ret);
		codegen.opcodes.push_back(codegen.opcodes.size() + 3);
		// continue inside the branch goes on to the next pattern's test.
		int next_test = codegen.opcodes.size();
		codegen.opcodes.push_back(F::OPCODE_JUMP);
		codegen.opcodes.push_back(0);

		if (_parse_block(codegen, branch.body, level, p_break_addr, next_test) != OK) {
			return ERR_PARSE_ERROR;
		}
		codegen.opcodes.push_back(F::OPCODE_JUMP);
		codegen.opcodes.push_back(start + 2);
		codegen.opcodes[next_test + 1] = codegen.opcodes.size();
	}
	codegen.opcodes[start + 3] = codegen.opcodes.size();
	return OK;
}
