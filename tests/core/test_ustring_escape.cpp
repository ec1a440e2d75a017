#include "core/md5.h"
#include "core/sha256.h"
#include "core/ustring.h"

#include "support/error_capture.h"
#include "text_test_helpers.h"

#include <gtest/gtest.h>

#include <string.h>

TEST(StringEscape, CEscapeAndUnescape) {
	struct Case {
		const char *text;
		const char *escaped;
	};
	const Case cases[] = {
		{ "a\tb\"", "a\\tb\\\"" },
		{ "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v" },
		{ "it's?", "it\\'s\\?" },
		{ "back\\slash", "back\\\\slash" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).c_escape()), c.escaped);
		EXPECT_EQ(u8(String(c.escaped).c_unescape()), c.text);
	}
	// Backslash-n goes before backslash-backslash.
	EXPECT_EQ(u8(String("\\\\n").c_unescape()), "\\\n");
	// Unknown pairs stay.
	EXPECT_EQ(u8(String("\\q").c_unescape()), "\\q");
	EXPECT_EQ(u8(String("a\\\"\n").c_escape_multiline()), "a\\\\\\\"\n");
}

TEST(StringEscape, JsonAndXmlEscapes) {
	EXPECT_EQ(u8(String("?\"\\\n\x01").json_escape()), "?\\\"\\\\\\n\x01");
	EXPECT_EQ(u8(String("a<b&\"c\"").xml_escape()), "a&lt;b&amp;\"c\"");
	EXPECT_EQ(u8(String("a<b&\"c\"").xml_escape(true)), "a&lt;b&amp;&quot;c&quot;");
	EXPECT_EQ(u8(String("'>").xml_escape(true)), "&apos;&gt;");
}

TEST(StringEscape, XmlUnescapeReadsReferenceDigitsAsHex) {
	struct Case {
		const char *text;
		const char *expected; // UTF-8
	};
	const Case cases[] = {
		{ "&#65;", "e" },
		{ "&#x41;", "A" },
		{ "&#x263a;", "\u263a" },
		{ "x&#41", "xA" },
		{ "&lt", "&lt" },
		{ "&foo;", "&foo;" },
		{ "&amp;&lt;&gt;&quot;&apos;", "&<>\"'" },
		{ "a&", "a&" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).xml_unescape()), c.expected);
	}
}

TEST(StringEscape, PercentCoding) {
	struct Case {
		const char *text; // UTF-8
		const char *http;
		const char *percent;
	};
	const Case cases[] = {
		{ " ", "%20", "%20" },
		{ "\n", "%0A", "%0a" },
		{ "\u00e9", "%C3%A9", "%c3%a9" },
		{ "aZ09-._~", "aZ09-._~", "aZ09-._~" },
		{ "a/b?c=d", "a%2Fb%3Fc%3Dd", "a%2fb%3fc%3dd" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		String text = S(c.text);
		EXPECT_EQ(u8(text.http_escape()), c.http);
		EXPECT_EQ(u8(text.percent_encode()), c.percent);
		EXPECT_EQ(u8(String(c.http).http_unescape()), c.text);
		EXPECT_EQ(u8(String(c.percent).percent_decode()), c.text);
	}
}

TEST(StringEscape, MalformedPercentEscapes) {
	struct Case {
		const char *text;
		const char *http_unescaped;
		const char *percent_decoded;
	};
	const Case cases[] = {
		{ "%41%4", "A%4", "A%4" },
		{ "%4x", "%4x", "4x" },
		{ "%41", "A", "A" },
		{ "%c3%a9", "%c3%a9", "\u00e9" },
		{ "a%00b", "a", "a" },
		{ "%", "%", "%" },
		{ "%%41", "%A", "A" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).http_unescape()), c.http_unescaped);
		EXPECT_EQ(u8(String(c.text).percent_decode()), c.percent_decoded);
	}
}

