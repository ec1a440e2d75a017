#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/object.h"
#include "core/reference.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

#include <set>

TEST(VariantCall, NumbersAndNilHaveNoMethods) {
	const Variant values[] = { Variant(), Variant(true), Variant(5), Variant(1.5) };
	for (const Variant &v : values) {
		SCOPED_TRACE(v.get_type());
		Variant self = v;
		Variant result = "untouched";
		Variant::CallError err;
		self.call_ptr("length", nullptr, 0, &result, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
		EXPECT_EQ(result, Variant("untouched"));
	}
}

TEST(VariantCall, ArgumentCountsAreCheckedAgainstDefaults) {
	Variant arr = "abc";
	Variant::CallError err;
	vcall(arr, "find", {}, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
	vcall(arr, "find", { 1, 2, 3 }, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(err.argument, 2);

	Variant s = "abcabc";
	EXPECT_EQ(vcall(s, "find", { "c" }, &err), Variant(2));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	// Both defaults of split arrive in order: allow_empty true, no limit.
	Variant csv = "a,,b";
	EXPECT_EQ(vcall(csv, "split", { "," }).operator PoolVector<String>().size(), 3);
}

TEST(VariantCall, ArgumentTypesUseThePermissiveTest) {
	Object obj;
	Dictionary d;
	d["k"] = 1;
	Variant s = String(Variant(d));
	Variant::CallError err;
	// Every type but Nil and Object converts to String.
	EXPECT_EQ(vcall(s, "find", { d }, &err), Variant(0));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	Variant result = "untouched";
	const Variant arg = Variant(&obj);
	const Variant *args[] = { &arg };
	s.call_ptr("casecmp_to", args, 1, &result, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 0);
	EXPECT_EQ(err.expected, Variant::STRING);
	EXPECT_EQ(result, Variant("untouched"));
	// "values" of format is declared Nil: anything goes through.
	Variant f = "{0}";
	ErrorCapture capture;
	EXPECT_EQ(vcall(f, "format", { Variant(&obj) }, &err), Variant("{0}"));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

TEST(VariantCall, CallWithAnErrorReturnsNil) {
	Variant s = "abc";
	Variant::CallError err;
	EXPECT_EQ(vcall(s, "no_such_method", {}, &err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
}

TEST(VariantCall, ResultMayBeTheReceiver) {
	Variant s = "abc";
	Variant::CallError err;
	s.call_ptr("to_upper", nullptr, 0, &s, err);
	EXPECT_EQ(s, Variant("ABC"));
}

TEST(VariantCall, ObjectValuesDispatchToTheObject) {
	Object *obj = memnew(Object);
	Variant v = obj;
	EXPECT_TRUE(v.has_method("get_class"));
	EXPECT_FALSE(v.has_method("length"));
	Variant::CallError err;
	EXPECT_EQ(vcall(v, "get_class", {}, &err), Variant("Object"));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	memdelete(obj);

	// The stale value must not reach the freed object, debugger or not.
	Variant result = "untouched";
	v.call_ptr("get_class", nullptr, 0, &result, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(result, Variant("untouched"));
	EXPECT_FALSE(v.has_method("get_class"));

	Variant null_obj = (Object *)nullptr;
	vcall(null_obj, "get_class", {}, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_FALSE(null_obj.has_method("get_class"));
}

TEST(VariantCall, MethodCountsPerType) {
	struct Case {
		Variant value;
		int count;
	};
	const Case cases[] = {
		{ Variant(), 0 },
		{ Variant(true), 0 },
		{ Variant(1), 0 },
		{ Variant(1.0), 0 },
		{ Variant((Object *)nullptr), 0 },
		{ Variant(String()), 64 },
		{ Variant(NodePath()), 8 },
		{ Variant(Array()), 26 },
		{ Variant(Dictionary()), 10 },
		{ Variant(RID()), 1 },
		{ Variant(Vector2()), 24 },
		{ Variant(Rect2()), 12 },
		{ Variant(Transform2D()), 14 },
		{ Variant(Vector3()), 25 },
		{ Variant(Plane()), 10 },
		{ Variant(::AABB()), 20 },
		{ Variant(Color()), 10 },
		{ Variant(Quat()), 10 },
		{ Variant(Basis()), 14 },
		{ Variant(Transform()), 10 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value.get_type());
		List<MethodInfo> list;
		c.value.get_method_list(&list);
		EXPECT_EQ(list.size(), c.count);
	}
}

TEST(VariantCall, MethodListDescribesEachRow) {
	List<MethodInfo> list;
	Variant(String()).get_method_list(&list);
	std::set<std::string> names;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		names.insert(vtext(mi.name));
		EXPECT_EQ(mi.id, 0);
		for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A; A = A->next()) {
			EXPECT_EQ(A->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
		if (mi.name == "erase") {
			EXPECT_EQ(mi.flags, 9u);
			EXPECT_EQ(mi.return_info.name, "");
			EXPECT_EQ(mi.arguments.size(), 2);
		}
		if (mi.name == "split") {
			EXPECT_EQ(mi.return_info.name, "ret");
			EXPECT_EQ(mi.return_info.type, Variant::POOL_STRING_ARRAY);
			ASSERT_EQ(mi.default_arguments.size(), 2);
			EXPECT_EQ(mi.default_arguments[0], Variant(true));
			EXPECT_EQ(mi.default_arguments[1], Variant(0));
		}
	}
	EXPECT_EQ(names.size(), 64u);
	EXPECT_EQ(names.count("to_utf8"), 1u);
}

TEST(VariantCall, StaticQueries) {
	bool has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, "erase", &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, "nope", &has_return), Variant::NIL);
	EXPECT_TRUE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, "length", &has_return), Variant::INT);
	EXPECT_TRUE(Variant::is_method_const(Variant::STRING, "erase"));
	EXPECT_FALSE(Variant::is_method_const(Variant::STRING, "nope"));
	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::STRING, "find");
	ASSERT_EQ(types.size(), 2);
	EXPECT_EQ(types[1], Variant::INT);
	Vector<StringName> names = Variant::get_method_argument_names(Variant::STRING, "find");
	ASSERT_EQ(names.size(), 2);
	EXPECT_EQ(names[0], StringName("what"));
	EXPECT_EQ(Variant::get_method_default_arguments(Variant::STRING, "find").size(), 1);
	EXPECT_EQ(Variant::get_method_default_arguments(Variant::STRING, "nope").size(), 0);
}

TEST(VariantCall, TypesOutsideTheTableGiveNotFoundAnswers) {
	ErrorCapture capture;
	const Variant::Type bad[] = { Variant::VARIANT_MAX, Variant::Type(31) };
	for (Variant::Type t : bad) {
		bool has_return = true;
		EXPECT_EQ(Variant::get_method_return_type(t, "length", &has_return), Variant::NIL);
		EXPECT_TRUE(has_return);
		EXPECT_FALSE(Variant::is_method_const(t, "length"));
		EXPECT_EQ(Variant::get_method_argument_types(t, "find").size(), 0);
		EXPECT_EQ(Variant::get_method_argument_names(t, "find").size(), 0);
		EXPECT_EQ(Variant::get_method_default_arguments(t, "find").size(), 0);
	}
	EXPECT_TRUE(capture.empty());
}

TEST(VariantCall, PlainArgumentFormReportsItsOwnFailures) {
	struct Case {
		Variant value;
		const char *method;
		Variant arg;
		const char *report;
	};
	const Case cases[] = {
		{ Variant("abc"), "nope", Variant(), "Invalid method 'nope' for type 'String'." },
		{ Variant("abc"), "length", Variant(1), "Too many arguments for method 'length'" },
		{ Variant(Vector2(1, 2)), "dot", Variant(5), "Invalid type for argument #0, expected 'Vector2'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		ErrorCapture capture;
		Variant self = c.value;
		self.call(c.method, c.arg);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, c.report);
		EXPECT_EQ(capture.last().function, "call");
		EXPECT_EQ(capture.last().file, "core/variant.cpp");
	}

	// Counting stops at the first Nil: (1, Nil, 3) passes one argument.
	ErrorCapture capture;
	Variant array = Array();
	array.call("push_back", 1, Variant(), 3);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(Array(array).size(), 1);
	EXPECT_EQ(int(Variant("abc").call("length")), 3);
}
