#include "scene/resources/scene_format_text.h"

#include "core/os/file_access.h"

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
