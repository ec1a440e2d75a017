#include "core/io/image_loader.h"

#include "core/os/file_access.h"

ImageFormatLoader *ImageLoader::loader[ImageLoader::MAX_LOADERS];
int ImageLoader::loader_count = 0;

bool ImageFormatLoader::recognize(const String &p_extension) const {
	List<String> extensions;
	get_recognized_extensions(&extensions);
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(p_extension) == 0) {
			return true;
		}
	}
	return false;
}

Error ImageLoader::load_image(String p_file, Ref<Image> p_image, FileAccess *p_custom, bool p_force_linear, float p_scale) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	FileAccess *f = p_custom;
	if (!f) {
		Error err;
		f = FileAccess::open(p_file, FileAccess::READ, &err);
		if (!f) {
			ERR_PRINT("Error opening file: " + p_file);
			return err;
		}
	}

	String extension = p_file.get_extension();
	Error result = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader_count && result == ERR_FILE_UNRECOGNIZED; i++) {
		if (loader[i]->recognize(extension)) {
			result = loader[i]->load_image(p_image, f, p_force_linear, p_scale);
		}
	}

	if (!p_custom) {
		f->close();
		memdelete(f);
	}
	return result;
}

void ImageLoader::get_recognized_extensions(List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		loader[i]->get_recognized_extensions(p_extensions);
	}
}

bool ImageLoader::recognize(const String &p_extension) {
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize(p_extension)) {
			return true;
		}
	}
	return false;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);
	loader[loader_count++] = p_loader;
}

void ImageLoader::remove_image_format_loader(ImageFormatLoader *p_loader) {
	int at = 0;
	while (at < loader_count && loader[at] != p_loader) {
		at++;
	}
	if (at == loader_count) {
		return;
	}
	for (int i = at; i < loader_count - 1; i++) {
		loader[i] = loader[i + 1];
	}
	loader[--loader_count] = nullptr;
}

ImageFormatLoader *ImageLoader::get_loader(int p_index) {
	ERR_FAIL_INDEX_V(p_index, loader_count, nullptr);
	return loader[p_index];
}
