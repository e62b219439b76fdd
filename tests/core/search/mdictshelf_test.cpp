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

} // namespace
} // namespace lexivo
