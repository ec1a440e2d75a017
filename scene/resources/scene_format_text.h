#ifndef SCENE_FORMAT_TEXT_H
#define SCENE_FORMAT_TEXT_H

// The engine's text format for scenes (".tscn") and other resources
// (".tres"): a header tag, the external resources, the sub-resources, then
// the main resource or the scene's nodes, connections and editable paths.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object.h"
#include "core/set.h"
#include "core/variant_parser.h"

class FileAccess;
class PackedScene;
class SceneState;

// Reads one text file, one external resource, sub-resource or main part per
// poll. The tools and the converter use its header reading too.
class ResourceInteractiveLoaderText : public ResourceInteractiveLoader {
	ZVCLASS(ResourceInteractiveLoaderText, ResourceInteractiveLoader);

public:
	struct ExtResource {
		String path; // resolved
		String type; // the type hint
	};

	// Stands for a referenced resource while a file is converted: an
	// external one carries "res://dummy<N>" as its path (outside the
	// cache), an internal one its id as sub-index.
	class DummyResource : public Resource {
	public:
		void set_dummy_path(const String &p_path) { _set_path_uncached(p_path); }
	};

	// The tables of one conversion.
	struct DummyReadData {
		Map<Ref<Resource>, int> external_indexes;
		Map<int, Ref<Resource>> rev_external_resources;
		Set<Ref<Resource>> resource_set;
		Map<int, Ref<Resource>> dummies_by_id;
	};

private:
	String file_path;
	String resource_path;
	String error_message;
	FileAccess *file = nullptr;
	VariantParser::StreamFile text_stream;
	bool scene_file = false;
	String main_type;
	bool skip_resource_loading = false;
	Map<int, ExtResource> external_by_id;
	int steps_total = 0;
	int steps_done = 0;
	VariantParser::Tag current_tag;
	int line_number = 1;
	VariantParser::ResourceParser reference_parser;
	List<Ref<Resource>> held_resources;
	Error last_error = OK;
	Ref<Resource> main_resource;
	bool mark_translation_remapped = false;

	friend class ResourceFormatLoaderText;

