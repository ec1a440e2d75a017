#ifndef KEY_MAPPING_X11_H
#define KEY_MAPPING_X11_H

// KeyMappingX11: conversions between X keysyms, engine key codes and Unicode
// code points. No state; the tables are constant.

#include <cstdint>

class KeyMappingX11 {
public:
	// The engine key code of a keysym; 0 when the key has none. Keysyms
	// below 256 (Latin-1) are returned unchanged, lower-case letters too.
	static uint32_t get_keycode(uint32_t p_keysym);
	// The keysym of an engine key code; 0 when there is none. Codes below
	// 256 are returned unchanged.
	static uint32_t get_keysym(uint32_t p_code);
	// The character a keysym types; 0 when it types none.
	static uint32_t get_unicode_from_keysym(uint32_t p_keysym);
	// A keysym that types the code point; the Unicode keysym form
	// (0x1000000 | code point) when no legacy keysym does.
	static uint32_t get_keysym_from_unicode(uint32_t p_unicode);

	struct TranslatePair {
		uint32_t keysym;
		uint32_t code;
	};
	// keysym -> key code, searched in order, ended by a (0, 0) pair.
	static const TranslatePair _xkeysym_to_keycode[];
	static const int _xkeysym_to_keycode_size;
	// keysym -> code point, sorted by keysym, ended by a (0, 0) pair.
	static const TranslatePair _xkeysym_to_unicode[];
	static const int _xkeysym_to_unicode_size;
	// keysym -> code point, sorted by code point, no end pair.
	static const TranslatePair _unicode_to_xkeysym[];
	static const int _unicode_to_xkeysym_size;
};

#endif // KEY_MAPPING_X11_H
