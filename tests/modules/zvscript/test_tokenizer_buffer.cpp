#include "modules/zvscript/zvscript_tokenizer.h"

#include "core/io/marshalls.h"
#include "modules/zvscript/token_stream.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

typedef ZVScriptTokenizer TK;
typedef ZVScriptTokenizerBuffer Buffer;

std::vector<uint8_t> bytes_of(const Vector<uint8_t> &p_buf) {
	return std::vector<uint8_t>(p_buf.ptr(), p_buf.ptr() + p_buf.size());
}

Vector<uint8_t> buffer_of(const std::vector<uint8_t> &p_bytes) {
	Vector<uint8_t> buf;
	for (uint8_t b : p_bytes) {
		buf.push_back(b);
	}
	return buf;
}

std::string hex(const std::vector<uint8_t> &p_bytes) {
	std::string out;
	for (uint8_t b : p_bytes) {
		char text[4];
		snprintf(text, sizeof(text), "%02X", b);
		out += text;
	}
	return out;
}

void put_u32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
	}
}

// A header with the given counts and version.
std::vector<uint8_t> header(uint32_t p_identifiers, uint32_t p_constants, uint32_t p_lines, uint32_t p_tokens, uint32_t p_version = 12) {
	std::vector<uint8_t> out = { 'Z', 'V', 'S', 'C' };
	for (uint32_t v : { p_version, p_identifiers, p_constants, p_lines, p_tokens }) {
		put_u32(out, v);
	}
	return out;
}

void append(std::vector<uint8_t> &r_bytes, const std::vector<uint8_t> &p_more) {
	r_bytes.insert(r_bytes.end(), p_more.begin(), p_more.end());
}

std::vector<uint8_t> encoded(const Variant &p_value) {
	int length = 0;
	encode_variant(p_value, nullptr, length, false);
	std::vector<uint8_t> out(length);
	encode_variant(p_value, out.data(), length, false);
	return out;
}

// The stream read back from the compiled form of p_code, without columns.
std::vector<std::string> buffer_token_lines(const String &p_code) {
	Buffer tk;
	EXPECT_EQ(tk.set_code_buffer(Buffer::parse_code_string(p_code)), OK);
	return token_lines(tk, false);
}

} // namespace

// --- Writing ---

TEST(ZVScriptTokenizerBuffer, EmptyTextGivesHeaderLineAndEOF) {
	EXPECT_EQ(hex(bytes_of(Buffer::parse_code_string(""))),
			"5A565343"
			"0C000000"
			"00000000"
			"00000000"
			"01000000"
			"01000000"
			"00000000"
			"01000000"
			"5B");
}

TEST(ZVScriptTokenizerBuffer, IdentifiersAreStoredOnceAndScrambled) {
	std::vector<uint8_t> b = bytes_of(Buffer::parse_code_string("a = a"));
	ASSERT_EQ(b.size(), 44u);
	EXPECT_EQ(hex(std::vector<uint8_t>(b.begin() + 8, b.begin() + 24)), "01000000000000000100000004000000");
	EXPECT_EQ(hex(std::vector<uint8_t>(b.begin() + 24, b.begin() + 28)), "04000000");
	std::vector<uint8_t> text;
	for (int i = 28; i < 32; i++) {
		text.push_back(b[i] ^ Buffer::IDENTIFIER_SCRAMBLE);
	}
	EXPECT_EQ(hex(text), "61000000");
	EXPECT_EQ(hex(std::vector<uint8_t>(b.begin() + 32, b.end())), "0000000001000000" "0117015B");
}

