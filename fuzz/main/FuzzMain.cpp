// One fuzz program: OMR_FUZZ_TARGET names the target (its corpus folder)
// whose entry it drives. Built with clang's fuzzer (scripts/fuzz.sh,
// OMR_FUZZ_LIBFUZZER) libFuzzer supplies main and the inputs; otherwise
// the plain main below runs the entry once on every file it is given,
// files of a folder in name order, so the normal build compiles, links and
// runs every target. A broken check aborts, so either way the input is
// recorded as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace {

TFuzzEntry Entry() {
    static const TFuzzEntry entry = [] {
        for (const TFuzzTarget& t : FuzzTargets())
            if (std::string(t.Name) == OMR_FUZZ_TARGET) return t.Run;
        std::fprintf(stderr, "no fuzz target named %s\n", OMR_FUZZ_TARGET);
        std::abort();
    }();
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Entry()(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const EFuzzCheckFailed& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
    return 0;
}

#ifndef OMR_FUZZ_LIBFUZZER
// fuzz_<target> [-option]... FILE-OR-FOLDER...: options (libFuzzer's) are
// passed over.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int a = 1; a < argc; ++a) {
        if (argv[a][0] == '-') continue;
        const fs::path given(argv[a]);
        if (fs::is_directory(given)) {
            std::vector<fs::path> inside;
            for (const auto& entry : fs::directory_iterator(given))
                if (entry.is_regular_file()) inside.push_back(entry.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else if (fs::is_regular_file(given)) {
            files.push_back(given);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[a]);
            return 2;
        }
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string input = bytes.str();
        std::fprintf(stderr, "Running: %s\n", file.string().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::fprintf(stderr, "Executed %zu inputs of %s\n", files.size(), OMR_FUZZ_TARGET);
    return 0;
}
#endif
