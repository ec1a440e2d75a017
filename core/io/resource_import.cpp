#include "core/io/resource_import.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

ResourceFormatImporter *ResourceFormatImporter::singleton = nullptr;

namespace {

// Hands each key of an ".import" file to p_key, up to the file's first tag
// other than "remap". OK at such a tag, ERR_FILE_EOF at the end of the file,
// or the parse error, with its line and text in r_lines and r_error_text.
template <class F>
Error _read_remap_keys(FileAccess *p_f, int &r_lines, String &r_error_text, F p_key) {
	VariantParser::StreamFile stream;
	stream.file = p_f;
	while (true) {
		VariantParser::Tag next_tag;
		String assign;
		Variant value;
		Error err = VariantParser::parse_tag_assign_eof(&stream, r_lines, r_error_text, next_tag, assign, value, nullptr, true);
		if (err != OK) {
			return err;
		}
		if (assign != String()) {
			p_key(assign, value);
		} else if (next_tag.name != "remap") {
			return OK;
		}
	}
}

bool _is_type_or_derived(const String &p_resource_type, const String &p_type) {
	return p_resource_type != String() && ClassDB::is_parent_class(p_resource_type, p_type);
}

} // namespace

// --- The ".import" file ---

Error ResourceFormatImporter::_get_path_and_type(const String &p_path, PathAndType &r_path_and_type, bool *r_valid) const {
	Error err;
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ, &err);
	if (!f) {
		if (r_valid) {
			*r_valid = false;
		}
		return err;
	}
	if (r_valid) {
		*r_valid = true;
	}

	int lines = 0;
	String error_text;
	bool path_found = false;
	err = _read_remap_keys(f, lines, error_text, [&](const String &p_assign, const Variant &p_value) {
		if (!path_found && p_assign.begins_with("path.") && r_path_and_type.path == String()) {
			String feature = p_assign.get_slicec('.', 1);
			if (OS::get_singleton()->has_feature(feature)) {
				r_path_and_type.path = p_value;
				path_found = true;
			}
		} else if (!path_found && p_assign == "path") {
			r_path_and_type.path = p_value;
			path_found = true;
		} else if (p_assign == "type") {
			r_path_and_type.type = p_value;
		} else if (p_assign == "importer") {
			r_path_and_type.importer = p_value;
		} else if (p_assign == "valid" && r_valid) {
			*r_valid = p_value;
		}
	});
	memdelete(f);
	if (err == ERR_FILE_EOF) {
		return OK;
	}
	if (err != OK) {
		ERR_PRINT("ResourceFormatImporter::load - " + p_path + ".import:" + itos(lines) + " error: " + error_text);
		return err;
	}

	if (r_path_and_type.path == String() || r_path_and_type.type == String()) {
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

void ResourceFormatImporter::get_internal_resource_path_list(const String &p_path, List<String> *r_paths) {
	FileAccess *f = FileAccess::open(p_path + ".import", FileAccess::READ);
	if (!f) {
		return;
	}
	int lines = 0;
	String error_text;
	Error err = _read_remap_keys(f, lines, error_text, [&](const String &p_assign, const Variant &p_value) {
		if (p_assign == "path" || p_assign.begins_with("path.")) {
			r_paths->push_back(p_value);
		}
	});
	memdelete(f);
	if (err != OK && err != ERR_FILE_EOF) {
		ERR_PRINT("ResourceFormatImporter::get_internal_resource_path_list - " + p_path + ".import:" + itos(lines) + " error: " + error_text);
	}
}

// --- Loading and questions about one asset ---

RES ResourceFormatImporter::load(const String &p_path, const String &p_original_path, Error *r_error) {
	PathAndType pat;
	Error err = _get_path_and_type(p_path, pat);
	if (err != OK) {
		if (r_error) {
			*r_error = err;
		}
		return RES();
	}
	// Neither remapped nor cached: the outer load caches the result under
	// the asset's path.
	return ResourceLoader::_load(pat.path, p_path, pat.type, r_error);
}

bool ResourceFormatImporter::recognize_path(const String &p_path, const String &p_for_type) const {
	return FileAccess::exists(p_path + ".import");
}

bool ResourceFormatImporter::can_be_imported(const String &p_path) const {
	return ResourceFormatLoader::recognize_path(p_path);
}

String ResourceFormatImporter::get_internal_resource_path(const String &p_path) const {
	PathAndType pat;
	return _get_path_and_type(p_path, pat) == OK ? pat.path : String();
}

String ResourceFormatImporter::get_resource_type(const String &p_path) const {
	PathAndType pat;
	return _get_path_and_type(p_path, pat) == OK ? pat.type : String();
}

bool ResourceFormatImporter::is_import_valid(const String &p_path) const {
	bool valid = true;
	PathAndType pat;
	_get_path_and_type(p_path, pat, &valid);
	return valid;
}

void ResourceFormatImporter::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	PathAndType pat;
	if (_get_path_and_type(p_path, pat) != OK) {
		return;
	}
	ResourceLoader::get_dependencies(pat.path, p_dependencies, p_add_types);
}

