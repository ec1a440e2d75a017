#include "core/class_db.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/polling.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::set<std::string> as_set(const List<StringName> &p_list) {
	std::set<std::string> s;
	for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
		s.insert(String(E->get()).utf8().get_data());
	}
	return s;
}

std::set<std::string> as_set(const List<String> &p_list) {
	std::set<std::string> s;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		s.insert(E->get().utf8().get_data());
	}
	return s;
}

int registered_custom_data = 0;

class DbShape : public Reference {
	ZVCLASS(DbShape, Reference);

public:
	static void register_custom_data_to_otdb() { registered_custom_data++; }
};

class DbBox : public DbShape {
	ZVCLASS(DbBox, DbShape);
};

class DbSphere : public DbShape {
	ZVCLASS(DbSphere, DbShape);
};

class DbAbstract : public Object {
	ZVCLASS(DbAbstract, Object);
};

class DbFactoryMade : public Object {
	ZVCLASS(DbFactoryMade, Object);

public:
	static int made;
	static DbFactoryMade *create() {
		made++;
		return memnew(DbFactoryMade);
	}
};
int DbFactoryMade::made = 0;

class DbLater : public Object {
	ZVCLASS(DbLater, Object);
};

} // namespace

TEST(ClassDB, RegisterClassMakesItInstanceable) {
	int hooks_before = registered_custom_data;
	ClassDB::register_class<DbBox>();
	EXPECT_TRUE(ClassDB::class_exists("DbBox"));
	EXPECT_TRUE(ClassDB::class_exists("DbShape"));
	EXPECT_TRUE(ClassDB::is_class_exposed("DbBox"));
	EXPECT_FALSE(ClassDB::is_class_exposed("DbShape"));
	EXPECT_TRUE(ClassDB::can_instance("DbBox"));
	EXPECT_EQ(ClassDB::get_parent_class("DbBox"), StringName("DbShape"));
	EXPECT_EQ(ClassDB::get_parent_class("DbShape"), StringName("Reference"));
	EXPECT_EQ(ClassDB::get_parent_class("Object"), StringName());
	EXPECT_EQ(ClassDB::get_api_type("DbBox"), ClassDB::API_CORE);
	EXPECT_EQ(ClassDB::get_category("DbBox"), StringName());
	// The hook is inherited by DbBox, so registering it runs DbShape's.
	EXPECT_EQ(registered_custom_data, hooks_before + 1);

	Object *o = ClassDB::instance("DbBox");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), String("DbBox"));
	memdelete(o);
}

TEST(ClassDB, RefusedInstancesReportAndReturnNull) {
	ClassDB::register_virtual_class<DbAbstract>();
	EXPECT_TRUE(ClassDB::is_class_exposed("DbAbstract"));

	ErrorCapture capture;
	EXPECT_FALSE(ClassDB::can_instance("DbAbstract"));
	EXPECT_TRUE(capture.empty());

	EXPECT_EQ(ClassDB::instance("DbAbstract"), nullptr);
	EXPECT_EQ(ClassDB::instance("DbNoSuchClass"), nullptr);
	ClassDB::register_class<DbSphere>();
	ClassDB::set_class_enabled("DbSphere", false);
	EXPECT_FALSE(ClassDB::is_class_enabled("DbSphere"));
	EXPECT_EQ(ClassDB::instance("DbSphere"), nullptr);
	ClassDB::set_class_enabled("DbSphere", true);
	EXPECT_TRUE(ClassDB::is_class_enabled("DbSphere"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !ti->creation_func ' is true. returned: __null",
									   "Condition ' !ti ' is true. returned: __null",
									   "Condition ' ti->disabled ' is true. returned: __null",
							   }));
}

TEST(ClassDB, UnknownClassQueriesReport) {
	ErrorCapture capture;
	EXPECT_FALSE(ClassDB::can_instance("DbUnknown"));
	EXPECT_EQ(ClassDB::get_parent_class("DbUnknown"), StringName());
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("DbUnknown"), StringName());
	EXPECT_EQ(ClassDB::get_api_type("DbUnknown"), ClassDB::API_NONE);
	EXPECT_FALSE(ClassDB::is_class_enabled("DbUnknown"));
	EXPECT_FALSE(ClassDB::is_class_exposed("DbUnknown"));
	ClassDB::set_class_enabled("DbUnknown", true);
	EXPECT_EQ(ClassDB::get_category("DbUnknown"), StringName());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !ti ' is true. returned: false",
									   "Condition ' !ti ' is true. returned: StringName()",
									   "Condition ' !ti ' is true. returned: API_NONE",
									   "Condition ' !ti ' is true. returned: false",
									   "Condition ' !ti ' is true. returned: false",
									   "Condition ' !classes.has(p_class) ' is true.",
									   "Condition ' !classes.has(p_node) ' is true. returned: StringName()",
							   }));
}

