#include "core/io/resource_fixture.h"

#include "core/io/resource_import.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

class TestImporter : public ResourceImporter {
	ZVCLASS(TestImporter, ResourceImporter);

public:
	String name;
	std::vector<std::string> extensions;
	String type;
	float priority = 1.0;
	int order = 0;

	String get_importer_name() const override { return name; }
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &e : extensions) {
			p_extensions->push_back(String::utf8(e.c_str()));
		}
	}
	String get_resource_type() const override { return type; }
	float get_priority() const override { return priority; }
	int get_import_order() const override { return order; }
};

Ref<TestImporter> make_importer(const char *p_name, const std::vector<std::string> &p_extensions, const char *p_type, float p_priority = 1.0, int p_order = 0) {
	Ref<TestImporter> i;
	i.instance();
	i->name = p_name;
	i->extensions = p_extensions;
	i->type = p_type;
	i->priority = p_priority;
	i->order = p_order;
	return i;
}

// The importer after the ".tst" loader, as in the engine's table. The
// core's own importer steps out of the table meanwhile.
class ResourceImportTest : public ResourceFilesTest {
protected:
	ResourceFormatImporter *core_importer = nullptr;
	ResourceFormatImporter *importer = nullptr;

	void SetUp() override {
		ResourceFilesTest::SetUp();
		// Each test's importer takes over the singleton and clears it when
		// deleted: remember the core's from the first test on.
		static ResourceFormatImporter *const first = ResourceFormatImporter::get_singleton();
		core_importer = first;
		ResourceLoader::remove_resource_format_loader(core_importer);
		importer = new ResourceFormatImporter;
		ResourceLoader::add_resource_format_loader(importer);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(importer);
		delete importer;
		if (core_importer) {
			ResourceLoader::add_resource_format_loader(core_importer);
		}
		ResourceFilesTest::TearDown();
	}

	// An asset "icon.png" whose converted files are ".tst" files.
	void write_asset(const std::string &p_import) {
		write_file("icon.png", "not read");
		write_file("icon.png.import", p_import);
		write_file("feature.tst", "1");
		write_file("plain.tst", "2");
	}
};

} // namespace

TEST_F(ResourceImportTest, TheBasePathIsTheFileNameAndTheDigestOfThePath) {
	EXPECT_EQ(str(importer->get_import_base_path("res://icon.png")), "res://.import/icon.png-487276ed1e3a0c39cad0279d744ee560");
	EXPECT_NE(str(importer->get_import_base_path("res://a/icon.png")), str(importer->get_import_base_path("res://b/icon.png")));
	EXPECT_EQ(ResourceFormatImporter::get_singleton(), importer);
}

TEST_F(ResourceImportTest, TheFirstApplicablePathKeyWins) {
	struct Case {
		const char *import;
		int expected;
	};
	const Case cases[] = {
		// An absent feature, a present one, then the plain path.
		{ "[remap]\npath.s3tc=\"res://none.tst\"\npath.test_feature=\"res://feature.tst\"\npath=\"res://plain.tst\"\ntype=\"TestResource\"\n", 1 },
		// Only absent features before the plain path.
		{ "[remap]\npath.s3tc=\"res://none.tst\"\npath=\"res://plain.tst\"\ntype=\"TestResource\"\n", 2 },
		// The plain path first always wins.
		{ "[remap]\npath=\"res://plain.tst\"\npath.test_feature=\"res://feature.tst\"\ntype=\"TestResource\"\n", 2 },
		// The feature name ends at the next dot.
		{ "[remap]\npath.test_feature.extra=\"res://feature.tst\"\ntype=\"TestResource\"\n", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.import);
		write_asset(c.import);
		Error err = FAILED;
		RES r = ResourceLoader::load("res://icon.png", "", true, &err);
		EXPECT_EQ(err, OK);
		EXPECT_EQ(value_of(r), c.expected);
	}
}

TEST_F(ResourceImportTest, TheAssetIsLoadedWithTheImportTypeAndCachedUnderItsPath) {
	write_asset("[remap]\nimporter=\"texture\"\ntype=\"TestResource\"\npath=\"res://plain.tst\"\n[deps]\nsource=\"res://icon.png\"\n");
	// The importer claims whatever the hint; the converted file is then
	// loaded with the file's own type as hint.
	RES r = ResourceLoader::load("res://icon.png", "NoSuchType");
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(value_of(r), 2);
	EXPECT_EQ(str(tst.last_path), "res://plain.tst");
	EXPECT_EQ(str(tst.last_original_path), "res://icon.png");
	EXPECT_EQ(ResourceCache::get("res://icon.png"), r.ptr());
	EXPECT_FALSE(ResourceCache::has("res://plain.tst"));
	EXPECT_EQ(str(ResourceLoader::get_resource_type("res://icon.png")), "TestResource");
	EXPECT_EQ(str(ResourceLoader::import_remap("res://icon.png")), "res://plain.tst");
	EXPECT_EQ(str(ResourceLoader::import_remap("res://other.png")), "res://other.png");
}

