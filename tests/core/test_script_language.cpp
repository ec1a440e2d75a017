#include "core/script_language.h"

#include "core/class_db.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"

#include "core/core_fixture.h"
#include "core/script_fakes.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// Leaves the registry as it found it.
class ScriptServerTest : public testing::Test {
protected:
	std::vector<std::unique_ptr<FakeLanguage>> languages;
	std::vector<std::string> log;

	FakeLanguage *make(const std::string &p_name) {
		languages.push_back(std::make_unique<FakeLanguage>(p_name, &log));
		return languages.back().get();
	}
	void TearDown() override {
		for (auto &l : languages) {
			ScriptServer::unregister_language(l.get());
		}
		EXPECT_EQ(ScriptServer::get_language_count(), 0);
	}
};

} // namespace

// --- ScriptServer ---

TEST_F(ScriptServerTest, SeventeenthRegistrationIsRefused) {
	for (int i = 0; i < 16; i++) {
		ScriptServer::register_language(make("l" + std::to_string(i)));
	}
	EXPECT_EQ(ScriptServer::get_language_count(), 16);

	ErrorCapture capture;
	FakeLanguage *extra = make("extra");
	ScriptServer::register_language(extra);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' _language_count >= MAX_LANGUAGES ' is true.");
	EXPECT_EQ(ScriptServer::get_language_count(), 16);
	EXPECT_EQ(ScriptServer::get_language(15), languages[15].get());
}

TEST_F(ScriptServerTest, UnregisterMovesTheLastLanguageIntoTheGap) {
	FakeLanguage *l1 = make("l1");
	FakeLanguage *l2 = make("l2");
	FakeLanguage *l3 = make("l3");
	for (FakeLanguage *l : { l1, l2, l3 }) {
		ScriptServer::register_language(l);
	}

	ErrorCapture capture;
	ScriptServer::unregister_language(l1);
	EXPECT_EQ(ScriptServer::get_language_count(), 2);
	EXPECT_EQ(ScriptServer::get_language(0), l3);
	EXPECT_EQ(ScriptServer::get_language(1), l2);

	// Unknown languages change nothing, silently.
	FakeLanguage *stranger = make("stranger");
	ScriptServer::unregister_language(stranger);
	ScriptServer::unregister_language(l1);
	EXPECT_EQ(ScriptServer::get_language_count(), 2);
	EXPECT_TRUE(capture.empty());

	// Removing the last entry moves nothing.
	ScriptServer::unregister_language(l2);
	EXPECT_EQ(ScriptServer::get_language(0), l3);
}

TEST_F(ScriptServerTest, IndexOutsideTheRegistryReportsAndGivesNull) {
	ScriptServer::register_language(make("a"));
	ScriptServer::register_language(make("b"));
	const int indexes[] = { -1, 2, 5 };
	for (int index : indexes) {
		SCOPED_TRACE(index);
		ErrorCapture capture;
		EXPECT_EQ(ScriptServer::get_language(index), nullptr);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Index p_idx=" + std::to_string(index) + " out of size (_language_count=2)");
	}
}

TEST_F(ScriptServerTest, LanguageHooksRunInIndexOrder) {
	ScriptServer::register_language(make("a"));
	ScriptServer::register_language(make("b"));
	ScriptServer::init_languages();
	ScriptServer::thread_enter();
	ScriptServer::thread_exit();
	ScriptServer::finish_languages();
	std::vector<std::string> expected = {
		"a init", "b init", "a thread_enter", "b thread_enter",
		"a thread_exit", "b thread_exit", "a finish", "b finish"
	};
	EXPECT_EQ(log, expected);
}

TEST_F(ScriptServerTest, EngineThreadsRunBetweenEnterAndExit) {
	FakeLanguage *language = make("a");
	std::mutex lock;
	std::vector<std::pair<std::string, Thread::ID>> seen;
	language->on_thread_hook = [&](const char *p_what) {
		std::lock_guard<std::mutex> guard(lock);
		seen.emplace_back(p_what, Thread::get_caller_id());
	};
	ScriptServer::register_language(language);

	auto body = [](void *p_seen) {
		auto *s = static_cast<std::pair<std::mutex *, decltype(seen) *> *>(p_seen);
		std::lock_guard<std::mutex> guard(*s->first);
		s->second->emplace_back("body", Thread::get_caller_id());
	};
	std::pair<std::mutex *, decltype(seen) *> shared(&lock, &seen);
	Thread *thread = Thread::create(body, &shared);
	ASSERT_NE(thread, nullptr);
	Thread::ID id = thread->get_id();
	Thread::wait_to_finish(thread);
	memdelete(thread);

	ASSERT_EQ(seen.size(), 3u);
	EXPECT_EQ(seen[0], std::make_pair(std::string("enter"), id));
	EXPECT_EQ(seen[1], std::make_pair(std::string("body"), id));
	EXPECT_EQ(seen[2], std::make_pair(std::string("exit"), id));
}

