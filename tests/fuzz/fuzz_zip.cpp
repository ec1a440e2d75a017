// Zip archives through the pack source: the bytes are a zip archive;
// every entry it lists is then opened and read.

#include "fuzz_common.h"

#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/os/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/game.zip", p_data, p_size);
	PackedData *packs = memnew(PackedData);
	// The pack table deletes its sources, the reader with them.
	packs->add_pack_source(ZipArchive::get_singleton());
	if (packs->add_pack(path) == OK) {
		DirAccessPack dir;
		int budget = 32;
		fuzz_read_listed(&dir, "res://", 0, budget);
	}
	memdelete(packs);
	return 0;
}
