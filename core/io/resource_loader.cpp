#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/io/resource_import.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/variant_parser.h"

#include "core/translation.h"

namespace {

#ifndef NDEBUG
// The plug-in whose base load is driving its own load_interactive on this
// thread. The two base forms call each other, so a plug-in that overrides
// neither would recurse without end.
thread_local const ResourceFormatLoader *base_load_driver = nullptr;
#endif

// The local paths being loaded on this thread, innermost first. Files that
// depend on each other in a cycle would otherwise nest loads until the
// stack overflows.
struct LoadingFrame {
	const String *path;
	const LoadingFrame *outer;
};

thread_local const LoadingFrame *loading_frames = nullptr;

bool _is_loading(const String &p_local_path) {
	for (const LoadingFrame *f = loading_frames; f; f = f->outer) {
		if (*f->path == p_local_path) {
			return true;
		}
	}
	return false;
}

// The resource cached at p_local_path; null with p_no_cache or when none is.
RES _get_cached(const String &p_local_path, bool p_no_cache) {
	if (p_no_cache) {
		return RES();
	}
	// Taken under the cache's lock: a resource being destroyed on another
	// thread gives nothing and counts as a miss.
	RES cached = ResourceCache::get_ref(p_local_path);
	if (cached.is_valid() && OS::get_singleton()->is_stdout_verbose()) {
		print_line("load resource: " + p_local_path + " (cached)");
	}
	return cached;
}

// Explains the failure that follows: no plug-in claimed the path, or every
// one that did failed.
void _explain_load_failure(bool p_found, const String &p_path) {
	if (p_found) {
		ERR_EXPLAIN("Failed loading resource: " + p_path);
	} else {
		ERR_EXPLAIN("No loader found for resource: " + p_path);
	}
}

} // namespace

// --- ResourceInteractiveLoader ---

Error ResourceInteractiveLoader::wait() {
	Error err = poll();
	while (err == OK) {
		err = poll();
	}
	return err;
}

void ResourceInteractiveLoader::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_resource"), &ResourceInteractiveLoader::get_resource);
	ClassDB::bind_method(D_METHOD("poll"), &ResourceInteractiveLoader::poll);
	ClassDB::bind_method(D_METHOD("wait"), &ResourceInteractiveLoader::wait);
	ClassDB::bind_method(D_METHOD("get_stage"), &ResourceInteractiveLoader::get_stage);
	ClassDB::bind_method(D_METHOD("get_stage_count"), &ResourceInteractiveLoader::get_stage_count);
}

void ResourceInteractiveLoaderDefault::set_translation_remapped(bool p_remapped) {
	if (resource.is_valid()) {
		resource->set_as_translation_remapped(p_remapped);
	}
}

// --- ResourceFormatLoader ---

Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
#ifndef NDEBUG
	if (base_load_driver == this) {
		ERR_EXPLAIN("Format loader overrides neither load nor load_interactive");
		ERR_FAIL_V(Ref<ResourceInteractiveLoader>());
	}
#endif
	RES res = load(p_path, p_original_path, r_error);
	if (res.is_null()) {
		return Ref<ResourceInteractiveLoader>();
	}
	Ref<ResourceInteractiveLoaderDefault> ril;
	ril.instance();
	ril->resource = res;
	return ril;
}

RES ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
#ifndef NDEBUG
	const ResourceFormatLoader *outer_driver = base_load_driver;
	base_load_driver = this;
#endif
	Ref<ResourceInteractiveLoader> ril = load_interactive(p_path, p_original_path, r_error);
#ifndef NDEBUG
	base_load_driver = outer_driver;
#endif
	if (ril.is_null()) {
		return RES();
	}
	ril->set_local_path(p_original_path);

	while (true) {
		Error err = ril->poll();
		if (err == ERR_FILE_EOF) {
			if (r_error) {
				*r_error = OK;
			}
			return ril->get_resource();
		}
		if (r_error) {
			*r_error = err;
		}
		ERR_FAIL_COND_V(err != OK, RES());
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "" || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

bool ResourceFormatLoader::recognize_path(const String &p_path, const String &p_for_type) const {
	String extension = p_path.get_extension();
	List<String> extensions;
	if (p_for_type == String()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	return OK;
}

// --- ResourceLoader: the plug-in table ---

ResourceFormatLoader *ResourceLoader::loader[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;
bool ResourceLoader::abort_on_missing_resource = true;
DependencyErrorNotify ResourceLoader::dep_err_notify = nullptr;
void *ResourceLoader::dep_err_notify_ud = nullptr;

void ResourceLoader::add_resource_format_loader(ResourceFormatLoader *p_format_loader, bool p_at_front) {
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);
	if (p_at_front) {
		for (int i = loader_count; i > 0; i--) {
			loader[i] = loader[i - 1];
		}
		loader[0] = p_format_loader;
	} else {
		loader[loader_count] = p_format_loader;
	}
	loader_count++;
}

void ResourceLoader::remove_resource_format_loader(ResourceFormatLoader *p_format_loader) {
	for (int i = 0; i < loader_count; i++) {
		if (loader[i] != p_format_loader) {
			continue;
		}
		for (int j = i; j < loader_count - 1; j++) {
			loader[j] = loader[j + 1];
		}
		loader_count--;
		loader[loader_count] = nullptr;
		return;
	}
}

String ResourceLoader::_local_path(const String &p_path) {
	if (p_path.is_rel_path()) {
		return "res://" + p_path;
	}
	// Text values name resources, so a path can arrive before any settings
	// exist (a config file read by a tool, say): keep it as given.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ERR_FAIL_NULL_V(settings, p_path);
	return settings->localize_path(p_path);
}

ResourceFormatLoader *ResourceLoader::_first_recognizing(const String &p_path) {
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(p_path)) {
			return loader[i];
		}
	}
	return nullptr;
}

