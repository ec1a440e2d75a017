// Runs a fuzz target over every file of the folders or files named on the
// command line, so the regression inputs replay with the normal test build
// (under its sanitizers). A crash or sanitizer report ends the run; the
// input's name is printed first so the failing file is known.

#include "fuzz_common.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char **argv) {
	std::vector<fs::path> files;
	for (int i = 1; i < argc; i++) {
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
		LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
	}
	fuzz_cleanup();
	printf("Replayed %zu inputs\n", files.size());
	return 0;
}
