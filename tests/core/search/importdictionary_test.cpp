// SPDX-License-Identifier: MIT
// Dictionaries of other formats brought onto the shelf: the slots made, their names and
// entries, the split past 50000 entries, and sources that create nothing.

#include "search/shelf.h"
#include "store/encoding.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace lexivo {
namespace {

using test::TempFolder;
using test::WriteBytes;

// Imports sources in other formats into a fresh shelf and checks what each import returns: a
// CC-CEDICT text, a tagged text file of more than 50000 entries, a StarDict folder, and files or
// folders that yield nothing. Each test gets two temporary folders, Folder for the shelf's program
// folder and Sources for the files to import. The fixture loads the shelf before the test body
// runs. Assertions check the outcome's status, slots, counts and message, then read the result
// back through Name, EntryCount, Search or a second shelf loaded over the same folder.
class ImportDictionaryTest : public ::testing::Test
{
protected:
    // Loading an empty program folder leaves no slots, so the first import fills slot 0 and the
    // failure cases can expect SlotCount() to stay 0.
    ImportDictionaryTest() { Shelf.Load(); }

    TempFolder Folder;
    TempFolder Sources;
    // Members are built in declaration order, so Folder already exists when this initializer reads
    // its path.
    DictionaryShelf Shelf{Folder.Folder()};
};

TEST_F(ImportDictionaryTest, CedictBecomesOneSearchableDictionary)
{
    // The '#' header line names the dictionary, as the expected name CC-CEDICT shows; the two word
    // lines are the two entries.
    WriteBytes(Sources.File("cedict_ts.u8"), "# CC-CEDICT\n中國 中国 [Zhong1 guo2] /China/\n水 水 [shui3] /water/\n");
    int64_t started = -1, last = -1;
    ImportObserver observer;
    observer.Started = [&](int64_t maximum) { started = maximum; };
    observer.Progress = [&](int64_t position) { last = position; };
    // An empty name lets the name come from the source itself.
    const DictionaryImportOutcome outcome = Shelf.ImportDictionary(Sources.File("cedict_ts.u8"), "", observer);
    ASSERT_EQ(outcome.status, DictionaryImportOutcome::Status::Done) << outcome.Message();
    EXPECT_EQ(outcome.Slots, std::vector<int32_t>{0});
    EXPECT_EQ(outcome.Entries, 2);
    EXPECT_EQ(outcome.Message(), "文件导入完成：2条词条，1部词典：CC-CEDICT");
    // Started received the total and Progress's last position reached it, both equal to the two
    // entries.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(ToUtf8(Shelf.Name(0)), "CC-CEDICT");
    SearchRequest request;
    request.Query = FromUtf8("水");
    request.Mode = SearchMode::Exact;
    request.Slots = {0};
    const SearchOutcome found = Shelf.Search(request);
    ASSERT_EQ(found.Hits.size(), 1u);
    // The numbered syllable shui3 comes back tone-marked, followed by the traditional form and
    // then the gloss numbered from 1, on lines ending in CRLF.
    EXPECT_EQ(ToUtf8(Shelf.ReadEntry(found.Hits[0])->Content), "shuǐ　繁体：水\r\n1. water");

    // The catalogue was saved: a shelf loaded afresh has the slot.
    DictionaryShelf again(Folder.Folder());
    // A shelf built afresh over the same folder sees the imported slot only if the catalogue was
    // written to disk.
    again.Load();
    EXPECT_EQ(again.SlotCount(), 1);
    EXPECT_EQ(again.EntryCount(0), 2);
}

TEST_F(ImportDictionaryTest, PastFiftyThousandEntriesSeveralNamedDictionaries)
{
    std::string text;
    for (int i = 0; i < 50001; ++i) {
        text += "<#BLOCK>w" + std::to_string(i) + "<#NR>x\r\n";
    }
    text += "<#BLOCK><#NR>";
    WriteBytes(Sources.File("big.txt"), text);
    const DictionaryImportOutcome outcome = Shelf.ImportDictionary(Sources.File("big.txt"), FromUtf8("大词典"));
    ASSERT_EQ(outcome.status, DictionaryImportOutcome::Status::Done) << outcome.Message();
    EXPECT_EQ(outcome.Slots, (std::vector<int32_t>{0, 1}));
    // The given name gets " (n)" numbered from 1, one name per part.
    EXPECT_EQ(ToUtf8(Shelf.Name(0)), "大词典 (1)");
    EXPECT_EQ(ToUtf8(Shelf.Name(1)), "大词典 (2)");
    // The split follows source order: 25001 entries go to the first part and 25000 to the second,
    // so slot 1 starts with w25001, whose title comes back upper-cased.
    EXPECT_EQ(Shelf.EntryCount(0), 25001);
    EXPECT_EQ(Shelf.EntryCount(1), 25000);
    EXPECT_EQ(Shelf.Title({1, 0}), "W25001");
    // Both are searched at once, and stay so at the next start.
    EXPECT_TRUE(Shelf.IsTicked(0) && Shelf.IsTicked(1));
    DictionaryShelf again(Shelf.ProgramFolder());
    again.Load();
    EXPECT_TRUE(again.IsTicked(0) && again.IsTicked(1));
}

TEST_F(ImportDictionaryTest, StarDictFolderWithoutBookNameIsNamedAfterTheFolder)
{
    StarDictFiles files = test::MakeStarDict({{"water", "shui"}}, "m");
    const std::string bookName = "bookname=Test Book\n";
    // With the bookname line removed, the folder name is the only name left to use.
    files.Ifo.erase(files.Ifo.find(bookName), bookName.size());
    const std::string folder = Sources.File("fruit-dict");
    std::filesystem::create_directory(folder);
    test::WriteStarDict(folder, "f", files);
    // The path with and without a trailing slash must both yield the folder's own name. Each pass
    // creates a new slot, so the name is read through Slots[0].
    for (const std::string &path : {folder, folder + "/"}) {
        SCOPED_TRACE(path);
        const DictionaryImportOutcome outcome = Shelf.ImportDictionary(path, "");
        ASSERT_EQ(outcome.status, DictionaryImportOutcome::Status::Done) << outcome.Message();
        ASSERT_EQ(outcome.Slots.size(), 1u);
        EXPECT_EQ(ToUtf8(Shelf.Name(outcome.Slots[0])), "fruit-dict");
    }
}

TEST_F(ImportDictionaryTest, SourcesThatCreateNothing)
{
    WriteBytes(Sources.File("notes.txt"), "just some notes\n");
    WriteBytes(Sources.File("broken.ifo"), "not an ifo\n");
    WriteBytes(Sources.File("broken.idx"), "");
    WriteBytes(Sources.File("broken.dict"), "");
    const std::string empty = Sources.File("empty"), two = Sources.File("two");
    std::filesystem::create_directory(empty);
    std::filesystem::create_directory(two);
    WriteBytes(two + "/a.ifo", "");
    WriteBytes(two + "/b.index", "");
    struct Case
    {
        std::string name, path, message;
        DictionaryImportOutcome::Status status;
    };
    const std::vector<Case> cases = {
        {"unknown format", Sources.File("notes.txt"),
         "无法读取" + Sources.File("notes.txt") + "：" + std::string(msg::kUnknownFormat) + "，没有导入",
         DictionaryImportOutcome::Status::NotRead},
        {"damaged .ifo", Sources.File("broken.ifo"),
         "无法读取" + Sources.File("broken.ifo") + "：.ifo文件不以“StarDict's dict ifo file”开头，没有导入",
         DictionaryImportOutcome::Status::NotRead},
        {"missing", Sources.File("missing.index"), "", DictionaryImportOutcome::Status::NotRead},
        {"a folder without a dictionary", empty,
         "无法读取" + empty + "：" + std::string(msg::kNoDictionaryInFolder) + "，没有导入",
         DictionaryImportOutcome::Status::NotRead},
        {"a folder of two dictionaries", two,
         "无法读取" + two + "：" + std::string(msg::kSeveralDictionariesInFolder) + "，没有导入",
         DictionaryImportOutcome::Status::NotRead},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DictionaryImportOutcome outcome = Shelf.ImportDictionary(c.path, "");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.Slots.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(outcome.Message(), c.message);
        }
        // Every failure must leave the shelf with no slots at all.
        EXPECT_EQ(Shelf.SlotCount(), 0);
    }

    // Every slot but one in use and a source that needs two: nothing is created.
    for (int i = 0; i < 19; ++i) {
        ASSERT_EQ(Shelf.Create("d").status, CreateOutcome::Status::Done);
    }
    std::string text;
    for (int i = 0; i < 50001; ++i) {
        text += "<#BLOCK>w<#NR>x";
    }
    WriteBytes(Sources.File("big.txt"), text + "<#BLOCK><#NR>");
    const DictionaryImportOutcome outcome = Shelf.ImportDictionary(Sources.File("big.txt"), "");
    EXPECT_EQ(outcome.status, DictionaryImportOutcome::Status::TooMany);
    EXPECT_EQ(outcome.Message(), "需要2部词典，只能再建1部：没有导入");
    EXPECT_EQ(Shelf.SlotCount(), 19);
}

} // namespace
} // namespace lexivo
