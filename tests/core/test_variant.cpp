#include "core/variant.h"

#include "core/reference.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

int deletions = 0;
const Variant *watched = nullptr;
bool watched_was_empty = false;

// Counts its deletions and looks at `watched` while it goes.
class Tracked : public Reference {
	ZVCLASS(Tracked, Reference);

public:
	~Tracked() {
		deletions++;
		if (watched) {
			watched_was_empty = (Object *)*watched == nullptr;
		}
	}
};

struct Evaluated {
	bool valid;
	Variant result;
};

Evaluated evaluate(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Evaluated e{ false, String("untouched") };
	Variant::evaluate(p_op, p_a, p_b, e.result, e.valid);
	return e;
}

} // namespace

TEST(Variant, IntegersWidenToSixtyFourBits) {
	struct Case {
		Variant value;
		int64_t expected;
	};
	const Case cases[] = {
		{ Variant(uint64_t(1) << 63), INT64_MIN },
		{ Variant(4294967295u), 4294967295LL },
		{ Variant(-1), -1 },
		{ Variant((unsigned char)255), 255 },
		{ Variant((signed char)-128), -128 },
		{ Variant((unsigned short)65535), 65535 },
		{ Variant((short)-2), -2 },
		{ Variant(std::numeric_limits<unsigned long>::max()), -1 },
		{ Variant(9000000000LL), 9000000000LL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(c.value.get_type(), Variant::INT);
		EXPECT_EQ(int64_t(c.value), c.expected);
	}
}

TEST(Variant, TypeNamesCoverTheTypeRange) {
	EXPECT_EQ(Variant::get_type_name(Variant::NIL), "Nil");
	EXPECT_EQ(Variant::get_type_name(Variant::REAL), "float");
	EXPECT_EQ(Variant::get_type_name(Variant::_RID), "RID");
	EXPECT_EQ(Variant::get_type_name(Variant::POOL_COLOR_ARRAY), "PoolColorArray");
	EXPECT_EQ(Variant::get_type_name(Variant::Type(27)), "");
	EXPECT_EQ(Variant::get_type_name(Variant::Type(-1)), "");
}

TEST(Variant, ConstructorsPickTheirTypes) {
	Vector<Variant> values;
	values.push_back(1);
	Vector<RID> rids;
	rids.push_back(RID());
	Vector<Plane> planes;
	planes.push_back(Plane(0, 1, 0, 2));
	Vector<uint8_t> bytes;
	bytes.push_back(7);
	PoolVector<Face3> faces;
	faces.push_back(Face3(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)));
	Object object;

	struct Case {
		Variant value;
		Variant::Type type;
	};
	const Case cases[] = {
		{ Variant(), Variant::NIL },
		{ Variant(true), Variant::BOOL },
		{ Variant(1.5f), Variant::REAL },
		{ Variant("text"), Variant::STRING },
		{ Variant(L"wide"), Variant::STRING },
		{ Variant(StringName("name")), Variant::STRING },
		{ Variant(IP_Address(10, 0, 0, 1)), Variant::STRING },
		{ Variant(Rect2()), Variant::RECT2 },
		{ Variant(Transform2D()), Variant::TRANSFORM2D },
		{ Variant(::AABB()), Variant::AABB },
		{ Variant(Basis()), Variant::BASIS },
		{ Variant(NodePath("a/b")), Variant::NODE_PATH },
		{ Variant(RID()), Variant::_RID },
		{ Variant(&object), Variant::OBJECT },
		{ Variant((Object *)nullptr), Variant::OBJECT },
		{ Variant(values), Variant::ARRAY },
		{ Variant(rids), Variant::ARRAY },
		{ Variant(planes), Variant::ARRAY },
		{ Variant(bytes), Variant::POOL_BYTE_ARRAY },
		{ Variant(Vector<Color>()), Variant::POOL_COLOR_ARRAY },
		{ Variant(faces), Variant::POOL_VECTOR3_ARRAY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.type));
		EXPECT_EQ(c.value.get_type(), c.type);
	}
	EXPECT_TRUE(same(Variant(IP_Address(10, 0, 0, 1)), "10.0.0.1"));
	EXPECT_TRUE(same(Variant(StringName()), String()));
	EXPECT_TRUE(same(Variant(planes), array_of({ Plane(0, 1, 0, 2) })));
	EXPECT_TRUE(same(Variant(faces), Variant(Vector<Vector3>(Variant(array_of({ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) }))))));
	EXPECT_EQ(PoolVector<uint8_t>(Variant(bytes))[0], 7);
	EXPECT_EQ(PoolVector<Color>(Variant(Vector<Color>())).size(), 0);
}

