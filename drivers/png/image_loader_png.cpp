#include "drivers/png/image_loader_png.h"

#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <climits>
#include <csetjmp>
#include <cstring>

// libpng unwinds with longjmp, which runs no destructors: every frame that
// sets a recovery point holds only plain values, and the caller's frame
// owns whatever must be released.

namespace {

const int MAX_SIDE = 16384;

struct PNGMemoryCursor {
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t offset = 0;
};

// The packer's output, grown geometrically by the write callback.
struct PNGGrowBuffer {
	uint8_t *data = nullptr;
	size_t size = 0;
	size_t capacity = 0;
};

void _png_error_function(png_structp png, png_const_charp text) {
	ERR_PRINT(text);
	// Unwind here: returning would let libpng print the text once more.
	png_longjmp(png, 1);
}

void _png_warn_function(png_structp png, png_const_charp text) {
	WARN_PRINT(text);
}

// No block a decode within the size limits needs is larger: a row of 16384
// 16-bit RGBA pixels, or an ancillary chunk up to libpng's own chunk limit.
// A chunk claiming more is only a warning to libpng, which would then
// allocate whatever length the file states; refused, the chunk is skipped.
const png_alloc_size_t MAX_BLOCK = 16 * 1024 * 1024;

png_voidp _png_malloc_fn(png_structp png, png_alloc_size_t size) {
	if (size > MAX_BLOCK) {
		return nullptr;
	}
	return Memory::alloc_static(size);
}

void _png_free_fn(png_structp png, png_voidp ptr) {
	if (ptr) {
		Memory::free_static(ptr);
	}
}

// A request that runs past the end is filled up with zeros; libpng then
// fails on them (a bad CRC or missing data). One that starts past the end
// fails at once: a chunk claiming gigabytes would otherwise be skipped
// through gigabytes of zeros.
void user_read_data(png_structp png_ptr, png_bytep data, png_size_t p_length) {
	PNGMemoryCursor *cursor = static_cast<PNGMemoryCursor *>(png_get_io_ptr(png_ptr));
	if (cursor->offset >= cursor->size && p_length > 0) {
		png_error(png_ptr, "Read past the end of the PNG data");
	}
	size_t left = cursor->size - cursor->offset;
	size_t to_read = p_length < left ? p_length : left;
	if (to_read) {
		memcpy(data, cursor->data + cursor->offset, to_read);
		cursor->offset += to_read;
	}
	if (to_read < p_length) {
		memset(data + to_read, 0, p_length - to_read);
	}
}

// A short read means a truncated file: it must never decode from stale
// bytes.
void _read_png_data(png_structp png_ptr, png_bytep data, png_size_t p_length) {
	FileAccess *f = static_cast<FileAccess *>(png_get_io_ptr(png_ptr));
	if (p_length > size_t(INT_MAX) || f->get_buffer(data, int(p_length)) != int(p_length)) {
		png_error(png_ptr, "Read past the end of the PNG file");
	}
}

void _write_png_data(png_structp png_ptr, png_bytep data, png_size_t p_length) {
	PNGGrowBuffer *out = static_cast<PNGGrowBuffer *>(png_get_io_ptr(png_ptr));
	if (out->size + p_length > out->capacity) {
		size_t capacity = out->capacity ? out->capacity : 4096;
		while (capacity < out->size + p_length) {
			capacity *= 2;
		}
		uint8_t *grown = static_cast<uint8_t *>(Memory::realloc_static(out->data, capacity));
		if (!grown) {
			png_error(png_ptr, "Out of memory");
		}
		out->data = grown;
		out->capacity = capacity;
	}
	memcpy(out->data + out->size, data, p_length);
	out->size += p_length;
}

struct PNGHeader {
	int width = 0;
	int height = 0;
	Image::Format format = Image::FORMAT_L8;
	int pixel_size = 0;
};

// Reads up to the first row and requests the transforms: OK, or
// ERR_FILE_CORRUPT after libpng's report, or ERR_UNAVAILABLE for a colour
// type without an image format.
Error _read_header(png_structp png, png_infop info, void *p_source, png_rw_ptr p_read_func, PNGHeader *r_header) {
	if (setjmp(png_jmpbuf(png))) {
		return ERR_FILE_CORRUPT;
	}
	png_set_read_fn(png, p_source, p_read_func);
	// libpng then refuses oversized headers itself, before any row buffer.
	png_set_user_limits(png, MAX_SIDE, MAX_SIDE);
	png_read_info(png, info);

	png_uint_32 width, height;
	int depth, color;
	png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
	if (width < 1 || width > png_uint_32(MAX_SIDE) || height < 1 || height > png_uint_32(MAX_SIDE)) {
		png_error(png, "PNG image size out of range");
	}

	bool update_info = false;
	if (depth < 8) {
		png_set_packing(png);
		if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
			png_set_expand_gray_1_2_4_to_8(png);
		}
		update_info = true;
	}
	if (color == PNG_COLOR_TYPE_PALETTE) {
		png_set_palette_to_rgb(png);
		update_info = true;
	}
	if (depth > 8) {
		png_set_strip_16(png);
		update_info = true;
	}
	if (png_get_valid(png, info, PNG_INFO_tRNS)) {
		png_set_tRNS_to_alpha(png);
		update_info = true;
	}
	if (update_info) {
		png_read_update_info(png, info);
		png_get_IHDR(png, info, &width, &height, &depth, &color, nullptr, nullptr, nullptr);
	}

