#include "platform/x11/key_mapping_x11.h"

#include "core/os/keyboard.h"

#include <gtest/gtest.h>

namespace {

int count_rows(const KeyMappingX11::TranslatePair *p_table) {
	int n = 0;
	while (p_table[n].keysym != 0 || p_table[n].code != 0) {
		n++;
	}
	return n;
}

} // namespace

TEST(KeyMappingX11, KeycodeOfKeysyms) {
	struct Case {
		uint32_t keysym, keycode;
	};
	const Case cases[] = {
		{ 0x61, 0x61 }, // Latin-1 passes through, lower case kept
		{ 0xFF, 0xFF },
		{ 0xFF0B, KEY_DELETE }, // Clear
		{ 0xFFFF, KEY_DELETE },
		{ 0xFF58, KEY_CLEAR }, // Begin
		{ 0xFE20, KEY_BACKTAB },
		{ 0xFF89, KEY_TAB }, // KP_Tab
		{ 0xFF9F, KEY_KP_PERIOD }, // KP_Delete
		{ 0xFF9D, KEY_KP_5 }, // KP_Begin
		{ 0xFFCD, KEY_F16 },
		{ 0x1008FF4D, KEY_LAUNCHF },
		{ 0x6C1, 0 }, // Cyrillic letters have no key code
		{ 0x100, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keysym);
		EXPECT_EQ(KeyMappingX11::get_keycode(c.keysym), c.keycode);
	}
}

TEST(KeyMappingX11, KeysymOfKeycodeTakesFirstRow) {
	struct Case {
		uint32_t keycode, keysym;
	};
	const Case cases[] = {
		{ 0x41, 0x41 },
		{ KEY_SHIFT, 0xFFE1 },
		{ KEY_DELETE, 0xFFFF },
		{ KEY_KP_PERIOD, 0xFFAE },
		{ KEY_TAB, 0xFF09 },
		{ KEY_KP_0, 0xFFB0 },
		{ KEY_LAUNCH2, 0x1008FF40 },
		{ KEY_SYSREQ, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keycode);
		EXPECT_EQ(KeyMappingX11::get_keysym(c.keycode), c.keysym);
	}
}

TEST(KeyMappingX11, UnicodeFromKeysym) {
	struct Case {
		uint32_t keysym, unicode;
	};
	const Case cases[] = {
		{ 0x1F, 0 },
		{ 0x20, 0x20 },
		{ 0x7E, 0x7E },
		{ 0x7F, 0 },
		{ 0xA0, 0xA0 },
		{ 0xFF, 0xFF },
		{ 0xFFA9, 0 }, // just below the keypad characters
		{ 0xFFAA, 0x2A }, // KP_Multiply
		{ 0xFFB5, 0x35 }, // KP_5
		{ 0xFFB9, 0x39 },
		{ 0xFFBA, 0 },
		{ 0xFF0D, 0 }, // Return types nothing
		{ 0x1000430, 0x430 }, // Unicode keysym
		{ 0x10FFFFF, 0xFFFFF },
		// Table rows, including both ends and duplicates.
		{ 0x1A1, 0x104 },
		{ 0x6C1, 0x430 },
		{ 0x6B0, 0x2116 },
		{ 0x7E1, 0x3B1 },
		{ 0xAE6, 0x2022 },
		{ 0xCE0, 0x5D0 },
		{ 0x13A4, 0x20AC },
		{ 0x13BD, 0x153 },
		{ 0x20AC, 0x20AC },
		{ 0x8DE, 0x2227 },
		{ 0xBA9, 0x2227 },
		{ 0x1A0, 0 }, // gaps
		{ 0xABF, 0 },
		{ 0x20AD, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keysym);
		EXPECT_EQ(KeyMappingX11::get_unicode_from_keysym(c.keysym), c.unicode);
	}
}

TEST(KeyMappingX11, KeysymFromUnicode) {
	struct Case {
		uint32_t unicode, keysym;
	};
	const Case cases[] = {
		{ 0x41, 0x41 },
		{ 0xE9, 0xE9 },
		{ 0x430, 0x6C1 },
		{ 0x104, 0x1A1 },
		{ 0x318E, 0xEF7 }, // last row
		{ 0x4E00, 0x1004E00 }, // not in the table: Unicode keysym
		{ 0x7F, 0x100007F },
		{ 0x1F, 0x100001F },
		{ 0x2603, 0x1002603 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.unicode);
		EXPECT_EQ(KeyMappingX11::get_keysym_from_unicode(c.unicode), c.keysym);
	}
	// A code point with two keysyms answers one of them.
	uint32_t k = KeyMappingX11::get_keysym_from_unicode(0x2227);
	EXPECT_TRUE(k == 0x8DE || k == 0xBA9) << k;
}

TEST(KeyMappingX11, TablesHaveTheirRowsInOrder) {
	EXPECT_EQ(count_rows(KeyMappingX11::_xkeysym_to_keycode), 117);
	EXPECT_EQ(KeyMappingX11::_xkeysym_to_keycode_size, 117);
	EXPECT_EQ(count_rows(KeyMappingX11::_xkeysym_to_unicode), 758);
	EXPECT_EQ(KeyMappingX11::_xkeysym_to_unicode_size, 758);
	ASSERT_EQ(KeyMappingX11::_unicode_to_xkeysym_size, 750);

	const KeyMappingX11::TranslatePair *fwd = KeyMappingX11::_xkeysym_to_unicode;
	for (int i = 1; i < 758; i++) {
		ASSERT_LT(fwd[i - 1].keysym, fwd[i].keysym) << i;
	}
	const KeyMappingX11::TranslatePair *rev = KeyMappingX11::_unicode_to_xkeysym;
	EXPECT_EQ(rev[0].code, 0x2Eu);
	EXPECT_EQ(rev[0].keysym, 0xABDu);
	EXPECT_EQ(rev[749].code, 0x318Eu);
	EXPECT_EQ(rev[749].keysym, 0xEF7u);
	for (int i = 1; i < 750; i++) {
		ASSERT_LE(rev[i - 1].code, rev[i].code) << i;
	}
	// Every reverse row is a forward row.
	for (int i = 0; i < 750; i++) {
		ASSERT_EQ(KeyMappingX11::get_unicode_from_keysym(rev[i].keysym), rev[i].code) << i;
	}
}