TEST(Variant, OnlyTheFourTransformsAllocate) {
	const Variant small[] = { Variant(7), Variant(Vector3(1, 2, 3)), Variant(Color(1, 0, 0)), Variant(Quat()), Variant(String("s")) };
	for (const Variant &v : small) {
		uint64_t before = Memory::get_alloc_count();
		Variant copy = v;
		EXPECT_EQ(Memory::get_alloc_count(), before) << Variant::get_type_name(v.get_type()).utf8().get_data();
	}
	Variant transform = Transform();
	uint64_t before = Memory::get_alloc_count();
	Variant copy = transform;
	EXPECT_EQ(Memory::get_alloc_count(), before + 1);
	// Same-type assignment overwrites the existing block.
	copy = Variant(Transform(Basis(), Vector3(1, 2, 3)));
	EXPECT_EQ(Memory::get_alloc_count(), before + 1);
	copy = 5;
	EXPECT_EQ(Memory::get_alloc_count(), before);
}

// Freed transform blocks are kept for reuse, but the counters see every
// block given back, here and in a thread that ends with blocks kept.
TEST(Variant, KeptTransformBlocksStayCounted) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	auto churn = []() {
		std::vector<Variant> values;
		for (int i = 0; i < 100; i++) {
			values.push_back(i % 2 ? Variant(Transform()) : Variant(Basis()));
		}
		for (int round = 0; round < 3; round++) {
			std::vector<Variant> copies(values.begin(), values.end());
		}
	};
	churn();
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
	std::thread worker(churn);
	worker.join();
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

