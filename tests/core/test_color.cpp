#include "core/color.h"

#include "core/ustring.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

static void expect_color_near(const Color &p_a, const Color &p_b, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_a.r, p_b.r, p_tol) << "r";
	EXPECT_NEAR(p_a.g, p_b.g, p_tol) << "g";
	EXPECT_NEAR(p_a.b, p_b.b, p_tol) << "b";
	EXPECT_NEAR(p_a.a, p_b.a, p_tol) << "a";
}

TEST(Color, DefaultIsOpaqueBlack) {
	EXPECT_EQ(Color(), Color(0, 0, 0, 1));
}

TEST(Color, PackingTruncatesAndKeepsLowBits) {
	Color c(1, 0.5f, 0, 1);
	EXPECT_EQ(c.to_argb32(), 0xFFFF7F00u);
	EXPECT_EQ(c.to_rgba32(), 0xFF7F00FFu);
	EXPECT_EQ(c.to_abgr32(), 0xFF007FFFu);
	EXPECT_EQ(Color(0.999f, 0, 0, 0).to_rgba32(), 0xFE000000u);

	// No clamping: 510 keeps 254, -255 keeps 1.
	Color over(2, -1, 0.5f, 1);
	EXPECT_EQ(over.to_rgba32(), 0xFE017FFFu);
	// Past the integer range (and NaN) the byte is 0, never undefined.
	EXPECT_EQ(Color(1e20f, NAN, 0, 1).to_rgba32(), 0x000000FFu);
}

TEST(Color, SharedExponentPacking) {
	struct Case {
		Color color;
		uint32_t packed;
	};
	const Case cases[] = {
		{ Color(0, 0, 0), 0 },
		{ Color(0.5, 0.25, 0), 0x78010100 },
		{ Color(1, 1, 1), 0x84020100 },
		{ Color(65408, 0, 0), 0xF80001FF },
		// Clamped to the largest value; negatives and NaN count as 0.
		{ Color(1e9, -5, NAN), 0xF80001FF },
		// Rounds up to 512 at the first exponent, so it takes the next one.
		{ Color(1.999f, 0, 0), 0x88000100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.color.r);
		EXPECT_EQ(c.color.to_rgbe9995(), c.packed);
	}
}

TEST(Color, HexIsInverseOfRgba32) {
	Color c = Color::hex(0xFF7F00FF);
	expect_color_near(c, Color(1, 127 / 255.0f, 0, 1));
	EXPECT_EQ(c.to_rgba32(), 0xFF7F00FFu);
	EXPECT_EQ(Color::hex(0x12345678).to_rgba32(), 0x12345678u);
}

TEST(Color, HueSaturationValue) {
	struct Case {
		Color color;
		float h, s, v;
	};
	const Case cases[] = {
		{ Color(1, 0, 0), 0, 1, 1 },
		{ Color(0, 1, 0), 1.0f / 3, 1, 1 },
		{ Color(0, 0, 1), 2.0f / 3, 1, 1 },
		{ Color(1, 0, 1), 5.0f / 6, 1, 1 },
		{ Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f },
		{ Color(0, 0, 0), 0, 0, 0 },
		{ Color(1, 0.5f, 0), 1.0f / 12, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.color));
		EXPECT_NEAR(c.color.get_h(), c.h, 1e-6);
		EXPECT_NEAR(c.color.get_s(), c.s, 1e-6);
		EXPECT_NEAR(c.color.get_v(), c.v, 1e-6);
	}
}

TEST(Color, SetHsvCoversEverySector) {
	struct Case {
		float h, s, v;
		Color expected;
	};
	const Case cases[] = {
		{ 0.5f, 1, 1, Color(0, 1, 1) },
		{ 0, 1, 1, Color(1, 0, 0) },
		{ 1.0f / 6, 1, 1, Color(1, 1, 0) },
		{ 2.0f / 6, 1, 1, Color(0, 1, 0) },
		{ 4.0f / 6, 1, 1, Color(0, 0, 1) },
		{ 5.0f / 6, 1, 1, Color(1, 0, 1) },
		{ 0.3f, 0, 0.4f, Color(0.4f, 0.4f, 0.4f) }, // no saturation: gray at the value
		{ -1.0f / 12, 1, 1, Color(1, 0, 0.5f) }, // negative hue: last sector
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.h);
		Color col;
		col.set_hsv(c.h, c.s, c.v, 0.25f);
		Color expected = c.expected;
		expected.a = 0.25f;
		expect_color_near(col, expected, 1e-5f);
	}
}