TEST(ZVScriptTokenizerBuffer, OperandsAboveZeroTakeFourBytes) {
	struct Case {
		const char *source;
		const char *tokens; // the token bytes at the end of the buffer
	};
	const Case cases[] = {
		// The second identifier has operand 1.
		{ "a b", "01" "81010000" "5B" },
		// Indentation 0 fits one byte, 4 does not.
		{ "a\nb", "01" "54" "81010000" "5B" },
		{ "a\n    b", "01" "D4040000" "81010000" "5B" },
		// Type 2 (int) and function 51 (typeof).
		{ "int typeof", "84020000" "85330000" "5B" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		std::string all = hex(bytes_of(Buffer::parse_code_string(c.source)));
		std::string tokens = c.tokens;
		ASSERT_GE(all.size(), tokens.size());
		EXPECT_EQ(all.substr(all.size() - tokens.size()), tokens);
	}
}

TEST(ZVScriptTokenizerBuffer, EqualConstantsShareOneEntry) {
	Vector<uint8_t> buf = Buffer::parse_code_string("1 1 1.0 'x' 'x' @'x' null null true");
	std::vector<uint8_t> b = bytes_of(buf);
	ASSERT_GE(b.size(), 24u);
	// 1, 1.0, "x", NodePath x, null, true.
	EXPECT_EQ(b[12], 6);
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(buf), OK);
	EXPECT_EQ(joined(token_lines(tk, false)),
			"Constant int 1@1 | Constant int 1@1 | Constant float 1@1 | Constant String \"x\"@1 | "
			"Constant String \"x\"@1 | Constant NodePath x@1 | Constant null@1 | Constant null@1 | "
			"Constant bool true@1 | EOF@1");
}

TEST(ZVScriptTokenizerBuffer, FloatConstantsKeepTheirValue) {
	// 1.5 fits single precision and takes the short form; 0.1 does not and
	// takes the 64-bit one.
	std::vector<uint8_t> b = bytes_of(Buffer::parse_code_string("1.5 0.1"));
	ASSERT_EQ(b.size(), 24u + 8 + 12 + 8 + 6);
	EXPECT_EQ(hex(std::vector<uint8_t>(b.begin() + 24, b.begin() + 44)), "03000000" "0000C03F" "03000100" "9A9999999999B93F");
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(buffer_of(b)), OK);
	EXPECT_EQ(double(tk.get_token_constant(0)), 1.5);
	EXPECT_EQ(double(tk.get_token_constant(1)), 0.1);
}

TEST(ZVScriptTokenizerBuffer, RootPathStaysAbsolute) {
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(Buffer::parse_code_string("@'/' @\"/root\" @':x' @''")), OK);
	const char *paths[] = { "/", "/root", ":x", "" };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(paths[i]);
		NodePath path = tk.get_token_constant(i);
		EXPECT_EQ(str(String(path)), paths[i]);
		EXPECT_EQ(path.is_absolute(), paths[i][0] == '/');
	}
}

TEST(ZVScriptTokenizerBuffer, LexicalErrorGivesEmptyBuffer) {
	ErrorCapture capture;
	EXPECT_TRUE(Buffer::parse_code_string("var x = 1\nvar y = `\n").empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed, returning: Vector<uint8_t>()" });
}

// --- Reading back ---

TEST(ZVScriptTokenizerBuffer, RoundTripKeepsKindsPayloadsAndLines) {
	const char *scripts[] = {
		"",
		"extends Node\n"
		"\n"
		"# A comment line\n"
		"export(int, 0, 10) var speed = 4 setget set_speed\n"
		"onready var label = $Label\n"
		"const NAMES = [\"a\", 'b', \"\"\"multi\nline\"\"\"]\n"
		"signal hit(damage)\n"
		"\n"
		"func _ready():\n"
		"\tfor i in range(10):\n"
		"\t\tif i % 2 == 0 and not i > 8 || i <= 1:\n"
		"\t\t\tprint(\"even \", i, 0x1F, 1.5e3, .25, 1_000)\n"
		"\t\telif i >= 3: pass\n"
		"\tvar v = Vector2(PI, TAU) * INF\n"
		"\tmatch v:\n"
		"\t\t_: return @\"Path/To:prop\"\n"
		"\tyield(get_tree(), \"idle_frame\")\n"
		"\tx += 1; x -= 2; x *= 3; x /= 4; x %= 5; x <<= 1; x >>= 1; x &= 1; x |= 2; x ^= 3\n"
		"\tvar long = a + \\\n"
		"\t\tb\n"
		"remote func r(): breakpoint\n"
		"static func s(): return self\n",
		"class Inner extends Reference:\n    var a = {1: true, \"k\": null}\n    func f(x): return x is Inner\n",
		"enum Mode { A, B = 3, C }\nconst X = -7 ~ 3\nwhile true: assert(false)\n# trailing comment",
		// Texts that UTF-8 decoding alone would change: a leading
		// byte-order mark and zero characters.
		"var bom = \"\\uFEFF\\uFEFFx\\u0000\\u0000y\\u0000\" + '\\u0000' + @\"\\uFEFFa/\\u0000:\\uFEFF\" + @'/'",
	};
	for (const char *script : scripts) {
		SCOPED_TRACE(script);
		EXPECT_EQ(buffer_token_lines(S(script)), text_token_lines(S(script), false));
	}
}

TEST(ZVScriptTokenizerBuffer, ColumnsAreZeroAndLinesComeFromTheLineMap) {
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(Buffer::parse_code_string("a\n  b c\n\n\"\"\"x\ny\"\"\" d")), OK);
	const int lines[] = { 1, 2, 2, 2, 3, 4, 5, 5, 5 };
	for (int line : lines) {
		EXPECT_EQ(tk.get_token_line(), line);
		EXPECT_EQ(tk.get_token_column(), 0);
		tk.advance();
	}
}

