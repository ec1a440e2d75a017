// Numbers to text and back. Formatting goes through printf (start-up sets
// only LC_CTYPE, so the decimal point is always "."); reading never uses
// the C library, so the same text gives the same value everywhere.

#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/number_format.h"

#include <cmath>
#include <cstdio>

// --- Formatting ---

// Room for any double in fixed form: 309 integer digits, sign, point and
// 12 decimals. A 256-byte buffer would cut values above about 1e243.
static const int FIXED_BUFFER_SIZE = 350;

// Below 1e7 the product by 10^6 is off by far less than 0.01, so unless
// it lies that close to a half the rounding to 6 decimals is the one
// printf makes on the exact value.
bool num_fixed6_quick(double p_num, char *r_buf) {
	double magnitude = std::fabs(p_num);
	if (!(magnitude < 1e7)) {
		return false; // large, infinite or NaN
	}
	double scaled = magnitude * 1e6;
	double whole = std::floor(scaled);
	double part = scaled - whole;
	if (part > 0.49 && part < 0.51) {
		return false;
	}
	uint64_t units = uint64_t(whole) + (part >= 0.5 ? 1 : 0);
	uint64_t integer = units / 1000000;
	uint32_t decimals = uint32_t(units % 1000000);

	char digits[32];
	int n = 0;
	do {
		digits[n++] = char('0' + integer % 10);
		integer /= 10;
	} while (integer);
	char *w = r_buf;
	if (std::signbit(p_num)) {
		*w++ = '-';
	}
	while (n) {
		*w++ = digits[--n];
	}
	if (decimals) {
		*w++ = '.';
		int count = 6;
		while (decimals % 10 == 0) {
			decimals /= 10;
			count--;
		}
		for (int i = count - 1; i >= 0; i--) {
			w[i] = char('0' + decimals % 10);
			decimals /= 10;
		}
		w += count;
	}
	*w = 0;
	return true;
}

String String::num(double p_num, int p_decimals) {
	if (p_decimals > 12) {
		p_decimals = 12;
	}
	char buf[FIXED_BUFFER_SIZE];
	if (p_decimals < 0 && num_fixed6_quick(p_num, buf)) {
		return buf;
	}
	if (p_decimals < 0) {
		snprintf(buf, sizeof(buf), "%lf", p_num);
	} else {
		snprintf(buf, sizeof(buf), "%.*lf", p_decimals, p_num);
	}
	buf[sizeof(buf) - 1] = 0;

	int len = 0;
	bool period = false;
	while (buf[len]) {
		period = period || buf[len] == '.';
		len++;
	}
	if (period) {
		// Never looks at the first character, so "-" or a digit stays.
		for (int z = len - 1; z > 0; z--) {
			if (buf[z] == '0') {
				buf[z] = 0;
			} else {
				if (buf[z] == '.') {
					buf[z] = 0;
				}
				break;
			}
		}
	}
	return buf;
}

String String::num_scientific(double p_num) {
	char buf[256];
	snprintf(buf, sizeof(buf), "%lg", p_num);
	buf[sizeof(buf) - 1] = 0;
	return buf;
}

// Decimal part of num_real: up to 6 digits of p_frac (0 < p_frac < 1),
// rounded up when the next digit is above 5. Sets r_carry when rounding
// overflows into the integer part.
static String _num_real_decimals(long double p_frac, bool &r_carry) {
	int count = 0;
	int64_t digits = 0;
	int64_t maximum = 0;
	while (true) {
		p_frac *= 10;
		count++;
		digits = digits * 10 + ((int64_t)p_frac) % 10;
		maximum = maximum * 10 + 9;
		if (p_frac - floorl(p_frac) < 1e-6 || count == 6) {
			break;
		}
	}
	p_frac *= 10;
	int last = (int)(((int64_t)p_frac) % 10);
	r_carry = false;
	if (last > 5) {
		if (digits == maximum) {
			digits = 0;
			r_carry = true;
		} else {
			digits++;
		}
	}
	String decimals;
	if (decimals.resize(count + 2) != OK) {
		return decimals;
	}
	CharType *d = decimals.ptrw();
	d[0] = '.';
	for (int i = count; i >= 1; i--) {
		d[i] = '0' + (CharType)(digits % 10);
		digits /= 10;
	}
	d[count + 1] = 0;
	return decimals;
}

