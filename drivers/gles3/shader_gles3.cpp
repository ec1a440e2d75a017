#include "drivers/gles3/shader_gles3.h"

#include "core/print_string.h"

#include <cstring>

#include <epoxy/gl.h>

ShaderGLES3 *ShaderGLES3::active = nullptr;

// --- Set-up ---

// Cuts p_source at the markers in turn, each searched after the previous
// one; a missing marker leaves the rest in the current piece.
static void _cut_at_markers(const char *p_source, const char *const *p_markers, int p_marker_count, CharString *r_pieces) {
	String rest = String(p_source ? p_source : "");
	int piece = 0;
	for (int i = 0; i < p_marker_count; i++) {
		int pos = rest.find(p_markers[i]);
		if (pos == -1) {
			break;
		}
		r_pieces[piece++] = rest.substr(0, pos).ascii();
		int after = pos + String(p_markers[i]).length();
		rest = rest.substr(after, rest.length() - after);
	}
	r_pieces[piece++] = rest.ascii();
	for (; piece <= p_marker_count; piece++) {
		r_pieces[piece] = CharString();
	}
}

void ShaderGLES3::setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count,
		const AttributePair *p_attributes, int p_attribute_count, const TexUnitPair *p_texture_units, int p_texture_unit_count,
		const UBOPair *p_uniform_blocks, int p_uniform_block_count, const Feedback *p_feedbacks, int p_feedback_count,
		const char *p_vertex_source, const char *p_fragment_source, int p_vertex_source_line, int p_fragment_source_line) {
	ERR_FAIL_COND(version);
	DEV_ASSERT(p_conditional_count <= 32);
	conditional_define_table = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_name_table = p_uniform_names;
	uniform_count = p_uniform_count;
	attribute_bindings = p_attributes;
	attribute_binding_count = p_attribute_count;
	texture_unit_bindings = p_texture_units;
	texture_unit_count = p_texture_unit_count;
	block_bindings = p_uniform_blocks;
	block_binding_count = p_uniform_block_count;
	feedback_varyings = p_feedbacks;
	feedback_varying_count = p_feedback_count;
	vertex_source = p_vertex_source;
	fragment_source = p_fragment_source;
	vertex_source_line = p_vertex_source_line;
	fragment_source_line = p_fragment_source_line;
	conditional_version = VersionKey();
	requested_version = VersionKey();

	static const char *vertex_markers[] = { "\nMATERIAL_UNIFORMS", "\nVERTEX_SHADER_GLOBALS", "\nVERTEX_SHADER_CODE" };
	static const char *fragment_markers[] = { "\nMATERIAL_UNIFORMS", "\nFRAGMENT_SHADER_GLOBALS", "\nLIGHT_SHADER_CODE", "\nFRAGMENT_SHADER_CODE" };
	_cut_at_markers(vertex_source, vertex_markers, 3, vertex_pieces);
	_cut_at_markers(fragment_source, fragment_markers, 4, fragment_pieces);

	GLint units = 0;
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
	texture_unit_limit = units;
}

void ShaderGLES3::_set_conditional(int p_which, bool p_value) {
	ERR_FAIL_INDEX(p_which, conditional_count);
	if (p_value) {
		requested_version.conditional_bits |= (1u << p_which);
	} else {
		requested_version.conditional_bits &= ~(1u << p_which);
	}
}

// --- Binding ---

bool ShaderGLES3::bind() {
	if (active == this && version && requested_version == conditional_version) {
		return false;
	}
	conditional_version = requested_version;
	version = get_current_version();
	ERR_FAIL_COND_V(!version, false);
	glUseProgram(version->id);
	uniform_values_dirty = true;
	active = this;
	return true;
}

void ShaderGLES3::unbind() {
	version = nullptr;
	glUseProgram(0);
	active = nullptr;
	uniform_values_dirty = true;
}

// --- Building versions ---

void ShaderGLES3::_assemble_head(const VersionKey &p_key, const CustomCode *p_code, Vector<const char *> &r_list) const {
	r_list.push_back("#version 330\n");
	r_list.push_back("#define GLES_OVER_GL\n");
	for (int i = 0; i < shader_defines.size(); i++) {
		r_list.push_back(shader_defines[i].get_data());
	}
	for (int j = 0; j < conditional_count; j++) {
		bool on = (p_key.conditional_bits & (1u << j)) != 0;
		r_list.push_back(on ? conditional_define_table[j] : "");
	}
	if (p_code) {
		for (int i = 0; i < p_code->code_defines.size(); i++) {
			r_list.push_back(p_code->code_defines[i].get_data());
		}
	}
}

