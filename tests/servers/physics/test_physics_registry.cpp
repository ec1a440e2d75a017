#include "servers/physics/physics_fixture.h"
#include "support/error_capture.h"

#include "core/project_settings.h"

// The two engine registries are twins; each test runs over both.

namespace {

struct Registry3D {
	typedef PhysicsServerManager Manager;
	typedef PhysicsServer Server;
	typedef FakePhysicsServer Fake;
	static constexpr const char *file = "servers/physics_server.cpp";
};

struct Registry2D {
	typedef Physics2DServerManager Manager;
	typedef Physics2DServer Server;
	typedef FakePhysics2DServer Fake;
	static constexpr const char *file = "servers/physics_2d_server.cpp";
};

// Reads the property information as it was given, before the listing
// applies its own usage flags.
class SettingsView : public ProjectSettings {
public:
	PropertyInfo info_of(const String &p_name) const {
		const Map<StringName, PropertyInfo>::Element *E = custom_property_info.find(p_name);
		return E ? E->get() : PropertyInfo();
	}
};

template <class R>
class PhysicsRegistry : public ::testing::Test {
protected:
	typedef typename R::Manager Manager;
	typedef typename R::Server Server;

	SettingsView *settings = nullptr;
	static inline int made = 0;

	static Server *make_fake() {
		made++;
		return memnew(typename R::Fake);
	}
	static Server *make_other() {
		made += 100;
		return memnew(typename R::Fake);
	}
	static Server *make_nothing() { return nullptr; }

	void SetUp() override {
		register_physics_classes();
		settings = memnew(SettingsView);
		GLOBAL_DEF(Manager::setting_property_name, "DEFAULT");
		Manager::clear();
		made = 0;
	}

	void TearDown() override {
		Manager::clear();
		memdelete(settings);
	}

	PropertyInfo published() { return settings->info_of(Manager::setting_property_name); }

	// What start-up does: the named engine, else the default.
	static Server *start(const String &p_name) {
		Server *server = Manager::new_server(p_name);
		return server ? server : Manager::new_default_server();
	}
};

typedef ::testing::Types<Registry3D, Registry2D> Registries;
TYPED_TEST_SUITE(PhysicsRegistry, Registries);

} // namespace

TYPED_TEST(PhysicsRegistry, PublishesChoicesNewestFirst) {
	typedef typename TestFixture::Manager Manager;
	EXPECT_EQ(Manager::get_servers_count(), 0);
	EXPECT_EQ(Manager::find_server_id("A"), -1);
	Manager::register_server("A", TestFixture::make_fake);
	Manager::register_server("B", TestFixture::make_other);
	PropertyInfo info = this->published();
	EXPECT_EQ(info.type, Variant::STRING);
	EXPECT_EQ(int(info.hint), 3);
	EXPECT_EQ(info.hint_string, "DEFAULT,B,A");
	EXPECT_EQ(info.usage, 7u);
	EXPECT_EQ(Manager::get_servers_count(), 2);
	EXPECT_EQ(Manager::find_server_id("B"), 1);
	EXPECT_EQ(Manager::get_server_name(0), "A");

	// Refusals leave the list and its publication alone.
	ErrorCapture capture;
	Manager::register_server("A", TestFixture::make_other);
	Manager::register_server("C", nullptr);
	Manager::set_default_server("C", 5);
	EXPECT_EQ(Manager::get_server_name(5), "");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										"Condition ' find_server_id(p_name) != -1 ' is true.",
										"Condition ' !p_creat_callback ' is true.",
										"Condition ' id == -1 ' is true.",
										"Index p_id=5 out of size (get_servers_count()=2)",
								}));
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.file, TypeParam::file);
	}
	EXPECT_EQ(Manager::get_servers_count(), 2);
	EXPECT_EQ(this->published().hint_string, "DEFAULT,B,A");

	// Without the setting nothing can be published, and the settings say so.
	capture.clear();
	memdelete(this->settings);
	this->settings = memnew(SettingsView);
	Manager::register_server("D", TestFixture::make_fake);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !props.has(p_prop) ' is true." });
	EXPECT_EQ(Manager::get_servers_count(), 3);
}

TYPED_TEST(PhysicsRegistry, DefaultNeedsAStrictlyGreaterPriority) {
	typedef typename TestFixture::Manager Manager;
	typedef typename TestFixture::Server Server;
	{
		ErrorCapture capture;
		EXPECT_EQ(Manager::new_default_server(), nullptr);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' default_server_id == -1 ' is true. returned: __null" });
	}
	Manager::register_server("A", TestFixture::make_fake);
	Manager::register_server("B", TestFixture::make_other);
	Manager::set_default_server("A", 0);
	Manager::set_default_server("B", 0);
	Server *server = Manager::new_default_server();
	EXPECT_EQ(TestFixture::made, 1);
	memdelete(server);
	Manager::set_default_server("B", 1);
	Manager::set_default_server("A", 1);
	server = Manager::new_default_server();
	EXPECT_EQ(TestFixture::made, 101);
	memdelete(server);

	// Start-up: a named engine wins over the default; an unknown name, or
	// one whose factory fails, falls back to it.
	ErrorCapture capture;
	EXPECT_EQ(Manager::new_server("X"), nullptr);
	EXPECT_TRUE(capture.empty());
	TestFixture::made = 0;
	server = TestFixture::start("A");
	EXPECT_EQ(TestFixture::made, 1);
	memdelete(server);
	server = TestFixture::start("DEFAULT");
	EXPECT_EQ(TestFixture::made, 101);
	memdelete(server);
	Manager::register_server("Broken", TestFixture::make_nothing);
	server = TestFixture::start("Broken");
	EXPECT_EQ(TestFixture::made, 201);
	memdelete(server);
	EXPECT_TRUE(capture.empty());
}
