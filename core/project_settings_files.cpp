// The settings store's files ("project.zelvo", "project.binary",
// "override.cfg") and the search for the project at start-up.

#include "core/project_settings.h"

#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

// The text format this build writes, and the newest it reads (the check
// spells the number out: its text is fixed).
#define CONFIG_VERSION 3

// The bits of an unsigned length word that no real length uses.
#define LENGTH_TOP_BIT 0x80000000u

// --- Loading ---

void ProjectSettings::_add_custom_features_text(const String &p_text) {
	Vector<String> features = p_text.split(",");
	for (int i = 0; i < features.size(); i++) {
		String feature = features[i].strip_edges();
		if (feature != "") {
			custom_features.insert(feature);
		}
	}
}

void ProjectSettings::_apply_loaded(const String &p_name, const Variant &p_value) {
	// Both savers write the features as one joined text; read it back as
	// features so a load-save cycle keeps them and adds no setting.
	if (p_name == "_custom_features" && p_value.get_type() == Variant::STRING) {
		_add_custom_features_text(p_value);
		return;
	}
	set(p_name, p_value);
}

Error ProjectSettings::_load_settings_text(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return ERR_FILE_NOT_FOUND;
	}

	VariantParser::StreamFile stream;
	stream.file = f;
	String section;
	int lines = 0;
	String error_text;
	while (true) {
		VariantParser::Tag tag;
		String assign;
		Variant value;
		err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			return OK;
		}
		if (err != OK) {
			ERR_PRINT("Error parsing " + p_path + " at line " + itos(lines) + ": " + error_text + " File might be corrupted.");
			memdelete(f);
			return err;
		}

		if (assign == "") {
			if (tag.name != "") {
				section = tag.name;
			}
			continue;
		}
		err = _apply_text_key(section, assign, value);
		if (err != OK) {
			memdelete(f);
			return err;
		}
	}
}

Error ProjectSettings::_apply_text_key(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_section != "") {
		set(p_section + "/" + p_key, p_value);
		return OK;
	}
	// The version counts only before the first section header.
	if (p_key == "config_version") {
		int config_version = p_value;
		ERR_FAIL_COND_V(config_version > 3, ERR_FILE_CANT_OPEN);
		return OK;
	}
	if (p_key == "custom_features" && p_value.get_type() == Variant::STRING) {
		_add_custom_features_text(p_value);
		return OK;
	}
	set(p_key, p_value);
	return OK;
}

// Reads one length word and checks that many bytes remain after it; the
// word comes from the file, so nothing is allocated before the check.
static bool _read_length(FileAccess *p_file, uint32_t &r_length) {
	uint64_t len = p_file->get_len();
	if (p_file->get_position() + 4 > len) {
		return false;
	}
	r_length = p_file->get_32();
	if (r_length & LENGTH_TOP_BIT) {
		return false;
	}
	return r_length <= len - p_file->get_position();
}

Error ProjectSettings::_load_settings_binary(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err != OK) {
		return err;
	}

	uint8_t hdr[4] = {};
	f->get_buffer(hdr, 4);
	if (hdr[0] != 'E' || hdr[1] != 'C' || hdr[2] != 'F' || hdr[3] != 'G') {
		memdelete(f);
		ERR_EXPLAIN("Corrupted header in binary project.binary (not ECFG)");
		ERR_FAIL_V(ERR_FILE_CORRUPT;);
	}

	uint32_t count = f->get_32();
	for (uint32_t i = 0; i < count; i++) {
		uint32_t slen = 0;
		if (!_read_length(f, slen)) {
			memdelete(f);
			ERR_EXPLAIN("Invalid key length in binary settings file: " + p_path);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Vector<uint8_t> key_bytes;
		key_bytes.resize(slen);
		f->get_buffer(key_bytes.ptrw(), slen);
		String key;
		if (slen > 0) {
			key.parse_utf8((const char *)key_bytes.ptr(), slen);
		}

		uint32_t vlen = 0;
		if (!_read_length(f, vlen)) {
			memdelete(f);
			ERR_EXPLAIN("Invalid value length in binary settings file: " + p_path);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Vector<uint8_t> d;
		d.resize(vlen);
		f->get_buffer(d.ptrw(), vlen);
		Variant value;
		err = decode_variant(value, d.ptr(), d.size(), nullptr, true);
		ERR_EXPLAIN("Error decoding property: " + key);
		ERR_CONTINUE(err != OK);
		_apply_loaded(key, value);
	}

	memdelete(f);
	return OK;
}

Error ProjectSettings::_load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path) {
	Error err = _load_settings_text(p_text_path);
	if (err == OK) {
		return OK;
	}
	if (err != ERR_FILE_NOT_FOUND) {
		// A broken text file is reported; the binary file is no fallback.
		ERR_PRINT("Couldn't load file '" + p_text_path + "', error code " + itos(err) + ".");
		return err;
	}
	return _load_settings_binary(p_bin_path);
}

void ProjectSettings::_load_override(const String &p_path) {
	_load_settings_text(p_path);
}

