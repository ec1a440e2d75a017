#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

#include "core/core_fixture.h"
#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

std::vector<std::string> events;

// Object -> NotifyA (declares _notification) -> NotifyB (does not) ->
// NotifyC (declares). Each level logs its destructor with the class name
// the object answers at that moment.
class NotifyA : public Object {
	ZVCLASS(NotifyA, Object);

protected:
	void _notification(int p_what) { events.push_back("A:" + std::to_string(p_what)); }

public:
	~NotifyA() { events.push_back("~A as " + str(get_class_name())); }
};

class NotifyB : public NotifyA {
	ZVCLASS(NotifyB, NotifyA);

public:
	~NotifyB() { events.push_back("~B as " + str(get_class_name())); }
};

class NotifyC : public NotifyB {
	ZVCLASS(NotifyC, NotifyB);

protected:
	void _notification(int p_what) { events.push_back("C:" + std::to_string(p_what)); }

public:
	ObjectID id_seen_in_destructor = 0;
	~NotifyC() {
		events.push_back("~C as " + str(get_class_name()));
		id_seen_in_destructor = get_instance_id();
	}
};

class LoggingScriptInstance : public ScriptInstance {
public:
	void notification(int p_what) override { events.push_back("script:" + std::to_string(p_what)); }
	~LoggingScriptInstance() { events.push_back("~script"); }
};

// Attaches a logging script instance, with a plain reference standing in
// for the script resource.
void attach_logging_script(Object *p_object) {
	Ref<Reference> script;
	script.instance();
	p_object->set_script_and_instance(script.get_ref_ptr(), memnew(LoggingScriptInstance));
}

} // namespace

// --- Descriptions ---

TEST(PropertyInfo, DefaultDictionaryHasFixedKeysInOrder) {
	Dictionary d = PropertyInfo();
	Array keys = d.keys();
	const char *expected[] = { "name", "class_name", "type", "hint", "hint_string", "usage" };
	ASSERT_EQ(keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(keys[i]), String(expected[i]));
	}
	EXPECT_EQ(d["name"].get_type(), Variant::STRING);
	EXPECT_EQ(d["class_name"].get_type(), Variant::STRING);
	EXPECT_EQ(String(d["class_name"]), String());
	EXPECT_EQ(int(d["type"]), 0);
	EXPECT_EQ(int(d["hint"]), 0);
	EXPECT_EQ(int(d["usage"]), 7);
}

