#include "platform/x11/key_mapping_x11.h"

#include "core/os/keyboard.h"

#define XK_MISCELLANY
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

// Searched front to back, so where two keysyms give one key code the first
// is what get_keysym answers (Shift_L for KEY_SHIFT, Delete for KEY_DELETE).
const KeyMappingX11::TranslatePair KeyMappingX11::_xkeysym_to_keycode[] = {
	{ XK_Escape, KEY_ESCAPE },
	{ XK_Tab, KEY_TAB },
	{ XK_ISO_Left_Tab, KEY_BACKTAB },
	{ XK_BackSpace, KEY_BACKSPACE },
	{ XK_Return, KEY_ENTER },
	{ XK_Insert, KEY_INSERT },
	{ XK_Delete, KEY_DELETE },
	{ XK_Clear, KEY_DELETE },
	{ XK_Pause, KEY_PAUSE },
	{ XK_Print, KEY_PRINT },
	{ XK_Home, KEY_HOME },
	{ XK_End, KEY_END },
	{ XK_Left, KEY_LEFT },
	{ XK_Up, KEY_UP },
	{ XK_Right, KEY_RIGHT },
	{ XK_Down, KEY_DOWN },
	{ XK_Prior, KEY_PAGEUP },
	{ XK_Next, KEY_PAGEDOWN },
	{ XK_Shift_L, KEY_SHIFT },
	{ XK_Shift_R, KEY_SHIFT },
	{ XK_Shift_Lock, KEY_SHIFT },
	{ XK_Control_L, KEY_CONTROL },
	{ XK_Control_R, KEY_CONTROL },
	{ XK_Meta_L, KEY_META },
	{ XK_Meta_R, KEY_META },
	{ XK_Alt_L, KEY_ALT },
	{ XK_Alt_R, KEY_ALT },
	{ XK_Caps_Lock, KEY_CAPSLOCK },
	{ XK_Num_Lock, KEY_NUMLOCK },
	{ XK_Scroll_Lock, KEY_SCROLLLOCK },
	{ XK_Super_L, KEY_SUPER_L },
	{ XK_Super_R, KEY_SUPER_R },
	{ XK_Menu, KEY_MENU },
	{ XK_Hyper_L, KEY_HYPER_L },
	{ XK_Hyper_R, KEY_HYPER_R },
	{ XK_Help, KEY_HELP },
	{ XK_KP_Space, KEY_SPACE },
	{ XK_KP_Tab, KEY_TAB },
	{ XK_KP_Enter, KEY_KP_ENTER },
	{ XK_Begin, KEY_CLEAR },
	{ XK_KP_Decimal, KEY_KP_PERIOD },
	{ XK_KP_Delete, KEY_KP_PERIOD },
	{ XK_KP_Multiply, KEY_KP_MULTIPLY },
	{ XK_KP_Divide, KEY_KP_DIVIDE },
	{ XK_KP_Subtract, KEY_KP_SUBTRACT },
	{ XK_KP_Add, KEY_KP_ADD },
	{ XK_KP_0, KEY_KP_0 },
	{ XK_KP_1, KEY_KP_1 },
	{ XK_KP_2, KEY_KP_2 },
	{ XK_KP_3, KEY_KP_3 },
	{ XK_KP_4, KEY_KP_4 },
	{ XK_KP_5, KEY_KP_5 },
	{ XK_KP_6, KEY_KP_6 },
	{ XK_KP_7, KEY_KP_7 },
	{ XK_KP_8, KEY_KP_8 },
	{ XK_KP_9, KEY_KP_9 },
	// The keypad's navigation keys with Num Lock off: still the digits.
	{ XK_KP_Insert, KEY_KP_0 },
	{ XK_KP_End, KEY_KP_1 },
	{ XK_KP_Down, KEY_KP_2 },
	{ XK_KP_Next, KEY_KP_3 },
	{ XK_KP_Left, KEY_KP_4 },
	{ XK_KP_Begin, KEY_KP_5 },
	{ XK_KP_Right, KEY_KP_6 },
	{ XK_KP_Home, KEY_KP_7 },
	{ XK_KP_Up, KEY_KP_8 },
	{ XK_KP_Prior, KEY_KP_9 },
	{ XK_F1, KEY_F1 },
	{ XK_F2, KEY_F2 },
	{ XK_F3, KEY_F3 },
	{ XK_F4, KEY_F4 },
	{ XK_F5, KEY_F5 },
	{ XK_F6, KEY_F6 },
	{ XK_F7, KEY_F7 },
	{ XK_F8, KEY_F8 },
	{ XK_F9, KEY_F9 },
	{ XK_F10, KEY_F10 },
	{ XK_F11, KEY_F11 },
	{ XK_F12, KEY_F12 },
	{ XK_F13, KEY_F13 },
	{ XK_F14, KEY_F14 },
	{ XK_F15, KEY_F15 },
	{ XK_F16, KEY_F16 },
	{ XF86XK_Back, KEY_BACK },
	{ XF86XK_Forward, KEY_FORWARD },
	{ XF86XK_Stop, KEY_STOP },
	{ XF86XK_Refresh, KEY_REFRESH },
	{ XF86XK_Favorites, KEY_FAVORITES },
	{ XF86XK_AudioMedia, KEY_LAUNCHMEDIA },
	{ XF86XK_OpenURL, KEY_OPENURL },
	{ XF86XK_HomePage, KEY_HOMEPAGE },
	{ XF86XK_Search, KEY_SEARCH },
	{ XF86XK_AudioLowerVolume, KEY_VOLUMEDOWN },
	{ XF86XK_AudioMute, KEY_VOLUMEMUTE },
	{ XF86XK_AudioRaiseVolume, KEY_VOLUMEUP },
	{ XF86XK_AudioPlay, KEY_MEDIAPLAY },
	{ XF86XK_AudioStop, KEY_MEDIASTOP },
	{ XF86XK_AudioPrev, KEY_MEDIAPREVIOUS },
	{ XF86XK_AudioNext, KEY_MEDIANEXT },
	{ XF86XK_AudioRecord, KEY_MEDIARECORD },
	{ XF86XK_Mail, KEY_LAUNCHMAIL },
	{ XF86XK_MyComputer, KEY_LAUNCH0 },
	{ XF86XK_Calculator, KEY_LAUNCH1 },
	{ XF86XK_Standby, KEY_STANDBY },
	{ XF86XK_Launch0, KEY_LAUNCH2 },
	{ XF86XK_Launch1, KEY_LAUNCH3 },
	{ XF86XK_Launch2, KEY_LAUNCH4 },
	{ XF86XK_Launch3, KEY_LAUNCH5 },
	{ XF86XK_Launch4, KEY_LAUNCH6 },
	{ XF86XK_Launch5, KEY_LAUNCH7 },
	{ XF86XK_Launch6, KEY_LAUNCH8 },
	{ XF86XK_Launch7, KEY_LAUNCH9 },
	{ XF86XK_Launch8, KEY_LAUNCHA },
	{ XF86XK_Launch9, KEY_LAUNCHB },
	{ XF86XK_LaunchA, KEY_LAUNCHC },
	{ XF86XK_LaunchB, KEY_LAUNCHD },
	{ XF86XK_LaunchC, KEY_LAUNCHE },
	{ XF86XK_LaunchD, KEY_LAUNCHF },
	{ 0, 0 },
};
const int KeyMappingX11::_xkeysym_to_keycode_size = sizeof(_xkeysym_to_keycode) / sizeof(_xkeysym_to_keycode[0]) - 1;

