#include "core/class_db.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<std::string> names(const List<T> &p_list) {
	std::vector<std::string> out;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

std::vector<std::string> method_names(const List<MethodInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get().name));
	}
	return out;
}

// The first p_count entries: lists that run up the chain end with Object's
// own members, which are not these tests' business.
std::vector<std::string> head(const std::vector<std::string> &p_list, size_t p_count) {
	return std::vector<std::string>(p_list.begin(), p_list.begin() + std::min(p_count, p_list.size()));
}

const MethodInfo *find_method(const List<MethodInfo> &p_list, const char *p_name) {
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

// Properties, signals and constants of one class and a child. Its dynamic
// call records the names it is called by, so a test can tell a call by name
// from one through a binding.
class DmBase : public Object {
	ZVCLASS(DmBase, Object);

public:
	enum {
		LIMIT = 10,
	};
	enum Shade {
		SHADE_DARK,
		SHADE_LIGHT,
	};

	int value = 0;
	int items[8] = {};
	std::vector<std::string> by_name;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_item(int p_index, int p_value) { items[p_index] = p_value; }
	int get_item(int p_index) const { return items[p_index]; }
	void f() {}
	void three(int a, int b, int c) {}

	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		by_name.push_back(str(p_method));
		MethodBind *mb = ClassDB::get_method(get_class_name(), p_method);
		if (!mb) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		return mb->call(this, p_args, p_argcount, r_error);
	}

protected:
	static void _bind_methods();
};

class DmChild : public DmBase {
	ZVCLASS(DmChild, DmBase);

public:
	void g() {}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("g"), &DmChild::g);
		ClassDB::bind_integer_constant(get_class_name_static(), StringName(), "LIMIT", 20);
	}
};

// A disabled class lists no methods of its own.
class DmQuiet : public DmBase {
	ZVCLASS(DmQuiet, DmBase);

public:
	void h() {}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("h"), &DmQuiet::h);
	}
};

// Refusals get classes of their own: registrations last for the process.
class DmRefuseA : public Object {
	ZVCLASS(DmRefuseA, Object);

public:
	void f() {}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("f"), &DmRefuseA::f);
		ADD_SIGNAL(MethodInfo("sig"));
	}
};

class DmRefuseB : public DmRefuseA {
	ZVCLASS(DmRefuseB, DmRefuseA);

public:
	void f() {}
	void g() {}
	void m(int a) {}
	void set_two(int a, int b) {}
	int get_one() const { return 1; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_two"), &DmRefuseB::set_two);
		ClassDB::bind_method(D_METHOD("get_one"), &DmRefuseB::get_one);
	}
};

class DmNeverRegistered : public Object {
	ZVCLASS(DmNeverRegistered, Object);

public:
	void m() {}
};

} // namespace

VARIANT_ENUM_CAST(DmBase::Shade)

void DmBase::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_value", "value"), &DmBase::set_value);
	ClassDB::bind_method(D_METHOD("get_value"), &DmBase::get_value);
	ClassDB::bind_method(D_METHOD("set_item", "index", "value"), &DmBase::set_item);
	ClassDB::bind_method(D_METHOD("get_item", "index"), &DmBase::get_item);
	ClassDB::bind_method(D_METHOD("f"), &DmBase::f);
	ClassDB::bind_method(D_METHOD("three", "a", "b", "c"), &DmBase::three, DEFVAL(5), DEFVAL(7));
	ClassDB::add_virtual_method(get_class_name_static(), MethodInfo("_virt"));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	ADD_GROUP("Items", "item_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "item_3"), "set_item", "get_item", 3);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "read_only"), "", "get_value");
	ADD_SIGNAL(MethodInfo("changed", PropertyInfo(Variant::INT, "value")));

	BIND_CONSTANT(LIMIT);
	BIND_ENUM_CONSTANT(SHADE_DARK);
	BIND_ENUM_CONSTANT(SHADE_LIGHT);
}

namespace {

void register_members() {
	ClassDB::register_class<DmChild>();
	ClassDB::register_class<DmQuiet>();
}

} // namespace

// --- Methods ---