TEST(Color, ArithmeticAndInversions) {
	EXPECT_NEAR(Color(0.2f, 0.4f, 0.6f).gray(), 0.4f, 1e-6);
	expect_color_near(Color(0.25f, 0.5f, 0.75f, 0.3f).contrasted(), Color(0.75f, 0, 0.25f, 0.3f));
	expect_color_near(Color(0.25f, 0.5f, 0.75f, 0.3f).inverted(), Color(0.75f, 0.5f, 0.25f, 0.3f));
	// Unary minus inverts alpha too.
	expect_color_near(-Color(0.2f, 0.4f, 0.6f, 1), Color(0.8f, 0.6f, 0.4f, 0));
	expect_color_near(Color(0.2f, 0.4f, 0.6f, 1).lightened(0.5f), Color(0.6f, 0.7f, 0.8f, 1));
	expect_color_near(Color(0.2f, 0.4f, 0.6f, 1).darkened(0.5f), Color(0.1f, 0.2f, 0.3f, 1));
	expect_color_near(Color(0, 0, 0, 0).linear_interpolate(Color(1, 1, 1, 1), 0.25f), Color(0.25f, 0.25f, 0.25f, 0.25f));
	EXPECT_EQ(Color(1, 2, 3, 4) * Color(2, 2, 2, 0.5f), Color(2, 4, 6, 2));
	EXPECT_EQ(Color(1, 2, 3, 4) - Color(1, 1, 1, 1), Color(0, 1, 2, 3));
}

TEST(Color, BlendLaysOverColourOnTop) {
	expect_color_near(Color(1, 0, 0, 1).blend(Color(0, 0, 1, 0.5f)), Color(0.5f, 0, 0.5f, 1));
	expect_color_near(Color(1, 0, 0, 0.5f).blend(Color(0, 0, 1, 0.5f)), Color(1.0f / 3, 0, 2.0f / 3, 0.75f));
	EXPECT_EQ(Color(1, 1, 1, 0).blend(Color(1, 1, 1, 0)), Color(0, 0, 0, 0));
}

