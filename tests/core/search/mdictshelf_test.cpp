// SPDX-License-Identifier: MIT
// An MDict dictionary on the shelf keeps a snapshot of its keys in the cache folder: the next
// process takes the keys from it, and a file changed since is read afresh.
#include "readingfixture.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "testsupport.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

const MdictReader *MdictOf(DictionaryShelf &shelf)
{
    return dynamic_cast<const MdictReader *>(shelf.Reader(0));
}

TEST(MdictShelf, KeysComeFromTheSnapshotWhileTheFileIsAsItWas)
{
    test::TempFolder folder;
    test::TempFolder files;
    test::CacheFolder cache;
    const std::string mdx = files.File("d.mdx");
    test::WriteBytes(mdx, test::MakeMdict({{"apple", "a fruit"}, {"水", "water"}}));
    {
        DictionaryShelf shelf(folder.Path);
        shelf.Load();
        ASSERT_EQ(shelf.AddMdict(mdx, "词典").status, MdictOutcome::Status::Done);
    }
    const auto first = [&] {
        DictionaryShelf shelf(folder.Path);
        shelf.Load();
        const MdictReader *reader = MdictOf(shelf);
        EXPECT_NE(reader, nullptr);
        return reader == nullptr ? std::pair{false, std::string()}
                                 : std::pair{reader->FromSnapshot(), ToUtf8(reader->TitleView(1))};
    };
    EXPECT_EQ(first(), (std::pair{true, std::string("水")}));

    // Replaced behind the program's back: the snapshot is stale, the new keys are read.
    test::WriteBytes(mdx, test::MakeMdict({{"pear", "a fruit"}, {"山", "hill"}, {"z", "z"}}));
    EXPECT_EQ(first(), (std::pair{false, std::string("山")}));
    EXPECT_EQ(first(), (std::pair{true, std::string("山")}));

    // A damaged snapshot is not used, and is written again.
    for (const auto &entry : std::filesystem::directory_iterator(cache.Path())) {
        if (entry.path().filename().string().starts_with("mdict-")) {
            std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) - 3);
        }
    }
    EXPECT_EQ(first(), (std::pair{false, std::string("山")}));
    EXPECT_EQ(first(), (std::pair{true, std::string("山")}));
}

TEST(MdictShelf, SearchesThroughTheKeyIndexFollowTheFile)
{
    test::TempFolder folder;
    test::TempFolder files;
    test::CacheFolder cache;
    const std::string mdx = files.File("d.mdx");
    test::WriteBytes(mdx, test::MakeMdict({{"apple", "a"}, {"水", "water"}, {"Apple", "b"}}));
    {
        DictionaryShelf shelf(folder.Path);
        shelf.Load();
        ASSERT_EQ(shelf.AddMdict(mdx, "词典").status, MdictOutcome::Status::Done);
    }
    // Each search a process of its own, as lexivo-cli's: the headwords of its hits, and whether
    // the keys came from the cache file.
    const auto search = [&](std::string_view query, SearchMode mode) {
        DictionaryShelf shelf(folder.Path);
        shelf.Load();
        SearchRequest request;
        request.Query = FromUtf8(query);
        request.Mode = mode;
        request.Slots = {0};
        std::vector<std::string> titles;
        for (const Hit &hit : shelf.Search(request).Hits) {
            titles.push_back(ToUtf8(shelf.Title(hit)));
        }
        const MdictReader *reader = MdictOf(shelf);
        return std::pair{reader != nullptr && reader->FromSnapshot(), titles};
    };
    using Titles = std::vector<std::string>;
    EXPECT_EQ(search("APPLE", SearchMode::Exact), (std::pair{true, Titles{"apple", "Apple"}}));
    EXPECT_EQ(search("水", SearchMode::Normal), (std::pair{true, Titles{"水"}}));

    // Replaced: the keys are read afresh, and the next process searches the new index.
    test::WriteBytes(mdx, test::MakeMdict({{"pear", "x"}, {"apple pie", "y"}}));
    EXPECT_EQ(search("APPLE", SearchMode::Exact), (std::pair{false, Titles{}}));
    EXPECT_EQ(search("APPLE", SearchMode::Normal), (std::pair{true, Titles{"apple pie"}}));
    EXPECT_EQ(search("PEAR", SearchMode::Exact), (std::pair{true, Titles{"pear"}}));

    // Cut short: not open, nothing found; whole again: found again.
    const std::string bytes = test::ReadBytes(mdx);
    test::WriteBytes(mdx, bytes.substr(0, bytes.size() - 10));
    EXPECT_EQ(search("PEAR", SearchMode::Exact).second, Titles{});
    test::WriteBytes(mdx, bytes);
    EXPECT_EQ(search("PEAR", SearchMode::Exact).second, Titles{"pear"});
    EXPECT_EQ(search("PEAR", SearchMode::Exact), (std::pair{true, Titles{"pear"}}));
}

} // namespace
} // namespace lexivo
