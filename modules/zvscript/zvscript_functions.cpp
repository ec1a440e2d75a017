#include "modules/zvscript/zvscript_functions.h"

#include "core/array.h"
#include "core/error_macros.h"
#include "core/math/math_2d.h"
#include "core/math/math_funcs.h"
#include "core/object.h"

#include <cmath>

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

// --- Standard checks ---

typedef Variant::CallError CE;

// The count check for n, then number checks on all n arguments.
bool check_count_numbers(const Variant **p_args, int p_arg_count, int p_expected, Variant &r_ret, CE &r_error) {
	return ZVScriptFunctions::check_count(p_arg_count, p_expected, r_ret, r_error) && ZVScriptFunctions::check_numbers(p_args, p_expected, r_ret, r_error);
}

// --- Math rows ---

typedef double (*UnaryFunc)(double);

double round_half_away(double p_x) { return Math::round(p_x); }
double deg2rad(double p_x) { return p_x * 0.017453292519943295; }
double rad2deg(double p_x) { return p_x * 57.29577951308232; }
double linear2db(double p_x) { return std::log(p_x) * 8.685889638065037; }
double db2linear(double p_x) { return std::exp(p_x * 0.11512925464970228); }

// The one-number rows that return a float of a0.
UnaryFunc unary_func(ZVScriptFunctions::Function p_func) {
	switch (p_func) {
		case ZVScriptFunctions::MATH_SIN: return [](double x) { return std::sin(x); };
		case ZVScriptFunctions::MATH_COS: return [](double x) { return std::cos(x); };
		case ZVScriptFunctions::MATH_TAN: return [](double x) { return std::tan(x); };
		case ZVScriptFunctions::MATH_SINH: return [](double x) { return std::sinh(x); };
		case ZVScriptFunctions::MATH_COSH: return [](double x) { return std::cosh(x); };
		case ZVScriptFunctions::MATH_TANH: return [](double x) { return std::tanh(x); };
		case ZVScriptFunctions::MATH_ASIN: return [](double x) { return std::asin(x); };
		case ZVScriptFunctions::MATH_ACOS: return [](double x) { return std::acos(x); };
		case ZVScriptFunctions::MATH_ATAN: return [](double x) { return std::atan(x); };
		case ZVScriptFunctions::MATH_SQRT: return [](double x) { return std::sqrt(x); };
		case ZVScriptFunctions::MATH_FLOOR: return [](double x) { return std::floor(x); };
		case ZVScriptFunctions::MATH_CEIL: return [](double x) { return std::ceil(x); };
		case ZVScriptFunctions::MATH_ROUND: return round_half_away;
		case ZVScriptFunctions::MATH_LOG: return [](double x) { return std::log(x); };
		case ZVScriptFunctions::MATH_EXP: return [](double x) { return std::exp(x); };
		case ZVScriptFunctions::MATH_DEG2RAD: return deg2rad;
		case ZVScriptFunctions::MATH_RAD2DEG: return rad2deg;
		case ZVScriptFunctions::MATH_LINEAR2DB: return linear2db;
		case ZVScriptFunctions::MATH_DB2LINEAR: return db2linear;
		default: return nullptr;
	}
}

// Negating in unsigned arithmetic keeps the most negative int defined (it
// stays itself) instead of overflowing.
int64_t abs_int(int64_t p_value) {
	return p_value < 0 ? int64_t(uint64_t(0) - uint64_t(p_value)) : p_value;
}

void call_abs_sign(ZVScriptFunctions::Function p_func, const Variant &p_value, Variant &r_ret, CE &r_error) {
	bool is_abs = p_func == ZVScriptFunctions::MATH_ABS;
	if (p_value.get_type() == Variant::INT) {
		int64_t i = p_value;
		r_ret = is_abs ? abs_int(i) : int64_t((i > 0) - (i < 0));
	} else if (p_value.get_type() == Variant::REAL) {
		double d = p_value;
		if (is_abs) {
			r_ret = std::fabs(d);
		} else {
			// In 32 bits, so a value too small for a float has no sign.
			float f = float(d);
			r_ret = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
		}
	} else {
		r_error.error = CE::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::REAL;
		r_ret = Variant();
	}
}

int64_t nearest_po2(const Variant &p_value) {
	// The low 32 bits as unsigned, so every step wraps instead of overflowing.
	uint32_t x = uint32_t(uint64_t(int64_t(p_value)));
	x--;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	x++;
	return int64_t(x);
}

