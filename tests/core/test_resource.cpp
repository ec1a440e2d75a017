#include "core/io/resource_fixture.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> _file_lines(const std::string &p_path) {
	std::ifstream in(p_path);
	std::vector<std::string> lines;
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

} // namespace

// --- Path and cache ---

TEST_F(ResourceTest, SetPathEntersAndLeavesTheCacheAndCallsTheHook) {
	Ref<TestResource> r = make_test_resource();
	r->set_path("res://a.res");
	EXPECT_EQ(r->path_changes, 1);
	EXPECT_EQ(ResourceCache::get("res://a.res"), r.ptr());
	EXPECT_TRUE(ResourceCache::has("res://a.res"));

	// The same path again: no cache traffic, no hook.
	r->set_path("res://a.res");
	EXPECT_EQ(r->path_changes, 1);

	r->set_path("");
	EXPECT_EQ(r->path_changes, 2);
	EXPECT_EQ(str(r->get_path()), "");
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
}

TEST_F(ResourceTest, CollisionLeavesTheSecondResourceWithoutPath) {
	Ref<TestResource> a = make_test_resource();
	Ref<TestResource> b = make_test_resource();
	a->set_path("res://a.res");
	b->set_path("res://b.res");
	ErrorCapture capture;
	b->set_path("res://a.res");

	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Another resource is loaded from path: res://a.res (possible cyclic resource inclusion)");
	EXPECT_EQ(str(b->get_path()), "");
	EXPECT_EQ(b->path_changes, 1);
	EXPECT_EQ(ResourceCache::get("res://a.res"), a.ptr());
	// Its former entry is gone as well.
	EXPECT_FALSE(ResourceCache::has("res://b.res"));
}

TEST_F(ResourceTest, TakeOverMovesTheEntryAndSurvivesTheFormerHolder) {
	Ref<TestResource> a = make_test_resource();
	Ref<TestResource> b = make_test_resource();
	a->set_name("first");
	a->set_path("res://a.res");
	ErrorCapture capture;
	b->set_path("res://a.res", true);

	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(str(a->get_name()), "");
	EXPECT_EQ(str(a->get_path()), "res://a.res");
	EXPECT_EQ(str(b->get_path()), "res://a.res");
	EXPECT_EQ(ResourceCache::get("res://a.res"), b.ptr());

	// The former holder's destructor leaves the new holder's entry alone.
	a.unref();
	EXPECT_EQ(ResourceCache::get("res://a.res"), b.ptr());
	b.unref();
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
}

TEST_F(ResourceTest, CacheQueriesFollowTheLivingResources) {
	EXPECT_FALSE(ResourceCache::has("res://x.res"));
	EXPECT_EQ(ResourceCache::get("res://x.res"), nullptr);
	EXPECT_TRUE(ResourceCache::get_ref("res://x.res").is_null());
	List<Ref<Resource>> listed;
	ResourceCache::get_cached_resources(&listed);
	EXPECT_EQ(listed.size(), 0);

	Ref<TestResource> a = make_test_resource();
	Ref<TestResource> b = make_test_resource();
	a->set_path("res://a.res");
	b->set_path("res://b.res");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 2);
	EXPECT_EQ(ResourceCache::get_ref("res://b.res"), b.ptr());
	ResourceCache::get_cached_resources(&listed);
	EXPECT_EQ(listed.size(), 2);
	listed.clear();

	a.unref();
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 1);
}

TEST_F(ResourceTest, LookupOfADyingResourceGivesNoReference) {
	// A resource whose last reference was dropped on another thread and
	// whose destructor waits for the lock.
	TestResource *dying = memnew(TestResource);
	dying->set_path("res://dying.res");
	dying->init_ref();
	dying->unreference();

	EXPECT_EQ(ResourceCache::get("res://dying.res"), dying);
	EXPECT_TRUE(ResourceCache::get_ref("res://dying.res").is_null());
	List<Ref<Resource>> listed;
	ResourceCache::get_cached_resources(&listed);
	ASSERT_EQ(listed.size(), 1);
	EXPECT_TRUE(listed.front()->get().is_null());
	memdelete(dying);
}