TEST(StringEscape, QuoteAndUnquote) {
	struct Case {
		const char *text;
		bool quoted;
		const char *unquoted;
	};
	const Case cases[] = {
		{ "\"abc\"", true, "abc" },
		{ "'abc'", true, "abc" },
		{ "'", true, "" },
		{ "\"", true, "" },
		{ "\"abc'", false, "\"abc'" },
		{ "abc", false, "abc" },
		{ "", false, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).is_quoted(), c.quoted);
		EXPECT_EQ(u8(String(c.text).unquote()), c.unquoted);
	}
	EXPECT_EQ(u8(String("abc").quote()), "\"abc\"");
	EXPECT_EQ(u8(String("abc").quote("<>")), "<>abc<>");
}

TEST(StringDigest, TextsAndBuffersOfUtf8Bytes) {
	struct Case {
		const char *text; // UTF-8
		const char *md5;
		const char *sha256;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		// The UTF-8 bytes C3 A9.
		{ "\u00e9", "66ddcd97cfdeabb2f6fb8a999b4bc76f", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		String text = S(c.text);
		std::string md5 = u8(text.md5_text());
		std::string sha = u8(text.sha256_text());
		EXPECT_EQ(md5, c.md5);
		EXPECT_EQ(sha, c.sha256);
		Vector<uint8_t> md5_bytes = text.md5_buffer();
		Vector<uint8_t> sha_bytes = text.sha256_buffer();
		ASSERT_EQ(md5_bytes.size(), 16);
		ASSERT_EQ(sha_bytes.size(), 32);
		EXPECT_EQ(u8(String::md5(md5_bytes.ptr())), md5);
		EXPECT_EQ(u8(String::hex_encode_buffer(sha_bytes.ptr(), 32)), sha);
	}
}

TEST(StringDigest, HexEncodeBuffer) {
	const uint8_t bytes[] = { 0x00, 0xAB, 0x10 };
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 3)), "00ab10");
	EXPECT_TRUE(String::hex_encode_buffer(bytes, 0).empty());
	EXPECT_TRUE(String::hex_encode_buffer(bytes, -1).empty());
}

TEST(DigestWrapper, ChunkedInputMatchesOneCall) {
	const char *text = "The quick brown fox jumps over the lazy dog";
	const uint32_t len = strlen(text);

	MD5Context whole;
	MD5Init(&whole);
	MD5Update(&whole, (const unsigned char *)text, len);
	MD5Final(&whole);
	MD5Context parts;
	MD5Init(&parts);
	for (uint32_t i = 0; i < len; i += 5) {
		MD5Update(&parts, (const unsigned char *)text + i, len - i < 5 ? len - i : 5);
	}
	MD5Final(&parts);
	EXPECT_EQ(u8(String::md5(parts.digest)), "9e107d9d372bb6826bd81d3542a419d6");
	EXPECT_EQ(memcmp(whole.digest, parts.digest, 16), 0);

	uint8_t digest[32];
	sha256_context sha;
	sha256_init(&sha);
	for (uint32_t i = 0; i < len; i += 7) {
		sha256_hash(&sha, (const uint8_t *)text + i, len - i < 7 ? len - i : 7);
	}
	sha256_done(&sha, digest);
	EXPECT_EQ(u8(String::hex_encode_buffer(digest, 32)), "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592");
}

TEST(DigestWrapper, UnstartedContextGivesZeros) {
	MD5Context md5;
	MD5Update(&md5, (const unsigned char *)"x", 1);
	MD5Final(&md5);
	uint8_t zeros[32] = {};
	EXPECT_EQ(memcmp(md5.digest, zeros, 16), 0);

	uint8_t digest[32];
	memset(digest, 0xFF, sizeof(digest));
	sha256_context sha;
	sha256_done(&sha, digest);
	EXPECT_EQ(memcmp(digest, zeros, 32), 0);

	// Finishing twice gives zeros the second time instead of reusing state.
	MD5Init(&md5);
	MD5Final(&md5);
	MD5Final(&md5);
	EXPECT_EQ(memcmp(md5.digest, zeros, 16), 0);
}
