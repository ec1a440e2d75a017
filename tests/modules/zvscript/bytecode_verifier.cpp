#include "bytecode_verifier.h"

#include "bytecode_assembler.h"

#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_functions.h"

#include <set>

namespace {

typedef ZVScriptFunction F;

// Operand layouts, one letter a word: a address, n name index, o operator,
// t type, f built-in id, c count, j jump target, l line; '*' stands for
// count addresses and '%' for twice that many. Kept apart from the
// assembler's own table on purpose: the two must agree on every length.
const char *const layouts[] = {
	"oaaa", // OPERATOR
	"aaa", // EXTENDS_TEST
	"aaa", // SET
	"aaa", // GET
	"ana", // SET_NAMED
	"ana", // GET_NAMED
	"na", // SET_MEMBER
	"na", // GET_MEMBER
	"aa", // ASSIGN
	"a", // ASSIGN_TRUE
	"a", // ASSIGN_FALSE
	"tc*a", // CONSTRUCT
	"c*a", // CONSTRUCT_ARRAY
	"c%a", // CONSTRUCT_DICTIONARY
	"can*a", // CALL
	"can*a", // CALL_RETURN
	"fc*a", // CALL_BUILT_IN
	"", // CALL_SELF
	"nc*a", // CALL_SELF_BASE
	"", // YIELD
	"aa", // YIELD_SIGNAL
	"a", // YIELD_RESUME
	"j", // JUMP
	"aj", // JUMP_IF
	"aj", // JUMP_IF_NOT
	"", // JUMP_TO_DEF_ARGUMENT
	"a", // RETURN
	"aaja", // ITERATE_BEGIN
	"aaja", // ITERATE
	"a", // ASSERT
	"", // BREAKPOINT
	"l", // LINE
	"", // END
};
static_assert(sizeof(layouts) / sizeof(layouts[0]) == F::OPCODE_MAX, "one layout per opcode");

class Verifier {
public:
	explicit Verifier(const F &p_f) :
			f(p_f) {}

	std::vector<std::string> run() {
		_check_record();
		if (!f._code_ptr || f._code_size <= 0) {
			return faults;
		}
		int last = -1;
		for (int ip = 0; ip < f._code_size;) {
			starts.insert(ip);
			int len = _instruction(ip);
			if (!len) {
				return faults;
			}
			// The assembler refuses what it can't decode (0); only a length
			// it did decode must agree.
			int decoded = instruction_length(f, ip);
			if (decoded && len != decoded) {
				_fault(ip, "length " + std::to_string(len) + " disagrees with the assembler's");
			}
			last = ip;
			ip += len;
		}
		if (f._code_ptr[last] != F::OPCODE_END) {
			faults.push_back("the code does not end with END");
		}
		for (const std::pair<int, int> &j : jumps) {
			if (!starts.count(j.second)) {
				_fault(j.first, "jump target " + std::to_string(j.second) + " is not an instruction start");
			}
		}
		for (int i = 0; i < f.default_arguments.size(); i++) {
			if (!starts.count(f.default_arguments[i])) {
				faults.push_back("default argument " + std::to_string(i) + " at " + std::to_string(f.default_arguments[i]) + " is not an instruction start");
			}
		}
		return faults;
	}

private:
	const F &f;
	std::vector<std::string> faults;
	std::set<int> starts;
	std::vector<std::pair<int, int>> jumps; // (position of the word, target)
	int current_op = 0;

	void _fault(int p_pos, const std::string &p_text) {
		faults.push_back("@" + std::to_string(p_pos) + ": " + p_text);
	}

	template <class T>
	void _check_pair(const char *p_what, const T *p_ptr, int p_count, const Vector<T> &p_vector, int p_expected_count) {
		if (p_count != p_expected_count || p_ptr != (p_vector.empty() ? nullptr : p_vector.ptr())) {
			faults.push_back(std::string(p_what) + " pointer and count disagree with the table");
		}
	}

	void _check_record() {
		if (!f._code_ptr || f._code_size <= 0) {
			faults.push_back("no code");
		}
		_check_pair("code", f._code_ptr, f._code_size, f.code, f.code.size());
		_check_pair("constant", static_cast<const Variant *>(f._constant_ptr), f._constant_count, f.constants, f.constants.size());
		_check_pair("name", f._global_names_ptr, f._global_names_count, f.global_names, f.global_names.size());
		int defargs = f.default_arguments.size();
		_check_pair("default-argument", f._defarg_ptr, f._defarg_count, f.default_arguments, defargs ? defargs - 1 : 0);
		if (f._stack_size < 1) {
			faults.push_back("stack size " + std::to_string(f._stack_size));
		}
	}

