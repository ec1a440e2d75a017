#ifndef TESTS_UNIX_FILE_CLASSES_H
#define TESTS_UNIX_FILE_CLASSES_H

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

// The POSIX file and directory classes in every factory slot for one scope,
// so tests work on real files; the slots get their earlier classes back after.
class ScopedUnixFileClasses {
	FileAccess::CreateFunc saved_files[FileAccess::ACCESS_MAX];
	DirAccess::CreateFunc saved_dirs[DirAccess::ACCESS_MAX];

public:
	ScopedUnixFileClasses() {
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			saved_files[i] = FileAccess::create_func[i];
			FileAccess::make_default<FileAccessUnix>(FileAccess::AccessType(i));
		}
		for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
			saved_dirs[i] = DirAccess::create_func[i];
			DirAccess::make_default<DirAccessUnix>(DirAccess::AccessType(i));
		}
	}
	~ScopedUnixFileClasses() {
		for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
			FileAccess::create_func[i] = saved_files[i];
		}
		for (int i = 0; i < DirAccess::ACCESS_MAX; i++) {
			DirAccess::create_func[i] = saved_dirs[i];
		}
	}
	ScopedUnixFileClasses(const ScopedUnixFileClasses &) = delete;
	ScopedUnixFileClasses &operator=(const ScopedUnixFileClasses &) = delete;
};

#endif // TESTS_UNIX_FILE_CLASSES_H
