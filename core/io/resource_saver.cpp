#include "core/io/resource_saver.h"

#include "core/project_settings.h"

ResourceFormatSaver *ResourceSaver::saver[ResourceSaver::MAX_SAVERS];
int ResourceSaver::saver_count = 0;
ResourceSavedCallback ResourceSaver::save_callback = nullptr;

namespace {

bool _lists_extension(ResourceFormatSaver *p_saver, const RES &p_resource, const String &p_extension) {
	List<String> extensions;
	p_saver->get_recognized_extensions(p_resource, &extensions);
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(p_extension) == 0) {
			return true;
		}
	}
	return false;
}

} // namespace

Error ResourceSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	String extension = p_path.get_extension();
	Error err = ERR_FILE_UNRECOGNIZED;
	const bool change_path = p_flags & FLAG_CHANGE_PATH;

	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource) || !_lists_extension(saver[i], p_resource, extension)) {
			continue;
		}
		String old_path = p_resource->get_path();
		String local_path = ProjectSettings::get_singleton()->localize_path(p_path);
		RES rwcopy = p_resource;
		if (change_path) {
			rwcopy->set_path(local_path);
		}

		err = saver[i]->save(p_path, p_resource, p_flags);

		// Given back after a failure too, so the next saver and the caller
		// see the resource as it was.
		if (change_path) {
			rwcopy->set_path(old_path);
		}
		if (err != OK) {
			continue;
		}
		if (save_callback && p_path.begins_with("res://")) {
			save_callback(p_path);
		}
		return OK;
	}
	return err;
}

void ResourceSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) {
	for (int i = 0; i < saver_count; i++) {
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
	}
}

void ResourceSaver::add_resource_format_saver(ResourceFormatSaver *p_format_saver, bool p_at_front) {
	ERR_FAIL_COND(saver_count >= MAX_SAVERS);
	if (p_at_front) {
		for (int i = saver_count; i > 0; i--) {
			saver[i] = saver[i - 1];
		}
		saver[0] = p_format_saver;
	} else {
		saver[saver_count] = p_format_saver;
	}
	saver_count++;
}

void ResourceSaver::remove_resource_format_saver(ResourceFormatSaver *p_format_saver) {
	for (int i = 0; i < saver_count; i++) {
		if (saver[i] != p_format_saver) {
			continue;
		}
		for (int j = i; j < saver_count - 1; j++) {
			saver[j] = saver[j + 1];
		}
		saver_count--;
		saver[saver_count] = nullptr;
		return;
	}
}

void ResourceSaver::set_save_callback(ResourceSavedCallback p_callback) {
	save_callback = p_callback;
}
