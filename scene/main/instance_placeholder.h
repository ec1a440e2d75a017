#ifndef SCENE_MAIN_INSTANCE_PLACEHOLDER_H
#define SCENE_MAIN_INSTANCE_PLACEHOLDER_H

// InstancePlaceholder: stands where a sub-scene is loaded on demand. It keeps
// the scene's path and every property value the containing scene gives the
// sub-scene's root, and hands them over when the scene replaces it.

#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

class InstancePlaceholder : public Node {
	ZVCLASS(InstancePlaceholder, Node);

	struct PropSet {
		StringName name;
		Variant value;
	};

	String path;
	List<PropSet> stored_values; // in order of setting; names may repeat

protected:
	// Takes every name nothing else took.
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	void set_instance_path(const String &p_path) { path = p_path; }
	String get_instance_path() const { return path; }

	// Name to value, a later setting winning; with p_with_order also ".order",
	// every name in order of setting.
	Dictionary get_stored_values(bool p_with_order = false);

	// Instances the custom scene, or the instance path, and puts the new root
	// in this node's place; this node leaves and is queued for deletion.
	void replace_by_instance(const Ref<PackedScene> &p_custom_scene = Ref<PackedScene>());

	InstancePlaceholder();
};

#endif // SCENE_MAIN_INSTANCE_PLACEHOLDER_H
