#include "scene/resources/scene_format_text.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/print_string.h"

// Reads the header alone: the tools never look further than they must.
String ResourceInteractiveLoaderText::recognize(FileAccess *p_file) {
	last_error = OK;
	line_number = 1;
	file = p_file;
	text_stream.file = p_file;
	skip_resource_loading = true;

	VariantParser::Tag tag;
	Error err = VariantParser::parse_tag(&text_stream, line_number, error_message, tag);
	if (err) {
		last_error = err;
		_report("recognize");
		return String();
	}
	if (tag.fields.has("format") && int(tag.fields["format"]) > 2) {
		_fail(ERR_PARSE_ERROR, "Saved with newer format version", "recognize");
		return String();
	}
	if (tag.name == "zv_scene") {
		return "PackedScene";
	}
	if (tag.name != "zv_resource") {
		return String();
	}
	if (!tag.fields.has("type")) {
		_fail(ERR_PARSE_ERROR, "Missing 'type' field in 'zv_resource' tag", "recognize");
		return String();
	}
	return tag.fields["type"];
}

String ResourceFormatLoaderText::get_resource_type(const String &p_path) const {
	String ext = p_path.get_extension().to_lower();
	if (ext == "tscn") {
		return "PackedScene";
	}
	if (ext != "tres") {
		return String();
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return String();
	}
	Ref<ResourceInteractiveLoaderText> ria = _prepare_reader(p_path);
	return ria->recognize(f);
}

// --- Dependencies ---

void ResourceInteractiveLoaderText::get_dependencies(FileAccess *p_file, List<String> *p_dependencies, bool p_add_types) {
	open(p_file);
	skip_resource_loading = true;
	ERR_FAIL_COND(last_error != OK);

	// Only the leading run: writers put every external resource there.
	while (current_tag.name == "ext_resource") {
		if (!current_tag.fields.has("type")) {
			_fail(ERR_FILE_CORRUPT, "Missing 'type' in external resource tag", "get_dependencies");
			return;
		}
		if (!current_tag.fields.has("id")) {
			_fail(ERR_FILE_CORRUPT, "Missing 'index' in external resource tag", "get_dependencies");
			return;
		}
		String path = current_tag.fields.has("path") ? String(current_tag.fields["path"]) : String();
		String entry = _resolve(path, file_path);
		if (p_add_types) {
			entry += "::" + String(current_tag.fields["type"]);
		}
		p_dependencies->push_back(entry);

		Error err = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &reference_parser);
		if (err) {
			print_line(error_message + " - " + itos(line_number));
			_fail(ERR_FILE_CORRUPT, "Unexpected end of file", "get_dependencies");
			return;
		}
	}
}

// --- Renaming ---

// The header the renamed file starts with: always format 2.
static String _renamed_header(bool p_scene, const String &p_type, int p_steps) {
	if (p_scene) {
		return "[zv_scene load_steps=" + itos(p_steps) + " format=2]";
	}
	return "[zv_resource type=\"" + p_type.c_escape_multiline() + "\" load_steps=" + itos(p_steps) + " format=2]";
}

// Ends a failed renaming: the source stays and no temporary file is left.
static void _drop_renamed(FileAccess *p_out, const String &p_temp, const String &p_target) {
	if (p_out) {
		memdelete(p_out);
		DirAccess::replace_with_temp(p_temp, p_target, false);
	}
}

Error ResourceInteractiveLoaderText::rename_dependencies(FileAccess *p_file, const String &p_path, const Map<String, String> &p_map) {
	open(p_file, true);
	ERR_FAIL_COND_V(last_error != OK, last_error);
	skip_resource_loading = true;

	String base_dir = file_path.get_base_dir();
	String temp = p_path + ".depren";
	FileAccess *out = nullptr;
	uint64_t copy_from = file->get_position();
	while (true) {
		Error err = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &reference_parser);
		if (err) {
			last_error = ERR_FILE_CORRUPT;
			_drop_renamed(out, temp, p_path);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		if (current_tag.name != "ext_resource") {
			break;
		}
		if (!out) {
			out = FileAccess::open(temp, FileAccess::WRITE);
			if (!out) {
				last_error = ERR_CANT_CREATE;
				ERR_FAIL_V(ERR_CANT_CREATE);
			}
			out->store_line(_renamed_header(scene_file, main_type, steps_total));
		}
		const Map<String, Variant> &fields = current_tag.fields;
		if (!fields.has("path") || !fields.has("id") || !fields.has("type")) {
			last_error = ERR_FILE_CORRUPT;
			_drop_renamed(out, temp, p_path);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		String path = fields["path"];
		String type = fields["type"];
		int id = fields["id"];
		// The reader's rule: other schemes and absolute paths stay as they are.
		bool relative = path.find("://") == -1 && path.is_rel_path();
		if (relative) {
			path = base_dir.plus_file(path).simplify_path();
		}
		if (p_map.has(path)) {
			path = p_map[path];
		}
		if (relative) {
			path = file_path.path_to_file(path);
		}
		out->store_line("[ext_resource path=\"" + path.c_escape_multiline() + "\" type=\"" + type.c_escape_multiline() + "\" id=" + itos(id) + "]");
		copy_from = file->get_position();
	}
	if (!out) {
		return OK;
	}
	file->seek(copy_from);
	uint8_t c = file->get_8();
	while (!file->eof_reached()) {
		out->store_8(c);
		c = file->get_8();
	}
	memdelete(file);
	file = nullptr;
	bool written = out->get_error() == OK;
	memdelete(out);
	// One rename puts the finished file in place, or the source stays.
	if (DirAccess::replace_with_temp(temp, p_path, written) != OK) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

void ResourceFormatLoaderText::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL();
	}
	Ref<ResourceInteractiveLoaderText> ria = _prepare_reader(p_path);
	ria->get_dependencies(f, p_dependencies, p_add_types);
}

Error ResourceFormatLoaderText::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL_V(ERR_CANT_OPEN);
	}
	Ref<ResourceInteractiveLoaderText> ria = _prepare_reader(p_path);
	return ria->rename_dependencies(f, p_path, p_map);
}