TEST_F(ResourceFilesTest, DumpWritesPathLinesThenAscendingCounts) {
	const std::string file = host("dump.txt");

	Ref<TestResource> t1 = make_test_resource();
	Ref<TestResource> t2 = make_test_resource();
	Ref<Resource> plain;
	plain.instance();
	t1->set_path("res://t1.res");
	t2->set_path("res://t2.res");
	plain->set_path("res://plain.res");

	ResourceCache::dump(file.c_str(), true);
	EXPECT_EQ(_file_lines(file), (std::vector<std::string>{ "Resource count: 1", "TestResource count: 2" }));

	// The path lines follow the map's own order, which listing shares.
	std::vector<std::string> expected;
	List<Ref<Resource>> listed;
	ResourceCache::get_cached_resources(&listed);
	for (List<Ref<Resource>>::Element *E = listed.front(); E; E = E->next()) {
		expected.push_back(str(E->get()->get_class() + ": " + E->get()->get_path()));
	}
	listed.clear();
	expected.push_back("Resource count: 1");
	expected.push_back("TestResource count: 2");
	OS::get_singleton()->dump_resources_to_file(file.c_str());
	EXPECT_EQ(_file_lines(file), expected);

	// No file, no output of any kind.
	ErrorCapture capture;
	OS::get_singleton()->print_resources_in_use(false);
	EXPECT_TRUE(capture.empty());
}

TEST_F(ResourceFilesTest, DumpToAnUnwritableFileReportsAndReleasesTheLock) {
	Ref<TestResource> r = make_test_resource();
	r->set_path("res://r.res");
	{
		ErrorCapture capture;
		ResourceCache::dump(host("missing/dump.txt").c_str());
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !f ' is true.");
	}
	// set_path needs the write lock.
	r->set_path("res://r2.res");
	EXPECT_EQ(ResourceCache::get("res://r2.res"), r.ptr());
}

TEST_F(ResourceTest, ClearReportsLeftoversOnceAndLaterReleasesAreSafe) {
	Ref<TestResource> a = make_test_resource();
	Ref<TestResource> b = make_test_resource();
	a->set_path("res://a.res");
	b->set_path("res://b.res");
	{
		ErrorCapture capture;
		ResourceCache::clear();
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Resources Still in use at Exit!" });
	}
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	// Released after the lock is gone, as at process exit.
	a.unref();
	ResourceCache::setup();
	b.unref();
	{
		ErrorCapture capture;
		ResourceCache::clear();
		EXPECT_TRUE(capture.errors.empty());
	}
	ResourceCache::setup();
}

TEST_F(ResourceTest, OsListsEveryLiveResource) {
	Ref<TestResource> r = make_test_resource();
	r->set_name("hero");
	r->set_path("res://hero.res");
	ErrorCapture capture;
	OS::get_singleton()->print_all_resources();
	std::string line = str(itos(r->get_instance_id()) + "TestResource:hero - res://hero.res");
	bool found = false;
	for (const CapturedLine &l : capture.prints) {
		found = found || l.text == line;
	}
	EXPECT_TRUE(found);
}

// --- Copies ---

TEST_F(ResourceTest, DuplicateSharesOrCopiesSubResources) {
	Ref<TestResource> sub = make_test_resource(5);
	Ref<TestResource> src = make_test_resource(3);
	src->set_name("source");
	src->set_path("res://src.res");
	src->set_sub(sub);
	Array shared;
	src->set_meta("list", shared);

	Ref<TestResource> shallow = src->duplicate(false);
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(shallow->get_sub(), sub.ptr());
	EXPECT_EQ(shallow->get_value(), 3);
	EXPECT_EQ(str(shallow->get_name()), "source");
	EXPECT_EQ(str(shallow->get_path()), "");
	EXPECT_EQ(ResourceCache::get("res://src.res"), src.ptr());

	Ref<TestResource> deep = src->duplicate(true);
	Ref<TestResource> deep_sub = deep->get_sub();
	ASSERT_TRUE(deep_sub.is_valid());
	EXPECT_NE(deep_sub.ptr(), sub.ptr());
	EXPECT_EQ(deep_sub->get_class(), "TestResource");
	EXPECT_EQ(deep_sub->get_value(), 5);

	// Arrays and dictionaries (the metadata too) are shared, not copied.
	shared.push_back(1);
	EXPECT_EQ(Array(deep->get_meta("list")).size(), 1);
}

