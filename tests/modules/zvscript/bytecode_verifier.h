#ifndef TESTS_ZVSCRIPT_BYTECODE_VERIFIER_H
#define TESTS_ZVSCRIPT_BYTECODE_VERIFIER_H

// A check of compiled functions for the compiler's tests (and the class
// compiler's fuzz target); the listings come from the test assembler's
// disassemble().
//
// verify_bytecode walks the code by instruction lengths and lists every
// fault: opcodes past the table, address words of an unknown type or past
// their bound, bad name, constant and count operands, jump targets and
// default-argument entries that are not instruction starts, a missing
// OPCODE_END, an empty stack, pointer/count pairs that disagree with their
// vectors. An empty list means the virtual machine can run the code.

#include <string>
#include <vector>

class ZVScriptFunction;

std::vector<std::string> verify_bytecode(const ZVScriptFunction &p_function);

#endif // TESTS_ZVSCRIPT_BYTECODE_VERIFIER_H
