#include "core/io/translation_loader_po.h"

#include "core/os/file_access.h"
#include "core/translation.h"

namespace {

enum PoStatus {
	STATUS_NONE,
	STATUS_READING_ID,
	STATUS_READING_STRING,
};

// What the reader keeps between lines.
struct PoReader {
	Ref<Translation> translation;
	String path;
	String msg_id;
	String msg_str;
	String config;
	PoStatus status = STATUS_NONE;
	int line = 1;
	bool skip_this = false;
	bool skip_next = false;

	// The explanation of a failure: the file and line, then p_text.
	String failure(const String &p_text) const { return path + ":" + itos(line) + p_text; }

	// Adds the entry read so far; an empty id is the header, and the first
	// non-empty header wins.
	void finish_entry() {
		if (msg_id != "") {
			if (!skip_this) {
				translation->add_message(msg_id, msg_str);
			}
		} else if (config == "") {
			config = msg_str;
		}
	}

	bool parse_line(String p_line, String &r_failure);
	bool parse_file(FileAccess *f, String &r_failure);
	void apply_config();
};

// The end of a quoted string: the first quote without a backslash before it.
int _find_end_quote(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		if (p_text[i] == '"' && (i == 0 || p_text[i - 1] != '\\')) {
			return i;
		}
	}
	return -1;
}

bool PoReader::parse_line(String p_line, String &r_failure) {
	String l = p_line.strip_edges();
	if (l.begins_with("msgid")) {
		if (status == STATUS_READING_ID) {
			r_failure = failure(" Unexpected 'msgid', was expecting 'msgstr' while parsing: ");
			return false;
		}
		finish_entry();
		l = l.substr(5, l.length()).strip_edges();
		status = STATUS_READING_ID;
		msg_id = "";
		msg_str = "";
		skip_this = skip_next;
		skip_next = false;
	}
	if (l.begins_with("msgstr")) {
		if (status != STATUS_READING_ID) {
			r_failure = failure(" Unexpected 'msgstr', was expecting 'msgid' while parsing: ");
			return false;
		}
		l = l.substr(6, l.length()).strip_edges();
		status = STATUS_READING_STRING;
	}
	if (l == "" || l.begins_with("#")) {
		if (l.find("fuzzy") != -1) {
			skip_next = true;
		}
		line++;
		return true;
	}
	if (!l.begins_with("\"") || status == STATUS_NONE) {
		r_failure = failure(" Invalid line '" + l + "' while parsing: ");
		return false;
	}
	l = l.substr(1, l.length());
	int end_pos = _find_end_quote(l);
	if (end_pos == -1) {
		r_failure = failure(" Expected '\"' at end of message while parsing file: ");
		return false;
	}
	l = l.substr(0, end_pos).c_unescape();
	if (status == STATUS_READING_ID) {
		msg_id += l;
	} else {
		msg_str += l;
	}
	line++;
	return true;
}

bool PoReader::parse_file(FileAccess *f, String &r_failure) {
	while (true) {
		String l = f->get_line();
		bool at_end = f->eof_reached();
		// A last line without a line feed still counts.
		if (!(at_end && l.empty()) && !parse_line(l, r_failure)) {
			return false;
		}
		if (!at_end) {
			continue;
		}
		if (status == STATUS_READING_ID) {
			r_failure = failure(" Unexpected EOF while reading 'msgid' at file: ");
			return false;
		}
		if (status == STATUS_READING_STRING) {
			finish_entry();
		}
		return true;
	}
}

// gettext's tools write the standard "Language" field (empty in templates);
// older files carry "X-Language", which wins when both are present.
void PoReader::apply_config() {
	Vector<String> configs = config.split("\n");
	String language;
	bool has_x_language = false;
	for (int i = 0; i < configs.size(); i++) {
		String c = configs[i].strip_edges();
		int p = c.find(":");
		if (p == -1) {
			continue;
		}
		String prop = c.substr(0, p).strip_edges();
		String value = c.substr(p + 1, c.length()).strip_edges();
		if (prop == "X-Language") {
			has_x_language = true;
			translation->set_locale(value);
		} else if (prop == "Language" && !value.empty()) {
			language = value;
		}
	}
	if (!has_x_language && !language.empty()) {
		translation->set_locale(language);
	}
}

} // namespace

RES TranslationLoaderPO::load_translation(FileAccess *f, Error *r_error, const String &p_path) {
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	PoReader reader;
	reader.translation.instance();
	reader.path = p_path;
	String failure;
	bool parsed = reader.parse_file(f, failure);
	f->close();
	memdelete(f);
	if (!parsed) {
		ERR_EXPLAIN(failure);
		ERR_FAIL_V(RES());
	}
	if (reader.config == "") {
		ERR_EXPLAIN("No config found in file: " + p_path);
		ERR_FAIL_V(RES());
	}
	reader.apply_config();
	if (r_error) {
		*r_error = OK;
	}
	return reader.translation;
}

RES TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(!f, RES());
	return load_translation(f, r_error, p_path);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return p_type == "Translation";
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "po") {
		return "Translation";
	}
	return "";
}
