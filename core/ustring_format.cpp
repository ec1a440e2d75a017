// Text formatting with values: printf-style sprintf over an Array of
// values, and format's named or numbered placeholders. sprintf's errors come
// back as the result text with the error flag set and are never printed,
// since scripts decide what to do with them; format reports bad input and
// goes on.

#include "core/ustring.h"

#include "core/variant.h"

namespace {

// One conversion between its "%" and its conversion letter.
struct FormatSpec {
	int width = 0;
	int precision = 6;
	bool in_precision = false;
	bool zero_pad = false;
	bool left_align = false;
	bool plus_sign = false;
};

// The walk over the format: the values, the next one to use and the first
// error met.
struct FormatState {
	const Array &values;
	int next = 0;
	const char *error = nullptr;

	explicit FormatState(const Array &p_values) :
			values(p_values) {}

	// The next value, or null after setting the missing-value error.
	const Variant *take() {
		if (next >= values.size()) {
			error = "not enough arguments for format string";
			return nullptr;
		}
		return &values[next++];
	}
};

} // namespace

static bool _is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Adds a digit without overflowing: widths past the int range saturate.
static int _add_digit(int p_value, int p_digit) {
	if (p_value > (INT32_MAX - p_digit) / 10) {
		return INT32_MAX;
	}
	return p_value * 10 + p_digit;
}

static String _pad(const String &p_text, const FormatSpec &p_spec, const String &p_pad = " ") {
	return p_spec.left_align ? p_text.rpad(p_spec.width, p_pad) : p_text.lpad(p_spec.width, p_pad);
}

// "d", "o", "x" and "X". The sign is not counted in the width.
static String _format_integer(const Variant &p_value, CharType p_conversion, const FormatSpec &p_spec) {
	int64_t value = p_value;
	int base = p_conversion == 'd' ? 10 : (p_conversion == 'o' ? 8 : 16);
	// The unsigned magnitude: negating INT64_MIN as a signed value overflows.
	uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
	String digits = String::num_uint64(magnitude, base, p_conversion == 'X');
	String str = _pad(digits, p_spec, p_spec.zero_pad ? "0" : " ");

	String sign = value < 0 ? "-" : (p_spec.plus_sign ? "+" : "");
	if (sign.empty()) {
		return str;
	}
	int at = (p_spec.zero_pad || p_spec.left_align) ? 0 : str.length() - digits.length();
	return str.insert(at, sign);
}

// "f": "0" has no effect here, and "%.f" prints no decimal point.
static String _format_real(const Variant &p_value, const FormatSpec &p_spec) {
	double value = p_value;
	String str = String::num(value, p_spec.precision).pad_decimals(p_spec.precision);
	if (p_spec.plus_sign && value >= 0) {
		str = "+" + str;
	}
	return _pad(str, p_spec);
}

// "c": a character code 0..255 or a one-character String.
static String _format_char(const Variant &p_value, const FormatSpec &p_spec, FormatState &r_state) {
	String str;
	if (_is_number(p_value)) {
		int code = p_value;
		if (code < 0) {
			r_state.error = "unsigned byte integer is lower than maximum";
			return String();
		}
		if (code > 255) {
			r_state.error = "unsigned byte integer is greater than maximum";
			return String();
		}
		str = String::chr(code);
	} else if (p_value.get_type() == Variant::STRING && String(p_value).length() == 1) {
		str = p_value;
	} else {
		r_state.error = "%c requires number or single-character string";
		return String();
	}
	return _pad(str, p_spec);
}

// Runs one conversion letter on the next value; the text, or an error in
// r_state.
static String _convert(CharType p_conversion, const FormatSpec &p_spec, FormatState &r_state) {
	const Variant *value = r_state.take();
	if (!value) {
		return String();
	}
	switch (p_conversion) {
		case 'd':
		case 'o':
		case 'x':
		case 'X':
		case 'f':
			if (!_is_number(*value)) {
				r_state.error = "a number is required";
				return String();
			}
			return p_conversion == 'f' ? _format_real(*value, p_spec) : _format_integer(*value, p_conversion, p_spec);
		case 's':
			return _pad(*value, p_spec);
		default:
			return _format_char(*value, p_spec, r_state);
	}
}

// "*": the next value, as a 32-bit integer, gives the width or precision.
static void _take_star(FormatSpec &r_spec, FormatState &r_state) {
	const Variant *value = r_state.take();
	if (!value) {
		return;
	}
	if (!_is_number(*value)) {
		r_state.error = "* wants number";
		return;
	}
	int n = *value;
	if (r_spec.in_precision) {
		r_spec.precision = n;
	} else {
		r_spec.width = n;
	}
}

// Applies one character inside a conversion. True when it ends the
// conversion (with its text in r_out).
static bool _conversion_char(CharType p_c, FormatSpec &r_spec, FormatState &r_state, String &r_out) {
	switch (p_c) {
		case '%':
			r_out += "%";
			return true;
		case '-':
			r_spec.left_align = true;
			return false;
		case '+':
			r_spec.plus_sign = true;
			return false;
		case '.':
			if (r_spec.in_precision) {
				r_state.error = "too many decimal points in format";
				return false;
			}
			r_spec.in_precision = true;
			r_spec.precision = 0;
			return false;
		case '*':
			_take_star(r_spec, r_state);
			return false;
		case 'd':
		case 'o':
		case 'x':
		case 'X':
		case 'f':
		case 's':
		case 'c':
			r_out += _convert(p_c, r_spec, r_state);
			return true;
		default:
			break;
	}
	if (p_c < '0' || p_c > '9') {
		r_state.error = "unsupported format character";
		return false;
	}
	int digit = p_c - '0';
	if (r_spec.in_precision) {
		r_spec.precision = _add_digit(r_spec.precision, digit);
	} else if (digit == 0 && r_spec.width == 0) {
		r_spec.zero_pad = true;
	} else {
		r_spec.width = _add_digit(r_spec.width, digit);
	}
	return false;
}

String String::sprintf(const Array &p_values, bool *r_error) const {
	*r_error = true;
	FormatState state(p_values);
	FormatSpec spec;
	bool in_conversion = false;
	String formatted;

	const CharType *s = c_str();
	for (int i = 0; i < length(); i++) {
		CharType c = s[i];
		if (!in_conversion) {
			if (c == '%') {
				in_conversion = true;
				spec = FormatSpec();
			} else {
				formatted += c;
			}
			continue;
		}
		in_conversion = !_conversion_char(c, spec, state, formatted);
		if (state.error) {
			return state.error;
		}
	}

	if (in_conversion) {
		return "incomplete format";
	}
	if (state.next < p_values.size()) {
		return "not all arguments converted during string formatting";
	}
	*r_error = false;
	return formatted;
}
