#include "modules/zvscript/zvscript_functions.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/func_ref.h"
#include "core/io/marshalls.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "modules/zvscript/script_fixture.h"
#include "modules/zvscript/test_parser_support.h"
#include "support/recording_debugger.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

typedef ZVScriptFunctions F;
typedef Variant::CallError CE;

Variant I(int64_t p_value) { return Variant(p_value); }
Variant R(double p_value) { return Variant(p_value); }
Variant T(const char *p_text) { return Variant(S(p_text)); }

Array A(const std::vector<Variant> &p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

PoolByteArray bytes_of(const std::vector<uint8_t> &p_bytes) {
	PoolByteArray b;
	for (uint8_t v : p_bytes) {
		b.push_back(v);
	}
	return b;
}

PoolByteArray encoded(const Variant &p_value) {
	int len = 0;
	EXPECT_EQ(encode_variant(p_value, nullptr, len, false), OK);
	PoolByteArray b;
	b.resize(len);
	PoolByteArray::Write w = b.write();
	encode_variant(p_value, w.ptr(), len, false);
	return b;
}

// Runs a built-in with a call error pre-filled with markers, so a test can
// see which fields the call wrote.
struct Call {
	Variant result = T("untouched");
	CE error;

	Call(F::Function p_func, const std::vector<Variant> &p_args) {
		error.argument = -7;
		error.expected = Variant::COLOR;
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		F::call(p_func, ptrs.data(), int(ptrs.size()), result, error);
	}
};

// One call: on success the result; on failure the error's kind, argument
// and expected type, and the result, which is nil or the message.
struct Case {
	F::Function func;
	std::vector<Variant> args;
	Variant result;
	CE::Error kind = CE::CALL_OK;
	int argument = -7; // untouched unless the kind names an argument
	Variant::Type expected = Variant::COLOR; // untouched unless invalid argument
};

Case ok(F::Function p_func, const std::vector<Variant> &p_args, const Variant &p_result) {
	return { p_func, p_args, p_result };
}

Case bad_count(F::Function p_func, const std::vector<Variant> &p_args, CE::Error p_kind, int p_count) {
	return { p_func, p_args, Variant(), p_kind, p_count };
}

Case bad_arg(F::Function p_func, const std::vector<Variant> &p_args, int p_argument, Variant::Type p_expected, const Variant &p_result = Variant()) {
	return { p_func, p_args, p_result, CE::CALL_ERROR_INVALID_ARGUMENT, p_argument, p_expected };
}

Case not_found(F::Function p_func, const std::vector<Variant> &p_args, const Variant &p_result = Variant()) {
	return { p_func, p_args, p_result, CE::CALL_ERROR_METHOD_NOT_FOUND };
}

std::string text_of(const Variant &p_value) {
	std::string text = str(Variant::get_type_name(p_value.get_type())) + " ";
	if (p_value.get_type() != Variant::POOL_BYTE_ARRAY) {
		return text + str(String(p_value));
	}
	PoolByteArray bytes = p_value;
	for (int i = 0; i < bytes.size(); i++) {
		text += std::to_string(bytes[i]) + " ";
	}
	return text;
}

void run_cases(const std::vector<Case> &p_cases) {
	for (const Case &c : p_cases) {
		SCOPED_TRACE(std::string(F::get_func_name(c.func)) + " case " + std::to_string(&c - p_cases.data()));
		Call call(c.func, c.args);
		EXPECT_EQ(call.error.error, c.kind);
		EXPECT_EQ(call.error.argument, c.argument);
		EXPECT_EQ(call.error.expected, c.expected);
		EXPECT_EQ(call.result.get_type(), c.result.get_type()) << text_of(call.result);
		EXPECT_TRUE(call.result.hash_compare(c.result)) << text_of(call.result) << " vs " << text_of(c.result);
	}
}

const int64_t TYPE_INT = Variant::INT;

Object *obj_of(const Variant &p_value) {
	return p_value;
}

} // namespace

