// SPDX-License-Identifier: MIT
// Writes the MDict dictionary the command-line tests add: FOLDER/zidian.mdx and zidian.mdd.
#include "testsupport.h"

#include <cstdio>

// Writes the files into the folder given as the only argument, and returns 2 with a usage line
// otherwise.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mdict_fixture FOLDER\n");
        return 2;
    }
    using namespace lexivo::test;
    const std::string folder = argv[1];
    // The entries include an "@@@LINK=" entry that points to another headword, and markup that
    // refers to files the .mdd supplies.
    WriteBytes(folder + "/zidian.mdx",
               MakeMdict({{"apple", "<link rel=\"stylesheet\" href=\"zidian.css\"><b>an apple</b><br>a fruit"},
                          {"Apple pie", "<p>baked</p><p>sweet <img src=\"img/pie.png\"></p>"},
                          {"水果", "<div>fruit, <a href=\"entry://apple\">apple</a></div>"},
                          {"fruit", "@@@LINK=水果"}}));
    // Resources switch MakeMdict to UTF-16LE keys with raw bytes as records.
    MdictOptions resources;
    resources.Resources = true;
    WriteBytes(
        folder + "/zidian.mdd",
        MakeMdict({{"\\zidian.css", "b{color:red}"}, {"\\img\\pie.png", std::string("\x89PNG\r\n", 6)}}, resources));
    return 0;
}
