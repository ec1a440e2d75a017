#include "core/class_db.h"
#include "core/object.h"
#include "core/resource.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "core/object_test_script.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registered properties of every kind, with a log of the accessor calls.
class PropHolder : public Object {
	ZVCLASS(PropHolder, Object);

public:
	enum {
		MAX_THINGS = 7
	};

	std::vector<std::string> log;
	Vector2 pos;
	Variant slots[4];
	Variant hooked;
	Variant stuff;

	void set_pos(const Vector2 &p_pos) {
		log.push_back("set_pos");
		pos = p_pos;
	}
	Vector2 get_pos() const { return pos; }
	void set_slot(int p_index, const Variant &p_value) {
		log.push_back("set_slot " + std::to_string(p_index));
		slots[p_index] = p_value;
	}
	Variant get_slot(int p_index) const { return slots[p_index]; }
	int get_fixed() const { return 11; }
	void set_stuff(const Variant &p_stuff) { stuff = p_stuff; }
	Variant get_stuff() const { return stuff; }
	String get_label() const { return "label text"; }

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("hooked")) {
			hooked = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("hooked")) {
			r_ret = hooked;
			return true;
		}
		return false;
	}
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_pos", "pos"), &PropHolder::set_pos);
		ClassDB::bind_method(D_METHOD("get_pos"), &PropHolder::get_pos);
		ClassDB::bind_method(D_METHOD("set_slot", "index", "value"), &PropHolder::set_slot);
		ClassDB::bind_method(D_METHOD("get_slot", "index"), &PropHolder::get_slot);
		ClassDB::bind_method(D_METHOD("get_fixed"), &PropHolder::get_fixed);
		ClassDB::bind_method(D_METHOD("set_stuff", "stuff"), &PropHolder::set_stuff);
		ClassDB::bind_method(D_METHOD("get_stuff"), &PropHolder::get_stuff);
		ClassDB::bind_method(D_METHOD("get_label"), &PropHolder::get_label);
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "pos"), "set_pos", "get_pos");
		ADD_PROPERTYI(PropertyInfo(Variant::INT, "slot"), "set_slot", "get_slot", 3);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed"), "", "get_fixed");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "stuff", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_ANY), "set_stuff", "get_stuff");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "", "get_label");
		BIND_CONSTANT(MAX_THINGS);
	}
};

class PropListener : public Object {
	ZVCLASS(PropListener, Object);

public:
	int changes = 0;
	void on_change() { changes++; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_change"), &PropListener::on_change);
	}
};

class Properties : public testing::Test {
protected:
	PropHolder *obj = nullptr;
	void SetUp() override { obj = memnew(PropHolder); }
	void TearDown() override { memdelete(obj); }
};

std::vector<std::string> names(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get().name));
	}
	return out;
}

Vector<StringName> path(std::initializer_list<const char *> p_names) {
	Vector<StringName> v;
	for (const char *n : p_names) {
		v.push_back(n);
	}
	return v;
}

} // namespace

// --- set and get ---

TEST_F(Properties, IndexedPropertyPassesItsIndexToBothAccessors) {
	bool valid = false;
	obj->set("slot", "seven", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->log, (std::vector<std::string>{ "set_slot 3" }));
	EXPECT_EQ(str(obj->get("slot", &valid)), "seven");
	EXPECT_TRUE(valid);
}

