#ifndef RESOURCE_FORMAT_BINARY_H
#define RESOURCE_FORMAT_BINARY_H

// The engine's binary resource files: "RSRC" (plain) or "RSCC" (the plain
// content after its magic, block-compressed). A header, a string table, the
// external and internal resource tables, then one block of tagged property
// values per internal resource, the main resource last.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object.h"

class FileAccess;

// Loads one binary resource file, one dependency or internal resource per
// poll. The header and tables are read at open.
class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
	ZVCLASS(ResourceInteractiveLoaderBinary, ResourceInteractiveLoader);

	bool translation_remapped = false;
	String file_path;
	String resource_path;
	String main_type;
	Ref<Resource> main_resource;
	uint32_t format_version = 0;
	FileAccess *file = nullptr;
	uint64_t import_metadata_offset = 0;
	Vector<char> string_buffer;
	List<Ref<Resource>> loaded_resources;
	Vector<StringName> string_table;

	struct ExtResource {
		String path;
		String type;
	};
	struct IntResource {
		String path;
		uint64_t offset = 0;
	};
	Vector<ExtResource> external_resources;
	Vector<IntResource> internal_resources;

	Map<String, String> dependency_remaps;
	Error error = OK;
	int stage = 0;

	// Why the data read last is unusable; null while it is sound. Set by
	// the reading primitives, checked by their callers.
	const char *damage = nullptr;
	// Containers being read inside one another.
	int parse_depth = 0;
	// The cache path of the resource whose properties are being read: a
	// value referring to it would make a cycle that is never freed.
	String reading_path;

	friend class ResourceFormatLoaderBinary;

	// Bytes left between the position and the end; counts from the file
	// are checked against it before anything is sized from them.
	uint64_t _remaining() const;
	// Reads p_len bytes into string_buffer and decodes the text before the
	// first NUL in them; all p_len bytes are consumed. Marks the data
	// damaged when they are not all there.
	String _read_text(uint32_t p_len);
	// A dependency path as stored, made project-local when relative.
	String _resolve_path(const String &p_path) const;
	// Loads the resource a value refers to; a null object when it can't.
	void _load_reference(const String &p_path, const String &p_type, Variant &r_v);
	Error _parse_node_path(Variant &r_v);
	Error _parse_object(Variant &r_v);
	Error _parse_image(Variant &r_v);
	Error _parse_array(Variant &r_v);
	Error _parse_dictionary(Variant &r_v);
	Error _parse_pool(uint32_t p_tag, Variant &r_v);
	// Fills p_count elements of p_elem_size bytes with one block read; in a
	// big-endian file every p_scalar-byte scalar is swapped afterwards.
	template <class T>
	Error _read_pool_block(uint32_t p_count, int p_scalar, Variant &r_v);
	// Reads the magic (a compressed file is wrapped in place), the byte
	// order and the versions. ERR_FILE_UNRECOGNIZED for another magic; a
	// damaged compressed file is closed and gives its error.
	Error _read_header(uint32_t &r_major, uint32_t &r_minor);
	Error _read_tables();
	Error _poll_external(int p_index);
	Error _poll_internal(int p_index);
	Error _read_properties(Resource *p_res);

public:
	// The file is at its start; takes ownership of it and reads the header
	// and tables. The outcome is in error, which the first poll reports.
	void open(FileAccess *p_f);
	// The main type, or "" when the file isn't a binary resource or is too
	// new. Takes ownership of the file.
	String recognize(FileAccess *p_f);
	// Appends the external paths ("<path>::<type>" with p_add_types).
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);

	void set_local_path(const String &p_local_path) override;
	Ref<Resource> get_resource() override;
	Error poll() override;
	int get_stage() const override;
	int get_stage_count() const override;
	void set_translation_remapped(bool p_remapped) override;

	// Reading primitives of the format, also used by parse_variant.
	String get_unicode_string();
	// A string reference: a table index, or an inline string when bit 31
	// is set. An index outside the table reads as the empty name and
	// marks the file corrupt.
	StringName _get_string();
	void _advance_padding(uint32_t p_len);
	// Reads one tagged value into r_v (nil on entry): OK,
	// ERR_FILE_CORRUPT or ERR_PARSE_ERROR.
	Error parse_variant(Variant &r_v);

	ResourceInteractiveLoaderBinary() {}
	~ResourceInteractiveLoaderBinary();
};

