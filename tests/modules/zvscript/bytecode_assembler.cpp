#include "bytecode_assembler.h"

#include "core/error_macros.h"

#include <algorithm>

// --- Building ---

int BytecodeAssembler::constant(const Variant &p_value) {
	for (size_t i = 0; i < constants.size(); i++) {
		if (constants[i].get_type() == p_value.get_type() && constants[i].hash_compare(p_value)) {
			return addr(F::ADDR_TYPE_LOCAL_CONSTANT, int(i));
		}
	}
	constants.push_back(p_value);
	return addr(F::ADDR_TYPE_LOCAL_CONSTANT, int(constants.size() - 1));
}

int BytecodeAssembler::name(const StringName &p_name) {
	for (size_t i = 0; i < names.size(); i++) {
		if (names[i] == p_name) {
			return int(i);
		}
	}
	names.push_back(p_name);
	return int(names.size() - 1);
}

BytecodeAssembler::Label BytecodeAssembler::label() {
	label_positions.push_back(-1);
	Label l;
	l.id = int(label_positions.size() - 1);
	return l;
}

void BytecodeAssembler::bind(Label p_label) {
	label_positions.at(p_label.id) = position();
}

void BytecodeAssembler::default_argument_entry() {
	default_entries.push_back(position());
}

void BytecodeAssembler::_note_address(int p_word) {
	int type = p_word >> F::ADDR_BITS;
	if (type == F::ADDR_TYPE_STACK || type == F::ADDR_TYPE_STACK_VARIABLE) {
		used_stack = std::max(used_stack, (p_word & F::ADDR_MASK) + 1);
	}
}

BytecodeAssembler &BytecodeAssembler::word(Word p_word) {
	if (p_word.label < 0) {
		_note_address(p_word.value);
	}
	words.push_back(p_word);
	return *this;
}

BytecodeAssembler &BytecodeAssembler::emit(F::Opcode p_op, std::initializer_list<Word> p_operands) {
	words.push_back(Word(int(p_op)));
	for (const Word &w : p_operands) {
		word(w);
	}
	return *this;
}

BytecodeAssembler &BytecodeAssembler::_counted(F::Opcode p_op, std::initializer_list<int> p_head, const std::vector<int> &p_list, std::initializer_list<int> p_tail) {
	words.push_back(Word(int(p_op)));
	for (int w : p_head) {
		word(w);
	}
	for (int w : p_list) {
		word(w);
	}
	for (int w : p_tail) {
		word(w);
	}
	return *this;
}

BytecodeAssembler &BytecodeAssembler::construct(Variant::Type p_type, const std::vector<int> &p_args, int p_result) {
	used_calls = std::max(used_calls, int(p_args.size()));
	return _counted(F::OPCODE_CONSTRUCT, { int(p_type), int(p_args.size()) }, p_args, { p_result });
}

BytecodeAssembler &BytecodeAssembler::construct_array(const std::vector<int> &p_elements, int p_result) {
	return _counted(F::OPCODE_CONSTRUCT_ARRAY, { int(p_elements.size()) }, p_elements, { p_result });
}

BytecodeAssembler &BytecodeAssembler::construct_dictionary(const std::vector<std::pair<int, int>> &p_pairs, int p_result) {
	std::vector<int> flat;
	for (const std::pair<int, int> &p : p_pairs) {
		flat.push_back(p.first);
		flat.push_back(p.second);
	}
	return _counted(F::OPCODE_CONSTRUCT_DICTIONARY, { int(p_pairs.size()) }, flat, { p_result });
}

BytecodeAssembler &BytecodeAssembler::call(int p_base, const StringName &p_method, const std::vector<int> &p_args, int p_result, bool p_keep_result) {
	used_calls = std::max(used_calls, int(p_args.size()));
	F::Opcode op = p_keep_result ? F::OPCODE_CALL_RETURN : F::OPCODE_CALL;
	return _counted(op, { int(p_args.size()), p_base, name(p_method) }, p_args, { p_result });
}

BytecodeAssembler &BytecodeAssembler::call_built_in(ZVScriptFunctions::Function p_func, const std::vector<int> &p_args, int p_result) {
	used_calls = std::max(used_calls, int(p_args.size()));
	return _counted(F::OPCODE_CALL_BUILT_IN, { int(p_func), int(p_args.size()) }, p_args, { p_result });
}

BytecodeAssembler &BytecodeAssembler::call_self_base(const StringName &p_method, const std::vector<int> &p_args, int p_result) {
	used_calls = std::max(used_calls, int(p_args.size()));
	return _counted(F::OPCODE_CALL_SELF_BASE, { name(p_method), int(p_args.size()) }, p_args, { p_result });
}

// --- Filling the record ---