TEST(ScriptServer, SwitchesStartWithScriptingOnAndReloadOff) {
	EXPECT_TRUE(ScriptServer::is_scripting_enabled());
	EXPECT_FALSE(ScriptServer::is_reload_scripts_on_save_enabled());
	ScriptServer::set_reload_scripts_on_save(true);
	EXPECT_TRUE(ScriptServer::is_reload_scripts_on_save_enabled());
	ScriptServer::set_reload_scripts_on_save(false);
	EXPECT_EQ(ScriptServer::edit_request_func, nullptr);
}

// --- ScriptInstance ---

TEST(ScriptInstance, FiveArgumentFormsEndTheArgumentsAtTheFirstNil) {
	struct Case {
		std::vector<Variant> args;
		int passed;
	};
	const Case cases[] = {
		{ {}, 0 },
		{ { 1, Variant(), 3 }, 1 },
		{ { Variant(), 5 }, 0 },
		{ { 1, 2, 3, 4, 5 }, 5 },
		{ { 0, false, "" }, 3 }, // zero values are no Nil
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.passed);
		std::vector<Variant> a = c.args;
		a.resize(5);
		FakeInstance si;
		si.methods["m"] = [](const Variant **, int p_argcount) { return p_argcount * 10; };
		ScriptInstance *base = &si;
		EXPECT_EQ(int(base->call("m", a[0], a[1], a[2], a[3], a[4])), c.passed * 10);
		base->call_multilevel("m", a[0], a[1], a[2], a[3], a[4]);
		std::string expected = "m(" + std::to_string(c.passed) + ")";
		EXPECT_EQ(si.calls, std::vector<std::string>({ expected, expected }));
		EXPECT_EQ(si.last_args, std::vector<Variant>(c.args.begin(), c.args.begin() + c.passed));
	}
}

TEST(ScriptInstance, MissingCallbackYieldsNilSilently) {
	FakeInstance si;
	ErrorCapture capture;
	ScriptInstance *base = &si;
	EXPECT_EQ(base->call("_absent", 1).get_type(), Variant::NIL);
	base->call_multilevel("_absent");
	const Variant *no_args[1] = {};
	base->call_multilevel_reversed("_absent", no_args, 0);
	EXPECT_EQ(si.calls, std::vector<std::string>({ "_absent(1)", "_absent(0)", "_absent(0)" }));
	EXPECT_TRUE(capture.empty());
}