String String::num_real(double p_num) {
	// No digit form for these; print them as num does.
	if (std::isnan(p_num) || std::isinf(p_num)) {
		return num(p_num);
	}
	bool negative = p_num < 0;
	double a = fabs(p_num);
	// Integers this large have no fraction; printf gives their exact digits.
	if (a >= 18446744073709551616.0) {
		return String(negative ? "-" : "") + num(a, 0) + ".0";
	}
	// The integer part is taken in 64 bits: a 32-bit one would be
	// undefined for magnitudes beyond 2^31.
	uint64_t n = (uint64_t)a;
	String decimals = ".0";
	if ((double)n != a) {
		bool carry;
		decimals = _num_real_decimals((long double)a - (long double)n, carry);
		if (carry) {
			n++;
		}
	}
	String s = negative ? "-" : "";
	s += num_uint64(n);
	return s + decimals;
}

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	bool sign = p_num < 0;
	int chars = 0;
	int64_t n = p_num;
	do {
		n /= p_base;
		chars++;
	} while (n);
	if (sign) {
		chars++;
	}
	String s;
	// Out of memory the number reads as an empty text.
	if (s.resize(chars + 1) != OK) {
		return s;
	}
	CharType *c = s.ptrw();
	c[chars] = 0;
	n = p_num;
	do {
		// The remainder keeps the sign of n: its magnitude is the digit,
		// so the most negative value needs no negation.
		int mod = (int)(n % p_base);
		if (mod < 0) {
			mod = -mod;
		}
		if (mod >= 10) {
			char a = (p_capitalize_hex ? 'A' : 'a');
			c[--chars] = a + (mod - 10);
		} else {
			c[--chars] = '0' + mod;
		}
		n /= p_base;
	} while (n);
	if (sign) {
		c[0] = '-';
	}
	return s;
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	int chars = 0;
	uint64_t n = p_num;
	do {
		n /= p_base;
		chars++;
	} while (n);
	String s;
	// Out of memory the number reads as an empty text.
	if (s.resize(chars + 1) != OK) {
		return s;
	}
	CharType *c = s.ptrw();
	c[chars] = 0;
	n = p_num;
	do {
		int mod = (int)(n % p_base);
		if (mod >= 10) {
			char a = (p_capitalize_hex ? 'A' : 'a');
			c[--chars] = a + (mod - 10);
		} else {
			c[--chars] = '0' + mod;
		}
		n /= p_base;
	} while (n);
	return s;
}

String String::humanize_size(uint64_t p_size) {
	static const char *const prefix[] = { " Bytes", " KB", " MB", " GB", " TB", " PB", " EB", "" };
	if (p_size <= 1024) {
		return num((double)p_size, 0) + prefix[0];
	}
	uint64_t divisor = 1024;
	int unit = 1;
	// The unit check comes first: past EB the divisor would overflow.
	while (prefix[unit + 1][0] && p_size > divisor * 1024) {
		divisor *= 1024;
		unit++;
	}
	uint64_t whole = p_size / divisor;
	int digits = whole < 100 ? 2 : (whole < 1024 ? 1 : 0);
	return num((double)p_size / (double)divisor, digits) + prefix[unit];
}

String String::pad_decimals(int p_digits) const {
	String s = *this;
	int c = s.find(".");
	if (c == -1) {
		if (p_digits <= 0) {
			return s;
		}
		s += ".";
		c = s.length() - 1;
	} else if (p_digits <= 0) {
		return s.substr(0, c);
	}
	if (s.length() - (c + 1) > p_digits) {
		return s.substr(0, c + p_digits + 1);
	}
	while (s.length() - (c + 1) < p_digits) {
		s += "0";
	}
	return s;
}

