#ifndef TESTS_PACKED_SCENE_FIXTURE_H
#define TESTS_PACKED_SCENE_FIXTURE_H

// Shared by the scene-state and packing tests: a node class with stored
// properties of the kinds packing treats differently, a class that is no
// node, and helpers that pack trees and look nodes up by path.

#include "core/array.h"
#include "core/dictionary.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_fixture.h"

#include <string>

// Stored properties "f" (float), "i" (int), "arr", "dict" and "res".
class PropsNode : public Node {
	ZVCLASS(PropsNode, Node);

	float f = 0;
	int i = 0;
	Array arr;
	Dictionary dict;
	Ref<Resource> res;

protected:
	static void _bind_methods();

public:
	void set_f(float p_f) { f = p_f; }
	float get_f() const { return f; }
	void set_i(int p_i) { i = p_i; }
	int get_i() const { return i; }
	void set_arr(const Array &p_arr) { arr = p_arr; }
	Array get_arr() const { return arr; }
	void set_dict(const Dictionary &p_dict) { dict = p_dict; }
	Dictionary get_dict() const { return dict; }
	void set_res(const Ref<Resource> &p_res) { res = p_res; }
	Ref<Resource> get_res() const { return res; }
	// A target for connections.
	void on_signal() {}
};

// A creatable class that is not a Node; counts its constructions.
class NotANode : public Object {
	ZVCLASS(NotANode, Object);

public:
	static int constructed;
	NotANode() { constructed++; }
};

class PackedSceneTest : public SceneTest {
protected:
	static void SetUpTestSuite();

	// A PropsNode with that name under p_parent (none: a free node), owned
	// by p_owner.
	PropsNode *props(Node *p_parent, const char *p_name, Node *p_owner = nullptr);
	// The tree under p_root packed into a new scene; with a path, the scene
	// is cached under it (the caller keeps the reference).
	Ref<PackedScene> pack(Node *p_root, const char *p_path = nullptr);
};

// The node at p_path from p_from, or null (silent).
Node *at(Node *p_from, const char *p_path);

// "name:Class" for the node and each descendant, depth first.
std::string shape(const Node *p_node);

#endif // TESTS_PACKED_SCENE_FIXTURE_H