namespace {

// Properties with fixed usages; "hidden" is listed but get refuses it.
class StateInstance : public FakeInstance {
public:
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "stored"));
		p_properties->push_back(PropertyInfo(Variant::INT, "shown", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_properties->push_back(PropertyInfo(Variant::INT, "hidden", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
		p_properties->push_back(PropertyInfo(Variant::STRING, "bare", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == StringName("hidden")) {
			return false;
		}
		r_ret = String(p_name) + "!";
		return true;
	}
};

} // namespace

TEST(ScriptInstance, PropertyStateKeepsStoredPropertiesThatGetAnswers) {
	StateInstance si;
	List<Pair<StringName, Variant>> state;
	si.get_property_state(state);
	ASSERT_EQ(state.size(), 2);
	EXPECT_EQ(state.front()->get().first, StringName("stored"));
	EXPECT_EQ(state.front()->get().second, Variant("stored!"));
	EXPECT_EQ(state.back()->get().first, StringName("bare"));
}

TEST(ScriptInstance, DefaultsAnswerForAnInstanceThatHandlesNothing) {
	FakeInstance si;
	ScriptInstance *base = &si;
	EXPECT_FALSE(base->is_placeholder());
	EXPECT_TRUE(base->refcount_decremented());
	EXPECT_EQ(base->get_rpc_mode("m"), ScriptInstance::RPC_MODE_DISABLED);
	EXPECT_EQ(base->get_language(), nullptr);
}

// --- ScriptLanguage ---

TEST(ScriptLanguage, OptionalServicesAreUnavailable) {
	FakeLanguage language;
	ScriptLanguage *l = &language;
	List<String> options;
	bool force = false;
	String hint;
	ScriptLanguage::LookupResult result;
	EXPECT_EQ(l->open_in_external_editor(Ref<Script>(), 1, 1), ERR_UNAVAILABLE);
	EXPECT_EQ(l->complete_code("", "", nullptr, &options, force, hint), ERR_UNAVAILABLE);
	EXPECT_EQ(l->lookup_code("", "x", "", nullptr, result), ERR_UNAVAILABLE);
	EXPECT_FALSE(l->is_using_templates());
	EXPECT_FALSE(l->can_inherit_from_file());
	EXPECT_EQ(l->validate_path("res://a.fake"), String());
	EXPECT_EQ(l->debug_get_current_stack_info().size(), 0);
	EXPECT_EQ(l->alloc_instance_binding_data(nullptr), nullptr);
}

// --- Script ---

TEST(Script, NewScriptBecomesTheDebuggersBreakLanguage) {
	FakeLanguage first("first"), second("second");
	// Made while no debugger runs: nothing to tell.
	Ref<FakeScript> early = memnew(FakeScript(&first));
	FakeDebugger debugger;
	EXPECT_EQ(debugger.get_break_language(), nullptr);

	Ref<FakeScript> a = memnew(FakeScript(&first));
	EXPECT_EQ(debugger.get_break_language(), &first);
	Ref<FakeScript> b = memnew(FakeScript(&second));
	EXPECT_EQ(debugger.get_break_language(), &second);
	// Using an older script changes nothing: only creation sets it.
	a->get_language();
	EXPECT_EQ(debugger.get_break_language(), &second);
}

TEST(Script, ScriptInterfaceOfTheClass) {
	Ref<FakeScript> script = memnew(FakeScript);
	EXPECT_FALSE(script->editor_can_reload_from_file());

	const char *methods[] = { "can_instance", "instance_has", "has_source_code", "get_source_code", "set_source_code",
		"reload", "get_base_script", "get_instance_base_type", "has_script_signal", "is_tool" };
	for (const char *m : methods) {
		SCOPED_TRACE(m);
		EXPECT_TRUE(ClassDB::has_method("Script", m, true));
	}
	MethodBind *reload = ClassDB::get_method("Script", "reload");
	ASSERT_NE(reload, nullptr);
	EXPECT_EQ(reload->get_default_argument_count(), 1);
	EXPECT_EQ(reload->get_default_argument(0), Variant(false));

	// Listed under its category, neither stored nor shown.
	List<PropertyInfo> plist;
	script->get_property_list(&plist);
	const PropertyInfo *source = nullptr;
	bool category = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "Script" && E->get().usage == PROPERTY_USAGE_CATEGORY) {
			category = true;
		}
		if (E->get().name == "source_code") {
			source = &E->get();
			EXPECT_TRUE(category);
		}
	}
	ASSERT_NE(source, nullptr);
	EXPECT_EQ(source->type, Variant::STRING);
	EXPECT_EQ(source->usage, 0u);
}

// --- PlaceHolderScriptInstance ---

namespace {

class PlaceholderTest : public testing::Test {
protected:
	FakeLanguage language;
	Ref<FakeScript> script;
	Ref<Reference> owner;
	PlaceHolderScriptInstance *placeholder = nullptr;

	void SetUp() override {
		script = Ref<FakeScript>(memnew(FakeScript(&language)));
		script->defaults["speed"] = 10;
		script->defaults["name"] = "ship";
		owner.instance();
		placeholder = memnew(PlaceHolderScriptInstance(&language, script, owner.ptr()));
	}
	void TearDown() override {
		if (placeholder) {
			memdelete(placeholder);
		}
	}
	// The names the placeholder holds a value for.
	std::vector<std::string> held() const {
		List<PropertyInfo> plist;
		placeholder->get_property_list(&plist);
		std::vector<std::string> names;
		for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
			if (!(E->get().usage & 0x20000)) {
				names.push_back(str(E->get().name));
			}
		}
		return names;
	}
};

List<PropertyInfo> props(std::initializer_list<PropertyInfo> p_list) {
	List<PropertyInfo> list;
	for (const PropertyInfo &p : p_list) {
		list.push_back(p);
	}
	return list;
}

} // namespace

