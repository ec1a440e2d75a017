#ifndef TESTS_SCENE_MAIN_BINDING_TABLE_H
#define TESTS_SCENE_MAIN_BINDING_TABLE_H

// A class's script interface read back from the class database and compared
// with a table, row by row in registration order.

#include "core/class_db.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct MethodRow {
	const char *name;
	std::vector<std::string> args; // unnamed ones read "arg<n>"
	std::vector<Variant> defaults;
	bool is_const;
};

struct PropertyRow {
	const char *name;
	Variant::Type type;
	PropertyHint hint;
	const char *hint_string;
	uint32_t usage;
};

inline void expect_methods(const char *p_class, const std::vector<MethodRow> &p_rows) {
	List<MethodInfo> bound;
	ClassDB::get_method_list(p_class, &bound, true);
	ASSERT_EQ(size_t(bound.size()), p_rows.size());
	size_t i = 0;
	for (const List<MethodInfo>::Element *E = bound.front(); E; E = E->next(), i++) {
		const MethodRow &row = p_rows[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(str(E->get().name), row.name);
		std::vector<std::string> args;
		for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next()) {
			args.push_back(str(A->get().name));
		}
		EXPECT_EQ(args, row.args);
		std::vector<Variant> defaults;
		for (int d = 0; d < E->get().default_arguments.size(); d++) {
			defaults.push_back(E->get().default_arguments[d]);
		}
		ASSERT_EQ(defaults.size(), row.defaults.size());
		for (size_t d = 0; d < defaults.size(); d++) {
			// Same type and value: 15 is not 15.0.
			EXPECT_EQ(defaults[d].get_type(), row.defaults[d].get_type());
			EXPECT_TRUE(defaults[d] == row.defaults[d]) << str(String(defaults[d]));
		}
		EXPECT_EQ(bool(E->get().flags & METHOD_FLAG_CONST), row.is_const);
	}
}

inline void expect_properties(const char *p_class, const std::vector<PropertyRow> &p_rows) {
	List<PropertyInfo> list;
	ClassDB::get_property_list(p_class, &list, true);
	ASSERT_EQ(size_t(list.size()), p_rows.size());
	size_t i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const PropertyRow &row = p_rows[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(str(E->get().name), row.name);
		EXPECT_EQ(E->get().type, row.type);
		EXPECT_EQ(E->get().hint, row.hint);
		EXPECT_EQ(str(E->get().hint_string), row.hint_string);
		EXPECT_EQ(E->get().usage, row.usage);
	}
}

// Constant names in registration order, with their values.
inline std::vector<std::pair<std::string, int>> constants_of(const char *p_class) {
	List<String> names;
	ClassDB::get_integer_constant_list(p_class, &names, true);
	std::vector<std::pair<std::string, int>> out;
	for (const List<String>::Element *E = names.front(); E; E = E->next()) {
		out.emplace_back(str(E->get()), ClassDB::get_integer_constant(p_class, E->get()));
	}
	return out;
}

#endif // TESTS_SCENE_MAIN_BINDING_TABLE_H
