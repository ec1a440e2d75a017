#include "modules/jpg/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace jpgd {

namespace {

// A progressive frame buffers its coefficients: the cap makes a small file
// that claims a huge frame fail instead of exhausting memory.
const long MAX_MEMORY = 256L * 1024 * 1024;

struct ErrorManager {
	jpeg_error_mgr pub;
	jmp_buf jump;
	bool truncated;
};

void _error_exit(j_common_ptr p_info) {
	ErrorManager *err = reinterpret_cast<ErrorManager *>(p_info->err);
	longjmp(err->jump, 1);
}

// Silences libjpeg's own printing; the premature-end warning is a failure,
// since libjpeg would otherwise fill the rest of the picture with grey.
void _emit_message(j_common_ptr p_info, int p_level) {
	ErrorManager *err = reinterpret_cast<ErrorManager *>(p_info->err);
	if (p_level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) {
		err->truncated = true;
	}
}

void _output_message(j_common_ptr) {
}

} // namespace

struct jpeg_decoder::State {
	jpeg_decompress_struct info;
	ErrorManager err;
	bool started = false;
};

// Plain frames only around setjmp.
static int _read_header(jpeg_decoder_mem_stream *p_stream, jpeg_decompress_struct *p_info, ErrorManager *p_err) {
	if (setjmp(p_err->jump)) {
		return -1;
	}
	jpeg_create_decompress(p_info);
	p_info->mem->max_memory_to_use = MAX_MEMORY;
	jpeg_mem_src(p_info, p_stream->data, static_cast<unsigned long>(p_stream->size));
	if (jpeg_read_header(p_info, TRUE) != JPEG_HEADER_OK) {
		return -1;
	}
	return 0;
}

static int _start(jpeg_decompress_struct *p_info, ErrorManager *p_err) {
	if (setjmp(p_err->jump)) {
		return -1;
	}
	p_info->out_color_space = p_info->num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_RGBA;
	if (!jpeg_start_decompress(p_info)) {
		return -1;
	}
	return p_err->truncated ? -1 : 0;
}

static int _read_row(jpeg_decompress_struct *p_info, ErrorManager *p_err, uint8_t *p_row) {
	if (setjmp(p_err->jump)) {
		return -1;
	}
	JSAMPROW rows[1] = { p_row };
	if (jpeg_read_scanlines(p_info, rows, 1) != 1) {
		return -1;
	}
	return p_err->truncated ? -1 : 0;
}

static void _destroy(jpeg_decompress_struct *p_info, ErrorManager *p_err) {
	if (setjmp(p_err->jump)) {
		return;
	}
	jpeg_destroy_decompress(p_info);
}

jpeg_decoder::jpeg_decoder(jpeg_decoder_mem_stream *p_stream) {
	state = new State;
	memset(&state->info, 0, sizeof(state->info));
	state->info.err = jpeg_std_error(&state->err.pub);
	state->err.pub.error_exit = _error_exit;
	state->err.pub.emit_message = _emit_message;
	state->err.pub.output_message = _output_message;
	state->err.truncated = false;
	if (_read_header(p_stream, &state->info, &state->err) != 0) {
		error_code = -1;
		return;
	}
	width = int(state->info.image_width);
	height = int(state->info.image_height);
	components = state->info.num_components;
	if (components != 1 && components != 3) {
		error_code = -1;
	}
}

jpeg_decoder::~jpeg_decoder() {
	_destroy(&state->info, &state->err);
	delete state;
	free(row);
}

int jpeg_decoder::begin_decoding() {
	if (error_code) {
		return -1;
	}
	if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) {
		return -1;
	}
	if (_start(&state->info, &state->err) != 0) {
		return -1;
	}
	state->started = true;
	if (int(state->info.output_width) != width || int(state->info.output_height) != height) {
		return -1;
	}
	row = static_cast<uint8_t *>(malloc(size_t(width) * 4));
	return row ? 0 : -1;
}

int jpeg_decoder::decode(const void **r_scan_line, unsigned int *r_scan_line_len) {
	if (!state->started || !row || state->info.output_scanline >= state->info.output_height) {
		return -1;
	}
	if (_read_row(&state->info, &state->err, row) != 0) {
		return -1;
	}
	*r_scan_line = row;
	*r_scan_line_len = unsigned(width) * unsigned(state->info.output_components);
	return 0;
}

} // namespace jpgd