// max, min and clamp: ints stay ints only when every argument is one;
// otherwise the rule runs on 32-bit floats.
void call_max_min_clamp(ZVScriptFunctions::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	int count = p_func == ZVScriptFunctions::LOGIC_CLAMP ? 3 : 2;
	if (!ZVScriptFunctions::check_count(p_arg_count, count, r_ret, r_error)) {
		return;
	}
	bool all_int = true;
	for (int i = 0; i < count; i++) {
		all_int = all_int && p_args[i]->get_type() == Variant::INT;
	}
	if (all_int) {
		int64_t a = *p_args[0], b = *p_args[1];
		switch (p_func) {
			case ZVScriptFunctions::LOGIC_MAX: r_ret = a >= b ? a : b; break;
			case ZVScriptFunctions::LOGIC_MIN: r_ret = b >= a ? a : b; break;
			default: {
				int64_t c = *p_args[2];
				r_ret = a < b ? b : (a > c ? c : a);
			}
		}
		return;
	}
	if (!ZVScriptFunctions::check_numbers(p_args, count, r_ret, r_error)) {
		return;
	}
	float a = float(double(*p_args[0])), b = float(double(*p_args[1]));
	switch (p_func) {
		case ZVScriptFunctions::LOGIC_MAX: r_ret = double(b <= a ? a : b); break;
		case ZVScriptFunctions::LOGIC_MIN: r_ret = double(b < a ? b : a); break;
		default: {
			float c = float(double(*p_args[2]));
			r_ret = double(a < b ? b : (a > c ? c : a));
		}
	}
}

// randomize, randi, randf, rand_range, seed and rand_seed: all draw from or
// reseed the core's one shared generator.
void call_random(ZVScriptFunctions::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	// The double nearest 1 / 4294967295, so the largest draw reaches 1.
	const double inv_max = 2.3283064370807974e-10;
	switch (p_func) {
		case ZVScriptFunctions::MATH_RANDOMIZE:
			Math::randomize();
			r_ret = Variant();
			return;
		case ZVScriptFunctions::MATH_RAND:
			r_ret = int64_t(Math::rand());
			return;
		case ZVScriptFunctions::MATH_RANDF:
			r_ret = inv_max * Math::rand();
			return;
		case ZVScriptFunctions::MATH_RANDOM: {
			if (!check_count_numbers(p_args, p_arg_count, 2, r_ret, r_error)) {
				return;
			}
			double from = *p_args[0], to = *p_args[1];
			r_ret = from + (to - from) * inv_max * Math::rand();
			return;
		}
		case ZVScriptFunctions::MATH_SEED:
			if (check_count_numbers(p_args, p_arg_count, 1, r_ret, r_error)) {
				// Variant's conversion keeps an int's bits and never casts an
				// out-of-range float straight to unsigned.
				Math::seed(uint64_t(*p_args[0]));
				r_ret = Variant();
			}
			return;
		default: {
			if (!check_count_numbers(p_args, p_arg_count, 1, r_ret, r_error)) {
				return;
			}
			uint64_t state = uint64_t(*p_args[0]);
			uint32_t out = Math::rand_from_seed(&state);
			Array result;
			result.push_back(int64_t(int32_t(out)));
			result.push_back(int64_t(state));
			r_ret = result;
		}
	}
}

