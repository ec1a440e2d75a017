#ifndef PROJECT_SETTINGS_H
#define PROJECT_SETTINGS_H

// The process-wide store of the project's configuration: named settings with
// a value, an order number and the built-in default registered for them,
// feature-tag overrides, the conversion between res:// paths and the file
// system, and the project's settings files.

#include "core/map.h"
#include "core/object.h"
#include "core/os/thread_safe.h"
#include "core/set.h"

class ProjectSettings : public Object {
	ZVCLASS(ProjectSettings, Object);
	_THREAD_SAFE_CLASS_

public:
	// Values a caller of save_custom writes in place of the store's own.
	typedef Map<String, Variant> CustomMap;

	// Order numbers from here up belong to settings without a built-in
	// default; those below, to settings whose default was registered.
	enum {
		NO_BUILTIN_ORDER_BASE = 1 << 16
	};

protected:
	struct VariantContainer {
		int order = 0;
		Variant value;
		// Nil until a default is registered for the setting.
		Variant initial_value;

		VariantContainer() {}
		VariantContainer(const Variant &p_value, int p_order) :
				order(p_order),
				value(p_value) {}
	};

	// The sort record of listings and saves: by order, then by name.
	struct _VCSort {
		String name;
		Variant::Type type = Variant::NIL;
		int order = 0;
		int flags = 0;

		bool operator<(const _VCSort &p_vcs) const { return order == p_vcs.order ? name < p_vcs.name : order < p_vcs.order; }
	};

	int next_order = NO_BUILTIN_ORDER_BASE;
	int next_builtin_order = 0;
	Map<StringName, VariantContainer> props;
	// The project directory in file-system form, "/" separators, no trailing
	// "/"; empty until the project is set up (and after a start from a pack).
	String resource_path;
	Map<StringName, PropertyInfo> custom_property_info;
	bool disable_feature_overrides = false;
	bool using_datapack = false;
	// Feature tags the project declares on top of the running system's.
	Set<String> custom_features;
	// Base setting name to the override setting in force for it.
	Map<StringName, StringName> feature_overrides;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	// Whether a tag of an override key is a feature now.
	bool _is_feature(const String &p_tag) const;
	// Makes p_name the override of its base when one of its tags applies.
	void _record_feature_override(const String &p_name);
	// Forgets the overrides that point at a removed setting.
	void _drop_overrides_to(const StringName &p_name);
	// Usage flags of a setting in listings: storage only for the action,
	// import and export families.
	static int _get_usage_flags(const String &p_name);

	// The files; the text form is tried first, the binary one only when the
	// text file can't be opened.
	Error _load_settings_text(const String &p_path);
	Error _load_settings_binary(const String &p_path);
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_bin_path);
	// Loads an "override.cfg"; a missing file is silent.
	void _load_override(const String &p_path);
	// Applies one key read from a file, turning a saved custom-features
	// text back into features.
	void _apply_loaded(const String &p_name, const Variant &p_value);
	void _add_custom_features_text(const String &p_text);
	// One key of a text file under its section.
	Error _apply_text_key(const String &p_section, const String &p_key, const Variant &p_value);

	Error _save_settings_text(const String &p_file, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features);
	Error _save_settings_binary(const String &p_file, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features);
	Error _save_custom_bnd(const String &p_file);
	// The value a save writes for a full name.
	Variant _get_save_value(const String &p_name, const CustomMap &p_custom) const;

	// Mounts a pack and lets res:// list it; false when packs are off or the
	// pack can't be read.
	bool _load_resource_pack(const String &p_pack);
	// Loads res://project.zelvo (or .binary) and then the override file.
	Error _load_project_from_res(const String &p_override_path);
	// The directory search of setup; ERR_CANT_CREATE without a directory
	// access.
	Error _setup_from_dir(const String &p_path, bool p_upwards);
	Error _setup_from_packs(const String &p_exec_path, bool &r_mounted);

	void _add_property_info_bind(const Dictionary &p_info);
	// The constructor's defaults and editor hints, in their fixed order.
	void _register_defaults();

	static void _bind_methods();

private:
	static ProjectSettings *singleton;

public:
	// Null before the store is created and after it is deleted.
	static ProjectSettings *get_singleton();

	// Exact name: overrides are not followed.
	bool has_setting(String p_var) const;
	// Through the object interface: Nil removes, "_custom_features" adds
	// features.
	void set_setting(const String &p_setting, const Variant &p_value);
	// Follows the override in force; Nil and a warning when absent.
	Variant get_setting(const String &p_setting) const;

	void set_order(const String &p_name, int p_order);
	// -1 when the setting is absent.
	int get_order(const String &p_name) const;
	// Moves a setting without a default into the built-in numbering.
	void set_builtin_order(const String &p_name);
	void set_initial_value(const String &p_name, const Variant &p_value);
	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);
	void clear(const String &p_name);

	// Editor-facing type and hint of a setting that exists.
	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);

	void set_disable_feature_overrides(bool p_disable);
	bool is_using_datapack() const;
	String get_resource_path() const;

	// A path inside the project in res:// form; others come back simplified.
	String localize_path(const String &p_path) const;
	// A res:// or user:// path in file-system form; others are unchanged.
	String globalize_path(const String &p_path) const;

	// Finds the project (remote file system, main pack, pack beside the
	// executable, resource directory, the given directory and, with
	// p_upwards, its parents) and loads its settings.
	Error setup(const String &p_path, const String &p_main_pack, bool p_upwards = false);

	// Writes "project.zelvo" into the project directory.
	Error save();
	// Writes the settings that differ from their defaults (with p_merge_with_current)
	// and p_custom, in text form for ".zelvo" and binary form for ".binary".
	Error save_custom(const String &p_path = "", const CustomMap &p_custom = CustomMap(), const Vector<String> &p_custom_features = Vector<String>(), bool p_merge_with_current = true);

	// The platform's own defaults, after the project is loaded.
	void register_global_defaults();
	// The preset names under "optimizer_presets/", sorted.
	Vector<String> get_optimizer_presets() const;

	ProjectSettings();
	~ProjectSettings();
};

// Registers p_default as the setting's built-in default and gives it the next
// built-in order; returns the current value (the default when the setting
// was absent). Not atomic: each step locks on its own.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default);
#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)
#define GLOBAL_GET(m_var) ProjectSettings::get_singleton()->get(m_var)

#endif // PROJECT_SETTINGS_H
