// String against the standard library: UTF-8 decoding and encoding of a
// 1 MB mixed-script text, appending, searching and splitting. Each pair
// runs on the same data; compare the times of a "String" benchmark with
// its "Std" partner.

#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// About 1 MB of UTF-8 mixing ASCII, Latin, Cyrillic, CJK and emoji, with
// a comma after every word so splitting has work to do.
static const std::string &mixed_text() {
	static std::string text;
	if (text.empty()) {
		const char *words[] = { "turtle", "caf\xC3\xA9", "\xD1\x87\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBF\xD0\xB0\xD1\x85\xD0\xB0", "\xE4\xB9\x8C\xE9\xBE\x9F", "\xF0\x9F\x90\xA2", "engine", "na\xC3\xAFve" };
		size_t i = 0;
		while (text.size() < (1 << 20)) {
			text += words[i % 7];
			text += ',';
			i++;
		}
	}
	return text;
}

// The plain conversion loop a program would write without the engine.
static std::u32string std_decode(const std::string &p_utf8) {
	std::u32string out;
	const unsigned char *s = (const unsigned char *)p_utf8.data();
	size_t n = p_utf8.size();
	for (size_t i = 0; i < n;) {
		unsigned char c = s[i];
		char32_t cp;
		int len;
		if (c < 0x80) {
			cp = c;
			len = 1;
		} else if ((c & 0xE0) == 0xC0) {
			cp = c & 0x1F;
			len = 2;
		} else if ((c & 0xF0) == 0xE0) {
			cp = c & 0x0F;
			len = 3;
		} else {
			cp = c & 0x07;
			len = 4;
		}
		for (int k = 1; k < len; k++) {
			cp = (cp << 6) | (s[i + k] & 0x3F);
		}
		out.push_back(cp);
		i += len;
	}
	return out;
}

static std::string std_encode(const std::u32string &p_text) {
	std::string out;
	for (char32_t c : p_text) {
		if (c < 0x80) {
			out.push_back((char)c);
		} else if (c < 0x800) {
			out.push_back((char)(0xC0 | (c >> 6)));
			out.push_back((char)(0x80 | (c & 0x3F)));
		} else if (c < 0x10000) {
			out.push_back((char)(0xE0 | (c >> 12)));
			out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
			out.push_back((char)(0x80 | (c & 0x3F)));
		} else {
			out.push_back((char)(0xF0 | (c >> 18)));
			out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
			out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
			out.push_back((char)(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

// --- UTF-8 ---

static void BM_StringUtf8Decode(benchmark::State &state) {
	const std::string &text = mixed_text();
	for (auto _ : state) {
		String s;
		s.parse_utf8(text.data(), (int)text.size());
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StringUtf8Decode);

static void BM_StdUtf8Decode(benchmark::State &state) {
	const std::string &text = mixed_text();
	for (auto _ : state) {
		std::u32string s = std_decode(text);
		benchmark::DoNotOptimize(s.data());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StdUtf8Decode);

static void BM_StringUtf8Encode(benchmark::State &state) {
	const std::string &text = mixed_text();
	String s = String::utf8(text.data(), (int)text.size());
	for (auto _ : state) {
		CharString cs = s.utf8();
		benchmark::DoNotOptimize(cs.ptr());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StringUtf8Encode);

static void BM_StdUtf8Encode(benchmark::State &state) {
	const std::string &text = mixed_text();
	std::u32string s = std_decode(text);
	for (auto _ : state) {
		std::string out = std_encode(s);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StdUtf8Encode);

// --- Appending ---

static const int APPEND_COUNT = 10000;

static void BM_StringAppendChar(benchmark::State &state) {
	for (auto _ : state) {
		String s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += CharType('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetItemsProcessed(state.iterations() * APPEND_COUNT);
}
BENCHMARK(BM_StringAppendChar);

static void BM_StdAppendChar(benchmark::State &state) {
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += char32_t('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * APPEND_COUNT);
}
BENCHMARK(BM_StdAppendChar);

static void BM_StringAppendWord(benchmark::State &state) {
	String word("word, ");
	for (auto _ : state) {
		String s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += word;
		}
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetItemsProcessed(state.iterations() * APPEND_COUNT);
}
BENCHMARK(BM_StringAppendWord);

static void BM_StdAppendWord(benchmark::State &state) {
	std::u32string word(U"word, ");
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += word;
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * APPEND_COUNT);
}
BENCHMARK(BM_StdAppendWord);

// --- Searching and splitting ---

static void BM_StringFind(benchmark::State &state) {
	const std::string &text = mixed_text();
	String s = String::utf8(text.data(), (int)text.size()) + "needle";
	String key("needle");
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.find(key));
	}
}
BENCHMARK(BM_StringFind);

static void BM_StdFind(benchmark::State &state) {
	std::u32string s = std_decode(mixed_text()) + U"needle";
	std::u32string key(U"needle");
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.find(key));
	}
}
BENCHMARK(BM_StdFind);

static void BM_StringSplit(benchmark::State &state) {
	const std::string &text = mixed_text();
	String s = String::utf8(text.data(), (int)text.size());
	for (auto _ : state) {
		Vector<String> parts = s.split(",");
		benchmark::DoNotOptimize(parts.ptr());
	}
}
BENCHMARK(BM_StringSplit);

static void BM_StdSplit(benchmark::State &state) {
	std::u32string s = std_decode(mixed_text());
	for (auto _ : state) {
		std::vector<std::u32string> parts;
		size_t from = 0;
		while (true) {
			size_t end = s.find(U',', from);
			if (end == std::u32string::npos) {
				end = s.size();
			}
			parts.push_back(s.substr(from, end - from));
			if (end == s.size()) {
				break;
			}
			from = end + 1;
		}
		benchmark::DoNotOptimize(parts.data());
	}
}
BENCHMARK(BM_StdSplit);

BENCHMARK_MAIN();
