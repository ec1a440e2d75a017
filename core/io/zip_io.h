#ifndef ZIP_IO_H
#define ZIP_IO_H

// Glue between minizip's unzip half and the engine's files: the I/O table
// that reads an archive through a FileAccess, the engine allocator for
// zlib, and the two operations minizip lacks, unzGetOpaque and
// unzSeekCurrentFile, built over its public calls.

#include "core/ustring.h"

#include <minizip/unzip.h>

class FileAccess;

// zlib's allocation pair over the engine allocator; blocks are zero-filled.
void *zipio_alloc(void *p_opaque, unsigned int p_items, unsigned int p_size);
void zipio_free(void *p_opaque, void *p_address);

// The 64-bit I/O table whose opaque value and stream are p_file, which must
// be open for reading. Write modes are refused and nothing is written.
zlib_filefunc64_def zipio_create_io(FileAccess *p_file);

// Opens the archive read through p_file and remembers p_file for
// unzGetOpaque. Null when minizip cannot read the archive; p_file stays
// the caller's either way.
unzFile zipio_open(const String &p_path, FileAccess *p_file);
// unzClose, which closes (but does not delete) the FileAccess, and forgets
// the association. Returns unzClose's result.
int zipio_close(unzFile p_handle);

// The FileAccess a handle from zipio_open reads through; null for null or
// for a handle opened otherwise.
FileAccess *unzGetOpaque(unzFile p_handle);

// Moves the read position of the open entry to uncompressed byte p_pos.
// UNZ_PARAMERROR without an open entry, UNZ_INTERNALERROR for bzip2 ones.
// A deflated entry answers p_pos (also when the entry ends first); a stored
// one answers 0 and stops at its end, so reads never leave the entry.
// Rewinding reopens the entry; skipping reads forward in 512-byte steps.
int unzSeekCurrentFile(unzFile p_handle, int p_pos);

#endif // ZIP_IO_H
