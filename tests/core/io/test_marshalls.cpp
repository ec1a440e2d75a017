#include "core/io/marshalls.h"

#include "core/class_db.h"
#include "core/io/json.h"
#include "core/print_string.h"

#include "core/core_fixture.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// "02 00 01 00 ..." to bytes; blanks are ignored.
Bytes hex(const char *p_text) {
	Bytes out;
	std::string digits;
	for (const char *c = p_text; *c; c++) {
		if (*c != ' ') {
			digits += *c;
		}
	}
	for (size_t i = 0; i + 1 < digits.size(); i += 2) {
		out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
	}
	return out;
}

// Measures, then writes into a buffer of exactly that size; both calls must
// agree on the length.
Bytes encode(const Variant &p_value, bool p_object_as_id = false) {
	int measured = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, measured, p_object_as_id), OK);
	Bytes out(measured > 0 ? measured : 0);
	int written = -1;
	EXPECT_EQ(encode_variant(p_value, out.data(), written, p_object_as_id), OK);
	EXPECT_EQ(written, measured);
	return out;
}

// Same type and contents, dictionaries key by key in order (== compares
// dictionaries by identity).
bool deep_equal(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	if (p_a.get_type() == Variant::ARRAY) {
		Array a = p_a;
		Array b = p_b;
		if (a.size() != b.size()) {
			return false;
		}
		for (int i = 0; i < a.size(); i++) {
			if (!deep_equal(a[i], b[i])) {
				return false;
			}
		}
		return true;
	}
	if (p_a.get_type() == Variant::DICTIONARY) {
		Dictionary a = p_a;
		Dictionary b = p_b;
		Array a_keys = a.keys();
		Array b_keys = b.keys();
		if (!deep_equal(a_keys, b_keys)) {
			return false;
		}
		for (int i = 0; i < a_keys.size(); i++) {
			if (!deep_equal(a[a_keys[i]], b[b_keys[i]])) {
				return false;
			}
		}
		return true;
	}
	return p_a == p_b;
}

Error decode(const Bytes &p_bytes, Variant &r_value, int *r_len = nullptr, bool p_allow_objects = false) {
	return decode_variant(r_value, p_bytes.data(), int(p_bytes.size()), r_len, p_allow_objects);
}

// A registered class with two stored properties and one shown only in the
// editor, so a full encoding has something to skip.
class MarshallsProbe : public Reference {
	ZVCLASS(MarshallsProbe, Reference);

	int value = 0;
	int shown = 0;
	Variant held;

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &MarshallsProbe::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &MarshallsProbe::get_value);
		ClassDB::bind_method(D_METHOD("set_shown", "shown"), &MarshallsProbe::set_shown);
		ClassDB::bind_method(D_METHOD("get_shown"), &MarshallsProbe::get_shown);
		ClassDB::bind_method(D_METHOD("set_held", "held"), &MarshallsProbe::set_held);
		ClassDB::bind_method(D_METHOD("get_held"), &MarshallsProbe::get_held);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_shown", "get_shown");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "held"), "set_held", "get_held");
	}

public:
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_shown(int p_shown) { shown = p_shown; }
	int get_shown() const { return shown; }
	void set_held(const Variant &p_held) { held = p_held; }
	Variant get_held() const { return held; }
};

// A plain object: the caller owns what decoding makes.
class MarshallsPlain : public Object {
	ZVCLASS(MarshallsPlain, Object);
};

class MarshallsTest : public testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<MarshallsProbe>();
		ClassDB::register_class<MarshallsPlain>();
		ClassDB::register_class<EncodedObjectAsID>();
	}
};

} // namespace

// --- Writing ---

