// JSON: parsing a generated 20 MB document into engine values and printing
// it back, against RapidJSON's DOM parse and writer on the same text.
// Pairs are named Engine/... and RapidJSON/... so the ratios read off the
// table.

#include "bench/bench_setup.h"
#include "core/io/json.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>

namespace {

const size_t DOCUMENT_SIZE = 20 * 1024 * 1024;

// A fixed pseudo-random sequence, so every run reads the same document.
struct Lcg {
	uint64_t state = 0x2545F4914F6CDD1DULL;
	uint32_t next() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return uint32_t(state >> 33);
	}
};

void append_string(std::string &r_out, Lcg &p_rng) {
	static const char *pieces[] = { "alpha", "beta gamma", "line\\nbreak", "tab\\there", "quote\\\"d", "back\\\\slash", "\\u00e9t\\u00e9", "plain text value" };
	r_out += '"';
	r_out += pieces[p_rng.next() % 8];
	r_out += std::to_string(p_rng.next() % 1000);
	r_out += '"';
}

void append_number(std::string &r_out, Lcg &p_rng) {
	switch (p_rng.next() % 3) {
		case 0:
			r_out += std::to_string(int(p_rng.next() % 100000) - 50000);
			break;
		case 1:
			r_out += std::to_string(p_rng.next() % 1000) + "." + std::to_string(p_rng.next() % 1000);
			break;
		default:
			r_out += std::to_string(p_rng.next() % 100) + "e-" + std::to_string(p_rng.next() % 5);
			break;
	}
}

void append_value(std::string &r_out, Lcg &p_rng, int p_depth);

void append_array(std::string &r_out, Lcg &p_rng, int p_depth) {
	r_out += '[';
	int n = 1 + p_rng.next() % 8;
	for (int i = 0; i < n; i++) {
		if (i) {
			r_out += ',';
		}
		append_value(r_out, p_rng, p_depth + 1);
	}
	r_out += ']';
}

void append_object(std::string &r_out, Lcg &p_rng, int p_depth) {
	r_out += '{';
	int n = 1 + p_rng.next() % 8;
	for (int i = 0; i < n; i++) {
		if (i) {
			r_out += ',';
		}
		r_out += "\"key" + std::to_string(i) + "_" + std::to_string(p_rng.next() % 50) + "\":";
		append_value(r_out, p_rng, p_depth + 1);
	}
	r_out += '}';
}

void append_value(std::string &r_out, Lcg &p_rng, int p_depth) {
	uint32_t kind = p_rng.next() % 10;
	if (p_depth < 4 && kind < 2) {
		append_object(r_out, p_rng, p_depth);
	} else if (p_depth < 4 && kind < 4) {
		append_array(r_out, p_rng, p_depth);
	} else if (kind < 7) {
		append_number(r_out, p_rng);
	} else if (kind < 9) {
		append_string(r_out, p_rng);
	} else {
		r_out += (p_rng.next() & 1) ? "true" : "null";
	}
}

// An array of records, each a nested object, up to the size asked for.
const std::string &document() {
	static const std::string doc = [] {
		std::string out = "[";
		Lcg rng;
		while (out.size() < DOCUMENT_SIZE) {
			if (out.size() > 1) {
				out += ",\n";
			}
			append_object(out, rng, 0);
		}
		out += "]";
		return out;
	}();
	return doc;
}

const String &document_text() {
	static const String text = String::utf8(document().c_str(), int(document().size()));
	return text;
}

void Engine_Parse(benchmark::State &state) {
	setup_core();
	const String &text = document_text();
	for (auto _ : state) {
		Variant value;
		String err;
		int line = 0;
		if (JSON::parse(text, value, err, line) != OK) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(value);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(document().size()));
}

void RapidJSON_Parse(benchmark::State &state) {
	const std::string &text = document();
	for (auto _ : state) {
		rapidjson::Document doc;
		doc.Parse(text.c_str(), text.size());
		if (doc.HasParseError()) {
			state.SkipWithError("parse failed");
			break;
		}
		benchmark::DoNotOptimize(doc);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(document().size()));
}

void engine_print(benchmark::State &state, bool p_sort_keys) {
	setup_core();
	Variant value;
	String err;
	int line = 0;
	JSON::parse(document_text(), value, err, line);
	for (auto _ : state) {
		String out = JSON::print(value, "", p_sort_keys);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(document().size()));
}

void Engine_Print(benchmark::State &state) {
	engine_print(state, false);
}

void Engine_PrintSorted(benchmark::State &state) {
	engine_print(state, true);
}

void RapidJSON_Print(benchmark::State &state) {
	rapidjson::Document doc;
	doc.Parse(document().c_str(), document().size());
	for (auto _ : state) {
		rapidjson::StringBuffer buffer;
		rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
		doc.Accept(writer);
		benchmark::DoNotOptimize(buffer.GetString());
	}
	state.SetBytesProcessed(state.iterations() * int64_t(document().size()));
}

} // namespace

BENCHMARK(Engine_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJSON_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_Print)->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_PrintSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJSON_Print)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
