#ifndef BIT_MASK_H
#define BIT_MASK_H

// BitMap: one bit per cell of a width x height grid, row by row, 8 cells a
// byte. Texture buttons use one as their click mask.

#include "core/image.h"
#include "core/resource.h"

class BitMap : public Resource {
	ZVCLASS(BitMap, Resource);

	Vector<uint8_t> bits;
	int width = 0;
	int height = 0;

	// Reports and answers false for a size create refuses.
	static bool _check_size(const Size2 &p_new_size);
	static void _report_size(const Size2 &p_new_size, bool &r_ok);

protected:
	void _set_data(const Dictionary &p_d);
	Dictionary _get_data() const;

	static void _bind_methods();

public:
	// Clears every cell; sides below 1 and more cells than an int counts
	// are refused.
	void create(const Size2 &p_size);
	// A cell is set where the pixel is not fully transparent.
	void create_from_image_alpha(const Ref<Image> &p_image);

	// Writes the cell at the position truncated toward zero.
	void set_bit(const Point2 &p_pos, bool p_value);
	// Reads the cell at the position rounded, halves away from zero.
	bool get_bit(const Point2 &p_pos) const;

	// Clipped to the map without a report.
	void set_bit_rect(const Rect2 &p_rect, bool p_value);
	// Counts every bit of every byte, the spare ones included.
	int get_true_bit_count() const;

	Size2 get_size() const { return Size2(width, height); }

	BitMap();
};

#endif // BIT_MASK_H
