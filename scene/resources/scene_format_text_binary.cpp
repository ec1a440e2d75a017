#include "scene/resources/scene_format_text.h"

#include "core/io/resource_format_binary.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/version.h"
#include "scene/resources/packed_scene.h"

// --- Dummy references ---

static Error _read_id(VariantParser::Stream *p_stream, int &r_id, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	r_id = token.value;
	return OK;
}

static Error _read_close(VariantParser::Stream *p_stream, int &r_line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, r_line, r_err_str);
	if (token.type != VariantParser::TK_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_ext_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	int id;
	Error err = _read_id(p_stream, id, r_line, r_err_str);
	if (err) {
		return err;
	}
	ERR_FAIL_COND_V(!p_data->rev_external_resources.has(id), ERR_PARSE_ERROR);
	r_res = p_data->rev_external_resources[id];
	return _read_close(p_stream, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	int id;
	Error err = _read_id(p_stream, id, r_line, r_err_str);
	if (err) {
		return err;
	}
	if (!p_data->dummies_by_id.has(id)) {
		Ref<Resource> dummy = memnew(DummyResource);
		dummy->set_subindex(id);
		p_data->dummies_by_id[id] = dummy;
		p_data->resource_set.insert(dummy);
	}
	r_res = p_data->dummies_by_id[id];
	return _read_close(p_stream, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resource_dummys(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return _parse_ext_resource_dummy(static_cast<DummyReadData *>(p_data), p_stream, r_res, r_line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_sub_resource_dummys(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str) {
	return _parse_sub_resource_dummy(static_cast<DummyReadData *>(p_data), p_stream, r_res, r_line, r_err_str);
}

// --- Conversion ---

Error ResourceInteractiveLoaderText::_binary_externals(FileAccess *p_out, VariantParser::ResourceParser &p_parser, DummyReadData &p_data) {
	while (current_tag.name == "ext_resource") {
		const Map<String, Variant> &fields = current_tag.fields;
		if (!fields.has("path")) {
			return _fail(ERR_FILE_CORRUPT, "Missing 'path' in external resource tag", "save_as_binary");
		}
		if (!fields.has("type")) {
			return _fail(ERR_FILE_CORRUPT, "Missing 'type' in external resource tag", "save_as_binary");
		}
		if (!fields.has("id")) {
			return _fail(ERR_FILE_CORRUPT, "Missing 'id' in external resource tag", "save_as_binary");
		}
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_out, fields["type"]);
		ResourceFormatSaverBinaryInstance::save_unicode_string(p_out, fields["path"]);
		int index = p_data.external_indexes.size();
		Ref<DummyResource> dummy = memnew(DummyResource);
		dummy->set_dummy_path("res://dummy" + itos(index));
		p_data.external_indexes[dummy] = index;
		p_data.rev_external_resources[int(fields["id"])] = dummy;

		last_error = VariantParser::parse_tag(&text_stream, line_number, error_message, current_tag, &p_parser);
		if (last_error) {
			_report("save_as_binary");
			return last_error;
		}
	}
	return OK;
}

// Writes one property: its name inline, then its value.
static void _write_property(FileAccess *p_bodies, const String &p_name, const Variant &p_value, const ResourceInteractiveLoaderText::DummyReadData &p_data) {
	ResourceFormatSaverBinaryInstance::save_unicode_string(p_bodies, p_name, true);
	ResourceFormatSaverBinaryInstance::write_variant(p_bodies, p_value, p_data.resource_set, p_data.external_indexes, Map<StringName, int>());
}

// Starts an internal entry: its name and a pointer to fill in, and the
// body's type and a property count to fill in. Returns where the count is.
static uint64_t _begin_entry(FileAccess *p_out, FileAccess *p_bodies, const String &p_name, const String &p_type, Vector<uint64_t> &r_offsets, Vector<uint64_t> &r_pointers) {
	r_offsets.push_back(p_bodies->get_position());
	ResourceFormatSaverBinaryInstance::save_unicode_string(p_out, p_name);
	r_pointers.push_back(p_out->get_position());
	p_out->store_64(0);
	ResourceFormatSaverBinaryInstance::save_unicode_string(p_bodies, p_type);
	uint64_t count_at = p_bodies->get_position();
	p_bodies->store_32(0);
	return count_at;
}

static void _end_entry(FileAccess *p_bodies, uint64_t p_count_at, uint32_t p_count) {
	p_bodies->seek(p_count_at);
	p_bodies->store_32(p_count);
	p_bodies->seek_end();
}

Error ResourceInteractiveLoaderText::_binary_section(FileAccess *p_out, FileAccess *p_bodies, VariantParser::ResourceParser &p_parser, DummyReadData &p_data, Vector<uint64_t> &r_offsets, Vector<uint64_t> &r_pointers) {
	bool main = current_tag.name == "resource";
	String type = main_type;
	int id = 0;
	if (!main) {
		if (!current_tag.fields.has("type")) {
			return _fail(ERR_FILE_CORRUPT, "Missing 'type' in external resource tag", "save_as_binary");
		}
		if (!current_tag.fields.has("id")) {
			return _fail(ERR_FILE_CORRUPT, "Missing 'index' in external resource tag", "save_as_binary");
		}
		type = current_tag.fields["type"];
		id = current_tag.fields["id"];
	}
	uint64_t count_at = _begin_entry(p_out, p_bodies, "local://" + itos(id), type, r_offsets, r_pointers);
	uint32_t count = 0;
	while (true) {
		String assign;
		Variant value;
		Error err = VariantParser::parse_tag_assign_eof(&text_stream, line_number, error_message, current_tag, assign, value, &p_parser);
		if (err == ERR_FILE_EOF && main) {
			current_tag.name = String();
			break;
		}
		if (err) {
			last_error = err;
			_report("save_as_binary");
			return err;
		}
		if (assign != String()) {
			_write_property(p_bodies, assign, value, p_data);
			count++;
		} else if (current_tag.name != String()) {
			last_error = OK;
			break;
		} else {
			return _fail(ERR_FILE_CORRUPT, "Premature end of file while parsing [sub_resource]", "save_as_binary");
		}
	}
	_end_entry(p_bodies, count_at, count);
	return OK;
}

Error ResourceInteractiveLoaderText::_binary_scene(FileAccess *p_out, FileAccess *p_bodies, VariantParser::ResourceParser &p_parser, DummyReadData &p_data, Vector<uint64_t> &r_offsets, Vector<uint64_t> &r_pointers) {
	if (!scene_file) {
		return _fail(ERR_FILE_CORRUPT, error_message + "found the 'node' tag on a resource file!", "save_as_binary");
	}
	Ref<PackedScene> scene = _parse_node_tag(p_parser);
	if (scene.is_null()) {
		return last_error;
	}
	last_error = OK;
	uint64_t count_at = _begin_entry(p_out, p_bodies, "local://0", "PackedScene", r_offsets, r_pointers);
	uint32_t count = 0;
	List<PropertyInfo> props;
	scene->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			_write_property(p_bodies, E->get().name, scene->get(E->get().name), p_data);
			count++;
		}
	}
	_end_entry(p_bodies, count_at, count);
	return OK;
}

Error ResourceInteractiveLoaderText::save_as_binary(FileAccess *p_file, const String &p_path) {
	if (last_error != OK) {
		return last_error;
	}
	// Both the file and the bodies go through temporaries: a failed
	// conversion leaves neither behind and p_path as it was.
	String out_path = p_path + ".tmp";
	String bodies_path = p_path + ".temp";
	FileAccess *out = FileAccess::open(out_path, FileAccess::WRITE);
	if (!out) {
		return ERR_CANT_OPEN;
	}
	FileAccess *bodies = FileAccess::open(bodies_path, FileAccess::WRITE);
	if (!bodies) {
		memdelete(out);
		DirAccess::replace_with_temp(out_path, p_path, false);
		return ERR_CANT_OPEN;
	}
	out->store_buffer((const uint8_t *)"RSRC", 4);
	out->store_32(0); // little-endian
	out->store_32(0); // 32-bit reals
	out->store_32(VERSION_MAJOR);
	out->store_32(VERSION_MINOR);
	out->store_32(3);
	ResourceFormatSaverBinaryInstance::save_unicode_string(out, scene_file ? String("PackedScene") : main_type);
	out->store_64(0); // no import metadata
	for (int i = 0; i < 14; i++) {
		out->store_32(0);
	}
	out->store_32(0); // no string table: names are written inline
	uint64_t external_count_at = out->get_position();
	out->store_32(0);

	DummyReadData data;
	VariantParser::ResourceParser parser;
	parser.callback_data = &data;
	parser.extresource_func = _parse_ext_resource_dummys;
	parser.subresource_func = _parse_sub_resource_dummys;

	Vector<uint64_t> offsets;
	Vector<uint64_t> pointers;
	uint64_t internal_count_at = 0;
	Error err = _binary_externals(out, parser, data);
	if (err == OK) {
		out->seek(external_count_at);
		out->store_32(data.external_indexes.size());
		out->seek_end();
		internal_count_at = out->get_position();
		out->store_32(0);
		while (err == OK && (current_tag.name == "sub_resource" || current_tag.name == "resource")) {
			err = _binary_section(out, bodies, parser, data, offsets, pointers);
		}
	}
	if (err == OK && current_tag.name == "node") {
		err = _binary_scene(out, bodies, parser, data, offsets, pointers);
	}
	memdelete(bodies);
	if (err != OK) {
		memdelete(out);
		DirAccess::replace_with_temp(bodies_path, p_path, false);
		DirAccess::replace_with_temp(out_path, p_path, false);
		return err;
	}
	uint64_t base = out->get_position();
	out->seek(internal_count_at);
	out->store_32(offsets.size());
	for (int i = 0; i < offsets.size(); i++) {
		out->seek(pointers[i]);
		out->store_64(offsets[i] + base);
	}
	out->seek_end();
	Vector<uint8_t> body_bytes = FileAccess::get_file_as_array(bodies_path);
	out->store_buffer(body_bytes.ptr(), body_bytes.size());
	DirAccess::replace_with_temp(bodies_path, p_path, false);
	out->store_buffer((const uint8_t *)"RSRC", 4);
	bool written = out->get_error() == OK;
	memdelete(out);
	if (DirAccess::replace_with_temp(out_path, p_path, written) != OK) {
		return ERR_CANT_CREATE;
	}
	return OK;
}

Error ResourceFormatLoaderText::convert_file_to_binary(const String &p_src_path, const String &p_dst_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_src_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, ERR_CANT_OPEN);
	Ref<ResourceInteractiveLoaderText> ria = _prepare_reader(p_src_path);
	ria->open(f);
	return ria->save_as_binary(f, p_dst_path);
}
