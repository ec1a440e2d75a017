// Interned names against a standard hashed set of strings, on the same keys
// in one run: making a name from text that is already interned (one hash,
// one lock, one bucket walk) against finding the text in the set, and
// comparing two names (one pointer compare) against comparing two strings.

#include "core/string_db.h"
#include "drivers/unix/mutex_posix.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// About the names a mid-sized game holds. The name table keeps 4096
// buckets whatever its size, so the chains, and the cost of making a name,
// grow with the number of names.
const int COUNT = 10000;

struct Keys {
	std::vector<String> engine;
	std::vector<std::string> std_keys;
	std::vector<StringName> names; // keeps every key interned
	std::unordered_set<std::string> set;
};

const Keys &keys() {
	static Keys k = [] {
		MutexPosix::make_default();
		StringName::setup();
		Keys r;
		char buf[48];
		for (int i = 0; i < COUNT; i++) {
			snprintf(buf, sizeof(buf), "node_property_%d", i * 7919);
			r.engine.push_back(String(buf));
			r.std_keys.push_back(buf);
			r.names.push_back(StringName(r.engine.back()));
			r.set.insert(buf);
		}
		return r;
	}();
	return k;
}

void engine_name_from_existing_text(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		int found = 0;
		for (int i = 0; i < COUNT; i++) {
			StringName name(k.engine[i]);
			found += name == k.names[i];
		}
		benchmark::DoNotOptimize(found);
	}
}

void std_set_find(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		int found = 0;
		for (int i = 0; i < COUNT; i++) {
			found += k.set.find(k.std_keys[i]) != k.set.end();
		}
		benchmark::DoNotOptimize(found);
	}
}

// Neighbouring keys share their first 14 characters, so the strings compare
// most of their text before they differ.
void engine_name_equality(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		int equal = 0;
		for (int i = 1; i < COUNT; i++) {
			equal += k.names[i] == k.names[i - 1];
			equal += k.names[i] == k.names[i];
		}
		benchmark::DoNotOptimize(equal);
	}
}

void std_string_equality(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		int equal = 0;
		for (int i = 1; i < COUNT; i++) {
			equal += k.std_keys[i] == k.std_keys[i - 1];
			equal += k.std_keys[i] == k.std_keys[i];
		}
		benchmark::DoNotOptimize(equal);
	}
}

} // namespace

BENCHMARK(engine_name_from_existing_text)->Name("Engine/StringName/from_existing_text")->Unit(benchmark::kMillisecond);
BENCHMARK(std_set_find)->Name("Std/StringName/from_existing_text")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_name_equality)->Name("Engine/StringName/equality")->Unit(benchmark::kMicrosecond);
BENCHMARK(std_string_equality)->Name("Std/StringName/equality")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