TEST(ClassDBMethods, LookupsWalkUpTheClassChain) {
	register_members();
	MethodBind *f = ClassDB::get_method("DmBase", "f");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(ClassDB::get_method("DmChild", "f"), f);
	EXPECT_EQ(ClassDB::get_method("DmChild", "nope"), nullptr);
	EXPECT_EQ(ClassDB::get_method("DmUnknown", "f"), nullptr);
	EXPECT_TRUE(ClassDB::has_method("DmChild", "f"));
	EXPECT_FALSE(ClassDB::has_method("DmChild", "f", true));
	EXPECT_TRUE(ClassDB::has_method("DmChild", "g", true));
	EXPECT_FALSE(ClassDB::has_method("DmUnknown", "f"));
	EXPECT_EQ(str(ClassDB::get_method("DmBase", "set_item")->get_argument_info(0).name), "index");
}

TEST(ClassDBMethods, MethodListRunsFromTheClassUpInBindingOrder) {
	register_members();
	List<MethodInfo> own;
	ClassDB::get_method_list("DmBase", &own, true);
	EXPECT_EQ(method_names(own), (std::vector<std::string>{ "_virt", "set_value", "get_value", "set_item", "get_item", "f", "three" }));
	EXPECT_EQ(own.front()->get().flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_VIRTUAL));
	const MethodInfo *get_value = find_method(own, "get_value");
	EXPECT_EQ(get_value->flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	EXPECT_EQ(get_value->id, ClassDB::get_method("DmBase", "get_value")->get_method_id());
	EXPECT_EQ(get_value->return_info.type, Variant::INT);

	List<MethodInfo> without_accessors;
	ClassDB::get_method_list("DmBase", &without_accessors, true, true);
	EXPECT_EQ(method_names(without_accessors), (std::vector<std::string>{ "_virt", "f", "three" }));

	List<MethodInfo> chain;
	ClassDB::get_method_list("DmChild", &chain);
	std::vector<std::string> chain_names = method_names(chain);
	ASSERT_GE(chain_names.size(), 8u);
	EXPECT_EQ(chain_names[0], "g");
	EXPECT_EQ(chain_names[1], "_virt");

	List<MethodInfo> unknown;
	ErrorCapture capture;
	ClassDB::get_method_list("DmUnknown", &unknown);
	EXPECT_TRUE(unknown.empty());
	EXPECT_TRUE(capture.empty());
}

TEST(ClassDBMethods, DefaultsListInArgumentOrderAndStoreReversed) {
	register_members();
	List<MethodInfo> own;
	ClassDB::get_method_list("DmBase", &own, true);
	const MethodInfo *three = find_method(own, "three");
	ASSERT_NE(three, nullptr);
	ASSERT_EQ(three->default_arguments.size(), 2);
	EXPECT_EQ(int(three->default_arguments[0]), 5);
	EXPECT_EQ(int(three->default_arguments[1]), 7);

	MethodBind *bind = ClassDB::get_method("DmBase", "three");
	EXPECT_FALSE(bind->has_default_argument(0));
	EXPECT_EQ(int(bind->get_default_argument(1)), 5);
	// Entry 0 of the stored list belongs to the last argument.
	EXPECT_EQ(int(bind->get_default_argument(2)), 7);
}

TEST(ClassDBMethods, DisabledClassListsOnlyItsAncestors) {
	register_members();
	ClassDB::set_class_enabled("DmQuiet", false);
	List<MethodInfo> own;
	ClassDB::get_method_list("DmQuiet", &own, true);
	List<MethodInfo> chain;
	ClassDB::get_method_list("DmQuiet", &chain);
	ClassDB::set_class_enabled("DmQuiet", true);
	EXPECT_TRUE(own.empty());
	EXPECT_EQ(find_method(chain, "h"), nullptr);
	EXPECT_NE(find_method(chain, "f"), nullptr);
}

