#include "modules/zvscript/zvscript.h"

#include "core/class_db.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

namespace {

class NcBase : public Reference {
	ZVCLASS(NcBase, Reference);

public:
	enum { BASE_LIMIT = 7 };
	static int freed;
	~NcBase() { freed++; }

protected:
	static void _bind_methods() { BIND_CONSTANT(BASE_LIMIT); }
};
int NcBase::freed = 0;

class NcDerived : public NcBase {
	ZVCLASS(NcDerived, NcBase);

public:
	enum { DERIVED_ONLY = 3 };

protected:
	static void _bind_methods() { BIND_CONSTANT(DERIVED_ONLY); }
};

class NcAbstract : public Object {
	ZVCLASS(NcAbstract, Object);
};

class NcPlain : public Object {
	ZVCLASS(NcPlain, Object);
};

class ZVScriptNativeClassTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<NcBase>();
		ClassDB::register_class<NcDerived>();
		ClassDB::register_virtual_class<NcAbstract>();
		ClassDB::register_class<NcPlain>();
	}
};

} // namespace

TEST_F(ZVScriptNativeClassTest, ConstantsReadAndWritesFail) {
	Ref<ZVScriptNativeClass> derived = memnew(ZVScriptNativeClass("NcDerived"));
	EXPECT_TRUE(derived->is_class("ZVScriptNativeClass"));
	bool valid = false;
	EXPECT_EQ(derived->get("BASE_LIMIT", &valid), Variant(7));
	EXPECT_TRUE(valid);
	EXPECT_EQ(derived->get("DERIVED_ONLY", &valid), Variant(3));
	EXPECT_EQ(derived->get("DERIVED_ONLY").get_type(), Variant::INT);
	derived->get("NOPE", &valid);
	EXPECT_FALSE(valid);

	derived->set("BASE_LIMIT", 9, &valid);
	EXPECT_FALSE(valid);
	derived->set("anything", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(derived->get("BASE_LIMIT"), Variant(7));

	List<PropertyInfo> props;
	derived->get_property_list(&props);
	bool own_category = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "ZVScriptNativeClass") {
			own_category = E->get().usage == PROPERTY_USAGE_CATEGORY;
		}
	}
	EXPECT_TRUE(own_category);
}

TEST_F(ZVScriptNativeClassTest, NewOnAnAbstractClassReportsAndGivesNil) {
	Ref<ZVScriptNativeClass> abstract = memnew(ZVScriptNativeClass("NcAbstract"));
	ErrorCapture capture;
	Variant::CallError ce;
	Variant made = abstract->call("new", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(made.get_type(), Variant::NIL);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !o ' is true. returned: Variant()");
	EXPECT_EQ(capture.errors[0].explanation, "Class type: 'NcAbstract' is not instantiable.");
	capture.clear();
	EXPECT_EQ(abstract->instance(), nullptr);
	Ref<ZVScriptNativeClass> unknown = memnew(ZVScriptNativeClass("NcNoSuchClass"));
	EXPECT_EQ(unknown->instance(), nullptr);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(unknown->call("new").get_type(), Variant::NIL);
}

TEST_F(ZVScriptNativeClassTest, NewCountsReferencesAndHandsOverOtherObjects) {
	Ref<ZVScriptNativeClass> derived = memnew(ZVScriptNativeClass("NcDerived"));
	int freed = NcBase::freed;
	{
		Variant made = derived->call("new");
		Object *o = made;
		ASSERT_NE(o, nullptr);
		EXPECT_EQ(o->get_class(), "NcDerived");
		EXPECT_EQ(Object::cast_to<Reference>(o)->reference_get_count(), 1);
		EXPECT_EQ(NcBase::freed, freed);
	}
	EXPECT_EQ(NcBase::freed, freed + 1);

	Ref<ZVScriptNativeClass> plain = memnew(ZVScriptNativeClass("NcPlain"));
	ObjectID id;
	{
		Variant made = plain->call("new");
		Object *o = made;
		ASSERT_NE(o, nullptr);
		id = o->get_instance_id();
	}
	Object *still = ObjectDB::get_instance(id);
	ASSERT_NE(still, nullptr);
	EXPECT_EQ(still->get_script_instance(), nullptr);
	memdelete(still);
}
