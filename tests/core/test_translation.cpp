#include "core/translation.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/project_settings.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

Ref<Translation> make_translation(const char *p_locale, const std::vector<std::pair<const char *, const char *>> &p_messages) {
	Ref<Translation> t;
	t.instance();
	t->set_locale(p_locale);
	for (const auto &m : p_messages) {
		t->add_message(String::utf8(m.first), String::utf8(m.second));
	}
	return t;
}

std::set<std::pair<std::string, std::string>> pairs_of(const PoolVector<String> &p_flat) {
	std::set<std::pair<std::string, std::string>> out;
	for (int i = 0; i + 1 < p_flat.size(); i += 2) {
		out.insert({ str(p_flat[i]), str(p_flat[i + 1]) });
	}
	return out;
}

class TranslationTest : public testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<Translation>();
		ClassDB::register_class<TranslationServer>();
	}
};

// A server and a settings store for one test.
class TranslationServerTest : public TranslationTest {
protected:
	ProjectSettings *settings = nullptr;
	TranslationServer *server = nullptr;

	void SetUp() override {
		TranslationTest::SetUp();
		settings = memnew(ProjectSettings);
		server = memnew(TranslationServer);
	}
	void TearDown() override {
		memdelete(server);
		memdelete(settings);
	}

	std::string translate(const char *p_message) { return str(server->translate(p_message)); }
};

} // namespace

// --- Translation ---

TEST_F(TranslationTest, NewOneIsEnglishAndEmpty) {
	Ref<Translation> t;
	t.instance();
	EXPECT_EQ(str(t->get_locale()), "en");
	EXPECT_EQ(t->get_message_count(), 0);
	EXPECT_EQ(t->get_message("Hello"), StringName());
	EXPECT_EQ(str(t->get_base_extension()), "translation");
	EXPECT_EQ(str(t->get_save_class()), "Translation");
}

TEST_F(TranslationTest, AddingASourceAgainReplacesItsText) {
	Ref<Translation> t = make_translation("de", { { "Hello", "Hallo" }, { "Hello", "Servus" } });
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_EQ(str(t->get_message("Hello")), "Servus");

	ErrorCapture capture;
	t->erase_message("Missing");
	t->erase_message("Hello");
	EXPECT_EQ(t->get_message_count(), 0);
	EXPECT_TRUE(capture.empty());
}

TEST_F(TranslationTest, StoredMessagesAreSourceTranslationPairs) {
	Ref<Translation> t = make_translation("de", { { "a", "x" }, { "b", "y" } });
	PoolVector<String> flat = t->get("messages");
	ASSERT_EQ(flat.size(), 4);
	std::set<std::pair<std::string, std::string>> expected = { { "a", "x" }, { "b", "y" } };
	EXPECT_EQ(pairs_of(flat), expected);

	PoolVector<String> list = t->call("get_message_list");
	std::set<std::string> sources = { str(list[0]), str(list[1]) };
	EXPECT_EQ(sources, (std::set<std::string>{ "a", "b" }));

	Ref<Translation> copy;
	copy.instance();
	copy->set("messages", flat);
	EXPECT_EQ(copy->get_message_count(), 2);
	EXPECT_EQ(str(copy->get_message("a")), "x");
	EXPECT_EQ(str(copy->get_message("b")), "y");
}

TEST_F(TranslationTest, OddMessageArrayReportsAndAddsNothing) {
	Ref<Translation> t = make_translation("de", { { "a", "x" } });
	PoolVector<String> three;
	three.push_back("b");
	three.push_back("y");
	three.push_back("c");
	ErrorCapture capture;
	t->set("messages", three);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' msg_count % 2 ' is true.");
	EXPECT_EQ(t->get_message_count(), 1);
	EXPECT_EQ(str(t->get_message("a")), "x");
}

TEST_F(TranslationTest, StoredPropertiesHaveTheirTypesAndUsages) {
	Ref<Translation> t;
	t.instance();
	List<PropertyInfo> props;
	t->get_property_list(&props);
	int found = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "messages") {
			EXPECT_EQ(E->get().type, Variant::POOL_STRING_ARRAY);
			EXPECT_EQ(E->get().usage, 0x100005u);
			found++;
		} else if (E->get().name == "locale") {
			EXPECT_EQ(E->get().type, Variant::STRING);
			EXPECT_EQ(E->get().usage, 7u);
			found++;
		}
	}
	EXPECT_EQ(found, 2);
}

