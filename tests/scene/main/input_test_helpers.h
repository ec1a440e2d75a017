#ifndef TESTS_SCENE_MAIN_INPUT_TEST_HELPERS_H
#define TESTS_SCENE_MAIN_INPUT_TEST_HELPERS_H

// Synthetic input events, as the platform would hand them to the tree.

#include "core/os/input_event.h"
#include "core/os/keyboard.h"

inline Ref<InputEventMouseButton> mouse_button(const Vector2 &p_pos, int p_button, bool p_pressed, int p_mask = 0) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	mb->set_button_index(p_button);
	mb->set_pressed(p_pressed);
	mb->set_button_mask(p_mask);
	return mb;
}

inline Ref<InputEventMouseMotion> mouse_motion(const Vector2 &p_pos, const Vector2 &p_relative = Vector2(), int p_mask = 0) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(p_pos);
	mm->set_global_position(p_pos);
	mm->set_relative(p_relative);
	mm->set_button_mask(p_mask);
	return mm;
}

inline Ref<InputEventKey> key(uint32_t p_scancode, bool p_pressed = true, bool p_shift = false) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	k->set_shift(p_shift);
	return k;
}

inline Ref<InputEventScreenTouch> touch(const Vector2 &p_pos, bool p_pressed) {
	Ref<InputEventScreenTouch> t;
	t.instance();
	t->set_position(p_pos);
	t->set_pressed(p_pressed);
	return t;
}

#endif // TESTS_SCENE_MAIN_INPUT_TEST_HELPERS_H