String String::pad_zeros(int p_digits) const {
	String s = *this;
	int end = s.find(".");
	if (end == -1) {
		end = s.length();
	}
	if (end == 0) {
		return s;
	}
	int begin = 0;
	while (begin < end && !is_digit(s[begin])) {
		begin++;
	}
	if (begin >= end) {
		return s;
	}
	while (end - begin < p_digits) {
		s = s.insert(begin, "0");
		end++;
	}
	return s;
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}

String rtos(double p_val) {
	return String::num(p_val);
}

String rtoss(double p_val) {
	return String::num_scientific(p_val);
}

// --- Integer readers ---
// They wrap on overflow: the arithmetic is unsigned to stay defined.

template <class U>
static U _read_member_int(const CharType *p_str, int p_to) {
	U integer = 0;
	bool negative = false;
	for (int i = 0; i < p_to; i++) {
		CharType c = p_str[i];
		if (is_digit(c)) {
			integer = integer * 10 + (U)(c - '0');
		} else if (integer == 0 && c == '-') {
			negative = !negative;
		}
	}
	return negative ? (U)0 - integer : integer;
}

int String::to_int() const {
	if (length() == 0) {
		return 0;
	}
	int to = find(".");
	if (to < 0) {
		to = length();
	}
	return (int)_read_member_int<uint32_t>(c_str(), to);
}

int64_t String::to_int64() const {
	if (length() == 0) {
		return 0;
	}
	int to = find(".");
	if (to < 0) {
		to = length();
	}
	return (int64_t)_read_member_int<uint64_t>(c_str(), to);
}

int String::to_int(const char *p_str, int p_len) {
	uint32_t integer = 0;
	bool negative = false;
	for (int i = 0; p_len < 0 || i < p_len; i++) {
		char c = p_str[i];
		if (p_len < 0 && (c == 0 || c == '.')) {
			break;
		}
		if (c >= '0' && c <= '9') {
			integer = integer * 10 + (uint32_t)(c - '0');
		} else if (c == '-' && integer == 0) {
			negative = !negative;
		} else if (c != ' ') {
			break;
		}
	}
	return (int)(negative ? 0u - integer : integer);
}

int64_t String::to_int(const CharType *p_str, int p_len) {
	if (p_len == 0 || !p_str[0]) {
		return 0;
	}
	uint64_t integer = 0;
	bool negative = false;
	bool reading = false;
	for (int i = 0; (p_len < 0 || i < p_len) && p_str[i]; i++) {
		CharType c = p_str[i];
		if (!reading) {
			// Skip to the number: a digit or a sign starts it.
			if (c == '-' || c == '+') {
				negative = c == '-';
				reading = true;
				continue;
			}
			if (!is_digit(c)) {
				continue;
			}
			reading = true;
		}
		if (!is_digit(c)) {
			break;
		}
		integer = integer * 10 + (uint64_t)(c - '0');
	}
	return (int64_t)(negative ? (uint64_t)0 - integer : integer);
}

template <class U>
static U _read_hex(const String &p_str, bool p_with_prefix) {
	int len = p_str.length();
	if (len == 0) {
		return 0;
	}
	if (p_with_prefix && len < 3) {
		return 0;
	}
	const CharType *s = p_str.c_str();
	bool negative = false;
	if (s[0] == '-') {
		negative = true;
		s++;
	}
	if (p_with_prefix) {
		if (s[0] != '0' || s[1] != 'x') {
			return 0;
		}
		s += 2;
	}
	U value = 0;
	for (; *s; s++) {
		if (!is_hex_digit(*s)) {
			return 0;
		}
		value = value * 16 + (U)hex_digit_value(*s);
	}
	return negative ? (U)0 - value : value;
}

int String::hex_to_int(bool p_with_prefix) const {
	return (int)_read_hex<uint32_t>(*this, p_with_prefix);
}

int64_t String::hex_to_int64(bool p_with_prefix) const {
	return (int64_t)_read_hex<uint64_t>(*this, p_with_prefix);
}

// --- The real reader ---

// 10 to the powers of two 1 ... 256.
static const double powers_of_10[] = { 10., 100., 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256 };
static const int MAX_EXPONENT = 511;
// Digits beyond these only move the decimal point.
static const int MAX_MANTISSA_DIGITS = 18;

