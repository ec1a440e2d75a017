#ifndef PCK_PACKER_H
#define PCK_PACKER_H

#include "core/reference.h"
#include "core/vector.h"

class FileAccess;

// Writes a stand-alone "ZVPC" pack: pck_start, any number of add_file,
// then flush. The table comes first with placeholder offsets, patched in
// place once each file's data is copied in; with an alignment every file,
// the last too, is padded to a multiple of it.
class PCKPacker : public Reference {
	ZVCLASS(PCKPacker, Reference);

	struct File {
		String path;
		String src_path;
		int size = 0;
		// Where the file's offset field lies in the output.
		uint64_t offset_offset = 0;
	};

	FileAccess *file = nullptr;
	int alignment = 0;
	Vector<File> files;

	Error _copy_source(const File &p_file, uint8_t *p_buf);
	void _pad_to(uint64_t p_position);

protected:
	static void _bind_methods();

public:
	// Creates the output and writes the header; ERR_CANT_CREATE when the
	// file cannot be made, ERR_INVALID_PARAMETER for a negative alignment.
	Error pck_start(const String &p_file, int p_alignment);
	// Records the source and its current length; its bytes are read at flush.
	// Sources of 2 GiB or more are refused (the size field is signed 32-bit).
	Error add_file(const String &p_file, const String &p_src);
	// Writes the table and the data and closes the output. A source that
	// cannot be read whole is zero-filled to its recorded size, so the table
	// stays true, and the result is ERR_FILE_CANT_READ.
	Error flush(bool p_verbose = false);

	PCKPacker() {}
	~PCKPacker();
};

#endif // PCK_PACKER_H
