#ifndef TESTS_SCENE_COPY_FIXTURE_H
#define TESTS_SCENE_COPY_FIXTURE_H

// Shared by the duplication, replacement, placeholder and preloader tests:
// the packing fixture with the placeholder and preloader classes
// registered, and a node class whose resource is copied on duplication.

#include "scene/resources/packed_scene_fixture.h"

// "res" (usage includes COPY_RESOURCE_ON_DUPLICATE).
class CopyResNode : public Node {
	ZVCLASS(CopyResNode, Node);

	Ref<Resource> res;

protected:
	static void _bind_methods();

public:
	void set_res(const Ref<Resource> &p_res) { res = p_res; }
	Ref<Resource> get_res() const { return res; }
};

// A PropsNode of another class name.
class OtherProps : public PropsNode {
	ZVCLASS(OtherProps, PropsNode);
};

class CopyTest : public PackedSceneTest {
protected:
	static void SetUpTestSuite();
};

#endif // TESTS_SCENE_COPY_FIXTURE_H
