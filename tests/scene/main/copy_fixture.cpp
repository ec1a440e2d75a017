#include "scene/main/copy_fixture.h"

#include "core/class_db.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/resource_preloader.h"

void CopyResNode::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_res", "res"), &CopyResNode::set_res);
	ClassDB::bind_method(D_METHOD("get_res"), &CopyResNode::get_res);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "res", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_COPY_RESOURCE_ON_DUPLICATE), "set_res", "get_res");
}

void CopyTest::SetUpTestSuite() {
	PackedSceneTest::SetUpTestSuite();
	ClassDB::register_class<CopyResNode>();
	ClassDB::register_class<OtherProps>();
	ClassDB::register_virtual_class<InstancePlaceholder>();
	ClassDB::register_class<ResourcePreloader>();
}