TEST(ClassDBMethods, RefusedBindingsReportAndLeaveTheTableAlone) {
	ClassDB::register_class<DmRefuseB>();
	ErrorCapture capture;

	EXPECT_EQ(ClassDB::bind_method(D_METHOD("f"), &DmRefuseB::f), nullptr);
	EXPECT_EQ(ClassDB::bind_method(D_METHOD("m", "a", "b"), &DmRefuseB::m), nullptr);
	EXPECT_EQ(ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, nullptr, D_METHOD("x"), nullptr, 0), nullptr);
	EXPECT_EQ(ClassDB::bind_method(D_METHOD("m"), &DmNeverRegistered::m), nullptr);

	ASSERT_EQ(capture.errors.size(), 5u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[0].explanation, "Class DmRefuseB already has a method f");
	EXPECT_EQ(capture.errors[1].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[1].explanation, "Method definition provides more arguments than the method actually has: DmRefuseB::m");
	EXPECT_EQ(capture.errors[2].text, "Condition ' !p_bind ' is true. returned: __null");
	EXPECT_EQ(capture.errors[3].text, "Couldn't bind method 'm' for instance: DmNeverRegistered");
	EXPECT_EQ(capture.errors[4].text, "Method/Function Failed, returning: __null");
	EXPECT_EQ(capture.errors[4].explanation, "");

	EXPECT_FALSE(ClassDB::has_method("DmRefuseB", "f", true));
	EXPECT_FALSE(ClassDB::has_method("DmRefuseB", "m", true));

	// Every refusal let the lock go: binding still works.
	MethodBind *g = ClassDB::bind_method(D_METHOD("g"), &DmRefuseB::g);
	ASSERT_NE(g, nullptr);
	EXPECT_EQ(ClassDB::get_method("DmRefuseB", "g"), g);
	// Fewer names than arguments is fine.
	EXPECT_NE(ClassDB::bind_method(D_METHOD("m"), &DmRefuseB::m), nullptr);
}

TEST(ClassDBMethods, SetMethodFlagsTouchesOnlyTheClassOwnBinding) {
	register_members();
	ErrorCapture capture;
	ClassDB::set_method_flags("DmChild", "f", METHOD_FLAG_EDITOR);
	ClassDB::set_method_flags("DmUnknown", "f", METHOD_FLAG_EDITOR);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !check->method_map.has(p_method) ' is true.",
									   "Condition ' !check ' is true.",
							   }));
	EXPECT_EQ(ClassDB::get_method("DmBase", "f")->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));

	ClassDB::set_method_flags("DmChild", "g", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	EXPECT_EQ(ClassDB::get_method("DmChild", "g")->get_method_flags(), uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR));
}

TEST(ClassDBMethods, VirtualMethodsAreListedUpTheChain) {
	register_members();
	List<MethodInfo> own;
	ClassDB::get_virtual_methods("DmChild", &own, true);
	EXPECT_TRUE(own.empty());
	List<MethodInfo> chain;
	ClassDB::get_virtual_methods("DmChild", &chain);
	EXPECT_EQ(head(method_names(chain), 1), (std::vector<std::string>{ "_virt" }));

	ErrorCapture capture;
	List<MethodInfo> unknown;
	ClassDB::get_virtual_methods("DmUnknown", &unknown);
	ClassDB::add_virtual_method("DmUnknown", MethodInfo("x"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !classes.has(p_class) ' is true.",
									   "Condition ' !classes.has(p_class) ' is true.",
							   }));
}

// --- Properties ---