	// The instructions whose arguments the machine passes by pointer.
	bool _uses_call_area() const {
		return current_op == F::OPCODE_CONSTRUCT || current_op == F::OPCODE_CALL || current_op == F::OPCODE_CALL_RETURN || current_op == F::OPCODE_CALL_BUILT_IN || current_op == F::OPCODE_CALL_SELF_BASE;
	}

	void _address(int p_pos, int p_word) {
		int type = p_word >> F::ADDR_BITS;
		int index = p_word & F::ADDR_MASK;
		int bound = -1;
		switch (type) {
			case F::ADDR_TYPE_SELF:
			case F::ADDR_TYPE_CLASS:
			case F::ADDR_TYPE_NIL:
				break;
			case F::ADDR_TYPE_MEMBER:
				bound = f._script ? f._script->member_indices.size() : 0;
				break;
			case F::ADDR_TYPE_CLASS_CONSTANT:
				bound = f._global_names_count;
				break;
			case F::ADDR_TYPE_LOCAL_CONSTANT:
				bound = f._constant_count;
				break;
			case F::ADDR_TYPE_STACK:
			case F::ADDR_TYPE_STACK_VARIABLE:
				bound = f._stack_size;
				break;
			case F::ADDR_TYPE_GLOBAL:
				bound = ZVScriptLanguage::get_singleton() ? ZVScriptLanguage::get_singleton()->get_global_array_size() : 0;
				break;
			default:
				_fault(p_pos, "address word " + std::to_string(p_word) + " has no valid type");
				return;
		}
		if (bound >= 0 && index >= bound) {
			_fault(p_pos, "address " + std::to_string(type) + ":" + std::to_string(index) + " past its bound " + std::to_string(bound));
		}
	}

	void _range(int p_pos, const char *p_what, int p_word, int p_end) {
		if (p_word < 0 || p_word >= p_end) {
			_fault(p_pos, std::string(p_what) + " " + std::to_string(p_word) + " out of range");
		}
	}

	void _operand(char p_kind, int p_pos, int p_word, int &r_count) {
		switch (p_kind) {
			case 'a':
			case '*':
			case '%':
				_address(p_pos, p_word);
				break;
			case 'n':
				_range(p_pos, "name index", p_word, f._global_names_count);
				break;
			case 'o':
				_range(p_pos, "operator", p_word, Variant::OP_MAX);
				break;
			case 't':
				_range(p_pos, "type", p_word, Variant::VARIANT_MAX);
				break;
			case 'f':
				_range(p_pos, "built-in", p_word, ZVScriptFunctions::FUNC_MAX);
				break;
			case 'c':
				r_count = p_word < 0 ? 0 : p_word;
				if (p_word < 0) {
					_fault(p_pos, "negative count");
				} else if (_uses_call_area() && p_word > f._call_size) {
					_fault(p_pos, "argument count " + std::to_string(p_word) + " past _call_size " + std::to_string(f._call_size));
				}
				break;
			case 'j':
				jumps.push_back(std::make_pair(p_pos, p_word));
				break;
			default:
				break;
		}
	}

	// Checks the instruction at p_ip; its length, or 0 when the walk must stop.
	int _instruction(int p_ip) {
		int op = f._code_ptr[p_ip];
		if (op < 0 || op >= F::OPCODE_MAX) {
			_fault(p_ip, "opcode " + std::to_string(op) + " out of range");
			return 0;
		}
		current_op = op;
		int pos = p_ip + 1;
		int count = 0;
		for (const char *k = layouts[op]; *k; k++) {
			int words = (*k == '*') ? count : (*k == '%') ? 2 * count : 1;
			for (int w = 0; w < words; w++, pos++) {
				if (pos >= f._code_size) {
					_fault(p_ip, "instruction runs past the end");
					return 0;
				}
				_operand(*k, pos, f._code_ptr[pos], count);
			}
		}
		return pos - p_ip;
	}
};

} // namespace

std::vector<std::string> verify_bytecode(const ZVScriptFunction &p_function) {
	return Verifier(p_function).run();
}