// Reads the next p_count digits from r_pos, stepping over the one point.
template <class C>
static int64_t _read_mantissa_digits(const C *&r_pos, int p_count) {
	int64_t value = 0;
	for (int i = 0; i < p_count; i++) {
		if (*r_pos == '.') {
			r_pos++;
		}
		value = value * 10 + (*r_pos - '0');
		r_pos++;
	}
	return value;
}

// Reads an exponent after "e"/"E" at p_pos. Returns false, consuming
// nothing, when no digit follows the optional sign.
template <class C>
static bool _read_exponent(const C *&r_pos, int64_t &r_exp) {
	const C *p = r_pos + 1;
	bool negative = false;
	if (*p == '-') {
		negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}
	if (!is_digit(*p)) {
		return false;
	}
	int64_t exp = 0;
	for (; is_digit(*p); p++) {
		// Anything this large is clamped anyway; stop growing.
		if (exp < 1000000) {
			exp = exp * 10 + (*p - '0');
		}
	}
	r_exp = negative ? -exp : exp;
	r_pos = p;
	return true;
}

template <class C>
static double built_in_strtod(const C *p_string, const C **r_end = nullptr) {
	const C *p = p_string;
	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}
	bool negative = false;
	if (*p == '-') {
		negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}

	const C *mantissa = p;
	int digits = 0;
	int before_point = -1;
	for (;; p++) {
		if (is_digit(*p)) {
			digits++;
		} else if (*p == '.' && before_point < 0) {
			before_point = digits;
		} else {
			break;
		}
	}
	if (digits == 0) {
		if (r_end) {
			*r_end = p_string;
		}
		return negative ? -0.0 : 0.0;
	}
	if (before_point < 0) {
		before_point = digits;
	}

	int used = MIN(digits, MAX_MANTISSA_DIGITS);
	int64_t exponent = (int64_t)before_point - used;
	const C *d = mantissa;
	long double fraction;
	if (used > 9) {
		int64_t leading = _read_mantissa_digits(d, used - 9);
		int64_t last = _read_mantissa_digits(d, 9);
		fraction = 1.0e9L * leading + last;
	} else {
		fraction = _read_mantissa_digits(d, used);
	}

	if (*p == 'e' || *p == 'E') {
		int64_t exp;
		if (_read_exponent(p, exp)) {
			exponent += exp;
		}
	}
	if (r_end) {
		*r_end = p;
	}

	uint64_t magnitude = exponent < 0 ? (uint64_t)(-exponent) : (uint64_t)exponent;
	if (magnitude > MAX_EXPONENT) {
		WARN_PRINT("Exponent too high");
		magnitude = MAX_EXPONENT;
	}
	long double scale = 1.0L;
	for (int bit = 0; magnitude != 0; magnitude >>= 1, bit++) {
		if (magnitude & 1) {
			scale *= powers_of_10[bit];
		}
	}
	fraction = exponent < 0 ? fraction / scale : fraction * scale;
	double value = (double)fraction;
	return negative ? -value : value;
}

double String::to_double(const char *p_str) {
	return built_in_strtod<char>(p_str);
}

double String::to_double(const CharType *p_str, const CharType **r_end) {
	return built_in_strtod<CharType>(p_str, r_end);
}

double String::to_double() const {
	if (empty()) {
		return 0;
	}
	return to_double(c_str());
}

float String::to_float() const {
	return (float)to_double();
}

// --- Validity tests ---

