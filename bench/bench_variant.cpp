// Variant operations: the operator dispatch on the common script cases
// against the native operation, copying a value of each of the 27 types,
// and Dictionary against std::unordered_map on the same 100k text keys.
// Pairs are named Engine/... and Std/... so the ratios read off the table.

#include "bench/bench_setup.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// --- evaluate ---

const int OPS = 1000;

void evaluate_loop(benchmark::State &state, Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	setup_core();
	Variant result;
	bool valid = false;
	for (auto _ : state) {
		for (int i = 0; i < OPS; i++) {
			Variant::evaluate(p_op, p_a, p_b, result, valid);
			benchmark::DoNotOptimize(result);
		}
	}
	state.SetItemsProcessed(state.iterations() * OPS);
}

void Engine_IntAdd(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_ADD, 7, 35);
}

void Engine_FloatAdd(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_ADD, 7.5, 0.25);
}

void Engine_Vector2Add(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_ADD, Vector2(1, 2), Vector2(3, 4));
}

void Engine_IntLess(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_LESS, 7, 35);
}

void Engine_FloatLess(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_LESS, 7.5, 0.25);
}

void Engine_Vector2Less(benchmark::State &state) {
	evaluate_loop(state, Variant::OP_LESS, Vector2(1, 2), Vector2(1, 4));
}

// The same work without dynamic typing, for scale.
template <class T, class Op>
void native_loop(benchmark::State &state, T p_a, T p_b, Op p_op) {
	for (auto _ : state) {
		for (int i = 0; i < OPS; i++) {
			benchmark::DoNotOptimize(p_a);
			auto r = p_op(p_a, p_b);
			benchmark::DoNotOptimize(r);
		}
	}
	state.SetItemsProcessed(state.iterations() * OPS);
}

void Std_IntAdd(benchmark::State &state) {
	native_loop<int64_t>(state, 7, 35, [](int64_t a, int64_t b) { return a + b; });
}

void Std_FloatAdd(benchmark::State &state) {
	native_loop<double>(state, 7.5, 0.25, [](double a, double b) { return a + b; });
}

void Std_Vector2Add(benchmark::State &state) {
	native_loop<Vector2>(state, Vector2(1, 2), Vector2(3, 4), [](const Vector2 &a, const Vector2 &b) { return a + b; });
}

BENCHMARK(Engine_IntAdd);
BENCHMARK(Std_IntAdd);
BENCHMARK(Engine_FloatAdd);
BENCHMARK(Std_FloatAdd);
BENCHMARK(Engine_Vector2Add);
BENCHMARK(Std_Vector2Add);
BENCHMARK(Engine_IntLess);
BENCHMARK(Engine_FloatLess);
BENCHMARK(Engine_Vector2Less);

// --- Copying ---

// A small value of each type, indexed by type number.
Variant sample(int p_type) {
	switch (p_type) {
		case Variant::NIL: return Variant();
		case Variant::BOOL: return true;
		case Variant::INT: return 42;
		case Variant::REAL: return 4.5;
		case Variant::STRING: return String("player_name");
		case Variant::VECTOR2: return Vector2(1, 2);
		case Variant::RECT2: return Rect2(1, 2, 3, 4);
		case Variant::VECTOR3: return Vector3(1, 2, 3);
		case Variant::TRANSFORM2D: return Transform2D();
		case Variant::PLANE: return Plane(0, 1, 0, 2);
		case Variant::QUAT: return Quat();
		case Variant::AABB: return ::AABB(Vector3(), Vector3(1, 1, 1));
		case Variant::BASIS: return Basis();
		case Variant::TRANSFORM: return Transform();
		case Variant::COLOR: return Color(1, 0.5, 0);
		case Variant::NODE_PATH: return NodePath("root/player:position");
		case Variant::_RID: return RID();
		case Variant::OBJECT: return Variant((Object *)nullptr);
		case Variant::DICTIONARY: return Dictionary();
		case Variant::ARRAY: return Array();
		case Variant::POOL_BYTE_ARRAY: return Variant(Vector<uint8_t>());
		default: break;
	}
	// The other pooled arrays, with a few elements each.
	Array elems;
	for (int i = 0; i < 4; i++) {
		elems.push_back(i);
	}
	switch (p_type) {
		case Variant::POOL_INT_ARRAY: return PoolVector<int>(Variant(elems));
		case Variant::POOL_REAL_ARRAY: return PoolVector<float>(Variant(elems));
		case Variant::POOL_STRING_ARRAY: return PoolVector<String>(Variant(elems));
		case Variant::POOL_VECTOR2_ARRAY: return Variant(PoolVector<Vector2>());
		case Variant::POOL_VECTOR3_ARRAY: return Variant(PoolVector<Vector3>());
		default: return Variant(PoolVector<Color>());
	}
}