TEST(ZVScriptTokenizerBuffer, OutsideTheStreamIsEOFAndAdvanceRefuses) {
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(Buffer::parse_code_string("a b")), OK);
	ErrorCapture capture;
	EXPECT_EQ(tk.get_token(1000), TK::TK_EOF);
	EXPECT_EQ(tk.get_token(-1), TK::TK_EOF);
	EXPECT_TRUE(capture.empty());

	tk.advance(2);
	EXPECT_EQ(tk.get_token(), TK::TK_EOF);
	tk.advance(1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_amount + token=3 out of size (tokens.size()=3)" });
	EXPECT_EQ(tk.get_token(), TK::TK_EOF);
	tk.advance(0);
	tk.advance(-2);
	EXPECT_EQ(str(tk.get_token_identifier()), "a");
	tk.advance(-1);
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[1].text, "Index p_amount + token=-1 out of size (tokens.size()=3)");
}

TEST(ZVScriptTokenizerBuffer, GettersReportBadIndices) {
	// Tokens: identifier 0, identifier 5 (not in the table), constant 3
	// (not in the table), EOF.
	std::vector<uint8_t> b = header(1, 0, 1, 4);
	put_u32(b, 4);
	for (uint8_t c : { uint8_t('a'), uint8_t(0), uint8_t(0), uint8_t(0) }) {
		b.push_back(c ^ Buffer::IDENTIFIER_SCRAMBLE);
	}
	put_u32(b, 0);
	put_u32(b, 1);
	append(b, { 0x01, 0x81, 0x05, 0x00, 0x00, 0x82, 0x03, 0x00, 0x00, 0x5B });
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(buffer_of(b)), OK);

	ErrorCapture capture;
	EXPECT_EQ(str(tk.get_token_identifier()), "a");
	EXPECT_EQ(tk.get_token_identifier(1), StringName());
	EXPECT_EQ(tk.get_token_constant(2).get_type(), Variant::NIL);
	EXPECT_EQ(tk.get_token_identifier(9), StringName());
	EXPECT_EQ(tk.get_token_constant(-1).get_type(), Variant::NIL);
	EXPECT_EQ(tk.get_token_built_in_func(7), ZVScriptFunctions::FUNC_MAX);
	EXPECT_EQ(tk.get_token_type(7), Variant::NIL);
	EXPECT_EQ(tk.get_token_line_indent(7), 0);
	EXPECT_EQ(tk.get_token_error(), String());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index identifier=5 out of size ((uint32_t)identifiers.size()=1)",
									   "Index constant=3 out of size ((uint32_t)constants.size()=0)",
									   "Index offset=9 out of size (tokens.size()=4)",
									   "Index offset=-1 out of size (tokens.size()=4)",
									   "Index offset=7 out of size (tokens.size()=4)",
									   "Index offset=7 out of size (tokens.size()=4)",
									   "Index offset=7 out of size (tokens.size()=4)",
									   "Method/Function Failed, returning: String()",
							   }));
	// The operand getters do not look at the kind.
	EXPECT_EQ(tk.get_token_line_indent(1), 5);
	EXPECT_EQ(tk.get_token_type(1), Variant::VECTOR2);
	EXPECT_EQ(tk.get_token_built_in_func(2), ZVScriptFunctions::MATH_SINH);
}