TEST(Color, DivisionByZero) {
	Color c(0.2f, 0.4f, 0.6f, 1);
	c /= 0.0f;
	EXPECT_EQ(c, Color(1, 1, 1, 1));

	Color inf = Color(0.2f, 0.4f, 0.6f, 1) / 0.0f;
	EXPECT_TRUE(std::isinf(inf.r) && std::isinf(inf.g) && std::isinf(inf.b) && std::isinf(inf.a));

	Color per = Color(1, 1, 1, 1) / Color(0, 1, 2, 4);
	EXPECT_TRUE(std::isinf(per.r));
	EXPECT_EQ(per.b, 0.5f);

	Color half(1, 1, 1, 1);
	half /= 2.0f;
	EXPECT_EQ(half, Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Color, ToLinearUsesSrgbCurve) {
	Color lin = Color(0.5f, 0.02f, 1, 0.3f).to_linear();
	EXPECT_NEAR(lin.r, std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-6);
	EXPECT_NEAR(lin.g, 0.02 / 12.92, 1e-7);
	EXPECT_NEAR(lin.b, 1.0f, 1e-6);
	EXPECT_EQ(lin.a, 0.3f);
}

TEST(Color, TextAndHtml) {
	Color c(1, 0.5f, 0, 1);
	EXPECT_EQ(str(c), "1, 0.5, 0, 1");
	EXPECT_EQ(str(c.to_html(false)), "ff7f00");
	EXPECT_EQ(str(c.to_html(true)), "ffff7f00");
	// Only the html form clamps.
	EXPECT_EQ(str(Color(2, -1, 0.5f, 1).to_html()), "ffff007f");
	EXPECT_EQ(str(Color(NAN, 0, 0, 1).to_html(false)), "000000");
}

TEST(Color, HtmlParsesEveryForm) {
	struct Case {
		const char *code;
		Color expected;
	};
	const Case cases[] = {
		{ "#f80", Color(1, 136 / 255.0f, 0, 1) },
		{ "f80", Color(1, 136 / 255.0f, 0, 1) },
		{ "#8f80", Color(1, 136 / 255.0f, 0, 136 / 255.0f) },
		{ "#ff8800", Color(1, 136 / 255.0f, 0, 1) },
		{ "80ff0000", Color(1, 0, 0, 128 / 255.0f) },
		{ "#AAbbCC", Color(170 / 255.0f, 187 / 255.0f, 204 / 255.0f, 1) },
		{ "", Color(0, 0, 0, 1) },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(Color::html(c.code), c.expected);
	}
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Color, HtmlReportsBadCodes) {
	const char *bad[] = { "#ff000", "#gg0000", "#", "ff00zz", "#ff0000000", "12345" };
	for (const char *code : bad) {
		SCOPED_TRACE(code);
		ErrorCapture capture;
		EXPECT_EQ(Color::html(code), Color(0, 0, 0, 1));
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Color()");
		EXPECT_EQ(capture.errors[0].explanation, std::string("Invalid Color Code: ") + code);
		EXPECT_EQ(capture.errors[0].function, "html");
	}
}

TEST(Color, HtmlIsValidAcceptsOnlyLongForms) {
	struct Case {
		const char *code;
		bool valid;
	};
	const Case cases[] = {
		{ "#ff8800", true }, { "AAff8800", true }, { "ff8800", true },
		{ "#f80", false }, { "", false }, { "#", false }, { "ff880", false }, { "#gg8800", false }, { "ff88000", false },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(Color::html_is_valid(c.code), c.valid);
		EXPECT_EQ(String(c.code).is_valid_html_color(), c.valid);
	}
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Color, NamedIgnoresCaseAndPunctuation) {
	struct Case {
		const char *name;
		Color expected;
	};
	const Case cases[] = {
		{ "Light Sea-Green", Color(0.13f, 0.70f, 0.67f) },
		{ "Dark Orange", Color(1.00f, 0.55f, 0.00f) },
		{ "gray", Color(0.75f, 0.75f, 0.75f) },
		{ "webgray", Color(0.5f, 0.5f, 0.5f) },
		{ "green", Color(0, 1, 0) },
		{ "Web_Green", Color(0, 0.5f, 0) },
		{ "alice.blue", Color(0.94f, 0.97f, 1.00f) },
		{ "yellow'green", Color(0.60f, 0.80f, 0.20f) },
		{ "REBECCAPURPLE", Color(0.40f, 0.20f, 0.60f) },
	};
	ErrorCapture capture;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Color::named(c.name), c.expected);
	}
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Color, NamedReportsUnknownName) {
	ErrorCapture capture;
	EXPECT_EQ(Color::named("Not A Colour"), Color(0, 0, 0, 1));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Color()");
	EXPECT_EQ(capture.errors[0].explanation, "Invalid Color Name: Not A Colour");
}

TEST(Color, NamedTableFillsOnceUnderConcurrentFirstUse) {
	// Only meaningful when this is the process's first lookup, as under ctest,
	// which runs each test alone.
	std::vector<std::thread> pool;
	std::vector<Color> found(8);
	for (int i = 0; i < 8; i++) {
		pool.emplace_back([&found, i]() { found[i] = Color::named("teal"); });
	}
	for (std::thread &th : pool) {
		th.join();
	}
	for (const Color &c : found) {
		EXPECT_EQ(c, Color(0, 0.5f, 0.5f));
	}
}

TEST(Color, ParseHtmlTellsOutOfMemoryFromBadCodes) {
	ErrorCapture capture;
	const char *codes[] = { "#8f80", "f80", "#ff8800", "#88ff8800" };
	for (const char *code : codes) {
		SCOPED_TRACE(code);
		const Color expected = Color::html(code);
		const String text = code;
		Color parsed;
		Error err = OK;
		for_each_failed_allocation([&]() { parsed = Color(); err = Color::parse_html(text, parsed); },
				[&](uint64_t p_index) {
					if (err == OK) {
						EXPECT_EQ(parsed, expected) << "allocation " << p_index;
					} else {
						EXPECT_EQ(err, ERR_OUT_OF_MEMORY) << "allocation " << p_index;
					}
				});
	}
	capture.clear();
	Color c;
	EXPECT_EQ(Color::parse_html("#12345", c), ERR_INVALID_PARAMETER);
	EXPECT_EQ(Color::parse_html("#", c), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.errors.empty());
}