void BytecodeAssembler::finish(ZVScriptFunction *p_function) const {
	ZVScriptFunction &f = *p_function;
	f.code.clear();
	for (const Word &w : words) {
		int value = w.value;
		if (w.label >= 0) {
			value = label_positions.at(w.label);
			CRASH_COND(value < 0); // a label used but never bound
		}
		f.code.push_back(value);
	}
	if (!open_end) {
		f.code.push_back(F::OPCODE_END);
	}
	f.constants.clear();
	for (const Variant &v : constants) {
		f.constants.push_back(v);
	}
	f.global_names.clear();
	for (const StringName &n : names) {
		f.global_names.push_back(n);
	}
	f.default_arguments.clear();
	for (auto it = default_entries.rbegin(); it != default_entries.rend(); ++it) {
		f.default_arguments.push_back(*it);
	}

	f._argument_count = argument_count;
	f._stack_size = stack_size >= 0 ? stack_size : std::max(used_stack, argument_count);
	f._call_size = call_size >= 0 ? call_size : used_calls;
	f._initial_line = initial_line;

	// The pairs mirror the vectors, null and 0 when a vector is empty.
	f._code_ptr = f.code.empty() ? nullptr : f.code.ptr();
	f._code_size = f.code.size();
	f._constant_ptr = f.constants.empty() ? nullptr : f.constants.ptrw();
	f._constant_count = f.constants.size();
	f._global_names_ptr = f.global_names.empty() ? nullptr : f.global_names.ptr();
	f._global_names_count = f.global_names.size();
	f._defarg_ptr = f.default_arguments.empty() ? nullptr : f.default_arguments.ptr();
	f._defarg_count = f.default_arguments.empty() ? 0 : f.default_arguments.size() - 1;
}

// --- Reading back ---

namespace {

const char *const OPCODE_NAMES[] = {
	"OPERATOR", "EXTENDS_TEST", "SET", "GET", "SET_NAMED", "GET_NAMED", "SET_MEMBER", "GET_MEMBER",
	"ASSIGN", "ASSIGN_TRUE", "ASSIGN_FALSE", "CONSTRUCT", "CONSTRUCT_ARRAY", "CONSTRUCT_DICTIONARY",
	"CALL", "CALL_RETURN", "CALL_BUILT_IN", "CALL_SELF", "CALL_SELF_BASE", "YIELD", "YIELD_SIGNAL",
	"YIELD_RESUME", "JUMP", "JUMP_IF", "JUMP_IF_NOT", "JUMP_TO_DEF_ARGUMENT", "RETURN", "ITERATE_BEGIN",
	"ITERATE", "ASSERT", "BREAKPOINT", "LINE", "END"
};
static_assert(sizeof(OPCODE_NAMES) / sizeof(OPCODE_NAMES[0]) == ZVScriptFunction::OPCODE_MAX, "one name per opcode");

// Operand kinds: a address, n name index, c count, j jump target,
// o operator, t type, f built-in id, l line, and '*' repeats the
// following kinds count times (the count read last).
const char *operand_shape(int p_op) {
	switch (p_op) {
		case ZVScriptFunction::OPCODE_OPERATOR: return "oaaa";
		case ZVScriptFunction::OPCODE_EXTENDS_TEST:
		case ZVScriptFunction::OPCODE_SET:
		case ZVScriptFunction::OPCODE_GET: return "aaa";
		case ZVScriptFunction::OPCODE_SET_NAMED:
		case ZVScriptFunction::OPCODE_GET_NAMED: return "ana";
		case ZVScriptFunction::OPCODE_SET_MEMBER:
		case ZVScriptFunction::OPCODE_GET_MEMBER: return "na";
		case ZVScriptFunction::OPCODE_ASSIGN: return "aa";
		case ZVScriptFunction::OPCODE_ASSIGN_TRUE:
		case ZVScriptFunction::OPCODE_ASSIGN_FALSE: return "a";
		case ZVScriptFunction::OPCODE_CONSTRUCT: return "tc*a|a";
		case ZVScriptFunction::OPCODE_CONSTRUCT_ARRAY: return "c*a|a";
		case ZVScriptFunction::OPCODE_CONSTRUCT_DICTIONARY: return "c*aa|a";
		case ZVScriptFunction::OPCODE_CALL:
		case ZVScriptFunction::OPCODE_CALL_RETURN: return "can*a|a";
		case ZVScriptFunction::OPCODE_CALL_BUILT_IN: return "fc*a|a";
		case ZVScriptFunction::OPCODE_CALL_SELF_BASE: return "nc*a|a";
		case ZVScriptFunction::OPCODE_YIELD_SIGNAL: return "aa";
		case ZVScriptFunction::OPCODE_YIELD_RESUME: return "a";
		case ZVScriptFunction::OPCODE_JUMP: return "j";
		case ZVScriptFunction::OPCODE_JUMP_IF:
		case ZVScriptFunction::OPCODE_JUMP_IF_NOT: return "aj";
		case ZVScriptFunction::OPCODE_RETURN: return "a";
		case ZVScriptFunction::OPCODE_ITERATE_BEGIN:
		case ZVScriptFunction::OPCODE_ITERATE: return "aaja";
		case ZVScriptFunction::OPCODE_ASSERT: return "a";
		case ZVScriptFunction::OPCODE_LINE: return "l";
		default: return "";
	}
}

std::string utf8(const String &p_text) {
	CharString cs = p_text.utf8();
	return std::string(cs.get_data() ? cs.get_data() : "");
}

std::string address_text(const ZVScriptFunction &p_function, int p_word) {
	int index = p_word & ZVScriptFunction::ADDR_MASK;
	std::string i = std::to_string(index);
	switch (p_word >> ZVScriptFunction::ADDR_BITS) {
		case ZVScriptFunction::ADDR_TYPE_SELF: return "self";
		case ZVScriptFunction::ADDR_TYPE_CLASS: return "class";
		case ZVScriptFunction::ADDR_TYPE_MEMBER: return "member(" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_CLASS_CONSTANT:
			if (index < p_function.global_names.size()) {
				return "cconst(" + utf8(p_function.global_names[index]) + ")";
			}
			return "cconst(#" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_LOCAL_CONSTANT: return "const(" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_STACK: return "stack(" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_STACK_VARIABLE: return "var(" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_GLOBAL: return "global(" + i + ")";
		case ZVScriptFunction::ADDR_TYPE_NIL: return "nil";
		default: return "bad(" + std::to_string(p_word) + ")";
	}
}

std::string operand_text(const ZVScriptFunction &p_function, char p_kind, int p_word) {
	switch (p_kind) {
		case 'a': return address_text(p_function, p_word);
		case 'n':
			if (p_word >= 0 && p_word < p_function.global_names.size()) {
				return "'" + utf8(p_function.global_names[p_word]) + "'";
			}
			return "'#" + std::to_string(p_word) + "'";
		case 'j': return "@" + std::to_string(p_word);
		case 'o':
			if (p_word >= 0 && p_word < Variant::OP_MAX) {
				return utf8(Variant::get_operator_name(Variant::Operator(p_word)));
			}
			return "op#" + std::to_string(p_word);
		case 't':
			if (p_word >= 0 && p_word < Variant::VARIANT_MAX) {
				return utf8(Variant::get_type_name(Variant::Type(p_word)));
			}
			return "type#" + std::to_string(p_word);
		case 'f':
			if (p_word >= 0 && p_word < ZVScriptFunctions::FUNC_MAX) {
				return ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(p_word));
			}
			return "func#" + std::to_string(p_word);
		default: return std::to_string(p_word);
	}
}