// --- Saving ---

Variant ProjectSettings::_get_save_value(const String &p_name, const CustomMap &p_custom) const {
	if (p_custom.has(p_name)) {
		return p_custom[p_name];
	}
	return get(p_name);
}

// The full name of a key of a section.
static String _full_name(const String &p_section, const String &p_key) {
	return p_section == "" ? p_key : p_section + "/" + p_key;
}

// Closes the temporary file and puts it in place of the target; the target
// is only replaced once everything was written.
static Error _commit_temp(FileAccess *p_file, const String &p_temp, const String &p_target) {
	Error err = p_file->get_error();
	memdelete(p_file);
	bool written = err == OK || err == ERR_FILE_EOF;
	return DirAccess::replace_with_temp(p_temp, p_target, written) == OK ? OK : ERR_FILE_CANT_WRITE;
}

// The comment header, the format version and the custom features.
static void _store_text_header(FileAccess *p_file, const String &p_custom_features) {
	static const char *header[] = {
		"; Engine configuration file.",
		"; It's best edited using the editor UI and not directly,",
		"; since the parameters that go here are not all obvious.",
		";",
		"; Format:",
		";   [section] ; section goes between []",
		";   param=value ; assign values to parameters",
		"",
	};
	for (const char *line : header) {
		p_file->store_line(line);
	}
	p_file->store_string("config_version=" + itos(CONFIG_VERSION) + "\n");
	if (p_custom_features != "") {
		p_file->store_string("custom_features=\"" + p_custom_features + "\"\n");
	}
	p_file->store_string("\n");
}

Error ProjectSettings::_save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features) {
	String target = globalize_path(p_file);
	String temp = target + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(temp, FileAccess::WRITE, &err);
	if (err != OK) {
		ERR_EXPLAIN("Couldn't save project.zelvo - " + p_file);
		ERR_FAIL_COND_V(err, err);
	}

	_store_text_header(file, p_custom_features);
	bool first = true;
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		if (!first) {
			file->store_string("\n");
		}
		first = false;
		if (E->key() != "") {
			file->store_string("[" + E->key() + "]\n\n");
		}
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = F->get();
			String vstr;
			VariantWriter::write_to_string(_get_save_value(_full_name(E->key(), key), p_custom), vstr);
			if (key.find(" ") != -1) {
				key = key.quote();
			}
			file->store_string(key + "=" + vstr + "\n");
		}
	}

	err = _commit_temp(file, temp, target);
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

// Drops an unfinished temporary file; the target stays as it was.
static void _discard_temp(FileAccess *p_file, const String &p_temp) {
	memdelete(p_file);
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (da) {
		da->remove(p_temp);
		memdelete(da);
	}
}

// Measures and encodes one value; empty on failure.
static Error _encode(const Variant &p_value, Vector<uint8_t> &r_bytes) {
	int len = 0;
	Error err = encode_variant(p_value, nullptr, len, true);
	if (err != OK) {
		return err;
	}
	r_bytes.resize(len);
	return encode_variant(p_value, r_bytes.ptrw(), len, true);
}

static void _store_entry(FileAccess *p_file, const String &p_key, const Vector<uint8_t> &p_value) {
	CharString utf8 = p_key.utf8();
	p_file->store_32(utf8.length());
	p_file->store_buffer((const uint8_t *)utf8.get_data(), utf8.length());
	p_file->store_32(p_value.size());
	p_file->store_buffer(p_value.ptr(), p_value.size());
}

Error ProjectSettings::_save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features) {
	String target = globalize_path(p_file);
	String temp = target + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(temp, FileAccess::WRITE, &err);
	if (err != OK) {
		ERR_EXPLAIN("Couldn't save project.binary at " + p_file);
		ERR_FAIL_COND_V(err, err);
	}

	uint32_t count = p_custom_features != "" ? 1 : 0;
	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		count += E->get().size();
	}
	file->store_buffer((const uint8_t *)"ECFG", 4);
	file->store_32(count);

	if (p_custom_features != "") {
		Vector<uint8_t> bytes;
		err = _encode(p_custom_features, bytes);
		if (err != OK) {
			_discard_temp(file, temp);
			ERR_FAIL_V(err);
		}
		_store_entry(file, "_custom_features", bytes);
	}

	for (const Map<String, List<String>>::Element *E = p_props.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = _full_name(E->key(), F->get());
			Vector<uint8_t> bytes;
			err = _encode(_get_save_value(key, p_custom), bytes);
			if (err != OK) {
				_discard_temp(file, temp);
				ERR_FAIL_COND_V(err != OK, ERR_INVALID_DATA);
			}
			_store_entry(file, key, bytes);
		}
	}

	err = _commit_temp(file, temp, target);
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

