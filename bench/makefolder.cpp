// SPDX-License-Identifier: MIT
// Fills a folder with benchmark dictionaries: bench_makefolder FOLDER [DICTIONARIES [ENTRIES]].
#include "benchdata.h"
#include "store/catalogue.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_makefolder FOLDER [DICTIONARIES [ENTRIES]]\n");
        return 2;
    }
    int dictionaries = argc > 2 ? std::atoi(argv[2]) : 20;
    int entries = argc > 3 ? std::atoi(argv[3]) : 50000;
    lexivo::bench::MakeProgramFolder(lexivo::NormaliseFolder(argv[1]), dictionaries, entries);
    return 0;
}
