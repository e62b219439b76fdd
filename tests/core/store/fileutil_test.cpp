// SPDX-License-Identifier: MIT
// Whole-file reads: what a size limit lets through, and what cannot be read at all; the
// temporary files of replacements.
#include "store/fileutil.h"
#include "testutil.h"

#include <algorithm>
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

// A buffer keeps its kind of pages through Reserve: a large one grows into large pages again,
// whole 2 MB ones at a 2 MB boundary; each holds what was asked, zeroed, and is kept while it does.
TEST(PageBuffer, ReserveKeepsTheKindOfPagesAndGrowsOnlyWhenAsked)
{
    constexpr size_t kLargePage = size_t{1} << 21;
    for (const PageBuffer::Pages pages : {PageBuffer::Pages::Small, PageBuffer::Pages::Large}) {
        const bool large = pages == PageBuffer::Pages::Large;
        PageBuffer buffer(pages);
        EXPECT_FALSE(buffer);
        for (const size_t size : {size_t{1}, size_t{5000}, kLargePage + 1, size_t{100}}) {
            const char *before = buffer.Data();
            const bool grows = buffer.Size() < size;
            ASSERT_TRUE(buffer.Reserve(size)) << size;
            ASSERT_GE(buffer.Size(), size);
            EXPECT_EQ(buffer.Data() != before, grows) << size;
            if (grows) {
                EXPECT_EQ(buffer.Size(), large ? (size + kLargePage - 1) / kLargePage * kLargePage : size);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % (large ? kLargePage : 4096), 0u);
                EXPECT_EQ(std::count(buffer.Data(), buffer.Data() + buffer.Size(), '\0'),
                          static_cast<std::ptrdiff_t>(buffer.Size()));
            }
            std::fill(buffer.Data(), buffer.Data() + buffer.Size(), 'x'); // all of it writable
        }
        // Moved and emptied, it is still of its kind.
        PageBuffer moved = std::move(buffer);
        moved.Reset();
        ASSERT_TRUE(moved.Reserve(kLargePage + 1));
        EXPECT_EQ(moved.Size(), large ? 2 * kLargePage : kLargePage + 1);
    }
}

} // namespace
} // namespace lexivo