bool String::is_numeric() const {
	if (length() == 0) {
		return false;
	}
	const CharType *s = c_str();
	int i = s[0] == '-' ? 1 : 0;
	for (; s[i]; i++) {
		if (!is_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_integer() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	for (int i = from; i < len; i++) {
		if (!is_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_float() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (s[0] == '+' || s[0] == '-') {
		from++;
	}
	// A lone sign leaves nothing to scan and no mantissa digits.
	bool exponent_found = false;
	bool period_found = false;
	bool sign_found = false;
	bool exponent_values_found = false;
	bool numbers_found = false;
	for (int i = from; i < len; i++) {
		CharType c = s[i];
		if (is_digit(c)) {
			if (exponent_found) {
				exponent_values_found = true;
			} else {
				numbers_found = true;
			}
		} else if (numbers_found && !exponent_found && c == 'e') {
			exponent_found = true;
		} else if (!period_found && !exponent_found && c == '.') {
			period_found = true;
		} else if ((c == '-' || c == '+') && exponent_found && !exponent_values_found && !sign_found) {
			sign_found = true;
		} else {
			return false;
		}
	}
	return numbers_found;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	if (p_with_prefix) {
		if (len < 2) {
			return false;
		}
		if (s[from] != '0' || s[from + 1] != 'x') {
			return false;
		}
		from += 2;
	}
	for (int i = from; i < len; i++) {
		if (!is_hex_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_identifier() const {
	int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = c_str();
	if (is_digit(s[0])) {
		return false;
	}
	for (int i = 0; i < len; i++) {
		CharType c = s[i];
		bool valid = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
		if (!valid) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_ip_address() const {
	if (find(":") >= 0) {
		Vector<String> parts = split(":");
		for (int i = 0; i < parts.size(); i++) {
			const String &n = parts[i];
			if (n.empty()) {
				continue;
			}
			if (n.is_valid_hex_number(false)) {
				int value = n.hex_to_int(false);
				if (value < 0 || value > 0xffff) {
					return false;
				}
				continue;
			}
			// An embedded dotted quad, as in ::ffff:10.0.0.1.
			if (!n.is_valid_ip_address()) {
				return false;
			}
		}
		return true;
	}
	Vector<String> parts = split(".");
	if (parts.size() != 4) {
		return false;
	}
	for (int i = 0; i < parts.size(); i++) {
		const String &n = parts[i];
		if (!n.is_valid_integer()) {
			return false;
		}
		int value = n.to_int();
		if (value < 0 || value > 255) {
			return false;
		}
	}
	return true;
}

// --- Splitting into numbers ---

// Walks the pieces between splitters, as split() does, handing each
// piece's start and length to p_emit.
template <class F>
static void _for_each_piece(const String &p_str, const String &p_splitter, bool p_allow_empty, F p_emit) {
	int len = p_str.length();
	int from = 0;
	while (true) {
		int end = p_str.find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			p_emit(from, end - from);
		}
		if (end == len) {
			break;
		}
		from = end + p_splitter.length();
	}
}

template <class F>
static void _for_each_piece_mk(const String &p_str, const Vector<String> &p_splitters, bool p_allow_empty, F p_emit) {
	int len = p_str.length();
	int from = 0;
	while (true) {
		int key = 0;
		int end = p_str.findmk(p_splitters, from, &key);
		int splitter_len = 0;
		if (end < 0) {
			end = len;
		} else {
			splitter_len = p_splitters[key].length();
		}
		if (p_allow_empty || end > from) {
			p_emit(from, end - from);
		}
		if (end == len) {
			break;
		}
		from = end + splitter_len;
	}
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	Vector<int> ret;
	const CharType *s = c_str();
	_for_each_piece(*this, p_splitter, p_allow_empty, [&](int p_from, int p_len) {
		ret.push_back((int)to_int(&s[p_from], p_len));
	});
	return ret;
}

Vector<float> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	Vector<float> ret;
	const CharType *s = c_str();
	_for_each_piece(*this, p_splitter, p_allow_empty, [&](int p_from, int p_len) {
		// The reader stops by itself where the number ends.
		ret.push_back((float)to_double(&s[p_from]));
	});
	return ret;
}

Vector<int> String::split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	Vector<int> ret;
	const CharType *s = c_str();
	_for_each_piece_mk(*this, p_splitters, p_allow_empty, [&](int p_from, int p_len) {
		ret.push_back((int)to_int(&s[p_from], p_len));
	});
	return ret;
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	Vector<float> ret;
	const CharType *s = c_str();
	_for_each_piece_mk(*this, p_splitters, p_allow_empty, [&](int p_from, int p_len) {
		ret.push_back((float)to_double(&s[p_from]));
	});
	return ret;
}