int ResourceFormatImporter::get_import_order(const String &p_path) const {
	Ref<ResourceImporter> importer;
	if (FileAccess::exists(p_path + ".import")) {
		PathAndType pat;
		if (_get_path_and_type(p_path, pat) == OK) {
			importer = get_importer_by_name(pat.importer);
		}
	} else {
		importer = get_importer_by_extension(p_path.get_extension().to_lower());
	}
	return importer.is_valid() ? importer->get_import_order() : 0;
}

String ResourceFormatImporter::get_import_base_path(const String &p_for_file) const {
	return "res://.import/" + p_for_file.get_file() + "-" + p_for_file.md5_text();
}

// --- The importer registry ---

void ResourceFormatImporter::get_recognized_extensions(List<String> *p_extensions) const {
	get_recognized_extensions_for_type(String(), p_extensions);
}

void ResourceFormatImporter::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	Set<String> found;
	for (int i = 0; i < importers.size(); i++) {
		if (p_type != String() && !_is_type_or_derived(importers[i]->get_resource_type(), p_type)) {
			continue;
		}
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (!found.has(F->get())) {
				p_extensions->push_back(F->get());
				found.insert(F->get());
			}
		}
	}
}

bool ResourceFormatImporter::handles_type(const String &p_type) const {
	for (int i = 0; i < importers.size(); i++) {
		if (_is_type_or_derived(importers[i]->get_resource_type(), p_type)) {
			return true;
		}
	}
	return false;
}

Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_name(const String &p_name) const {
	for (int i = 0; i < importers.size(); i++) {
		if (importers[i]->get_importer_name() == p_name) {
			return importers[i];
		}
	}
	return Ref<ResourceImporter>();
}

Ref<ResourceImporter> ResourceFormatImporter::get_importer_by_extension(const String &p_extension) const {
	String extension = p_extension.to_lower();
	Ref<ResourceImporter> importer;
	float priority = 0;
	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (F->get() == extension && importers[i]->get_priority() > priority) {
				importer = importers[i];
				priority = importers[i]->get_priority();
			}
		}
	}
	return importer;
}

void ResourceFormatImporter::get_importers_for_extension(const String &p_extension, List<Ref<ResourceImporter>> *r_importers) {
	String extension = p_extension.to_lower();
	for (int i = 0; i < importers.size(); i++) {
		List<String> local_exts;
		importers[i]->get_recognized_extensions(&local_exts);
		for (const List<String>::Element *F = local_exts.front(); F; F = F->next()) {
			if (F->get() == extension) {
				r_importers->push_back(importers[i]);
			}
		}
	}
}

ResourceFormatImporter::ResourceFormatImporter() {
	singleton = this;
}

ResourceFormatImporter::~ResourceFormatImporter() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