TEST(Variant, CopiesOfValuesAreIndependentAndOfContainersShared) {
	Variant original = Transform();
	Variant copy = original;
	copy = Transform(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ(Transform(original), Transform());
	EXPECT_EQ(Transform(copy).origin, Vector3(1, 2, 3));

	Variant array = Array();
	Variant shared = array;
	Array(shared).push_back(5);
	EXPECT_EQ(Array(array).size(), 1);
	EXPECT_TRUE(array.is_shared());
	EXPECT_FALSE(original.is_shared());
}

TEST(Variant, SelfAssignmentKeepsTheValue) {
	Variant v = Transform(Basis(), Vector3(4, 5, 6));
	const Variant &same = v;
	v = same;
	EXPECT_EQ(Transform(v).origin, Vector3(4, 5, 6));
}

TEST(Variant, AssigningAnElementOfTheOnlyHolderKeepsTheElement) {
	// Type-changing: the array goes away while the element is copied in.
	Array inner;
	inner.push_back(String("kept"));
	Variant v = inner;
	inner = Array();
	const Variant &element = Array(v)[0];
	v = element;
	EXPECT_TRUE(same(v, "kept"));

	// Same type: the outer array goes away, the inner one stays.
	Array outer;
	Array nested;
	nested.push_back(1);
	nested.push_back(2);
	outer.push_back(nested);
	nested = Array();
	v = outer;
	outer = Array();
	const Variant &nested_element = Array(v)[0];
	v = nested_element;
	EXPECT_TRUE(same(v, array_of({ 1, 2 })));

	// A dictionary value taking the place of its dictionary.
	Dictionary d;
	d["key"] = Transform(Basis(), Vector3(1, 1, 1));
	v = d;
	d = Dictionary();
	const Variant *value = Dictionary(v).getptr("key");
	ASSERT_NE(value, nullptr);
	v = *value;
	EXPECT_EQ(Transform(v).origin, Vector3(1, 1, 1));
}

TEST(Variant, CopyAndMoveGiveTheSourceOverAnyValue) {
	const Variant values[] = { Variant(), true, false, 7, INT64_MIN, -0.0, 2.5, "text", array_of({ 1 }), Transform(Basis(), Vector3(1, 2, 3)) };
	for (const Variant &before : values) {
		for (const Variant &after : values) {
			SCOPED_TRACE(str(before) + " then " + str(after));
			Variant copied = before;
			copied = after;
			EXPECT_TRUE(same(copied, after));
			Variant moved = before;
			Variant source = after;
			moved = std::move(source);
			EXPECT_TRUE(same(moved, after));
			EXPECT_EQ(source.get_type(), Variant::NIL);
		}
	}
}

TEST(Variant, APlainElementOfTheOnlyHolderSurvivesTheHolder) {
	const Variant plain[] = { true, -5, 0.25, Variant() };
	for (const Variant &p : plain) {
		SCOPED_TRACE(str(p));
		Array inner;
		inner.push_back(p);
		Variant v = inner;
		inner = Array();
		v = Array(v)[0];
		EXPECT_TRUE(same(v, p));

		inner.push_back(p);
		v = inner;
		inner = Array();
		Variant &element = Array(v)[0];
		v = std::move(element);
		EXPECT_TRUE(same(v, p));
	}
}

TEST(Variant, PlainObjectPointerTakesNoReference) {
	deletions = 0;
	Tracked *obj = memnew(Tracked);
	Ref<Tracked> holder(obj);
	{
		Variant plain((const Object *)obj);
		EXPECT_FALSE(plain.is_ref());
		EXPECT_EQ(obj->reference_get_count(), 1);
	}
	EXPECT_EQ(deletions, 0);
	holder.unref();
	EXPECT_EQ(deletions, 1);
}

TEST(Variant, ReferenceValueDeletesAtItsLastClear) {
	deletions = 0;
	Variant v = Ref<Tracked>(memnew(Tracked));
	EXPECT_TRUE(v.is_ref());
	Variant copy = v;
	v.clear();
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(deletions, 0);

	// The value is empty before the object's deletion runs.
	watched = &copy;
	watched_was_empty = false;
	copy.clear();
	watched = nullptr;
	EXPECT_EQ(deletions, 1);
	EXPECT_TRUE(watched_was_empty);
}

TEST(Variant, HashesFollowTheSeeds) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		Variant value;
		uint32_t hash;
	};
	const Case cases[] = {
		{ Variant(), 0 },
		{ Variant(true), 1 },
		{ Variant(int64_t(0x100000005LL)), 5 },
		{ Variant(0.0), 720197712u },
		{ Variant(-0.0), 720197712u },
		{ Variant(nan), 720197712u },
		{ Variant(PoolVector<uint8_t>()), 5381 },
		{ Variant(PoolVector<Vector2>()), 5831 },
		{ Variant(PoolVector<String>()), 5831 },
		{ Variant(Array()), 177573 },
		{ Variant(Dictionary()), 177591 },
		{ Variant(RID()), 177573 },
		{ Variant((Object *)nullptr), 177573 },
		{ Variant(String("a")), String("a").hash() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.value.hash(), c.hash);
	}
	// One element mixes in as h * 33 + its hash.
	Array one;
	one.push_back(7);
	EXPECT_EQ(Variant(one).hash(), 177573u * 33u + 7u);
	Vector<uint8_t> bytes;
	bytes.push_back(1);
	EXPECT_EQ(Variant(bytes).hash(), 5381u * 33u + 1u);
}

TEST(Variant, KeyMatchingComparesTypeAndContent) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	Array nan_array;
	nan_array.push_back(nan);
	Array two_array;
	two_array.push_back(2.0);
	struct Case {
		Variant a, b;
		bool match;
	};
	const Case cases[] = {
		{ nan, 1.0, true },
		{ 0.0, -0.0, true },
		{ 1, 1.0, false },
		{ 1, 1, true },
		{ Vector2(1, 2), Vector2(1, 2), true },
		{ Variant(pool_of<Vector2>({ Vector2(1, 2) })), Variant(pool_of<Vector2>({ Vector2(1, 3) })), false },
		{ Variant(pool_of<Vector2>({ Vector2(1, 2) })), Variant(pool_of<Vector2>({ Vector2(1, 2) })), true },
		{ nan_array, two_array, true },
		{ String("a"), String("a"), true },
		{ String("a"), NodePath("a"), false },
		{ Dictionary(), Dictionary(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.a.hash_compare(c.b), c.match);
	}
}

