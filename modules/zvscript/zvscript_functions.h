#ifndef ZVSCRIPT_FUNCTIONS_H
#define ZVSCRIPT_FUNCTIONS_H

#include "core/variant.h"

// The built-in functions a script calls by bare name (sin(x), print(a),
// range(10)). The ids are stored as numbers in compiled token files and in
// bytecode, so their order never changes.

class ZVScriptFunctions {
public:
	// A fixed underlying type, so an id read from a file or an instruction
	// is a valid value of the enumeration whatever its number.
	enum Function : int {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINT_TABBED,
		TEXT_PRINT_SPACED,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		GEN_RANGE,
		RESOURCE_LOAD,
		INST2DICT,
		DICT2INST,
		VALIDATE_JSON,
		PARSE_JSON,
		TO_JSON,
		HASH,
		COLOR8,
		COLORN,
		PRINT_STACK,
		INSTANCE_FROM_ID,
		LEN,
		FUNC_MAX
	};

	// The name scripts call the function by; an id of FUNC_MAX or more
	// reports an index error and gives "".
	static const char *get_func_name(Function p_func);
	// True when the result depends on the arguments alone, so a call with
	// constant arguments may be folded at compile time. False, silently,
	// outside the table.
	static bool is_deterministic(Function p_func);
	// The table holds no argument descriptions: an empty MethodInfo for
	// every id.
	static MethodInfo get_info(Function p_func);
	// Runs one built-in. r_error is set to ok first; its argument and
	// expected fields are written only by a failure, which also sets r_ret
	// (to nil or an explaining String). FUNC_MAX reports a failure and ids
	// above it return silently, both leaving r_ret untouched.
	static void call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);

	// The standard validations the rows share. Each leaves nil in r_ret and
	// fills r_error on failure. The count check tests too few first and
	// names p_expected either way; the number checks run on arguments 0 ..
	// p_count - 1 in order and expect a float.
	static bool check_count(int p_arg_count, int p_expected, Variant &r_ret, Variant::CallError &r_error);
	static bool check_numbers(const Variant **p_args, int p_count, Variant &r_ret, Variant::CallError &r_error);

private:
	// Ids from OBJ_WEAKREF on: objects, text, printing, serialisation and
	// collections.
	static void _call_misc(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);
};

#endif // ZVSCRIPT_FUNCTIONS_H