// The rows with two or more numbers that return a float.
bool call_multi_number(ZVScriptFunctions::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	int count;
	switch (p_func) {
		case ZVScriptFunctions::MATH_ATAN2:
		case ZVScriptFunctions::MATH_FMOD:
		case ZVScriptFunctions::MATH_FPOSMOD:
		case ZVScriptFunctions::MATH_POW:
		case ZVScriptFunctions::MATH_EASE:
		case ZVScriptFunctions::MATH_STEPIFY:
		case ZVScriptFunctions::MATH_POLAR2CARTESIAN:
		case ZVScriptFunctions::MATH_CARTESIAN2POLAR:
			count = 2;
			break;
		case ZVScriptFunctions::MATH_LERP:
		case ZVScriptFunctions::MATH_INVERSE_LERP:
		case ZVScriptFunctions::MATH_DECTIME:
			count = 3;
			break;
		case ZVScriptFunctions::MATH_RANGE_LERP:
			count = 5;
			break;
		default:
			return false;
	}
	if (!check_count_numbers(p_args, p_arg_count, count, r_ret, r_error)) {
		return true;
	}
	double a[5];
	for (int i = 0; i < count; i++) {
		a[i] = *p_args[i];
	}
	switch (p_func) {
		case ZVScriptFunctions::MATH_ATAN2: r_ret = std::atan2(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_FMOD: r_ret = std::fmod(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_FPOSMOD: r_ret = Math::fposmod(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_POW: r_ret = std::pow(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_EASE: r_ret = Math::ease(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_STEPIFY: r_ret = Math::stepify(a[0], a[1]); break;
		case ZVScriptFunctions::MATH_POLAR2CARTESIAN: r_ret = Vector2(a[0] * std::cos(a[1]), a[0] * std::sin(a[1])); break;
		case ZVScriptFunctions::MATH_CARTESIAN2POLAR: r_ret = Vector2(std::sqrt(a[0] * a[0] + a[1] * a[1]), std::atan2(a[1], a[0])); break;
		case ZVScriptFunctions::MATH_LERP: r_ret = a[0] + (a[1] - a[0]) * a[2]; break;
		case ZVScriptFunctions::MATH_INVERSE_LERP: r_ret = (a[2] - a[0]) / (a[1] - a[0]); break;
		case ZVScriptFunctions::MATH_DECTIME: r_ret = Math::dectime(a[0], a[1], a[2]); break;
		default: r_ret = a[3] + (a[0] - a[1]) / (a[2] - a[1]) * (a[4] - a[3]); break;
	}
	return true;
}

// Ids 0 to 47.
void call_math(ZVScriptFunctions::Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, CE &r_error) {
	if (UnaryFunc f = unary_func(p_func)) {
		if (check_count_numbers(p_args, p_arg_count, 1, r_ret, r_error)) {
			r_ret = f(*p_args[0]);
		}
		return;
	}
	if (call_multi_number(p_func, p_args, p_arg_count, r_ret, r_error)) {
		return;
	}
	switch (p_func) {
		case ZVScriptFunctions::MATH_ABS:
		case ZVScriptFunctions::MATH_SIGN:
			if (ZVScriptFunctions::check_count(p_arg_count, 1, r_ret, r_error)) {
				call_abs_sign(p_func, *p_args[0], r_ret, r_error);
			}
			return;
		case ZVScriptFunctions::MATH_ISNAN:
		case ZVScriptFunctions::MATH_ISINF:
		case ZVScriptFunctions::MATH_DECIMALS:
		case ZVScriptFunctions::LOGIC_NEAREST_PO2: {
			if (!check_count_numbers(p_args, p_arg_count, 1, r_ret, r_error)) {
				return;
			}
			double d = *p_args[0];
			if (p_func == ZVScriptFunctions::MATH_ISNAN) {
				r_ret = bool(std::isnan(d));
			} else if (p_func == ZVScriptFunctions::MATH_ISINF) {
				r_ret = bool(std::isinf(d));
			} else if (p_func == ZVScriptFunctions::MATH_DECIMALS) {
				r_ret = Math::step_decimals(d);
			} else {
				r_ret = nearest_po2(*p_args[0]);
			}
			return;
		}
		case ZVScriptFunctions::MATH_WRAP:
			if (ZVScriptFunctions::check_count(p_arg_count, 3, r_ret, r_error)) {
				// Cut to the low 32 bits; the core's wrapi works in 64 bits
				// and gives the minimum for an empty range.
				int v[3];
				for (int i = 0; i < 3; i++) {
					v[i] = int(int64_t(*p_args[i]));
				}
				r_ret = Math::wrapi(v[0], v[1], v[2]);
			}
			return;
		case ZVScriptFunctions::MATH_WRAPF:
			if (ZVScriptFunctions::check_count(p_arg_count, 3, r_ret, r_error)) {
				float v[3];
				for (int i = 0; i < 3; i++) {
					v[i] = float(double(*p_args[i]));
				}
				r_ret = double(Math::wrapf(v[0], v[1], v[2]));
			}
			return;
		case ZVScriptFunctions::LOGIC_MAX:
		case ZVScriptFunctions::LOGIC_MIN:
		case ZVScriptFunctions::LOGIC_CLAMP:
			call_max_min_clamp(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
		default:
			call_random(p_func, p_args, p_arg_count, r_ret, r_error);
			return;
	}
}

} // namespace

bool ZVScriptFunctions::check_count(int p_arg_count, int p_expected, Variant &r_ret, Variant::CallError &r_error) {
	if (p_arg_count < p_expected) {
		r_error.error = CE::CALL_ERROR_TOO_FEW_ARGUMENTS;
	} else if (p_arg_count > p_expected) {
		r_error.error = CE::CALL_ERROR_TOO_MANY_ARGUMENTS;
	} else {
		return true;
	}
	r_error.argument = p_expected;
	r_ret = Variant();
	return false;
}

bool ZVScriptFunctions::check_numbers(const Variant **p_args, int p_count, Variant &r_ret, Variant::CallError &r_error) {
	for (int i = 0; i < p_count; i++) {
		const Variant::Type t = p_args[i]->get_type();
		if (t != Variant::INT && t != Variant::REAL) {
			r_error.error = CE::CALL_ERROR_INVALID_ARGUMENT;
			r_error.argument = i;
			r_error.expected = Variant::REAL;
			r_ret = Variant();
			return false;
		}
	}
	return true;
}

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

MethodInfo ZVScriptFunctions::get_info(Function p_func) {
	return MethodInfo();
}

void ZVScriptFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	// Compared as ints: ids come from files and instructions.
	int id = int(p_func);
	if (id == FUNC_MAX) {
		ERR_FAIL();
	}
	if (id < 0 || id > FUNC_MAX) {
		return;
	}
	if (id <= LOGIC_NEAREST_PO2) {
		call_math(p_func, p_args, p_arg_count, r_ret, r_error);
		return;
	}
	_call_misc(p_func, p_args, p_arg_count, r_ret, r_error);
}
