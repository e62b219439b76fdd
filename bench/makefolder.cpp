// SPDX-License-Identifier: MIT
// Fills a folder with benchmark dictionaries: bench_makefolder FOLDER [DICTIONARIES [ENTRIES]].
#include "benchdata.h"
#include "store/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_makefolder FOLDER [DICTIONARIES [ENTRIES]]\n");
        return 2;
    }
    // A count that is not a number reads as 0 through atoi; with no count given, 20 dictionaries
    // of 50000 entries each are made.
    int dictionaries = argc > 2 ? std::atoi(argv[2]) : 20;
    int entries = argc > 3 ? std::atoi(argv[3]) : 50000;
    std::error_code error;
    // The error_code overload does not throw, so a folder that already exists, or cannot be made,
    // does not stop the run here.
    std::filesystem::create_directories(argv[1], error);
    try {
        // Exit codes: 2 for missing arguments, 1 when making the folder throws, 0 when it is done.
        lexivo::bench::MakeProgramFolder(lexivo::NormaliseFolder(argv[1]), dictionaries, entries);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_makefolder: %s\n", e.what());
        return 1;
    }
    return 0;
}
