#include "core/io/resource_fixture.h"

#include "core/core_fixture.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/variant_parser.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

// --- Plug-ins beyond ".tst" ---

// ".stp" files read in steps: the file holds the number of steps, or
// "fail@<n>" for a load that fails at step n.
class StepLoader : public ResourceInteractiveLoader {
	ZVCLASS(StepLoader, ResourceInteractiveLoader);

public:
	int steps = 1;
	int fail_at = 0;
	int stage = 0;
	int polls = 0;
	Error state = OK;
	String local_path;
	bool translation_remapped = false;
	Ref<Resource> resource;

	void set_local_path(const String &p_local_path) override { local_path = p_local_path; }
	Ref<Resource> get_resource() override { return resource; }
	Error poll() override {
		polls++;
		if (state != OK) {
			return state;
		}
		stage++;
		if (stage == fail_at) {
			state = ERR_FILE_CORRUPT;
			return state;
		}
		if (stage < steps) {
			return OK;
		}
		resource = make_test_resource(steps);
		if (local_path != "") {
			resource->set_path(local_path);
		}
		resource->set_as_translation_remapped(translation_remapped);
		state = ERR_FILE_EOF;
		return OK;
	}
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return steps; }
	void set_translation_remapped(bool p_remapped) override { translation_remapped = p_remapped; }
};

class StpLoader : public ResourceFormatLoader {
public:
	Ref<StepLoader> last;

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path, Error *r_error) override {
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			if (r_error) {
				*r_error = ERR_FILE_CANT_OPEN;
			}
			return Ref<ResourceInteractiveLoader>();
		}
		String text = f->get_line();
		memdelete(f);
		last.instance();
		if (text.begins_with("fail@")) {
			last->steps = 10;
			last->fail_at = text.get_slicec('@', 1).to_int();
		} else {
			last->steps = text.to_int();
		}
		return last;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("stp"); }
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override { return ""; }
};

// ".cyc" files name another resource that must load first.
class CycLoader : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
		String dependency = f->get_line();
		memdelete(f);
		RES loaded = ResourceLoader::load(dependency, "", false, r_error);
		if (loaded.is_null()) {
			return RES();
		}
		return make_test_resource(1);
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("cyc"); }
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override { return ""; }
};

// Overrides neither load nor load_interactive.
class NeitherLoader : public ResourceFormatLoader {
public:
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("nei"); }
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override { return ""; }
};

// Records the paths of the single-plug-in questions.
class AskedLoader : public TstLoader {
public:
	mutable std::vector<std::string> asked;

	bool is_import_valid(const String &p_path) const override {
		asked.push_back(str(p_path));
		return false;
	}
	int get_import_order(const String &p_path) const override {
		asked.push_back(str(p_path));
		return 7;
	}
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override {
		asked.push_back(str(p_path));
		return ERR_BUSY;
	}
};

class ResourceLoaderTest : public ResourceFilesTest {
protected:
	StpLoader stp;

	void SetUp() override {
		ResourceFilesTest::SetUp();
		ResourceLoader::add_resource_format_loader(&stp);
	}
	void TearDown() override {
		stp.last.unref();
		ResourceLoader::remove_resource_format_loader(&stp);
		ProjectSettings::get_singleton()->set_setting("path_remap/remapped_paths", Variant());
		ProjectSettings::get_singleton()->set_setting("locale/translation_remaps", Variant());
		ResourceFilesTest::TearDown();
	}

	void set_path_remaps(const std::vector<std::string> &p_paths) {
		PoolVector<String> remaps;
		for (const std::string &p : p_paths) {
			remaps.push_back(String::utf8(p.c_str()));
		}
		ProjectSettings::get_singleton()->set_setting("path_remap/remapped_paths", remaps);
	}
};

} // namespace

// --- Loading ---

TEST_F(ResourceLoaderTest, RelativePathLoadsOnceAndIsCachedUnderItsResourcePath) {
	write_file("t.tst", "7");
	Error err = FAILED;
	RES first = ResourceLoader::load("t.tst", "", false, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(value_of(first), 7);
	EXPECT_EQ(str(first->get_path()), "res://t.tst");
	EXPECT_EQ(str(tst.last_original_path), "res://t.tst");

	err = FAILED;
	{
		ScopedVerbose verbose;
		ErrorCapture capture;
		RES again = ResourceLoader::load("res://t.tst", "", false, &err);
		EXPECT_EQ(again, first.ptr());
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, "load resource: res://t.tst (cached)");
	}
	EXPECT_EQ(err, OK);
	EXPECT_EQ(tst.loads, 1);

	// Bypassing the cache: a fresh object without path; the cached one stays.
	RES fresh = ResourceLoader::load("res://t.tst", "", true, &err);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh.ptr(), first.ptr());
	EXPECT_EQ(str(fresh->get_path()), "");
	EXPECT_EQ(ResourceCache::get("res://t.tst"), first.ptr());
}

