// SPDX-License-Identifier: MIT
// Whole-file reads: what a size limit lets through, and what cannot be read at all; the
// temporary files of replacements.
#include "store/fileutil.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lexivo {
namespace {

using test::TempFolder;
using test::WriteBytes;

TEST(ReadWholeFile, ReadsUpToTheLimitAndNothingOfALargerFile)
{
    const TempFolder folder;
    const struct
    {
        std::string bytes;
        size_t limit;
        bool read;
    } cases[] = {
        {"", 0, true},
        {"abc", 3, true},
        {"abc", 2, false},
        {"abc", SIZE_MAX, true},
        {std::string(100000, 'x'), 100000, true},
        {std::string(100000, 'x'), 99999, false},
    };
    for (const auto &c : cases) {
        WriteBytes(folder.File("f"), c.bytes);
        std::string out = "left over";
        EXPECT_EQ(ReadWholeFile(folder.File("f"), out, c.limit), c.read) << c.bytes.size() << " " << c.limit;
        EXPECT_EQ(out, c.read ? c.bytes : std::string());
    }
}

TEST(ReadWholeFile, NoFileAndNoRegularFileAreNotRead)
{
    const TempFolder folder;
    std::string out = "left over";
    EXPECT_FALSE(ReadWholeFile(folder.File("missing"), out));
    EXPECT_TRUE(out.empty());
    out = "left over";
    EXPECT_FALSE(ReadWholeFile(folder.Path, out));
    EXPECT_TRUE(out.empty());
}

// While a file is replaced, its temporary file stands hidden beside it; one of derived data
// (Replace) names the process writing it, so a sweep knows it for a leftover once that is gone.
TEST(AtomicFile, TemporaryFileOfDerivedDataNamesItsWriter)
{
    const TempFolder folder;
    for (const LinkPolicy links : {LinkPolicy::Follow, LinkPolicy::Replace}) {
        AtomicFile file(folder.File("x"), links);
        ASSERT_TRUE(file.Open());
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.Path)) {
            names.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(names.size(), 1u);
        const std::string prefix =
            links == LinkPolicy::Replace ? ".x.tmp" + std::to_string(::getpid()) + "." : std::string(".x.");
        EXPECT_TRUE(names[0].starts_with(prefix) && names[0].size() == prefix.size() + 6) << names[0];
    }
}

} // namespace
} // namespace lexivo
