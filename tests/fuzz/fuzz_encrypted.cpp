// Encrypted files, decrypted with a fixed test key: the bytes are the
// encrypted file.

#include "fuzz_common.h"

#include "core/io/file_access_encrypted.h"
#include "core/os/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/file.enc", p_data, p_size);
	FileAccess *inner = FileAccess::open(path, FileAccess::READ);
	if (!inner) {
		return 0;
	}
	Vector<uint8_t> key;
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key.set(i, uint8_t(i));
	}
	FileAccessEncrypted *f = memnew(FileAccessEncrypted);
	if (f->open_and_parse(inner, key, FileAccessEncrypted::MODE_DECRYPT) != OK) {
		memdelete(inner);
		memdelete(f);
		return 0;
	}
	uint8_t buffer[1024];
	for (int i = 0; i < 256 && f->get_buffer(buffer, sizeof(buffer)) > 0; i++) {
	}
	f->seek(f->get_len() / 2);
	f->get_8();
	memdelete(f);
	return 0;
}
