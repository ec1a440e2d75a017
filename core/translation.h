#ifndef TRANSLATION_H
#define TRANSLATION_H

// Translations: Translation holds the texts of one locale, and the
// TranslationServer picks the text to show for the current locale. The
// server also owns the table of known locale codes, which every locale
// change is checked against.

#include "core/resource.h"

class Translation : public Resource {
	ZVCLASS(Translation, Resource);
	OBJ_SAVE_TYPE(Translation);

	String locale = "en";
	// Ordered by the identity of the interned names, not by text.
	Map<StringName, StringName> translation_map;

	PoolVector<String> _get_message_list() const;
	// The table as source, translation, source, translation...
	PoolVector<String> _get_messages() const;
	// Adds every pair of the array; an odd count adds nothing.
	void _set_messages(const PoolVector<String> &p_messages);

protected:
	static void _bind_methods();

public:
	String get_base_extension() const override { return "translation"; }

	// Stores the standard form of the code; an unknown code falls back to
	// its first two characters, and when those are unknown too the locale
	// is kept and the failure reported.
	void set_locale(const String &p_locale);
	String get_locale() const;

	// Replaces an earlier translation of the same source.
	void add_message(const StringName &p_src_text, const StringName &p_xlated_text);
	// The translation, or the empty name when there is none.
	virtual StringName get_message(const StringName &p_src_text) const;
	// A missing entry is ignored.
	void erase_message(const StringName &p_src_text);

	void get_message_list(List<StringName> *r_messages) const;
	int get_message_count() const;

	Translation() {}
};

class TranslationServer : public Object {
	ZVCLASS(TranslationServer, Object);

	String locale = "en";
	String fallback;
	// Ordered by object address: lookups visit them in that order.
	Set<Ref<Translation>> translations;
	Ref<Translation> tool_translation;
	Map<String, String> locale_name_map;

	static TranslationServer *singleton;

	// The first non-empty answer for p_locale: an exact locale match first,
	// then one of the same two-character language.
	StringName _translate_for(const StringName &p_message, const String &p_locale) const;
	bool _load_translations(const String &p_from);

protected:
	static void _bind_methods();

public:
	static TranslationServer *get_singleton() { return singleton; }

	// Like Translation::set_locale; on success the main loop is told and
	// the translation-remapped resources are reloaded.
	void set_locale(const String &p_locale);
	String get_locale() const;

	// The display name of exactly this code; "" for an unknown one.
	String get_locale_name(const String &p_locale) const;

	// Adding the same translation twice keeps one; an empty one is ignored.
	void add_translation(const Ref<Translation> &p_translation);
	void remove_translation(const Ref<Translation> &p_translation);

	// The text for the current locale, then the fallback locale, else the
	// message itself.
	StringName translate(const StringName &p_message) const;

	// Exact and case-sensitive.
	static bool is_locale_valid(const String &p_locale);
	// "-" becomes "_", and a whole legacy code its current one.
	static String standardize_locale(const String &p_locale);
	static Vector<String> get_all_locales();
	static Vector<String> get_all_locale_names();

	void set_tool_translation(const Ref<Translation> &p_translation);
	// The tool translation's text, or the message itself.
	StringName tool_translate(const StringName &p_message) const;

	// Keeps the tool translation.
	void clear();

	// Loads the translations the project settings list for every locale,
	// the current language and the current locale.
	void load_translations();
	// Reads "locale/test" (or the OS locale) and "locale/fallback".
	void setup();

	TranslationServer();
	~TranslationServer();
};

#endif // TRANSLATION_H
