#include "core/ustring.h"

#include "core/print_string.h"
#include "core/ucaps.h"
#include "core/variant.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Every 8-bit path widens bytes as signed values; keep that in one place.
static _FORCE_INLINE_ CharType _widen(char p_byte) {
	return (CharType)(signed char)p_byte;
}

// Code units before the first zero.
static int _wide_len(const CharType *p_str) {
	int len = 0;
	while (p_str[len]) {
		len++;
	}
	return len;
}

const CharType String::zero = 0;

// --- CharString ---

const char *CharString::get_data() const {
	return size() ? ptr() : "";
}

bool CharString::operator<(const CharString &p_right) const {
	if (length() == 0) {
		return p_right.length() != 0;
	}
	const char *a = get_data();
	const char *b = p_right.get_data();
	while (true) {
		if (*a == 0 || *b == 0) {
			// A proper prefix sorts first.
			return *a == 0 && *b != 0;
		}
		if ((signed char)*a != (signed char)*b) {
			return (signed char)*a < (signed char)*b;
		}
		a++;
		b++;
	}
}

// --- Construction ---

void String::copy_from(const char *p_cstr) {
	if (!p_cstr || !p_cstr[0]) {
		clear();
		return;
	}
	int len = (int)strlen(p_cstr);
	if (resize(len + 1) != OK) {
		clear();
		return;
	}
	CharType *dst = ptrw();
	for (int i = 0; i < len; i++) {
		dst[i] = _widen(p_cstr[i]);
	}
	dst[len] = 0;
}

void String::copy_from(const CharType *p_cstr, int p_clip_to) {
	if (!p_cstr || p_clip_to == 0) {
		clear();
		return;
	}
	const CharType *own = ptr();
	if (own && p_cstr >= own && p_cstr < own + size()) {
		// Our own text (s = s.ptr() + 1): resizing could move it first.
		String copy(p_cstr, p_clip_to);
		*this = copy;
		return;
	}
	// Never read past the clip: a range need not be terminated.
	int len = 0;
	while ((p_clip_to < 0 || len < p_clip_to) && p_cstr[len]) {
		len++;
	}
	if (len == 0) {
		clear();
		return;
	}
	if (resize(len + 1) != OK) {
		clear();
		return;
	}
	CharType *dst = ptrw();
	memcpy(dst, p_cstr, len * sizeof(CharType));
	dst[len] = 0;
}

void String::copy_from(const CharType &p_char) {
	if (resize(2) != OK) {
		clear();
		return;
	}
	CharType *dst = ptrw();
	dst[0] = p_char;
	dst[1] = 0;
}

String::String(const char *p_str) {
	copy_from(p_str);
}

String::String(const CharType *p_str, int p_clip_to_len) {
	copy_from(p_str, p_clip_to_len);
}

String::String(const StrRange &p_range) {
	if (!p_range.c_str) {
		return;
	}
	copy_from(p_range.c_str, p_range.len);
}

String::String(CharType p_char) {
	copy_from(p_char);
}

String &String::operator=(const char *p_str) {
	copy_from(p_str);
	return *this;
}

String &String::operator=(const CharType *p_str) {
	copy_from(p_str);
	return *this;
}

String String::chr(CharType p_char) {
	CharType c[2] = { p_char, 0 };
	return String(c);
}

CharType String::ord_at(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, length(), 0);
	return ptr()[p_idx];
}

// --- UTF-8 ---