Error ProjectSettings::save_custom(const String &p_path, const CustomMap &p_custom, const Vector<String> &p_custom_features, bool p_merge_with_current) {
	ERR_FAIL_COND_V(p_path == "", ERR_INVALID_PARAMETER);

	Set<_VCSort> vclist;
	if (p_merge_with_current) {
		for (const Map<StringName, VariantContainer>::Element *G = props.front(); G; G = G->next()) {
			const VariantContainer &v = G->get();
			if (p_custom.has(G->key()) || v.value == v.initial_value) {
				continue;
			}
			_VCSort vc;
			vc.name = G->key();
			vc.order = v.order;
			vclist.insert(vc);
		}
	}
	for (const CustomMap::Element *E = p_custom.front(); E; E = E->next()) {
		// Entries without a setting of their own come after all others.
		_VCSort vc;
		vc.name = E->key();
		vc.order = props.has(E->key()) ? props[E->key()].order : 0xfffffff;
		vclist.insert(vc);
	}

	Map<String, List<String>> sections;
	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const String &name = E->get().name;
		int div = name.find("/");
		if (div < 0) {
			sections[""].push_back(name);
		} else {
			sections[name.substr(0, div)].push_back(name.substr(div + 1, name.length()));
		}
	}

	String features;
	for (int i = 0; i < p_custom_features.size(); i++) {
		if (i > 0) {
			features += ",";
		}
		// The line is written without escapes, so quotes can't be kept.
		features += p_custom_features[i].strip_edges().replace("\"", "");
	}

	if (p_path.ends_with(".zelvo")) {
		return _save_settings_text(p_path, sections, p_custom, features);
	}
	if (p_path.ends_with(".binary")) {
		return _save_settings_binary(p_path, sections, p_custom, features);
	}
	ERR_EXPLAIN("Unknown config file format: " + p_path);
	ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
}

Error ProjectSettings::save() {
	return save_custom(get_resource_path().plus_file("project.zelvo"));
}

Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}

// --- Discovery ---

bool ProjectSettings::_load_resource_pack(const String &p_pack) {
	PackedData *packs = PackedData::get_singleton();
	if (!packs || packs->is_disabled()) {
		return false;
	}
	if (packs->add_pack(p_pack) != OK) {
		return false;
	}
	// Listing res:// now lists the mounted packs.
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	using_datapack = true;
	return true;
}

Error ProjectSettings::_load_project_from_res(const String &p_override_path) {
	Error err = _load_settings_text_or_binary("res://project.zelvo", "res://project.binary");
	if (err == OK) {
		_load_override(p_override_path);
	}
	return err;
}

Error ProjectSettings::_setup_from_packs(const String &p_exec_path, bool &r_mounted) {
	String exec_dir = p_exec_path.get_base_dir();
	String exec_name = p_exec_path.get_file().get_basename();
	r_mounted = _load_resource_pack(exec_dir.plus_file(exec_name + ".pck")) || _load_resource_pack(exec_name + ".pck");
	if (!r_mounted) {
		return OK;
	}
	return _load_project_from_res(exec_dir.plus_file("override.cfg"));
}

static String _without_trailing_slash(const String &p_path) {
	if (p_path.ends_with("/")) {
		return p_path.substr(0, p_path.length() - 1);
	}
	return p_path;
}

Error ProjectSettings::_setup_from_dir(const String &p_path, bool p_upwards) {
	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND_V(!d, ERR_CANT_CREATE);
	// An empty or unusable path leaves the working directory.
	d->change_dir(p_path);

	String current_dir = d->get_current_dir();
	String candidate = current_dir;
	bool found = false;
	Error err = OK;
	while (true) {
		err = _load_settings_text_or_binary(current_dir.plus_file("project.zelvo"), current_dir.plus_file("project.binary"));
		if (err == OK) {
			_load_override(current_dir.plus_file("override.cfg"));
			candidate = current_dir;
			found = true;
			break;
		}
		if (!p_upwards) {
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == current_dir) {
			break; // the root
		}
		current_dir = d->get_current_dir();
	}

	resource_path = candidate.replace("\\", "/");
	memdelete(d);
	if (!found) {
		return err;
	}
	resource_path = _without_trailing_slash(resource_path);
	return OK;
}

Error ProjectSettings::setup(const String &p_path, const String &p_main_pack, bool p_upwards) {
	if (FileAccessNetworkClient::get_singleton()) {
		return _load_project_from_res("res://override.cfg");
	}

	String exec_path = OS::get_singleton()->get_executable_path();

	if (p_main_pack != "") {
		bool ok = _load_resource_pack(p_main_pack);
		ERR_FAIL_COND_V(!ok, ERR_CANT_OPEN);
		return _load_project_from_res(p_main_pack.get_base_dir().plus_file("override.cfg"));
	}

	if (exec_path != "") {
		bool mounted = false;
		Error err = _setup_from_packs(exec_path, mounted);
		if (mounted) {
			return err;
		}
	}

	String resource_dir = OS::get_singleton()->get_resource_dir();
	if (resource_dir != "") {
		resource_path = _without_trailing_slash(resource_dir.replace("\\", "/"));
		return _load_project_from_res("res://override.cfg");
	}

	return _setup_from_dir(p_path, p_upwards);
}
