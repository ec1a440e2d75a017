#ifndef TESTS_RESOURCE_FIXTURE_H
#define TESTS_RESOURCE_FIXTURE_H

// Shared by the resource tests: a small resource class, an owner, the tiny
// ".tst" format (a file holding one decimal number, TestResource's "value")
// with its loader and saver, and a temporary project per test whose
// "res://" is the test's folder. The program's environment sets up the
// resource cache; ResourceTest registers the classes.

#include "core/io/io_files_fixture.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/resource.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TestResource : public Resource {
	ZVCLASS(TestResource, Resource);

	int value = 0;
	Ref<Resource> sub;
	Ref<Resource> sub2;

protected:
	static void _bind_methods();
	void _resource_path_changed() override { path_changes++; }

public:
	int path_changes = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_sub2(const Ref<Resource> &p_sub) { sub2 = p_sub; }
	Ref<Resource> get_sub2() const { return sub2; }
};

// Receives "resource_changed" calls.
class TestOwner : public Object {
	ZVCLASS(TestOwner, Object);

protected:
	static void _bind_methods();

public:
	std::vector<const Object *> changed;
	void resource_changed(const Ref<Resource> &p_resource) { changed.push_back(p_resource.ptr()); }
};

// Reads ".tst" files; "fail" in a file (or the fail switch) makes a load
// return nothing with ERR_FILE_CORRUPT.
class TstLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> extensions = { "tst" };
	String type = "TestResource";
	bool fail = false;
	std::vector<std::string> dependencies;

	int loads = 0;
	String last_path;
	String last_original_path;

	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
};

// Writes TestResource values as ".tst" files and records what it saw.
class TstSaver : public ResourceFormatSaver {
public:
	std::vector<std::string> extensions = { "tst" };
	Error result = OK;

	int saves = 0;
	String saved_to;
	// The resource's path while save ran, and what the cache held there.
	String path_during_save;
	Resource *cached_during_save = nullptr;

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

// The test classes, registered once.
void register_resource_test_classes();

// A Resource of the test class with a value; no path.
Ref<TestResource> make_test_resource(int p_value = 0);

// The value of a TestResource; -1 for anything else, or for none.
inline int value_of(const RES &p_resource) {
	Ref<TestResource> t = p_resource;
	return t.is_valid() ? t->get_value() : -1;
}

// Resources without files.
class ResourceTest : public testing::Test {
protected:
	void SetUp() override { register_resource_test_classes(); }
	// Every test gives back what it cached.
	void TearDown() override { EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0); }
};

// A temporary project folder with the ".tst" loader registered.
class ResourceFilesTest : public IoFilesTest {
protected:
	ScopedProject *project = nullptr;
	TstLoader tst;

	void SetUp() override;
	void TearDown() override;

	// "res://" + p_name.
	static String res(const std::string &p_name) { return String::utf8(("res://" + p_name).c_str()); }
};

#endif // TESTS_RESOURCE_FIXTURE_H