namespace {

// Binary search of a table sorted by the selected field; the other field of
// the matching row, or 0. Of duplicate rows any one may be found.
uint32_t find_sorted(const KeyMappingX11::TranslatePair *p_table, int p_size, uint32_t p_key, bool p_by_code) {
	int low = 0;
	int high = p_size - 1;
	while (low <= high) {
		int middle = (low + high) / 2;
		const KeyMappingX11::TranslatePair &row = p_table[middle];
		uint32_t key = p_by_code ? row.code : row.keysym;
		if (key == p_key) {
			return p_by_code ? row.keysym : row.code;
		}
		if (p_key > key) {
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	return 0;
}

// Latin-1's printable characters are their own keysyms.
bool is_latin1_printable(uint32_t p_value) {
	return (p_value >= 0x20 && p_value <= 0x7E) || (p_value >= 0xA0 && p_value <= 0xFF);
}

} // namespace

uint32_t KeyMappingX11::get_keycode(uint32_t p_keysym) {
	if (p_keysym < 256) {
		return p_keysym;
	}
	for (int i = 0; _xkeysym_to_keycode[i].keysym != 0; i++) {
		if (_xkeysym_to_keycode[i].keysym == p_keysym) {
			return _xkeysym_to_keycode[i].code;
		}
	}
	return 0;
}

uint32_t KeyMappingX11::get_keysym(uint32_t p_code) {
	if (p_code < 256) {
		return p_code;
	}
	for (int i = 0; _xkeysym_to_keycode[i].keysym != 0; i++) {
		if (_xkeysym_to_keycode[i].code == p_code) {
			return _xkeysym_to_keycode[i].keysym;
		}
	}
	return 0;
}

uint32_t KeyMappingX11::get_unicode_from_keysym(uint32_t p_keysym) {
	if (is_latin1_printable(p_keysym)) {
		return p_keysym;
	}
	// The keypad's operators, separator, decimal point and digits sit 0xFF80
	// above their ASCII characters.
	if (p_keysym >= 0xFFAA && p_keysym <= 0xFFB9) {
		return p_keysym - 0xFF80;
	}
	if ((p_keysym & 0xFF000000) == 0x01000000) {
		return p_keysym & 0x00FFFFFF;
	}
	return find_sorted(_xkeysym_to_unicode, _xkeysym_to_unicode_size, p_keysym, false);
}

uint32_t KeyMappingX11::get_keysym_from_unicode(uint32_t p_unicode) {
	if (is_latin1_printable(p_unicode)) {
		return p_unicode;
	}
	uint32_t keysym = find_sorted(_unicode_to_xkeysym, _unicode_to_xkeysym_size, p_unicode, true);
	if (keysym != 0) {
		return keysym;
	}
	return p_unicode | 0x01000000;
}
