// The settings store: values, orders and defaults, feature overrides, the
// property list, path conversion, the built-in defaults and the script API.
// The files and project discovery are in project_settings_files.cpp.

#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/compression.h"
#include "core/os/dir_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/print_string.h"

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

// --- Values ---

bool ProjectSettings::has_setting(String p_var) const {
	_THREAD_SAFE_METHOD_
	return props.has(p_var);
}

void ProjectSettings::set_setting(const String &p_setting, const Variant &p_value) {
	set(p_setting, p_value);
}

Variant ProjectSettings::get_setting(const String &p_setting) const {
	return get(p_setting);
}

bool ProjectSettings::_is_feature(const String &p_tag) const {
	if (custom_features.has(p_tag)) {
		return true;
	}
	OS *os = OS::get_singleton();
	return os && os->has_feature(p_tag);
}

void ProjectSettings::_record_feature_override(const String &p_name) {
	Vector<String> pieces = p_name.split(".");
	// The first piece is the base; the first tag that applies decides.
	for (int i = 1; i < pieces.size(); i++) {
		if (_is_feature(pieces[i].strip_edges())) {
			feature_overrides[pieces[0]] = p_name;
			return;
		}
	}
}

void ProjectSettings::_drop_overrides_to(const StringName &p_name) {
	// Left in place, the mapping would hide the base setting from reads.
	Map<StringName, StringName>::Element *E = feature_overrides.front();
	while (E) {
		Map<StringName, StringName>::Element *next = E->next();
		if (E->get() == p_name) {
			feature_overrides.erase(E);
		}
		E = next;
	}
}

bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	_THREAD_SAFE_METHOD_

	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		_drop_overrides_to(p_name);
		return true;
	}

	if (p_name == CoreStringNames::get_singleton()->_custom_features) {
		Vector<String> features = p_value;
		for (int i = 0; i < features.size(); i++) {
			custom_features.insert(features[i]);
		}
		return true;
	}

	String name = p_name;
	if (!disable_feature_overrides && name.find(".") != -1) {
		_record_feature_override(name);
	}

	Map<StringName, VariantContainer>::Element *E = props.find(p_name);
	if (E) {
		E->get().value = p_value;
	} else {
		props[p_name] = VariantContainer(p_value, next_order++);
	}
	return true;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	StringName name = p_name;
	{
		_THREAD_SAFE_METHOD_
		if (!disable_feature_overrides && feature_overrides.has(name)) {
			name = feature_overrides[name];
		}
		const Map<StringName, VariantContainer>::Element *E = props.find(name);
		if (E) {
			r_ret = E->get().value;
			return true;
		}
	}
	// Printed after the lock is released: the print handlers take locks of
	// their own, and may read settings.
	print_line("WARNING: not found: " + String(name));
	return false;
}

// --- Orders and defaults ---

void ProjectSettings::set_order(const String &p_name, int p_order) {
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].order = p_order;
}

int ProjectSettings::get_order(const String &p_name) const {
	ERR_FAIL_COND_V(!props.has(p_name), -1);
	return props[p_name].order;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	ERR_FAIL_COND(!props.has(p_name));
	VariantContainer &vc = props[p_name];
	if (vc.order >= NO_BUILTIN_ORDER_BASE) {
		vc.order = next_builtin_order++;
	}
}

void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	ERR_FAIL_COND(!props.has(p_name));
	props[p_name].initial_value = p_value;
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	if (!props.has(p_name)) {
		return false;
	}
	const VariantContainer &vc = props[p_name];
	return vc.initial_value != vc.value;
}

Variant ProjectSettings::property_get_revert(const String &p_name) {
	if (!props.has(p_name)) {
		return Variant();
	}
	return props[p_name].initial_value;
}

