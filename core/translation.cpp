#include "core/translation.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/project_settings.h"

namespace {

#include "core/locales.gen.h"

// Legacy codes and the codes that replaced them.
const char *const locale_renames[][2] = {
	{ "in", "id" },
	{ "iw", "he" },
	{ "no", "nb" },
	{ nullptr, nullptr },
};

void _notify_translation_changed() {
	OS *os = OS::get_singleton();
	MainLoop *main_loop = os ? os->get_main_loop() : nullptr;
	if (main_loop) {
		main_loop->notification(MainLoop::NOTIFICATION_TRANSLATION_CHANGED);
	}
}

// Every locale code held here has two characters at least; the check keeps
// a shorter one from being read past its end.
bool _same_language(const String &p_a, const String &p_b) {
	if (p_a.length() < 2 || p_b.length() < 2) {
		return false;
	}
	return p_a[0] == p_b[0] && p_a[1] == p_b[1];
}

} // namespace

// --- Translation ---

PoolVector<String> Translation::_get_message_list() const {
	PoolVector<String> msgs;
	msgs.resize(translation_map.size());
	int idx = 0;
	PoolVector<String>::Write w = msgs.write();
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		w[idx++] = E->key();
	}
	return msgs;
}

PoolVector<String> Translation::_get_messages() const {
	PoolVector<String> msgs;
	msgs.resize(translation_map.size() * 2);
	int idx = 0;
	PoolVector<String>::Write w = msgs.write();
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		w[idx++] = E->key();
		w[idx++] = E->get();
	}
	return msgs;
}

void Translation::_set_messages(const PoolVector<String> &p_messages) {
	int msg_count = p_messages.size();
	ERR_FAIL_COND(msg_count % 2);
	PoolVector<String>::Read r = p_messages.read();
	for (int i = 0; i < msg_count; i += 2) {
		add_message(r[i], r[i + 1]);
	}
}

void Translation::set_locale(const String &p_locale) {
	String univ_locale = TranslationServer::standardize_locale(p_locale);
	if (TranslationServer::is_locale_valid(univ_locale)) {
		locale = univ_locale;
	} else {
		String trimmed_locale = univ_locale.substr(0, 2);
		ERR_EXPLAIN("Invalid locale: " + trimmed_locale);
		ERR_FAIL_COND(!TranslationServer::is_locale_valid(trimmed_locale));
		// The language is known: the explanation must not reach a later report.
		_err_clear_last_error();
		locale = trimmed_locale;
	}
	_notify_translation_changed();
}

String Translation::get_locale() const {
	return locale;
}

void Translation::add_message(const StringName &p_src_text, const StringName &p_xlated_text) {
	translation_map[p_src_text] = p_xlated_text;
}

StringName Translation::get_message(const StringName &p_src_text) const {
	const Map<StringName, StringName>::Element *E = translation_map.find(p_src_text);
	if (!E) {
		return StringName();
	}
	return E->get();
}

void Translation::erase_message(const StringName &p_src_text) {
	translation_map.erase(p_src_text);
}

void Translation::get_message_list(List<StringName> *r_messages) const {
	for (const Map<StringName, StringName>::Element *E = translation_map.front(); E; E = E->next()) {
		r_messages->push_back(E->key());
	}
}

int Translation::get_message_count() const {
	return translation_map.size();
}

void Translation::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_locale", "locale"), &Translation::set_locale);
	ClassDB::bind_method(D_METHOD("get_locale"), &Translation::get_locale);
	ClassDB::bind_method(D_METHOD("add_message", "src_message", "xlated_message"), &Translation::add_message);
	ClassDB::bind_method(D_METHOD("get_message", "src_message"), &Translation::get_message);
	ClassDB::bind_method(D_METHOD("erase_message", "src_message"), &Translation::erase_message);
	ClassDB::bind_method(D_METHOD("get_message_list"), &Translation::_get_message_list);
	ClassDB::bind_method(D_METHOD("get_message_count"), &Translation::get_message_count);
	ClassDB::bind_method(D_METHOD("_set_messages"), &Translation::_set_messages);
	ClassDB::bind_method(D_METHOD("_get_messages"), &Translation::_get_messages);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_STRING_ARRAY, "messages", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_messages", "_get_messages");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "locale"), "set_locale", "get_locale");
}

// --- Locale table ---

bool TranslationServer::is_locale_valid(const String &p_locale) {
	for (const char *const *code = locale_list; *code; code++) {
		if (p_locale == *code) {
			return true;
		}
	}
	return false;
}

String TranslationServer::standardize_locale(const String &p_locale) {
	String univ_locale = p_locale.replace("-", "_");
	for (int i = 0; locale_renames[i][0]; i++) {
		if (univ_locale == locale_renames[i][0]) {
			return locale_renames[i][1];
		}
	}
	return univ_locale;
}

Vector<String> TranslationServer::get_all_locales() {
	Vector<String> locales;
	for (const char *const *code = locale_list; *code; code++) {
		locales.push_back(*code);
	}
	return locales;
}

Vector<String> TranslationServer::get_all_locale_names() {
	Vector<String> names;
	for (const char *const *name = locale_names; *name; name++) {
		names.push_back(String::utf8(*name));
	}
	return names;
}

