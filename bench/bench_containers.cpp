// The engine containers against their standard-library counterparts, on the
// same data in one run. Each pair is named Engine/... and Std/... so the
// ratios read straight off the table.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/set.h"
#include "core/sort.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int COUNT = 1000000;

const std::vector<int> &random_ints() {
	static std::vector<int> data = [] {
		std::mt19937 rng(42);
		std::vector<int> v(COUNT);
		for (int &x : v) {
			x = int(rng() & 0x7FFFFFFF);
		}
		return v;
	}();
	return data;
}

// The same keys in another order, so lookups don't just replay the
// allocation order of the nodes.
template <class T>
std::vector<T> shuffled(const std::vector<T> &p_keys) {
	std::vector<T> v = p_keys;
	std::shuffle(v.begin(), v.end(), std::mt19937(7));
	return v;
}

// Short keys such as names and paths: "key_" and a number.
const std::vector<String> &text_keys() {
	static std::vector<String> keys = [] {
		std::vector<String> v;
		v.reserve(COUNT);
		char buf[32];
		for (int i = 0; i < COUNT; i++) {
			snprintf(buf, sizeof(buf), "key_%u", uint32_t(i) * 7919u);
			v.push_back(String(buf));
		}
		return v;
	}();
	return keys;
}

// The engine's text hash, so both maps hash the same keys the same way.
struct StdStringHash {
	size_t operator()(const String &p_str) const { return p_str.hash(); }
};

// --- Vector ---

