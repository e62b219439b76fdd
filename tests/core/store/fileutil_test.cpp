// SPDX-License-Identifier: MIT
// Whole-file reads: what a size limit lets through, and what cannot be read at all.
#include "store/fileutil.h"
#include "testutil.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace lexivo