TEST_F(ResourceLoaderTest, AbsolutePathsInsideTheProjectAreLocalised) {
	write_file("t.tst", "3");
	ScopedVerbose verbose;
	ErrorCapture capture;
	RES r = ResourceLoader::load(path("t.tst"));
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(str(r->get_path()), "res://t.tst");
	ASSERT_EQ(capture.prints.size(), 1u);
	EXPECT_EQ(capture.prints[0].text, "load resource: res://t.tst");
}

TEST_F(ResourceLoaderTest, APathNoPlugInClaimsFailsWithAnExplanation) {
	ErrorCapture capture;
	Error err = FAILED;
	EXPECT_TRUE(ResourceLoader::load("res://none.xyz", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: RES()");
	EXPECT_EQ(capture.errors[0].explanation, "No loader found for resource: res://none.xyz");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
}

TEST_F(ResourceLoaderTest, ExtensionsAndTypeHintsDecideWhichPlugInClaims) {
	write_file("u.TST", "4");
	struct Case {
		const char *path;
		const char *hint;
		bool loads;
	};
	const Case cases[] = {
		{ "res://u.TST", "", true },
		{ "res://u.TST", "Resource", true },
		{ "res://u.TST", "TestResource", true },
		{ "res://u.TST", "NoSuchType", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.path) + " " + c.hint);
		ErrorCapture capture;
		RES r = ResourceLoader::load(c.path, c.hint, true);
		EXPECT_EQ(r.is_valid(), c.loads);
	}
}

TEST_F(ResourceLoaderTest, AClaimingPlugInThatFailsFallsThroughToTheNext) {
	write_file("t.tst", "5");
	TstLoader later;
	ResourceLoader::add_resource_format_loader(&later);
	tst.fail = true;
	RES r = ResourceLoader::load("res://t.tst");
	EXPECT_EQ(value_of(r), 5);
	EXPECT_EQ(tst.loads, 1);
	EXPECT_EQ(later.loads, 1);
	r.unref();

	// Every claiming plug-in failing: explained, with the last one's error.
	later.fail = true;
	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://t.tst", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Failed loading resource: res://t.tst");
	ResourceLoader::remove_resource_format_loader(&later);
}

TEST_F(ResourceLoaderTest, AFrontPlugInIsAskedFirst) {
	write_file("t.tst", "5");
	TstLoader front;
	ResourceLoader::add_resource_format_loader(&front, true);
	RES r = ResourceLoader::load("res://t.tst");
	EXPECT_EQ(front.loads, 1);
	EXPECT_EQ(tst.loads, 0);
	ResourceLoader::remove_resource_format_loader(&front);
}

TEST_F(ResourceLoaderTest, TheTableHoldsSixtyFourPlugIns) {
	// The core's PO, binary and import loaders, and the fixture's two.
	const int taken = 5;
	const int room = 64 - taken;
	std::vector<TstLoader> extra(room + 1);
	for (int i = 0; i < room; i++) {
		ResourceLoader::add_resource_format_loader(&extra[i]);
	}
	for (bool at_front : { false, true }) {
		SCOPED_TRACE(at_front);
		ErrorCapture capture;
		ResourceLoader::add_resource_format_loader(&extra[room], at_front);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' loader_count >= MAX_LOADERS ' is true.");
	}
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	int tst_loaders = 0;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		tst_loaders += E->get() == "tst";
	}
	// The fixture's ".tst" loader and the added ones.
	EXPECT_EQ(tst_loaders, room + 1);
	for (int i = 0; i < room; i++) {
		ResourceLoader::remove_resource_format_loader(&extra[i]);
	}
}

