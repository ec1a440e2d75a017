#include "core/global_constants.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The core bring-up has registered the table.
class GlobalConstantsTest : public testing::Test {};

std::string enum_of(int p_index) {
	return String(GlobalConstants::get_global_constant_enum(p_index)).utf8().get_data();
}

} // namespace

TEST(GlobalConstants, EmptyBeforeRegistrationAndAfterUnregistration) {
	// Undo the core bring-up's table first, and restore it at the end.
	unregister_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 0);
	register_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 477);
	unregister_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 0);
	register_global_constants();
}

// The first and last record of every group, and the places the order is
// easy to get wrong.
TEST_F(GlobalConstantsTest, GroupBoundariesByIndex) {
	struct Case {
		int index;
		const char *name;
		const char *enum_name;
		int value;
	};
	const Case cases[] = {
		{ 0, "MARGIN_LEFT", "Margin", 0 },
		{ 3, "MARGIN_BOTTOM", "Margin", 3 },
		{ 4, "CORNER_TOP_LEFT", "Corner", 0 },
		{ 7, "CORNER_BOTTOM_LEFT", "Corner", 3 },
		{ 8, "VERTICAL", "Orientation", 1 },
		{ 9, "HORIZONTAL", "Orientation", 0 },
		{ 10, "HALIGN_LEFT", "HAlign", 0 },
		{ 15, "VALIGN_BOTTOM", "VAlign", 2 },
		{ 16, "SPKEY", "", 16777216 },
		{ 17, "KEY_ESCAPE", "KeyList", 0x1000001 },
		{ 59, "KEY_F16", "KeyList", 0x100002B },
		{ 60, "KEY_KP_MULTIPLY", "KeyList", 0x1000081 },
		{ 75, "KEY_SUPER_L", "KeyList", 0x100002C },
		{ 104, "KEY_OPENURL", "KeyList", 0x1000055 },
		{ 123, "KEY_UNKNOWN", "KeyList", 0x1FFFFFF },
		{ 124, "KEY_SPACE", "KeyList", 0x20 },
		{ 188, "KEY_QUOTELEFT", "KeyList", 0x60 },
		{ 189, "KEY_BRACELEFT", "KeyList", 0x7B },
		{ 193, "KEY_NOBREAKSPACE", "KeyList", 0xA0 },
		{ 257, "KEY_DIVISION", "KeyList", 0xF7 },
		{ 258, "KEY_YDIAERESIS", "KeyList", 0xFF },
		{ 259, "KEY_CODE_MASK", "KeyModifierMask", 0x1FFFFFF },
		{ 260, "KEY_MODIFIER_MASK", "KeyModifierMask", -16777216 },
		{ 265, "KEY_MASK_CMD", "KeyModifierMask", 0x10000000 },
		{ 267, "KEY_MASK_GROUP_SWITCH", "KeyModifierMask", 0x40000000 },
		{ 268, "BUTTON_LEFT", "ButtonList", 1 },
		{ 277, "BUTTON_MASK_MIDDLE", "ButtonList", 4 },
		{ 278, "JOY_BUTTON_0", "JoystickList", 0 },
		{ 294, "JOY_BUTTON_MAX", "JoystickList", 16 },
		{ 295, "JOY_SONY_CIRCLE", "JoystickList", 1 },
		{ 304, "JOY_DS_B", "JoystickList", 0 },
		{ 329, "JOY_AXIS_MAX", "JoystickList", 10 },
		{ 335, "JOY_ANALOG_R2", "JoystickList", 7 },
		{ 336, "OK", "Error", 0 },
		{ 356, "ERR_CANT_CREATE", "Error", 20 },
		{ 357, "ERR_PARSE_ERROR", "Error", 43 },
		{ 358, "ERR_QUERY_FAILED", "Error", 21 },
		{ 376, "ERR_BUG", "Error", 47 },
		{ 377, "PROPERTY_HINT_NONE", "PropertyHint", 0 },
		{ 383, "PROPERTY_HINT_KEY_ACCEL", "PropertyHint", 7 },
		{ 397, "PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS", "PropertyHint", 21 },
		{ 398, "PROPERTY_USAGE_STORAGE", "PropertyUsageFlags", 1 },
		{ 413, "PROPERTY_USAGE_DEFAULT_INTL", "PropertyUsageFlags", 71 },
		{ 414, "PROPERTY_USAGE_NOEDITOR", "PropertyUsageFlags", 5 },
		{ 415, "METHOD_FLAG_NORMAL", "MethodFlags", 1 },
		{ 422, "METHOD_FLAGS_DEFAULT", "MethodFlags", 1 },
		{ 423, "TYPE_NIL", "Variant.Type", 0 },
		{ 439, "TYPE_RID", "Variant.Type", 16 },
		{ 443, "TYPE_RAW_ARRAY", "Variant.Type", 20 },
		{ 449, "TYPE_COLOR_ARRAY", "Variant.Type", 26 },
		{ 450, "TYPE_MAX", "Variant.Type", 27 },
		{ 451, "OP_EQUAL", "Variant.Operator", 0 },
		{ 475, "OP_IN", "Variant.Operator", 24 },
		{ 476, "OP_MAX", "Variant.Operator", 25 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(c.index), c.name);
		EXPECT_EQ(enum_of(c.index), c.enum_name);
		EXPECT_EQ(GlobalConstants::get_global_constant_value(c.index), c.value);
	}
}

TEST_F(GlobalConstantsTest, NamesAreUniqueAndOnlySpkeyHasNoEnum) {
	std::set<std::string> names;
	int empty_enums = 0;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		EXPECT_TRUE(names.insert(GlobalConstants::get_global_constant_name(i)).second) << i;
		if (enum_of(i) == "") {
			empty_enums++;
			EXPECT_EQ(i, 16);
		}
	}
	EXPECT_EQ(empty_enums, 1);
	EXPECT_EQ(names.size(), 477u);
}

TEST_F(GlobalConstantsTest, GroupsShareOneInternedName) {
	// All records of a group hold the same entry, not equal copies.
	EXPECT_EQ(GlobalConstants::get_global_constant_enum(17), GlobalConstants::get_global_constant_enum(258));
	EXPECT_EQ(GlobalConstants::get_global_constant_enum(423), StringName("Variant.Type"));
}

TEST_F(GlobalConstantsTest, NamesAreStaticText) {
	const char *name = GlobalConstants::get_global_constant_name(0);
	unregister_global_constants();
	register_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_name(0), name);
}

TEST_F(GlobalConstantsTest, BadIndexReportsAndReadsNothing) {
	const int count = GlobalConstants::get_global_constant_count();
	for (int index : { -1, count }) {
		SCOPED_TRACE(index);
		ErrorCapture capture;
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(index), "");
		EXPECT_EQ(GlobalConstants::get_global_constant_value(index), 0);
		EXPECT_EQ(GlobalConstants::get_global_constant_enum(index), StringName());
		std::string text = "Index p_index=" + std::to_string(index) + " out of size (size()=477)";
		EXPECT_EQ(capture.texts(), std::vector<std::string>(3, text));
	}
}
