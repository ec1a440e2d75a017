// The core brought up and taken down by the tests themselves, without the
// shared fixture: registration runs once per process, and these cases are
// about the bring-up itself.

#include "core/register_core_types.h"

#include "core/class_db.h"
#include "core/io/ip.h"
#include "core/os/mutex.h"
#include "core/rid.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class TestResolver : public IP {
public:
	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override { return IP_Address(); }
	void get_local_addresses(List<IP_Address> *r_addresses) const override {}
};

IP *make_test_resolver() {
	return memnew(TestResolver);
}

// The core owns the global mutex while it is up; main() has its own.
class CoreBringUp {
	Mutex *outer_global_mutex;

public:
	CoreBringUp() :
			outer_global_mutex(_global_mutex) {
		RID_OwnerBase::init_rid();
		ClassDB::init();
		_global_mutex = nullptr;
		register_core_types();
	}
	~CoreBringUp() {
		unregister_core_types();
		_global_mutex = outer_global_mutex;
	}
	CoreBringUp(const CoreBringUp &) = delete;
	CoreBringUp &operator=(const CoreBringUp &) = delete;
};

} // namespace

// Without platform factories there is no resolver, and that is no error:
// the bring-up reports nothing at all.
TEST(RegisterCoreBringUpDeathTest, SilentWithoutPlatformFactories) {
	EXPECT_EXIT(
			{
				bool silent = false;
				{
					ErrorCapture capture;
					CoreBringUp core;
					silent = capture.empty() && IP::get_singleton() == nullptr;
				}
				_exit(silent ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}

TEST(RegisterCoreBringUp, ResolverFromTheFactoryLivesUntilTeardown) {
	IP::_create = make_test_resolver;
	{
		ErrorCapture capture;
		CoreBringUp core;
		EXPECT_TRUE(capture.empty());
		EXPECT_NE(dynamic_cast<TestResolver *>(IP::get_singleton()), nullptr);
	}
	// Freed by the teardown (a kept one would also show as a leak).
	EXPECT_EQ(IP::get_singleton(), nullptr);
	IP::_create = nullptr;
}