TEST(ZVScriptTokenizerBuffer, LineLookupTakesTheGreatestEntryNotAbove) {
	// Entries out of order, one token index twice (the later wins), and
	// a column in the high byte.
	std::vector<uint8_t> b = header(0, 0, 4, 6);
	for (uint32_t v : { 4u, 40u, 2u, 20u | (7u << 24), 4u, 41u, 3u, 30u }) {
		put_u32(b, v);
	}
	append(b, { 0x17, 0x17, 0x17, 0x17, 0x17, 0x5B });
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(buffer_of(b)), OK);
	const int lines[] = { 20, 20, 20, 30, 41, 41 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(tk.get_token_line(i), lines[i]) << i;
	}
	EXPECT_EQ(tk.get_token_column(0), 7);
	EXPECT_EQ(tk.get_token_column(3), 0);

	// Without entries every line and column is 0.
	std::vector<uint8_t> none = header(0, 0, 0, 1);
	none.push_back(0x5B);
	ASSERT_EQ(tk.set_code_buffer(buffer_of(none)), OK);
	EXPECT_EQ(tk.get_token_line(), 0);
	EXPECT_EQ(tk.get_token_column(), 0);
}

TEST(ZVScriptTokenizerBuffer, OlderVersionsReadTheSame) {
	std::vector<uint8_t> b = bytes_of(Buffer::parse_code_string("a = 1"));
	b[4] = 0;
	Buffer tk;
	ASSERT_EQ(tk.set_code_buffer(buffer_of(b)), OK);
	EXPECT_EQ(joined(token_lines(tk, false)), "Identifier a@1 | '='@1 | Constant int 1@1 | EOF@1");
}

TEST(ZVScriptTokenizerBuffer, TooNewVersionIsRefusedWithItsMessage) {
	std::vector<uint8_t> b = bytes_of(Buffer::parse_code_string("a"));
	b[4] = 13;
	Buffer tk;
	ErrorCapture capture;
	EXPECT_EQ(tk.set_code_buffer(buffer_of(b)), ERR_INVALID_DATA);
	EXPECT_EQ(ERR_INVALID_DATA, 30);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Bytecode is too New! Please use a newer engine version.");
}

