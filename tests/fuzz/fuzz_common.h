#ifndef TESTS_FUZZ_COMMON_H
#define TESTS_FUZZ_COMMON_H

// What every fuzz target shares: the core set-up, made once per process,
// with the error and print output silenced (decoders report every bad
// input, and printing would slow the fuzzer to a crawl), and an in-memory
// file system in the file-system slot so decoders that read a path read
// the input bytes.

#include "core/ustring.h"

#include <cstddef>
#include <cstdint>

// Starts the core once; later calls do nothing.
void fuzz_init();

// Creates the project settings once, as start-up does, for targets whose
// decoders reach them (text values localize resource paths through them);
// fuzz_cleanup deletes them before the core stops.
void fuzz_init_settings();

// Stops the core again (the replay driver calls it at exit, so the leak
// checker sees only what the inputs leaked).
void fuzz_cleanup();

// Registers the bytes as the in-memory file at p_path (replacing what was
// there) and returns p_path.
String fuzz_register_file(const char *p_path, const uint8_t *p_data, size_t p_size);

class DirAccess;

// Opens and reads what the directory lists below p_path, recursing at most
// 8 levels and entering or opening at most r_budget directories and files,
// a bounded amount of each file.
void fuzz_read_listed(DirAccess *p_dir, const String &p_path, int p_depth, int &r_budget);

class Variant;

// For targets that decode a value: where to decode it (made once, freed
// before the core stops), and whether the run's decode succeeded. The
// allocation-failure replay checks that a run with a failed allocation
// either fails or gives what the run without one gave.
Variant &fuzz_result_value();
void fuzz_keep_result(bool p_ok);
// The kept result of the last run, forgotten for the next; false when the
// target keeps none.
bool fuzz_take_result(const Variant *&r_value, bool &r_ok);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size);

#endif // TESTS_FUZZ_COMMON_H
