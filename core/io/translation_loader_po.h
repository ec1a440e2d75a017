#ifndef TRANSLATION_LOADER_PO_H
#define TRANSLATION_LOADER_PO_H

// Reads gettext ".po" files into Translations: single-line "msgid" and
// "msgstr" with quoted string lines, comments, the "fuzzy" mark, and the
// "X-Language" header field for the locale. Plural forms and contexts are
// not understood and fail the load.

#include "core/io/resource_loader.h"

class FileAccess;

class TranslationLoaderPO : public ResourceFormatLoader {
public:
	// Reads an open file and always closes and deletes it. p_path only
	// names the file in error reports. Null on failure, with *r_error
	// ERR_FILE_CORRUPT.
	static RES load_translation(FileAccess *f, Error *r_error, const String &p_path = String());

	// Null with ERR_CANT_OPEN when the file does not open.
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	TranslationLoaderPO() {}
};

#endif // TRANSLATION_LOADER_PO_H