// Every row of the 29 that needs no script or live object: the result on
// success, otherwise the call error and the nil or message result.
TEST(ZVScriptFunctionsMisc, CaseTable) {
	const char *not_enough = "Not enough bytes for decoding bytes, or invalid format.";
	Dictionary unsorted;
	unsorted[T("b")] = I(1);
	unsorted[T("a")] = I(2);
	uint32_t hash = Variant(S("zelvo")).hash();
	PoolVector3Array four;
	four.resize(4);
	Dictionary one;
	one[T("k")] = I(1);

	ErrorCapture capture;
	run_cases({
			// Conversion and text.
			ok(F::TYPE_CONVERT, { R(2.9), I(TYPE_INT) }, I(2)),
			ok(F::TYPE_CONVERT, { T("12"), I(TYPE_INT) }, I(12)),
			ok(F::TYPE_CONVERT, { I(1), R(4.7) }, T("1")),
			bad_arg(F::TYPE_CONVERT, { I(1), I(27) }, 0, Variant::INT, T("Invalid type argument to convert(), use TYPE_* constants.")),
			bad_arg(F::TYPE_CONVERT, { I(1), I(-1) }, 0, Variant::INT, T("Invalid type argument to convert(), use TYPE_* constants.")),
			// Only the low 32 bits name the type.
			ok(F::TYPE_CONVERT, { R(1.0), I((int64_t(1) << 32) + TYPE_INT) }, I(1)),
			bad_arg(F::TYPE_CONVERT, { I(1), T("2") }, 1, Variant::REAL),
			not_found(F::TYPE_CONVERT, { A({}), I(TYPE_INT) }),
			bad_count(F::TYPE_CONVERT, { I(1) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2),
			ok(F::TYPE_OF, { Variant() }, I(0)),
			ok(F::TYPE_OF, { R(1.5) }, I(3)),
			bad_count(F::TYPE_OF, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
			ok(F::TYPE_EXISTS, { T("Reference") }, Variant(true)),
			ok(F::TYPE_EXISTS, { T("NoSuchClass") }, Variant(false)),
			ok(F::TEXT_CHAR, { I(65) }, T("A")),
			ok(F::TEXT_CHAR, { R(66.9) }, T("B")),
			ok(F::TEXT_CHAR, { I(0) }, T("")),
			bad_arg(F::TEXT_CHAR, { T("a") }, 0, Variant::REAL),
			ok(F::TEXT_STR, {}, T("")),
			ok(F::TEXT_STR, { I(1), T("a"), Variant() }, T("1aNull")),
			// Serialisation.
			ok(F::VAR_TO_STR, { Vector2(1, 2) }, T("Vector2( 1, 2 )")),
			ok(F::STR_TO_VAR, { T("Vector2( 1, 2 )") }, Vector2(1, 2)),
			ok(F::STR_TO_VAR, { T("[ 1, \"a\" ]"), Variant(false) }, A({ I(1), T("a") })),
			bad_arg(F::STR_TO_VAR, { T("[1,") }, 0, Variant::STRING, T("Parse error at line 1: Expected value, got EOF.")),
			bad_arg(F::STR_TO_VAR, { I(1) }, 0, Variant::STRING),
			bad_arg(F::STR_TO_VAR, { T("1"), I(1) }, 1, Variant::BOOL),
			bad_count(F::STR_TO_VAR, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
			bad_count(F::STR_TO_VAR, { T("1"), Variant(true), Variant(true) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2),
			ok(F::VAR_TO_BYTES, { I(1) }, bytes_of({ 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0 })),
			ok(F::BYTES_TO_VAR, { bytes_of({ 2, 0, 0, 0, 1, 0, 0, 0 }) }, I(1)),
			ok(F::BYTES_TO_VAR, { encoded(A({ T("x"), R(0.5) })), Variant(true) }, A({ T("x"), R(0.5) })),
			bad_arg(F::BYTES_TO_VAR, { bytes_of({ 2, 0, 0 }) }, 0, Variant::POOL_BYTE_ARRAY, T(not_enough)),
			bad_arg(F::BYTES_TO_VAR, { T("x") }, 0, Variant::POOL_BYTE_ARRAY),
			bad_arg(F::BYTES_TO_VAR, { bytes_of({ 0, 0, 0, 0 }), T("yes") }, 1, Variant::BOOL),
			bad_count(F::BYTES_TO_VAR, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
			bad_count(F::BYTES_TO_VAR, { bytes_of({}), Variant(true), Variant(true) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2),
			ok(F::VALIDATE_JSON, { T("{}") }, T("")),
			ok(F::VALIDATE_JSON, { T("{") }, T("0:")),
			ok(F::VALIDATE_JSON, { T("{\n\"a\" 1}") }, T("1:Expected ':'")),
			bad_arg(F::VALIDATE_JSON, { I(1) }, 0, Variant::STRING),
			ok(F::PARSE_JSON, { T("[1, 2]") }, A({ R(1.0), R(2.0) })),
			ok(F::PARSE_JSON, { T("not json") }, Variant()),
			ok(F::TO_JSON, { unsorted }, T("{\"a\":2,\"b\":1}")),
			ok(F::HASH, { T("zelvo") }, I(int64_t(hash))),
			// References, colours and collections.
			bad_arg(F::OBJ_WEAKREF, { I(1) }, 0, Variant::OBJECT),
			ok(F::OBJ_WEAKREF, { Variant(static_cast<Object *>(nullptr)) }, Variant()),
			bad_arg(F::FUNC_FUNCREF, { I(1), T("f") }, 0, Variant::OBJECT),
			bad_arg(F::FUNC_FUNCREF, { Variant(static_cast<Object *>(nullptr)), I(5) }, 1, Variant::STRING),
			bad_arg(F::INSTANCE_FROM_ID, { T("1") }, 0, Variant::INT),
			bad_arg(F::RESOURCE_LOAD, { NodePath("res://a.zv") }, 0, Variant::STRING),
			ok(F::COLOR8, { I(255), I(0), I(0) }, Color(1, 0, 0, 1)),
			ok(F::COLOR8, { I(255), I(0), R(0.0), I(0) }, Color(1, 0, 0, 0)),
			// Not clamped.
			ok(F::COLOR8, { I(510), I(0), I(-255) }, Color(2, 0, -1, 1)),
			bad_count(F::COLOR8, { I(1), I(2) }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3),
			bad_count(F::COLOR8, { I(1), I(2), I(3), I(4), I(5) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 4),
			bad_arg(F::COLOR8, { I(1), I(2), I(3), T("a") }, 3, Variant::REAL),
			ok(F::COLORN, { T("Navy_Blue") }, Color(0, 0, 0.5f, 1)),
			ok(F::COLORN, { T("red"), R(0.5) }, Color(1, 0, 0, 0.5f)),
			ok(F::COLORN, { T("red"), I(128) }, Color(1, 0, 0, 128)),
			bad_arg(F::COLORN, { I(5) }, 0, Variant::STRING),
			bad_arg(F::COLORN, { T("red"), T("x") }, 1, Variant::REAL),
			bad_count(F::COLORN, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
			bad_count(F::COLORN, { T("red"), I(1), I(1) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2),
			ok(F::GEN_RANGE, { I(3) }, A({ I(0), I(1), I(2) })),
			ok(F::GEN_RANGE, { I(-1) }, A({})),
			ok(F::GEN_RANGE, { R(2.9) }, A({ I(0), I(1) })),
			ok(F::GEN_RANGE, { I((int64_t(1) << 32) + 2) }, A({ I(0), I(1) })),
			ok(F::GEN_RANGE, { I(2), I(5) }, A({ I(2), I(3), I(4) })),
			ok(F::GEN_RANGE, { I(5), I(2) }, A({})),
			ok(F::GEN_RANGE, { I(0), I(10), I(3) }, A({ I(0), I(3), I(6), I(9) })),
			ok(F::GEN_RANGE, { I(10), I(0), I(-3) }, A({ I(10), I(7), I(4), I(1) })),
			ok(F::GEN_RANGE, { I(0), I(10), I(-1) }, A({})),
			ok(F::GEN_RANGE, { I(INT32_MAX - 1), I(INT32_MAX), I(INT32_MAX) }, A({ I(INT32_MAX - 1) })),
			not_found(F::GEN_RANGE, { I(0), I(10), I(0) }, T("step argument is zero!")),
			// 2^32 - 1 elements: more than an array holds.
			not_found(F::GEN_RANGE, { I(INT32_MIN), I(INT32_MAX) }),
			bad_arg(F::GEN_RANGE, { I(0), T("9") }, 1, Variant::REAL),
			bad_count(F::GEN_RANGE, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
			bad_count(F::GEN_RANGE, { I(1), I(2), I(3), I(4) }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 3),
			ok(F::LEN, { T("hello") }, I(5)),
			ok(F::LEN, { A({}) }, I(0)),
			ok(F::LEN, { one }, I(1)),
			ok(F::LEN, { four }, I(4)),
			ok(F::LEN, { bytes_of({ 1, 2, 3 }) }, I(3)),
			bad_arg(F::LEN, { I(5) }, 0, Variant::OBJECT, T("Object can't provide a length.")),
			bad_count(F::LEN, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1),
	});
	// Only the short byte array reaches a decoder, which reports too.
	ASSERT_EQ(capture.errors.size(), 1u) << capture.last().text;
	EXPECT_EQ(capture.errors[0].text, "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA");
}

TEST(ZVScriptFunctionsMisc, Var2bytesRefusesAnArrayHoldingItself) {
	Array cycle;
	cycle.push_back(Variant());
	cycle[0] = cycle;
	Call unencodable(F::VAR_TO_BYTES, { cycle });
	cycle.clear();
	EXPECT_EQ(unencodable.error.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(unencodable.error.argument, 0);
	EXPECT_EQ(unencodable.error.expected, Variant::NIL);
	EXPECT_EQ(unencodable.result, T("Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID)."));
}

TEST(ZVScriptFunctionsMisc, UnknownColourNameGivesOpaqueBlack) {
	ErrorCapture capture;
	Call call(F::COLORN, { T("no such colour") });
	EXPECT_EQ(call.error.error, CE::CALL_OK);
	EXPECT_EQ(call.result, Variant(Color(0, 0, 0, 1)));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Invalid Color Name: no such colour");
}

// --- Printing ---

namespace {

// Standard output and the lines the print handlers saw during one call.
struct Printed {
	std::string out;
	std::vector<CapturedLine> lines;
};

Printed print_call(F::Function p_func, const std::vector<Variant> &p_args) {
	ErrorCapture capture;
	testing::internal::CaptureStdout();
	Call call(p_func, p_args);
	Printed p;
	p.out = testing::internal::GetCapturedStdout();
	p.lines = capture.prints;
	EXPECT_EQ(call.error.error, CE::CALL_OK);
	EXPECT_EQ(call.result.get_type(), Variant::NIL);
	return p;
}

} // namespace

TEST(ZVScriptFunctionsMisc, PrintFunctionsJoinTheirArguments) {
	struct PrintCase {
		F::Function func;
		std::vector<Variant> args;
		const char *line;
	};
	const PrintCase cases[] = {
		{ F::TEXT_PRINT, { I(1), T("a"), Variant() }, "1aNull" },
		{ F::TEXT_PRINT_TABBED, { I(1), I(2) }, "1\t2" },
		{ F::TEXT_PRINT_SPACED, { I(1), I(2) }, "1 2" },
		{ F::TEXT_PRINT, {}, "" },
	};
	for (const PrintCase &c : cases) {
		SCOPED_TRACE(c.line);
		Printed p = print_call(c.func, c.args);
		EXPECT_EQ(p.out, std::string(c.line) + "\n");
		ASSERT_EQ(p.lines.size(), 1u);
		EXPECT_EQ(p.lines[0].text, c.line);
		EXPECT_FALSE(p.lines[0].error);
	}

	ErrorCapture capture;
	testing::internal::CaptureStderr();
	Call err(F::TEXT_PRINTERR, { T("bad "), I(7) });
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad 7\n");
	ASSERT_EQ(capture.prints.size(), 1u);
	EXPECT_EQ(capture.prints[0].text, "bad 7");
	EXPECT_TRUE(capture.prints[0].error);
}

TEST(ZVScriptFunctionsMisc, PrintrawAddsNoLineFeedAndSkipsHandlers) {
	Printed raw = print_call(F::TEXT_PRINTRAW, { T("a"), I(1) });
	EXPECT_EQ(raw.out, "a1");
	EXPECT_TRUE(raw.lines.empty());
	EXPECT_EQ(print_call(F::TEXT_PRINTRAW, {}).out, "");
}

TEST(ZVScriptFunctionsMisc, PrintingTurnedOffPrintsNothing) {
	_print_line_enabled = false;
	Printed line = print_call(F::TEXT_PRINT, { T("hidden") });
	Printed raw = print_call(F::TEXT_PRINTRAW, { T("hidden") });
	_print_line_enabled = true;
	EXPECT_EQ(line.out, "");
	EXPECT_TRUE(line.lines.empty());
	EXPECT_EQ(raw.out, "");
}

// --- Objects, resources and scripts ---

class ZVScriptFunctionsMiscTest : public ZVScriptClassTest {
protected:
	Ref<ZVScript> saved_state;

	void SetUp() override {
		ZVScriptClassTest::SetUp();
		write_file("res://saved_state.zv", data("saved_state.zv"));
		saved_state = load("res://saved_state.zv");
		ASSERT_TRUE(saved_state.is_valid());
		ASSERT_TRUE(saved_state->valid);
	}
	void TearDown() override {
		saved_state.unref();
		ZVScriptClassTest::TearDown();
	}

	static Variant member(const Variant &p_object, const char *p_name) {
		Object *obj = p_object;
		ZVScriptInstance *ins = static_cast<ZVScriptInstance *>(obj->get_script_instance());
		return ins->members[ins->script->member_indices[StringName(p_name)].index];
	}
};

TEST_F(ZVScriptFunctionsMiscTest, WeakrefFollowsTheObjectWithoutHoldingIt) {
	Object *plain = memnew(Object);
	Call of_plain(F::OBJ_WEAKREF, { Variant(plain) });
	ASSERT_EQ(of_plain.error.error, CE::CALL_OK);
	Ref<WeakRef> wplain = of_plain.result;
	ASSERT_TRUE(wplain.is_valid());
	EXPECT_EQ(obj_of(wplain->get_ref()), plain);
	Variant stale = Variant(plain);
	memdelete(plain);
	EXPECT_EQ(wplain->get_ref().get_type(), Variant::NIL);
	// A value left pointing at the freed object counts as null.
	for (F::Function f : { F::OBJ_WEAKREF, F::INST2DICT }) {
		Call of_stale(f, { stale });
		EXPECT_EQ(of_stale.error.error, CE::CALL_OK) << F::get_func_name(f);
		EXPECT_EQ(of_stale.result.get_type(), Variant::NIL) << F::get_func_name(f);
	}

	Ref<Reference> counted;
	counted.instance();
	Call of_ref(F::OBJ_WEAKREF, { Variant(counted) });
	Ref<WeakRef> wref = of_ref.result;
	ASSERT_TRUE(wref.is_valid());
	EXPECT_EQ(obj_of(wref->get_ref()), counted.ptr());
	EXPECT_EQ(counted->reference_get_count(), 1);
	counted.unref();
	EXPECT_EQ(wref->get_ref().get_type(), Variant::NIL);
}

TEST_F(ZVScriptFunctionsMiscTest, FuncrefCallsByNameOrPath) {
	Ref<ScriptTestHost> host;
	host.instance();
	host->set_speed(4);
	for (const Variant &name : { T("get_speed"), Variant(NodePath("get_speed")) }) {
		Call call(F::FUNC_FUNCREF, { Variant(host), name });
		ASSERT_EQ(call.error.error, CE::CALL_OK);
		Ref<FuncRef> fref = call.result;
		ASSERT_TRUE(fref.is_valid());
		CE err;
		EXPECT_EQ(fref->call_func(nullptr, 0, err), Variant(4));
	}

	// A null object is reported by the reference and still gives one.
	ErrorCapture capture;
	Call of_null(F::FUNC_FUNCREF, { Variant(static_cast<Object *>(nullptr)), T("f") });
	EXPECT_EQ(of_null.error.error, CE::CALL_OK);
	EXPECT_TRUE(Ref<FuncRef>(of_null.result).is_valid());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Parameter ' p_obj ' is null.");
}

TEST_F(ZVScriptFunctionsMiscTest, InstanceFromIdUsesAllSixtyFourBits) {
	Object *obj = memnew(Object);
	ObjectID id = obj->get_instance_id();
	struct IdCase {
		Variant id;
		Object *found;
	};
	const IdCase cases[] = {
		{ I(int64_t(id)), obj },
		{ R(double(id) + 0.75), obj },
		// With the id cut to 32 bits this would find obj.
		{ I(int64_t(id) + (int64_t(1) << 32)), nullptr },
		{ I(-1), nullptr },
	};
	for (const IdCase &c : cases) {
		SCOPED_TRACE(text_of(c.id));
		Call call(F::INSTANCE_FROM_ID, { c.id });
		EXPECT_EQ(call.error.error, CE::CALL_OK);
		EXPECT_EQ(call.result.get_type(), Variant::OBJECT);
		EXPECT_EQ(obj_of(call.result), c.found);
	}
	memdelete(obj);
	EXPECT_EQ(obj_of(Call(F::INSTANCE_FROM_ID, { I(int64_t(id)) }).result), nullptr);
}

TEST_F(ZVScriptFunctionsMiscTest, LoadGoesThroughTheResourceLoader) {
	Call found(F::RESOURCE_LOAD, { T("res://saved_state.zv") });
	EXPECT_EQ(found.error.error, CE::CALL_OK);
	EXPECT_EQ(obj_of(found.result), saved_state.ptr());

	ErrorCapture capture;
	Call missing(F::RESOURCE_LOAD, { T("res://missing.zv") });
	EXPECT_EQ(missing.error.error, CE::CALL_OK);
	EXPECT_EQ(missing.result.get_type(), Variant::OBJECT);
	EXPECT_EQ(obj_of(missing.result), nullptr);
	EXPECT_FALSE(capture.errors.empty());
}

TEST_F(ZVScriptFunctionsMiscTest, InstanceDictionaryRoundTrip) {
	Variant obj = make(saved_state);
	Object *o = obj;
	o->set("score", 5);
	o->set("title", "y"); // through the setter: one call
	ASSERT_EQ(member(obj, "setter_calls"), Variant(1));

	Call to_dict(F::INST2DICT, { obj });
	ASSERT_EQ(to_dict.error.error, CE::CALL_OK);
	Dictionary d = to_dict.result;
	Array keys = d.keys();
	ASSERT_EQ(keys.size(), 5);
	EXPECT_EQ(keys[0], T("@subpath"));
	EXPECT_EQ(keys[1], T("@path"));
	EXPECT_EQ(d[T("@subpath")], Variant(NodePath()));
	EXPECT_EQ(d[T("@path")], T("res://saved_state.zv"));
	EXPECT_EQ(d[T("score")], I(5));
	EXPECT_EQ(d[T("title")], T("y!")); // read through the getter

	Call back(F::DICT2INST, { d });
	ASSERT_EQ(back.error.error, CE::CALL_OK);
	Object *copy = back.result;
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, o);
	EXPECT_EQ(Ref<ZVScript>(copy->get_script()), saved_state);
	EXPECT_EQ(member(back.result, "score"), I(5));
	// Stored as is: no setter ran on the new object.
	EXPECT_EQ(member(back.result, "title"), T("y!"));
	EXPECT_EQ(member(back.result, "setter_calls"), I(1));
}

TEST_F(ZVScriptFunctionsMiscTest, InnerClassInstancesNameTheirSubpath) {
	Ref<ZVScript> deep = saved_state->subclasses[StringName("Mid")]->subclasses[StringName("Deep")];
	Variant obj = make(deep);
	static_cast<Object *>(obj)->set("deep", 9);

	Call to_dict(F::INST2DICT, { obj });
	ASSERT_EQ(to_dict.error.error, CE::CALL_OK);
	Dictionary d = to_dict.result;
	EXPECT_EQ(d[T("@subpath")], Variant(NodePath("Mid/Deep")));
	EXPECT_EQ(d[T("@path")], T("res://saved_state.zv"));

	Call back(F::DICT2INST, { d });
	ASSERT_EQ(back.error.error, CE::CALL_OK);
	EXPECT_EQ(Ref<ZVScript>(static_cast<Object *>(back.result)->get_script()), deep);
	EXPECT_EQ(member(back.result, "deep"), I(9));
}

TEST_F(ZVScriptFunctionsMiscTest, InstanceDictionaryFailures) {
	Object *bare = memnew(Object);
	Ref<ZVScript> unsaved = compile("extends Reference\nvar a = 1\n");
	Variant unsaved_obj = make(unsaved);
	Dictionary no_path;
	Dictionary not_res;
	not_res[T("@path")] = T("user://evil.zv");
	Dictionary built_in;
	built_in[T("@path")] = T("res://scene.tscn::2");
	Dictionary missing;
	missing[T("@path")] = T("res://missing.zv");
	Dictionary bad_sub;
	bad_sub[T("@path")] = T("res://saved_state.zv");
	bad_sub[T("@subpath")] = NodePath("Mid/Nope");
	int subclasses_before = saved_state->subclasses.size();

	ErrorCapture capture;
	run_cases({
			ok(F::INST2DICT, { Variant() }, Variant()),
			ok(F::INST2DICT, { Variant(static_cast<Object *>(nullptr)) }, Variant()),
			bad_arg(F::INST2DICT, { I(1) }, 0, Variant::OBJECT),
			bad_arg(F::INST2DICT, { Variant(bare) }, 0, Variant::DICTIONARY, T("Not a script with an instance")),
			bad_arg(F::INST2DICT, { unsaved_obj }, 0, Variant::DICTIONARY, T("Not based on a resource file")),
			bad_arg(F::DICT2INST, { I(1) }, 0, Variant::DICTIONARY),
			bad_arg(F::DICT2INST, { no_path }, 0, Variant::OBJECT, T("Invalid instance dictionary format (missing @path)")),
			bad_arg(F::DICT2INST, { not_res }, 0, Variant::OBJECT, T("Invalid instance dictionary format (invalid script at @path)")),
			bad_arg(F::DICT2INST, { built_in }, 0, Variant::OBJECT, T("Invalid instance dictionary format (invalid script at @path)")),
			bad_arg(F::DICT2INST, { bad_sub }, 0, Variant::OBJECT, T("Invalid instance dictionary (invalid subclasses)")),
	});
	// Refused paths are never opened.
	EXPECT_TRUE(capture.errors.empty()) << capture.last().text;
	EXPECT_EQ(saved_state->subclasses.size(), subclasses_before);

	Call cant_load(F::DICT2INST, { missing });
	EXPECT_EQ(cant_load.error.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(cant_load.result, T("Invalid instance dictionary format (can't load script at @path)"));
	memdelete(bare);
}

TEST_F(ZVScriptFunctionsMiscTest, DecodersRefuseObjectsUnlessAllowed) {
	Ref<ScriptTestHost> host;
	host.instance();
	host->set_speed(3);
	PoolByteArray bytes = encoded(Variant(host));
	Call as_text(F::VAR_TO_STR, { Variant(host) });
	ASSERT_EQ(as_text.error.error, CE::CALL_OK);

	{
		ErrorCapture capture;
		Call refused(F::BYTES_TO_VAR, { bytes });
		EXPECT_EQ(refused.error.error, CE::CALL_ERROR_INVALID_ARGUMENT);
		EXPECT_EQ(refused.result, T("Not enough bytes for decoding bytes, or invalid format."));
		EXPECT_EQ(capture.last().text, "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED");

		Call refused_text(F::STR_TO_VAR, { as_text.result, Variant(false) });
		EXPECT_EQ(refused_text.error.error, CE::CALL_ERROR_INVALID_ARGUMENT);
		EXPECT_EQ(refused_text.result.get_type(), Variant::STRING);
		EXPECT_EQ(str(String(refused_text.result)).rfind("Parse error at line 1: ", 0), 0u);
	}

	Call allowed(F::BYTES_TO_VAR, { bytes, Variant(true) });
	ASSERT_EQ(allowed.error.error, CE::CALL_OK);
	Ref<ScriptTestHost> copy = allowed.result;
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_speed(), 3);

	Call allowed_text(F::STR_TO_VAR, { as_text.result, Variant(true) });
	ASSERT_EQ(allowed_text.error.error, CE::CALL_OK);
	Ref<ScriptTestHost> from_text = allowed_text.result;
	ASSERT_TRUE(from_text.is_valid());
	EXPECT_EQ(from_text->get_speed(), 3);
}

// The VM shows a failed call's result: every failure must write it, as nil
// or a message, whatever the arguments.
TEST_F(ZVScriptFunctionsMiscTest, EveryFailureWritesItsResult) {
	const std::vector<std::vector<Variant>> argument_lists = {
		{},
		{ Variant() },
		{ Variant(static_cast<Object *>(nullptr)) },
		{ T("res://nope") },
		{ R(-1e300) },
		{ R(-1e300), T("x") },
		{ I(INT64_MIN), I(INT64_MAX) },
		{ A({}), Dictionary(), R(NAN) },
		{ I(INT64_MIN), I(INT64_MAX), I(-1), I(0) },
	};
	ErrorCapture capture;
	for (int id = F::OBJ_WEAKREF; id < F::FUNC_MAX; id++) {
		bool prints = id >= F::TEXT_PRINT && id <= F::TEXT_PRINTRAW;
		if (prints || id == F::PRINT_STACK) {
			continue;
		}
		for (const std::vector<Variant> &args : argument_lists) {
			Call call(F::Function(id), args);
			if (call.error.error != CE::CALL_OK) {
				SCOPED_TRACE(std::string(F::get_func_name(F::Function(id))) + " with " + std::to_string(args.size()) + " arguments");
				EXPECT_TRUE(call.result.get_type() == Variant::NIL || call.result.get_type() == Variant::STRING) << text_of(call.result);
				EXPECT_NE(call.result, T("untouched"));
			}
		}
	}
}

TEST_F(ZVScriptFunctionsMiscTest, FailingBuiltInShowsItsMessageInTheScript) {
	Ref<ZVScript> script = compile("extends Reference\nfunc f():\n\treturn range(0, 10, 0)\n", nullptr, "res://r.zv");
	Variant obj = make(script);
	ErrorCapture capture;
	Variant::CallError err;
	static_cast<Object *>(obj)->call("f", nullptr, 0, err);
	std::vector<std::string> script_errors;
	for (const CapturedError &e : capture.errors) {
		if (e.type == ERR_HANDLER_SCRIPT) {
			script_errors.push_back(e.text);
		}
	}
	EXPECT_EQ(script_errors, std::vector<std::string>{ "Error calling built-in function 'range': step argument is zero!" });
}

TEST_F(ZVScriptFunctionsMiscTest, ParserFoldsTheDeterministicCalls) {
	const struct {
		const char *source;
		const char *folded;
	} cases[] = {
		{ "convert(2.9, 2)", "2" },
		{ "typeof(1.5)", "3" },
		{ "type_exists(\"Reference\")", "True" },
		{ "char(65)", "\"A\"" },
		{ "str(1, \"a\")", "\"1a\"" },
		{ "Color8(255, 0, 0)", "1,0,0,1" },
		{ "len(\"hello\")", "5" },
		{ "len(5)", "error: Invalid argument (#1) for 'len'' intrinsic function." },
		{ "range(3)", "error: Expected constant expression" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(const_of(c.source), c.folded);
	}
}

TEST_F(ZVScriptFunctionsMiscTest, PrintStackListsTheCallLevels) {
	Ref<ZVScript> script = compile("extends Reference\nfunc f():\n\tprint_stack()\n\nfunc g():\n\tf()\n", nullptr, "res://a.zv");
	Variant obj = make(script);

	// Without a debugger no levels are kept.
	{
		ErrorCapture capture;
		call(obj, "g");
		EXPECT_TRUE(capture.prints.empty());
	}

	// The language keeps levels only when a debugger was there before it.
	obj = Variant();
	script.unref();
	saved_state.unref();
	RecordingDebugger *debugger = memnew(RecordingDebugger);
	memdelete(language);
	language = memnew(ZVScriptLanguage);
	language->init();
	script = compile("extends Reference\nfunc f():\n\tprint_stack()\n\nfunc g():\n\tf()\n", nullptr, "res://a.zv");
	obj = make(script);
	std::vector<std::string> lines;
	{
		ErrorCapture capture;
		call(obj, "g");
		for (const CapturedLine &l : capture.prints) {
			lines.push_back(l.text);
		}
	}
	obj = Variant();
	script.unref();
	memdelete(debugger);
	EXPECT_EQ(lines, (std::vector<std::string>{ "Frame 0 - res://a.zv:3 in function 'f'", "Frame 1 - res://a.zv:6 in function 'g'" }));
}