	r_header->width = int(width);
	r_header->height = int(height);
	switch (depth == 8 ? color : -1) {
		case PNG_COLOR_TYPE_GRAY:
			r_header->format = Image::FORMAT_L8;
			r_header->pixel_size = 1;
			break;
		case PNG_COLOR_TYPE_GRAY_ALPHA:
			r_header->format = Image::FORMAT_LA8;
			r_header->pixel_size = 2;
			break;
		case PNG_COLOR_TYPE_RGB:
			r_header->format = Image::FORMAT_RGB8;
			r_header->pixel_size = 3;
			break;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			r_header->format = Image::FORMAT_RGBA8;
			r_header->pixel_size = 4;
			break;
		default:
			ERR_PRINT("INVALID PNG TYPE");
			return ERR_UNAVAILABLE;
	}
	return OK;
}

// Decodes the rows straight into p_pixels.
Error _read_rows(png_structp png, uint8_t *p_pixels, const PNGHeader *p_header) {
	png_bytep *volatile rows = nullptr;
	if (setjmp(png_jmpbuf(png))) {
		if (rows) {
			Memory::free_static(rows);
		}
		return ERR_FILE_CORRUPT;
	}
	const int64_t stride = int64_t(p_header->width) * p_header->pixel_size;
	rows = static_cast<png_bytep *>(Memory::alloc_static(sizeof(png_bytep) * p_header->height));
	if (!rows) {
		png_error(png, "Out of memory");
	}
	for (int i = 0; i < p_header->height; i++) {
		rows[i] = p_pixels + i * stride;
	}
	png_read_image(png, rows);
	Memory::free_static(rows);
	return OK;
}

} // namespace

Error ImageLoaderPNG::_load_image(void *p_source, png_rw_ptr p_read_func, Ref<Image> p_image) {
	png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, _png_error_function, _png_warn_function, nullptr, _png_malloc_fn, _png_free_fn);
	ERR_FAIL_COND_V(!png, ERR_OUT_OF_MEMORY);
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		ERR_PRINT("Out of Memory");
		return ERR_OUT_OF_MEMORY;
	}

	PNGHeader header;
	Error err = _read_header(png, info, p_source, p_read_func, &header);
	PoolVector<uint8_t> buffer;
	if (err == OK) {
		// At most 16384 x 16384 x 4 bytes: within the buffer's int count.
		const int64_t size = int64_t(header.width) * header.height * header.pixel_size;
		err = buffer.resize(int(size)) == OK ? OK : ERR_OUT_OF_MEMORY;
	}
	if (err == OK) {
		PoolVector<uint8_t>::Write w = buffer.write();
		err = _read_rows(png, w.ptr(), &header);
	}
	png_destroy_read_struct(&png, &info, nullptr);
	if (err == ERR_FILE_CORRUPT) {
		ERR_PRINT("PNG Corrupted");
	}
	if (err != OK) {
		return err;
	}

	p_image->create(header.width, header.height, false, header.format, buffer);
	// A refusal by create is a broken file, never a success.
	if (p_image->get_width() != header.width || p_image->get_height() != header.height || p_image->get_format() != header.format || p_image->has_mipmaps() || p_image->get_data().size() != buffer.size()) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	Error err = _load_image(f, _read_png_data, p_image);
	f->close();
	return err;
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

// --- Memory and packed forms ---