TEST(Marshalls, EncodesValuesToFixedBytes) {
	Dictionary dict;
	dict[1] = "a";
	PoolVector<uint8_t> five;
	for (int i = 1; i <= 5; i++) {
		five.push_back(uint8_t(i));
	}
	PoolVector<String> ab;
	ab.push_back("ab");
	PoolVector<String> empty_entry;
	empty_entry.push_back("");
	PoolVector<int> minus_one;
	minus_one.push_back(-1);

	struct Case {
		const char *name;
		Variant value;
		const char *bytes;
	};
	const Case cases[] = {
		{ "nil", Variant(), "00000000" },
		{ "rid", RID(), "10000000" },
		{ "true", true, "01000000 01000000" },
		{ "int 1", 1, "02000100 01000000 00000000" },
		{ "int -1", -1, "02000100 ffffffff ffffffff" },
		{ "int 2^40", int64_t(1) << 40, "02000100 00000000 00010000" },
		{ "float 0.5", 0.5, "03000000 0000003f" },
		{ "empty string", String(), "04000000 00000000" },
		{ "abc", "abc", "04000000 03000000 61626300" },
		{ "vector2", Vector2(1, 2), "05000000 0000803f 00000040" },
		{ "path", NodePath("/root/a:b"), "0f000000 02000080 01000000 01000000 04000000 726f6f74 01000000 61000000 01000000 62000000" },
		{ "empty path", NodePath(), "0f000000 00000080 00000000 00000000" },
		{ "dictionary", dict, "12000000 01000000 02000100 01000000 00000000 04000000 01000000 61000000" },
		{ "empty array", Array(), "13000000 00000000" },
		{ "five bytes", five, "14000000 05000000 01020304 05000000" },
		{ "int array", minus_one, "15000000 01000000 ffffffff" },
		{ "string array", ab, "17000000 01000000 03000000 61620000" },
		{ "empty string entry", empty_entry, "17000000 01000000 01000000 00000000" },
		{ "null object", (Object *)nullptr, "11000000 00000000" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(encode(c.value), hex(c.bytes));
	}
	EXPECT_EQ(encode((Object *)nullptr, true), hex("11000100 00000000 00000000"));
}

TEST(Marshalls, FloatsGoOutAsSingles) {
	Variant back;
	ASSERT_EQ(decode(encode(0.1), back), OK);
	EXPECT_EQ(back.get_type(), Variant::REAL);
	EXPECT_EQ(double(back), double(0.1f));
}

TEST(Marshalls, EveryTypeReadsBack) {
	PoolVector<float> reals;
	reals.push_back(1.5f);
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(0.25, 0.5, 0.75, 1));
	PoolVector<String> strings;
	strings.push_back("x");
	strings.push_back("");
	strings.push_back(String::utf8("zwölf"));
	Array nested;
	nested.push_back(1);
	nested.push_back("two");
	Array outer;
	outer.push_back(nested);
	Dictionary dict;
	dict["k"] = outer;
	dict[Vector2(1, 1)] = false;

	const Variant values[] = {
		false, int64_t(-5), 1e300, String::utf8("héllo"), Vector2(1, 2), Rect2(1, 2, 3, 4), Vector3(1, 2, 3),
		Transform2D(1, 2, 3, 4, 5, 6), Plane(1, 2, 3, 4), Quat(1, 2, 3, 4),
		::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), Basis(1, 2, 3, 4, 5, 6, 7, 8, 9),
		Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), Color(0.5, 0.25, 1, 0.75),
		NodePath("a/b:c"), NodePath("/x"), dict, outer, reals, v2, v3, colors, strings,
	};
	for (const Variant &v : values) {
		SCOPED_TRACE(String(v).utf8().get_data());
		Bytes bytes = encode(v);
		EXPECT_EQ(bytes.size() % 4, 0u);
		Variant back;
		int used = -1;
		ASSERT_EQ(decode(bytes, back, &used), OK);
		EXPECT_EQ(used, int(bytes.size()));
		EXPECT_EQ(back.get_type(), v.get_type());
		if (v.get_type() == Variant::REAL) {
			EXPECT_EQ(double(back), double(float(1e300)));
		} else {
			EXPECT_TRUE(deep_equal(back, v));
		}
	}
}