TEST(PropertyInfo, ResourceTypeHintNamesTheClass) {
	PropertyInfo res(Variant::OBJECT, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture", PROPERTY_USAGE_DEFAULT, "Other");
	EXPECT_EQ(res.class_name, StringName("Texture"));
	PropertyInfo plain(Variant::OBJECT, "node", PROPERTY_HINT_NONE, "Texture", PROPERTY_USAGE_DEFAULT, "Other");
	EXPECT_EQ(plain.class_name, StringName("Other"));
}

TEST(PropertyInfo, FromDictReadsOnlyPresentKeys) {
	PropertyInfo empty = PropertyInfo::from_dict(Dictionary());
	EXPECT_EQ(empty.type, Variant::NIL);
	EXPECT_EQ(empty.usage, 7u);
	EXPECT_EQ(empty.name, String());

	Dictionary d;
	d["usage"] = 4;
	PropertyInfo usage_only = PropertyInfo::from_dict(d);
	EXPECT_EQ(usage_only.usage, 4u);
	EXPECT_EQ(usage_only.type, Variant::NIL);
	EXPECT_EQ(usage_only.hint, PROPERTY_HINT_NONE);

	// Stored data keeps its class name: no resource-type rule on reading.
	Dictionary stored = PropertyInfo(Variant::OBJECT, "tex", PROPERTY_HINT_RESOURCE_TYPE, "Texture");
	stored["class_name"] = "Kept";
	PropertyInfo back = PropertyInfo::from_dict(stored);
	EXPECT_EQ(back.class_name, StringName("Kept"));
	EXPECT_EQ(back.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(back.hint_string, String("Texture"));
	EXPECT_EQ(back.name, String("tex"));
	EXPECT_EQ(back.type, Variant::OBJECT);
}

TEST(PropertyInfo, ConvertPropertyListKeepsOrder) {
	List<PropertyInfo> list;
	EXPECT_EQ(convert_property_list(&list).size(), 0);
	list.push_back(PropertyInfo(Variant::INT, "b"));
	list.push_back(PropertyInfo(Variant::REAL, "a"));
	Array a = convert_property_list(&list);
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(String(Dictionary(a[0])["name"]), String("b"));
	EXPECT_EQ(int(Dictionary(a[1])["type"]), int(Variant::REAL));
}

TEST(MethodInfo, ConstructorsFillResultAndArguments) {
	MethodInfo by_type(Variant::INT, "count");
	EXPECT_EQ(by_type.return_info.type, Variant::INT);
	EXPECT_EQ(by_type.return_info.name, String());
	EXPECT_EQ(by_type.return_info.usage, 7u);
	EXPECT_EQ(by_type.flags, 1u);
	EXPECT_EQ(by_type.id, 0);

	MethodInfo by_name("move", PropertyInfo(Variant::REAL, "x"), PropertyInfo(Variant::REAL, "y"));
	EXPECT_EQ(by_name.return_info.type, Variant::NIL);
	ASSERT_EQ(by_name.arguments.size(), 2);
	EXPECT_EQ(by_name.arguments.front()->get().name, String("x"));
	EXPECT_EQ(by_name.arguments.back()->get().name, String("y"));

	MethodInfo by_info(PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "get_tex");
	EXPECT_EQ(by_info.return_info.class_name, StringName("Texture"));
	EXPECT_EQ(by_info.name, String("get_tex"));
}

TEST(MethodInfo, DictionaryRoundTripDropsId) {
	MethodInfo mi(Variant::BOOL, "f", PropertyInfo(Variant::INT, "a"));
	mi.default_arguments.push_back(5);
	mi.flags = METHOD_FLAG_CONST | METHOD_FLAG_NORMAL;
	mi.id = 12;

	Dictionary d = mi;
	Array keys = d.keys();
	const char *expected[] = { "name", "args", "default_args", "flags", "id", "return" };
	ASSERT_EQ(keys.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(String(keys[i]), String(expected[i]));
	}
	EXPECT_EQ(int(d["id"]), 12);

	MethodInfo back = MethodInfo::from_dict(d);
	EXPECT_EQ(back.id, 0);
	EXPECT_EQ(back.name, String("f"));
	EXPECT_EQ(back.flags, 9u);
	EXPECT_EQ(back.return_info.type, Variant::BOOL);
	ASSERT_EQ(back.arguments.size(), 1);
	EXPECT_EQ(back.arguments.front()->get().type, Variant::INT);
	ASSERT_EQ(back.default_arguments.size(), 1);
	EXPECT_EQ(int(back.default_arguments[0]), 5);
}

TEST(MethodInfo, FromDictDefaultsAndForeignArguments) {
	Dictionary d;
	Array args;
	args.push_back(3); // not a Dictionary: a default argument description
	d["args"] = args;
	MethodInfo mi = MethodInfo::from_dict(d);
	EXPECT_EQ(mi.return_info.type, Variant::NIL);
	EXPECT_EQ(mi.flags, 1u);
	ASSERT_EQ(mi.arguments.size(), 1);
	EXPECT_EQ(mi.arguments.front()->get().type, Variant::NIL);
	EXPECT_EQ(mi.arguments.front()->get().usage, 7u);
}

TEST(MethodInfo, SortsByIdThenName) {
	List<MethodInfo> list;
	MethodInfo b("b"), z("z"), a("a");
	b.id = 3;
	z.id = 1;
	a.id = 1;
	list.push_back(b);
	list.push_back(z);
	list.push_back(a);
	list.sort();
	std::vector<std::string> order;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		order.push_back(std::to_string(E->get().id) + E->get().name.utf8().get_data());
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "1a", "1z", "3b" }));

	EXPECT_TRUE(PropertyInfo(Variant::INT, "a") < PropertyInfo(Variant::NIL, "b"));
	EXPECT_FALSE(PropertyInfo(Variant::NIL, "b") < PropertyInfo(Variant::INT, "a"));
}