CharString String::utf8() const {
	int l = length();
	if (!l) {
		return CharString();
	}
	const CharType *d = ptr();
	int fl = 0;
	for (int i = 0; i < l; i++) {
		uint32_t c = (uint32_t)d[i];
		if (c <= 0x7f) {
			fl += 1;
		} else if (c <= 0x7ff) {
			fl += 2;
		} else if (c <= 0xffff) {
			fl += 3;
		} else if (c <= 0x1fffff) {
			fl += 4;
		} else if (c <= 0x3ffffff) {
			fl += 5;
		} else if (c <= 0x7fffffff) {
			fl += 6;
		}
		// Negative code units have no encoding and are dropped.
	}
	CharString utf8s;
	if (fl == 0) {
		return utf8s;
	}
	if (utf8s.resize(fl + 1) != OK) {
		return CharString();
	}
	uint8_t *cdst = (uint8_t *)utf8s.ptrw();
	for (int i = 0; i < l; i++) {
		uint32_t c = (uint32_t)d[i];
		int extra;
		if (c <= 0x7f) {
			*(cdst++) = c;
			continue;
		} else if (c <= 0x7ff) {
			*(cdst++) = 0xc0 | (c >> 6);
			extra = 1;
		} else if (c <= 0xffff) {
			*(cdst++) = 0xe0 | (c >> 12);
			extra = 2;
		} else if (c <= 0x1fffff) {
			*(cdst++) = 0xf0 | (c >> 18);
			extra = 3;
		} else if (c <= 0x3ffffff) {
			*(cdst++) = 0xf8 | (c >> 24);
			extra = 4;
		} else if (c <= 0x7fffffff) {
			*(cdst++) = 0xfc | ((c >> 30) & 1);
			extra = 5;
		} else {
			continue;
		}
		for (int k = extra - 1; k >= 0; k--) {
			*(cdst++) = 0x80 | ((c >> (6 * k)) & 0x3f);
		}
	}
	*cdst = 0;
	return utf8s;
}

static bool _unicode_error(const char *p_reason) {
	print_line(String("unicode error: ") + p_reason);
	return true;
}

// Bytes a lead byte steps over; bit 7 marks a byte that cannot lead (a
// continuation byte, 0xFE, 0xFF, or the overlong 0xC0/0xC1).
struct Utf8StepTable {
	uint8_t step[256];

	constexpr Utf8StepTable() :
			step() {
		for (int c = 0; c < 256; c++) {
			int ones = 0;
			while (ones < 8 && (c & (0x80 >> ones))) {
				ones++;
			}
			if (ones == 0) {
				step[c] = 1;
			} else if (ones == 1 || ones > 6 || c == 0xc0 || c == 0xc1) {
				step[c] = 0x81;
			} else {
				step[c] = ones;
			}
		}
	}
};

static constexpr Utf8StepTable utf8_steps;

// The measuring pass: counts the characters of the first p_end bytes.
// Continuation bytes are only stepped over (the decoding pass checks
// them), but every sequence must end before p_end.
static const char *_utf8_measure(const uint8_t *p_src, size_t p_end, int &r_chars) {
	size_t pos = 0;
	int chars = 0;
	while (pos < p_end) {
		uint8_t c = p_src[pos];
		chars++;
		int seq = utf8_steps.step[c];
		if (seq & 0x80) {
			return (c == 0xc0 || c == 0xc1) ? "overlong rejected" : "invalid skip";
		}
		if ((size_t)seq > p_end - pos) {
			return "no space left";
		}
		pos += seq;
	}
	r_chars = chars;
	return nullptr;
}

// Value bits a lead byte of a p_len-byte sequence carries.
static _FORCE_INLINE_ uint32_t _utf8_lead_bits(uint8_t p_lead, int p_len) {
	return p_lead & (0x7f >> p_len);
}

// The overlong test looks only at continuation byte 2, and only when the
// value gathered before it is 0.
static _FORCE_INLINE_ bool _utf8_is_overlong(const uint8_t *p_seq, int p_len) {
	return p_len >= 3 && ((_utf8_lead_bits(p_seq[0], p_len) << 6) | (p_seq[1] & 0x3f)) == 0 && ((p_seq[2] & 0x7f) >> (7 - p_len)) == 0;
}

// The decoding pass over measured text: fills exactly r_dst[0..chars).
// On a fault the rest of r_dst is zeroed and the fault named.
static const char *_utf8_decode(const uint8_t *p_src, size_t p_bytes, int p_chars, CharType *r_dst) {
	int out = 0;
	for (size_t i = 0; i < p_bytes;) {
		uint8_t c = p_src[i];
		int seq = utf8_steps.step[c];
		uint32_t value = seq == 1 ? c : _utf8_lead_bits(c, seq);
		for (int j = 1; j < seq; j++) {
			uint8_t b = p_src[i + j];
			const char *error = nullptr;
			if ((b & 0xc0) != 0x80) {
				error = "invalid utf8";
			} else if (j == 2 && _utf8_is_overlong(p_src + i, seq)) {
				error = "invalid utf8 overlong";
			}
			if (error) {
				// Callers may keep the text: leave it valid, zero-filled.
				memset(r_dst + out, 0, (p_chars - out) * sizeof(CharType));
				return error;
			}
			value = (value << 6) | (b & 0x3f);
		}
		r_dst[out++] = (CharType)value;
		i += seq;
	}
	return nullptr;
}

