#ifndef TESTS_BYTECODE_ASSEMBLER_H
#define TESTS_BYTECODE_ASSEMBLER_H

// BytecodeAssembler: writes ZVScript bytecode by hand for tests, with
// symbolic opcodes and addresses, and fills a function record the way the
// compiler does (tables, sizes and the pointer/count pairs).
//
//   BytecodeAssembler a;
//   a.set_arguments(2);
//   a.op(Variant::OP_ADD, a.var(0), a.var(1), a.stack(2));
//   a.ret(a.stack(2));
//   ZVScriptFunction *f = memnew(ZVScriptFunction);
//   a.finish(f);   // code ends with OPCODE_END unless told otherwise
//
// disassemble() reads code words back as text, one line per instruction,
// for layout tests of generated code.

#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_functions.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class BytecodeAssembler {
public:
	typedef ZVScriptFunction F;

	// A code position, known once bound.
	struct Label {
		int id = -1;
	};

	// An operand word: a plain number, or a label's position filled in by
	// finish().
	struct Word {
		int value = 0;
		int label = -1;
		Word(int p_value) :
				value(p_value) {}
		Word(Label p_label) :
				label(p_label.id) {}
	};

	// --- Address words ---

	static int addr(int p_type, int p_index) { return (p_type << F::ADDR_BITS) | (p_index & F::ADDR_MASK); }
	static int self() { return addr(F::ADDR_TYPE_SELF, 0); }
	static int klass() { return addr(F::ADDR_TYPE_CLASS, 0); }
	static int member(int p_index) { return addr(F::ADDR_TYPE_MEMBER, p_index); }
	static int stack(int p_index) { return addr(F::ADDR_TYPE_STACK, p_index); }
	static int var(int p_index) { return addr(F::ADDR_TYPE_STACK_VARIABLE, p_index); }
	static int global(int p_index) { return addr(F::ADDR_TYPE_GLOBAL, p_index); }
	static int nil() { return addr(F::ADDR_TYPE_NIL, 0); }
	// A pooled constant (equal values of one type share a slot).
	int constant(const Variant &p_value);
	// A name's index in global_names, added on first use.
	int name(const StringName &p_name);
	// The class-constant address of a name.
	int class_constant(const StringName &p_name) { return addr(F::ADDR_TYPE_CLASS_CONSTANT, name(p_name)); }

	// --- Positions ---

	Label label();
	// Binds the label to the current position.
	void bind(Label p_label);
	int position() const { return int(words.size()); }
	// Marks the current position as the next default-argument entry. Mark
	// them in code order, first default's assignment first, then the
	// position after the last; finish() stores them as the table wants
	// (entry i = where i missing arguments start).
	void default_argument_entry();

	// --- Instructions ---

	// Any instruction with its operand words as given (also malformed ones).
	BytecodeAssembler &emit(F::Opcode p_op, std::initializer_list<Word> p_operands = {});
	// One raw word.
	BytecodeAssembler &word(Word p_word);

	BytecodeAssembler &op(Variant::Operator p_op, int p_a, int p_b, int p_result) { return emit(F::OPCODE_OPERATOR, { int(p_op), p_a, p_b, p_result }); }
	BytecodeAssembler &extends_test(int p_value, int p_class, int p_result) { return emit(F::OPCODE_EXTENDS_TEST, { p_value, p_class, p_result }); }
	BytecodeAssembler &set(int p_base, int p_key, int p_value) { return emit(F::OPCODE_SET, { p_base, p_key, p_value }); }
	BytecodeAssembler &get(int p_base, int p_key, int p_result) { return emit(F::OPCODE_GET, { p_base, p_key, p_result }); }
	BytecodeAssembler &set_named(int p_base, const StringName &p_name, int p_value) { return emit(F::OPCODE_SET_NAMED, { p_base, name(p_name), p_value }); }
	BytecodeAssembler &get_named(int p_base, const StringName &p_name, int p_result) { return emit(F::OPCODE_GET_NAMED, { p_base, name(p_name), p_result }); }
	BytecodeAssembler &set_member(const StringName &p_name, int p_value) { return emit(F::OPCODE_SET_MEMBER, { name(p_name), p_value }); }
	BytecodeAssembler &get_member(const StringName &p_name, int p_result) { return emit(F::OPCODE_GET_MEMBER, { name(p_name), p_result }); }
	BytecodeAssembler &assign(int p_target, int p_source) { return emit(F::OPCODE_ASSIGN, { p_target, p_source }); }
	BytecodeAssembler &assign_true(int p_target) { return emit(F::OPCODE_ASSIGN_TRUE, { p_target }); }
	BytecodeAssembler &assign_false(int p_target) { return emit(F::OPCODE_ASSIGN_FALSE, { p_target }); }
	BytecodeAssembler &construct(Variant::Type p_type, const std::vector<int> &p_args, int p_result);
	BytecodeAssembler &construct_array(const std::vector<int> &p_elements, int p_result);
	BytecodeAssembler &construct_dictionary(const std::vector<std::pair<int, int>> &p_pairs, int p_result);
	// OPCODE_CALL when p_keep_result is false (the result word is written
	// all the same, as the compiler does), else OPCODE_CALL_RETURN.
	BytecodeAssembler &call(int p_base, const StringName &p_method, const std::vector<int> &p_args, int p_result, bool p_keep_result = true);
	BytecodeAssembler &call_built_in(ZVScriptFunctions::Function p_func, const std::vector<int> &p_args, int p_result);
	BytecodeAssembler &call_self_base(const StringName &p_method, const std::vector<int> &p_args, int p_result);
	BytecodeAssembler &yield() { return emit(F::OPCODE_YIELD); }
	BytecodeAssembler &yield_signal(int p_object, int p_signal) { return emit(F::OPCODE_YIELD_SIGNAL, { p_object, p_signal }); }
	BytecodeAssembler &yield_resume(int p_result) { return emit(F::OPCODE_YIELD_RESUME, { p_result }); }
	BytecodeAssembler &jump(Label p_to) { return emit(F::OPCODE_JUMP, { p_to }); }
	BytecodeAssembler &jump_if(int p_cond, Label p_to) { return emit(F::OPCODE_JUMP_IF, { p_cond, p_to }); }
	BytecodeAssembler &jump_if_not(int p_cond, Label p_to) { return emit(F::OPCODE_JUMP_IF_NOT, { p_cond, p_to }); }
	BytecodeAssembler &jump_to_def_argument() { return emit(F::OPCODE_JUMP_TO_DEF_ARGUMENT); }
	BytecodeAssembler &ret(int p_value) { return emit(F::OPCODE_RETURN, { p_value }); }
	BytecodeAssembler &iterate_begin(int p_counter, int p_container, Label p_done, int p_iterator) { return emit(F::OPCODE_ITERATE_BEGIN, { p_counter, p_container, p_done, p_iterator }); }
	BytecodeAssembler &iterate(int p_counter, int p_container, Label p_done, int p_iterator) { return emit(F::OPCODE_ITERATE, { p_counter, p_container, p_done, p_iterator }); }
	BytecodeAssembler &assert_true(int p_cond) { return emit(F::OPCODE_ASSERT, { p_cond }); }
	BytecodeAssembler &breakpoint() { return emit(F::OPCODE_BREAKPOINT); }
	BytecodeAssembler &line(int p_line) { return emit(F::OPCODE_LINE, { p_line }); }
	BytecodeAssembler &end() { return emit(F::OPCODE_END); }

	// --- The record ---

	// Declared arguments, defaulted ones included.
	void set_arguments(int p_count) { argument_count = p_count; }
	// Unless set: one past the highest stack slot used, and at least the
	// argument count.
	void set_stack_size(int p_size) { stack_size = p_size; }
	// Unless set: the largest argument count of the call instructions.
	void set_call_size(int p_size) { call_size = p_size; }
	void set_initial_line(int p_line) { initial_line = p_line; }
	// Leaves the code as written instead of closing it with OPCODE_END.
	void set_open_end(bool p_open) { open_end = p_open; }

	// Fills the function's code, tables, sizes and pointer/count pairs, the
	// way the compiler leaves them. Labels must be bound by then.
	void finish(ZVScriptFunction *p_function) const;

private:
	std::vector<Word> words;
	std::vector<int> label_positions;
	std::vector<int> default_entries;
	std::vector<Variant> constants;
	std::vector<StringName> names;
	int argument_count = 0;
	int stack_size = -1;
	int call_size = -1;
	int used_stack = 0;
	int used_calls = 0;
	int initial_line = 0;
	bool open_end = false;

	void _note_address(int p_word);
	BytecodeAssembler &_counted(F::Opcode p_op, std::initializer_list<int> p_head, const std::vector<int> &p_list, std::initializer_list<int> p_tail);
};

// One line per instruction, "position: NAME operands", addresses as
// stack(i), var(i), member(i), const(i), global(i), cconst(name), self,
// class, nil; names as 'name'; jump targets as @position. A word that
// doesn't decode ends the listing with "position: ? word".
std::vector<std::string> disassemble(const ZVScriptFunction &p_function);

// The words of the instruction at p_ip, or 0 when it runs past the code or
// its opcode is unknown.
int instruction_length(const ZVScriptFunction &p_function, int p_ip);

#endif // TESTS_BYTECODE_ASSEMBLER_H
