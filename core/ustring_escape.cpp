// String escaping, percent-coding, digests and hexadecimal text.

#include "core/ustring.h"

#include "core/md5.h"
#include "core/sha256.h"

#include <string.h>

// Shared by hex_encode_buffer and percent_encode.
static const char hex[] = "0123456789abcdef";

static _FORCE_INLINE_ bool _is_unreserved(uint8_t p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') ||
			p_c == '-' || p_c == '.' || p_c == '_' || p_c == '~';
}

// --- C-like literals, JSON and XML ---
// Whole-text replacements in a fixed order: the order decides, for example,
// that c_unescape reads "\\\\n" as a backslash and a line feed.

String String::c_escape() const {
	String escaped = replace("\\", "\\\\");
	escaped = escaped.replace("\a", "\\a");
	escaped = escaped.replace("\b", "\\b");
	escaped = escaped.replace("\f", "\\f");
	escaped = escaped.replace("\n", "\\n");
	escaped = escaped.replace("\r", "\\r");
	escaped = escaped.replace("\t", "\\t");
	escaped = escaped.replace("\v", "\\v");
	escaped = escaped.replace("\'", "\\'");
	escaped = escaped.replace("?", "\\?");
	escaped = escaped.replace("\"", "\\\"");
	return escaped;
}

String String::c_unescape() const {
	String escaped = replace("\\a", "\a");
	escaped = escaped.replace("\\b", "\b");
	escaped = escaped.replace("\\f", "\f");
	escaped = escaped.replace("\\n", "\n");
	escaped = escaped.replace("\\r", "\r");
	escaped = escaped.replace("\\t", "\t");
	escaped = escaped.replace("\\v", "\v");
	escaped = escaped.replace("\\'", "\'");
	escaped = escaped.replace("\\\"", "\"");
	escaped = escaped.replace("\\?", "?");
	escaped = escaped.replace("\\\\", "\\");
	return escaped;
}

String String::c_escape_multiline() const {
	String escaped = replace("\\", "\\\\");
	escaped = escaped.replace("\"", "\\\"");
	return escaped;
}

String String::json_escape() const {
	String escaped = replace("\\", "\\\\");
	escaped = escaped.replace("\b", "\\b");
	escaped = escaped.replace("\f", "\\f");
	escaped = escaped.replace("\n", "\\n");
	escaped = escaped.replace("\r", "\\r");
	escaped = escaped.replace("\t", "\\t");
	escaped = escaped.replace("\v", "\\v");
	escaped = escaped.replace("\"", "\\\"");
	return escaped;
}

String String::xml_escape(bool p_escape_quotes) const {
	String escaped = replace("&", "&amp;");
	escaped = escaped.replace("<", "&lt;");
	escaped = escaped.replace(">", "&gt;");
	if (p_escape_quotes) {
		escaped = escaped.replace("'", "&apos;");
		escaped = escaped.replace("\"", "&quot;");
	}
	return escaped;
}

static bool _entity_at(const CharType *p_src, int p_src_len, const char *p_entity) {
	int len = strlen(p_entity);
	if (p_src_len < len) {
		return false;
	}
	for (int i = 0; i < len; i++) {
		if (p_src[i] != p_entity[i]) {
			return false;
		}
	}
	return true;
}

// "&#" starts a numeric reference running to the first ";" or the end of the
// text. Every hexadecimal digit in it counts (so "&#65;" is 0x65) and every
// other code unit is skipped. Returns the code units consumed.
static int _xml_numeric_reference(const CharType *p_src, int p_src_len, CharType *r_char) {
	uint32_t value = 0;
	int eat = p_src_len;
	for (int i = 2; i < p_src_len; i++) {
		CharType c = p_src[i];
		if (c == ';') {
			eat = i + 1;
			break;
		}
		uint32_t digit;
		if (c >= '0' && c <= '9') {
			digit = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			digit = c - 'a' + 10;
		} else if (c >= 'A' && c <= 'F') {
			digit = c - 'A' + 10;
		} else {
			continue;
		}
		value = (value << 4) | digit;
	}
	*r_char = (CharType)value;
	return eat;
}

// Decodes one "&" sequence; an unknown one, or one too close to the end, is
// kept as a plain "&". Returns the code units consumed.
static int _xml_entity(const CharType *p_src, int p_src_len, CharType *r_char) {
	if (p_src_len >= 4 && p_src[1] == '#') {
		return _xml_numeric_reference(p_src, p_src_len, r_char);
	}
	static const struct {
		const char *entity;
		char c;
	} entities[] = { { "&gt;", '>' }, { "&lt;", '<' }, { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } };
	for (const auto &e : entities) {
		if (_entity_at(p_src, p_src_len, e.entity)) {
			*r_char = e.c;
			return strlen(e.entity);
		}
	}
	*r_char = '&';
	return 1;
}

// Counts the decoded code units, and writes them when p_dst is not null, so
// the result can be sized once.
static int _xml_unescape(const CharType *p_src, int p_src_len, CharType *p_dst) {
	int len = 0;
	while (p_src_len > 0) {
		CharType c = *p_src;
		int eat = 1;
		if (c == '&') {
			eat = _xml_entity(p_src, p_src_len, &c);
		}
		if (p_dst) {
			p_dst[len] = c;
		}
		len++;
		p_src += eat;
		p_src_len -= eat;
	}
	return len;
}