// Walks one instruction; false when it runs past the code. r_text gets
// the operands when asked for.
bool walk_instruction(const ZVScriptFunction &p_function, int p_ip, int &r_length, std::string *r_text) {
	const int *code = p_function.code.ptr();
	int size = p_function.code.size();
	int op = code[p_ip];
	if (op < 0 || op >= ZVScriptFunction::OPCODE_MAX) {
		return false;
	}
	const char *shape = operand_shape(op);
	int pos = p_ip + 1;
	int count = 0;
	for (const char *s = shape; *s; s++) {
		if (*s == '*') {
			// The repeated group runs up to '|'.
			const char *group = s + 1;
			const char *group_end = group;
			while (*group_end != '|') {
				group_end++;
			}
			if (count < 0) {
				return false;
			}
			for (int k = 0; k < count; k++) {
				for (const char *g = group; g < group_end; g++) {
					if (pos >= size) {
						return false;
					}
					if (r_text) {
						*r_text += " " + operand_text(p_function, *g, code[pos]);
					}
					pos++;
				}
			}
			s = group_end;
			continue;
		}
		if (pos >= size) {
			return false;
		}
		if (*s == 'c') {
			count = code[pos];
		}
		if (r_text) {
			*r_text += " " + operand_text(p_function, *s, code[pos]);
		}
		pos++;
	}
	r_length = pos - p_ip;
	return true;
}

} // namespace

int instruction_length(const ZVScriptFunction &p_function, int p_ip) {
	if (p_ip < 0 || p_ip >= p_function.code.size()) {
		return 0;
	}
	int length = 0;
	return walk_instruction(p_function, p_ip, length, nullptr) ? length : 0;
}

std::vector<std::string> disassemble(const ZVScriptFunction &p_function) {
	std::vector<std::string> lines;
	int ip = 0;
	while (ip < p_function.code.size()) {
		std::string operands;
		int length = 0;
		std::string head = std::to_string(ip) + ": ";
		if (!walk_instruction(p_function, ip, length, &operands)) {
			lines.push_back(head + "? " + std::to_string(p_function.code[ip]));
			break;
		}
		lines.push_back(head + OPCODE_NAMES[p_function.code[ip]] + operands);
		ip += length;
	}
	return lines;
}