void ProjectSettings::clear(const String &p_name) {
	ERR_FAIL_COND(!props.has(p_name));
	props.erase(p_name);
	_drop_overrides_to(p_name);
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	ERR_FAIL_NULL_V(ps, p_default);
	Variant ret;
	if (ps->has_setting(p_var)) {
		ret = ps->get_setting(p_var);
	} else {
		ps->set_setting(p_var, p_default);
		ret = p_default;
	}
	ps->set_initial_value(p_var, p_default);
	ps->set_builtin_order(p_var);
	return ret;
}

// --- Property list ---

int ProjectSettings::_get_usage_flags(const String &p_name) {
	// "/remap", "/locale" and "/autoload" never match a stored name; kept
	// as the listing has always tested them.
	static const char *storage_only[] = { "input/", "import/", "export/", "/remap", "/locale", "/autoload" };
	for (const char *prefix : storage_only) {
		if (p_name.begins_with(prefix)) {
			return PROPERTY_USAGE_STORAGE;
		}
	}
	return PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR;
}

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	_THREAD_SAFE_METHOD_

	Set<_VCSort> vclist;
	for (const Map<StringName, VariantContainer>::Element *E = props.front(); E; E = E->next()) {
		_VCSort vc;
		vc.name = E->key();
		vc.order = E->get().order;
		vc.type = E->get().value.get_type();
		vc.flags = _get_usage_flags(vc.name);
		vclist.insert(vc);
	}

	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const _VCSort &vc = E->get();
		String base = vc.name.get_slice(".", 0);
		const Map<StringName, PropertyInfo>::Element *info = custom_property_info.find(base);
		if (info) {
			// Override keys share the hint of their base setting.
			PropertyInfo pi = info->get();
			pi.name = vc.name;
			pi.usage = vc.flags;
			p_list->push_back(pi);
		} else {
			p_list->push_back(PropertyInfo(vc.type, vc.name, PROPERTY_HINT_NONE, "", vc.flags));
		}
	}
}

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	ERR_FAIL_COND(!props.has(p_prop));
	custom_property_info[p_prop] = p_info;
	custom_property_info[p_prop].name = p_prop;
}

void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	ERR_FAIL_COND(!p_info.has("name"));
	ERR_FAIL_COND(!p_info.has("type"));

	PropertyInfo pinfo;
	pinfo.name = p_info["name"];
	ERR_FAIL_COND(!props.has(pinfo.name));
	pinfo.type = Variant::Type(p_info["type"].operator int());
	ERR_FAIL_INDEX(pinfo.type, Variant::VARIANT_MAX);

	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(p_info["hint"].operator int());
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info["hint_string"];
	}
	set_custom_property_info(pinfo.name, pinfo);
}

// --- Switches and paths ---

void ProjectSettings::set_disable_feature_overrides(bool p_disable) {
	disable_feature_overrides = p_disable;
}

bool ProjectSettings::is_using_datapack() const {
	return using_datapack;
}

String ProjectSettings::get_resource_path() const {
	return resource_path;
}

// Whether p_path is the project directory or lies below it: a sibling that
// merely shares the prefix ("/p/proj2" for "/p/proj") is outside.
static bool _is_in_dir(const String &p_path, const String &p_dir) {
	if (!p_path.begins_with(p_dir)) {
		return false;
	}
	if (p_path.length() == p_dir.length() || p_dir.ends_with("/")) {
		return true;
	}
	return p_path[p_dir.length()] == '/';
}

String ProjectSettings::localize_path(const String &p_path) const {
	if (resource_path == "") {
		return p_path;
	}
	if (p_path.begins_with("res://") || p_path.begins_with("user://")) {
		return p_path.simplify_path();
	}
	if (p_path.is_abs_path() && !_is_in_dir(p_path, resource_path)) {
		return p_path.simplify_path();
	}

	DirAccess *dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	String path = p_path.replace("\\", "/").simplify_path();
	if (dir->change_dir(path) == OK) {
		String cwd = dir->get_current_dir().replace("\\", "/");
		memdelete(dir);
		if (!_is_in_dir(cwd, resource_path)) {
			return p_path;
		}
		return cwd.replace_first(resource_path, "res:/");
	}
	memdelete(dir);

	// A file, or a path that doesn't exist: localize its directory.
	int sep = path.find_last("/");
	if (sep == -1) {
		return "res://" + path;
	}
	String parent = localize_path(path.substr(0, sep));
	if (parent == "") {
		return "";
	}
	return parent + path.substr(sep, path.length());
}