TEST_F(ResourceTest, DeepDuplicateCopiesEachPropertyOnceAndEndsOnCycles) {
	Ref<TestResource> shared = make_test_resource(1);
	Ref<TestResource> a = make_test_resource(2);
	Ref<TestResource> b = make_test_resource(3);
	a->set_sub(shared);
	a->set_sub2(b);
	b->set_sub(a); // a cycle through b

	Ref<TestResource> copy = a->duplicate(true);
	Ref<TestResource> copy_b = copy->get_sub2();
	ASSERT_TRUE(copy_b.is_valid());
	EXPECT_NE(copy_b.ptr(), b.ptr());
	// The reference back to a takes a's copy.
	EXPECT_EQ(copy_b->get_sub(), copy.ptr());
	// An acyclic shared sub-resource gets one copy per property.
	Ref<TestResource> copy_shared = copy->get_sub();
	EXPECT_NE(copy_shared.ptr(), shared.ptr());
	EXPECT_EQ(copy_shared->get_value(), 1);

	b->set_sub(Ref<Resource>());
	copy_b->set_sub(Ref<Resource>());
}

TEST_F(ResourceTest, DuplicateForLocalSceneMapsOneLocalSubResourceToOneCopy) {
	Ref<TestResource> local = make_test_resource(1);
	local->set_local_to_scene(true);
	Ref<TestResource> plain = make_test_resource(2);
	Ref<TestResource> a = make_test_resource(3);
	a->set_sub(local);
	a->set_sub2(local);
	Ref<TestResource> b = make_test_resource(4);
	b->set_sub(plain);

	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<TestResource> copy = a->duplicate_for_local_scene(nullptr, remap);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy->get_sub(), local.ptr());
	EXPECT_EQ(copy->get_sub(), copy->get_sub2().ptr());
	EXPECT_EQ(remap[local], copy->get_sub());

	// Through the same map another resource gets the same copy; a sub-
	// resource that is not local stays shared.
	b->set_sub2(local);
	Ref<TestResource> copy_b = b->duplicate_for_local_scene(nullptr, remap);
	EXPECT_EQ(copy_b->get_sub(), plain.ptr());
	EXPECT_EQ(copy_b->get_sub2(), copy->get_sub().ptr());
}

TEST_F(ResourceTest, LocalSceneCopiesEndOnCycles) {
	Ref<TestResource> a = make_test_resource(1);
	Ref<TestResource> b = make_test_resource(2);
	a->set_local_to_scene(true);
	b->set_local_to_scene(true);
	a->set_sub(b);
	b->set_sub(a);

	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<TestResource> copy = a->duplicate_for_local_scene(nullptr, remap);
	Ref<TestResource> copy_b = copy->get_sub();
	ASSERT_TRUE(copy_b.is_valid());
	EXPECT_EQ(Ref<TestResource>(copy_b->get_sub())->get_sub(), copy_b.ptr());

	ErrorCapture capture;
	Map<Ref<Resource>, Ref<Resource>> configured;
	a->configure_for_local_scene(nullptr, configured);
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	// a, then b, then a once more through b: a itself is not in the map.
	EXPECT_EQ(lines, (std::vector<std::string>{ "configure for local: TestResource", "configure for local: TestResource", "configure for local: TestResource" }));
	EXPECT_EQ(configured[b], b.ptr());
	EXPECT_EQ(configured[a], a.ptr());

	// Break the reference cycles so everything is freed.
	a->set_sub(Ref<Resource>());
	b->set_sub(Ref<Resource>());
	Ref<TestResource> again = copy_b->get_sub();
	again->set_sub(Ref<Resource>());
	configured.clear();
	remap.clear();
}

// --- Owners, signal, translation list ---

