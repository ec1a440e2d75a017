#include "drivers/png/resource_saver_png.h"

#include "core/image.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/png/image_loader_png.h"
// The one place where drivers reach the scene: the saver writes textures.
#include "scene/resources/texture.h"

#include <png.h>

static void _write_png_data(png_structp png_ptr, png_bytep data, png_size_t p_length) {
	FileAccess *f = static_cast<FileAccess *>(png_get_io_ptr(png_ptr));
	f->store_buffer(data, int(p_length));
}

// Texture's interface answers size and pixels for every texture kind, so
// an image texture needs no narrower type here.
Error ResourceSaverPNG::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<Texture> texture;
	if (recognize(p_resource)) {
		texture = p_resource;
	}
	ERR_FAIL_COND_V(!texture.is_valid(), ERR_INVALID_PARAMETER);
	if (!texture->get_width() || !texture->get_height()) {
		ERR_EXPLAIN("Can't save empty texture as PNG");
		ERR_FAIL_COND_V(!texture->get_width() || !texture->get_height(), ERR_INVALID_PARAMETER);
	}
	return save_image(p_path, texture->get_data());
}

Error ResourceSaverPNG::save_image(const String &p_path, const Ref<Image> &p_img) {
	// A texture without pixels on the server gives a null image.
	ERR_FAIL_COND_V(p_img.is_null(), ERR_INVALID_PARAMETER);
	Ref<Image> img = p_img->duplicate();
	if (img->is_compressed()) {
		img->decompress();
	}
	ERR_FAIL_COND_V(img->is_compressed(), ERR_INVALID_PARAMETER);

	png_structp png_ptr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	ERR_FAIL_COND_V(!png_ptr, ERR_CANT_CREATE);
	png_infop info_ptr = png_create_info_struct(png_ptr);
	if (!info_ptr) {
		png_destroy_write_struct(&png_ptr, nullptr);
	}
	ERR_FAIL_COND_V(!info_ptr, ERR_CANT_CREATE);

	const String temp = p_path + ".tmp";
	Error err;
	FileAccess *f = FileAccess::open(temp, FileAccess::WRITE, &err);
	if (err != OK) {
		if (f) {
			memdelete(f);
		}
		png_destroy_write_struct(&png_ptr, &info_ptr);
		ERR_FAIL_V(err);
	}

	int color_type = 0;
	int pixel_size = 0;
	ImageLoaderPNG::_choose_layout(img, color_type, pixel_size);
	bool written;
	{
		PoolVector<uint8_t> data = img->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		written = ImageLoaderPNG::_write_stream(png_ptr, info_ptr, r.ptr(), img->get_width(), img->get_height(), color_type, pixel_size, _write_png_data, f);
	}
	png_destroy_write_struct(&png_ptr, &info_ptr);
	f->flush();
	const bool stored = f->get_error() == OK;
	memdelete(f);

	if (!written) {
		DirAccess::replace_with_temp(temp, p_path, false);
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	if (DirAccess::replace_with_temp(temp, p_path, stored) != OK) {
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

bool ResourceSaverPNG::recognize(const RES &p_resource) const {
	return p_resource.is_valid() && p_resource->is_class("ImageTexture");
}

void ResourceSaverPNG::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<Texture>(p_resource.ptr())) {
		p_extensions->push_back("png");
	}
}

ResourceSaverPNG::ResourceSaverPNG() {
	Image::save_png_func = &save_image;
}