	static Error _parse_ext_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_sub_resources(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	// Prints "<resource_path>:<line> - Parse Error: <error_message>".
	void _report(const char *p_function) const;
	// Sets last_error and the message, reports, and returns the error.
	Error _fail(Error p_error, const String &p_message, const char *p_function);
	// A relative path (no "://") joined to p_base's folder and localized.
	static String _resolve(const String &p_path, const String &p_base);
	// A new resource of a class the file names; null after a report.
	Ref<Resource> _create_resource(const String &p_type);

	Error _binary_externals(FileAccess *p_out, VariantParser::ResourceParser &p_parser, DummyReadData &p_data);
	Error _binary_section(FileAccess *p_out, FileAccess *p_bodies, VariantParser::ResourceParser &p_parser, DummyReadData &p_data, Vector<uint64_t> &r_offsets, Vector<uint64_t> &r_pointers);
	Error _binary_scene(FileAccess *p_out, FileAccess *p_bodies, VariantParser::ResourceParser &p_parser, DummyReadData &p_data, Vector<uint64_t> &r_offsets, Vector<uint64_t> &r_pointers);

	Error _poll_ext_resource();
	Error _poll_sub_resource();
	Error _poll_main_resource();
	Error _poll_nodes();
	// Reads property lines into p_target (may be null) up to the next tag.
	Error _read_properties(Resource *p_target);

	bool _add_node(SceneState *p_state);
	bool _add_connection(SceneState *p_state);
	// Reads the tag after a connection or editable tag with p_parser's
	// references; false ends the scene (at its end with r_done set).
	bool _next_scene_tag(VariantParser::ResourceParser &p_parser, bool &r_done);

public:
	void set_local_path(const String &p_local_path) override;
	Ref<Resource> get_resource() override;
	Error poll() override;
	int get_stage() const override;
	int get_stage_count() const override;
	void set_translation_remapped(bool p_remapped) override;

	// Reads the header (and the first section unless p_skip_first_tag);
	// takes p_file over. The outcome is in last_error.
	void open(FileAccess *p_file, bool p_skip_first_tag = false);
	// The scene of the node section; null on failure with last_error set.
	Ref<PackedScene> _parse_node_tag(VariantParser::ResourceParser &p_parser);
	Error _parse_ext_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	Error _parse_sub_resource(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);

	// The class of the main resource from the header alone; empty when the
	// header is not readable. Takes p_file over.
	String recognize(FileAccess *p_file);

	static Error _parse_ext_resource_dummys(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_sub_resource_dummys(void *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_ext_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	static Error _parse_sub_resource_dummy(DummyReadData *p_data, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &r_line, String &r_err_str);
	// Writes the file read so far (open must have run) as a binary
	// resource file at p_path, through temporary files: on failure p_path
	// is left as it was.
	Error save_as_binary(FileAccess *p_file, const String &p_path);
	// Appends the leading external resources' paths (with "::<type>" when
	// p_add_types). Takes p_file over; the outcome is in last_error.
	void get_dependencies(FileAccess *p_file, List<String> *p_dependencies, bool p_add_types);
	// Rewrites the leading external resources through p_map into
	// "<p_path>.depren", which then replaces p_path in one rename; on any
	// failure p_path stays as it was and no temporary file is left.
	Error rename_dependencies(FileAccess *p_file, const String &p_path, const Map<String, String> &p_map);

	ResourceInteractiveLoaderText();
	~ResourceInteractiveLoaderText();
};

// The loader plug-in for "tscn" and "tres" files.
class ResourceFormatLoaderText : public ResourceFormatLoader {
	// A reader named after p_path (localized), with no file yet.
	static Ref<ResourceInteractiveLoaderText> _prepare_reader(const String &p_path);

public:
	static ResourceFormatLoaderText *singleton;

	// Null when the file can't be opened; otherwise a reader whose header
	// outcome shows in its first poll, and *r_error is OK.
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	// "PackedScene" for "tscn" without opening; the header's class for "tres".
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;

	// A text file as a binary resource file, without loading what it
	// refers to.
	static Error convert_file_to_binary(const String &p_src_path, const String &p_dst_path);
};

// The state of one text save: discovery, identifiers, writing.
class ResourceFormatSaverTextInstance {
	String file_local_path;
	Ref<PackedScene> scene_to_save;
	bool assign_sub_paths = false;
	bool use_relative_paths = false;
	bool bundle_all = false;
	bool omit_editor_props = false;
	FileAccess *out_file = nullptr;
	Set<Ref<Resource>> resource_set;
	List<Ref<Resource>> save_order;
	Map<Ref<Resource>, int> external_ids;
	Map<Ref<Resource>, int> internal_ids;

	static String _write_resources(void *p_self, const Ref<Resource> &p_resource);
	String _write_value(const Variant &p_value);

	void _write_header(const Ref<Resource> &p_resource);
	void _write_externals();
	void _assign_subindices();
	void _write_sections(const String &p_path);
	void _write_properties(const Ref<Resource> &p_resource);
	void _write_nodes();
	void _write_connections_and_editables();

public:
	// Every resource p_value reaches, split into external and inline ones;
	// inline ones come after what they refer to.
	void _find_resources(const Variant &p_value, bool p_main = false);
	// The text that stands for a reference to p_resource inside a value.
	String _write_resource(const Ref<Resource> &p_resource);

	// Writes "<p_path>.tmp" and puts it in place of p_path only when all
	// of it was written: a failed save keeps the previous file.
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
};

// The saver plug-in: "tscn" for packed scenes, "tres" for the rest.
class ResourceFormatSaverText : public ResourceFormatSaver {
public:
	static ResourceFormatSaverText *singleton;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverText();
};

// A property name as written left of " = ": bare when it is printable
// ASCII without "=" or a double quote, else quoted and escaped.
String _valprop(const String &p_name);

#endif // SCENE_FORMAT_TEXT_H
