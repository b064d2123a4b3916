// SPDX-License-Identifier: GPL-2.0-or-later
// Without libFuzzer: feeds every file under the given folders to the target once, so that the
// seed corpora (and any reproducer kept beside them) run as ordinary tests, under the
// sanitizers too. A broken property aborts inside the target, as it does when fuzzing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fileio/whole_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = tobz::fileio::whole_file_text(entry.path().string());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++files;
        }
    }
    std::printf("replayed %zu inputs\n", files);
    return files > 0 ? 0 : 1;
}
