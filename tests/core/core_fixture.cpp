#include "core/core_fixture.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "core/register_core_types.h"
#include "core/rid.h"

#include <gtest/gtest.h>

namespace {

// main()'s global mutex, set aside while the core owns its own.
Mutex *outer_global_mutex = nullptr;

class CoreEnvironment : public testing::Environment {
public:
	void SetUp() override { core_fixture_setup(); }
	void TearDown() override { core_fixture_cleanup(); }
};

[[maybe_unused]] testing::Environment *const core_environment = testing::AddGlobalTestEnvironment(new CoreEnvironment);

} // namespace

void core_fixture_setup() {
	RID_OwnerBase::init_rid();
	ClassDB::init();
	// register_core_types makes the global mutex; main() may have one.
	outer_global_mutex = _global_mutex;
	_global_mutex = nullptr;
	register_core_types();
}

void core_fixture_cleanup() {
	unregister_core_types();
	_global_mutex = outer_global_mutex;
	outer_global_mutex = nullptr;
}