TEST(ClassDB, AddingAClassTwiceKeepsTheFirstRecord) {
	ClassDB::_add_class2("DbTwice", "Object");
	ErrorCapture capture;
	ClassDB::_add_class2("DbTwice", "Reference");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' classes.has(name) ' is true." }));
	EXPECT_EQ(ClassDB::get_parent_class("DbTwice"), StringName("Object"));
}

TEST(ClassDB, MissingParentKeepsTheClassWithoutAParentRecord) {
	ErrorCapture capture;
	ClassDB::_add_class2("DbOrphan", "DbNoParent");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !classes.has(ti.inherits) ' is true." }));
	EXPECT_TRUE(ClassDB::class_exists("DbOrphan"));
	EXPECT_EQ(ClassDB::get_parent_class("DbOrphan"), StringName("DbNoParent"));
}

TEST(ClassDB, CompatibilityNameInstancesTheCurrentClass) {
	ClassDB::register_class<DbBox>();
	ClassDB::add_compatibility_class("DbOldBox", "DbBox");
	EXPECT_FALSE(ClassDB::class_exists("DbOldBox"));
	EXPECT_TRUE(ClassDB::is_class_enabled("DbOldBox"));
	Object *o = ClassDB::instance("DbOldBox");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), String("DbBox"));
	memdelete(o);
}

TEST(ClassDB, CustomInstanceClassUsesItsFactory) {
	ClassDB::register_custom_instance_class<DbFactoryMade>();
	int before = DbFactoryMade::made;
	Object *o = ClassDB::instance("DbFactoryMade");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(DbFactoryMade::made, before + 1);
	memdelete(o);
}

