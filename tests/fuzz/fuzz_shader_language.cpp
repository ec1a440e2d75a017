// The shader language over outside shader text. Byte 0 picks the mode the
// completion runs under, bytes 1-2 where the cursor goes; the rest is
// UTF-8 shader text, compiled under every mode, completed, dumped as
// tokens and scanned for its mode word.

#include "fuzz_common.h"

#include "servers/visual/shader_types.h"

namespace {

const int HEADER_SIZE = 3;

ShaderTypes *mode_tables() {
	// Kept for the whole run, as the server registration keeps it.
	static ShaderTypes *types = memnew(ShaderTypes);
	return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < HEADER_SIZE) {
		return 0;
	}
	const ShaderTypes *types = mode_tables();
	const VisualServer::ShaderMode complete_mode = VisualServer::ShaderMode(p_data[0] % VisualServer::SHADER_MAX);
	const int cursor_at = p_data[1] | (p_data[2] << 8);

	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data + HEADER_SIZE), int(p_size - HEADER_SIZE));

	ShaderLanguage sl;
	for (int m = 0; m < VisualServer::SHADER_MAX; m++) {
		const VisualServer::ShaderMode mode = VisualServer::ShaderMode(m);
		sl.compile(code, *types->get_functions(mode), *types->get_modes(mode), *types->get_types());
	}

	const int at = cursor_at % (code.length() + 1);
	const String with_cursor = code.substr(0, at) + String::chr(0xFFFF) + code.substr(at, code.length() - at);
	List<String> options;
	String hint;
	sl.complete(with_cursor, *types->get_functions(complete_mode), *types->get_modes(complete_mode), *types->get_types(), &options, hint);

	sl.token_debug(code);
	ShaderLanguage::get_shader_type(code);
	return 0;
}
