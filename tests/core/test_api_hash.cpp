#include "core/class_db.h"
#include "core/version.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ApiProbe : public Object {
	ZVCLASS(ApiProbe, Object);

public:
	void two(int p_a, int p_b) {}
	int get_one() const { return 1; }
};

// Declared through its first object only, never exposed.
class ApiDeclaredOnly : public Object {
	ZVCLASS(ApiDeclaredOnly, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_value"), &ApiDeclaredOnly::get_value);
		BIND_CONSTANT(DECLARED_ONLY);
	}

public:
	enum {
		DECLARED_ONLY = 3
	};
	int get_value() const { return 0; }
};

class ApiExposed : public Object {
	ZVCLASS(ApiExposed, Object);
};

// Two names that land in the same bucket of a small name table, so the
// order they are added in is the order the table lists them in.
std::vector<StringName> colliding_names() {
	std::vector<StringName> found;
	StringName first = "member0";
	found.push_back(first);
	for (int i = 1; found.size() < 2; i++) {
		StringName name = String("member") + itos(i);
		if ((name.hash() & 7) == (first.hash() & 7)) {
			found.push_back(name);
		}
	}
	return found;
}

// A hand-made class record; it owns the bindings it holds.
struct Record {
	ClassDB::ClassInfo info;

	Record() { info.name = "ApiRecord"; }
	~Record() {
		const StringName *k = nullptr;
		while ((k = info.method_map.next(k))) {
			memdelete(info.method_map[*k]);
		}
	}
	void add_method(const StringName &p_name, const Vector<Variant> &p_defaults = Vector<Variant>()) {
		MethodBind *bind = create_method_bind(&ApiProbe::two);
		bind->set_name(p_name);
		bind->set_default_arguments(p_defaults);
		info.method_map[p_name] = bind;
	}
	uint64_t hash() const { return ClassDB::_mix_class_api_hash(info, 0); }
};

uint64_t djb2_bytes(const std::string &p_text) {
	uint32_t h = 5381;
	for (unsigned char c : p_text) {
		h = h * 33 + c;
	}
	return h;
}

} // namespace

TEST(ApiHash, NoExposedClassGivesTheSeed) {
	// The patch is written even when it is 0.
	std::string version = std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." + std::to_string(VERSION_PATCH) + "." + VERSION_STATUS;
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_EDITOR), 177573u + djb2_bytes(version));
}

TEST(ApiHash, OnlyExposedClassesCount) {
	uint64_t before = ClassDB::get_api_hash(ClassDB::API_CORE);
	memdelete(memnew(ApiDeclaredOnly));
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_CORE), before);
	ClassDB::register_class<ApiExposed>();
	EXPECT_NE(ClassDB::get_api_hash(ClassDB::API_CORE), before);
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_NONE), ClassDB::get_api_hash(ClassDB::API_EDITOR));
}

TEST(ApiHash, BindingOrderDoesNotMatterButPropertyOrderDoes) {
	std::vector<StringName> names = colliding_names();
	Record a;
	Record b;
	for (int i = 0; i < 2; i++) {
		const StringName &name = names[i];
		const StringName &reversed = names[1 - i];
		a.add_method(name);
		b.add_method(reversed);
		a.info.constant_map[name] = i;
		b.info.constant_map[reversed] = 1 - i;
		a.info.signal_map[name] = MethodInfo(String(name), PropertyInfo(Variant::INT, "v"));
		b.info.signal_map[reversed] = MethodInfo(String(reversed), PropertyInfo(Variant::INT, "v"));
		ClassDB::PropertySetGet psg;
		psg.setter = "set_" + String(name);
		a.info.property_setget[name] = psg;
		psg.setter = "set_" + String(reversed);
		b.info.property_setget[reversed] = psg;
	}
	// The tables really do list them in another order.
	List<StringName> a_keys;
	List<StringName> b_keys;
	a.info.constant_map.get_key_list(&a_keys);
	b.info.constant_map.get_key_list(&b_keys);
	ASSERT_NE(a_keys.front()->get(), b_keys.front()->get());

	PropertyInfo first(Variant::INT, "first");
	PropertyInfo second(Variant::REAL, "second");
	a.info.property_list.push_back(first);
	a.info.property_list.push_back(second);
	b.info.property_list.push_back(first);
	b.info.property_list.push_back(second);
	EXPECT_EQ(a.hash(), b.hash());

	b.info.property_list.clear();
	b.info.property_list.push_back(second);
	b.info.property_list.push_back(first);
	EXPECT_NE(a.hash(), b.hash());
}

TEST(ApiHash, EveryMixedValueCounts) {
	Record base;
	base.add_method("m");
	base.info.property_list.push_back(PropertyInfo(Variant::INT, "p"));
	const uint64_t reference = base.hash();

	Record flags;
	flags.add_method("m");
	flags.info.method_map["m"]->set_method_flags(METHOD_FLAG_EDITOR);
	flags.info.property_list.push_back(PropertyInfo(Variant::INT, "p"));
	EXPECT_NE(flags.hash(), reference);

	Record usage;
	usage.add_method("m");
	usage.info.property_list.push_back(PropertyInfo(Variant::INT, "p", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	EXPECT_NE(usage.hash(), reference);
}

TEST(ApiHash, DefaultsHashFromTheFirstArgument) {
	// With two arguments and one default, index 0 has none and hashes nil:
	// the default's own value does not reach the hash.
	Record seven;
	seven.add_method("m", varray(7));
	Record eight;
	eight.add_method("m", varray(8));
	EXPECT_EQ(seven.hash(), eight.hash());

	Record both;
	both.add_method("m", varray(7, 1));
	Record both_other;
	both_other.add_method("m", varray(8, 1));
	EXPECT_NE(both.hash(), both_other.hash());
}

TEST(ApiHash, NegativeConstantIsSignExtended) {
	Record r;
	r.info.constant_map["c"] = -1;
	uint64_t expected = 0;
	expected = expected * 33 + StringName("ApiRecord").hash();
	expected = expected * 33 + 0; // no parent
	expected = expected * 33 + StringName("c").hash();
	expected = expected * 33 + 0xFFFFFFFFFFFFFFFFull;
	EXPECT_EQ(r.hash(), expected);
}