TEST(Variant, EqualityOperatorsFollowThePairRules) {
	Object object;
	Array ints;
	ints.push_back(1);
	Array reals;
	reals.push_back(1.0);
	Dictionary d1, d2;
	Vector<int> two;
	two.push_back(1);
	two.push_back(2);
	Vector<int> one;
	one.push_back(1);
	struct Case {
		Variant a, b;
		bool valid;
		bool equal;
	};
	const Case cases[] = {
		{ 1, 1.0, true, true },
		{ 1.0, 1, true, true },
		{ 1, String("1"), false, false },
		{ true, 1, false, false },
		{ Vector2(), Vector3(), false, false },
		{ Variant(), Variant(), true, true },
		{ Variant(), 0, true, false },
		{ String(), Variant(), true, false },
		{ Variant(), Variant((Object *)nullptr), true, true },
		{ Variant((Object *)nullptr), Variant(), true, true },
		{ Variant(), Variant(&object), true, false },
		{ Variant(&object), Variant(&object), true, true },
		{ String("a/b"), NodePath("a/b"), true, true },
		{ NodePath("a/b"), String("a/b"), true, true },
		{ ints, reals, true, false },
		{ ints, Array(ints).duplicate(), true, true },
		{ d1, d2, true, false },
		{ d1, d1, true, true },
		{ Variant(two), Variant(one), true, false },
		{ Variant(Vector<int>()), Variant(Vector<int>()), true, true },
		{ Variant(Vector<int>()), Variant(Vector<float>()), false, false },
		{ Transform(), Transform(), true, true },
		{ Color(1, 0, 0), Color(1, 0, 0, 0.5), true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		Evaluated eq = evaluate(Variant::OP_EQUAL, c.a, c.b);
		Evaluated ne = evaluate(Variant::OP_NOT_EQUAL, c.a, c.b);
		ASSERT_EQ(eq.valid, c.valid);
		ASSERT_EQ(ne.valid, c.valid);
		if (!c.valid) {
			EXPECT_TRUE(same(eq.result, "untouched"));
			continue;
		}
		EXPECT_EQ(eq.result.get_type(), Variant::BOOL);
		EXPECT_EQ(bool(eq.result), c.equal);
		EXPECT_EQ(bool(ne.result), !c.equal);
	}
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	EXPECT_TRUE(Variant(2) != Variant(3));
}

TEST(Variant, ResultMayBeAnOperand) {
	Variant a = 5;
	bool valid = false;
	Variant::evaluate(Variant::OP_EQUAL, a, Variant(5), a, valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(a.get_type(), Variant::BOOL);
	EXPECT_TRUE(bool(a));
}

TEST(Variant, ContainersHoldingThemselvesStopAtTheDepthLimit) {
	Array a;
	a.push_back(a);
	Variant v = a;
	v.hash();
	EXPECT_FALSE(v.hash_compare(v));
	EXPECT_FALSE(v == v);
	a.clear(); // break the cycle so the body is freed

	Dictionary d;
	d["self"] = d;
	Variant(d).hash();
	d.clear();

	// Held twice at every level: the cut keeps the work linear, not 2^depth.
	Array twice;
	twice.push_back(twice);
	twice.push_back(twice);
	Variant(twice).hash();
	EXPECT_FALSE(Variant(twice) == Variant(twice));
	EXPECT_FALSE(Variant(twice).hash_compare(Variant(twice)));
	twice.clear();
}

TEST(Variant, TruthIsNotZero) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		Variant value;
		bool truth;
	};
	const Case cases[] = {
		{ Variant(), false },
		{ 0, false },
		{ 2, true },
		{ nan, false }, // NaN float-matches 0
		{ String(), false },
		{ String("x"), true },
		{ Quat(), false },
		{ Quat(0, 0, 0, 0.5), true },
		{ Color(), false },
		{ Color(0, 0, 0, 0), true },
		{ Transform(), false },
		{ Transform(Basis(), Vector3(0, 1, 0)), true },
		{ ::AABB(), false },
		{ Array(), false },
		{ Variant(Vector<uint8_t>()), false },
		{ NodePath(), false },
		{ RID(), false },
		{ Variant((Object *)nullptr), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		EXPECT_EQ(c.value.booleanize(), c.truth);
		EXPECT_EQ(bool(c.value), c.truth);
	}
}

TEST(Variant, ArgumentListsKeepTheirOrder) {
	Vector<Variant> args = varray(1, "two", 3.0);
	ASSERT_EQ(args.size(), 3);
	EXPECT_TRUE(same(args[1], "two"));
	EXPECT_EQ(varray().size(), 0);
	EXPECT_EQ(varray(1, 2, 3, 4, 5).size(), 5);
}

TEST(Variant, ConversionsGiveNeutralValuesForForeignTypes) {
	EXPECT_EQ(int(Variant(-2.7)), -2);
	EXPECT_EQ(double(Variant(true)), 1.0);
	EXPECT_EQ(int(Variant(String("12"))), 12);
	EXPECT_EQ(double(Variant(String("1.5"))), 1.5);
	EXPECT_EQ(int(Variant(Vector2(3, 4))), 0);
	EXPECT_EQ(int(Variant(int64_t(0x100000005LL))), 5);
	EXPECT_EQ(int64_t(Variant(int64_t(0x100000005LL))), 0x100000005LL);
	// Out of range and NaN give the x86 conversion's most negative value.
	EXPECT_EQ(int(Variant(std::nan(""))), INT32_MIN);
	EXPECT_EQ(int64_t(Variant(1e300)), INT64_MIN);
	EXPECT_EQ(Vector2(Variant(Vector3(1, 2, 3))), Vector2(1, 2));
	EXPECT_EQ(Vector3(Variant(Vector2(1, 2))), Vector3());
	EXPECT_EQ(Transform(Variant(Transform2D(2, 0, 0, 2, 1, 1))), Transform());
	EXPECT_EQ(Color(Variant(int64_t(0xFF0000FF))), Color(1, 0, 0, 1));
	EXPECT_TRUE(StringName(Variant(NodePath("single"))) == StringName("single"));
	EXPECT_EQ(Dictionary(Variant(5)).size(), 0);
	EXPECT_EQ((Object *)Variant(5), nullptr);
	EXPECT_TRUE(RefPtr(Variant(5)).is_null());

	Vector<int> addr;
	addr.push_back(10);
	addr.push_back(0);
	addr.push_back(0);
	addr.push_back(1);
	IP_Address ip = Variant(addr);
	EXPECT_TRUE(String(ip) == "10.0.0.1");

	Vector<String> texts;
	texts.push_back("1");
	texts.push_back("x");
	PoolVector<int> ints = Variant(texts);
	ASSERT_EQ(ints.size(), 2);
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 0);
	EXPECT_EQ(PoolVector<int>(Variant(5)).size(), 0);

	Vector<Vector3> seven;
	for (int i = 0; i < 7; i++) {
		seven.push_back(Vector3(i, 0, 0));
	}
	PoolVector<Face3> faces = Variant(seven);
	ASSERT_EQ(faces.size(), 2);
	EXPECT_EQ(faces[1].vertices[2], Vector3(5, 0, 0));
	seven.resize(2);
	EXPECT_EQ(PoolVector<Face3>(Variant(seven)).size(), 0);
}