String String::xml_unescape() const {
	int src_len = length();
	if (src_len == 0) {
		return String();
	}
	int len = _xml_unescape(c_str(), src_len, nullptr);
	String str;
	if (str.resize(len + 1) != OK) {
		return String();
	}
	CharType *w = str.ptrw();
	_xml_unescape(c_str(), src_len, w);
	w[len] = 0;
	return str;
}

// --- Percent-coding ---

String String::http_escape() const {
	CharString utf = utf8();
	String res;
	for (int i = 0; i < utf.length(); i++) {
		uint8_t c = utf[i];
		if (_is_unreserved(c)) {
			res += (CharType)c;
			continue;
		}
		static const char upper_hex[] = "0123456789ABCDEF";
		const char escape[4] = { '%', upper_hex[c >> 4], upper_hex[c & 0xF], 0 };
		res += escape;
	}
	return res;
}

// Only upper-case hexadecimal digits count here.
static _FORCE_INLINE_ int _upper_hex_value(CharType p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

String String::http_unescape() const {
	String res;
	int len = length();
	for (int i = 0; i < len; i++) {
		CharType c = get(i);
		if (c == '%' && i < len - 2) {
			int hi = _upper_hex_value(get(i + 1));
			int lo = _upper_hex_value(get(i + 2));
			if (hi >= 0 && lo >= 0) {
				res += (CharType)(hi * 16 + lo);
				i += 2;
				continue;
			}
		}
		res += c;
	}
	// The collected units are bytes of UTF-8 text; "%00" ends it.
	return String::utf8(res.ascii().get_data());
}

String String::percent_encode() const {
	CharString utf = utf8();
	String encoded;
	for (int i = 0; i < utf.length(); i++) {
		uint8_t c = utf[i];
		if (_is_unreserved(c)) {
			encoded += (CharType)c;
			continue;
		}
		const char escape[4] = { '%', hex[c >> 4], hex[c & 0xF], 0 };
		encoded += escape;
	}
	return encoded;
}

// Folds "A"-"Z" to lower case first; -1 for anything but 0-9 and a-f.
static _FORCE_INLINE_ int _folded_hex_value(uint8_t p_c) {
	if (p_c >= 'A' && p_c <= 'Z') {
		p_c += 'a' - 'A';
	}
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	return -1;
}

String String::percent_decode() const {
	CharString utf = utf8();
	int len = utf.length();
	if (len == 0) {
		return String();
	}
	CharString decoded;
	if (decoded.resize(len + 1) != OK) {
		return String();
	}
	char *w = decoded.ptrw();
	int count = 0;
	for (int i = 0; i < len; i++) {
		uint8_t c = utf[i];
		if (c == '%' && i < len - 2) {
			int hi = _folded_hex_value(utf[i + 1]);
			int lo = _folded_hex_value(utf[i + 2]);
			if (hi < 0 || lo < 0) {
				// A broken escape loses its "%" and keeps the rest.
				continue;
			}
			c = hi * 16 + lo;
			i += 2;
		}
		w[count++] = c;
	}
	w[count] = 0;
	return String::utf8(decoded.get_data());
}

// --- Quoting ---

String String::quote(String p_quote) const {
	return p_quote + *this + p_quote;
}

bool String::is_quoted() const {
	return is_enclosed_in("\"") || is_enclosed_in("'");
}

String String::unquote() const {
	if (!is_quoted()) {
		return *this;
	}
	return substr(1, length() - 2);
}

// --- Digests and hexadecimal text ---

String String::md5_text() const {
	CharString cs = utf8();
	MD5Context ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, (const unsigned char *)cs.ptr(), cs.length());
	MD5Final(&ctx);
	return String::md5(ctx.digest);
}

String String::sha256_text() const {
	CharString cs = utf8();
	uint8_t digest[32];
	sha256_context ctx;
	sha256_init(&ctx);
	sha256_hash(&ctx, (const uint8_t *)cs.ptr(), cs.length());
	sha256_done(&ctx, digest);
	return hex_encode_buffer(digest, 32);
}

Vector<uint8_t> String::md5_buffer() const {
	CharString cs = utf8();
	MD5Context ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, (const unsigned char *)cs.ptr(), cs.length());
	MD5Final(&ctx);

	Vector<uint8_t> ret;
	if (ret.resize(16) == OK) {
		memcpy(ret.ptrw(), ctx.digest, 16);
	}
	return ret;
}

Vector<uint8_t> String::sha256_buffer() const {
	CharString cs = utf8();
	uint8_t digest[32];
	sha256_context ctx;
	sha256_init(&ctx);
	sha256_hash(&ctx, (const uint8_t *)cs.ptr(), cs.length());
	sha256_done(&ctx, digest);

	Vector<uint8_t> ret;
	if (ret.resize(32) == OK) {
		memcpy(ret.ptrw(), digest, 32);
	}
	return ret;
}

String String::md5(const uint8_t *p_md5) {
	return hex_encode_buffer(p_md5, 16);
}

String String::hex_encode_buffer(const uint8_t *p_buffer, int p_len) {
	// Two units per byte plus the terminator must fit the text's int size.
	if (p_len <= 0 || p_len > (INT32_MAX - 1) / 2) {
		return String();
	}
	String ret;
	if (ret.resize(p_len * 2 + 1) != OK) {
		return String();
	}
	CharType *w = ret.ptrw();
	for (int i = 0; i < p_len; i++) {
		w[i * 2] = hex[p_buffer[i] >> 4];
		w[i * 2 + 1] = hex[p_buffer[i] & 0xF];
	}
	w[p_len * 2] = 0;
	return ret;
}
