#include "core/os/keyboard.h"

#include "core/global_constants.h"
#include "core/ustring.h"

#include "core/core_fixture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// The test OS with a chosen Latin layout; it stands in for the program's
// OS while it lives and puts that one back afterwards.
class LayoutOS : public TestOS {
	OS *previous;
	int variant;

public:
	LatinKeyboardVariant get_latin_keyboard_variant() const override { return LatinKeyboardVariant(variant); }

	LayoutOS(OS *p_previous, int p_variant) :
			previous(p_previous), variant(p_variant) {}
	~LayoutOS() { singleton = previous; }
};

} // namespace

TEST(Keyboard, KeycodeGetStringNamesModifiersShiftAltControlMeta) {
	struct Case {
		uint32_t code;
		std::string expected;
	};
	const Case cases[] = {
		{ KEY_A | KEY_MASK_CTRL | KEY_MASK_SHIFT, "Shift+Control+A" },
		{ KEY_ESCAPE | KEY_MASK_META | KEY_MASK_CTRL | KEY_MASK_ALT | KEY_MASK_SHIFT, "Shift+Alt+Control+Meta+Escape" },
		// The keypad and group-switch bits have no name.
		{ KEY_KP_5 | KEY_MASK_KPAD | KEY_MASK_GROUP_SWITCH, "Kp 5" },
		{ KEY_UNKNOWN, "Unknown" },
		{ KEY_YDIAERESIS, "Ydiaeresis" },
		// Codes without a row are their own character; 0 is nothing.
		{ 0x61, "a" },
		{ 0, "" },
		{ KEY_MASK_SHIFT, "Shift+" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(str(keycode_get_string(c.code)), c.expected);
	}
	String openurl = keycode_get_string(KEY_OPENURL);
	ASSERT_EQ(openurl.length(), 1);
	EXPECT_EQ(uint32_t(openurl[0]), 0x1000055u);
}

TEST(Keyboard, FindKeycodeTakesWholeNamesWithoutCase) {
	struct Case {
		const char *name;
		int expected;
	};
	const Case cases[] = {
		{ "kp enter", KEY_KP_ENTER },
		{ "ESCAPE", KEY_ESCAPE },
		{ "a", KEY_A },
		{ "AcircumFlex", KEY_ACIRCUMFLEX },
		{ "Unknown", KEY_UNKNOWN },
		{ "", 0 },
		{ "Ctrl", 0 },
		{ "Escap", 0 },
		{ "Control+A", 0 },
		{ " Escape", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(find_keycode(c.name), c.expected);
	}
}

TEST(Keyboard, FindKeycodeNameIsEmptyForCodesWithoutRow) {
	EXPECT_EQ(str(find_keycode_name(KEY_META)), "Meta");
	EXPECT_EQ(str(find_keycode_name(KEY_KP_ENTER)), "Kp Enter");
	EXPECT_EQ(str(find_keycode_name(KEY_OPENURL)), "");
	EXPECT_EQ(str(find_keycode_name(0x61)), "");
	EXPECT_EQ(str(find_keycode_name(0)), "");
}

TEST(Keyboard, RowsByIndex) {
	ASSERT_EQ(keycode_get_count(), 241);
	EXPECT_EQ(str(keycode_get_name_by_index(0)), "Escape");
	EXPECT_EQ(keycode_get_value_by_index(0), KEY_ESCAPE);
	EXPECT_EQ(str(keycode_get_name_by_index(43)), "Kp Multiply");
	EXPECT_EQ(str(keycode_get_name_by_index(58)), "Super L");
	EXPECT_EQ(keycode_get_value_by_index(105), KEY_UNKNOWN);
	EXPECT_EQ(keycode_get_value_by_index(106), KEY_SPACE);
	EXPECT_EQ(keycode_get_value_by_index(239), KEY_DIVISION);
	EXPECT_EQ(keycode_get_value_by_index(240), 0xFF);
	EXPECT_EQ(str(keycode_get_name_by_index(240)), "Ydiaeresis");
}

// Codes and names are unique, so every name finds its own row.
TEST(Keyboard, EveryRowRoundTripsThroughItsName) {
	std::set<int> codes;
	for (int i = 0; i < keycode_get_count(); i++) {
		SCOPED_TRACE(i);
		int code = keycode_get_value_by_index(i);
		String name = keycode_get_name_by_index(i);
		EXPECT_TRUE(codes.insert(code).second);
		EXPECT_EQ(find_keycode(name), code);
		EXPECT_EQ(str(find_keycode_name(code)), str(name));
		EXPECT_EQ(str(keycode_get_string(code)), str(name));
	}
}

TEST(Keyboard, KeycodeHasUnicodeIsFalseOnlyForTheUnmaskedSpecialRanges) {
	struct Case {
		uint32_t code;
		bool expected;
	};
	const Case cases[] = {
		{ KEY_ESCAPE - 1, true },
		{ KEY_ESCAPE, false },
		{ KEY_DIRECTION_R, false },
		{ KEY_DIRECTION_R + 1, true },
		{ KEY_BACK - 1, true },
		{ KEY_BACK, false },
		{ KEY_LAUNCHF, false },
		{ KEY_LAUNCHF + 1, true },
		{ KEY_KP_5, true },
		{ KEY_UNKNOWN, true },
		{ KEY_A, true },
		{ 0, true },
		{ KEY_ESCAPE | KEY_MASK_SHIFT, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(keycode_has_unicode(c.code), c.expected);
	}
}

TEST(Keyboard, LatinLayoutConversion) {
	struct Case {
		int variant;
		int code;
		int expected;
	};
	const Case cases[] = {
		{ OS::LATIN_KEYBOARD_QWERTY, KEY_A, KEY_A },
		{ OS::LATIN_KEYBOARD_QWERTZ, KEY_Y, KEY_Z },
		{ OS::LATIN_KEYBOARD_QWERTZ, KEY_Z, KEY_Y },
		{ OS::LATIN_KEYBOARD_AZERTY, KEY_A, KEY_Q },
		{ OS::LATIN_KEYBOARD_AZERTY, KEY_Q, KEY_A },
		{ OS::LATIN_KEYBOARD_AZERTY, KEY_M, KEY_SEMICOLON },
		{ OS::LATIN_KEYBOARD_AZERTY, KEY_B, KEY_B },
		{ OS::LATIN_KEYBOARD_QZERTY, KEY_A, KEY_A },
		{ OS::LATIN_KEYBOARD_QZERTY, KEY_W, KEY_Z },
		{ OS::LATIN_KEYBOARD_DVORAK, KEY_A, KEY_A },
		{ OS::LATIN_KEYBOARD_DVORAK, KEY_Q, KEY_APOSTROPHE },
		{ OS::LATIN_KEYBOARD_DVORAK, KEY_SLASH, KEY_Z },
		{ OS::LATIN_KEYBOARD_NEO, KEY_A, KEY_A },
		{ OS::LATIN_KEYBOARD_COLEMAK, KEY_E, KEY_F },
		{ OS::LATIN_KEYBOARD_COLEMAK, KEY_N, KEY_K },
		{ 7, KEY_Y, KEY_Y },
		{ -1, KEY_Y, KEY_Y },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.variant << " " << c.code);
		LayoutOS os(OS::get_singleton(), c.variant);
		EXPECT_EQ(latin_keyboard_keycode_convert(c.code), c.expected);
	}
}

// The script constants and the name table come from two lists: every row's
// constant is "KEY_" and its name in capitals, blanks as underscores.
TEST(Keyboard, GlobalConstantsAgreeWithTheNameTable) {
	// The core bring-up has registered the table.
	std::map<std::string, int> constants;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		constants[GlobalConstants::get_global_constant_name(i)] = GlobalConstants::get_global_constant_value(i);
	}

	for (int i = 0; i < keycode_get_count(); i++) {
		std::string name = "KEY_" + str(keycode_get_name_by_index(i).to_upper().replace(" ", "_"));
		SCOPED_TRACE(name);
		ASSERT_EQ(constants.count(name), 1u);
		EXPECT_EQ(constants[name], keycode_get_value_by_index(i));
	}
	// The one key constant without a row.
	EXPECT_EQ(constants["KEY_OPENURL"], 0x1000055);
	EXPECT_EQ(find_keycode_name(KEY_OPENURL), String());
}