void engine_vector_push_back(benchmark::State &state) {
	for (auto _ : state) {
		Vector<int> v;
		for (int i = 0; i < COUNT; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
}

void std_vector_push_back(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < COUNT; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
}

// A copy followed by one write: the write pays for the copy.
void engine_vector_copy_on_write(benchmark::State &state) {
	Vector<int> source;
	source.resize(COUNT);
	for (auto _ : state) {
		Vector<int> copy = source;
		copy.set(0, 1);
		benchmark::DoNotOptimize(copy.ptr());
	}
}

void std_vector_copy(benchmark::State &state) {
	std::vector<int> source(COUNT);
	for (auto _ : state) {
		std::vector<int> copy = source;
		copy[0] = 1;
		benchmark::DoNotOptimize(copy.data());
	}
}

// --- HashMap ---

void engine_hash_map_insert_int(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		HashMap<int, int> map;
		for (int i = 0; i < COUNT; i++) {
			map.set(keys[i], i);
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void std_hash_map_insert_int(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		std::unordered_map<int, int> map;
		for (int i = 0; i < COUNT; i++) {
			map[keys[i]] = i;
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void engine_hash_map_lookup_int(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	HashMap<int, int> map;
	for (int i = 0; i < COUNT; i++) {
		map.set(keys[i], i);
	}
	const std::vector<int> order = shuffled(keys);
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < COUNT; i++) {
			sum += *map.getptr(order[i]);
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_hash_map_lookup_int(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	std::unordered_map<int, int> map;
	for (int i = 0; i < COUNT; i++) {
		map[keys[i]] = i;
	}
	const std::vector<int> order = shuffled(keys);
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < COUNT; i++) {
			sum += map.find(order[i])->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

void engine_hash_map_insert_text(benchmark::State &state) {
	const std::vector<String> &keys = text_keys();
	for (auto _ : state) {
		HashMap<String, int> map;
		for (int i = 0; i < COUNT; i++) {
			map.set(keys[i], i);
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void std_hash_map_insert_text(benchmark::State &state) {
	const std::vector<String> &keys = text_keys();
	for (auto _ : state) {
		std::unordered_map<String, int, StdStringHash> map;
		for (int i = 0; i < COUNT; i++) {
			map[keys[i]] = i;
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void engine_hash_map_lookup_text(benchmark::State &state) {
	const std::vector<String> &keys = text_keys();
	HashMap<String, int> map;
	for (int i = 0; i < COUNT; i++) {
		map.set(keys[i], i);
	}
	const std::vector<String> order = shuffled(keys);
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < COUNT; i++) {
			sum += *map.getptr(order[i]);
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_hash_map_lookup_text(benchmark::State &state) {
	const std::vector<String> &keys = text_keys();
	std::unordered_map<String, int, StdStringHash> map;
	for (int i = 0; i < COUNT; i++) {
		map[keys[i]] = i;
	}
	const std::vector<String> order = shuffled(keys);
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < COUNT; i++) {
			sum += map.find(order[i])->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

// --- Sorting ---

enum Order {
	ORDER_RANDOM,
	ORDER_SORTED,
	ORDER_REVERSED,
};

std::vector<int> sort_input(int p_order) {
	std::vector<int> v = random_ints();
	if (p_order == ORDER_SORTED) {
		std::sort(v.begin(), v.end());
	} else if (p_order == ORDER_REVERSED) {
		std::sort(v.rbegin(), v.rend());
	}
	return v;
}

void engine_sort(benchmark::State &state) {
	const std::vector<int> input = sort_input(int(state.range(0)));
	std::vector<int> work;
	SortArray<int> sorter;
	for (auto _ : state) {
		state.PauseTiming();
		work = input;
		state.ResumeTiming();
		sorter.sort(work.data(), int(work.size()));
		benchmark::DoNotOptimize(work.data());
	}
}

void std_sort(benchmark::State &state) {
	const std::vector<int> input = sort_input(int(state.range(0)));
	std::vector<int> work;
	for (auto _ : state) {
		state.PauseTiming();
		work = input;
		state.ResumeTiming();
		std::sort(work.begin(), work.end());
		benchmark::DoNotOptimize(work.data());
	}
}

// --- Map ---

const int MAP_COUNT = 200000;

void engine_map_insert(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		Map<int, int> map;
		for (int i = 0; i < MAP_COUNT; i++) {
			map.insert(keys[i], i);
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void std_map_insert(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		std::map<int, int> map;
		for (int i = 0; i < MAP_COUNT; i++) {
			map[keys[i]] = i;
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void engine_map_lookup(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	Map<int, int> map;
	for (int i = 0; i < MAP_COUNT; i++) {
		map.insert(keys[i], i);
	}
	const std::vector<int> order = shuffled(std::vector<int>(keys.begin(), keys.begin() + MAP_COUNT));
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < MAP_COUNT; i++) {
			sum += map.find(order[i])->value();
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_map_lookup(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	std::map<int, int> map;
	for (int i = 0; i < MAP_COUNT; i++) {
		map[keys[i]] = i;
	}
	const std::vector<int> order = shuffled(std::vector<int>(keys.begin(), keys.begin() + MAP_COUNT));
	for (auto _ : state) {
		int64_t sum = 0;
		for (int i = 0; i < MAP_COUNT; i++) {
			sum += map.find(order[i])->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

// Fills a map, then erases every key in another order: the erase walk with
// its rebalancing and successor moves. Filling is timed too, so the pair
// reads against Map/insert.
void engine_map_insert_erase(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	const std::vector<int> order = shuffled(std::vector<int>(keys.begin(), keys.begin() + MAP_COUNT));
	for (auto _ : state) {
		Map<int, int> map;
		for (int i = 0; i < MAP_COUNT; i++) {
			map.insert(keys[i], i);
		}
		for (int i = 0; i < MAP_COUNT; i++) {
			map.erase(order[i]);
		}
		benchmark::DoNotOptimize(map.size());
	}
}

void std_map_insert_erase(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	const std::vector<int> order = shuffled(std::vector<int>(keys.begin(), keys.begin() + MAP_COUNT));
	for (auto _ : state) {
		std::map<int, int> map;
		for (int i = 0; i < MAP_COUNT; i++) {
			map[keys[i]] = i;
		}
		for (int i = 0; i < MAP_COUNT; i++) {
			map.erase(order[i]);
		}
		benchmark::DoNotOptimize(map.size());
	}
}

// --- Set ---

void engine_set_insert(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		Set<int> set;
		for (int i = 0; i < MAP_COUNT; i++) {
			set.insert(keys[i]);
		}
		benchmark::DoNotOptimize(set.size());
	}
}

void std_set_insert(benchmark::State &state) {
	const std::vector<int> &keys = random_ints();
	for (auto _ : state) {
		std::set<int> set;
		for (int i = 0; i < MAP_COUNT; i++) {
			set.insert(keys[i]);
		}
		benchmark::DoNotOptimize(set.size());
	}
}

} // namespace

BENCHMARK(engine_vector_push_back)->Name("Engine/Vector/push_back")->Unit(benchmark::kMillisecond);
BENCHMARK(std_vector_push_back)->Name("Std/Vector/push_back")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_vector_copy_on_write)->Name("Engine/Vector/copy_on_write")->Unit(benchmark::kMillisecond);
BENCHMARK(std_vector_copy)->Name("Std/Vector/copy_on_write")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_hash_map_insert_int)->Name("Engine/HashMap/insert_int")->Unit(benchmark::kMillisecond);
BENCHMARK(std_hash_map_insert_int)->Name("Std/HashMap/insert_int")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_hash_map_lookup_int)->Name("Engine/HashMap/lookup_int")->Unit(benchmark::kMillisecond);
BENCHMARK(std_hash_map_lookup_int)->Name("Std/HashMap/lookup_int")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_hash_map_insert_text)->Name("Engine/HashMap/insert_text")->Unit(benchmark::kMillisecond);
BENCHMARK(std_hash_map_insert_text)->Name("Std/HashMap/insert_text")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_hash_map_lookup_text)->Name("Engine/HashMap/lookup_text")->Unit(benchmark::kMillisecond);
BENCHMARK(std_hash_map_lookup_text)->Name("Std/HashMap/lookup_text")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_sort)->Name("Engine/Sort")->Arg(ORDER_RANDOM)->Arg(ORDER_SORTED)->Arg(ORDER_REVERSED)->Unit(benchmark::kMillisecond);
BENCHMARK(std_sort)->Name("Std/Sort")->Arg(ORDER_RANDOM)->Arg(ORDER_SORTED)->Arg(ORDER_REVERSED)->Unit(benchmark::kMillisecond);
BENCHMARK(engine_map_insert)->Name("Engine/Map/insert")->Unit(benchmark::kMillisecond);
BENCHMARK(std_map_insert)->Name("Std/Map/insert")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_map_lookup)->Name("Engine/Map/lookup")->Unit(benchmark::kMillisecond);
BENCHMARK(std_map_lookup)->Name("Std/Map/lookup")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_map_insert_erase)->Name("Engine/Map/insert_erase")->Unit(benchmark::kMillisecond);
BENCHMARK(std_map_insert_erase)->Name("Std/Map/insert_erase")->Unit(benchmark::kMillisecond);
BENCHMARK(engine_set_insert)->Name("Engine/Set/insert")->Unit(benchmark::kMillisecond);
BENCHMARK(std_set_insert)->Name("Std/Set/insert")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