ShaderGLES3::Version *ShaderGLES3::get_current_version() {
	const VersionKey key = conditional_version;
	Version *found = version_cache.getptr(key);
	if (found) {
		if (key.code_version == 0) {
			// A failed build is not retried: the same sources fail again.
			return found->linked ? found : nullptr;
		}
		const CustomCode *cc = custom_code_map.getptr(key.code_version);
		if (!cc) {
			Version *_v = found;
			ERR_FAIL_COND_V(!cc, _v);
		}
		if (found->built_code_revision == cc->revision) {
			return found->linked ? found : nullptr;
		}
	}

	Version &v = found ? *found : _new_version(key);
	if (v.linked) {
		glDeleteShader(v.vertex_id);
		glDeleteShader(v.fragment_id);
		glDeleteProgram(v.id);
		v.id = 0;
	}
	v.linked = false;

	const CustomCode *cc = nullptr;
	if (key.code_version > 0) {
		ERR_FAIL_COND_V(!custom_code_map.has(conditional_version.code_version), NULL);
		cc = custom_code_map.getptr(key.code_version);
		v.built_code_revision = cc->revision;
	}
	v.id = glCreateProgram();
	ERR_FAIL_COND_V(v.id == 0, NULL);
	return _build_version(v, key, cc);
}

ShaderGLES3::Version &ShaderGLES3::_new_version(const VersionKey &p_key) {
	Version &v = version_cache.set(p_key, Version())->value();
	if (uniform_count > 0) {
		v.uniform_locations = memnew_arr(int32_t, uniform_count);
		for (int i = 0; i < uniform_count; i++) {
			v.uniform_locations[i] = -1;
		}
	}
	return v;
}

// Appends the stage's pieces with the custom code between them; p_inserts
// holds one text less than there are pieces.
static void _append_stage(Vector<const char *> &r_list, const CharString *p_pieces, int p_piece_count, const CharString *const *p_inserts) {
	r_list.push_back("precision highp float;\n");
	r_list.push_back("precision highp int;\n");
	for (int i = 0; i < p_piece_count; i++) {
		r_list.push_back(p_pieces[i].get_data());
		if (p_inserts && i < p_piece_count - 1) {
			r_list.push_back(p_inserts[i]->get_data());
		}
	}
}

ShaderGLES3::Version *ShaderGLES3::_build_version(Version &v, const VersionKey &p_key, const CustomCode *p_code) {
	Vector<const char *> list;
	_assemble_head(p_key, p_code, list);
	const int head_size = list.size();

	// The ASCII forms of the custom code must outlive the compile calls.
	CharString uniforms, vertex_globals, vertex_code, fragment_globals, light_code, fragment_code;
	if (p_code) {
		uniforms = p_code->material_uniforms.ascii();
		vertex_globals = p_code->vertex_globals.ascii();
		vertex_code = p_code->vertex_code.ascii();
		fragment_globals = p_code->fragment_globals.ascii();
		light_code = p_code->light_code.ascii();
		fragment_code = p_code->fragment_code.ascii();
	}
	const CharString *vertex_inserts[] = { &uniforms, &vertex_globals, &vertex_code };
	const CharString *fragment_inserts[] = { &uniforms, &fragment_globals, &light_code, &fragment_code };

	_append_stage(list, vertex_pieces, 4, p_code ? vertex_inserts : nullptr);
	if (!_compile_stage(v, false, list)) {
		ERR_FAIL_V(NULL);
	}
	list.resize(head_size);
	_append_stage(list, fragment_pieces, 5, p_code ? fragment_inserts : nullptr);
	if (!_compile_stage(v, true, list)) {
		ERR_FAIL_V(NULL);
	}

	glAttachShader(v.id, v.fragment_id);
	glAttachShader(v.id, v.vertex_id);
	for (int i = 0; i < attribute_binding_count; i++) {
		glBindAttribLocation(v.id, attribute_bindings[i].index, attribute_bindings[i].name);
	}
	_declare_feedback(v, p_key);
	if (!_link(v, list)) {
		return nullptr;
	}
	_after_link(v, p_code);
	glUseProgram(0);
	v.linked = true;
	return &v;
}

