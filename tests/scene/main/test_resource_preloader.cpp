#include "scene/main/copy_fixture.h"

#include "core/os/memory.h"
#include "scene/main/resource_preloader.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

class Preloader : public CopyTest {
protected:
	ResourcePreloader *pre = nullptr;

	void SetUp() override {
		CopyTest::SetUp();
		pre = memnew(ResourcePreloader);
	}
	void TearDown() override {
		memdelete(pre);
		CopyTest::TearDown();
	}

	static Ref<Resource> res() {
		Ref<Resource> r;
		r.instance();
		return r;
	}

	// The names, sorted (map order is not fixed between runs).
	std::vector<std::string> names() const {
		List<StringName> list;
		pre->get_resource_list(&list);
		std::vector<std::string> out;
		for (const List<StringName>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(str(E->get()));
		}
		std::sort(out.begin(), out.end());
		return out;
	}
};

} // namespace

TEST_F(Preloader, TakenNamesGetTheFirstFreeNumber) {
	for (int i = 0; i < 3; i++) {
		pre->add_resource("icon", res());
	}
	EXPECT_EQ(names(), (std::vector<std::string>{ "icon", "icon 2", "icon 3" }));
	pre->remove_resource("icon 2");
	pre->add_resource("icon", res());
	EXPECT_EQ(names(), (std::vector<std::string>{ "icon", "icon 2", "icon 3" }));
	pre->add_resource("icon 2", res());
	EXPECT_TRUE(pre->has_resource("icon 2 2"));

	pre->add_resource("a", res());
	pre->add_resource("b", res());
	Ref<Resource> b = pre->get_resource("b");
	pre->rename_resource("a", "b");
	EXPECT_FALSE(pre->has_resource("a"));
	EXPECT_TRUE(pre->has_resource("b 2"));
	EXPECT_EQ(pre->get_resource("b"), b);
	pre->rename_resource("b", "b");
	EXPECT_EQ(pre->get_resource("b"), b);
}

TEST_F(Preloader, MissingNamesAndNullResourcesAreRefused) {
	pre->add_resource("kept", res());
	ErrorCapture capture;
	pre->add_resource("null", Ref<Resource>());
	pre->remove_resource("missing");
	pre->rename_resource("missing", "x");
	EXPECT_TRUE(pre->get_resource("missing").is_null());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_resource.is_null() ' is true.",
									   "Condition ' !resources.has(p_name) ' is true.",
									   "Condition ' !resources.has(p_from_name) ' is true.",
									   "Condition ' !resources.has(p_name) ' is true. returned: RES()",
							   }));
	EXPECT_EQ(names(), (std::vector<std::string>{ "kept" }));

	// The appended list keeps what it had.
	List<StringName> list;
	list.push_back("earlier");
	pre->get_resource_list(&list);
	EXPECT_EQ(list.size(), 2);
}

TEST_F(Preloader, RemovingReleasesTheReference) {
	Ref<Resource> r = res();
	ObjectID id = r->get_instance_id();
	pre->add_resource("only", r);
	r.unref();
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	pre->remove_resource("only");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(Preloader, StoredFormSortsByTextAndLoadsBack) {
	Ref<Resource> alpha = res();
	Ref<Resource> zeta = res();
	pre->add_resource("alpha", alpha);
	pre->add_resource("Zeta", zeta);
	pre->add_resource("Zeta long", res());

	Array stored = pre->get("resources");
	ASSERT_EQ(stored.size(), 2);
	PoolStringArray stored_names = stored[0];
	Array stored_res = stored[1];
	ASSERT_EQ(stored_names.size(), 3);
	EXPECT_EQ(str(stored_names[0]), "Zeta");
	EXPECT_EQ(str(stored_names[1]), "Zeta long");
	EXPECT_EQ(str(stored_names[2]), "alpha");
	EXPECT_EQ(Ref<Resource>(stored_res[0]), zeta);
	EXPECT_EQ(Ref<Resource>(stored_res[2]), alpha);

	ResourcePreloader *loaded = memnew(ResourcePreloader);
	loaded->set("resources", stored);
	EXPECT_EQ(loaded->get_resource("alpha"), alpha);
	EXPECT_EQ(loaded->get_resource("Zeta"), zeta);
	memdelete(loaded);

	// Empty both ways.
	ResourcePreloader *empty = memnew(ResourcePreloader);
	Array none = empty->_get_resources();
	EXPECT_EQ(PoolStringArray(none[0]).size(), 0);
	EXPECT_EQ(Array(none[1]).size(), 0);
	ErrorCapture capture;
	empty->_set_resources(none);
	EXPECT_TRUE(capture.empty());
	memdelete(empty);

	uint32_t usage = 0;
	List<PropertyInfo> plist;
	pre->get_property_list(&plist);
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().name == "resources") {
			usage = E->get().usage;
		}
	}
	EXPECT_EQ(usage, 0x100005u);
}

TEST_F(Preloader, RejectedStoredFormKeepsTheContentAndBadElementsAreSkipped) {
	pre->add_resource("kept", res());
	ErrorCapture capture;
	Array wrong_length;
	wrong_length.push_back(PoolStringArray());
	pre->_set_resources(wrong_length);

	Array sizes_differ;
	PoolStringArray one;
	one.push_back("a");
	sizes_differ.push_back(one);
	sizes_differ.push_back(Array());
	pre->_set_resources(sizes_differ);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_data.size() != 2 ' is true.",
									   "Condition ' names.size() != resdata.size() ' is true.",
							   }));
	EXPECT_EQ(names(), (std::vector<std::string>{ "kept" }));

	// A null element is skipped; of two equal names the later wins.
	Ref<Resource> later = res();
	PoolStringArray n;
	n.push_back("x");
	n.push_back("bad");
	n.push_back("x");
	Array r;
	r.push_back(res());
	r.push_back(Variant());
	r.push_back(later);
	Array data;
	data.push_back(n);
	data.push_back(r);
	capture.clear();
	pre->_set_resources(data);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !resource.is_valid() ' is true. Continuing..:" }));
	EXPECT_EQ(names(), (std::vector<std::string>{ "x" }));
	EXPECT_EQ(pre->get_resource("x"), later);
}
