#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/object.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a script for-loop over p_value: the elements, or "not iterable" when
// a step reports the value invalid. Stops after 100 elements.
struct Walk {
	bool valid = true;
	std::vector<Variant> elements;
};

Walk walk(const Variant &p_value) {
	Walk w;
	Variant iter = "untouched";
	bool more = p_value.iter_init(iter, w.valid);
	while (w.valid && more && w.elements.size() < 100) {
		w.elements.push_back(p_value.iter_get(iter, w.valid));
		if (w.valid) {
			more = p_value.iter_next(iter, w.valid);
		}
	}
	return w;
}

std::string describe(const Walk &p_walk) {
	if (!p_walk.valid) {
		return "not iterable";
	}
	std::string s;
	for (const Variant &e : p_walk.elements) {
		s += (s.empty() ? "" : " ") + vtext(e) + ":" + std::to_string(e.get_type());
	}
	return s;
}

// Iterates by script methods: counts from the iterator it is given up to
// `limit`, and can misbehave on request. `call` is the dispatcher's entry,
// so this needs no bound methods.
class CountingObject : public Object {
	ZVCLASS(CountingObject, Object);

public:
	int limit = 3;
	bool grow_array = false;
	bool fail_get = false;
	Variant last_get_argument;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const CoreStringNames *names = CoreStringNames::get_singleton();
		r_error.error = Variant::CallError::CALL_OK;
		if (p_argcount != 1) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			return Variant();
		}
		if (p_method == names->_iter_init || p_method == names->_iter_next) {
			Array ref = *p_args[0];
			int next = p_method == names->_iter_init ? 0 : int(ref[0]) + 1;
			ref[0] = next;
			if (grow_array) {
				ref.push_back(0);
			}
			return next < limit;
		}
		if (p_method == names->_iter_get && !fail_get) {
			last_get_argument = *p_args[0];
			return int(*p_args[0]) * 10;
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
};

} // namespace

TEST(VariantIteration, RunsEachIterableType) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	struct Case {
		Variant value;
		const char *expected;
	};
	const Case cases[] = {
		{ 3, "0:2 1:2 2:2" },
		{ 0, "" },
		{ -2, "" },
		{ 2.5, "0:2 1:2 2:2" },
		{ 2.0, "0:2 1:2" },
		{ 0.5, "0:2" },
		{ Vector2(2, 5), "2:2 3:2 4:2" },
		{ Vector2(2.9, 5.9), "2:2 3:2 4:2" },
		{ Vector2(5, 2), "" },
		{ Vector3(10, 0, -3), "10:2 7:2 4:2 1:2" },
		{ Vector3(0, 10, 3), "0:2 3:2 6:2 9:2" },
		{ Vector3(0, 10, 0), "" },
		{ Vector3(0, 0, 1), "" },
		{ Vector3(0, 10, -1), "" },
		{ "abc", "a:4 b:4 c:4" },
		{ "", "" },
		{ d, "b:4 a:4" },
		{ Dictionary(), "" },
		{ array_of({ 1, "x", Vector2(1, 2) }), "1:2 x:4 (1, 2):5" },
		{ Array(), "" },
		{ Variant(array_of({ 7, 300 })).operator PoolVector<uint8_t>(), "7:2 44:2" },
		{ Variant(array_of({ 0.5 })).operator PoolVector<float>(), "0.5:3" },
		{ Variant(array_of({ "p", "q" })).operator PoolVector<String>(), "p:4 q:4" },
		{ Variant(array_of({ Vector3(1, 2, 3) })).operator PoolVector<Vector3>(), "(1, 2, 3):7" },
		{ Variant(PoolVector<Color>()), "" },
		{ Variant(), "not iterable" },
		{ true, "not iterable" },
		{ Rect2(), "not iterable" },
		{ Color(), "not iterable" },
		{ Transform(), "not iterable" },
		{ NodePath("a"), "not iterable" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(vtext(c.value));
		EXPECT_EQ(describe(walk(c.value)), c.expected);
	}
}

TEST(VariantIteration, EmptyValuesLeaveTheIterator) {
	Variant iter = "untouched";
	bool valid = false;
	EXPECT_FALSE(Variant(Array()).iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(iter == Variant("untouched"));
}

TEST(VariantIteration, ElementsOutsideTheSequence) {
	bool valid = true;
	Variant a = array_of({ 1 });
	EXPECT_EQ(a.iter_get(1, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	Variant bytes = Variant(array_of({ 1 })).operator PoolVector<uint8_t>();
	bytes.iter_get(-1, valid);
	EXPECT_FALSE(valid);
	// A String answers the empty String instead.
	EXPECT_TRUE(Variant("ab").iter_get(5, valid) == Variant(""));
	EXPECT_TRUE(valid);
}

TEST(VariantIteration, ObjectsIterateThroughTheirMethods) {
	CountingObject *obj = memnew(CountingObject);
	Variant v = obj;
	EXPECT_EQ(describe(walk(v)), "0:2 10:2 20:2");
	// _iter_get receives the iterator itself, not the wrapping Array.
	EXPECT_EQ(obj->last_get_argument.get_type(), Variant::INT);

	obj->limit = 0;
	EXPECT_EQ(describe(walk(v)), "");

	obj->limit = 3;
	obj->grow_array = true;
	EXPECT_EQ(describe(walk(v)), "not iterable");

	obj->grow_array = false;
	obj->fail_get = true;
	EXPECT_EQ(describe(walk(v)), "not iterable");
	memdelete(obj);

	Object *plain = memnew(Object);
	EXPECT_EQ(describe(walk(Variant(plain))), "not iterable");
	memdelete(plain);
}

TEST(VariantIteration, NullAndFreedObjectsAreNotIterable) {
	EXPECT_EQ(describe(walk(Variant(static_cast<Object *>(nullptr)))), "not iterable");

	CountingObject *obj = memnew(CountingObject);
	Variant v = obj;
	memdelete(obj);
	ErrorCapture capture;
	Variant iter = 0;
	bool valid = true;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_FALSE(valid);
	valid = true;
	EXPECT_FALSE(v.iter_next(iter, valid));
	EXPECT_FALSE(valid);
	valid = true;
	EXPECT_EQ(v.iter_get(iter, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(capture.errors.empty());
}