static Ref<Image> _load_mem_png(const uint8_t *p_png, int p_size) {
	PNGMemoryCursor cursor;
	cursor.data = p_png;
	// -1: an embedded picture, trusted to end with its own stream.
	cursor.size = p_size < 0 ? SIZE_MAX : size_t(p_size);
	Ref<Image> img;
	img.instance();
	Error err = ImageLoaderPNG::_load_image(&cursor, user_read_data, img);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

static Ref<Image> _lossless_unpack_png(const PoolVector<uint8_t> &p_data) {
	int len = p_data.size();
	ERR_FAIL_COND_V(len < 4, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_data.read();
	ERR_FAIL_COND_V(r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ', Ref<Image>());
	return _load_mem_png(&r[4], len - 4);
}

void ImageLoaderPNG::_choose_layout(Ref<Image> &p_image, int &r_color_type, int &r_pixel_size) {
	switch (p_image->get_format()) {
		case Image::FORMAT_L8:
			r_color_type = PNG_COLOR_TYPE_GRAY;
			r_pixel_size = 1;
			return;
		case Image::FORMAT_LA8:
			r_color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
			r_pixel_size = 2;
			return;
		case Image::FORMAT_RGB8:
			r_color_type = PNG_COLOR_TYPE_RGB;
			r_pixel_size = 3;
			return;
		case Image::FORMAT_RGBA8:
			r_color_type = PNG_COLOR_TYPE_RGB_ALPHA;
			r_pixel_size = 4;
			return;
		default:
			break;
	}
	if (p_image->detect_alpha() != Image::ALPHA_NONE) {
		p_image->convert(Image::FORMAT_RGBA8);
		r_color_type = PNG_COLOR_TYPE_RGB_ALPHA;
		r_pixel_size = 4;
	} else {
		p_image->convert(Image::FORMAT_RGB8);
		r_color_type = PNG_COLOR_TYPE_RGB;
		r_pixel_size = 3;
	}
}

bool ImageLoaderPNG::_write_stream(png_structp png, png_infop info, const uint8_t *p_pixels, int p_width, int p_height, int p_color_type, int p_pixel_size, png_rw_ptr p_write_func, void *p_target) {
	png_bytep *volatile rows = nullptr;
	if (setjmp(png_jmpbuf(png))) {
		if (rows) {
			Memory::free_static(rows);
		}
		return false;
	}
	png_set_write_fn(png, p_target, p_write_func, nullptr);
	png_set_IHDR(png, info, p_width, p_height, 8, p_color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	png_write_info(png, info);
	rows = static_cast<png_bytep *>(Memory::alloc_static(sizeof(png_bytep) * p_height));
	if (!rows) {
		png_error(png, "Out of memory");
	}
	// Only level 0: mipmaps are not written.
	const int64_t stride = int64_t(p_width) * p_pixel_size;
	for (int i = 0; i < p_height; i++) {
		rows[i] = const_cast<png_bytep>(p_pixels + i * stride);
	}
	png_write_image(png, rows);
	Memory::free_static(rows);
	rows = nullptr;
	png_write_end(png, nullptr);
	return true;
}

static PoolVector<uint8_t> _lossless_pack_png(const Ref<Image> &p_image) {
	ERR_FAIL_COND_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());
	Ref<Image> img = p_image->duplicate();
	if (img->is_compressed()) {
		img->decompress();
	}
	ERR_FAIL_COND_V(img->is_compressed(), PoolVector<uint8_t>());

	png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	ERR_FAIL_COND_V(!png_ptr, PoolVector<uint8_t>());
	png_infop info_ptr = png_create_info_struct(png_ptr);
	if (!info_ptr) {
		png_destroy_write_struct(&png_ptr, nullptr);
	}
	ERR_FAIL_COND_V(!info_ptr, PoolVector<uint8_t>());

	int color_type = 0;
	int pixel_size = 0;
	ImageLoaderPNG::_choose_layout(img, color_type, pixel_size);

	PNGGrowBuffer out;
	bool written;
	{
		PoolVector<uint8_t> data = img->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		written = ImageLoaderPNG::_write_stream(png_ptr, info_ptr, r.ptr(), img->get_width(), img->get_height(), color_type, pixel_size, _write_png_data, &out);
	}
	png_destroy_write_struct(&png_ptr, &info_ptr);
	if (!written) {
		if (out.data) {
			Memory::free_static(out.data);
		}
		ERR_FAIL_V(PoolVector<uint8_t>());
	}

	PoolVector<uint8_t> result;
	if (out.size <= size_t(INT_MAX - 4) && result.resize(int(out.size + 4)) == OK) {
		PoolVector<uint8_t>::Write w = result.write();
		memcpy(w.ptr(), "PNG ", 4);
		memcpy(w.ptr() + 4, out.data, out.size);
	}
	Memory::free_static(out.data);
	return result;
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = _load_mem_png;
	Image::lossless_unpacker = _lossless_unpack_png;
	Image::lossless_packer = _lossless_pack_png;
}