// The loader plug-in for binary resource files.
class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	// A loader for the file, which also names the resources it loads.
	static Ref<ResourceInteractiveLoaderBinary> _new_loader(const String &p_path);
	// Old files can't be rewritten in place: they are loaded with the map
	// applied and saved again in the current form.
	static Error _resave_with_remaps(const String &p_path, const Map<String, String> &p_map);
	static Error _rename_copy(FileAccess *p_f, FileAccess *p_fw, const String &p_path, const Map<String, String> &p_map);

public:
	// Sets *r_error to ERR_FILE_CANT_OPEN and never updates it: the
	// outcome of opening shows in the first poll.
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	// Rewrites the external paths through p_map into "<path>.depren",
	// which then replaces the file. Format-0 files are loaded and saved
	// again instead.
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;
};

// The state of one save.
class ResourceFormatSaverBinaryInstance {
	String target_path;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	bool big_endian = false;
	bool take_over_paths = false;
	FileAccess *file = nullptr;
	Set<Ref<Resource>> saved_set;
	Map<StringName, int> string_indices;
	Vector<StringName> string_list;
	Map<Ref<Resource>, int> external_indices;
	List<Ref<Resource>> saved_order;
	// The resources whose walk is under way: meeting one again is a cycle.
	Set<Ref<Resource>> walking;
	Ref<Resource> cycle;

	struct Property {
		int name_index = 0;
		Variant value;
		PropertyInfo info;
	};

	struct ResourceData {
		String type;
		List<Property> properties;
	};

	void _find_resource(const RES &p_res, bool p_main);
	// The walk: external resources get indices, internal ones enter
	// saved_order after everything they reach; node-path names enter the
	// string table.
	void _find_resources(const Variant &p_variant, bool p_main = false);
	void _write_variant(const Variant &p_property, const PropertyInfo &p_hint = PropertyInfo());
	void _gather_blocks(List<ResourceData> &r_blocks);
	void _settle_subindices();
	void _write_header(bool p_compress);
	// The three tables; notes where each internal entry's offset goes.
	void _write_tables(Vector<uint64_t> &r_offset_positions);
	Error _open_temp(const String &p_temp, bool p_compress);
	// Closes the file; it replaces p_path only when it is whole on disk.
	Error _finish(const String &p_temp, const String &p_path, Error p_err, bool p_compress);

public:
	// Writes a counted string; with p_bit_on_len the length word has bit
	// 31 set (an inline string reference).
	static void save_unicode_string(FileAccess *p_f, const String &p_string, bool p_bit_on_len = false);
	// The string-table index of a name; new names are appended.
	int get_string_index(const String &p_string);
	// Writes one tagged value. Looks names and resources up in the tables
	// given; never adds to them.
	static void write_variant(FileAccess *p_f, const Variant &p_property, const Set<Ref<Resource>> &p_saved_set, const Map<Ref<Resource>, int> &p_external_indices, const Map<StringName, int> &p_string_indices, const PropertyInfo &p_hint = PropertyInfo());
	// The whole save; the file appears at p_path only when it is complete.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
};

// The saver plug-in for binary resource files.
class ResourceFormatSaverBinary : public ResourceFormatSaver {
public:
	// The plug-in that dependency renaming re-saves old files through.
	static ResourceFormatSaverBinary *singleton;

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
};

#endif // RESOURCE_FORMAT_BINARY_H
