// SPDX-License-Identifier: MIT
// Stamps of derived data: what they were built from, and every change that makes them stale.
#include "derived.h"
#include "taggedtext.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace lexivo {
namespace {

TEST(SourceStamp, RoundTripAndEveryChangeMakesItStale)
{
    test::TempFolder folder;
    const test::DictFiles files = test::WriteDictionary(folder, {{"A", "x"}});
    const DictionaryPaths paths{files.Index, files.Title, files.Content};
    const SourceStamp built = SourceStamp::Of(paths, 3);
    const std::string text = built.Serialise();
    ASSERT_EQ(SourceStamp::Parse(text), built);
    EXPECT_EQ(SourceStamp::Of(paths, 3), built);
    EXPECT_NE(SourceStamp::Of(paths, 4), built); // a new builder rebuilds

    // Damaged stamps are no stamps.
    for (std::string damaged : {std::string(), text.substr(0, text.size() / 2), "X" + text.substr(1),
                                text.substr(0, 20) + "g" + text.substr(21)}) {
        EXPECT_FALSE(SourceStamp::Parse(damaged)) << damaged;
    }

    // Appended to, replaced by rename, removed: each differs from the stamp.
    test::WriteBytes(files.Content, std::string("x\0y", 3));
    EXPECT_NE(SourceStamp::Of(paths, 3), built);
    const SourceStamp appended = SourceStamp::Of(paths, 3);
    const std::string other = folder.File("other");
    test::WriteBytes(other, test::ReadBytes(files.Title));
    std::filesystem::rename(other, files.Title);
    EXPECT_NE(SourceStamp::Of(paths, 3), appended);
    std::filesystem::remove(files.Index);
    EXPECT_EQ(SourceStamp::Of(paths, 3).Index.Size, -1);
}

TEST(DerivedPath, OneFilePerDictionaryAndKindInTheCacheFolder)
{
    test::TempFolder folder;
    ::setenv("LEXIVO_CACHE_DIR", folder.Path.c_str(), 1);
    const std::string a = DerivedPath("/x/index.cd1", "pinyin", ".idx");
    EXPECT_EQ(a.rfind(folder.Path + "/pinyin-", 0), 0u) << a;
    EXPECT_EQ(a, DerivedPath("/x/./index.cd1", "pinyin", ".idx"));
    EXPECT_NE(a, DerivedPath("/x/index.cd2", "pinyin", ".idx"));
    EXPECT_NE(a, DerivedPath("/x/index.cd1", "fulltext", ".idx"));
    ::unsetenv("LEXIVO_CACHE_DIR");
}

} // namespace
} // namespace lexivo
