#include "core/io/translation_loader_po.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/translation.h"

#include "core/core_fixture.h"
#include "core/io/io_files_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PoLoaderTest : public IoFilesTest {
protected:
	TranslationLoaderPO loader;

	void SetUp() override {
		IoFilesTest::SetUp();
		ClassDB::register_class<Translation>();
	}

	// Writes p_text as "test.po" and loads it.
	Ref<Translation> load_text(const std::string &p_text, Error *r_error = nullptr) {
		write_file("test.po", p_text);
		return loader.load(path("test.po"), "", r_error);
	}

	std::string message(const Ref<Translation> &p_translation, const char *p_source) {
		return String(p_translation->get_message(String::utf8(p_source))).utf8().get_data();
	}
};

const std::string HEADER = "msgid \"\"\nmsgstr \"\"\n\"X-Language: de\\n\"\n\n";

} // namespace

TEST_F(PoLoaderTest, ReadsHeaderLocaleAndMessages) {
	Error err = FAILED;
	ErrorCapture capture;
	Ref<Translation> t = load_text(HEADER +
					"# a comment\n"
					"msgid \"Hello\"\n"
					"msgstr \"Hallo\"\n"
					"\n"
					"msgid \"\"\n"
					"\"Hello, \"\n"
					"\"world\"\n"
					"msgstr \"Hallo \\\"Welt\\\"\" junk\n"
					"msgid \"Empty\"\n"
					"msgstr \"\"\n",
			&err);
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(str(t->get_locale()), "de");
	EXPECT_EQ(t->get_message_count(), 3);
	EXPECT_EQ(message(t, "Hello"), "Hallo");
	EXPECT_EQ(message(t, "Hello, world"), "Hallo \"Welt\"");
	EXPECT_EQ(message(t, "Empty"), "");
}

TEST_F(PoLoaderTest, HeaderWithoutLanguageKeepsEnglish) {
	Ref<Translation> t = load_text("msgid \"\"\nmsgstr \"Project-Id-Version: x\\n\"\n");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(str(t->get_locale()), "en");
	EXPECT_EQ(t->get_message_count(), 0);
}

// Headers as gettext's tools write them: the standard "Language" field sets
// the locale; "X-Language" wins wherever it stands.
TEST_F(PoLoaderTest, LanguageFieldSetsTheLocaleUnlessXLanguageIsThere) {
	struct Case {
		const char *fields;
		const char *locale;
	};
	const Case cases[] = {
		{ "\"Language: de\\n\"\n", "de" },
		{ "\"Language: pt_BR\\n\"\n", "pt_BR" },
		{ "\"Language: \\n\"\n", "en" },
		{ "\"Language-Team: German\\n\"\n", "en" },
		{ "\"Language: fr\\n\"\n\"X-Language: de\\n\"\n", "de" },
		{ "\"X-Language: de\\n\"\n\"Language: fr\\n\"\n", "de" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fields);
		ErrorCapture capture;
		Ref<Translation> t = load_text(std::string("msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: adduser\\n\"\n") + c.fields +
				"\"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgid \"Done.\"\nmsgstr \"Fertig.\"\n");
		ASSERT_TRUE(t.is_valid());
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(str(t->get_locale()), c.locale);
		EXPECT_EQ(message(t, "Done."), "Fertig.");
	}
}

TEST_F(PoLoaderTest, FuzzyEntryIsSkippedAndTheNextKept) {
	Ref<Translation> t = load_text(HEADER +
			"#, fuzzy\n"
			"msgid \"Old\"\n"
			"msgstr \"Alt\"\n"
			"msgid \"New\"\n"
			"msgstr \"Neu\"\n");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(message(t, "Old"), "");
	EXPECT_EQ(message(t, "New"), "Neu");
	EXPECT_EQ(t->get_message_count(), 1);
}

TEST_F(PoLoaderTest, LastLineWithoutLineFeedCounts) {
	Ref<Translation> t = load_text(HEADER + "msgid \"Hello\"\nmsgstr \"Hallo\"");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(message(t, "Hello"), "Hallo");

	t = load_text(HEADER + "msgid \"Hello\"\nmsgstr \"\"\n\"Hal\"\n\"lo\"");
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(message(t, "Hello"), "Hallo");
}