String ProjectSettings::globalize_path(const String &p_path) const {
	if (p_path.begins_with("res://")) {
		if (resource_path != "") {
			return p_path.replace("res:/", resource_path);
		}
		return p_path.replace("res://", "");
	}
	if (p_path.begins_with("user://")) {
		String data_dir = OS::get_singleton()->get_user_data_dir();
		if (data_dir != "") {
			return p_path.replace("user:/", data_dir);
		}
		return p_path.replace("user://", "");
	}
	return p_path;
}

// --- Built-in defaults ---

static Variant _key_event(uint32_t p_scancode, bool p_shift = false) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_shift(p_shift);
	return key;
}

static Variant _joy_button_event(int p_index) {
	Ref<InputEventJoypadButton> joyb;
	joyb.instance();
	joyb->set_button_index(p_index);
	return joyb;
}

// Each action gets fresh event objects: no event is shared between actions.
static void _register_input_actions() {
	struct Action {
		const char *name;
		uint32_t keys[3];
		int joy_button; // -1: none
	};
	static const Action actions[] = {
		{ "input/ui_accept", { KEY_ENTER, KEY_KP_ENTER, KEY_SPACE }, JOY_BUTTON_0 },
		{ "input/ui_select", { KEY_SPACE }, JOY_BUTTON_3 },
		{ "input/ui_cancel", { KEY_ESCAPE }, JOY_BUTTON_1 },
		{ "input/ui_focus_next", { KEY_TAB }, -1 },
		{ "input/ui_focus_prev", { KEY_TAB }, -1 },
		{ "input/ui_left", { KEY_LEFT }, JOY_DPAD_LEFT },
		{ "input/ui_right", { KEY_RIGHT }, JOY_DPAD_RIGHT },
		{ "input/ui_up", { KEY_UP }, JOY_DPAD_UP },
		{ "input/ui_down", { KEY_DOWN }, JOY_DPAD_DOWN },
		{ "input/ui_page_up", { KEY_PAGEUP }, -1 },
		{ "input/ui_page_down", { KEY_PAGEDOWN }, -1 },
	};
	for (const Action &action : actions) {
		bool shift = String(action.name) == "input/ui_focus_prev";
		Array events;
		for (uint32_t key : action.keys) {
			if (key != 0) {
				events.push_back(_key_event(key, shift));
			}
		}
		if (action.joy_button >= 0) {
			events.push_back(_joy_button_event(action.joy_button));
		}
		GLOBAL_DEF(action.name, events);
	}
}

