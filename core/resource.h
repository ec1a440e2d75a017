#ifndef RESOURCE_H
#define RESOURCE_H

// Resources: reference-counted objects with a path, cached and loaded by
// path. A resource with a path is registered under it in ResourceCache,
// which holds plain pointers: being cached never keeps a resource alive.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/os/rw_lock.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "core/set.h"

class Node;
class RID;

class Resource : public Reference {
	ZVCLASS(Resource, Reference);

	// Instance ids, so an owner that dies unregistered is found out later.
	Set<ObjectID> owners;
	String name;
	String path;
	int subindex = 0;
	bool local_to_scene = false;
	// The scene instance this copy belongs to; neither owned nor counted.
	Node *local_scene = nullptr;
	// Links the resource into ResourceLoader::remapped_list.
	SelfList<Resource> remapped_entry;

	// A new, empty object of this class; null with a report when the class
	// cannot be instanced.
	Ref<Resource> _instance_copy() const;
	// Fills p_copy from this resource's stored properties, copying each
	// local-to-scene sub-resource once per remap map. A sub-resource is
	// recorded in the map before its own properties are copied, so a cycle
	// of local resources ends.
	void _copy_local_properties(Resource *p_copy, Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache) const;

protected:
	// Called at the end of every set_path that completes.
	virtual void _resource_path_changed();
	static void _bind_methods();

	void _set_path(const String &p_path);
	void _take_over_path(const String &p_path);
	// The path alone, never entered in the cache: for stand-ins that only
	// carry an identity and must not be found by others.
	void _set_path_uncached(const String &p_path) { path = p_path; }

public:
	// Records "res" as the extension of Resource files.
	static void register_custom_data_to_otdb();

	// The extension conventionally used for files of this class.
	virtual String get_base_extension() const;
	virtual bool _use_builtin_script() const;
	virtual bool editor_can_reload_from_file();
	// Reloads the stored properties from the file of a "res://" path
	// (through the remaps, bypassing the cache); silent when nothing loads.
	virtual void reload_from_file();

	// Adds an object that wants a "resource_changed" call on changes.
	void register_owner(Object *p_owner);
	void unregister_owner(Object *p_owner);
	// Calls "resource_changed" on every owner, in ascending id order.
	void notify_change_to_owners();

	void set_name(const String &p_name);
	String get_name() const;

	// The path the resource was loaded from or saved to; empty for one made
	// in memory.
	String get_path() const;
	// Sets the path and the resource's place in the resource cache. Without
	// p_take_over a path another resource is cached under is refused (the
	// resource is left without a path); with it, the other resource loses
	// its name and the entry.
	virtual void set_path(const String &p_path, bool p_take_over = false);

	void set_subindex(int p_sub_index);
	int get_subindex() const;

	// A copy with no path; stored properties are assigned as read, so arrays
	// and dictionaries are shared. With p_subresources every resource
	// reached through a stored property is copied too.
	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	// A copy for one scene instance: local-to-scene sub-resources are copied
	// once per remap map, the others shared.
	Ref<Resource> duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache);
	// Makes this resource and its local-to-scene sub-resources stand for
	// themselves in the scene instance, each once per remap map.
	void configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache);

	void set_local_to_scene(bool p_enable);
	bool is_local_to_scene() const;
	// Calls the script's "_setup_local_to_scene" once the scene is instanced.
	virtual void setup_local_to_scene();
	Node *get_local_scene() const;

	// Emits "changed".
	void emit_changed();

	// Puts the resource on (or takes it off) the list of resources reloaded
	// when the locale changes.
	void set_as_translation_remapped(bool p_remapped);
	bool is_translation_remapped() const;

	// The resource's server RID; empty unless the class owns one.
	virtual RID get_rid() const;

	Resource();
	~Resource();
};

typedef Ref<Resource> RES;

// The process-wide map from path to live resource. Resource fills and
// empties it; everything else only reads.
class ResourceCache {
	friend class Resource;
	friend class ResourceLoader;

	// Guards resources and ResourceLoader::remapped_list; null before setup
	// and after clear.
	static RWLock *lock;
	static HashMap<String, Resource *> resources;

	// Hold the lock for one scope when it exists. Before setup and after
	// clear there is none; after clear the map is empty, so a resource
	// released at exit finds nothing to erase.
	struct ReadGuard : RWLockRead {
		ReadGuard() :
				RWLockRead(ResourceCache::lock) {}
	};
	struct WriteGuard : RWLockWrite {
		WriteGuard() :
				RWLockWrite(ResourceCache::lock) {}
	};
	// Erases the entry only while it maps to p_resource; call under the
	// write lock.
	static void _erase_if_mine(const String &p_path, const Resource *p_resource);

public:
	// Creates the lock; at start-up, once the platform's lock hook exists.
	static void setup();
	// Empties the map and deletes the lock; reports resources still cached.
	static void clear();
	static void reload_externals();

	static bool has(const String &p_path);
	// The cached pointer, without a reference: valid only while someone else
	// keeps the resource alive. Prefer get_ref.
	static Resource *get(const String &p_path);
	// A counted reference taken under the lock; empty when the path is not
	// cached or its resource is already being destroyed.
	static Ref<Resource> get_ref(const String &p_path);
	// Writes "<Class>: <path>" lines (unless p_short), then "<Class> count:
	// <n>" lines, to p_file; nothing without a file.
	static void dump(const char *p_file = nullptr, bool p_short = false);
	// Appends a reference to each cached resource (empty for dying ones).
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();
};

#endif // RESOURCE_H
