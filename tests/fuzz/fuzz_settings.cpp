// Project settings files. The first byte picks the text form (even) or
// the binary form (odd); the rest is the file.

#include "fuzz_common.h"

#include "core/os/memory.h"
#include "core/project_settings.h"

namespace {

class FuzzSettings : public ProjectSettings {
public:
	using ProjectSettings::_load_settings_binary;
	using ProjectSettings::_load_settings_text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < 1) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/project", p_data + 1, p_size - 1);
	// A fresh store per input: nothing carries over.
	FuzzSettings *settings = memnew(FuzzSettings);
	if (p_data[0] & 1) {
		settings->_load_settings_binary(path);
	} else {
		settings->_load_settings_text(path);
	}
	memdelete(settings);
	return 0;
}