// --- Object ---

TEST(Object, NotificationsVisitDeclaringLevelsThenScript) {
	events.clear();
	NotifyC *c = memnew(NotifyC);
	// B declares no hook and is passed over.
	EXPECT_EQ(events, (std::vector<std::string>{ "A:0", "C:0" }));

	attach_logging_script(c);
	events.clear();
	c->notification(5);
	EXPECT_EQ(events, (std::vector<std::string>{ "A:5", "C:5", "script:5" }));
	events.clear();
	c->notification(6, true);
	EXPECT_EQ(events, (std::vector<std::string>{ "C:6", "A:6", "script:6" }));

	events.clear();
	memdelete(c);
	EXPECT_EQ(events, (std::vector<std::string>{ "C:1", "A:1", "script:1", "~C as NotifyC", "~B as NotifyB", "~A as NotifyA", "~script" }));
}

TEST(Object, StackObjectIsRegisteredButNotPostInitialized) {
	events.clear();
	{
		NotifyC stack_object;
		EXPECT_TRUE(events.empty());
		EXPECT_NE(stack_object.get_instance_id(), 0u);
		EXPECT_EQ(ObjectDB::get_instance(stack_object.get_instance_id()), &stack_object);
		EXPECT_EQ(stack_object.get_class_name(), StringName("NotifyC"));
	}
	// No pre-delete either: only the destructors ran.
	EXPECT_EQ(events, (std::vector<std::string>{ "~C as NotifyC", "~B as NotifyB", "~A as NotifyA" }));
}

