#include "core/resource.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/rw_lock.h"
#include "core/print_string.h"
#include "core/rid.h"
#include "core/script_language.h"

namespace {

// The copies of one duplicate(true) still being filled, innermost first: a
// property that leads back to one of their sources takes its copy, so a
// cycle of sub-resources ends.
struct DuplicateFrame {
	const Resource *source;
	Resource *copy;
	const DuplicateFrame *outer;
};

thread_local const DuplicateFrame *duplicate_frames = nullptr;

Resource *_copy_in_progress(const Resource *p_source) {
	for (const DuplicateFrame *f = duplicate_frames; f; f = f->outer) {
		if (f->source == p_source) {
			return f->copy;
		}
	}
	return nullptr;
}

// The value as a resource; empty for anything else.
Ref<Resource> _as_resource(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<Resource>();
	}
	return Ref<Resource>(p_value);
}

} // namespace

// --- Resource: path and cache ---

void Resource::set_path(const String &p_path, bool p_take_over) {
	if (path == p_path) {
		return;
	}
	if (path != "") {
		ResourceCache::WriteGuard guard;
		ResourceCache::_erase_if_mine(path, this);
	}
	path = "";

	// Checked and claimed under one lock, so two resources given the same
	// path at once cannot both take it; the refusal is reported after it.
	bool taken = false;
	{
		ResourceCache::WriteGuard guard;
		Resource **holder = ResourceCache::resources.getptr(p_path);
		if (holder && p_take_over) {
			// The former holder keeps its path text but loses the entry.
			(*holder)->set_name("");
		}
		taken = holder && !p_take_over;
		if (!taken && p_path != "") {
			ResourceCache::resources[p_path] = this;
		}
	}
	if (taken) {
		ERR_EXPLAIN("Another resource is loaded from path: " + p_path + " (possible cyclic resource inclusion)");
		ERR_FAIL();
	}

	path = p_path;
	_resource_path_changed();
}

String Resource::get_path() const {
	return path;
}

void Resource::_set_path(const String &p_path) {
	set_path(p_path, false);
}

void Resource::_take_over_path(const String &p_path) {
	set_path(p_path, true);
}

void Resource::_resource_path_changed() {
}

// --- Resource: plain fields ---

String Resource::get_base_extension() const {
	return "res";
}

bool Resource::_use_builtin_script() const {
	return true;
}

bool Resource::editor_can_reload_from_file() {
	return true;
}

void Resource::set_name(const String &p_name) {
	name = p_name;
}

String Resource::get_name() const {
	return name;
}

void Resource::set_subindex(int p_sub_index) {
	subindex = p_sub_index;
}

int Resource::get_subindex() const {
	return subindex;
}

void Resource::set_local_to_scene(bool p_enable) {
	local_to_scene = p_enable;
}

bool Resource::is_local_to_scene() const {
	return local_to_scene;
}

Node *Resource::get_local_scene() const {
	return local_scene;
}

RID Resource::get_rid() const {
	return RID();
}

void Resource::emit_changed() {
	emit_signal(CoreStringNames::get_singleton()->changed);
}

// --- Resource: owners ---

void Resource::register_owner(Object *p_owner) {
	owners.insert(p_owner->get_instance_id());
}

void Resource::unregister_owner(Object *p_owner) {
	owners.erase(p_owner->get_instance_id());
}

void Resource::notify_change_to_owners() {
	for (Set<ObjectID>::Element *E = owners.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		if (!obj) {
			ERR_EXPLAIN("Object was deleted, while still owning a resource");
			ERR_CONTINUE(!obj);
		}
		obj->call("resource_changed", RES(this));
	}
}

// --- Resource: copies ---

Ref<Resource> Resource::_instance_copy() const {
	Object *obj = ClassDB::instance(get_class_name());
	ERR_FAIL_COND_V(!obj, Ref<Resource>());
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		// A class registered under a resource's name that is not one.
		memdelete(obj);
		ERR_FAIL_COND_V(!r, Ref<Resource>());
	}
	return Ref<Resource>(r);
}