TEST(ZVScriptTokenizerBuffer, DamagedBuffersAreRefusedAndLeaveNothing) {
	const std::vector<uint8_t> good = bytes_of(Buffer::parse_code_string("a = 'b'\n\tc"));
	// Offsets in good: identifiers at 24 (a: 8 bytes, c: 8 bytes), the
	// constant at 40, then 2 line entries, then 6 tokens.
	auto with = [&](size_t p_at, std::vector<uint8_t> p_bytes) {
		std::vector<uint8_t> b = good;
		for (size_t i = 0; i < p_bytes.size(); i++) {
			b[p_at + i] = p_bytes[i];
		}
		return b;
	};
	std::vector<uint8_t> object_constant = header(0, 1, 0, 1);
	append(object_constant, encoded(Variant((Object *)nullptr)));
	object_constant.push_back(0x5B);
	std::vector<uint8_t> array_constant = header(0, 1, 0, 1);
	append(array_constant, encoded(Array()));
	array_constant.push_back(0x5B);
	std::vector<uint8_t> huge_counts = header(0, 0, 1, 0xFFFFFFFF);
	put_u32(huge_counts, 0);
	put_u32(huge_counts, 1);
	huge_counts.push_back(0x5B);
	// One constant of the given bytes, then an EOF token.
	auto constant_only = [](std::vector<uint8_t> p_constant) {
		std::vector<uint8_t> b = header(0, 1, 0, 1);
		append(b, p_constant);
		b.push_back(0x5B);
		return b;
	};
	// A String "a" whose padding the data ends inside: read as it stands,
	// the count of what is left would wrap around.
	std::vector<uint8_t> unpadded = header(0, 1, 0, 0);
	append(unpadded, { 0x04, 0, 0, 0, 0x01, 0, 0, 0, 'a' });
	auto tokens_only = [](std::vector<uint8_t> p_tokens, uint32_t p_count) {
		std::vector<uint8_t> b = header(0, 0, 0, p_count);
		append(b, p_tokens);
		return b;
	};

	struct Case {
		const char *what;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ "23 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 23) },
		{ "empty", {} },
		{ "wrong magic", with(0, { 'Z', 'V', 'S', 'D' }) },
		{ "identifier count beyond the data", with(8, { 0xFF, 0xFF, 0xFF, 0x0F }) },
		{ "identifier length beyond the data", with(24, { 0xF0, 0x00, 0x00, 0x00 }) },
		{ "identifier length 0", with(24, { 0x00, 0x00, 0x00, 0x00 }) },
		{ "identifier length not whole words", with(24, { 0x03, 0x00, 0x00, 0x00 }) },
		{ "constant count beyond the data", with(12, { 0x00, 0x00, 0x01, 0x00 }) },
		{ "object constant", object_constant },
		{ "array constant", array_constant },
		{ "String past the data", constant_only({ 0x04, 0, 0, 0, 100, 0, 0, 0 }) },
		{ "String padding past the data", unpadded },
		{ "64-bit int past the data", constant_only({ 0x02, 0, 0x01, 0, 1, 0, 0, 0 }) },
		{ "NodePath names past the data", constant_only({ 0x0F, 0, 0, 0, 2, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0 }) },
		{ "NodePath text past the data", constant_only({ 0x0F, 0, 0, 0, 9, 0, 0, 0, 'a' }) },
		{ "too few bytes for the line entries", with(16, { 0x09, 0x00, 0x00, 0x00 }) },
		{ "token count beyond the data", huge_counts },
		{ "truncated four-byte token", tokens_only({ 0x81, 0x01, 0x00 }, 1) },
		{ "missing token", tokens_only({ 0x01 }, 2) },
		{ "kind past the table", tokens_only({ 0x5D }, 1) },
		{ "type past the table", tokens_only({ 0x84, 0x1B, 0x00, 0x00 }, 1) },
		{ "function past the table", tokens_only({ 0x85, 0x4D, 0x00, 0x00 }, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Buffer tk;
		ASSERT_EQ(tk.set_code_buffer(buffer_of(good)), OK);
		ErrorCapture capture;
		EXPECT_EQ(tk.set_code_buffer(buffer_of(c.bytes)), ERR_INVALID_DATA);
		EXPECT_FALSE(capture.errors.empty());
		// Nothing of the old or the damaged buffer stays.
		EXPECT_EQ(tk.get_token(), TK::TK_EOF);
		EXPECT_EQ(tk.get_token_line(), 0);
		capture.clear();
		EXPECT_EQ(tk.get_token_identifier(), StringName());
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index offset=0 out of size (tokens.size()=0)" });
	}
}

TEST(ZVScriptTokenizerBuffer, StreamMustEndWithEOF) {
	// Dropping the final token (TK_EOF, one byte) and counting one token
	// fewer leaves a stream that a reader waiting for TK_EOF could never
	// leave, since advance refuses to pass the last token.
	Vector<uint8_t> bytes = Buffer::parse_code_string(S("a b\n"));
	ASSERT_GT(bytes.size(), 24);
	bytes.resize(bytes.size() - 1);
	uint32_t count = uint32_t(bytes[20]) | (uint32_t(bytes[21]) << 8) | (uint32_t(bytes[22]) << 16) | (uint32_t(bytes[23]) << 24);
	count--;
	for (int i = 0; i < 4; i++) {
		bytes[20 + i] = uint8_t(count >> (8 * i));
	}
	Buffer tk;
	ErrorCapture capture;
	EXPECT_EQ(tk.set_code_buffer(bytes), ERR_INVALID_DATA);
	EXPECT_EQ(capture.last().text, "Condition ' tokens.empty() || Token(tokens[tokens.size() - 1] & TOKEN_MASK) != TK_EOF ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(tk.get_token(), TK::TK_EOF);
}