TEST(Marshalls, PaddingIsZeroed) {
	// Stale bytes in the buffer must not leave with the value.
	PoolVector<uint8_t> one;
	one.push_back(7);
	PoolVector<String> strings;
	strings.push_back("a");
	const Variant values[] = { one, strings, NodePath("a"), "a" };
	for (const Variant &v : values) {
		int len = 0;
		ASSERT_EQ(encode_variant(v, nullptr, len, false), OK);
		Bytes buffer(len, 0xAA);
		ASSERT_EQ(encode_variant(v, buffer.data(), len, false), OK);
		EXPECT_EQ(buffer, encode(v));
		EXPECT_EQ(buffer.back(), 0);
	}
}

TEST(Marshalls, SelfContainingArrayStopsWithError) {
	Array a;
	a.push_back(a);
	ErrorCapture capture;
	int len = 0;
	EXPECT_EQ(encode_variant(a, nullptr, len, false), ERR_INVALID_DATA);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_depth >= ENCODE_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(capture.errors[0].function, "encode_variant");
	a.clear(); // break the cycle
}

// --- Reading ---

TEST(Marshalls, DecodesBytesToValuesOrErrors) {
	// A key that comes twice keeps its first place and takes the later value.
	Dictionary twice;
	twice[1] = "b";
	twice[2] = "c";

	struct Case {
		const char *name;
		const char *bytes;
		Error error;
		Variant value;
		int used; // -1: not checked
		const char *report; // first report, "" for none
	};
	const Case cases[] = {
		{ "bool 2", "01000000 02000000", OK, true, 8, "" },
		{ "double", "03000100 9a999999 9999b93f", OK, 0.1, 12, "" },
		{ "int 32-bit form", "02000000 ffffffff", OK, -1, 8, "" },
		{ "bits 8-15 ignored", "02ff0000 05000000", OK, 5, 8, "" },
		{ "rid", "10000000", OK, RID(), 4, "" },
		{ "old node path", "0f000000 03000000 612f62", OK, NodePath("a/b"), 11, "" },
		{ "node path extra subname", "0f000000 01000080 00000000 02000000 01000000 61000000 01000000 62000000", OK, NodePath("a:b"), 32, "" },
		{ "string without final padding", "04000000 03000000 616263", OK, "abc", 12, "" },
		{ "zero ends a string", "04000000 03000000 61006300", OK, "a", 12, "" },
		{ "string array count 0x80000000", "17000000 00000080", OK, PoolVector<String>(), 8, "" },
		{ "key twice", "12000000 03000000 02000100 01000000 00000000 04000000 01000000 61000000 02000100 02000000 00000000 04000000 01000000 63000000 02000100 01000000 00000000 04000000 01000000 62000000", OK, twice, 80, "" },
		{ "empty buffer", "", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" },
		{ "type 27", "1b000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA" },
		{ "string count all bits", "04000000 ffffffff 61626364", ERR_FILE_EOF, Variant(), -1, "Condition ' (int)strlen > len ' is true. returned: ERR_FILE_EOF" },
		{ "int array count 0x40000001", "15000000 01000040 00000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)count * 4 > len ' is true. returned: ERR_INVALID_DATA" },
		{ "color array count wraps", "1a000000 00000010 00000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)count * 4 * 4 > len ' is true. returned: ERR_INVALID_DATA" },
		{ "int flag, 4 bytes", "02000100 01000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < 8 ' is true. returned: ERR_INVALID_DATA" },
		{ "float flag, 4 bytes", "03000100 01000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < (int)8 ' is true. returned: ERR_INVALID_DATA" },
		{ "id, 4 bytes", "11000100 01000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < 8 ' is true. returned: ERR_INVALID_DATA" },
		{ "short float", "03000000 0000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < (int)4 ' is true. returned: ERR_INVALID_DATA" },
		{ "short transform", "0d000000 00000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < (int)4 * 12 ' is true. returned: ERR_INVALID_DATA" },
		{ "short path prefix", "0f000000 00000080 00000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < 12 ' is true. returned: ERR_INVALID_DATA" },
		{ "path name runs out", "0f000000 01000080 00000000 00000000 05000000 61626364", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)strlen + pad > len ' is true. returned: ERR_INVALID_DATA" },
		{ "old path runs out", "0f000000 09000000 61", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)strlen > len ' is true. returned: ERR_INVALID_DATA" },
		{ "byte array runs out", "14000000 09000000 00", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)count > len ' is true. returned: ERR_INVALID_DATA" },
		{ "string entry runs out", "17000000 01000000 09000000 6100", ERR_INVALID_DATA, Variant(), -1, "Condition ' (int)strlen > len ' is true. returned: ERR_INVALID_DATA" },
		{ "array element fails", "13000000 02000000 00000000", ERR_INVALID_DATA, Variant(), -1, "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Variant value = "unchanged";
		int used = -1;
		Error err = decode(hex(c.bytes), value, &used);
		EXPECT_EQ(err, c.error);
		if (c.error == OK) {
			EXPECT_TRUE(deep_equal(value, c.value));
		} else {
			EXPECT_EQ(value, Variant("unchanged"));
		}
		if (c.used >= 0) {
			EXPECT_EQ(used, c.used);
		}
		if (*c.report) {
			ASSERT_FALSE(capture.errors.empty());
			EXPECT_EQ(capture.errors[0].text, c.report);
			EXPECT_EQ(capture.errors[0].file, "core/io/marshalls.cpp");
		} else {
			EXPECT_TRUE(capture.errors.empty());
		}
	}
}

TEST(Marshalls, NestedFailureReportsEachLevel) {
	ErrorCapture capture;
	Variant value;
	EXPECT_EQ(decode(hex("13000000 01000000 13000000 01000000 1b000000"), value), ERR_INVALID_DATA);
	std::vector<std::string> expected = {
		"Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA",
		"Condition ' err ' is true. returned: err",
		"Condition ' err ' is true. returned: err",
	};
	EXPECT_EQ(capture.texts(), expected);
	EXPECT_EQ(capture.errors[2].function, "decode_variant");
}

TEST(Marshalls, InvalidUtf8DoesNotStopTheRead) {
	// ["\xC0", 7]
	Variant value;
	ErrorCapture capture;
	ASSERT_EQ(decode(hex("13000000 02000000 04000000 01000000 c0000000 02000000 07000000"), value), OK);
	Array a = value;
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(a[0], Variant(String()));
	EXPECT_EQ(a[1], Variant(7));
}

TEST(Marshalls, DeepNestingIsRefused) {
	auto nested = [](int p_depth) {
		Bytes bytes;
		for (int i = 0; i < p_depth; i++) {
			Bytes level = hex("13000000 01000000");
			bytes.insert(bytes.end(), level.begin(), level.end());
		}
		Bytes leaf = hex("00000000");
		bytes.insert(bytes.end(), leaf.begin(), leaf.end());
		return bytes;
	};
	Variant value;
	EXPECT_EQ(decode(nested(ENCODE_MAX_DEPTH), value), OK);

	// Every level reports on the way out; keep them off the terminal.
	bool was_enabled = _print_error_enabled;
	_print_error_enabled = false;
	ErrorCapture capture;
	value = "unchanged";
	EXPECT_EQ(decode(nested(ENCODE_MAX_DEPTH + 1), value), ERR_INVALID_DATA);
	EXPECT_EQ(value, Variant("unchanged"));
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_depth >= ENCODE_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA");
	_print_error_enabled = was_enabled;
}

TEST(Marshalls, ByteHelpersAreLittleEndian) {
	uint8_t buf[8];
	EXPECT_EQ(encode_uint32(0x01020304, buf), 4u);
	EXPECT_EQ(Bytes(buf, buf + 4), hex("04030201"));
	EXPECT_EQ(decode_uint32(buf), 0x01020304u);
	EXPECT_EQ(encode_uint64(0x0102030405060708ull, buf), 8u);
	EXPECT_EQ(Bytes(buf, buf + 8), hex("0807060504030201"));
	EXPECT_EQ(decode_uint64(buf), 0x0102030405060708ull);
	EXPECT_EQ(encode_uint16(0x0102, buf), 2u);
	EXPECT_EQ(decode_uint16(buf), 0x0102);
	encode_float(0.5f, buf);
	EXPECT_EQ(Bytes(buf, buf + 4), hex("0000003f"));
	EXPECT_EQ(decode_float(buf), 0.5f);
	encode_double(0.1, buf);
	EXPECT_EQ(decode_double(buf), 0.1);
}

// Mutated and truncated encodings of a mixed value must fail cleanly or read
// a value; nothing may be read outside the buffer (the sanitizers watch).
TEST(Marshalls, SurvivesDamagedInput) {
	Dictionary d;
	d["name"] = "value";
	d[3] = NodePath("/a/b:c");
	Array a;
	a.push_back(d);
	PoolVector<String> strings;
	strings.push_back("text");
	a.push_back(strings);
	PoolVector<Vector3> points;
	points.push_back(Vector3(1, 2, 3));
	a.push_back(points);
	a.push_back(Transform());
	const Bytes original = encode(a);

	bool was_enabled = _print_error_enabled;
	bool was_line_enabled = _print_line_enabled;
	_print_error_enabled = false;
	_print_line_enabled = false;
	ErrorCapture capture;
	std::mt19937 rng(1234);
	for (int round = 0; round < 3000; round++) {
		Bytes bytes = original;
		int edits = 1 + int(rng() % 4);
		for (int e = 0; e < edits; e++) {
			size_t at = rng() % bytes.size();
			bytes[at] = (rng() % 2) ? uint8_t(rng()) : uint8_t(0xFF);
		}
		bytes.resize(rng() % (bytes.size() + 1));
		// An exact-size heap copy lets the sanitizer catch any over-read.
		std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
		memcpy(exact.get(), bytes.data(), bytes.size());
		Variant value;
		int used = 0;
		decode_variant(value, exact.get(), int(bytes.size()), &used, false);
		capture.clear();
	}
	_print_error_enabled = was_enabled;
	_print_line_enabled = was_line_enabled;
}

// --- Objects ---

TEST_F(MarshallsTest, ObjectByIdReadsAsPlaceholder) {
	Ref<MarshallsProbe> probe;
	probe.instance();
	Bytes bytes = encode(Variant(probe), true);
	ASSERT_EQ(bytes.size(), 12u);
	EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), hex("11000100"));
	EXPECT_EQ(decode_uint64(&bytes[4]), probe->get_instance_id());

	for (bool allow : { false, true }) {
		Variant value;
		ASSERT_EQ(decode(bytes, value, nullptr, allow), OK);
		EncodedObjectAsID *placeholder = Object::cast_to<EncodedObjectAsID>((Object *)value);
		ASSERT_NE(placeholder, nullptr);
		EXPECT_EQ(placeholder->get_object_id(), probe->get_instance_id());
	}
}