void ShaderGLES3::_declare_feedback(Version &v, const VersionKey &p_key) {
	if (!feedback_varying_count) {
		return;
	}
	Vector<const char *> names;
	for (int i = 0; i < feedback_varying_count; i++) {
		int c = feedback_varyings[i].conditional;
		if (c == -1 || (c >= 0 && c < 32 && (p_key.conditional_bits & (1u << c)))) {
			names.push_back(feedback_varyings[i].name);
		}
	}
	if (names.size()) {
		glTransformFeedbackVaryings(v.id, names.size(), names.ptr(), GL_INTERLEAVED_ATTRIBS);
	}
}

// Compiles one stage into the version; on failure the version's GL objects
// are deleted and its id is 0.
bool ShaderGLES3::_compile_stage(Version &p_version, bool p_fragment, const Vector<const char *> &p_list) {
	GLuint shader = glCreateShader(p_fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
	if (p_fragment) {
		p_version.fragment_id = shader;
	} else {
		p_version.vertex_id = shader;
	}
	glShaderSource(shader, p_list.size(), p_list.ptr(), nullptr);
	glCompileShader(shader);
	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status == GL_TRUE) {
		return true;
	}

	GLsizei iloglen = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &iloglen);
	if (iloglen < 0) {
		ERR_PRINT(p_fragment ? "Fragment shader compilation failed with empty log" : "Vertex shader compilation failed with empty log");
	} else {
		if (iloglen == 0) {
			iloglen = 4096;
		}
		Vector<char> ilogmem;
		ilogmem.resize(iloglen + 1);
		memset(ilogmem.ptrw(), 0, iloglen + 1);
		glGetShaderInfoLog(shader, iloglen, nullptr, ilogmem.ptrw());
		String err_string = get_shader_name() + (p_fragment ? ": Fragment Program Compilation Failed:\n" : ": Vertex Program Compilation Failed:\n");
		err_string += ilogmem.ptr();
		_display_error_with_code(err_string, p_list);
		if (p_fragment) {
			ERR_PRINT(err_string);
		}
	}
	if (p_fragment) {
		glDeleteShader(p_version.fragment_id);
	}
	glDeleteShader(p_version.vertex_id);
	glDeleteProgram(p_version.id);
	p_version.vertex_id = 0;
	p_version.fragment_id = 0;
	p_version.id = 0;
	return false;
}

ShaderGLES3::Version *ShaderGLES3::_link(Version &v, const Vector<const char *> &p_list) {
	glLinkProgram(v.id);
	GLint status = 0;
	glGetProgramiv(v.id, GL_LINK_STATUS, &status);
	if (status == GL_TRUE) {
		return &v;
	}
	GLsizei iloglen = 0;
	glGetProgramiv(v.id, GL_INFO_LOG_LENGTH, &iloglen);
	if (iloglen >= 0) {
		if (iloglen == 0) {
			iloglen = 4096;
		}
		Vector<char> ilogmem;
		ilogmem.resize(iloglen + 1);
		memset(ilogmem.ptrw(), 0, iloglen + 1);
		glGetProgramInfoLog(v.id, iloglen, nullptr, ilogmem.ptrw());
		String err_string = get_shader_name() + ": Program LINK FAILED:\n" + ilogmem.ptr();
		_display_error_with_code(err_string, p_list);
		ERR_PRINT(err_string);
	}
	glDeleteShader(v.fragment_id);
	glDeleteShader(v.vertex_id);
	glDeleteProgram(v.id);
	v.fragment_id = 0;
	v.vertex_id = 0;
	v.id = 0;
	ERR_FAIL_COND_V(iloglen <= 0, NULL);
	ERR_FAIL_V(NULL);
}

void ShaderGLES3::_after_link(Version &v, const CustomCode *p_code) {
	glUseProgram(v.id);
	for (int j = 0; j < uniform_count; j++) {
		v.uniform_locations[j] = glGetUniformLocation(v.id, uniform_name_table[j]);
	}
	for (int i = 0; i < texture_unit_count; i++) {
		GLint loc = glGetUniformLocation(v.id, texture_unit_bindings[i].name);
		if (loc < 0) {
			continue;
		}
		int unit = texture_unit_bindings[i].index;
		glUniform1i(loc, unit < 0 ? texture_unit_limit + unit : unit);
	}
	for (int i = 0; i < block_binding_count; i++) {
		GLuint index = glGetUniformBlockIndex(v.id, block_bindings[i].name);
		if (index != GL_INVALID_INDEX) {
			glUniformBlockBinding(v.id, index, block_bindings[i].index);
		}
	}
	if (p_code) {
		v.material_texture_locations.resize(p_code->texture_uniform_names.size());
		for (int i = 0; i < p_code->texture_uniform_names.size(); i++) {
			CharString name = String(p_code->texture_uniform_names[i]).ascii();
			int loc = glGetUniformLocation(v.id, name.get_data());
			v.material_texture_locations.set(i, loc);
			glUniform1i(loc, i + material_texture_base);
		}
	}
}