// --- ResourceLoader: loading ---

RES ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, Error *r_error) {
	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path, p_type_hint)) {
			continue;
		}
		found = true;
		RES res = loader[i]->load(p_path, p_original_path != String() ? p_original_path : p_path, r_error);
		if (res.is_valid()) {
			return res;
		}
	}
	_explain_load_failure(found, p_path);
	ERR_FAIL_V(RES());
}

RES ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	String local_path = _local_path(p_path);

	RES cached = _get_cached(local_path, p_no_cache);
	if (cached.is_valid()) {
		if (r_error) {
			*r_error = OK;
		}
		return cached;
	}

	bool xl_remapped = false;
	String path = _path_remap(local_path, &xl_remapped);
	ERR_FAIL_COND_V(path == "", RES());
	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("load resource: " + path);
	}

	if (_is_loading(local_path)) {
		if (r_error) {
			*r_error = ERR_CYCLIC_LINK;
		}
		ERR_EXPLAIN("Cyclic dependency while loading resource: " + local_path);
		ERR_FAIL_V(RES());
	}
	const LoadingFrame frame = { &local_path, loading_frames };
	loading_frames = &frame;
	RES res = _load(path, local_path, p_type_hint, r_error);
	loading_frames = frame.outer;
	if (res.is_null()) {
		return RES();
	}

	// Cached under the path asked for, not the remapped one.
	if (!p_no_cache) {
		res->set_path(local_path);
	}
	if (xl_remapped) {
		res->set_as_translation_remapped(true);
	}
	return res;
}

Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	String local_path = _local_path(p_path);

	RES cached = _get_cached(local_path, p_no_cache);
	if (cached.is_valid()) {
		Ref<ResourceInteractiveLoaderDefault> ril;
		ril.instance();
		ril->resource = cached;
		return ril;
	}

	bool xl_remapped = false;
	String path = _path_remap(local_path, &xl_remapped);
	ERR_FAIL_COND_V(path == "", Ref<ResourceInteractiveLoader>());
	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("load resource: " + path);
	}

	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		found = true;
		Ref<ResourceInteractiveLoader> ril = loader[i]->load_interactive(path, local_path, r_error);
		if (ril.is_null()) {
			continue;
		}
		if (!p_no_cache) {
			ril->set_local_path(local_path);
		}
		if (xl_remapped) {
			ril->set_translation_remapped(true);
		}
		return ril;
	}
	_explain_load_failure(found, path);
	ERR_FAIL_V(Ref<ResourceInteractiveLoader>());
}

// --- ResourceLoader: questions about files ---

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	String local_path = _local_path(_path_remap(p_path));
	for (int i = 0; i < loader_count; i++) {
		if (loader[i]->recognize_path(local_path)) {
			loader[i]->get_dependencies(local_path, p_dependencies, p_add_types);
		}
	}
}

Error ResourceLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	String local_path = _local_path(_path_remap(p_path));
	ResourceFormatLoader *l = _first_recognizing(local_path);
	return l ? l->rename_dependencies(local_path, p_map) : OK;
}

bool ResourceLoader::is_import_valid(const String &p_path) {
	ResourceFormatLoader *l = _first_recognizing(_local_path(_path_remap(p_path)));
	// The plug-in is asked about the path exactly as given.
	return l ? l->is_import_valid(p_path) : false;
}

int ResourceLoader::get_import_order(const String &p_path) {
	ResourceFormatLoader *l = _first_recognizing(_local_path(_path_remap(p_path)));
	return l ? l->get_import_order(p_path) : 0;
}

String ResourceLoader::get_resource_type(const String &p_path) {
	String local_path = _local_path(p_path);
	for (int i = 0; i < loader_count; i++) {
		String result = loader[i]->get_resource_type(local_path);
		if (result != "") {
			return result;
		}
	}
	return "";
}

String ResourceLoader::import_remap(const String &p_path) {
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->recognize_path(p_path)) {
		return importer->get_internal_resource_path(p_path);
	}
	return p_path;
}

// --- Remaps ---

