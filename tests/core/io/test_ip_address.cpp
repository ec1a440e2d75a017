#include "core/io/ip_address.h"

#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

TEST(IPAddress, ParsesAndPrintsAddresses) {
	struct Case {
		const char *text;
		bool valid;
		bool ipv4;
		const char *printed;
	};
	const Case cases[] = {
		{ "192.168.0.1", true, true, "192.168.0.1" },
		{ "300.1.1.1", true, true, "44.1.1.1" },
		{ "fe80::52e5:49ff:fe93:1baf", true, false, "fe80:0:0:0:52e5:49ff:fe93:1baf" },
		{ "2001:0db8::0:8a2e:370:7334", true, false, "2001:db8:0:0:0:8a2e:370:7334" },
		{ "::", true, false, "0:0:0:0:0:0:0:0" },
		{ "::0", true, false, "0:0:0:0:0:0:0:0" },
		{ "::1", true, false, "0:0:0:0:0:0:0:1" },
		{ "1::", true, false, "1:0:0:0:0:0:0:0" },
		{ "::ffff:192.168.0.1", true, true, "192.168.0.1" },
		{ "0:0:0:0:0:ffff:192.168.0.1", true, true, "192.168.0.1" },
		// Digits past the fourth of a group are ignored.
		{ "2001:0db8:85f345:0000:0000:8a2e:0370:7334", true, false, "2001:db8:85f3:0:0:8a2e:370:7334" },
		{ "1:2:3:4:5:6:7:8", true, false, "1:2:3:4:5:6:7:8" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		IP_Address ip{ String(c.text) };
		EXPECT_EQ(ip.is_valid(), c.valid);
		EXPECT_FALSE(ip.is_wildcard());
		EXPECT_EQ(ip.is_ipv4(), c.ipv4);
		EXPECT_EQ(str(ip), c.printed);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(IPAddress, RefusesTextThatIsNoAddress) {
	struct Case {
		const char *text;
		const char *message;
		const char *explanation;
	};
	const Case cases[] = {
		{ "1.2.3", "Invalid IP address", "" },
		{ "2001:0db8:85j3:0000:0000:8a2e:0370:7334", "Method/Function Failed.", "Invalid character in IPv6 address: 2001:0db8:85j3:0000:0000:8a2e:0370:7334" },
		// A dot inside a group that is not the dotted tail.
		{ "1.2::", "Method/Function Failed.", "Invalid character in ipv6 address: 1.2::" },
		{ "fe80::1%eth0", "Method/Function Failed.", "Invalid character in IPv6 address: fe80::1%eth0" },
		// More than eight groups or two gaps would write past the address.
		{ "1:2:3:4:5:6:7:8:9", "Method/Function Failed.", "Invalid IPv6 address: 1:2:3:4:5:6:7:8:9" },
		{ "1::2::3", "Method/Function Failed.", "Invalid IPv6 address: 1::2::3" },
		{ "1:2:3:4:5:6:7:1.2.3.4", "Method/Function Failed.", "Invalid IPv6 address: 1:2:3:4:5:6:7:1.2.3.4" },
		// A dotted tail that is not four numbers.
		{ "::1.2.3", "Method/Function Failed.", "Invalid IP Address String: 1.2.3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		IP_Address ip{ String(c.text) };
		EXPECT_FALSE(ip.is_valid());
		EXPECT_FALSE(ip.is_wildcard());
		EXPECT_EQ(str(ip), "");
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.message);
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
		EXPECT_EQ(capture.errors[0].file, "core/io/ip_address.cpp");
	}
}

TEST(IPAddress, WildcardIsNotValidAndPrintsEmpty) {
	IP_Address ip{ String("*") };
	EXPECT_TRUE(ip.is_wildcard());
	EXPECT_FALSE(ip.is_valid());
	EXPECT_EQ(str(ip), "");
	EXPECT_EQ(str(IP_Address()), "");
	EXPECT_FALSE(IP_Address().is_ipv4());
}

TEST(IPAddress, BuildsFromFourValues) {
	EXPECT_EQ(str(IP_Address(291, 17767, 35243, 52719, true)), "0:123:0:4567:0:89ab:0:cdef");
	IP_Address v4(10, 0, 0, 1);
	EXPECT_TRUE(v4.is_valid());
	EXPECT_TRUE(v4.is_ipv4());
	EXPECT_EQ(str(v4), "10.0.0.1");
	// Only the low 8 bits of each value count.
	EXPECT_EQ(str(IP_Address(266, 0, 0, 1)), "10.0.0.1");
}

TEST(IPAddress, RawBytesInAndOut) {
	const uint8_t loopback[4] = { 127, 0, 0, 1 };
	IP_Address ip;
	ip.set_ipv4(loopback);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_EQ(str(ip), "127.0.0.1");
	ASSERT_NE(ip.get_ipv4(), nullptr);
	EXPECT_EQ(ip.get_ipv4()[0], 127);
	EXPECT_EQ(ip.get_ipv6()[10], 0xFF);

	uint8_t v6[16] = {};
	v6[0] = 0xfe;
	v6[1] = 0x80;
	v6[15] = 1;
	ip.set_ipv6(v6);
	EXPECT_EQ(str(ip), "fe80:0:0:0:0:0:0:1");

	ErrorCapture capture;
	EXPECT_EQ(ip.get_ipv4(), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !is_ipv4() ' is true. returned: 0");
}