// Eight bytes widened as unsigned values to eight code units.
static _FORCE_INLINE_ void _widen_8(const uint8_t *p_src, CharType *r_dst) {
#ifdef __SSE2__
	const __m128i zero = _mm_setzero_si128();
	__m128i units = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p_src)), zero);
	_mm_storeu_si128(reinterpret_cast<__m128i *>(r_dst), _mm_unpacklo_epi16(units, zero));
	_mm_storeu_si128(reinterpret_cast<__m128i *>(r_dst + 4), _mm_unpackhi_epi16(units, zero));
#else
	for (int k = 0; k < 8; k++) {
		r_dst[k] = p_src[k];
	}
#endif
}

// A sound sequence of two to four bytes at p_seq (p_left bytes remain):
// its length, with the value in r_value. 0 when the exact passes must
// decide: a fault, a five- or six-byte form, or text ending inside. The
// overlong limits are the decoding pass's test put as values.
static _FORCE_INLINE_ int _utf8_quick_seq(const uint8_t *p_seq, size_t p_left, uint32_t &r_value) {
	uint8_t c = p_seq[0];
	if ((c & 0xe0) == 0xc0) {
		// 0xC0 and 0xC1 can only be overlong.
		if (c < 0xc2 || p_left < 2 || (p_seq[1] & 0xc0) != 0x80) {
			return 0;
		}
		r_value = ((c & 0x1f) << 6) | (p_seq[1] & 0x3f);
		return 2;
	}
	if ((c & 0xf0) == 0xe0) {
		if (p_left < 3 || (((p_seq[1] & 0xc0) ^ 0x80) | ((p_seq[2] & 0xc0) ^ 0x80))) {
			return 0;
		}
		r_value = ((c & 0x0f) << 12) | ((p_seq[1] & 0x3f) << 6) | (p_seq[2] & 0x3f);
		return r_value < 0x10 ? 0 : 3;
	}
	if ((c & 0xf8) == 0xf0) {
		if (p_left < 4 || (((p_seq[1] & 0xc0) ^ 0x80) | ((p_seq[2] & 0xc0) ^ 0x80) | ((p_seq[3] & 0xc0) ^ 0x80))) {
			return 0;
		}
		r_value = ((c & 0x07) << 18) | ((p_seq[1] & 0x3f) << 12) | ((p_seq[2] & 0x3f) << 6) | (p_seq[3] & 0x3f);
		return r_value < 0x200 ? 0 : 4;
	}
	return 0;
}

// Measures and decodes in one pass, for text without any fault: returns
// the character count, or -1 at the first irregularity so the caller can
// run the two exact passes, which name it. r_dst has p_room units: one per
// byte that is not a continuation byte, and one more. Each character
// written uses one such byte, so out never passes p_room - 1.
static int _utf8_decode_quick(const uint8_t *__restrict p_src, size_t p_end, CharType *__restrict r_dst, size_t p_room) {
	size_t out = 0;
	size_t i = 0;
	while (i < p_end) {
		uint8_t c = p_src[i];
		if (c < 0x80 && p_end - i >= 8 && p_room - out >= 8) {
			// Widens eight bytes at once and keeps the ASCII run at their
			// start (at least this byte); the rest is rewritten later.
			uint64_t word;
			memcpy(&word, p_src + i, 8);
			uint64_t high = word & 0x8080808080808080ULL;
			size_t run = high ? size_t(__builtin_ctzll(high)) >> 3 : 8;
			_widen_8(p_src + i, r_dst + out);
			out += run;
			i += run;
			continue;
		}
		if (c < 0x80) {
			r_dst[out++] = c;
			i++;
			continue;
		}
		uint32_t value;
		int seq = _utf8_quick_seq(p_src + i, p_end - i, value);
		if (seq == 0) {
			return -1;
		}
		r_dst[out++] = (CharType)value;
		i += seq;
	}
	return int(out);
}