TEST(ClassDBProperties, PlainPropertiesGoThroughTheirBindings) {
	register_members();
	DmChild obj;
	bool valid = false;
	EXPECT_TRUE(ClassDB::set_property(&obj, "value", 9, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj.value, 9);
	Variant read;
	EXPECT_TRUE(ClassDB::get_property(&obj, "value", read));
	EXPECT_EQ(int(read), 9);
	EXPECT_TRUE(obj.by_name.empty());

	// A failing setter call is still handled, but not valid.
	EXPECT_TRUE(ClassDB::set_property(&obj, "value", Dictionary(), &valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(obj.value, 9);

	EXPECT_FALSE(ClassDB::set_property(&obj, "nope", 1, &valid));
	EXPECT_FALSE(ClassDB::get_property(&obj, "nope", read));
}

TEST(ClassDBProperties, IndexedPropertyPassesItsIndexAndReadsByName) {
	register_members();
	DmBase obj;
	bool valid = false;
	EXPECT_TRUE(ClassDB::set_property(&obj, "item_3", 42, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(obj.items[3], 42);
	Variant read;
	EXPECT_TRUE(ClassDB::get_property(&obj, "item_3", read));
	EXPECT_EQ(int(read), 42);
	EXPECT_EQ(obj.by_name, (std::vector<std::string>{ "get_item" }));
}

TEST(ClassDBProperties, ReadOnlyPropertiesAndConstants) {
	register_members();
	DmBase obj;
	obj.value = 4;
	bool valid = true;
	EXPECT_TRUE(ClassDB::set_property(&obj, "read_only", 8, &valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(obj.value, 4);
	Variant read;
	EXPECT_TRUE(ClassDB::get_property(&obj, "read_only", read));
	EXPECT_EQ(int(read), 4);

	EXPECT_TRUE(ClassDB::get_property(&obj, "LIMIT", read));
	EXPECT_EQ(read.get_type(), Variant::INT);
	EXPECT_EQ(int(read), 10);
	EXPECT_FALSE(ClassDB::set_property(&obj, "LIMIT", 3, &valid));
}

TEST(ClassDBProperties, AccessorRecordsAreFoundUpTheChain) {
	register_members();
	bool valid = false;
	EXPECT_EQ(ClassDB::get_property_index("DmChild", "item_3", &valid), 3);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_property_index("DmChild", "value", &valid), -1);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_property_index("DmChild", "nope", &valid), -1);
	EXPECT_FALSE(valid);
	EXPECT_EQ(ClassDB::get_property_type("DmChild", "value", &valid), Variant::INT);
	EXPECT_EQ(ClassDB::get_property_type("DmChild", "nope", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(str(ClassDB::get_property_setter("DmChild", "item_3")), "set_item");
	EXPECT_EQ(str(ClassDB::get_property_getter("DmChild", "read_only")), "get_value");
	EXPECT_EQ(str(ClassDB::get_property_setter("DmChild", "read_only")), "");
	EXPECT_TRUE(ClassDB::has_property("DmChild", "value"));
	EXPECT_FALSE(ClassDB::has_property("DmChild", "value", true));
	EXPECT_FALSE(ClassDB::has_property("DmUnknown", "value"));

	List<PropertyInfo> own;
	ClassDB::get_property_list("DmBase", &own, true);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *E = own.front(); E; E = E->next()) {
		listed.push_back(str(E->get().name));
	}
	EXPECT_EQ(listed, (std::vector<std::string>{ "value", "Items", "item_3", "read_only" }));
	const PropertyInfo &group = own[1];
	EXPECT_EQ(group.usage, uint32_t(PROPERTY_USAGE_GROUP));
	EXPECT_EQ(group.type, Variant::NIL);
	EXPECT_EQ(str(group.hint_string), "item_");
}

TEST(ClassDBProperties, RefusedPropertiesReport) {
	ClassDB::register_class<DmRefuseB>();
	ErrorCapture capture;
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "p"), "set_two", StringName());
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "q"), StringName(), "nope");
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "r"), "nope", StringName());
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "s"), StringName(), "set_two");
	ClassDB::add_property("DmUnknown", PropertyInfo(Variant::INT, "t"), StringName(), StringName());

	ASSERT_EQ(capture.errors.size(), 5u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Invalid Function for Setter: DmRefuseB::set_two for property: p");
	EXPECT_EQ(capture.errors[1].text, "Condition ' !mb_get ' is true.");
	EXPECT_EQ(capture.errors[1].explanation, "Invalid Getter: DmRefuseB::nope for property: q");
	EXPECT_EQ(capture.errors[2].text, "Condition ' !mb_set ' is true.");
	EXPECT_EQ(capture.errors[2].explanation, "Invalid Setter: DmRefuseB::nope for property: r");
	EXPECT_EQ(capture.errors[3].explanation, "Invalid Function for Getter: DmRefuseB::set_two for property: s");
	EXPECT_EQ(capture.errors[4].text, "Condition ' !type ' is true.");
	for (const char *name : { "p", "q", "r", "s" }) {
		EXPECT_FALSE(ClassDB::has_property("DmRefuseB", name));
	}

	capture.clear();
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "one"), StringName(), "get_one");
	EXPECT_TRUE(capture.empty());
	ClassDB::add_property("DmRefuseB", PropertyInfo(Variant::INT, "one"), StringName(), "get_one");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Object already has property: one");
}

// --- Signals ---

TEST(ClassDBSignals, SignalsAreFoundUpTheChain) {
	register_members();
	EXPECT_TRUE(ClassDB::has_signal("DmChild", "changed"));
	EXPECT_FALSE(ClassDB::has_signal("DmChild", "nope"));
	EXPECT_FALSE(ClassDB::has_signal("DmUnknown", "changed"));
	MethodInfo info;
	ASSERT_TRUE(ClassDB::get_signal("DmChild", "changed", &info));
	EXPECT_EQ(str(info.name), "changed");
	ASSERT_EQ(info.arguments.size(), 1);
	EXPECT_EQ(str(info.arguments[0].name), "value");

	List<MethodInfo> own;
	ClassDB::get_signal_list("DmChild", &own, true);
	EXPECT_TRUE(own.empty());
	List<MethodInfo> chain;
	ClassDB::get_signal_list("DmChild", &chain);
	EXPECT_EQ(head(method_names(chain), 1), (std::vector<std::string>{ "changed" }));
}