TEST_F(MarshallsTest, FreedObjectGoesAsNull) {
	MarshallsPlain *plain = memnew(MarshallsPlain);
	Variant stale = plain;
	memdelete(plain);
	EXPECT_EQ(encode(stale, true), hex("11000100 00000000 00000000"));
	EXPECT_EQ(encode(stale, false), hex("11000000 00000000"));
}

TEST_F(MarshallsTest, ObjectInFullStoresOnlyStoredProperties) {
	Ref<MarshallsProbe> probe;
	probe.instance();
	probe->set_value(42);
	probe->set_shown(9);
	Variant value;
	ASSERT_EQ(decode(encode(Variant(probe)), value, nullptr, true), OK);
	Ref<MarshallsProbe> back = value;
	ASSERT_TRUE(back.is_valid());
	EXPECT_NE(back, probe);
	EXPECT_EQ(back->get_value(), 42);
	EXPECT_EQ(back->get_shown(), 0);
}

TEST_F(MarshallsTest, ObjectsInContainersGoByIdButPropertiesInFull) {
	Ref<MarshallsProbe> inner;
	inner.instance();
	inner->set_value(7);
	Ref<MarshallsProbe> outer;
	outer.instance();
	outer->set_held(inner);
	Array a;
	a.push_back(outer);
	Dictionary d;
	d["array"] = a;
	d["object"] = outer;

	Variant value;
	ASSERT_EQ(decode(encode(d, true), value, nullptr, false), OK);
	Dictionary back = value;
	EXPECT_NE(Object::cast_to<EncodedObjectAsID>((Object *)back["object"]), nullptr);
	Array back_array = back["array"];
	EXPECT_NE(Object::cast_to<EncodedObjectAsID>((Object *)back_array[0]), nullptr);

	// Objects in properties go in full: the held object comes back itself.
	ASSERT_EQ(decode(encode(Variant(outer), false), value, nullptr, true), OK);
	Ref<MarshallsProbe> outer_back = value;
	ASSERT_TRUE(outer_back.is_valid());
	Ref<MarshallsProbe> inner_back = outer_back->get_held();
	ASSERT_TRUE(inner_back.is_valid());
	EXPECT_EQ(inner_back->get_value(), 7);
}