void Engine_Copy(benchmark::State &state) {
	setup_core();
	const Variant source = sample(int(state.range(0)));
	state.SetLabel(Variant::get_type_name(source.get_type()).utf8().get_data());
	for (auto _ : state) {
		for (int i = 0; i < OPS; i++) {
			Variant copy = source;
			benchmark::DoNotOptimize(copy);
		}
	}
	state.SetItemsProcessed(state.iterations() * OPS);
}

BENCHMARK(Engine_Copy)->DenseRange(0, Variant::VARIANT_MAX - 1);

// The two kinds side by side: the small math values held inline against the
// four held in a block of their own (Transform2D, AABB, Basis, Transform).
void copy_kinds(benchmark::State &state, const int *p_types, int p_count) {
	setup_core();
	std::vector<Variant> sources;
	for (int i = 0; i < p_count; i++) {
		sources.push_back(sample(p_types[i]));
	}
	// One type per round, in turn, as Engine_Copy measures each.
	int k = 0;
	for (auto _ : state) {
		const Variant &source = sources[k];
		for (int i = 0; i < OPS; i++) {
			Variant copy = source;
			benchmark::DoNotOptimize(copy);
		}
		k = k + 1 == p_count ? 0 : k + 1;
	}
	state.SetItemsProcessed(state.iterations() * OPS);
}

void Engine_CopyInline(benchmark::State &state) {
	const int types[] = { Variant::VECTOR2, Variant::RECT2, Variant::VECTOR3, Variant::PLANE, Variant::QUAT, Variant::COLOR };
	copy_kinds(state, types, 6);
}

void Engine_CopyHeapHeld(benchmark::State &state) {
	const int types[] = { Variant::TRANSFORM2D, Variant::AABB, Variant::BASIS, Variant::TRANSFORM };
	copy_kinds(state, types, 4);
}

BENCHMARK(Engine_CopyInline);
BENCHMARK(Engine_CopyHeapHeld);

// --- Dictionary against the standard map ---

const int KEYS = 100000;

struct Keys {
	std::vector<Variant> engine;
	std::vector<std::u32string> std_keys;
};

const Keys &keys() {
	static Keys k = [] {
		setup_core();
		Keys r;
		char buf[32];
		for (int i = 0; i < KEYS; i++) {
			snprintf(buf, sizeof(buf), "key_%d", i * 7919);
			r.engine.push_back(String(buf));
			r.std_keys.push_back(std::u32string(buf, buf + strlen(buf)));
		}
		return r;
	}();
	return k;
}

void Engine_DictionarySet(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		Dictionary d;
		for (int i = 0; i < KEYS; i++) {
			d[k.engine[i]] = double(i);
		}
		benchmark::DoNotOptimize(d.size());
	}
	state.SetItemsProcessed(state.iterations() * KEYS);
}

void Std_DictionarySet(benchmark::State &state) {
	const Keys &k = keys();
	for (auto _ : state) {
		std::unordered_map<std::u32string, double> m;
		for (int i = 0; i < KEYS; i++) {
			m[k.std_keys[i]] = double(i);
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEYS);
}

void Engine_DictionaryGet(benchmark::State &state) {
	const Keys &k = keys();
	Dictionary d;
	for (int i = 0; i < KEYS; i++) {
		d[k.engine[i]] = double(i);
	}
	for (auto _ : state) {
		double sum = 0;
		for (int i = 0; i < KEYS; i++) {
			sum += double(*d.getptr(k.engine[i]));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * KEYS);
}

void Std_DictionaryGet(benchmark::State &state) {
	const Keys &k = keys();
	std::unordered_map<std::u32string, double> m;
	for (int i = 0; i < KEYS; i++) {
		m[k.std_keys[i]] = double(i);
	}
	for (auto _ : state) {
		double sum = 0;
		for (int i = 0; i < KEYS; i++) {
			sum += m.find(k.std_keys[i])->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * KEYS);
}

BENCHMARK(Engine_DictionarySet);
BENCHMARK(Std_DictionarySet);
BENCHMARK(Engine_DictionaryGet);
BENCHMARK(Std_DictionaryGet);

} // namespace

BENCHMARK_MAIN();