void ProjectSettings::_register_defaults() {
	GLOBAL_DEF("application/config/name", "");
	GLOBAL_DEF("application/run/main_scene", "");
	custom_property_info["application/run/main_scene"] = PropertyInfo(Variant::STRING, "application/run/main_scene", PROPERTY_HINT_FILE, "tscn,scn,res");
	GLOBAL_DEF("application/run/disable_stdout", false);
	GLOBAL_DEF("application/run/disable_stderr", false);
	GLOBAL_DEF("application/config/use_custom_user_dir", false);
	GLOBAL_DEF("application/config/custom_user_dir_name", "");

	_register_input_actions();

	// Hints of settings that their own subsystems register later.
	custom_property_info["display/window/handheld/orientation"] = PropertyInfo(Variant::STRING, "display/window/handheld/orientation", PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	custom_property_info["rendering/threads/thread_model"] = PropertyInfo(Variant::INT, "rendering/threads/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_info["physics/2d/thread_model"] = PropertyInfo(Variant::INT, "physics/2d/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	custom_property_info["rendering/quality/intended_usage/framebuffer_allocation"] = PropertyInfo(Variant::INT, "rendering/quality/intended_usage/framebuffer_allocation", PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	GLOBAL_DEF("rendering/quality/intended_usage/framebuffer_mode", 2);
	GLOBAL_DEF("debug/settings/profiler/max_functions", 16384);

	// Copied once, before any project file is read: a project's own levels
	// stay in the store only.
	Compression::zstd_long_distance_matching = GLOBAL_DEF("compression/formats/zstd/long_distance_matching", false);
	custom_property_info["compression/formats/zstd/long_distance_matching"] = PropertyInfo(Variant::BOOL, "compression/formats/zstd/long_distance_matching");
	Compression::zstd_level = GLOBAL_DEF("compression/formats/zstd/compression_level", 3);
	custom_property_info["compression/formats/zstd/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zstd/compression_level", PROPERTY_HINT_RANGE, "1,22,1");
	Compression::zstd_window_log_size = GLOBAL_DEF("compression/formats/zstd/window_log_size", 27);
	custom_property_info["compression/formats/zstd/window_log_size"] = PropertyInfo(Variant::INT, "compression/formats/zstd/window_log_size", PROPERTY_HINT_RANGE, "10,30,1");
	Compression::zlib_level = GLOBAL_DEF("compression/formats/zlib/compression_level", -1);
	custom_property_info["compression/formats/zlib/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/zlib/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");
	Compression::gzip_level = GLOBAL_DEF("compression/formats/gzip/compression_level", -1);
	custom_property_info["compression/formats/gzip/compression_level"] = PropertyInfo(Variant::INT, "compression/formats/gzip/compression_level", PROPERTY_HINT_RANGE, "-1,9,1");
}

void ProjectSettings::register_global_defaults() {
	// The handheld platforms' hooks; none has defaults on this build.
}

Vector<String> ProjectSettings::get_optimizer_presets() const {
	List<PropertyInfo> pi;
	get_property_list(&pi);
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if (E->get().name.begins_with("optimizer_presets/")) {
			names.push_back(E->get().name.get_slice("/", 1));
		}
	}
	names.sort();
	return names;
}

// --- Script API ---

void ProjectSettings::_bind_methods() {
	ClassDB::bind_method(D_METHOD("has_setting", "name"), &ProjectSettings::has_setting);
	ClassDB::bind_method(D_METHOD("set_setting", "name", "value"), &ProjectSettings::set_setting);
	ClassDB::bind_method(D_METHOD("get_setting", "name"), &ProjectSettings::get_setting);
	ClassDB::bind_method(D_METHOD("set_order", "name", "position"), &ProjectSettings::set_order);
	ClassDB::bind_method(D_METHOD("get_order", "name"), &ProjectSettings::get_order);
	ClassDB::bind_method(D_METHOD("set_initial_value", "name", "value"), &ProjectSettings::set_initial_value);
	ClassDB::bind_method(D_METHOD("add_property_info", "hint"), &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_method(D_METHOD("clear", "name"), &ProjectSettings::clear);
	ClassDB::bind_method(D_METHOD("localize_path", "path"), &ProjectSettings::localize_path);
	ClassDB::bind_method(D_METHOD("globalize_path", "path"), &ProjectSettings::globalize_path);
	ClassDB::bind_method(D_METHOD("save"), &ProjectSettings::save);
	ClassDB::bind_method(D_METHOD("load_resource_pack", "pack"), &ProjectSettings::_load_resource_pack);
	ClassDB::bind_method(D_METHOD("property_can_revert", "name"), &ProjectSettings::property_can_revert);
	ClassDB::bind_method(D_METHOD("property_get_revert", "name"), &ProjectSettings::property_get_revert);
	ClassDB::bind_method(D_METHOD("save_custom", "file"), &ProjectSettings::_save_custom_bnd);
}

// --- Lifecycle ---

ProjectSettings::ProjectSettings() {
	singleton = this;
	_register_defaults();
	using_datapack = false;
}

ProjectSettings::~ProjectSettings() {
	singleton = nullptr;
}
