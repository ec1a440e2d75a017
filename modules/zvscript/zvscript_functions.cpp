#include "modules/zvscript/zvscript_functions.h"

#include "core/error_macros.h"

namespace {

// Indexed by id; the tokenizer tries them in this order.
const char *const func_names[ZVScriptFunctions::FUNC_MAX] = {
	"sin",
	"cos",
	"tan",
	"sinh",
	"cosh",
	"tanh",
	"asin",
	"acos",
	"atan",
	"atan2",
	"sqrt",
	"fmod",
	"fposmod",
	"floor",
	"ceil",
	"round",
	"abs",
	"sign",
	"pow",
	"log",
	"exp",
	"is_nan",
	"is_inf",
	"ease",
	"decimals",
	"stepify",
	"lerp",
	"inverse_lerp",
	"range_lerp",
	"dectime",
	"randomize",
	"randi",
	"randf",
	"rand_range",
	"seed",
	"rand_seed",
	"deg2rad",
	"rad2deg",
	"linear2db",
	"db2linear",
	"polar2cartesian",
	"cartesian2polar",
	"wrapi",
	"wrapf",
	"max",
	"min",
	"clamp",
	"nearest_po2",
	"weakref",
	"funcref",
	"convert",
	"typeof",
	"type_exists",
	"char",
	"str",
	"print",
	"printt",
	"prints",
	"printerr",
	"printraw",
	"var2str",
	"str2var",
	"var2bytes",
	"bytes2var",
	"range",
	"load",
	"inst2dict",
	"dict2inst",
	"validate_json",
	"parse_json",
	"to_json",
	"hash",
	"Color8",
	"ColorN",
	"print_stack",
	"instance_from_id",
	"len",
};

} // namespace

const char *ZVScriptFunctions::get_func_name(Function p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, "");
	return func_names[p_func];
}

bool ZVScriptFunctions::is_deterministic(Function p_func) {
	switch (p_func) {
		// Random numbers, object and resource access, printing and
		// serialisation depend on more than their arguments.
		case MATH_RANDOMIZE:
		case MATH_RAND:
		case MATH_RANDF:
		case MATH_RANDOM:
		case MATH_SEED:
		case MATH_RANDSEED:
		case OBJ_WEAKREF:
		case FUNC_FUNCREF:
		case TEXT_PRINT:
		case TEXT_PRINT_TABBED:
		case TEXT_PRINT_SPACED:
		case TEXT_PRINTERR:
		case TEXT_PRINTRAW:
		case VAR_TO_STR:
		case STR_TO_VAR:
		case VAR_TO_BYTES:
		case BYTES_TO_VAR:
		case GEN_RANGE:
		case RESOURCE_LOAD:
		case INST2DICT:
		case DICT2INST:
		case VALIDATE_JSON:
		case PARSE_JSON:
		case TO_JSON:
		case HASH:
		case COLORN:
		case PRINT_STACK:
		case INSTANCE_FROM_ID:
		case FUNC_MAX:
			return false;
		default:
			return (unsigned int)p_func < (unsigned int)FUNC_MAX;
	}
}