String TranslationServer::get_locale_name(const String &p_locale) const {
	const Map<String, String>::Element *E = locale_name_map.find(p_locale);
	if (!E) {
		return String();
	}
	return E->get();
}

// --- TranslationServer ---

TranslationServer *TranslationServer::singleton = nullptr;

void TranslationServer::set_locale(const String &p_locale) {
	String univ_locale = standardize_locale(p_locale);
	if (is_locale_valid(univ_locale)) {
		locale = univ_locale;
	} else {
		String trimmed_locale = univ_locale.substr(0, 2);
		ERR_EXPLAIN("Invalid locale: " + trimmed_locale);
		ERR_FAIL_COND(!is_locale_valid(trimmed_locale));
		// The language is known: the explanation must not reach a later report.
		_err_clear_last_error();
		locale = trimmed_locale;
	}
	_notify_translation_changed();
	ResourceLoader::reload_translation_remaps();
}

String TranslationServer::get_locale() const {
	return locale;
}

void TranslationServer::add_translation(const Ref<Translation> &p_translation) {
	if (p_translation.is_null()) {
		return;
	}
	translations.insert(p_translation);
}

void TranslationServer::remove_translation(const Ref<Translation> &p_translation) {
	translations.erase(p_translation);
}

void TranslationServer::clear() {
	translations.clear();
}

StringName TranslationServer::_translate_for(const StringName &p_message, const String &p_locale) const {
	// The exact locale wins over its language, whatever the set's order:
	// a first pass for it, a second for the language.
	for (int pass = 0; pass < 2; pass++) {
		const bool exact = pass == 0;
		for (const Set<Ref<Translation>>::Element *E = translations.front(); E; E = E->next()) {
			const Ref<Translation> &t = E->get();
			if (exact ? t->get_locale() != p_locale : !_same_language(t->get_locale(), p_locale)) {
				continue;
			}
			StringName r = t->get_message(p_message);
			if (r != StringName()) {
				return r;
			}
		}
	}
	return StringName();
}

StringName TranslationServer::translate(const StringName &p_message) const {
	StringName res = _translate_for(p_message, locale);
	if (res == StringName() && fallback.length() >= 2) {
		res = _translate_for(p_message, fallback);
	}
	if (res == StringName()) {
		return p_message;
	}
	return res;
}

void TranslationServer::set_tool_translation(const Ref<Translation> &p_translation) {
	tool_translation = p_translation;
}

StringName TranslationServer::tool_translate(const StringName &p_message) const {
	if (tool_translation.is_valid()) {
		StringName r = tool_translation->get_message(p_message);
		if (r != StringName()) {
			return r;
		}
	}
	return p_message;
}

bool TranslationServer::_load_translations(const String &p_from) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings || !settings->has_setting(p_from)) {
		return false;
	}
	PoolVector<String> paths = settings->get(p_from);
	int count = paths.size();
	PoolVector<String>::Read r = paths.read();
	for (int i = 0; i < count; i++) {
		Ref<Translation> tr = ResourceLoader::load(r[i]);
		if (tr.is_valid()) {
			add_translation(tr);
		}
	}
	return true;
}

void TranslationServer::load_translations() {
	String language = locale.substr(0, 2);
	_load_translations("locale/translations");
	_load_translations("locale/translations_" + language);
	if (language != locale) {
		_load_translations("locale/translations_" + locale);
	}
}

void TranslationServer::setup() {
	String test = String(GLOBAL_DEF("locale/test", "")).strip_edges();
	if (test != "") {
		set_locale(test);
	} else {
		set_locale(OS::get_singleton()->get_locale());
	}
	fallback = GLOBAL_DEF("locale/fallback", "en");
}

void TranslationServer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_locale", "locale"), &TranslationServer::set_locale);
	ClassDB::bind_method(D_METHOD("get_locale"), &TranslationServer::get_locale);
	ClassDB::bind_method(D_METHOD("get_locale_name", "locale"), &TranslationServer::get_locale_name);
	ClassDB::bind_method(D_METHOD("translate", "message"), &TranslationServer::translate);
	ClassDB::bind_method(D_METHOD("add_translation", "translation"), &TranslationServer::add_translation);
	ClassDB::bind_method(D_METHOD("remove_translation", "translation"), &TranslationServer::remove_translation);
	ClassDB::bind_method(D_METHOD("clear"), &TranslationServer::clear);
}

TranslationServer::TranslationServer() {
	singleton = this;
	for (int i = 0; locale_list[i]; i++) {
		locale_name_map.insert(locale_list[i], String::utf8(locale_names[i]));
	}
}

TranslationServer::~TranslationServer() {
	locale_name_map.clear();
	tool_translation.unref();
	translations.clear();
	if (singleton == this) {
		singleton = nullptr;
	}
}

// --- Interface texts ---

String RTR(const String &p_text) {
	TranslationServer *ts = TranslationServer::get_singleton();
	if (!ts) {
		return p_text;
	}
	String rtr = ts->tool_translate(p_text);
	if (rtr == String() || rtr == p_text) {
		return ts->translate(p_text);
	}
	return rtr;
}
