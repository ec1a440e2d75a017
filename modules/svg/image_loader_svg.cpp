#include "modules/svg/image_loader_svg.h"

#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/print_string.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <mutex>

SVGRasterizer ImageLoaderSVG::rasterizer;
ImageLoaderSVG::ReplaceColors ImageLoaderSVG::replace_colors;

namespace {

// One decode at a time uses the shared rasteriser and colour pairs.
std::mutex svg_mutex;

// Inflates gzip data up to the cap, NUL-terminated; false when it isn't
// valid or grows past the cap.
bool _inflate(const uint8_t *p_data, size_t p_size, std::vector<char> &r_text) {
	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	if (inflateInit2(&strm, 16 + MAX_WBITS) != Z_OK) {
		return false;
	}
	strm.next_in = const_cast<Bytef *>(p_data);
	strm.avail_in = uInt(p_size);
	r_text.clear();
	char chunk[16384];
	int ret = Z_OK;
	while (ret != Z_STREAM_END) {
		strm.next_out = reinterpret_cast<Bytef *>(chunk);
		strm.avail_out = sizeof(chunk);
		ret = inflate(&strm, Z_NO_FLUSH);
		if (ret != Z_OK && ret != Z_STREAM_END) {
			inflateEnd(&strm);
			return false;
		}
		const size_t got = sizeof(chunk) - strm.avail_out;
		if (r_text.size() + got > size_t(ImageLoaderSVG::MAX_INFLATED)) {
			inflateEnd(&strm);
			return false;
		}
		r_text.insert(r_text.end(), chunk, chunk + got);
		if (got == 0 && strm.avail_in == 0 && ret != Z_STREAM_END) {
			inflateEnd(&strm);
			return false;
		}
	}
	inflateEnd(&strm);
	r_text.push_back('\0');
	return true;
}

bool _is_color(const Variant &p_value) {
	return p_value.get_type() == Variant::COLOR;
}

} // namespace

void ImageLoaderSVG::_convert_colors(SVGDocument *p_svg_image) {
	for (SVGShape &shape : p_svg_image->shapes) {
		const List<uint32_t>::Element *from = replace_colors.old_colors.front();
		const List<uint32_t>::Element *to = replace_colors.new_colors.front();
		for (; from && to; from = from->next(), to = to->next()) {
			const uint32_t old_rgb = from->get() & 0xFFFFFF;
			const uint32_t new_color = to->get();
			for (SVGPaint *paint : { &shape.stroke, &shape.fill }) {
				if (paint->type == SVG_PAINT_COLOR) {
					if ((paint->color & 0xFFFFFF) == old_rgb) {
						paint->color = (paint->color & 0xFF000000) | (new_color & 0xFFFFFF);
					}
				} else if (paint->type == SVG_PAINT_LINEAR_GRADIENT || paint->type == SVG_PAINT_RADIAL_GRADIENT) {
					for (SVGGradientStop &stop : paint->gradient.stops) {
						if ((stop.color & 0xFFFFFF) == old_rgb) {
							stop.color = new_color;
						}
					}
				}
			}
		}
	}
}

void ImageLoaderSVG::set_convert_colors(Dictionary *p_replace_color) {
	std::lock_guard<std::mutex> lock(svg_mutex);
	if (p_replace_color) {
		Dictionary replace_color = *p_replace_color;
		Array keys = replace_color.keys();
		for (int i = 0; i < keys.size(); i++) {
			const Variant o_c = keys[i];
			const Variant n_c = replace_color[keys[i]];
			if (_is_color(o_c) && _is_color(n_c)) {
				replace_colors.old_colors.push_back(Color(o_c).to_abgr32());
				replace_colors.new_colors.push_back(Color(n_c).to_abgr32());
			}
		}
	} else {
		replace_colors.old_colors.clear();
		replace_colors.new_colors.clear();
	}
}

Error ImageLoaderSVG::_create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors) {
	std::lock_guard<std::mutex> lock(svg_mutex);
	PoolVector<uint8_t>::Read src_r = p_data->read();
	const uint8_t *bytes = src_r.ptr();
	const size_t size = p_data->size() > 0 ? size_t(p_data->size()) : 0;

	std::vector<char> inflated;
	const char *text = reinterpret_cast<const char *>(bytes);
	if (size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
		if (!_inflate(bytes, size, inflated)) {
			ERR_PRINT("SVG Corrupted");
			return ERR_FILE_CORRUPT;
		}
		text = inflated.data();
	}

	SVGDocument svg_image;
	if (!size || !svg_parse(text, svg_image)) {
		ERR_PRINT("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	if (p_convert_colors) {
		_convert_colors(&svg_image);
	}

	const double upscale = p_upsample ? 2.0 : 1.0;
	const double fw = double(p_scale) * double(svg_image.width) * upscale;
	const double fh = double(p_scale) * double(svg_image.height) * upscale;
	// Checked before anything is allocated; the target stays as it was.
	const double max_side = p_upsample ? double(MAX_RASTER_SIDE) : double(Image::MAX_WIDTH);
	ERR_FAIL_COND_V(!std::isfinite(fw) || !std::isfinite(fh) || fw < 1 || fh < 1 || fw >= max_side + 1 || fh >= max_side + 1, ERR_FILE_CORRUPT);
	const int w = int(fw);
	const int h = int(fh);
	ERR_FAIL_COND_V(int64_t(w) * h * 4 > MAX_RASTER_BYTES, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> dst_image;
	if (dst_image.resize(w * h * 4) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Write dw = dst_image.write();
		rasterizer.rasterize(svg_image, 0, 0, float(p_scale * upscale), dw.ptr(), w, h, w * 4);
	}

	if (p_upsample) {
		// Drawn at twice the size, then box-filtered down.
		Ref<Image> big = memnew(Image(w, h, false, Image::FORMAT_RGBA8, dst_image));
		ERR_FAIL_COND_V(big->empty(), ERR_FILE_CORRUPT);
		big->shrink_x2();
		p_image->copy_internals_from(big);
	} else {
		p_image->create(w, h, false, Image::FORMAT_RGBA8, dst_image);
	}
	return OK;
}

Error ImageLoaderSVG::create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors) {
	const size_t str_len = strlen(p_svg_str);
	PoolVector<uint8_t> src_data;
	src_data.resize(int(str_len + 1));
	PoolVector<uint8_t>::Write src_w = src_data.write();
	memcpy(src_w.ptr(), p_svg_str, str_len + 1);
	src_w = PoolVector<uint8_t>::Write();
	return _create_image(p_image, &src_data, p_scale, p_upsample, p_convert_colors);
}

size_t ImageLoaderSVG::get_rasterizer_scratch() {
	std::lock_guard<std::mutex> lock(svg_mutex);
	return rasterizer.get_scratch_capacity();
}

Error ImageLoaderSVG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t size = f->get_len();
	// A drawing file of more than the inflate cap is not one we draw.
	if (size > uint64_t(MAX_INFLATED)) {
		ERR_PRINT("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	PoolVector<uint8_t> src_image;
	src_image.resize(int(size + 1));
	{
		PoolVector<uint8_t>::Write src_w = src_image.write();
		f->get_buffer(src_w.ptr(), int(size));
		src_w.ptr()[size] = '\0';
	}
	return _create_image(p_image, &src_image, p_scale, true, false);
}

void ImageLoaderSVG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("svg");
	p_extensions->push_back("svgz");
}