TEST(Object, RegisteredFromConstructorUntilObjectDestructorRuns) {
	struct Probe : public Object {
		bool found_in_constructor = false;
		bool *found_in_destructor;
		explicit Probe(bool *r_found) :
				found_in_destructor(r_found) { found_in_constructor = ObjectDB::get_instance(get_instance_id()) == this; }
		~Probe() { *found_in_destructor = ObjectDB::get_instance(get_instance_id()) == this; }
	};
	bool found = false;
	Probe *p = memnew(Probe(&found));
	EXPECT_TRUE(p->found_in_constructor);
	ObjectID id = p->get_instance_id();
	memdelete(p);
	EXPECT_TRUE(found);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(Object, ClassNamesAndClassTests) {
	NotifyC *c = memnew(NotifyC);
	EXPECT_EQ(c->get_class(), String("NotifyC"));
	EXPECT_EQ(c->get_save_class(), String("NotifyC"));
	EXPECT_EQ(c->get_class_name(), StringName("NotifyC"));
	EXPECT_TRUE(c->is_class("NotifyB"));
	EXPECT_TRUE(c->is_class("Object"));
	EXPECT_FALSE(c->is_class("Reference"));
	EXPECT_TRUE(c->is_class_ptr(NotifyA::get_class_ptr_static()));
	EXPECT_TRUE(c->is_class_ptr(Object::get_class_ptr_static()));
	EXPECT_FALSE(c->is_class_ptr(Reference::get_class_ptr_static()));
	EXPECT_EQ(NotifyC::get_parent_class_name_static(), String("NotifyB"));
	EXPECT_EQ(Object::get_parent_class_name_static(), String());
	EXPECT_EQ(Object::cast_to<NotifyA>(c), c);
	EXPECT_EQ(Object::cast_to<Reference>(c), nullptr);
	EXPECT_EQ(Object::cast_to<NotifyA>((Object *)nullptr), nullptr);
	memdelete(c);
}

namespace {
class NotifyLazy : public NotifyB {
	ZVCLASS(NotifyLazy, NotifyB);
};
} // namespace

TEST(Object, FirstObjectRegistersItsClassChain) {
	EXPECT_FALSE(ClassDB::class_exists("NotifyLazy"));
	NotifyLazy *o = memnew(NotifyLazy);
	EXPECT_TRUE(ClassDB::class_exists("NotifyLazy"));
	EXPECT_EQ(ClassDB::get_parent_class("NotifyLazy"), StringName("NotifyB"));
	EXPECT_TRUE(ClassDB::is_parent_class("NotifyLazy", "Object"));
	memdelete(o);
}

namespace {
class RaceBase : public Object {
	ZVCLASS(RaceBase, Object);
};

class RaceLazy : public RaceBase {
	ZVCLASS(RaceLazy, RaceBase);
};
} // namespace

TEST(Object, FirstObjectsOnManyThreadsRegisterTheClassOnce) {
	ErrorCapture capture;
	std::atomic<int> ready{ 0 };
	std::vector<std::thread> threads;
	for (int i = 0; i < 8; i++) {
		threads.emplace_back([&ready]() {
			ready++;
			while (ready.load() < 8) {
			}
			memdelete(memnew(RaceLazy));
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(ClassDB::get_parent_class("RaceLazy"), StringName("RaceBase"));
}

TEST(Object, ScriptAndInstanceAreInstalledOnce) {
	Object *o = memnew(Object);
	Ref<Reference> script;
	script.instance();
	{
		ErrorCapture capture;
		LoggingScriptInstance *refused = memnew(LoggingScriptInstance);
		o->set_script_and_instance(RefPtr(), refused);
		o->set_script_and_instance(script.get_ref_ptr(), nullptr);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_script.is_null() ' is true.", "Condition ' !p_instance ' is true." }));
		EXPECT_EQ(o->get_script_instance(), nullptr);
		memdelete(refused);
	}
	events.clear();
	LoggingScriptInstance *first = memnew(LoggingScriptInstance);
	o->set_script_and_instance(script.get_ref_ptr(), first);
	EXPECT_EQ(o->get_script_instance(), first);
	{
		ErrorCapture capture;
		LoggingScriptInstance *second = memnew(LoggingScriptInstance);
		o->set_script_and_instance(script.get_ref_ptr(), second);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' script_instance != __null || !script.is_null() ' is true." }));
		memdelete(second);
	}
	EXPECT_EQ(o->get_script_instance(), first);
	memdelete(o);
}

// --- ObjectDB ---

TEST(ObjectDB, IdsStartAtTwoAndAreNeverReused) {
	// A fresh process: the first object made there gets id 2.
	EXPECT_EXIT(
			{
				Object *a = memnew(Object);
				Object *b = memnew(Object);
				bool ok = a->get_instance_id() == 2 && b->get_instance_id() == 3;
				memdelete(b);
				Object *c = memnew(Object);
				ok = ok && c->get_instance_id() == 4;
				memdelete(a);
				memdelete(c);
				// Leave without exit handlers: the child never tears the core down.
				_exit(ok ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}

TEST(ObjectDB, LooksUpLiveObjectsOnly) {
	int count = ObjectDB::get_object_count();
	Object *o = memnew(Object);
	ObjectID id = o->get_instance_id();
	EXPECT_EQ(ObjectDB::get_object_count(), count + 1);
	EXPECT_EQ(ObjectDB::get_instance(id), o);
	EXPECT_TRUE(ObjectDB::instance_validate(o));
	Object *later = memnew(Object);
	EXPECT_GT(later->get_instance_id(), id);
	memdelete(o);
	memdelete(later);
	EXPECT_EQ(ObjectDB::get_object_count(), count);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(0), nullptr);
	EXPECT_FALSE(ObjectDB::instance_validate(o));
}

namespace {
std::vector<ObjectID> debugged;
void collect_debugged(Object *p_object) {
	debugged.push_back(p_object->get_instance_id());
}
} // namespace

TEST(ObjectDB, DebugObjectsVisitsEveryLiveObject) {
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	debugged.clear();
	ObjectDB::debug_objects(collect_debugged);
	EXPECT_EQ(debugged.size(), size_t(ObjectDB::get_object_count()));
	EXPECT_NE(std::find(debugged.begin(), debugged.end(), a->get_instance_id()), debugged.end());
	EXPECT_NE(std::find(debugged.begin(), debugged.end(), b->get_instance_id()), debugged.end());
	memdelete(a);
	memdelete(b);
}

TEST(ObjectDB, CleanupReportsLeaksAndListsThemWhenVerbose) {
	ASSERT_EQ(ObjectDB::get_object_count(), 0);
	{
		ErrorCapture capture;
		ObjectDB::cleanup();
		ObjectDB::setup();
		EXPECT_TRUE(capture.empty());
	}

	Object *leaked = memnew(Object);
	{
		ErrorCapture capture;
		ObjectDB::cleanup();
		ObjectDB::setup();
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "ObjectDB Instances still exist!");
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
		EXPECT_TRUE(capture.prints.empty());
	}
	// Forgotten, not freed.
	EXPECT_EQ(ObjectDB::get_object_count(), 0);
	memdelete(leaked);

	leaked = memnew(Object);
	std::string line = "Leaked Instance: Object:" + std::to_string(leaked->get_instance_id());
	{
		ScopedVerbose verbose;
		ErrorCapture capture;
		ObjectDB::cleanup();
		ObjectDB::setup();
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "ObjectDB Instances still exist!" }));
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, line);
	}
	memdelete(leaked);
}

// --- CoreStringNames ---

TEST(CoreStringNames, HoldsTheCoreNamesUntilFreed) {
	CoreStringNames *names = CoreStringNames::get_singleton();
	ASSERT_NE(names, nullptr);
	struct Case {
		const StringName &member;
		const char *text;
	};
	const Case cases[] = {
		{ names->_free, "free" }, { names->changed, "changed" }, { names->_meta, "__meta__" },
		{ names->_script, "script" }, { names->script_changed, "script_changed" },
		{ names->_iter_init, "_iter_init" }, { names->_iter_next, "_iter_next" }, { names->_iter_get, "_iter_get" },
		{ names->get_rid, "get_rid" }, { names->_custom_features, "_custom_features" },
		{ names->x, "x" }, { names->y, "y" }, { names->z, "z" }, { names->w, "w" },
		{ names->r, "r" }, { names->g, "g" }, { names->b, "b" }, { names->a, "a" },
		{ names->position, "position" }, { names->size, "size" }, { names->end, "end" },
		{ names->basis, "basis" }, { names->origin, "origin" }, { names->normal, "normal" },
		{ names->d, "d" }, { names->h, "h" }, { names->s, "s" }, { names->v, "v" },
		{ names->r8, "r8" }, { names->g8, "g8" }, { names->b8, "b8" }, { names->a8, "a8" },
		{ names->_estimate_cost, "_estimate_cost" }, { names->_compute_cost, "_compute_cost" },
	};
	EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), 34u);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.member, StringName(c.text));
		EXPECT_EQ(String(c.member), String(c.text));
	}

	CoreStringNames::free();
	EXPECT_EQ(CoreStringNames::get_singleton(), nullptr);
	CoreStringNames::create();
	EXPECT_NE(CoreStringNames::get_singleton(), nullptr);
}

TEST(Object, WithoutMemoryToRegisterStaysUnregisteredButUsable) {
	ErrorCapture capture;
	Object *made = nullptr;
	for_each_failed_allocation(
			[&]() {
				memdelete_notnull(made);
				made = memnew(Object);
			},
			[&](uint64_t p_index) {
				SCOPED_TRACE(p_index);
				if (!made) {
					return;
				}
				ObjectID id = made->get_instance_id();
				EXPECT_EQ(ObjectDB::get_instance(id), id ? made : nullptr);
				EXPECT_EQ(ObjectDB::instance_validate(made), id != 0);
			});
	memdelete_notnull(made);
	Object *after = memnew(Object);
	EXPECT_EQ(ObjectDB::get_instance(after->get_instance_id()), after);
	memdelete(after);
}
