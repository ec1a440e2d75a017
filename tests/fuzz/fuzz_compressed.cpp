// Compressed files: the bytes are a compressed file (its header names the
// mode, so every mode is reached); it is opened, read through, and read
// again after seeks across blocks.

#include "fuzz_common.h"

#include "core/io/file_access_compressed.h"
#include "core/os/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/file.cmp", p_data, p_size);
	FileAccessCompressed *f = memnew(FileAccessCompressed);
	f->configure("ZCMP", Compression::MODE_ZSTD, 4096);
	if (f->_open(path, FileAccess::READ) == OK) {
		uint8_t buffer[1024];
		// Bounded: a header may claim far more than the input holds.
		for (int i = 0; i < 256 && f->get_buffer(buffer, sizeof(buffer)) > 0; i++) {
		}
		uint64_t length = f->get_len();
		f->seek(length / 2);
		f->get_8();
		f->seek_end(-1);
		f->get_8();
		f->seek(0);
		f->get_buffer(buffer, sizeof(buffer));
	}
	memdelete(f);
	return 0;
}