TEST_F(PlaceholderTest, KeepsOnlyValuesThatDifferFromTheDefault) {
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed") }), Map<StringName, Variant>());
	Variant v;
	bool valid = true;

	EXPECT_TRUE(placeholder->set("speed", 10));
	EXPECT_EQ(placeholder->get_property_type("speed", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(held().empty());

	EXPECT_TRUE(placeholder->set("speed", 12));
	EXPECT_EQ(placeholder->get_property_type("speed", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	ASSERT_TRUE(placeholder->get("speed", v));
	EXPECT_EQ(v, Variant(12));
	EXPECT_EQ(held(), std::vector<std::string>({ "speed" }));

	EXPECT_TRUE(placeholder->set("speed", 10));
	EXPECT_TRUE(held().empty());
	ASSERT_TRUE(placeholder->get("speed", v));
	EXPECT_EQ(v, Variant(10));
	EXPECT_EQ(placeholder->get_property_type("speed", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
}

TEST_F(PlaceholderTest, UndeclaredNamesAreLeftToTheOwner) {
	Variant v = "untouched";
	EXPECT_FALSE(placeholder->set("colour", 3));
	EXPECT_FALSE(placeholder->get("colour", v));
	EXPECT_EQ(v, Variant("untouched"));
}

TEST_F(PlaceholderTest, RunsNothing) {
	Variant::CallError error;
	const Variant *no_args[1] = {};
	EXPECT_EQ(placeholder->call("speed_up", no_args, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(placeholder->call("speed_up", 1, 2).get_type(), Variant::NIL);
	placeholder->call_multilevel("speed_up", 1);
	EXPECT_FALSE(placeholder->has_method("speed_up"));

	EXPECT_TRUE(placeholder->is_placeholder());
	EXPECT_EQ(placeholder->get_language(), &language);
	EXPECT_EQ(placeholder->get_owner(), owner.ptr());
	EXPECT_EQ(placeholder->get_script(), script.get_ref_ptr());
	EXPECT_EQ(placeholder->get_rpc_mode("speed_up"), ScriptInstance::RPC_MODE_DISABLED);
}

TEST_F(PlaceholderTest, UpdateKeepsEditsOfTheDeclaredType) {
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::STRING, "name") }), Map<StringName, Variant>());
	placeholder->set("speed", 12);
	placeholder->set("name", "boat");

	// speed keeps its edit; name changes type and takes the given value.
	Map<StringName, Variant> given;
	given["speed"] = 20;
	given["name"] = 7;
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::INT, "name") }), given);
	Variant v;
	placeholder->get("speed", v);
	EXPECT_EQ(v, Variant(12));
	placeholder->get("name", v);
	EXPECT_EQ(v, Variant(7));

	// A type change with no value given keeps the old value.
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::REAL, "name") }), Map<StringName, Variant>());
	placeholder->get("name", v);
	EXPECT_EQ(v, Variant(7));
}

TEST_F(PlaceholderTest, UpdateDropsUnlistedNamesAndDefaults) {
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::STRING, "name") }), Map<StringName, Variant>());
	placeholder->set("speed", 12);
	placeholder->set("name", "boat");

	// The script drops "name" and makes 12 its default speed.
	script->defaults["speed"] = 12;
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed") }), Map<StringName, Variant>());
	EXPECT_TRUE(held().empty());
	bool valid = true;
	EXPECT_EQ(placeholder->get_property_type("name", &valid), Variant::NIL);
	EXPECT_FALSE(valid);

	// Values given for names the script does not declare are held as given.
	Map<StringName, Variant> given;
	given["fuel"] = 5;
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::INT, "fuel") }), given);
	EXPECT_EQ(held(), std::vector<std::string>({ "fuel" }));
}

TEST_F(PlaceholderTest, StateListsHeldAndDefaultValues) {
	placeholder->update(props({ PropertyInfo(Variant::INT, "speed"), PropertyInfo(Variant::STRING, "name") }), Map<StringName, Variant>());
	placeholder->set("name", "boat");
	List<Pair<StringName, Variant>> state;
	placeholder->get_property_state(state);
	ASSERT_EQ(state.size(), 2);
	EXPECT_EQ(state.front()->get().second, Variant(10));
	EXPECT_EQ(state.back()->get().second, Variant("boat"));
}

TEST_F(PlaceholderTest, ScriptIsToldBeforeThePlaceholderGoes) {
	PlaceHolderScriptInstance *gone = placeholder;
	memdelete(placeholder);
	placeholder = nullptr;
	EXPECT_EQ(script->erased_placeholders, std::vector<PlaceHolderScriptInstance *>({ gone }));
	// The placeholder's reference is released: only the test's is left.
	EXPECT_EQ(script->reference_get_count(), 1);
}