TEST_F(ResourceLoaderTest, QuestionsAboutFilesAskTheRecognisingPlugIns) {
	TstLoader second;
	tst.dependencies = { "res://a.tst" };
	second.dependencies = { "res://b.tst" };
	ResourceLoader::add_resource_format_loader(&second);
	List<String> deps;
	ResourceLoader::get_dependencies("res://x.tst", &deps);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(str(deps.front()->get()), "res://a.tst");
	EXPECT_EQ(str(deps.back()->get()), "res://b.tst");
	EXPECT_EQ(str(ResourceLoader::get_resource_type("x.tst")), "TestResource");
	EXPECT_EQ(str(ResourceLoader::get_resource_type("x.none")), "");
	ResourceLoader::remove_resource_format_loader(&second);

	// The single-plug-in questions go to the first that recognises the
	// path, with the caller's path as given.
	AskedLoader asked;
	asked.extensions = { "ask" };
	ResourceLoader::add_resource_format_loader(&asked, true);
	EXPECT_FALSE(ResourceLoader::is_import_valid("x.ask"));
	EXPECT_EQ(ResourceLoader::get_import_order("x.ask"), 7);
	EXPECT_EQ(ResourceLoader::rename_dependencies("x.ask", Map<String, String>()), ERR_BUSY);
	EXPECT_EQ(asked.asked, (std::vector<std::string>{ "x.ask", "x.ask", "res://x.ask" }));
	EXPECT_FALSE(ResourceLoader::is_import_valid("x.none"));
	EXPECT_EQ(ResourceLoader::get_import_order("x.none"), 0);
	EXPECT_EQ(ResourceLoader::rename_dependencies("x.none", Map<String, String>()), OK);
	ResourceLoader::remove_resource_format_loader(&asked);
}

TEST_F(ResourceLoaderTest, ADyingCachedResourceCountsAsAMiss) {
	write_file("t.tst", "8");
	TestResource *dying = memnew(TestResource);
	dying->set_path("res://t.tst");
	dying->init_ref();
	dying->unreference();

	ErrorCapture capture;
	Error err = FAILED;
	RES r = ResourceLoader::load("res://t.tst", "", false, &err);
	ASSERT_TRUE(r.is_valid());
	EXPECT_NE(r.ptr(), dying);
	EXPECT_EQ(err, OK);
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://t.tst");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_TRUE(ril->get_resource().is_valid());
	memdelete(dying);
}

TEST_F(ResourceLoaderTest, FilesDependingOnEachOtherFailCleanly) {
	CycLoader cyc;
	ResourceLoader::add_resource_format_loader(&cyc);
	write_file("a.cyc", "res://b.cyc");
	write_file("b.cyc", "res://a.cyc");
	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://a.cyc", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_CYCLIC_LINK);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].explanation, "Cyclic dependency while loading resource: res://a.cyc");
	ResourceLoader::remove_resource_format_loader(&cyc);
}

#ifndef NDEBUG
TEST_F(ResourceLoaderTest, APlugInOverridingNeitherLoadFormIsStopped) {
	NeitherLoader neither;
	ResourceLoader::add_resource_format_loader(&neither);
	write_file("n.nei", "");
	ErrorCapture capture;
	EXPECT_TRUE(ResourceLoader::load("res://n.nei").is_null());
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].explanation, "Format loader overrides neither load nor load_interactive");
	ResourceLoader::remove_resource_format_loader(&neither);
}
#endif

TEST_F(ResourceLoaderTest, ReloadFromFileRefreshesTheSameObject) {
	write_file("t.tst", "1");
	RES r = ResourceLoader::load("res://t.tst");
	write_file("t.tst", "2");
	r->reload_from_file();
	EXPECT_EQ(value_of(r), 2);
	EXPECT_EQ(str(r->get_path()), "res://t.tst");
	EXPECT_EQ(ResourceCache::get("res://t.tst"), r.ptr());
}

// --- Step-wise loading ---

TEST_F(ResourceLoaderTest, ACacheHitIsADoneLoader) {
	write_file("t.tst", "6");
	RES cached = ResourceLoader::load("res://t.tst");
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("t.tst");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_stage(), 1);
	EXPECT_EQ(ril->get_stage_count(), 1);
	EXPECT_EQ(ril->get_resource(), cached.ptr());
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	EXPECT_EQ(ril->get_resource(), cached.ptr());
}

TEST_F(ResourceLoaderTest, AWholeLoadIsReadInsideLoadInteractive) {
	write_file("t.tst", "6");
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://t.tst");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(tst.loads, 1);
	EXPECT_EQ(value_of(ril->get_resource()), 6);
	// The wrapper gives its resource no path.
	EXPECT_EQ(str(ril->get_resource()->get_path()), "");
	EXPECT_FALSE(ResourceCache::has("res://t.tst"));
}

TEST_F(ResourceLoaderTest, StepWiseLoadersPollToTheirEnd) {
	write_file("s.stp", "3");
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://s.stp");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_stage_count(), 3);
	EXPECT_TRUE(ril->get_resource().is_null());
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	EXPECT_EQ(stp.last->polls, 4);
	ASSERT_TRUE(ril->get_resource().is_valid());
	// The loader gives its resource the local path it was handed.
	EXPECT_EQ(ResourceCache::get("res://s.stp"), ril->get_resource().ptr());
	ril.unref();
	stp.last.unref();

	// Bypassing the cache: no local path is handed over.
	write_file("n.stp", "1");
	ril = ResourceLoader::load_interactive("res://n.stp", "", true);
	EXPECT_EQ(str(stp.last->local_path), "");
}