TEST_F(ResourceImportTest, ValidFalseMarksTheImportButStillLoads) {
	write_asset("[remap]\npath=\"res://plain.tst\"\ntype=\"TestResource\"\nvalid=false\n");
	EXPECT_FALSE(importer->is_import_valid("res://icon.png"));
	EXPECT_FALSE(ResourceLoader::is_import_valid("res://icon.png"));
	EXPECT_EQ(value_of(ResourceLoader::load("res://icon.png", "", true)), 2);

	write_asset("[remap]\npath=\"res://plain.tst\"\ntype=\"TestResource\"\n");
	EXPECT_TRUE(importer->is_import_valid("res://icon.png"));
}

TEST_F(ResourceImportTest, AMissingOrBrokenImportFileAnswersEmpty) {
	// No ".import" file: not claimed, not valid, nothing read.
	EXPECT_FALSE(importer->recognize_path("res://gone.png"));
	EXPECT_FALSE(importer->is_import_valid("res://gone.png"));
	EXPECT_EQ(str(importer->get_resource_type("res://gone.png")), "");
	EXPECT_EQ(str(importer->get_internal_resource_path("res://gone.png")), "");
	List<String> deps;
	importer->get_dependencies("res://gone.png", &deps);
	EXPECT_EQ(deps.size(), 0);

	// A syntax error: reported, and the path reads as empty.
	write_asset("[remap]\npath=\"res://plain.tst\n");
	ErrorCapture capture;
	EXPECT_EQ(str(ResourceLoader::import_remap("res://icon.png")), "");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text.rfind("ResourceFormatImporter::load - res://icon.png.import:2 error: ", 0), 0u);
	// It still counts as valid: only opening and "valid" decide that.
	EXPECT_TRUE(importer->is_import_valid("res://icon.png"));
}

TEST_F(ResourceImportTest, ASectionAfterAnIncompleteRemapIsCorrupt) {
	write_asset("[remap]\npath=\"res://plain.tst\"\n[deps]\n");
	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://icon.png", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Failed loading resource: res://icon.png");
}

TEST_F(ResourceImportTest, DependenciesAndPathListsComeFromTheImportFile) {
	write_asset("[remap]\npath.s3tc=\"res://none.tst\"\npath=\"res://plain.tst\"\ntype=\"TestResource\"\n[deps]\npath=\"res://late.tst\"\n");
	tst.dependencies = { "res://dep.tst" };
	List<String> deps;
	ResourceLoader::get_dependencies("res://icon.png", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(str(deps.front()->get()), "res://dep.tst");

	List<String> paths;
	importer->get_internal_resource_path_list("res://icon.png", &paths);
	ASSERT_EQ(paths.size(), 2);
	EXPECT_EQ(str(paths.front()->get()), "res://none.tst");
	EXPECT_EQ(str(paths.back()->get()), "res://plain.tst");
}

TEST_F(ResourceImportTest, WithoutImportersTheRegistryAnswersNothing) {
	List<String> extensions;
	importer->get_recognized_extensions(&extensions);
	EXPECT_EQ(extensions.size(), 0);
	EXPECT_FALSE(importer->can_be_imported("res://icon.png"));
	EXPECT_FALSE(importer->handles_type("Resource"));
	EXPECT_EQ(importer->get_import_order("res://icon.png"), 0);
	EXPECT_TRUE(importer->get_importer_by_extension("png").is_null());
}

TEST_F(ResourceImportTest, ImportersAreFoundByNameExtensionAndType) {
	Ref<TestImporter> low = make_importer("low", { "png", "jpg" }, "TestResource", 0.5, 3);
	Ref<TestImporter> high = make_importer("high", { "png" }, "Resource", 2.0, 5);
	Ref<TestImporter> never = make_importer("never", { "png", "wav" }, "", 0.0);
	importer->add_importer(low);
	importer->add_importer(high);
	importer->add_importer(never);

	EXPECT_EQ(importer->get_importer_by_name("high"), high.ptr());
	EXPECT_TRUE(importer->get_importer_by_name("none").is_null());
	EXPECT_EQ(importer->get_importer_by_extension("PNG"), high.ptr());
	EXPECT_EQ(importer->get_importer_by_extension("jpg"), low.ptr());
	// A priority of 0 is never chosen.
	EXPECT_TRUE(importer->get_importer_by_extension("wav").is_null());
	List<Ref<ResourceImporter>> for_png;
	importer->get_importers_for_extension("png", &for_png);
	EXPECT_EQ(for_png.size(), 3);

	List<String> extensions;
	importer->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 3);
	EXPECT_EQ(str(extensions.front()->get()), "png");
	extensions.clear();
	importer->get_recognized_extensions_for_type("TestResource", &extensions);
	EXPECT_EQ(extensions.size(), 2);
	EXPECT_TRUE(importer->handles_type("Resource"));
	EXPECT_FALSE(importer->handles_type("NoSuchType"));
	EXPECT_TRUE(importer->can_be_imported("res://a.JPG"));

	// The order comes from the named importer, or else from the extension.
	write_asset("[remap]\nimporter=\"low\"\npath=\"res://plain.tst\"\ntype=\"TestResource\"\n");
	EXPECT_EQ(importer->get_import_order("res://icon.png"), 3);
	EXPECT_EQ(importer->get_import_order("res://other.png"), 5);
}