// Sound text decodes in one pass into a fresh text, so the caller's text
// only changes on success. Each character starts with a byte that is not
// a continuation byte: counting those sizes the text exactly (and bounds
// what an irregular text can write before it is refused).
static bool _utf8_decode_sound(const uint8_t *p_src, size_t p_bytes, String &r_text) {
	int leads = 0;
	for (size_t i = 0; i < p_bytes; i++) {
		leads += (p_src[i] & 0xc0) != 0x80;
	}
	if (leads == 0) {
		return false;
	}
	if (r_text.resize(leads + 1) != OK) {
		return false;
	}
	CharType *dst = r_text.ptrw();
	if (_utf8_decode_quick(p_src, p_bytes, dst, size_t(leads) + 1) != leads) {
		return false;
	}
	dst[leads] = 0;
	return true;
}

bool String::parse_utf8(const char *p_utf8, int p_len) {
	bool out_of_memory = false;
	return _parse_utf8(p_utf8, p_len, out_of_memory);
}

Error String::parse_utf8_checked(const char *p_utf8, int p_len) {
	bool out_of_memory = false;
	_parse_utf8(p_utf8, p_len, out_of_memory);
	return out_of_memory ? ERR_OUT_OF_MEMORY : OK;
}

bool String::_parse_utf8(const char *p_utf8, int p_len, bool &r_out_of_memory) {
	const uint8_t *src = (const uint8_t *)p_utf8;
	if (!src) {
		clear();
		return false;
	}
	if ((p_len < 0 || p_len >= 3) && src[0] == 0xef && src[1] == 0xbb && src[2] == 0xbf) {
		src += 3;
		if (p_len >= 0) {
			p_len -= 3;
		}
	}
	if (p_len == 0 || src[0] == 0) {
		clear();
		return false;
	}
	const char *text = (const char *)src;
	const size_t bytes = p_len < 0 ? strlen(text) : strnlen(text, p_len);

	String sound;
	if (_utf8_decode_sound(src, bytes, sound)) {
		*this = sound;
		return false;
	}
	int chars;
	const char *error = _utf8_measure(src, bytes, chars);
	if (error) {
		return _unicode_error(error);
	}
	if (resize(chars + 1) != OK) {
		clear();
		r_out_of_memory = true;
		return true;
	}
	CharType *dst = ptrw();
	dst[chars] = 0;
	error = _utf8_decode(src, bytes, chars, dst);
	return error ? _unicode_error(error) : false;
}

String String::utf8(const char *p_utf8, int p_len) {
	String ret;
	ret.parse_utf8(p_utf8, p_len);
	return ret;
}

CharString String::ascii(bool p_allow_extended) const {
	if (empty()) {
		return CharString();
	}
	CharString cs;
	int n = size();
	// Out of memory the copy comes out empty.
	if (cs.resize(n) != OK) {
		return CharString();
	}
	const CharType *src = ptr();
	char *dst = cs.ptrw();
	for (int i = 0; i < n; i++) {
		dst[i] = (char)src[i];
	}
	return cs;
}

// --- Comparison ---

bool String::operator==(const String &p_str) const {
	int len = length();
	if (len != p_str.length()) {
		return false;
	}
	// Copies share one body: equal without reading it.
	if (len == 0 || ptr() == p_str.ptr()) {
		return true;
	}
	return memcmp(ptr(), p_str.ptr(), len * sizeof(CharType)) == 0;
}

bool String::operator!=(const String &p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const char *p_str) const {
	if (!p_str) {
		return empty();
	}
	int len = (int)strlen(p_str);
	if (len != length()) {
		return false;
	}
	const CharType *s = c_str();
	for (int i = 0; i < len; i++) {
		if (s[i] != _widen(p_str[i])) {
			return false;
		}
	}
	return true;
}

bool String::operator!=(const char *p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const CharType *p_str) const {
	if (!p_str) {
		return empty();
	}
	int len = _wide_len(p_str);
	if (len != length()) {
		return false;
	}
	return len == 0 || memcmp(ptr(), p_str, len * sizeof(CharType)) == 0;
}

