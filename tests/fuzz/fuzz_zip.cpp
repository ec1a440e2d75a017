// Zip archives through the pack source: the bytes are a zip archive;
// every entry it lists is then opened and read.

#include "fuzz_common.h"

#include "core/io/file_access_pack.h"
#include "core/io/file_access_zip.h"
#include "core/os/memory.h"

namespace {

// Opens and reads whatever the loaded packs list, a bounded amount of it.
void read_listed(DirAccess *p_dir, const String &p_path, int p_depth, int &r_budget) {
	if (p_depth > 8 || p_dir->change_dir(p_path) != OK) {
		return;
	}
	Vector<String> names;
	Vector<bool> dirs;
	p_dir->list_dir_begin();
	bool is_dir = false;
	for (String n = p_dir->get_next(&is_dir); n != "" && names.size() < 32; n = p_dir->get_next(&is_dir)) {
		names.push_back(n);
		dirs.push_back(is_dir);
	}
	p_dir->list_dir_end();
	for (int i = 0; i < names.size() && r_budget > 0; i++) {
		if (names[i] == "." || names[i] == "..") {
			continue;
		}
		String child = p_path.plus_file(names[i]);
		if (dirs[i]) {
			read_listed(p_dir, child, p_depth + 1, r_budget);
			continue;
		}
		r_budget--;
		FileAccess *f = FileAccess::open(child, FileAccess::READ);
		if (!f) {
			continue;
		}
		uint8_t buffer[256];
		for (int j = 0; j < 64 && f->get_buffer(buffer, sizeof(buffer)) > 0; j++) {
		}
		f->seek_end(0);
		f->seek(0);
		f->get_8();
		memdelete(f);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/game.zip", p_data, p_size);
	PackedData *packs = memnew(PackedData);
	// The pack table deletes its sources, the reader with them.
	packs->add_pack_source(ZipArchive::get_singleton());
	if (packs->add_pack(path) == OK) {
		DirAccessPack dir;
		int budget = 16;
		read_listed(&dir, "res://", 0, budget);
	}
	memdelete(packs);
	return 0;
}
