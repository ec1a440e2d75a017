#ifndef CONFIG_FILE_H
#define CONFIG_FILE_H

// Configuration files: named sections of keys with values in the text value
// syntax, kept in the order they were first set. The object holds no path;
// load merges a file into it and save writes it whole.

#include "core/ordered_hash_map.h"
#include "core/reference.h"

class ConfigFile : public Reference {
	ZVCLASS(ConfigFile, Reference);

	OrderedHashMap<String, OrderedHashMap<String, Variant>> values;

	PoolStringArray _get_sections() const;
	PoolStringArray _get_section_keys(const String &p_section) const;

protected:
	static void _bind_methods();

public:
	// Stores the value, replacing it in place when the key exists; Nil
	// removes the key, and the section with its last key.
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	// The stored value, else p_default; a miss with a Nil default reports.
	Variant get_value(const String &p_section, const String &p_key, Variant p_default = Variant()) const;

	bool has_section(const String &p_section) const;
	bool has_section_key(const String &p_section, const String &p_key) const;

	// Appends the names in order; the list is not cleared first.
	void get_sections(List<String> *r_sections) const;
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	// Removes the section with its keys; a missing one is ignored.
	void erase_section(const String &p_section);

	// Merges the file into what the object holds: ERR_CANT_OPEN when it
	// can't be opened, the reader's error (reported) for bad text.
	Error load(const String &p_path);
	// Writes every section beside the target and moves the result over it,
	// so a failed write keeps the old file.
	Error save(const String &p_path);

	ConfigFile();
};

#endif // CONFIG_FILE_H