Ref<Resource> Resource::duplicate(bool p_subresources) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	Ref<Resource> r = _instance_copy();
	if (r.is_null()) {
		return r;
	}

	const DuplicateFrame frame = { this, r.ptr(), duplicate_frames };
	duplicate_frames = &frame;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(E->get().name);
		Ref<Resource> sub = p_subresources ? _as_resource(p) : Ref<Resource>();
		if (sub.is_valid()) {
			Resource *in_progress = _copy_in_progress(sub.ptr());
			p = in_progress ? Variant(Ref<Resource>(in_progress)) : Variant(sub->duplicate(true));
		}
		r->set(E->get().name, p);
	}
	duplicate_frames = frame.outer;
	return r;
}

void Resource::_copy_local_properties(Resource *p_copy, Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(E->get().name);
		Ref<Resource> sub = _as_resource(p);
		if (sub.is_valid() && sub->is_local_to_scene()) {
			Map<Ref<Resource>, Ref<Resource>>::Element *mapped = r_remap_cache.find(sub);
			if (mapped) {
				p = mapped->get();
			} else {
				Ref<Resource> dupe = sub->_instance_copy();
				r_remap_cache[sub] = dupe;
				if (dupe.is_valid()) {
					dupe->local_scene = p_for_scene;
					sub->_copy_local_properties(dupe.ptr(), p_for_scene, r_remap_cache);
				}
				p = dupe;
			}
		}
		p_copy->set(E->get().name, p);
	}
}

Ref<Resource> Resource::duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache) {
	Ref<Resource> r = _instance_copy();
	if (r.is_null()) {
		return r;
	}
	r->local_scene = p_for_scene;
	_copy_local_properties(r.ptr(), p_for_scene, r_remap_cache);
	return r;
}

void Resource::configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &r_remap_cache) {
	print_line("configure for local: " + get_class());

	List<PropertyInfo> plist;
	get_property_list(&plist);
	local_scene = p_for_scene;

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Ref<Resource> sub = _as_resource(get(E->get().name));
		if (sub.is_null() || !sub->is_local_to_scene() || r_remap_cache.has(sub)) {
			continue;
		}
		// Recorded first, so a cycle of local resources ends.
		r_remap_cache[sub] = sub;
		sub->configure_for_local_scene(p_for_scene, r_remap_cache);
	}
}

void Resource::setup_local_to_scene() {
	if (get_script_instance()) {
		Variant::CallError ce;
		get_script_instance()->call("_setup_local_to_scene", nullptr, 0, ce);
	}
}

// --- Resource: reloading and translation remaps ---

void Resource::reload_from_file() {
	String file = get_path();
	if (!file.is_resource_file()) {
		return;
	}
	Ref<Resource> fresh = ResourceLoader::load(ResourceLoader::path_remap(file), get_class(), true);
	if (fresh.is_null()) {
		return;
	}

	List<PropertyInfo> plist;
	fresh->get_property_list(&plist);
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || E->get().name == "resource_path") {
			continue;
		}
		set(E->get().name, fresh->get(E->get().name));
	}
}

void Resource::set_as_translation_remapped(bool p_remapped) {
	if (remapped_entry.in_list() == p_remapped) {
		return;
	}
	ResourceCache::WriteGuard guard;
	if (p_remapped) {
		ResourceLoader::remapped_list.add(&remapped_entry);
	} else {
		ResourceLoader::remapped_list.remove(&remapped_entry);
	}
}

bool Resource::is_translation_remapped() const {
	return remapped_entry.in_list();
}

// --- Resource: registration and lifetime ---

void Resource::register_custom_data_to_otdb() {
	ClassDB::add_resource_base_extension("res", get_class_name_static());
}