TEST_F(MarshallsTest, ObjectInFullRefusedWhenNotAllowed) {
	Ref<MarshallsProbe> probe;
	probe.instance();
	Bytes bytes = encode(Variant(probe));
	ErrorCapture capture;
	Variant value = 5;
	EXPECT_EQ(decode(bytes, value, nullptr, false), ERR_UNAUTHORIZED);
	EXPECT_EQ(value, Variant(5));
	EXPECT_EQ(capture.last().text, "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED");
}

TEST_F(MarshallsTest, UnknownClassIsUnavailable) {
	ErrorCapture capture;
	Variant value;
	// Class "Nope", no properties.
	EXPECT_EQ(decode(hex("11000000 04000000 4e6f7065 00000000"), value, nullptr, true), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().text, "Condition ' !obj ' is true. returned: ERR_UNAVAILABLE");
}

TEST_F(MarshallsTest, FailedPropertyFreesTheObject) {
	int before = ObjectDB::get_object_count();
	ErrorCapture capture;
	Variant value;
	// A plain object with one property whose value is cut short.
	EXPECT_EQ(decode(hex("11000000 0e000000 4d617273 68616c6c 73506c61 696e0000 01000000 01000000 78000000 02000100"), value, nullptr, true), ERR_INVALID_DATA);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
	// The same with a counted object.
	EXPECT_EQ(decode(hex("11000000 0e000000 4d617273 68616c6c 7350726f 62650000 01000000 01000000 78000000 02000100"), value, nullptr, true), ERR_INVALID_DATA);
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

TEST(Marshalls, FailedAllocationGivesAnErrorOrTheWholeValue) {
	Dictionary inner;
	inner["numbers"] = PoolIntArray();
	inner["text"] = "a text of some length";
	Array outer;
	outer.push_back(inner);
	outer.push_back(Vector3(1, 2, 3));
	outer.push_back(PoolStringArray());
	outer.push_back(Transform());
	outer.push_back(NodePath("a/b:c"));
	const Bytes bytes = encode(outer);
	ErrorCapture capture;
	Error err = OK;
	Variant value;
	uint64_t allocations = for_each_failed_allocation([&]() { err = decode(bytes, value); },
			[&](uint64_t p_index) {
				EXPECT_TRUE(err != OK || deep_equal(value, outer)) << "allocation " << p_index << ": " << JSON::print(value).utf8().get_data();
			});
	EXPECT_GT(allocations, 5u);
}