TEST_F(PoLoaderTest, CommentsOnlyFailsWithoutConfig) {
	Error err = OK;
	ErrorCapture capture;
	Ref<Translation> t = load_text("# nothing\n\n#, fuzzy\n", &err);
	EXPECT_TRUE(t.is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: RES()");
	EXPECT_EQ(capture.errors[0].explanation, "No config found in file: " + host("test.po"));
}

TEST_F(PoLoaderTest, BadLinesFailWithFileAndLine) {
	struct Case {
		const char *name;
		std::string text;
		std::string explanation;
	};
	const Case cases[] = {
		{ "context", HEADER + "msgctxt \"menu\"\n", "docs/de.po:5 Invalid line 'msgctxt \"menu\"' while parsing: " },
		{ "plural", "msgid \"a\"\nmsgid_plural \"b\"\n", "docs/de.po:2 Unexpected 'msgid', was expecting 'msgstr' while parsing: " },
		{ "plural text", "msgid \"a\"\nmsgstr[0] \"b\"\n", "docs/de.po:2 Invalid line '[0] \"b\"' while parsing: " },
		{ "msgstr first", "# c\nmsgstr \"b\"\n", "docs/de.po:2 Unexpected 'msgstr', was expecting 'msgid' while parsing: " },
		{ "string while idle", "\"a\"\n", "docs/de.po:1 Invalid line '\"a\"' while parsing: " },
		{ "end quote", "msgid \"a\\\\\"\n", "docs/de.po:1 Expected '\"' at end of message while parsing file: " },
		{ "lone quote", "msgid \"\n", "docs/de.po:1 Expected '\"' at end of message while parsing file: " },
		{ "eof in id", "msgid \"a\"\n\n", "docs/de.po:3 Unexpected EOF while reading 'msgid' at file: " },
		{ "eof in id, no line feed", "msgid \"a\"", "docs/de.po:2 Unexpected EOF while reading 'msgid' at file: " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_file("de.po", c.text);
		FileAccess *f = FileAccess::open(path("de.po"), FileAccess::READ);
		ASSERT_NE(f, nullptr);
		Error err = OK;
		ErrorCapture capture;
		RES r = TranslationLoaderPO::load_translation(f, &err, "docs/de.po");
		EXPECT_TRUE(r.is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: RES()");
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
	}
}

TEST_F(PoLoaderTest, MissingFileCannotOpen) {
	Error err = OK;
	ErrorCapture capture;
	RES r = loader.load(path("missing.po"), "", &err);
	EXPECT_TRUE(r.is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !f ' is true. returned: RES()");
}

TEST_F(PoLoaderTest, RecognizesPoFilesAndTranslations) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(str(extensions.front()->get()), "po");
	EXPECT_TRUE(loader.handles_type("Translation"));
	EXPECT_FALSE(loader.handles_type("Resource"));
	EXPECT_EQ(str(loader.get_resource_type("a/b.PO")), "Translation");
	EXPECT_EQ(str(loader.get_resource_type("a/b.pot")), "");
}

TEST_F(PoLoaderTest, ServerLoadsTheListedTranslations) {
	ClassDB::register_class<TranslationServer>();
	ScopedProject project(String::utf8(tmp.c_str()));
	ResourceLoader::add_resource_format_loader(&loader);
	TranslationServer *server = memnew(TranslationServer);

	write_file("all.po", HEADER + "msgid \"All\"\nmsgstr \"Alle\"\n");
	write_file("de.po", HEADER + "msgid \"Lang\"\nmsgstr \"Sprache\"\n");
	write_file("de_AT.po", "msgid \"\"\nmsgstr \"X-Language: de_AT\\n\"\nmsgid \"Jan\"\nmsgstr \"J\xC3\xA4nner\"\n");
	write_file("fr.po", "msgid \"\"\nmsgstr \"X-Language: fr\\n\"\nmsgid \"All\"\nmsgstr \"Tout\"\n");
	auto paths = [](std::initializer_list<const char *> p_names) {
		PoolVector<String> out;
		for (const char *n : p_names) {
			out.push_back(String("res://") + n);
		}
		return out;
	};
	project.set("locale/translations", paths({ "all.po" }));
	project.set("locale/translations_de", paths({ "de.po" }));
	project.set("locale/translations_de_AT", paths({ "de_AT.po" }));
	project.set("locale/translations_fr", paths({ "fr.po" }));

	server->set_locale("de_AT");
	server->load_translations();
	EXPECT_EQ(str(server->translate("All")), "Alle");
	EXPECT_EQ(str(server->translate("Lang")), "Sprache");
	EXPECT_EQ(str(server->translate("Jan")), "J\xC3\xA4nner");

	memdelete(server);
	ResourceLoader::remove_resource_format_loader(&loader);
}