TEST(Variant, StalePlainObjectHasNoRID) {
	Object *obj = memnew(Object);
	Variant v(obj);
	memdelete(obj);
	EXPECT_EQ(RID(v), RID());
}

TEST(Variant, ConvertibilityTables) {
	struct Case {
		Variant::Type from, to;
		bool loose, strict;
	};
	const Case cases[] = {
		{ Variant::NIL, Variant::OBJECT, true, true },
		{ Variant::NIL, Variant::STRING, false, false },
		{ Variant::OBJECT, Variant::NIL, true, true },
		{ Variant::OBJECT, Variant::STRING, false, false },
		{ Variant::POOL_VECTOR3_ARRAY, Variant::STRING, true, false },
		{ Variant::NODE_PATH, Variant::STRING, true, true },
		{ Variant::INT, Variant::STRING, true, false },
		{ Variant::STRING, Variant::INT, true, false },
		{ Variant::ARRAY, Variant::POOL_INT_ARRAY, true, true },
		{ Variant::VECTOR2, Variant::VECTOR3, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
		EXPECT_EQ(Variant::can_convert(c.from, c.to), c.loose);
		EXPECT_EQ(Variant::can_convert_strict(c.from, c.to), c.strict);
	}
}

TEST(Variant, HeapPayloadsThatCannotBeHadLeaveNil) {
	ErrorCapture capture;
	const Variant sources[] = { Transform(Basis(), Vector3(1, 2, 3)), Transform2D(), Basis(), AABB(Vector3(), Vector3(1, 1, 1)) };
	for (const Variant &source : sources) {
		SCOPED_TRACE(source.get_type());
		Variant copy;
		Memory::begin_allocation_failure(1);
		copy = source;
		Variant constructed(source);
		Memory::end_allocation_failure();
		// A block kept from an earlier value needs no allocation.
		EXPECT_TRUE(copy.get_type() == Variant::NIL || copy == source);
		// Only the first allocation failed: the second copy is whole.
		EXPECT_TRUE(constructed == source);
	}
}
