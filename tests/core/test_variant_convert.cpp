#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/variant_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(VariantConvert, NarrowIntegersKeepTheirLowBits) {
	struct Case {
		Variant value;
		int64_t to_short, to_ushort, to_schar, to_uchar, to_uint;
		uint64_t to_uint64;
	};
	const Case cases[] = {
		{ 300.7, 300, 300, 44, 44, 300, 300 },
		{ -2.7, -2, 65534, -2, 254, 4294967294u, uint64_t(-2) },
		{ 70000.5, 4464, 4464, 112, 112, 70000, 70000 },
		{ int64_t(0x100000005LL), 5, 5, 5, 5, 5, 0x100000005LL },
		{ "-1", -1, 65535, -1, 255, 4294967295u, uint64_t(-1) }, // text parses as 32 bits, sign-extended
		{ true, 1, 1, 1, 1, 1, 1 },
		{ Vector2(1, 1), 0, 0, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(vtext(c.value));
		EXPECT_EQ(int64_t(short(c.value)), c.to_short);
		EXPECT_EQ(int64_t((unsigned short)(c.value)), c.to_ushort);
		EXPECT_EQ(int64_t((signed char)(c.value)), c.to_schar);
		EXPECT_EQ(int64_t((unsigned char)(c.value)), c.to_uchar);
		EXPECT_EQ(int64_t((unsigned int)(c.value)), c.to_uint);
		EXPECT_EQ((unsigned long long)(c.value), c.to_uint64);
	}
	// A long number text overflows the 32-bit parse instead of reading 64 bits.
	EXPECT_EQ(int64_t(Variant("4294967301")), int64_t(String("4294967301").to_int()));
	EXPECT_NE(int64_t(Variant("4294967301")), 4294967301LL);
	EXPECT_FLOAT_EQ(float(Variant("0.25")), 0.25f);
}

TEST(VariantConvert, RotationsConvertBetweenForms) {
	Quat q(0, 0, std::sin(0.5f), std::cos(0.5f)); // one radian about z
	Basis from_quat = Variant(q);
	EXPECT_NEAR(from_quat.get_axis(0).x, std::cos(1.0f), 1e-5);
	EXPECT_NEAR(from_quat.get_axis(0).y, std::sin(1.0f), 1e-5);

	Quat back = Variant(from_quat);
	EXPECT_NEAR(back.z, q.z, 1e-5);
	EXPECT_NEAR(back.w, q.w, 1e-5);

	Basis from_euler = Variant(Vector3(0, 0, 1));
	EXPECT_NEAR(from_euler.get_axis(0).y, std::sin(1.0f), 1e-5);

	Transform from_basis = Variant(from_quat);
	EXPECT_EQ(from_basis.basis, from_quat);
	EXPECT_EQ(from_basis.origin, Vector3());
	Transform from_q = Variant(q);
	EXPECT_NEAR(from_q.basis.get_axis(0).y, std::sin(1.0f), 1e-5);

	Transform t(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	EXPECT_EQ(Transform2D(Variant(t)), Transform2D(1, 4, 2, 5, 10, 11));
	EXPECT_EQ(Basis(Variant(t)), t.basis);
	EXPECT_EQ(Basis(Variant(5)), Basis());
	EXPECT_EQ(Quat(Variant(5)), Quat());
}

TEST(VariantConvert, TextAndPathsConvert) {
	EXPECT_EQ(Color(Variant("#ff0000")), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(Variant(Vector2())), Color(0, 0, 0, 1));
	EXPECT_TRUE(NodePath(Variant("a/b:c")) == NodePath("a/b:c"));
	EXPECT_TRUE(NodePath(Variant(5)).is_empty());
	// Only a single plain name converts as itself; other paths go by text.
	EXPECT_TRUE(StringName(Variant(NodePath("a:b"))) == StringName("a:b"));
	EXPECT_TRUE(StringName(Variant(7)) == StringName("7"));
}

TEST(VariantConvert, LayoutEnumerationsAreTheIntConversion) {
	EXPECT_EQ(Margin(Variant(2)), MARGIN_RIGHT);
	EXPECT_EQ(Margin(Variant("3")), MARGIN_BOTTOM);
	EXPECT_EQ(Orientation(Variant(1.9)), VERTICAL);
	EXPECT_EQ(Orientation(Variant()), HORIZONTAL);
}

TEST(VariantConvert, AddressesFromFourNumbersOrText) {
	Variant reals = Variant(array_of({ 192.9, 168, 0, 1 })).operator PoolVector<float>();
	EXPECT_EQ(vtext(String(IP_Address(reals))), "192.168.0.1");
	EXPECT_EQ(vtext(String(IP_Address(Variant("10.1.2.3")))), "10.1.2.3");

	ErrorCapture capture;
	Variant three = Variant(array_of({ 10, 0, 0 })).operator PoolVector<int>();
	IP_Address bad = three; // its text "[10, 0, 0]" is no address
	EXPECT_FALSE(bad.is_valid());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Invalid IP address");
}

TEST(VariantConvert, ArraysConvertElementByElement) {
	Variant mixed = array_of({ Vector2(1, 2), Vector3(3, 4, 5), "6" });
	PoolVector<Vector3> v3 = mixed;
	ASSERT_EQ(v3.size(), 3);
	EXPECT_EQ(v3[0], Vector3()); // a Vector2 is no Vector3
	EXPECT_EQ(v3[1], Vector3(3, 4, 5));
	PoolVector<String> texts = mixed;
	EXPECT_EQ(vtext(texts[0]), "(1, 2)");
	PoolVector<float> reals = mixed;
	EXPECT_EQ(reals[2], 6.0f);

	Vector<Plane> planes = Variant(array_of({ Plane(0, 1, 0, 2), 5 }));
	ASSERT_EQ(planes.size(), 2);
	EXPECT_EQ(planes[0], Plane(0, 1, 0, 2));
	EXPECT_EQ(planes[1], Plane());

	Vector<Variant> values = Variant(Variant(array_of({ 1, 2 })).operator PoolVector<uint8_t>());
	ASSERT_EQ(values.size(), 2);
	EXPECT_EQ(values[1].get_type(), Variant::INT);

	Array from_colors = Variant(Variant(array_of({ Color(1, 0, 0, 1) })).operator PoolVector<Color>());
	ASSERT_EQ(from_colors.size(), 1);
	EXPECT_EQ(from_colors[0].get_type(), Variant::COLOR);
	EXPECT_EQ(Array(Variant(5)).size(), 0);
	EXPECT_EQ(Vector<RID>(Variant(array_of({ 1 }))).size(), 1);
}