TEST(ClassDBSignals, ADescendantCannotRedeclareASignal) {
	ClassDB::register_class<DmRefuseB>();
	ErrorCapture capture;
	ClassDB::add_signal("DmRefuseB", MethodInfo("sig"));
	ClassDB::add_signal("DmUnknown", MethodInfo("sig"));
	List<MethodInfo> unknown;
	ClassDB::get_signal_list("DmUnknown", &unknown);
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].explanation, "Type DmRefuseB already has signal: sig");
	EXPECT_EQ(capture.errors[1].text, "Condition ' !type ' is true.");
	EXPECT_EQ(capture.errors[2].text, "Condition ' !type ' is true.");
	List<MethodInfo> own;
	ClassDB::get_signal_list("DmRefuseB", &own, true);
	EXPECT_TRUE(own.empty());
}

// --- Constants and enumerations ---

TEST(ClassDBConstants, ChildConstantsHideTheAncestors) {
	register_members();
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("DmBase", "LIMIT", &found), 10);
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("DmChild", "LIMIT"), 20);
	EXPECT_EQ(ClassDB::get_integer_constant("DmChild", "SHADE_LIGHT"), 1);
	EXPECT_EQ(ClassDB::get_integer_constant("DmChild", "NOPE", &found), 0);
	EXPECT_FALSE(found);

	List<String> own;
	ClassDB::get_integer_constant_list("DmBase", &own, true);
	EXPECT_EQ(names(own), (std::vector<std::string>{ "LIMIT", "SHADE_DARK", "SHADE_LIGHT" }));
	List<String> chain;
	ClassDB::get_integer_constant_list("DmChild", &chain);
	EXPECT_EQ(head(names(chain), 4), (std::vector<std::string>{ "LIMIT", "LIMIT", "SHADE_DARK", "SHADE_LIGHT" }));

	ErrorCapture capture;
	ClassDB::bind_integer_constant("DmChild", StringName(), "LIMIT", 30);
	ClassDB::bind_integer_constant("DmUnknown", StringName(), "LIMIT", 30);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Method/Function Failed.", "Condition ' !type ' is true." }));
	EXPECT_EQ(capture.errors[0].explanation, "");
	EXPECT_EQ(ClassDB::get_integer_constant("DmChild", "LIMIT"), 20);
}

TEST(ClassDBConstants, EnumerationsFileUnderTheirOwnName) {
	register_members();
	EXPECT_EQ(str(__constant_get_enum_name(Object::CONNECT_ONESHOT, "CONNECT_ONESHOT")), "Object.ConnectFlags");
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmBase", "SHADE_LIGHT")), "Shade");
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmChild", "SHADE_LIGHT")), "Shade");
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmChild", "SHADE_LIGHT", true)), "");
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmBase", "LIMIT")), "");

	// "A.B.C" files under the second part; a plain name stays as it is.
	ClassDB::bind_integer_constant("DmQuiet", "DmQuiet.Kind.Extra", "KIND_ONE", 1);
	ClassDB::bind_integer_constant("DmQuiet", "Plain", "PLAIN_ONE", 2);
	ClassDB::bind_integer_constant("DmQuiet", "Object.ConnectFlags", "QUIET_ONESHOT", 4);
	List<StringName> kind;
	ClassDB::get_enum_constants("DmQuiet", "Kind", &kind);
	EXPECT_EQ(names(kind), (std::vector<std::string>{ "KIND_ONE" }));
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmQuiet", "PLAIN_ONE")), "Plain");
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("DmQuiet", "QUIET_ONESHOT")), "ConnectFlags");

	List<StringName> shades;
	ClassDB::get_enum_constants("DmChild", "Shade", &shades);
	EXPECT_EQ(names(shades), (std::vector<std::string>{ "SHADE_DARK", "SHADE_LIGHT" }));
	List<StringName> own_enums;
	ClassDB::get_enum_list("DmChild", &own_enums, true);
	EXPECT_TRUE(own_enums.empty());
	List<StringName> enums;
	ClassDB::get_enum_list("DmChild", &enums);
	EXPECT_EQ(head(names(enums), 1), (std::vector<std::string>{ "Shade" }));
}