TEST_F(Properties, ResolutionFollowsTheFixedOrder) {
	struct Case {
		const char *name;
		Variant value;
		bool valid;
	};
	const Case cases[] = {
		{ "pos", Vector2(1, 2), true }, // class database
		{ "fixed", 5, false }, // no setter: known, but the write fails
		{ "MAX_THINGS", 1, false }, // constants are read-only
		{ "hooked", "h", true }, // the class's own _set
		{ "unknown", 1, false }, // setvar
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		bool valid = !c.valid;
		obj->set(c.name, c.value, &valid);
		EXPECT_EQ(valid, c.valid);
	}
	bool valid = false;
	EXPECT_TRUE(obj->get("pos", &valid) == Variant(Vector2(1, 2)));
	EXPECT_EQ(int(obj->get("fixed")), 11);
	EXPECT_EQ(int(obj->get("MAX_THINGS", &valid)), 7);
	EXPECT_TRUE(valid);
	EXPECT_EQ(str(obj->get("hooked")), "h");
	EXPECT_EQ(obj->get("unknown", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
}

TEST_F(Properties, ScriptInstanceAnswersBeforeTheClass) {
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->properties["pos"] = "scripted";
	obj->set_script_instance(si);

	bool valid = false;
	obj->set("pos", "changed", &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(obj->log.empty());
	EXPECT_EQ(str(obj->get("pos")), "changed");

	// The class still answers the static type; the script fills the gaps.
	EXPECT_EQ(obj->get_static_property_type("pos", &valid), Variant::VECTOR2);
	si->properties["only_script"] = 1.5;
	EXPECT_EQ(obj->get_static_property_type("only_script", &valid), Variant::REAL);
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj->get_static_property_type("nowhere", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
}

TEST_F(Properties, MetaPropertySharesTheDictionary) {
	Dictionary meta;
	meta["k"] = 1;
	obj->set("__meta__", meta);
	meta["later"] = 2;
	EXPECT_TRUE(obj->has_meta("later"));
	Dictionary back = obj->get("__meta__");
	back["third"] = 3;
	EXPECT_TRUE(obj->has_meta("third"));
}

// --- Property paths ---

TEST_F(Properties, SetIndexedWritesTheChangedValueBackThroughSet) {
	obj->set_pos(Vector2(1, 2));
	obj->log.clear();
	bool valid = false;
	obj->set_indexed(path({ "pos", "x" }), 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(obj->pos == Vector2(5, 2));
	EXPECT_EQ(obj->log, (std::vector<std::string>{ "set_pos" }));

	// A member the value lacks stops the write before the property.
	obj->log.clear();
	obj->set_indexed(path({ "pos", "nope" }), 9, &valid);
	EXPECT_FALSE(valid);
	obj->set_indexed(path({ "missing", "x" }), 9, &valid);
	EXPECT_FALSE(valid);
	obj->set_indexed(Vector<StringName>(), 9, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(obj->log.empty());

	// Through the script form, with a node path.
	obj->call("set_indexed", NodePath(":pos:y"), 7);
	EXPECT_TRUE(obj->pos == Vector2(5, 7));
}

TEST_F(Properties, GetIndexedReadsMembersOfTheValue) {
	obj->set_pos(Vector2(3, 4));
	struct Case {
		Vector<StringName> names;
		Variant value;
		bool valid;
	};
	const Case cases[] = {
		{ path({ "pos", "y" }), 4.0, true },
		{ path({ "pos" }), Vector2(3, 4), true },
		// Nobody answers the first name: Nil, yet valid.
		{ path({ "unknown" }), Variant(), true },
		{ path({ "pos", "nope" }), Variant(), false },
		{ Vector<StringName>(), Variant(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.names.size());
		bool valid = !c.valid;
		Variant value = obj->get_indexed(c.names, &valid);
		EXPECT_TRUE(value == c.value) << str(value);
		EXPECT_EQ(valid, c.valid);
	}
	EXPECT_EQ(float(obj->call("get_indexed", NodePath(":pos:x"))), 3.0f);
}

// --- Property list ---

TEST_F(Properties, ListEndsWithScriptMetaAndScriptVariables) {
	List<PropertyInfo> plain;
	obj->get_property_list(&plain);
	EXPECT_EQ(names(plain), (std::vector<std::string>{ "PropHolder", "pos", "slot", "fixed", "stuff", "label", "script" }));
	EXPECT_EQ(plain.back()->get().usage, 519u);
	EXPECT_EQ(str(plain.back()->get().class_name), "Script");

	obj->set_meta("note", 1);
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->properties["mine"] = 1;
	obj->set_script_instance(si);
	List<PropertyInfo> full;
	obj->get_property_list(&full);
	std::vector<std::string> n = names(full);
	ASSERT_EQ(n.size(), 10u);
	EXPECT_EQ(std::vector<std::string>(n.begin() + 6, n.end()), (std::vector<std::string>{ "script", "__meta__", "Script Variables", "mine" }));
	EXPECT_EQ(full.front()->next()->next()->next()->next()->next()->next()->next()->get().usage, 1049093u);

	List<PropertyInfo> reversed;
	obj->get_property_list(&reversed, true);
	n = names(reversed);
	EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 3), (std::vector<std::string>{ "Script Variables", "mine", "PropHolder" }));

	Array listed = obj->call("get_property_list");
	EXPECT_EQ(listed.size(), 10);
}

TEST_F(Properties, TranslatableStringsComeFromInternationalizedProperties) {
	List<String> strings;
	obj->get_translatable_strings(&strings);
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(str(strings.front()->get()), "label text");
	EXPECT_EQ(str(obj->tr("untranslated")), "untranslated");
	obj->set_message_translation(false);
	EXPECT_FALSE(obj->can_translate_messages());
	EXPECT_EQ(str(obj->tr("untranslated")), "untranslated");
}

// --- Metadata ---

TEST_F(Properties, MetadataKeepsInsertionOrderAndNilErases) {
	obj->set_meta("b", 1);
	obj->set_meta("a", 2);
	obj->set_meta("c", 3);
	obj->set_meta("b", Variant());
	List<String> keys;
	obj->get_meta_list(&keys);
	ASSERT_EQ(keys.size(), 2);
	EXPECT_EQ(str(keys.front()->get()), "a");
	EXPECT_EQ(str(keys.back()->get()), "c");
	PoolVector<String> bound = obj->call("get_meta_list");
	EXPECT_EQ(bound.size(), 2);
	EXPECT_FALSE(obj->has_meta("b"));

	ErrorCapture capture;
	EXPECT_EQ(obj->get_meta("b").get_type(), Variant::NIL);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !metadata.has(p_name) ' is true. returned: Variant()");
}

// --- Script ---

TEST_F(Properties, SetScriptReplacesTheInstanceAndAnnouncesEveryChange) {
	PropListener *counter = memnew(PropListener);
	int &changes = counter->changes;
	ASSERT_EQ(obj->connect("script_changed", counter, "on_change"), OK);

	TestScriptInstance *si = memnew(TestScriptInstance);
	obj->set_script_instance(si);
	EXPECT_EQ(changes, 0);
	EXPECT_TRUE(obj->get_script().is_null());

	// A counted object that is no Script is stored without an instance.
	Ref<Reference> not_a_script = memnew(Reference);
	obj->set("script", Variant(not_a_script));
	EXPECT_EQ(changes, 1);
	EXPECT_EQ(obj->get_script_instance(), nullptr);
	EXPECT_TRUE(obj->get_script() == not_a_script.get_ref_ptr());
	EXPECT_EQ(obj->get("script").operator Object *(), not_a_script.ptr());

	obj->set_script(not_a_script.get_ref_ptr());
	EXPECT_EQ(changes, 1);
	obj->set("script", Variant());
	EXPECT_EQ(changes, 2);
	EXPECT_TRUE(obj->get_script().is_null());
	memdelete(counter);
}

TEST_F(Properties, ScriptInstanceCarriesItsScript) {
	Ref<Reference> script = memnew(Reference);
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->script = script.get_ref_ptr();
	obj->set_script_instance(si);
	EXPECT_EQ(obj->get_script_instance(), si);
	EXPECT_TRUE(obj->get_script() == script.get_ref_ptr());
	obj->set_script_instance(nullptr);
	EXPECT_TRUE(obj->get_script().is_null());
}

TEST_F(Properties, BindingSlotsNeedARegisteredLanguage) {
	ErrorCapture capture;
	EXPECT_EQ(obj->get_script_instance_binding(8), nullptr);
	EXPECT_EQ(obj->get_script_instance_binding(0), nullptr);
	EXPECT_EQ(obj->get_script_instance_binding(0), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_script_language_index=8 out of size (MAX_SCRIPT_INSTANCE_BINDINGS=8)",
									   "Index p_idx=0 out of size (_language_count=0)",
									   "Index p_idx=0 out of size (_language_count=0)",
							   }));
}

// --- Internal resource paths ---

TEST_F(Properties, ClearingPathsVisitsSelfContainingContainersOnce) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	Dictionary d;
	d["self"] = d;
	d[a] = a;
	a.push_back(d);
	obj->set_stuff(a);
	obj->clear_internal_resource_paths();
	obj->set_stuff(d);
	obj->clear_internal_resource_paths();
	// Break the cycles so the bodies can be released.
	a.clear();
	d.clear();
	obj->set_stuff(Variant());
}

TEST_F(Properties, StaticTypeFollowsNamedMembersOfValueTypes) {
	struct Case {
		std::vector<const char *> path;
		Variant::Type type;
		bool valid;
	};
	const Case cases[] = {
		{ {}, Variant::NIL, false },
		{ { "pos" }, Variant::VECTOR2, true },
		{ { "pos", "x" }, Variant::REAL, true },
		{ { "pos", "nope" }, Variant::NIL, false },
		{ { "missing" }, Variant::NIL, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path.size());
		Vector<StringName> path;
		for (const char *name : c.path) {
			path.push_back(name);
		}
		bool valid = !c.valid;
		EXPECT_EQ(obj->get_static_property_type_indexed(path, &valid), c.type);
		EXPECT_EQ(valid, c.valid);
	}
}

TEST_F(Properties, ClearingPathsEmptiesOnlySubResourcePaths) {
	Ref<Resource> inner;
	inner.instance();
	inner->set_path("res://scene.tscn::3");
	Ref<Resource> key;
	key.instance();
	key->set_path("res://scene.tscn::4");
	Ref<Resource> own;
	own.instance();
	own->set_path("res://own.tres");
	Array a;
	a.push_back(inner);
	a.push_back(own);
	Dictionary d;
	d[key] = 1;
	a.push_back(d);
	obj->set_stuff(a);
	obj->clear_internal_resource_paths();
	EXPECT_EQ(str(inner->get_path()), "");
	EXPECT_EQ(str(key->get_path()), "");
	EXPECT_EQ(str(own->get_path()), "res://own.tres");
	obj->set_stuff(Variant());
}