void ShaderGLES3::_display_error_with_code(const String &p_error, const Vector<const char *> &p_list) {
	String text;
	for (int i = 0; i < p_list.size(); i++) {
		text += String(p_list[i]);
	}
	Vector<String> lines = text.split("\n");
	for (int i = 0; i < lines.size(); i++) {
		print_line(itos(i + 1) + ": " + lines[i]);
	}
	ERR_PRINT(p_error);
}

// --- Uniforms ---

int ShaderGLES3::_get_uniform(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, uniform_count, -1);
	ERR_FAIL_COND_V(!version, -1);
	return version->uniform_locations[p_which];
}

int ShaderGLES3::get_uniform_location(int p_index) const {
	ERR_FAIL_COND_V(!version, -1);
	return version->uniform_locations[p_index];
}

int ShaderGLES3::get_uniform_location(const String &p_name) const {
	ERR_FAIL_COND_V(!version, -1);
	return glGetUniformLocation(version->id, p_name.ascii().get_data());
}

void ShaderGLES3::bind_uniforms() {
	if (!uniform_values_dirty || !version) {
		return;
	}
	for (const Map<int, Variant>::Element *E = uniform_default_values.front(); E; E = E->next()) {
		if (E->key() >= 0 && E->key() < uniform_count) {
			_set_uniform_variant(version->uniform_locations[E->key()], E->get());
		}
	}
	for (const Map<int, CameraMatrix>::Element *E = uniform_camera_values.front(); E; E = E->next()) {
		if (E->key() >= 0 && E->key() < uniform_count && version->uniform_locations[E->key()] >= 0) {
			_upload_uniform(version->uniform_locations[E->key()], E->get());
		}
	}
	uniform_values_dirty = false;
}

void ShaderGLES3::_set_uniform_variant(int p_location, const Variant &p_value) {
	if (p_location < 0) {
		return;
	}
	switch (p_value.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
			glUniform1i(p_location, p_value);
			return;
		case Variant::REAL:
			glUniform1f(p_location, p_value);
			return;
		case Variant::VECTOR2:
			_upload_uniform(p_location, Vector2(p_value));
			return;
		case Variant::VECTOR3:
			_upload_uniform(p_location, Vector3(p_value));
			return;
		case Variant::TRANSFORM2D:
			_upload_uniform(p_location, Transform2D(p_value));
			return;
		case Variant::PLANE: {
			Plane p = p_value;
			glUniform4f(p_location, p.normal.x, p.normal.y, p.normal.z, p.d);
			return;
		}
		case Variant::QUAT: {
			Quat q = p_value;
			glUniform4f(p_location, q.x, q.y, q.z, q.w);
			return;
		}
		case Variant::BASIS:
			_upload_uniform(p_location, Transform(Basis(p_value), Vector3()));
			return;
		case Variant::TRANSFORM:
			_upload_uniform(p_location, Transform(p_value));
			return;
		case Variant::COLOR:
			_upload_uniform(p_location, Color(p_value));
			return;
		default:
			ERR_FAIL();
	}
}

void ShaderGLES3::_upload_uniform(int p_location, int32_t p_value) {
	glUniform1i(p_location, p_value);
}

void ShaderGLES3::_upload_uniform(int p_location, uint32_t p_value) {
	glUniform1ui(p_location, p_value);
}

void ShaderGLES3::_upload_uniform(int p_location, float p_value) {
	glUniform1f(p_location, p_value);
}

void ShaderGLES3::_upload_uniform(int p_location, const Vector2 &p_value) {
	glUniform2f(p_location, p_value.x, p_value.y);
}

void ShaderGLES3::_upload_uniform(int p_location, const Vector3 &p_value) {
	glUniform3f(p_location, p_value.x, p_value.y, p_value.z);
}

void ShaderGLES3::_upload_uniform(int p_location, const Color &p_value) {
	glUniform4f(p_location, p_value.r, p_value.g, p_value.b, p_value.a);
}