TEST_F(TranslationTest, SetLocaleStoresTheStandardForm) {
	struct Case {
		const char *given;
		const char *stored;
	};
	const Case cases[] = {
		{ "en-US", "en_US" },
		{ "de-AT", "de_AT" },
		{ "in", "id" },
		{ "pt_XX", "pt" },
		{ "sr_Cyrl", "sr_Cyrl" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.given);
		Ref<Translation> t;
		t.instance();
		ErrorCapture capture;
		t->set_locale(c.given);
		EXPECT_EQ(str(t->get_locale()), c.stored);
		EXPECT_TRUE(capture.empty());
		// A dropped explanation never reaches a later report.
		EXPECT_EQ(std::string(OS::get_singleton()->get_last_error()), "");
		EXPECT_FALSE(_err_error_exists);
	}
}

TEST_F(TranslationTest, SetLocaleRefusesAnUnknownLanguage) {
	Ref<Translation> t = make_translation("de", {});
	for (const char *bad : { "xx", "xx_YY", "no_NO", "C" }) {
		SCOPED_TRACE(bad);
		ErrorCapture capture;
		t->set_locale(bad);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !TranslationServer::is_locale_valid(trimmed_locale) ' is true.");
		EXPECT_EQ(capture.errors[0].explanation, "Invalid locale: " + str(String(bad).substr(0, 2)));
		EXPECT_EQ(str(t->get_locale()), "de");
	}
}

// --- Locale table ---

TEST_F(TranslationTest, LocaleTableKeepsItsOrder) {
	Vector<String> codes = TranslationServer::get_all_locales();
	Vector<String> names = TranslationServer::get_all_locale_names();
	ASSERT_EQ(codes.size(), 357);
	ASSERT_EQ(names.size(), 357);
	EXPECT_EQ(str(codes[0]), "aa");
	EXPECT_EQ(str(codes[356]), "zu_ZA");
	EXPECT_LT(codes.find("ayc_PE"), codes.find("ay_PE"));
	EXPECT_LT(codes.find("csb_PL"), codes.find("cs"));
	EXPECT_LT(codes.find("hak_TW"), codes.find("ha_NG"));
	EXPECT_EQ(str(names[codes.find("nb")]), "Norwegian Bokm\xC3\xA5l");
}

TEST_F(TranslationTest, StandardizeAndValidateLocales) {
	struct Case {
		const char *given;
		const char *standard;
		bool valid;
	};
	const Case cases[] = {
		{ "iw", "he", true },
		{ "in", "id", true },
		{ "no", "nb", true },
		{ "in_ID", "in_ID", false },
		{ "no_NO", "no_NO", false },
		{ "en-US", "en_US", true },
		{ "EN", "EN", false },
		{ "en_us", "en_us", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.given);
		String standard = TranslationServer::standardize_locale(c.given);
		EXPECT_EQ(str(standard), c.standard);
		EXPECT_EQ(TranslationServer::is_locale_valid(standard), c.valid);
	}
}

