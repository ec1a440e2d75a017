#include "scene/resources/packed_scene_fixture.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "support/utf8_string.h"

int NotANode::constructed = 0;

void PropsNode::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_f", "f"), &PropsNode::set_f);
	ClassDB::bind_method(D_METHOD("get_f"), &PropsNode::get_f);
	ClassDB::bind_method(D_METHOD("set_i", "i"), &PropsNode::set_i);
	ClassDB::bind_method(D_METHOD("get_i"), &PropsNode::get_i);
	ClassDB::bind_method(D_METHOD("set_arr", "arr"), &PropsNode::set_arr);
	ClassDB::bind_method(D_METHOD("get_arr"), &PropsNode::get_arr);
	ClassDB::bind_method(D_METHOD("set_dict", "dict"), &PropsNode::set_dict);
	ClassDB::bind_method(D_METHOD("get_dict"), &PropsNode::get_dict);
	ClassDB::bind_method(D_METHOD("set_res", "res"), &PropsNode::set_res);
	ClassDB::bind_method(D_METHOD("get_res"), &PropsNode::get_res);
	ClassDB::bind_method(D_METHOD("on_signal"), &PropsNode::on_signal);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "f"), "set_f", "get_f");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "i"), "set_i", "get_i");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "arr"), "set_arr", "get_arr");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "dict"), "set_dict", "get_dict");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "res", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_res", "get_res");
	ADD_SIGNAL(MethodInfo("fired"));
}

void PackedSceneTest::SetUpTestSuite() {
	SceneTest::SetUpTestSuite();
	ClassDB::register_class<Node>();
	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<PackedScene>();
	ClassDB::register_class<PropsNode>();
	ClassDB::register_class<NotANode>();
}

PropsNode *PackedSceneTest::props(Node *p_parent, const char *p_name, Node *p_owner) {
	PropsNode *n = memnew(PropsNode);
	n->set_name(p_name);
	if (p_parent) {
		p_parent->add_child(n);
	}
	if (p_owner) {
		n->set_owner(p_owner);
	}
	return n;
}

Ref<PackedScene> PackedSceneTest::pack(Node *p_root, const char *p_path) {
	Ref<PackedScene> scene;
	scene.instance();
	EXPECT_EQ(scene->pack(p_root), OK);
	if (p_path) {
		scene->set_path(p_path);
	}
	return scene;
}

Node *at(Node *p_from, const char *p_path) {
	return p_from->has_node(NodePath(p_path)) ? p_from->get_node(NodePath(p_path)) : nullptr;
}

std::string shape(const Node *p_node) {
	std::string s = str(p_node->get_name()) + ":" + str(p_node->get_class());
	if (p_node->get_child_count()) {
		s += "(";
		for (int i = 0; i < p_node->get_child_count(); i++) {
			s += (i ? " " : "") + shape(p_node->get_child(i));
		}
		s += ")";
	}
	return s;
}
