// SVG drawings: the image loaders over the bytes as an in-memory file
// (plain or gzip-compressed), and the string entry with colour conversion
// through a pair table.

#include "fuzz_common.h"

#include "core/io/image_loader.h"
#include "modules/svg/image_loader_svg.h"
#include "modules/svg/svg_document.h"


#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderSVG *loader = [] {
		ImageLoaderSVG *svg = memnew(ImageLoaderSVG);
		ImageLoader::add_image_format_loader(svg);
		Dictionary pairs;
		pairs[Color(1, 0, 0)] = Color(0, 1, 0, 0.5f);
		pairs[Color(0, 0, 0)] = Color(1, 1, 1);
		ImageLoaderSVG::set_convert_colors(&pairs);
		return svg;
	}();
	(void)loader;
	if (p_size > (1 << 20)) {
		return 0;
	}
	// Rasters stay small so that inputs, not pixels, take the time: a
	// drawing sized by its own extent can ask for hundreds of megapixels,
	// which is slow, not wrong. Compressed inputs go through the loader.
	const std::string text(reinterpret_cast<const char *>(p_data), p_size);
	const bool compressed = p_size >= 2 && p_data[0] == 0x1F && p_data[1] == 0x8B;
	if (!compressed) {
		SVGDocument document;
		if (svg_parse(text.c_str(), document) && double(document.width) * document.height > 4096.0 * 4096.0) {
			return 0;
		}
	}
	String path = fuzz_register_file("/fuzz/drawing.svgz", p_data, p_size);
	Ref<Image> image;
	image.instance();
	ImageLoader::load_image(path, image, nullptr, false, 0.25f);

	Ref<Image> converted;
	converted.instance();
	ImageLoaderSVG::create_image_from_string(converted, text.c_str(), 0.1f, p_size & 1, true);
	return 0;
}
