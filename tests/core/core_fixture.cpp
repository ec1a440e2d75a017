#include "core/core_fixture.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dvector.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/rid.h"
#include "core/string_db.h"
#include "core/variant.h"

#include <gtest/gtest.h>

namespace {

// Whether the fixture made the global mutex (main() usually has).
bool owns_global_mutex = false;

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
	ObjectDB::setup();
	MemoryPool::setup(65536);
	if (!_global_mutex) {
		_global_mutex = Mutex::create(true);
		owns_global_mutex = true;
	}
	StringName::setup();
	register_variant_methods();
	CoreStringNames::create();
}

void core_fixture_cleanup() {
	ObjectDB::cleanup();
	unregister_variant_methods();
	ClassDB::cleanup();
	CoreStringNames::free();
	StringName::cleanup();
	if (owns_global_mutex) {
		memdelete(_global_mutex);
		_global_mutex = nullptr;
		owns_global_mutex = false;
	}
	MemoryPool::cleanup();
}