TEST(ClassDB, AncestryWalksTheParentChain) {
	ClassDB::register_class<DbBox>();
	ClassDB::register_class<DbSphere>();
	ErrorCapture capture;
	EXPECT_TRUE(ClassDB::is_parent_class("DbBox", "DbBox"));
	EXPECT_TRUE(ClassDB::is_parent_class("DbBox", "Object"));
	EXPECT_FALSE(ClassDB::is_parent_class("DbShape", "DbBox"));
	EXPECT_FALSE(ClassDB::is_parent_class("", "Object"));
	EXPECT_TRUE(capture.empty());
	EXPECT_FALSE(ClassDB::is_parent_class("DbUnknown", "Object"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !ti ' is true. returned: StringName()" }));

	List<StringName> inheriters;
	ClassDB::get_inheriters_from_class("DbShape", &inheriters);
	EXPECT_EQ(as_set(inheriters), (std::set<std::string>{ "DbBox", "DbSphere" }));
}

TEST(ClassDB, ClassListIsStableWithinARun) {
	ClassDB::register_class<DbBox>();
	List<StringName> first, second;
	ClassDB::get_class_list(&first);
	ClassDB::get_class_list(&second);
	ASSERT_EQ(first.size(), second.size());
	for (const List<StringName>::Element *a = first.front(), *b = second.front(); a; a = a->next(), b = b->next()) {
		EXPECT_EQ(a->get(), b->get());
	}
	std::set<std::string> names = as_set(first);
	EXPECT_TRUE(names.count("Object"));
	EXPECT_TRUE(names.count("Reference"));
	EXPECT_TRUE(names.count("DbBox"));
	EXPECT_FALSE(names.count("DbOldBox"));
}

TEST(ClassDB, CurrentApiStampsNewClasses) {
	Object::initialize_class();
	ClassDB::set_current_api(ClassDB::API_NONE);
	Object *o = memnew(DbLater);
	ClassDB::set_current_api(ClassDB::API_CORE);
	EXPECT_EQ(ClassDB::get_api_type("DbLater"), ClassDB::API_NONE);
	EXPECT_EQ(ClassDB::get_api_type("Object"), ClassDB::API_CORE);
	memdelete(o);
}

TEST(ClassDB, ResourceExtensionsFollowTheHierarchy) {
	ClassDB::register_class<DbBox>();
	ClassDB::register_class<DbSphere>();
	ClassDB::add_resource_base_extension("dbshape", "DbShape");
	ClassDB::add_resource_base_extension("dbshp", "DbShape");
	ClassDB::add_resource_base_extension("dbbox", "DbBox");
	ClassDB::add_resource_base_extension("dbshape", "DbSphere");

	List<String> all;
	ClassDB::get_resource_base_extensions(&all);
	std::set<std::string> all_set = as_set(all);
	EXPECT_TRUE(all_set.count("dbshape") && all_set.count("dbshp") && all_set.count("dbbox"));

	struct Case {
		const char *type;
		std::set<std::string> expected;
	};
	const Case cases[] = {
		{ "DbShape", { "dbshape", "dbshp", "dbbox" } },
		{ "DbBox", { "dbshape", "dbshp", "dbbox" } },
		{ "DbSphere", { "dbshape", "dbshp" } },
		// The core's own Resource adds "res".
		{ "Reference", { "dbshape", "dbshp", "dbbox", "res" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		List<String> exts;
		ClassDB::get_extensions_for_type(c.type, &exts);
		EXPECT_EQ(as_set(exts), c.expected);
	}
}

// --- Reports from two threads ---

namespace {

// Its property validator reports, as a script's might.
class DbReportingValidator : public Object {
	ZVCLASS(DbReportingValidator, Object);

public:
	void _validate_property(PropertyInfo &r_property) const override { ERR_PRINT("validator ran"); }
};

// Ends the program if a case has not finished in time: a deadlock would
// otherwise hang until the test runner's timeout.
class DeadlockWatchdog {
	std::mutex lock;
	std::condition_variable finished_cv;
	bool finished = false;
	std::thread thread;

public:
	explicit DeadlockWatchdog(const std::string &p_what) :
			thread([this, p_what]() {
				std::unique_lock<std::mutex> guard(lock);
				if (!finished_cv.wait_for(guard, std::chrono::seconds(30), [this]() { return finished; })) {
					fprintf(stderr, "Deadlocked: %s\n", p_what.c_str());
					std::abort();
				}
			}) {}
	~DeadlockWatchdog() {
		{
			std::lock_guard<std::mutex> guard(lock);
			finished = true;
		}
		finished_cv.notify_one();
		thread.join();
	}
};

} // namespace

// Registration holds the global lock and then takes the class database's
// lock; a report takes the global lock. Each call below reports from
// inside the class database: a reporter still holding that lock when it
// reaches for the global one would deadlock against the registering thread.
TEST(ClassDB, ReportOnOneThreadWhileAnotherRegistersFinishes) {
	ASSERT_NE(_global_mutex, nullptr);
	ClassDB::register_class<DbBox>();
	ClassDB::register_class<DbReportingValidator>();
	ClassDB::add_property(DbReportingValidator::get_class_name_static(), PropertyInfo(Variant::INT, "size"), StringName(), StringName());
	{
		ErrorCapture setup;
		ClassDB::_add_class2("DbOrphanChild", "DbNeverRegistered");
	}
	DbReportingValidator validator;

	struct Case {
		const char *name;
		std::function<void()> report;
		const char *text;
	};
	const Case cases[] = {
		{ "set_class_enabled", []() { ClassDB::set_class_enabled("DbMissing", false); }, "Condition ' !classes.has(p_class) ' is true." },
		{ "_add_class2", []() { ClassDB::_add_class2("DbShape", "Reference"); }, "Condition ' classes.has(name) ' is true." },
		{ "add_virtual_method", []() { ClassDB::add_virtual_method("DbMissing", MethodInfo("m")); }, "Condition ' !classes.has(p_class) ' is true." },
		{ "add_property_group", []() { ClassDB::add_property_group("DbMissing", "g"); }, "Condition ' !type ' is true." },
		{ "is_parent_class", []() { ClassDB::is_parent_class("DbOrphanChild", "Object"); }, "Condition ' !ti ' is true. returned: StringName()" },
		{ "get_property_list", [&validator]() {
			 List<PropertyInfo> list;
			 ClassDB::get_property_list(DbReportingValidator::get_class_name_static(), &list, true, &validator);
		 },
				"validator ran" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DeadlockWatchdog watchdog(c.name);
		ErrorCapture capture;
		const int reports_before = TestOS::get()->get_report_count();

		_global_lock();
		std::thread reporter(c.report);
		// The logger has the report; the handlers wait behind the global lock.
		EXPECT_TRUE(wait_for([&]() { return TestOS::get()->get_report_count() > reports_before; }));
		ClassDB::register_class<DbBox>();
		_global_unlock();
		reporter.join();

		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.text);
	}
}
