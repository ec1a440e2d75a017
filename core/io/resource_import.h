#ifndef RESOURCE_IMPORT_H
#define RESOURCE_IMPORT_H

// Imported assets: import tools outside this program convert a source asset
// into a resource under "res://.import/" and write "<asset>.import" beside
// it. ResourceFormatImporter claims every asset path that has such a file
// and loads the converted resource in its place.

#include "core/io/resource_loader.h"

// One kind of conversion, as far as this program needs to know it.
class ResourceImporter : public Reference {
	ZVCLASS(ResourceImporter, Reference);

public:
	virtual String get_importer_name() const = 0;
	// Appends the lower-case source extensions it converts.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// The class its output loads as; empty when none.
	virtual String get_resource_type() const = 0;
	// Of several importers for one extension the highest wins; 0 or less
	// never does.
	virtual float get_priority() const { return 1.0; }
	virtual int get_import_order() const { return 0; }
};

class ResourceFormatImporter : public ResourceFormatLoader {
	// What an ".import" file says.
	struct PathAndType {
		String path;
		String type;
		String importer;
	};

	static ResourceFormatImporter *singleton;

	Vector<Ref<ResourceImporter>> importers;

	// Reads "<p_path>.import" up to its first tag other than "remap". Of the
	// keys "path" and "path.<feature>" the first that applies wins.
	// *r_valid is false when the file cannot be opened or says valid=false.
	Error _get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid = nullptr) const;

public:
	// The one instance; null when none exists.
	static ResourceFormatImporter *get_singleton() { return singleton; }

	// The converted file, read through whichever plug-in claims it; the
	// result carries the asset's path.
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	// The importers' extensions, each once.
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	// True when "<p_path>.import" exists, whatever the type.
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override;
	// The ".import" file's "type"; empty when it cannot be read.
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	bool is_import_valid(const String &p_path) const override;
	int get_import_order(const String &p_path) const override;

	// Whether the path's extension is one an importer converts.
	virtual bool can_be_imported(const String &p_path) const;

	// The converted file chosen for this system; empty when the ".import"
	// file cannot be read.
	String get_internal_resource_path(const String &p_path) const;
	// Every path key's value, whatever the features, in file order.
	void get_internal_resource_path_list(const String &p_path, List<String> *r_paths);
	// "res://.import/<file>-<md5 of the whole path>".
	String get_import_base_path(const String &p_for_file) const;

	// Registers an importer after the others.
	void add_importer(const Ref<ResourceImporter> &p_importer) { importers.push_back(p_importer); }
	Ref<ResourceImporter> get_importer_by_name(const String &p_name) const;
	// The importer of highest priority for the extension (case ignored).
	Ref<ResourceImporter> get_importer_by_extension(const String &p_extension) const;
	void get_importers_for_extension(const String &p_extension, List<Ref<ResourceImporter>> *r_importers);

	ResourceFormatImporter();
	~ResourceFormatImporter();
};

#endif // RESOURCE_IMPORT_H