HashMap<String, Vector<String>> ResourceLoader::translation_remaps;
HashMap<String, String> ResourceLoader::path_remaps;
SelfList<Resource>::List ResourceLoader::remapped_list;

String ResourceLoader::_translation_remap(const String &p_path, const Vector<String> &p_alternatives, const String &p_locale) {
	// In list order: the exact locale, else the locale's language, else the
	// first whose locale begins with the current one. So "es" serves
	// "es_AR", and "es_AR" still serves "es".
	String language = p_locale.get_slicec('_', 0);
	int exact = -1;
	int same_language = -1;
	int prefixed = -1;
	for (int i = 0; i < p_alternatives.size(); i++) {
		const String &alternative = p_alternatives[i];
		int split = alternative.find_last(":");
		if (split == -1) {
			continue;
		}
		String locale = alternative.right(split + 1).strip_edges();
		if (locale == "") {
			continue;
		}
		if (exact == -1 && locale == p_locale) {
			exact = i;
		}
		if (same_language == -1 && locale == language) {
			same_language = i;
		}
		if (prefixed == -1 && locale.begins_with(p_locale)) {
			prefixed = i;
		}
	}
	int chosen = exact != -1 ? exact : (same_language != -1 ? same_language : prefixed);
	if (chosen == -1) {
		return p_path;
	}
	const String &alternative = p_alternatives[chosen];
	return alternative.left(alternative.find_last(":"));
}

String ResourceLoader::_remap_file_path(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path + ".remap", FileAccess::READ);
	if (!f) {
		return p_path;
	}
	VariantParser::StreamFile stream;
	stream.file = f;

	String new_path = p_path;
	String assign;
	Variant value;
	VariantParser::Tag next_tag;
	int lines = 0;
	String error_text;
	while (true) {
		assign = String();
		next_tag.fields.clear();
		next_tag.name = String();

		Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			break;
		}
		if (err != OK) {
			ERR_PRINT("Parse error: " + p_path + ".remap:" + itos(lines) + " error: " + error_text);
			break;
		}
		if (assign == "path") {
			new_path = value;
			break;
		}
		if (next_tag.name != "remap") {
			break;
		}
	}
	memdelete(f);
	return new_path;
}

String ResourceLoader::_path_remap(const String &p_path, bool *r_translation_remapped) {
	String new_path = p_path;

	const Vector<String> *alternatives = translation_remaps.getptr(p_path);
	if (alternatives) {
		// Marked even when nothing matches, so a later locale change
		// reloads it.
		if (r_translation_remapped) {
			*r_translation_remapped = true;
		}
		TranslationServer *ts = TranslationServer::get_singleton();
		if (ts) {
			new_path = _translation_remap(p_path, *alternatives, ts->get_locale());
		}
	}

	// One look-up: a remapped path is not remapped again.
	const String *remapped = path_remaps.getptr(new_path);
	if (remapped) {
		new_path = *remapped;
	}

	if (new_path == p_path) {
		new_path = _remap_file_path(p_path);
	}
	return new_path;
}

String ResourceLoader::path_remap(const String &p_path) {
	return _path_remap(p_path);
}

void ResourceLoader::load_translation_remaps() {
	if (!ProjectSettings::get_singleton()->has_setting("locale/translation_remaps")) {
		return;
	}
	Dictionary remaps = ProjectSettings::get_singleton()->get("locale/translation_remaps");
	List<Variant> keys;
	remaps.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		Array langs = remaps[E->get()];
		Vector<String> alternatives;
		alternatives.resize(langs.size());
		for (int i = 0; i < langs.size(); i++) {
			alternatives.set(i, langs[i]);
		}
		translation_remaps[String(E->get())] = alternatives;
	}
}

void ResourceLoader::clear_translation_remaps() {
	translation_remaps.clear();
}

void ResourceLoader::load_path_remaps() {
	if (!ProjectSettings::get_singleton()->has_setting("path_remap/remapped_paths")) {
		return;
	}
	PoolVector<String> remaps = ProjectSettings::get_singleton()->get("path_remap/remapped_paths");
	int rc = remaps.size();
	ERR_FAIL_COND(rc & 1);
	PoolVector<String>::Read r = remaps.read();
	for (int i = 0; i < rc; i += 2) {
		path_remaps[r[i]] = r[i + 1];
	}
}

void ResourceLoader::clear_path_remaps() {
	path_remaps.clear();
}

void ResourceLoader::reload_translation_remaps() {
	// Counted references taken under the lock; a resource already being
	// destroyed on another thread is skipped. The reloads run unlocked.
	List<Ref<Resource>> to_reload;
	{
		ResourceCache::ReadGuard guard;
		for (SelfList<Resource> *E = remapped_list.first(); E; E = E->next()) {
			Ref<Resource> r(E->self());
			if (r.is_valid()) {
				to_reload.push_back(r);
			}
		}
	}
	for (List<Ref<Resource>>::Element *E = to_reload.front(); E; E = E->next()) {
		E->get()->reload_from_file();
	}
}