void Resource::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_path", "path"), &Resource::_set_path);
	ClassDB::bind_method(D_METHOD("take_over_path", "path"), &Resource::_take_over_path);
	ClassDB::bind_method(D_METHOD("get_path"), &Resource::get_path);
	ClassDB::bind_method(D_METHOD("set_name", "name"), &Resource::set_name);
	ClassDB::bind_method(D_METHOD("get_name"), &Resource::get_name);
	ClassDB::bind_method(D_METHOD("get_rid"), &Resource::get_rid);
	ClassDB::bind_method(D_METHOD("set_local_to_scene", "enable"), &Resource::set_local_to_scene);
	ClassDB::bind_method(D_METHOD("is_local_to_scene"), &Resource::is_local_to_scene);
	// "get_local_scene" returns a Node, which the core cannot convert: the
	// scene registration binds it.
	ClassDB::bind_method(D_METHOD("setup_local_to_scene"), &Resource::setup_local_to_scene);
	ClassDB::bind_method(D_METHOD("duplicate", "subresources"), &Resource::duplicate, DEFVAL(false));

	ADD_SIGNAL(MethodInfo("changed"));

	ADD_GROUP("Resource", "resource_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resource_local_to_scene", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_local_to_scene", "is_local_to_scene");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_name", "get_name");
}

Resource::Resource() :
		remapped_entry(this) {
}

Resource::~Resource() {
	if (path != "") {
		ResourceCache::WriteGuard guard;
		ResourceCache::_erase_if_mine(path, this);
	}
	if (owners.size()) {
		WARN_PRINT("Resource is still owned");
	}
	if (remapped_entry.in_list()) {
		ResourceCache::WriteGuard guard;
		ResourceLoader::remapped_list.remove(&remapped_entry);
	}
}

// --- ResourceCache ---

RWLock *ResourceCache::lock = nullptr;
HashMap<String, Resource *> ResourceCache::resources;

void ResourceCache::_erase_if_mine(const String &p_path, const Resource *p_resource) {
	// After a take-over the entry belongs to the new holder.
	Resource **holder = resources.getptr(p_path);
	if (holder && *holder == p_resource) {
		resources.erase(p_path);
	}
}

void ResourceCache::setup() {
	lock = RWLock::create();
}

void ResourceCache::clear() {
	if (resources.size()) {
		ERR_PRINT("Resources Still in use at Exit!");
	}
	resources.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}

void ResourceCache::reload_externals() {
}

bool ResourceCache::has(const String &p_path) {
	ReadGuard guard;
	return resources.has(p_path);
}

Resource *ResourceCache::get(const String &p_path) {
	ReadGuard guard;
	Resource **r = resources.getptr(p_path);
	return r ? *r : nullptr;
}

Ref<Resource> ResourceCache::get_ref(const String &p_path) {
	ReadGuard guard;
	Resource **r = resources.getptr(p_path);
	// The destructor waits for the write lock to erase the entry, so the
	// object is still there; a count already at zero gives an empty result.
	return r ? Ref<Resource>(*r) : Ref<Resource>();
}

int ResourceCache::get_cached_resource_count() {
	ReadGuard guard;
	return resources.size();
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	ReadGuard guard;
	for (const String *K = resources.next(nullptr); K; K = resources.next(K)) {
		p_resources->push_back(Ref<Resource>(resources.get(*K)));
	}
}

void ResourceCache::dump(const char *p_file, bool p_short) {
	// The file is opened and written outside the lock: file errors report,
	// and reporting takes the global lock, which may be held by a thread
	// waiting for this one.
	FileAccess *f = nullptr;
	if (p_file) {
		f = FileAccess::open(String::utf8(p_file), FileAccess::WRITE);
		ERR_FAIL_COND(!f);
	}

	Map<String, int> type_count;
	Vector<String> lines;
	{
		ReadGuard guard;
		for (const String *K = resources.next(nullptr); K; K = resources.next(K)) {
			Resource *r = resources.get(*K);
			String type = r->get_class();
			type_count[type]++;
			if (!p_short && f) {
				lines.push_back(type + ": " + r->get_path());
			}
		}
	}
	if (f) {
		for (int i = 0; i < lines.size(); i++) {
			f->store_line(lines[i]);
		}
		for (Map<String, int>::Element *E = type_count.front(); E; E = E->next()) {
			f->store_line(E->key() + " count: " + itos(E->get()));
		}
		memdelete(f);
	}
}
