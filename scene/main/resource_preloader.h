#ifndef SCENE_MAIN_RESOURCE_PRELOADER_H
#define SCENE_MAIN_RESOURCE_PRELOADER_H

// ResourcePreloader: keeps named resources loaded for as long as it lives
// and saves them with the scene as one property, "resources".

#include "scene/main/node.h"

class ResourcePreloader : public Node {
	ZVCLASS(ResourcePreloader, Node);

	Map<StringName, Ref<Resource>> resources; // interned-name order

protected:
	static void _bind_methods();

public:
	// Stored form: [names sorted by text, resources in the same order].
	void _set_resources(const Array &p_data);
	Array _get_resources() const;
	PoolVector<String> _get_resource_list() const;

	// A taken name becomes "name 2", "name 3", … whichever is free first.
	void add_resource(const StringName &p_name, const Ref<Resource> &p_resource);
	void remove_resource(const StringName &p_name);
	void rename_resource(const StringName &p_from_name, const StringName &p_to_name);
	bool has_resource(const StringName &p_name) const;
	Ref<Resource> get_resource(const StringName &p_name) const;
	// Appends every name, in map order.
	void get_resource_list(List<StringName> *p_list);

	ResourcePreloader();
};

#endif // SCENE_MAIN_RESOURCE_PRELOADER_H
