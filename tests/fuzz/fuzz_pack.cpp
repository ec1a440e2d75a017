// Pack file tables: the bytes are a pack file (stand-alone or appended to
// a host); every packed file it lists is then opened and read.

#include "fuzz_common.h"

#include "core/io/file_access_pack.h"
#include "core/os/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/game.pck", p_data, p_size);
	PackedData *packs = memnew(PackedData);
	if (!packs) {
		return 0;
	}
	if (packs->add_pack(path) == OK) {
		DirAccessPack dir;
		int budget = 32;
		fuzz_read_listed(&dir, "res://", 0, budget);
	}
	memdelete(packs);
	return 0;
}