void ShaderGLES3::_upload_uniform(int p_location, const Transform2D &p_value) {
	const Transform2D &t = p_value;
	const GLfloat matrix[16] = {
		t.x.x, t.x.y, 0, 0,
		t.y.x, t.y.y, 0, 0,
		0, 0, 1, 0,
		t.origin.x, t.origin.y, 0, 1
	};
	glUniformMatrix4fv(p_location, 1, GL_FALSE, matrix);
}

void ShaderGLES3::_upload_uniform(int p_location, const Transform &p_value) {
	const Basis &b = p_value.basis;
	const Vector3 &o = p_value.origin;
	const GLfloat matrix[16] = {
		b.rows[0].x, b.rows[1].x, b.rows[2].x, 0,
		b.rows[0].y, b.rows[1].y, b.rows[2].y, 0,
		b.rows[0].z, b.rows[1].z, b.rows[2].z, 0,
		o.x, o.y, o.z, 1
	};
	glUniformMatrix4fv(p_location, 1, GL_FALSE, matrix);
}

void ShaderGLES3::_upload_uniform(int p_location, const CameraMatrix &p_value) {
	glUniformMatrix4fv(p_location, 1, GL_FALSE, &p_value.columns[0][0]);
}

// --- Custom code ---

uint32_t ShaderGLES3::create_custom_shader() {
	custom_code_map.set(next_custom_code_id, CustomCode());
	return next_custom_code_id++;
}

void ShaderGLES3::set_custom_shader_code(uint32_t p_code_id, const String &p_vertex_code, const String &p_vertex_globals, const String &p_fragment_code,
		const String &p_light_code, const String &p_fragment_globals, const String &p_material_uniforms,
		const Vector<StringName> &p_texture_uniform_names, const Vector<CharString> &p_code_defines) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	CustomCode *cc = custom_code_map.getptr(p_code_id);
	cc->vertex_code = p_vertex_code;
	cc->vertex_globals = p_vertex_globals;
	cc->fragment_code = p_fragment_code;
	cc->light_code = p_light_code;
	cc->fragment_globals = p_fragment_globals;
	cc->material_uniforms = p_material_uniforms;
	cc->texture_uniform_names = p_texture_uniform_names;
	cc->code_defines = p_code_defines;
	cc->revision++;
}

void ShaderGLES3::free_custom_shader(uint32_t p_code_id) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	if (conditional_version.code_version == p_code_id) {
		conditional_version.code_version = 0;
	}
	// Without this, every freed material would keep its programs alive.
	Vector<VersionKey> doomed;
	for (const VersionKey *k = version_cache.next(nullptr); k; k = version_cache.next(k)) {
		if (k->code_version == p_code_id) {
			doomed.push_back(*k);
		}
	}
	for (int i = 0; i < doomed.size(); i++) {
		Version *v = version_cache.getptr(doomed[i]);
		if (v == version) {
			version = nullptr;
			if (active == this) {
				glUseProgram(0);
				active = nullptr;
			}
		}
		_delete_version(*v);
		version_cache.erase(doomed[i]);
	}
	custom_code_map.erase(p_code_id);
}

// --- Release ---

void ShaderGLES3::_delete_version(Version &v) {
	if (v.id || v.vertex_id || v.fragment_id) {
		glDeleteShader(v.vertex_id);
		glDeleteShader(v.fragment_id);
		glDeleteProgram(v.id);
	}
	v.id = 0;
	v.vertex_id = 0;
	v.fragment_id = 0;
	v.linked = false;
	if (v.uniform_locations) {
		memdelete_arr(v.uniform_locations);
		v.uniform_locations = nullptr;
	}
}

void ShaderGLES3::clear_caches() {
	for (const VersionKey *k = version_cache.next(nullptr); k; k = version_cache.next(k)) {
		_delete_version(*version_cache.getptr(*k));
	}
	version_cache.clear();
	custom_code_map.clear();
	version = nullptr;
	if (active == this) {
		active = nullptr;
	}
	next_custom_code_id = 1;
	uniform_values_dirty = true;
}

void ShaderGLES3::finish() {
	for (const VersionKey *k = version_cache.next(nullptr); k; k = version_cache.next(k)) {
		_delete_version(*version_cache.getptr(*k));
	}
	version = nullptr;
	if (active == this) {
		active = nullptr;
	}
}

ShaderGLES3::~ShaderGLES3() {
	finish();
}
