// ZVScript classes: the first byte chooses source text (compiled through
// reload, with no path) or a compiled token buffer (load_byte_code of an
// in-memory file). Only compiled, never run: a loop in the input would
// hang. Every function of a compiled script, inner classes included, must
// pass the bytecode verifier. No loader is registered, so extending a
// file takes its error path.

#include "fuzz_common.h"

#include "modules/zvscript/bytecode_verifier.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/project_settings.h"
#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_function.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void verify_script(const ZVScript *p_script) {
	for (const Map<StringName, ZVScriptFunction *>::Element *E = p_script->member_functions.front(); E; E = E->next()) {
		std::vector<std::string> problems = verify_bytecode(*E->get());
		if (!problems.empty()) {
			fprintf(stderr, "function %s: %s\n", String(E->key()).utf8().get_data(), problems[0].c_str());
			abort();
		}
	}
	for (const Map<StringName, Ref<ZVScript>>::Element *E = p_script->subclasses.front(); E; E = E->next()) {
		verify_script(E->get().ptr());
	}
}

void init_language() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	fuzz_init_settings();
	ClassDB::register_virtual_class<ZVScriptNativeClass>();
	ClassDB::register_class<ZVScript>();
	ClassDB::register_virtual_class<ZVScriptFunctionState>();
	// Both live for the whole run, as they do in the program.
	memnew(Engine);
	ZVScriptLanguage *language = memnew(ZVScriptLanguage);
	language->init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	init_language();
	if (p_size == 0) {
		return 0;
	}

	Ref<ZVScript> script;
	script.instance();
	Error err;
	if (p_data[0] & 1) {
		String path = fuzz_register_file("/fuzz/script.zvc", p_data + 1, p_size - 1);
		err = script->load_byte_code(path);
	} else {
		String code;
		code.parse_utf8(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));
		script->set_source_code(code);
		err = script->reload();
	}

	// A template ("%BASE%" in the text) is accepted without compiling.
	bool is_template = !(p_data[0] & 1) && script->get_source_code().find("%BASE%") != -1;
	if (err == OK && !is_template) {
		if (!script->valid) {
			fprintf(stderr, "compiled without becoming valid\n");
			abort();
		}
		verify_script(script.ptr());
	} else if (script->valid) {
		fprintf(stderr, "failed (%d) yet valid\n", int(err));
		abort();
	}
	return 0;
}
