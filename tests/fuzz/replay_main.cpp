// Runs a fuzz target over every file of the folders or files named on the
// command line, so the regression inputs replay with the normal test build
// (under its sanitizers). A crash or sanitizer report ends the run; the
// input's name is printed first so the failing file is known.
//
// With --fail-allocations each input is run once more for every allocation
// it makes, with that allocation failing, so the decoders' out-of-memory
// paths run too (sampled evenly when an input makes very many;
// --failures-per-input=N sets how many at most, 300 by default).

#include "fuzz_common.h"

#include "core/os/memory.h"
#include "core/variant_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// GCC names AddressSanitizer builds one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define REPLAY_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REPLAY_LEAK_CHECKS 1
#endif
#endif
#ifdef REPLAY_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace {

void collect(const fs::path &p_path, std::vector<fs::path> &r_files) {
	if (fs::is_directory(p_path)) {
		for (const fs::directory_entry &entry : fs::recursive_directory_iterator(p_path)) {
			if (entry.is_regular_file()) {
				r_files.push_back(entry.path());
			}
		}
		return;
	}
	r_files.push_back(p_path);
}

// Failing runs per input at most, so the ASan build replays a corpus in
// seconds rather than minutes.
uint64_t failures_per_input = 300;

std::vector<uint64_t> pick_failures(uint64_t p_allocations) {
	std::vector<uint64_t> picked;
	if (p_allocations <= failures_per_input) {
		for (uint64_t i = 1; i <= p_allocations; i++) {
			picked.push_back(i);
		}
		return picked;
	}
	// An even spread that always keeps the first and the last allocation.
	if (failures_per_input == 1) {
		picked.push_back(1);
		return picked;
	}
	for (uint64_t k = 0; k < failures_per_input; k++) {
		picked.push_back(1 + k * (p_allocations - 1) / (failures_per_input - 1));
	}
	return picked;
}

// Blocks no longer reachable, reported by the leak checker (ASan builds;
// elsewhere the check at exit is all there is).
bool leaked() {
#ifdef REPLAY_LEAK_CHECKS
	return __lsan_do_recoverable_leak_check() != 0;
#else
	return false;
#endif
}

// The kept result of the last run as text ("failed" when the decode
// failed); empty when the target keeps none. Written with nothing failing.
std::string result_text() {
	const Variant *value = nullptr;
	bool ok = false;
	if (!fuzz_take_result(value, ok)) {
		return std::string();
	}
	if (!ok) {
		return "failed";
	}
	String text;
	VariantWriter::write_to_string(*value, text);
	return "ok " + std::string(text.utf8().get_data());
}

// One run with allocation p_index failing; false when it decodes a value
// other than p_expected.
bool run_failing(const fs::path &p_file, const std::vector<uint8_t> &p_bytes, uint64_t p_index, uint64_t p_allocations, const std::string &p_expected) {
	Memory::begin_allocation_failure(p_index);
	LLVMFuzzerTestOneInput(p_bytes.data(), p_bytes.size());
	Memory::end_allocation_failure();
	const std::string got = result_text();
	if (got != "" && got != "failed" && got != p_expected) {
		fprintf(stderr, "%s: failing allocation %llu of %llu gives a different value:\n  %s\ninstead of\n  %s\n",
				p_file.c_str(), (unsigned long long)p_index, (unsigned long long)p_allocations, got.c_str(), p_expected.c_str());
		return false;
	}
	return true;
}

// Runs the input as is, then once per picked allocation with it failing,
// checking that a run whose decode succeeds gives the value of the run
// without a failure. The leak check, which costs more than most runs, comes
// once per input; only after a leak are the runs repeated one by one to
// name the allocation. Returns false on a leak or a different value.
bool replay_failing(const fs::path &p_file, const std::vector<uint8_t> &p_bytes) {
	// The first run also starts the core and fills caches: count the next.
	LLVMFuzzerTestOneInput(p_bytes.data(), p_bytes.size());
	result_text();
	Memory::begin_allocation_failure(0);
	LLVMFuzzerTestOneInput(p_bytes.data(), p_bytes.size());
	const uint64_t allocations = Memory::end_allocation_failure();
	const std::string expected = result_text();
	const std::vector<uint64_t> picked = pick_failures(allocations);
	for (uint64_t index : picked) {
		if (!run_failing(p_file, p_bytes, index, allocations, expected)) {
			return false;
		}
	}
	if (leaked()) {
		for (uint64_t index : picked) {
			run_failing(p_file, p_bytes, index, allocations, expected);
			if (leaked()) {
				fprintf(stderr, "%s: failing allocation %llu of %llu leaks\n", p_file.c_str(),
						(unsigned long long)index, (unsigned long long)allocations);
				return false;
			}
		}
		fprintf(stderr, "%s: a failing allocation leaks\n", p_file.c_str());
		return false;
	}
	fprintf(stderr, "  %zu of %llu allocations failed in turn\n", picked.size(), (unsigned long long)allocations);
	return true;
}

} // namespace

int main(int argc, char **argv) {
	std::vector<fs::path> files;
	bool fail_allocations = false;
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		if (arg == "--fail-allocations") {
			fail_allocations = true;
			continue;
		}
		const std::string per_input = "--failures-per-input=";
		if (arg.compare(0, per_input.size(), per_input) == 0) {
			failures_per_input = std::max<uint64_t>(1, strtoull(arg.c_str() + per_input.size(), nullptr, 10));
			continue;
		}
		if (!fs::exists(argv[i])) {
			fprintf(stderr, "No such corpus: %s\n", argv[i]);
			return 1;
		}
		collect(argv[i], files);
	}
	// A fixed order keeps runs comparable.
	std::sort(files.begin(), files.end());
	for (const fs::path &file : files) {
		fprintf(stderr, "Replaying %s\n", file.c_str());
		std::ifstream in(file, std::ios::binary);
		std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (!fail_allocations) {
			LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
		} else if (!replay_failing(file, bytes)) {
			fuzz_cleanup();
			return 1;
		}
	}
	fuzz_cleanup();
	printf("Replayed %zu inputs\n", files.size());
	return 0;
}
