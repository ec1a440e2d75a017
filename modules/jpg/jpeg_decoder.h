#ifndef JPEG_DECODER_H
#define JPEG_DECODER_H

// A small decoder over libjpeg-turbo for whole JPEG files in memory: the
// header is read on construction, then rows come out one by one. libjpeg
// reports errors by longjmp; the jump never crosses a frame that owns an
// object with a destructor.

#include <cstddef>
#include <cstdint>

namespace jpgd {

class jpeg_decoder_mem_stream {
public:
	const uint8_t *data;
	size_t size;
	jpeg_decoder_mem_stream(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}
};

class jpeg_decoder {
	struct State;
	State *state = nullptr;
	int error_code = 0;
	int width = 0;
	int height = 0;
	int components = 0;
	uint8_t *row = nullptr;

public:
	enum {
		// Sides above this are refused after the header.
		MAX_SIDE = 16384,
	};

	explicit jpeg_decoder(jpeg_decoder_mem_stream *p_stream);
	~jpeg_decoder();

	// 0 once the header has been read and the frame can be decoded.
	int get_error_code() const { return error_code; }
	int get_width() const { return width; }
	int get_height() const { return height; }
	int get_num_components() const { return components; }

	// 0 on success. Output is grey for one component, RGBA with alpha 255
	// for three.
	int begin_decoding();
	// The next row: 0 on success, else a failure (also a truncated stream).
	int decode(const void **r_scan_line, unsigned int *r_scan_line_len);
};

} // namespace jpgd

#endif // JPEG_DECODER_H