TEST_F(TranslationServerTest, LocaleNamesAreExact) {
	struct Case {
		const char *code;
		const char *name;
	};
	const Case cases[] = {
		{ "en", "English" },
		{ "en_US", "English (United States)" },
		{ "pt_BR", "Portuguese (Brazil)" },
		{ "sr_Cyrl", "Serbian (Cyrillic)" },
		{ "pap_CW", "Papiamento (Cura\xC3\xA7" "ao)" },
		{ "miq_NI", "M\xC3\xADskito (Nicaragua)" },
		{ "sco", "Scots (Scotland)" },
		{ "pr", "Pirate" },
		{ "ar_SS", "Arabic (South Soudan)" },
		{ "sq_KV", "Albanian (Kosovo)" },
		{ "pap_AN", "Papiamento (Netherlands Antilles)" },
		{ "cs_CZ", "Czech (Czech Republic)" },
		{ "ko_KR", "Korean (South Korea)" },
		{ "cmn_TW", "Mandarin Chinese (Taiwan)" },
		{ "en-US", "" },
		{ "PT_br", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(str(server->get_locale_name(c.code)), c.name);
	}
}

// --- The server ---

TEST_F(TranslationServerTest, SetLocaleFallsBackToTheLanguageOrRefuses) {
	EXPECT_EQ(str(server->get_locale()), "en");
	{
		ErrorCapture capture;
		server->set_locale("de_XX");
		EXPECT_EQ(str(server->get_locale()), "de");
		EXPECT_TRUE(capture.empty());
	}
	ErrorCapture capture;
	server->set_locale("xx");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !is_locale_valid(trimmed_locale) ' is true.");
	EXPECT_EQ(capture.errors[0].explanation, "Invalid locale: xx");
	EXPECT_EQ(str(server->get_locale()), "de");
}

TEST_F(TranslationServerTest, TranslateWithoutTranslationsGivesTheMessage) {
	EXPECT_EQ(translate("Hello"), "Hello");
	// An empty entry does not hide the message.
	server->add_translation(make_translation("en", { { "Hello", "" } }));
	EXPECT_EQ(translate("Hello"), "Hello");
}

TEST_F(TranslationServerTest, ExactLocaleThenLanguageThenFallback) {
	settings->set("locale/test", " pt_BR ");
	server->setup();
	ASSERT_EQ(str(server->get_locale()), "pt_BR");
	// Added in both orders, so the address order cannot decide.
	for (int order = 0; order < 2; order++) {
		SCOPED_TRACE(order);
		server->clear();
		Ref<Translation> br = make_translation("pt_BR", { { "Both", "BR" } });
		Ref<Translation> pt = make_translation("pt", { { "Both", "PT" }, { "Only pt", "PT only" } });
		Ref<Translation> en = make_translation("en", { { "Both", "EN" }, { "English", "EN only" } });
		server->add_translation(order ? pt : br);
		server->add_translation(order ? br : pt);
		server->add_translation(en);
		EXPECT_EQ(translate("Both"), "BR");
		EXPECT_EQ(translate("Only pt"), "PT only");
		EXPECT_EQ(translate("English"), "EN only");
		EXPECT_EQ(translate("Nowhere"), "Nowhere");
	}
}

TEST_F(TranslationServerTest, OnlyTwoCharactersNameTheLanguage) {
	server->set_locale("as_IN");
	server->add_translation(make_translation("ast_ES", { { "Hello", "Hola" } }));
	EXPECT_EQ(translate("Hello"), "Hola");
	server->set_locale("de");
	EXPECT_EQ(translate("Hello"), "Hello");
}

TEST_F(TranslationServerTest, AddingTwiceAndRemovingOnceUnloads) {
	server->set_locale("de");
	Ref<Translation> t = make_translation("de", { { "Hello", "Hallo" } });
	server->add_translation(t);
	server->add_translation(t);
	server->add_translation(Ref<Translation>());
	EXPECT_EQ(translate("Hello"), "Hallo");
	server->remove_translation(t);
	EXPECT_EQ(translate("Hello"), "Hello");
}

TEST_F(TranslationServerTest, ToolTranslationOutlivesClearAndLeadsRtr) {
	server->set_locale("de");
	EXPECT_EQ(str(server->tool_translate("Open")), "Open");
	server->set_tool_translation(make_translation("de", { { "Open", "Öffnen" } }));
	server->add_translation(make_translation("de", { { "Open", "Aufmachen" }, { "Close", "Zu" } }));
	server->clear();
	EXPECT_EQ(str(server->tool_translate("Open")), "Öffnen");
	EXPECT_EQ(translate("Close"), "Close");

	server->add_translation(make_translation("de", { { "Close", "Schließen" } }));
	EXPECT_EQ(str(RTR("Open")), "Öffnen");
	EXPECT_EQ(str(RTR("Close")), "Schließen");
	EXPECT_EQ(str(RTR("Other")), "Other");
}

TEST_F(TranslationServerTest, ObjectTrAsksTheServer) {
	server->set_locale("de");
	server->add_translation(make_translation("de", { { "Hello", "Hallo" } }));
	Object o;
	EXPECT_EQ(str(o.tr("Hello")), "Hallo");
	o.set_message_translation(false);
	EXPECT_EQ(str(o.tr("Hello")), "Hello");
}

TEST_F(TranslationServerTest, SetupReadsTheLocaleSettings) {
	server->setup();
	EXPECT_EQ(str(server->get_locale()), str(OS::get_singleton()->get_locale()));
	EXPECT_TRUE(settings->has_setting("locale/test"));
	EXPECT_EQ(str(String(settings->get("locale/fallback"))), "en");

	settings->set("locale/test", "C");
	settings->set("locale/fallback", "xx");
	server->set_locale("en");
	ErrorCapture capture;
	server->setup();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Invalid locale: C");
	EXPECT_EQ(str(server->get_locale()), "en");
	// The fallback is taken as it stands.
	server->add_translation(make_translation("de", { { "Hello", "Hallo" } }));
	EXPECT_EQ(translate("Hello"), "Hello");
}

TEST_F(TranslationServerTest, RestoresTheSingleton) {
	EXPECT_EQ(TranslationServer::get_singleton(), server);
	memdelete(server);
	server = nullptr;
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
	EXPECT_EQ(str(RTR("Open")), "Open");
	server = memnew(TranslationServer);
}
