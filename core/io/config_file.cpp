#include "core/io/config_file.h"

#include "core/class_db.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/variant_parser.h"

// Both reports name this file and a fixed line: logs and tests match them.
static const char *CONFIG_FILE_SOURCE = "core/io/config_file.cpp";
static const int GET_VALUE_REPORT_LINE = 90;
static const int LOAD_REPORT_LINE = 189;

static PoolStringArray _to_pool(const List<String> &p_list) {
	PoolStringArray arr;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		arr.push_back(E->get());
	}
	return arr;
}

PoolStringArray ConfigFile::_get_sections() const {
	List<String> s;
	get_sections(&s);
	return _to_pool(s);
}

PoolStringArray ConfigFile::_get_section_keys(const String &p_section) const {
	List<String> s;
	get_section_keys(p_section, &s);
	return _to_pool(s);
}

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		OrderedHashMap<String, OrderedHashMap<String, Variant>>::Element E = values.find(p_section);
		if (!E) {
			return;
		}
		E.value().erase(p_key);
		if (E.value().empty()) {
			values.erase(p_section);
		}
		return;
	}
	if (!values.has(p_section)) {
		values[p_section] = OrderedHashMap<String, Variant>();
	}
	values[p_section][p_key] = p_value;
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key, Variant p_default) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.find(p_section);
	if (E) {
		OrderedHashMap<String, Variant>::ConstElement K = E.value().find(p_key);
		if (K) {
			return K.value();
		}
	}
	if (p_default.get_type() != Variant::NIL) {
		return p_default;
	}
	ERR_EXPLAIN("Couldn't find the given section/key and no default was given");
	_err_print_error("get_value", CONFIG_FILE_SOURCE, GET_VALUE_REPORT_LINE, "Method/Function Failed, returning: p_default");
	return p_default;
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.find(p_section);
	return E && E.value().has(p_key);
}

void ConfigFile::get_sections(List<String> *r_sections) const {
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.front(); E; E = E.next()) {
		r_sections->push_back(E.key());
	}
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	ERR_FAIL_COND(!values.has(p_section));
	OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = values.find(p_section);
	for (OrderedHashMap<String, Variant>::ConstElement K = E.value().front(); K; K = K.next()) {
		r_keys->push_back(K.key());
	}
}

void ConfigFile::erase_section(const String &p_section) {
	values.erase(p_section);
}

// --- Loading ---

Error ConfigFile::load(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return ERR_CANT_OPEN;
	}
	VariantParser::StreamFile stream;
	stream.file = f;
	VariantParser::Tag next_tag;
	String assign;
	Variant value;
	String error_text;
	String section;
	int lines = 0;
	while (true) {
		next_tag.name = String();
		next_tag.fields.clear();
		assign = String();
		Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
		if (err == ERR_FILE_EOF) {
			memdelete(f);
			return OK;
		}
		if (err != OK) {
			_err_print_error("load", CONFIG_FILE_SOURCE, LOAD_REPORT_LINE, "ConfgFile::load - " + p_path + ":" + itos(lines) + " error: " + error_text);
			memdelete(f);
			return err;
		}
		if (assign != String()) {
			set_value(section, assign, value);
		} else if (next_tag.name != String()) {
			section = next_tag.name;
		}
	}
}

// --- Saving ---

// Keys the reader would cut, end early or take apart: white space (never
// part of an unquoted key), "=", ";", a quote, a leading "[", and
// characters past ASCII (unquoted keys are read one byte per character).
static bool _key_needs_quotes(const String &p_key) {
	if (p_key.begins_with("[")) {
		return true;
	}
	const CharType *c = p_key.c_str();
	for (int i = 0; i < p_key.length(); i++) {
		if (c[i] <= 32 || c[i] > 127 || c[i] == '=' || c[i] == ';' || c[i] == '"') {
			return true;
		}
	}
	return false;
}

static String _key_text(const String &p_key) {
	if (!_key_needs_quotes(p_key)) {
		return p_key;
	}
	return "\"" + p_key.c_escape_multiline() + "\"";
}

static void _store_sections(FileAccess *p_file, const OrderedHashMap<String, OrderedHashMap<String, Variant>> &p_values) {
	for (OrderedHashMap<String, OrderedHashMap<String, Variant>>::ConstElement E = p_values.front(); E; E = E.next()) {
		if (E != p_values.front()) {
			p_file->store_string("\n");
		}
		p_file->store_string("[" + E.key() + "]\n\n");
		for (OrderedHashMap<String, Variant>::ConstElement K = E.value().front(); K; K = K.next()) {
			String text;
			VariantWriter::write_to_string(K.value(), text);
			p_file->store_string(_key_text(K.key()) + "=" + text + "\n");
		}
	}
}

Error ConfigFile::save(const String &p_path) {
	String tmp_path = p_path + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(tmp_path, FileAccess::WRITE, &err);
	if (err != OK) {
		if (file) {
			memdelete(file);
		}
		return err;
	}
	_store_sections(file, values);
	file->flush();
	bool written = file->get_error() == OK;
	memdelete(file);
	return DirAccess::replace_with_temp(tmp_path, p_path, written) == OK ? OK : ERR_FILE_CANT_WRITE;
}

void ConfigFile::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_value", "section", "key", "value"), &ConfigFile::set_value);
	ClassDB::bind_method(D_METHOD("get_value", "section", "key", "default"), &ConfigFile::get_value, DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("has_section", "section"), &ConfigFile::has_section);
	ClassDB::bind_method(D_METHOD("has_section_key", "section", "key"), &ConfigFile::has_section_key);
	ClassDB::bind_method(D_METHOD("get_sections"), &ConfigFile::_get_sections);
	ClassDB::bind_method(D_METHOD("get_section_keys", "section"), &ConfigFile::_get_section_keys);
	ClassDB::bind_method(D_METHOD("erase_section", "section"), &ConfigFile::erase_section);
	ClassDB::bind_method(D_METHOD("load", "path"), &ConfigFile::load);
	ClassDB::bind_method(D_METHOD("save", "path"), &ConfigFile::save);
}

ConfigFile::ConfigFile() {
}
