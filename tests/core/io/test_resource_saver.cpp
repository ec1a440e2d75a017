#include "core/io/resource_fixture.h"

#include "core/io/resource_saver.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> saved_callback_paths;

void _record_save(const String &p_path) {
	saved_callback_paths.push_back(str(p_path));
}

// Two ".tst" savers, each registered for one test only.
class ResourceSaverTest : public ResourceFilesTest {
protected:
	TstSaver first;
	TstSaver second;

	void SetUp() override {
		ResourceFilesTest::SetUp();
		ResourceSaver::add_resource_format_saver(&first);
		ResourceSaver::add_resource_format_saver(&second);
		saved_callback_paths.clear();
	}
	void TearDown() override {
		ResourceSaver::set_save_callback(nullptr);
		ResourceSaver::remove_resource_format_saver(&first);
		ResourceSaver::remove_resource_format_saver(&second);
		ResourceFilesTest::TearDown();
	}
};

} // namespace

TEST_F(ResourceSaverTest, ExtensionsPickTheSaverIgnoringCase) {
	struct Case {
		const char *path;
		Error expected;
		int saves;
	};
	const Case cases[] = {
		{ "res://a.tst", OK, 1 },
		{ "res://b.TST", OK, 1 },
		{ "res://c.other", ERR_FILE_UNRECOGNIZED, 0 },
		{ "res://noext", ERR_FILE_UNRECOGNIZED, 0 },
	};
	Ref<TestResource> r = make_test_resource(7);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		first.saves = 0;
		EXPECT_EQ(ResourceSaver::save(c.path, r), c.expected);
		EXPECT_EQ(first.saves, c.saves);
		EXPECT_EQ(second.saves, 0);
	}
	EXPECT_EQ(read_file("b.TST"), "7");
}

TEST_F(ResourceSaverTest, AResourceNoSaverRecognisesIsRefused) {
	Ref<Resource> plain;
	plain.instance();
	EXPECT_EQ(ResourceSaver::save("res://a.tst", plain), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(first.saves, 0);
}

TEST_F(ResourceSaverTest, ALaterSaverRunsOnlyWhenTheFirstFails) {
	Ref<TestResource> r = make_test_resource(1);
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), OK);
	EXPECT_EQ(first.saves, 1);
	EXPECT_EQ(second.saves, 0);

	first.result = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), OK);
	EXPECT_EQ(second.saves, 1);

	// Every saver failing: the last one's error.
	second.result = ERR_BUSY;
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), ERR_BUSY);
}

TEST_F(ResourceSaverTest, AFrontSaverIsAskedFirst) {
	TstSaver front;
	ResourceSaver::add_resource_format_saver(&front, true);
	Ref<TestResource> r = make_test_resource(1);
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), OK);
	EXPECT_EQ(front.saves, 1);
	EXPECT_EQ(first.saves, 0);
	ResourceSaver::remove_resource_format_saver(&front);
}

TEST_F(ResourceSaverTest, ChangePathHoldsTheLocalisedTargetOnlyDuringTheSave) {
	Ref<TestResource> r = make_test_resource(3);
	r->set_path("res://old.tst");
	// The saver gets the caller's path; the resource carries the local one.
	const String target = path("new.tst");
	EXPECT_EQ(ResourceSaver::save(target, r, ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(str(first.saved_to), str(target));
	EXPECT_EQ(str(first.path_during_save), "res://new.tst");
	EXPECT_EQ(first.cached_during_save, r.ptr());
	EXPECT_EQ(str(r->get_path()), "res://old.tst");
	EXPECT_EQ(ResourceCache::get("res://old.tst"), r.ptr());
	EXPECT_FALSE(ResourceCache::has("res://new.tst"));

	// Without the flag the path stays as it is.
	EXPECT_EQ(ResourceSaver::save("res://other.tst", r), OK);
	EXPECT_EQ(str(first.path_during_save), "res://old.tst");
}

TEST_F(ResourceSaverTest, ChangePathIsGivenBackAfterAFailedSaver) {
	Ref<TestResource> r = make_test_resource(3);
	r->set_path("res://old.tst");
	first.result = ERR_FILE_CANT_WRITE;
	second.result = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://new.tst", r, ResourceSaver::FLAG_CHANGE_PATH), ERR_FILE_CANT_WRITE);
	// The second saver saw the target path too, not a leftover.
	EXPECT_EQ(str(second.path_during_save), "res://new.tst");
	EXPECT_EQ(str(r->get_path()), "res://old.tst");
	EXPECT_FALSE(ResourceCache::has("res://new.tst"));
}

TEST_F(ResourceSaverTest, TheCallbackRunsAfterSuccessfulSavesToResourcePaths) {
	ResourceSaver::set_save_callback(_record_save);
	Ref<TestResource> r = make_test_resource(2);
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), OK);
	EXPECT_EQ(ResourceSaver::save(path("b.tst"), r), OK);
	first.result = ERR_FILE_CANT_WRITE;
	second.result = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://c.tst", r), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(saved_callback_paths, std::vector<std::string>{ "res://a.tst" });
}

TEST_F(ResourceSaverTest, TheRegistryHoldsSixtyFourSavers) {
	// The core's binary saver, and the fixture's two.
	const int taken = 3;
	const int room = 64 - taken;
	std::vector<TstSaver> extra(room + 1);
	for (int i = 0; i < room; i++) {
		ResourceSaver::add_resource_format_saver(&extra[i]);
	}
	{
		ErrorCapture capture;
		ResourceSaver::add_resource_format_saver(&extra[room], true);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' saver_count >= MAX_SAVERS ' is true.");
	}
	// The registry is undisturbed: the first saver still writes.
	Ref<TestResource> r = make_test_resource(2);
	EXPECT_EQ(ResourceSaver::save("res://a.tst", r), OK);
	EXPECT_EQ(first.saves, 1);
	EXPECT_EQ(extra[room].saves, 0);
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(r, &extensions);
	int tst_savers = 0;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		tst_savers += E->get() == "tst";
	}
	// The fixture's two ".tst" savers and the added ones.
	EXPECT_EQ(tst_savers, room + 2);
	for (int i = 0; i < room; i++) {
		ResourceSaver::remove_resource_format_saver(&extra[i]);
	}
}