bool String::operator!=(const CharType *p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const StrRange &p_range) const {
	int len = p_range.len;
	if (len != length()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	return p_range.c_str && memcmp(ptr(), p_range.c_str, len * sizeof(CharType)) == 0;
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

// Shared by the three orderings: walks both texts to their first zero.
template <class C>
static bool _text_less(const CharType *p_this, const C *p_other) {
	while (true) {
		CharType a = *p_this;
		CharType b = (CharType)*p_other;
		if (a == 0 || b == 0) {
			return a == 0 && b != 0;
		}
		if (a != b) {
			return a < b;
		}
		p_this++;
		p_other++;
	}
}

bool String::operator<(const String &p_str) const {
	return _text_less(c_str(), p_str.c_str());
}

bool String::operator<(const CharType *p_str) const {
	return _text_less(c_str(), p_str);
}

bool String::operator<(const char *p_str) const {
	return _text_less(c_str(), (const signed char *)p_str);
}

bool String::operator<=(const String &p_str) const {
	return (*this < p_str) || (*this == p_str);
}

// Shared by the exact and the case-folding comparison.
template <class F>
static signed char _text_cmp(const CharType *p_a, const CharType *p_b, F p_fold) {
	while (true) {
		if (!*p_a && !*p_b) {
			return 0;
		}
		if (!*p_a) {
			return -1;
		}
		if (!*p_b) {
			return 1;
		}
		CharType a = p_fold(*p_a);
		CharType b = p_fold(*p_b);
		if (a < b) {
			return -1;
		}
		if (a > b) {
			return 1;
		}
		p_a++;
		p_b++;
	}
}

signed char String::casecmp_to(const String &p_str) const {
	return _text_cmp(c_str(), p_str.c_str(), [](CharType c) { return c; });
}

signed char String::nocasecmp_to(const String &p_str) const {
	return _text_cmp(c_str(), p_str.c_str(), [](CharType c) { return char_uppercase(c); });
}

static _FORCE_INLINE_ bool _is_digit(CharType p_c) {
	return p_c >= '0' && p_c <= '9';
}

signed char String::naturalnocasecmp_to(const String &p_str) const {
	const CharType *a = c_str();
	const CharType *b = p_str.c_str();

	// Names starting with dots sort before the others.
	while (*a == '.' || *b == '.') {
		if (*a++ != '.') {
			return 1;
		}
		if (*b++ != '.') {
			return -1;
		}
		if (!*b) {
			return 1;
		}
		if (!*a) {
			return -1;
		}
	}

	while (*a) {
		if (!*b) {
			return 1;
		}
		if (_is_digit(*a)) {
			if (!_is_digit(*b)) {
				return -1;
			}
			int64_t na = to_int(a);
			int64_t nb = to_int(b);
			if (na != nb) {
				return na < nb ? -1 : 1;
			}
			while (_is_digit(*a)) {
				a++;
			}
			while (_is_digit(*b)) {
				b++;
			}
			continue;
		}
		if (_is_digit(*b)) {
			return 1;
		}
		CharType ua = char_uppercase(*a);
		CharType ub = char_uppercase(*b);
		if (ua != ub) {
			return ua < ub ? -1 : 1;
		}
		a++;
		b++;
	}
	return *b ? -1 : 0;
}

// --- Hashing ---

uint32_t String::hash(const char *p_cstr) {
	uint32_t hashv = 5381;
	for (; *p_cstr; p_cstr++) {
		hashv = hashv * 33 + (uint32_t)_widen(*p_cstr);
	}
	return hashv;
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	uint32_t hashv = 5381;
	for (int i = 0; i < p_len; i++) {
		hashv = hashv * 33 + (uint32_t)_widen(p_cstr[i]);
	}
	return hashv;
}

uint32_t String::hash(const CharType *p_cstr) {
	uint32_t hashv = 5381;
	for (; *p_cstr; p_cstr++) {
		hashv = hashv * 33 + (uint32_t)*p_cstr;
	}
	return hashv;
}

uint32_t String::hash(const CharType *p_cstr, int p_len) {
	uint32_t hashv = 5381;
	for (int i = 0; i < p_len; i++) {
		hashv = hashv * 33 + (uint32_t)p_cstr[i];
	}
	return hashv;
}

uint32_t String::hash() const {
	return hash(c_str());
}

uint64_t String::hash64() const {
	uint64_t hashv = 5381;
	for (const CharType *s = c_str(); *s; s++) {
		hashv = hashv * 33 + (uint64_t)(int64_t)*s;
	}
	return hashv;
}

// --- Case ---

CharType String::char_uppercase(CharType p_char) {
	return (CharType)_find_upper((int32_t)p_char);
}

CharType String::char_lowercase(CharType p_char) {
	return (CharType)_find_lower((int32_t)p_char);
}

// Each unit of p_text through F, written into a fresh text: out of memory it
// comes out empty, where changing a shared copy in place would have to stop
// the process.
template <CharType (*F)(CharType)>
static String _map_units(const String &p_text) {
	int len = p_text.length();
	String mapped;
	if (len == 0 || mapped.resize(len + 1) != OK) {
		return mapped;
	}
	const CharType *s = p_text.ptr();
	CharType *d = mapped.ptrw();
	for (int i = 0; i < len; i++) {
		d[i] = F(s[i]);
	}
	d[len] = 0;
	return mapped;
}

String String::to_upper() const {
	return _map_units<String::char_uppercase>(*this);
}

String String::to_lower() const {
	return _map_units<String::char_lowercase>(*this);
}

// --- Concatenation ---

String &String::operator+=(const String &p_str) {
	if (empty()) {
		*this = p_str;
		return *this;
	}
	int other = p_str.length();
	if (other == 0) {
		return *this;
	}
	int from = length();
	// Out of memory the text stays as it was.
	if (resize(from + other + 1) != OK) {
		return *this;
	}
	CharType *dst = ptrw();
	// Read the source only now: when it is this very string, resize may
	// have moved it (its first `from` units are still the old text); any
	// other holder of shared storage kept the old block.
	memcpy(dst + from, p_str.ptr(), other * sizeof(CharType));
	dst[from + other] = 0;
	return *this;
}

Vector<CharType> String::_append_grow(Vector<CharType> p_data, CharType p_char) {
	int size = p_data.size();
	int from = size ? size - 1 : 0;
	// Out of memory the text stays as it was.
	CharType *dst = p_data.expand(size ? 1 : 2);
	if (dst) {
		dst[from] = p_char;
		dst[from + 1] = 0;
	}
	return p_data;
}

String &String::operator+=(const char *p_str) {
	if (!p_str || !p_str[0]) {
		return *this;
	}
	int src_len = (int)strlen(p_str);
	int from = length();
	if (resize(from + src_len + 1) != OK) {
		return *this;
	}
	CharType *dst = ptrw();
	for (int i = 0; i < src_len; i++) {
		dst[from + i] = _widen(p_str[i]);
	}
	dst[from + src_len] = 0;
	return *this;
}

String &String::operator+=(const CharType *p_str) {
	*this += String(p_str);
	return *this;
}

String String::operator+(const String &p_str) const {
	String res = *this;
	res += p_str;
	return res;
}

String operator+(const char *p_chr, const String &p_str) {
	String tmp = p_chr;
	tmp += p_str;
	return tmp;
}

String operator+(CharType p_chr, const String &p_str) {
	return String::chr(p_chr) + p_str;
}

// format reports its bad input from here, the text file its reports name.

// --- Placeholders ---

// A value's construct string without one enclosing pair of double quotes,
// so a String goes in unquoted but escaped.
static String _format_text(const Variant &p_value) {
	String s = p_value.get_construct_string();
	int len = s.length();
	if (len >= 2 && s[0] == '"' && s[len - 1] == '"') {
		return s.substr(1, len - 2);
	}
	return s;
}

// Every placeholder of p_key in p_text becomes p_value, ignoring case.
static String _replace_placeholder(const String &p_text, const String &p_placeholder, const String &p_key, const String &p_value) {
	return p_text.replacen(p_placeholder.replace("_", p_key), p_value);
}

String String::format(const Variant &p_values, const String &p_placeholder) const {
	// Pairs apply one after the other, so a value holding a later
	// placeholder is replaced in turn.
	String text = *this;
	if (p_values.get_type() == Variant::ARRAY) {
		Array values = p_values;
		for (int i = 0; i < values.size(); i++) {
			const Variant &v = values[i];
			if (v.get_type() != Variant::ARRAY) {
				text = _replace_placeholder(text, p_placeholder, itos(i), _format_text(v));
				continue;
			}
			Array pair = v;
			if (pair.size() != 2) {
				ERR_PRINT("STRING.format Inner Array size != 2 ");
				continue;
			}
			text = _replace_placeholder(text, p_placeholder, _format_text(pair[0]), _format_text(pair[1]));
		}
	} else if (p_values.get_type() == Variant::DICTIONARY) {
		Dictionary d = p_values;
		for (const Variant *k = d.next(); k; k = d.next(k)) {
			text = _replace_placeholder(text, p_placeholder, _format_text(*k), _format_text(d.get_valid(*k)));
		}
	} else {
		ERR_PRINT("Invalid type: use Array or Dictionary.");
	}
	return text;
}