TEST_F(ResourceLoaderTest, AStepFailureRepeatsAndFailsTheWholeLoad) {
	write_file("f.stp", "fail@3");
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://f.stp");
	EXPECT_EQ(ril->wait(), ERR_FILE_CORRUPT);
	EXPECT_EQ(stp.last->polls, 3);
	EXPECT_EQ(ril->poll(), ERR_FILE_CORRUPT);
	ril.unref();

	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://f.stp", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' err != OK ' is true. returned: RES()");
	EXPECT_EQ(capture.errors[1].explanation, "Failed loading resource: res://f.stp");
}

TEST_F(ResourceLoaderTest, AWholeLoadThroughTheBaseDriverTakesItsPath) {
	write_file("s.stp", "2");
	Error err = FAILED;
	RES r = ResourceLoader::load("res://s.stp", "", false, &err);
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(ResourceCache::get("res://s.stp"), r.ptr());
}

TEST_F(ResourceLoaderTest, StepWiseLoadingOfAnUnclaimedPathFails) {
	ErrorCapture capture;
	EXPECT_TRUE(ResourceLoader::load_interactive("res://none.xyz").is_null());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Ref<ResourceInteractiveLoader>()");
	EXPECT_EQ(capture.errors[0].explanation, "No loader found for resource: res://none.xyz");
}

// --- Path remaps and remap files ---

TEST_F(ResourceLoaderTest, PathRemapsAreLookedUpOnce) {
	set_path_remaps({ "res://p.tst", "res://q.tst", "res://q.tst", "res://r.tst" });
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(str(ResourceLoader::path_remap("res://p.tst")), "res://q.tst");
	EXPECT_EQ(str(ResourceLoader::path_remap("res://q.tst")), "res://r.tst");

	// The result is cached under the path asked for.
	write_file("q.tst", "2");
	RES r = ResourceLoader::load("res://p.tst");
	EXPECT_EQ(value_of(r), 2);
	EXPECT_EQ(str(tst.last_path), "res://q.tst");
	EXPECT_EQ(str(r->get_path()), "res://p.tst");
	EXPECT_EQ(ResourceLoader::load("res://p.tst"), r.ptr());
	EXPECT_EQ(tst.loads, 1);
}

TEST_F(ResourceLoaderTest, AnOddRemapListLoadsNothing) {
	set_path_remaps({ "res://p.tst", "res://q.tst", "res://r.tst" });
	ErrorCapture capture;
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' rc & 1 ' is true." });
	EXPECT_EQ(str(ResourceLoader::path_remap("res://p.tst")), "res://p.tst");
}

TEST_F(ResourceLoaderTest, UnclaimedRemappedPathsAreNamedInTheExplanation) {
	set_path_remaps({ "res://p.tst", "res://q.xyz" });
	ResourceLoader::load_path_remaps();
	ErrorCapture capture;
	EXPECT_TRUE(ResourceLoader::load("res://p.tst").is_null());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "No loader found for resource: res://q.xyz");
}

TEST_F(ResourceLoaderTest, RemapFilesNameTheFileToRead) {
	struct Case {
		const char *remap;
		const char *expected;
	};
	const Case cases[] = {
		{ "[remap]\npath=\"res://q.tst\"\n", "res://q.tst" },
		{ "; a comment\n[remap]\n\npath=\"res://q.tst\"\n", "res://q.tst" },
		{ "path=\"res://q.tst\"\n", "res://q.tst" },
		{ "[remap]\nother=1\npath=\"res://q.tst\"\n", "res://p.tst" },
		{ "[other]\npath=\"res://q.tst\"\n", "res://p.tst" },
		{ "[remap]\n", "res://p.tst" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.remap);
		write_file("p.tst.remap", c.remap);
		EXPECT_EQ(str(ResourceLoader::path_remap("res://p.tst")), c.expected);
	}

	write_file("q.tst", "4");
	write_file("p.tst.remap", "[remap]\npath=\"res://q.tst\"\n");
	EXPECT_EQ(value_of(ResourceLoader::load("res://p.tst", "", true)), 4);
}

