#ifndef RESOURCE_LOADER_H
#define RESOURCE_LOADER_H

// The one door from a path to a resource: ResourceLoader makes the path
// project-local, answers from the resource cache, applies the remaps and asks
// the format plug-ins in table order. Plug-ins read whole (load) or in steps
// (load_interactive and a ResourceInteractiveLoader).

#include "core/resource.h"

// Reads one resource in steps: poll until ERR_FILE_EOF, then get_resource.
class ResourceInteractiveLoader : public Reference {
	ZVCLASS(ResourceInteractiveLoader, Reference);

protected:
	static void _bind_methods();

public:
	// The path the finished resource takes (entering the cache); called, if
	// at all, before the first poll.
	virtual void set_local_path(const String &p_local_path) = 0;
	// The finished resource; null before completion or after a failure.
	virtual Ref<Resource> get_resource() = 0;
	// One step: OK, ERR_FILE_EOF once complete, any other code on failure.
	// After the end every call returns the same code again.
	virtual Error poll() = 0;
	virtual int get_stage() const = 0;
	virtual int get_stage_count() const = 0;
	// Passes the translation-remap mark on to the finished resource.
	virtual void set_translation_remapped(bool p_remapped) = 0;
	// Polls until the result is not OK and returns it.
	virtual Error wait();

	ResourceInteractiveLoader() {}
	~ResourceInteractiveLoader() {}
};

// A loader that is already done: what a whole load and a cache hit hand back
// to a caller that asked for steps.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	ZVCLASS(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> resource;

	void set_local_path(const String &p_local_path) override {}
	Ref<Resource> get_resource() override { return resource; }
	Error poll() override { return ERR_FILE_EOF; }
	int get_stage() const override { return 1; }
	int get_stage_count() const override { return 1; }
	void set_translation_remapped(bool p_remapped) override;

	ResourceInteractiveLoaderDefault() {}
};

// A format plug-in that reads resources. Each overrides at least one of
// load and load_interactive (they are defined through each other), plus
// get_recognized_extensions, handles_type and get_resource_type.
// p_path is the file to read (after remaps); p_original_path the local
// path asked for, which the result is given.
class ResourceFormatLoader {
public:
	// Reads the whole resource through load and wraps it as done.
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	// Drives load_interactive to its end.
	virtual RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// All extensions for an empty or handled type, none otherwise.
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	// Whether the path's extension is one of ours (for the type), ignoring
	// case. The list is built anew on every call.
	virtual bool recognize_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const = 0;
	// The class of the resource in the file; empty when unknown.
	virtual String get_resource_type(const String &p_path) const = 0;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	virtual bool is_import_valid(const String &p_path) const { return true; }
	virtual int get_import_order(const String &p_path) const { return 0; }

	virtual ~ResourceFormatLoader() {}
};

typedef void (*DependencyErrorNotify)(void *p_ud, const String &p_loading, const String &p_which, const String &p_type);

// Static only. The plug-in and remap tables are filled on the main thread at
// start-up and read without locks afterwards.
class ResourceLoader {
	enum {
		MAX_LOADERS = 64
	};

	static ResourceFormatLoader *loader[MAX_LOADERS];
	static int loader_count;
	static bool abort_on_missing_resource;
	static DependencyErrorNotify dep_err_notify;
	static void *dep_err_notify_ud;

	static HashMap<String, Vector<String>> translation_remaps;
	static HashMap<String, String> path_remaps;

	friend class Resource;
	// The resources loaded through a translation remap; guarded by the
	// resource cache's lock.
	static SelfList<Resource>::List remapped_list;

	// "res://" before a relative path; localize_path for any other.
	static String _local_path(const String &p_path);
	// The path a ".remap" file beside p_path names; p_path when there is
	// none.
	static String _remap_file_path(const String &p_path);
	// The first plug-in that recognises the remapped local path; null when
	// none does.
	static ResourceFormatLoader *_first_recognizing(const String &p_path);

	friend class ResourceFormatImporter;
	// Asks the plug-ins in order, without cache or remaps.
	static RES _load(const String &p_path, const String &p_original_path, const String &p_type_hint, Error *r_error);

public:
	// Adds a plug-in at the end of the table, or at its start; the table
	// does not own it.
	static void add_resource_format_loader(ResourceFormatLoader *p_format_loader, bool p_at_front = false);
	// Takes a plug-in out of the table before its owner deletes it; later
	// plug-ins move up. An absent one is ignored.
	static void remove_resource_format_loader(ResourceFormatLoader *p_format_loader);

	// The resource at the path: the cached one, or a new load that takes
	// the asked local path (unless p_no_cache). Null on failure, with
	// r_error telling why.
	static RES load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	// A step-wise loader for the path; null on failure.
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);

	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	static bool is_import_valid(const String &p_path);
	static int get_import_order(const String &p_path);
	static String get_resource_type(const String &p_path);

	// Read by format plug-ins when a dependency fails to load.
	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resource = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resource; }
	static void notify_dependency_error(const String &p_path, const String &p_dependency, const String &p_type) {
		if (dep_err_notify) {
			dep_err_notify(dep_err_notify_ud, p_path, p_dependency, p_type);
		}
	}
	static void set_dependency_error_notify_func(void *p_ud, DependencyErrorNotify p_err_notify) {
		dep_err_notify = p_err_notify;
		dep_err_notify_ud = p_ud;
	}

	// The path to read for a local path: translation remap, then path
	// remap, then (when neither changed it) the ".remap" file.
	// *r_translation_remapped becomes true when the path has a translation
	// entry, matching or not.
	static String _path_remap(const String &p_path, bool *r_translation_remapped = nullptr);
	static String path_remap(const String &p_path);
	// The alternative ("<path>:<locale>") of a translation-remap list that
	// suits p_locale: an exact locale, else the locale's language, else one
	// whose locale begins with p_locale. p_path when none does.
	static String _translation_remap(const String &p_path, const Vector<String> &p_alternatives, const String &p_locale);
	// The converted file of an imported asset; the path itself otherwise.
	static String import_remap(const String &p_path);

	// Fill the tables from "locale/translation_remaps" and
	// "path_remap/remapped_paths", merging into what they hold.
	static void load_translation_remaps();
	static void clear_translation_remaps();
	static void load_path_remaps();
	static void clear_path_remaps();
	// Reloads every translation-remapped resource in place; the locale
	// changed.
	static void reload_translation_remaps();
};

#endif // RESOURCE_LOADER_H
