#ifndef SHADER_GLES3_H
#define SHADER_GLES3_H

// One built-in GLSL program of the renderer, compiled on demand in as many
// versions as its users ask for: a version is a set of conditional defines
// (a 32-bit mask) and, optionally, one piece of material code. Each program
// is a generated subclass (tools/gen/gen_glsl_class.py) that carries its
// GLSL and tables; users set conditionals, bind, then set uniform values.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"

class ShaderGLES3 {
protected:
	struct AttributePair {
		const char *name;
		int index;
	};

	// A negative index counts down from the number of texture units.
	struct TexUnitPair {
		const char *name;
		int index;
	};

	struct UBOPair {
		const char *name;
		int index;
	};

	// conditional -1 captures the output in every version.
	struct Feedback {
		const char *name;
		int conditional;
	};

	union VersionKey {
		struct {
			uint32_t conditional_bits;
			uint32_t code_version;
		};
		uint64_t key;

		bool operator==(const VersionKey &p_other) const { return key == p_other.key; }
		VersionKey() { key = 0; }
	};

	struct VersionKeyHash {
		static uint32_t hash(const VersionKey &p_key) { return hash_one_uint64(p_key.key); }
	};

	struct VersionKeyCompare {
		static bool compare(const VersionKey &p_a, const VersionKey &p_b) { return p_a.key == p_b.key; }
	};

	struct Version {
		uint32_t id = 0;
		uint32_t vertex_id = 0;
		uint32_t fragment_id = 0;
		int32_t *uniform_locations = nullptr;
		Vector<int> material_texture_locations;
		uint32_t built_code_revision = 0;
		bool linked = false;
	};

	struct CustomCode {
		String vertex_code;
		String vertex_globals;
		String fragment_code;
		String fragment_globals;
		String light_code;
		String material_uniforms;
		uint32_t revision = 1;
		Vector<StringName> texture_uniform_names;
		Vector<CharString> code_defines;
	};

	bool uniform_values_dirty = true;
	int uniform_count = 0;
	int texture_unit_count = 0;
	int conditional_count = 0;
	int block_binding_count = 0;
	int feedback_varying_count = 0;
	int vertex_source_line = 0;
	int fragment_source_line = 0;
	int attribute_binding_count = 0;

	Version *version = nullptr;
	HashMap<VersionKey, Version, VersionKeyHash, VersionKeyCompare> version_cache;
	HashMap<uint32_t, CustomCode> custom_code_map;
	uint32_t next_custom_code_id = 1;
	VersionKey conditional_version;
	VersionKey requested_version;

	const char **conditional_define_table = nullptr;
	const char **uniform_name_table = nullptr;
	const AttributePair *attribute_bindings = nullptr;
	const TexUnitPair *texture_unit_bindings = nullptr;
	const UBOPair *block_bindings = nullptr;
	const Feedback *feedback_varyings = nullptr;
	const char *vertex_source = nullptr;
	const char *fragment_source = nullptr;

	CharString fragment_pieces[5];
	CharString vertex_pieces[4];
	Vector<CharString> shader_defines;
	int material_texture_base = 0;
	int texture_unit_limit = 0;

	Map<int, Variant> uniform_default_values;
	Map<int, CameraMatrix> uniform_camera_values;

	static ShaderGLES3 *active;

	void setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count,
			const AttributePair *p_attributes, int p_attribute_count, const TexUnitPair *p_texture_units, int p_texture_unit_count,
			const UBOPair *p_uniform_blocks, int p_uniform_block_count, const Feedback *p_feedbacks, int p_feedback_count,
			const char *p_vertex_source, const char *p_fragment_source, int p_vertex_source_line, int p_fragment_source_line);

	void _set_conditional(int p_which, bool p_value);
	int _get_uniform(int p_which) const;

	// The version for conditional_version, built when needed; null when it
	// can't be built or an earlier build of the same code failed.
	Version *get_current_version();

	// The texts every stage of a version starts with, up to its last define.
	void _assemble_head(const VersionKey &p_key, const CustomCode *p_code, Vector<const char *> &r_list) const;

	// Uploads used by the generated set_uniform overloads.
	static void _upload_uniform(int p_location, int32_t p_value);
	static void _upload_uniform(int p_location, uint32_t p_value);
	static void _upload_uniform(int p_location, float p_value);
	static void _upload_uniform(int p_location, const Vector2 &p_value);
	static void _upload_uniform(int p_location, const Vector3 &p_value);
	static void _upload_uniform(int p_location, const Color &p_value);
	static void _upload_uniform(int p_location, const Transform2D &p_value);
	static void _upload_uniform(int p_location, const Transform &p_value);
	static void _upload_uniform(int p_location, const CameraMatrix &p_value);

private:
	Version &_new_version(const VersionKey &p_key);
	Version *_build_version(Version &p_version, const VersionKey &p_key, const CustomCode *p_code);
	void _declare_feedback(Version &p_version, const VersionKey &p_key);
	bool _compile_stage(Version &p_version, bool p_fragment, const Vector<const char *> &p_list);
	Version *_link(Version &p_version, const Vector<const char *> &p_list);
	void _after_link(Version &p_version, const CustomCode *p_code);
	void _display_error_with_code(const String &p_error, const Vector<const char *> &p_list);
	static void _delete_version(Version &p_version);

public:
	virtual String get_shader_name() const = 0;
	virtual void init() = 0;

	static ShaderGLES3 *get_active() { return active; }

	// Makes the requested version current, compiling it when needed. False
	// when nothing had to change, or when the version can't be built.
	bool bind();
	void unbind();
	void bind_uniforms();

	int get_uniform_location(int p_index) const;
	int get_uniform_location(const String &p_name) const;
	void _set_uniform_variant(int p_location, const Variant &p_value);

	// Material code: ids start at 1, 0 is none.
	void set_custom_shader(uint32_t p_code_id) { requested_version.code_version = p_code_id; }
	uint32_t create_custom_shader();
	void set_custom_shader_code(uint32_t p_code_id, const String &p_vertex_code, const String &p_vertex_globals, const String &p_fragment_code,
			const String &p_light_code, const String &p_fragment_globals, const String &p_material_uniforms,
			const Vector<StringName> &p_texture_uniform_names, const Vector<CharString> &p_code_defines);
	// Also deletes the versions built with this code.
	void free_custom_shader(uint32_t p_code_id);

	void set_base_material_tex_index(int p_idx) { material_texture_base = p_idx; }
	void add_custom_define(const String &p_define) { shader_defines.push_back(p_define.utf8()); }

	void clear_caches();
	// Releases the GL objects at shutdown; the cache keeps its entries.
	void finish();

	ShaderGLES3() {}
	virtual ~ShaderGLES3();
	ShaderGLES3(const ShaderGLES3 &) = delete;
	ShaderGLES3 &operator=(const ShaderGLES3 &) = delete;
};

#endif // SHADER_GLES3_H