TEST_F(ResourceLoaderTest, ARemapFileWithASyntaxErrorIsReported) {
	write_file("p.tst.remap", "[remap]\npath=\"res://q.tst\n");
	ErrorCapture capture;
	EXPECT_EQ(str(ResourceLoader::path_remap("res://p.tst")), "res://p.tst");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text.rfind("Parse error: res://p.tst.remap:2 error: ", 0), 0u);
}

TEST_F(ResourceLoaderTest, APathRemapWinsOverTheRemapFile) {
	set_path_remaps({ "res://p.tst", "res://q.tst" });
	ResourceLoader::load_path_remaps();
	write_file("p.tst.remap", "[remap]\npath=\"res://r.tst\"\n");
	EXPECT_EQ(str(ResourceLoader::path_remap("res://p.tst")), "res://q.tst");
}

// --- Translation remaps ---

TEST_F(ResourceLoaderTest, TranslationAlternativesAreChosenByLocale) {
	struct Case {
		std::vector<std::string> alternatives;
		const char *locale;
		const char *expected;
	};
	const Case cases[] = {
		{ { "res://q.tst:es" }, "es", "res://q.tst" },
		// The language's own file serves a regional locale...
		{ { "res://q.tst:es" }, "es_AR", "res://q.tst" },
		// ...but the exact locale comes first, wherever it stands.
		{ { "res://es.tst:es", "res://ar.tst:es_AR" }, "es_AR", "res://ar.tst" },
		// A regional file still serves the bare language.
		{ { "res://ar.tst:es_AR" }, "es", "res://ar.tst" },
		{ { "res://q.tst:es" }, "en", "res://p.tst" },
		// No ":" or only blanks after it: ignored. The first match wins.
		{ { "res://q.tst", "res://r.tst:  ", "res://s.tst: es ", "res://t.tst:es" }, "es", "res://s.tst" },
		// The locale is taken after the last ":".
		{ { "res://a:b.tst:de" }, "de", "res://a:b.tst" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.locale);
		Vector<String> alternatives;
		for (const std::string &a : c.alternatives) {
			alternatives.push_back(String::utf8(a.c_str()));
		}
		EXPECT_EQ(str(ResourceLoader::_translation_remap("res://p.tst", alternatives, c.locale)), c.expected);
	}
}

TEST_F(ResourceLoaderTest, APathWithATranslationEntryIsMarkedAndReloaded) {
	Dictionary remaps;
	Array alternatives;
	alternatives.push_back("res://q.tst:xx");
	remaps["res://p.tst"] = alternatives;
	ProjectSettings::get_singleton()->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::load_translation_remaps();

	bool marked = false;
	ResourceLoader::_path_remap("res://p.tst", &marked);
	EXPECT_TRUE(marked);

	// Marked whether or not an alternative matched, with or without cache.
	write_file("p.tst", "1");
	RES r = ResourceLoader::load("res://p.tst");
	EXPECT_TRUE(r->is_translation_remapped());
	RES fresh = ResourceLoader::load("res://p.tst", "", true);
	EXPECT_TRUE(fresh->is_translation_remapped());
	fresh.unref();

	// A locale change reloads the marked objects in place.
	write_file("p.tst", "2");
	ResourceLoader::reload_translation_remaps();
	EXPECT_EQ(value_of(r), 2);
	EXPECT_EQ(ResourceCache::get("res://p.tst"), r.ptr());
}

// --- Without project settings ---

// A text value may name a resource by an absolute path while no settings
// exist; the path is kept as given and the load fails as for any path no
// plug-in claims, or any file a plug-in cannot read (binary ".res").
class ResourceLoaderWithoutSettings : public IoFilesTest {};

TEST_F(ResourceLoaderWithoutSettings, AbsolutePathsAreKeptAsGiven) {
	ASSERT_EQ(ProjectSettings::get_singleton(), nullptr);
	write_file("x.res", "RSRC");
	for (const std::string &text : { std::string("Resource(\"/x\")"), "Resource(\"" + host("x.res") + "\")" }) {
		SCOPED_TRACE(text);
		ErrorCapture capture;
		VariantParser::StreamString stream;
		stream.text = String::utf8(text.c_str());
		Variant value;
		String error;
		int line = 0;
		VariantParser::parse(&stream, value, error, line);
		EXPECT_EQ(value.get_type(), Variant::NIL);
		ASSERT_GE(capture.errors.size(), 2u);
		EXPECT_EQ(capture.errors[0].text, "Parameter ' settings ' is null.");
		EXPECT_EQ(capture.errors[0].file, "core/io/resource_loader.cpp");
		EXPECT_EQ(capture.errors.back().text, "Method/Function Failed, returning: RES()");
	}
}
