#include "scene/resources/bit_mask.h"

#include "core/class_db.h"

#include <cmath>

// A coordinate outside int's range would not convert: any such value is
// out of the map, so it becomes a value every index check refuses.
static int _to_int_trunc(real_t p_value) {
	if (!(p_value > -2147483648.0f && p_value < 2147483648.0f)) {
		return -1;
	}
	return int(p_value);
}

static int _to_int_round(real_t p_value) {
	return _to_int_trunc(p_value > 0 ? p_value + 0.5f : p_value - 0.5f);
}

// Far beyond any map, yet far from overflowing in the rectangle sums.
static const double RECT_LIMIT = double(int64_t(1) << 40);

static int64_t _to_int64_clamped(double p_value) {
	if (!(p_value > -RECT_LIMIT)) {
		return p_value < 0 ? -int64_t(RECT_LIMIT) : 0;
	}
	if (!(p_value < RECT_LIMIT)) {
		return int64_t(RECT_LIMIT);
	}
	return int64_t(p_value);
}

static const int64_t MAX_CELLS = INT32_MAX;

BitMap::BitMap() {
}

bool BitMap::_check_size(const Size2 &p_new_size) {
	bool ok = false;
	_report_size(p_new_size, ok);
	return ok;
}

void BitMap::_report_size(const Size2 &p_new_size, bool &r_ok) {
	// Named as the reports name them.
	const struct {
		real_t width, height;
	} p_size = { p_new_size.x, p_new_size.y };
	r_ok = false;
	ERR_FAIL_COND(p_size.width < 1);
	ERR_FAIL_COND(p_size.height < 1);
	ERR_FAIL_COND(p_size.width >= 2147483648.0f || p_size.height >= 2147483648.0f);
	int64_t cells = int64_t(p_size.width) * int64_t(p_size.height);
	ERR_FAIL_COND(cells > MAX_CELLS);
	r_ok = true;
}

void BitMap::create(const Size2 &p_size) {
	if (!_check_size(p_size)) {
		return;
	}
	int new_width = int(p_size.x);
	int new_height = int(p_size.y);
	Vector<uint8_t> new_bits;
	ERR_FAIL_COND(new_bits.resize(int((int64_t(new_width) * new_height) / 8 + 1)) != OK);
	memset(new_bits.ptrw(), 0, new_bits.size());
	width = new_width;
	height = new_height;
	bits = new_bits;
}

void BitMap::create_from_image_alpha(const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null() || p_image->empty());
	Ref<Image> img = p_image->duplicate();
	img->convert(Image::FORMAT_LA8);
	ERR_FAIL_COND(img->get_format() != Image::FORMAT_LA8);

	create(Size2(img->get_width(), img->get_height()));
	PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *w = bits.ptrw();
	for (int i = 0; i < width * height; i++) {
		// The alpha byte: a transparent pixel is no part of the mask,
		// whatever its colour.
		if (r[i * 2 + 1]) {
			w[i / 8] |= 1 << (i % 8);
		}
	}
}

void BitMap::set_bit(const Point2 &p_pos, bool p_value) {
	int x = _to_int_trunc(p_pos.x);
	int y = _to_int_trunc(p_pos.y);
	ERR_FAIL_INDEX(x, width);
	ERR_FAIL_INDEX(y, height);

	int ofs = width * y + x;
	uint8_t &b = bits.ptrw()[ofs / 8];
	if (p_value) {
		b |= 1 << (ofs % 8);
	} else {
		b &= ~(1 << (ofs % 8));
	}
}

bool BitMap::get_bit(const Point2 &p_pos) const {
	int x = _to_int_round(p_pos.x);
	int y = _to_int_round(p_pos.y);
	ERR_FAIL_INDEX_V(x, width, false);
	ERR_FAIL_INDEX_V(y, height, false);

	int ofs = width * y + x;
	return (bits[ofs / 8] >> (ofs % 8)) & 1;
}

void BitMap::set_bit_rect(const Rect2 &p_rect, bool p_value) {
	// Truncated parts summed in double precision, so huge rectangles still
	// cover what they cover.
	double tx = std::trunc(double(p_rect.position.x));
	double ty = std::trunc(double(p_rect.position.y));
	int64_t x = _to_int64_clamped(tx);
	int64_t y = _to_int64_clamped(ty);
	int64_t end_x = _to_int64_clamped(tx + std::trunc(double(p_rect.size.x)));
	int64_t end_y = _to_int64_clamped(ty + std::trunc(double(p_rect.size.y)));
	if (end_x < 0 || width < x || end_y < 0 || height < y) {
		return;
	}
	int64_t from_x = MAX(x, int64_t(0));
	int64_t to_x = MIN(end_x, int64_t(width));
	int64_t from_y = MAX(y, int64_t(0));
	int64_t to_y = MIN(end_y, int64_t(height));
	uint8_t *data = bits.ptrw();
	for (int64_t i = from_x; i < to_x; i++) {
		for (int64_t j = from_y; j < to_y; j++) {
			int64_t ofs = width * j + i;
			if (p_value) {
				data[ofs / 8] |= 1 << (ofs % 8);
			} else {
				data[ofs / 8] &= ~(1 << (ofs % 8));
			}
		}
	}
}

int BitMap::get_true_bit_count() const {
	int count = 0;
	for (int i = 0; i < bits.size(); i++) {
		for (int b = 0; b < 8; b++) {
			count += (bits[i] >> b) & 1;
		}
	}
	return count;
}

void BitMap::_set_data(const Dictionary &p_d) {
	ERR_FAIL_COND(!p_d.has("size"));
	ERR_FAIL_COND(!p_d.has("data"));
	Size2 size = p_d["size"];
	if (!_check_size(size)) {
		return;
	}
	PoolVector<uint8_t> data = p_d["data"];
	// Every cell must have its byte: short data would be read past.
	int64_t cells = int64_t(size.x) * int64_t(size.y);
	ERR_FAIL_COND(data.size() < (cells + 7) / 8);

	create(size);
	bits.resize(data.size());
	if (data.size()) {
		PoolVector<uint8_t>::Read r = data.read();
		memcpy(bits.ptrw(), r.ptr(), data.size());
	}
}

Dictionary BitMap::_get_data() const {
	Dictionary d;
	d["size"] = get_size();
	PoolVector<uint8_t> data;
	data.resize(bits.size());
	if (bits.size()) {
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), bits.ptr(), bits.size());
	}
	d["data"] = data;
	return d;
}

void BitMap::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create", "size"), &BitMap::create);
	ClassDB::bind_method(D_METHOD("create_from_image_alpha", "image"), &BitMap::create_from_image_alpha);
	ClassDB::bind_method(D_METHOD("set_bit", "position", "bit"), &BitMap::set_bit);
	ClassDB::bind_method(D_METHOD("get_bit", "position"), &BitMap::get_bit);
	ClassDB::bind_method(D_METHOD("set_bit_rect", "p_rect", "bit"), &BitMap::set_bit_rect);
	ClassDB::bind_method(D_METHOD("get_true_bit_count"), &BitMap::get_true_bit_count);
	ClassDB::bind_method(D_METHOD("get_size"), &BitMap::get_size);
	ClassDB::bind_method(D_METHOD("_set_data"), &BitMap::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &BitMap::_get_data);

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
}