TEST_F(ResourceTest, OwnersAreNotifiedOnceAndDeletedOnesReported) {
	Ref<TestResource> r = make_test_resource();
	TestOwner *first = memnew(TestOwner);
	TestOwner *gone = memnew(TestOwner);
	r->register_owner(first);
	r->register_owner(first);
	r->register_owner(gone);
	memdelete(gone);

	ErrorCapture capture;
	r->notify_change_to_owners();
	EXPECT_EQ(first->changed, std::vector<const Object *>{ r.ptr() });
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Object was deleted, while still owning a resource");

	r->unregister_owner(first);
	r->notify_change_to_owners();
	EXPECT_EQ(first->changed.size(), 1u);
	memdelete(first);
}

TEST_F(ResourceTest, DestroyingAnOwnedResourceWarnsOnce) {
	Ref<TestResource> r = make_test_resource();
	TestOwner *owner = memnew(TestOwner);
	r->register_owner(owner);
	ErrorCapture capture;
	r.unref();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Resource is still owned");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	memdelete(owner);
}

TEST_F(ResourceTest, EmitChangedSendsTheChangedSignal) {
	Ref<TestResource> r = make_test_resource();
	TestOwner *listener = memnew(TestOwner);
	Vector<Variant> binds;
	binds.push_back(Variant(r));
	ASSERT_EQ(r->connect("changed", listener, "resource_changed", binds), OK);
	r->emit_changed();
	EXPECT_EQ(listener->changed, std::vector<const Object *>{ r.ptr() });
	memdelete(listener);
}

TEST_F(ResourceTest, TranslationRemappedMarkFollowsMembership) {
	Ref<TestResource> r = make_test_resource();
	r->set_as_translation_remapped(true);
	r->set_as_translation_remapped(true);
	EXPECT_TRUE(r->is_translation_remapped());
	r->set_as_translation_remapped(false);
	EXPECT_FALSE(r->is_translation_remapped());
	// Destroyed while marked: it leaves the list, which must end empty.
	r->set_as_translation_remapped(true);
	r.unref();
	ResourceLoader::reload_translation_remaps();
}

// --- Script interface ---

TEST_F(ResourceTest, PropertiesHaveTheirUsagesInTheResourceGroup) {
	Ref<TestResource> r = make_test_resource();
	List<PropertyInfo> plist;
	r->get_property_list(&plist);
	struct Case {
		const char *name;
		uint32_t usage;
	};
	const Case cases[] = { { "resource_local_to_scene", 519 }, { "resource_path", 2 }, { "resource_name", 519 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const PropertyInfo *found = nullptr;
		for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
			if (E->get().name == c.name) {
				found = &E->get();
			}
		}
		ASSERT_NE(found, nullptr);
		EXPECT_EQ(found->usage, c.usage);
		EXPECT_EQ(found->hint, PROPERTY_HINT_NONE);
	}
	const PropertyInfo *group = nullptr;
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_GROUP && E->get().name == "Resource") {
			group = &E->get();
		}
	}
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(str(group->hint_string), "resource_");
}

TEST_F(ResourceTest, ScriptMethodsReachThePathAndCopies) {
	Ref<TestResource> r = make_test_resource(9);
	r->call("set_path", "res://s.res");
	EXPECT_EQ(str(r->call("get_path")), "res://s.res");
	r->set("resource_name", "named");
	EXPECT_EQ(str(r->get_name()), "named");

	Ref<TestResource> other = make_test_resource();
	other->call("take_over_path", "res://s.res");
	EXPECT_EQ(ResourceCache::get("res://s.res"), other.ptr());

	Ref<TestResource> copy = r->call("duplicate");
	ASSERT_TRUE(copy.is_valid());
	EXPECT_EQ(copy->get_value(), 9);
	EXPECT_TRUE(ClassDB::has_signal("Resource", "changed"));

	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	bool has_res = false;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		has_res = has_res || E->get() == "res";
	}
	EXPECT_TRUE(has_res);
}

TEST_F(ResourceTest, ReloadFromFileIgnoresPathsWithoutAFile) {
	// A built-in sub-resource and a resource without path: nothing loads.
	Ref<TestResource> r = make_test_resource(4);
	ErrorCapture capture;
	r->reload_from_file();
	r->set_path("res://file.tst::1");
	r->reload_from_file();
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(r->get_value(), 4);
	r->set_path("");
}
