// SPDX-License-Identifier: MIT
// A full disk and a read-only program folder, on small filesystems mounted for each test: an
// import that runs out of space stops with its message and keeps every entry written before, and
// an import-dict names the dictionaries it made and the entries that went in; an export that runs
// out of space leaves the older file; history and favourites writes fail quietly; on a read-only
// folder lexivo-cli still lists, searches and shows, and every write reports its message.
#include "harness.h"
#include "store/catalogue.h"
#include "store/userlists.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace lexivo;
using namespace lexivo::reliability;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FullDisk, ImportStopsWithItsMessageAndKeepsWhatWasWritten)
{
    ScratchFilesystem disk(8 * kMiB);
    SKIP_WITHOUT_MOUNT(disk);
    TempFolder work;
    const std::string source = work.File("source.txt"), tail = work.File("tail.txt");
    WriteBytes(source, TaggedSource(0, 20000, 1000)); // about 20 MB for 8 MB of room
    WriteBytes(tail, TaggedSource(0, 3, 40, "\xBA\xF3"));
    const DictionaryPaths paths = CreateDictionary(disk.Path);
    WriteBytes(disk.File("room"), std::string(kMiB, 'r'));

    const Outcome full = RunCli({"--folder", disk.Path, "import", "0", source});
    EXPECT_EQ(full.Status, 3);
    EXPECT_EQ(full.Err, "导入失败\n");
    const int32_t left = CheckDictionary(paths, Entries(0, 20000, 1000), true);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 20000);

    // With room again, the next import appends after the entries that were kept.
    std::filesystem::remove(disk.File("room"));
    const Outcome next = RunCli({"--folder", disk.Path, "import", "0", tail});
    EXPECT_EQ(next.Status, 0) << next.Err;
    std::vector<Expected> expected = Entries(0, left, 1000);
    for (const Expected &entry : Entries(0, 3, 40, "\xBA\xF3")) {
        expected.push_back(entry);
    }
    CheckDictionary(paths, expected, false);
}

TEST(FullDisk, ImportDictStopsMidwayAndNamesTheDictionariesItMade)
{
    // 60000 entries make two dictionaries of 30000, each about 3.7 MB: the first fits in 6 MiB,
    // the second not.
    ScratchFilesystem disk(6 * kMiB);
    SKIP_WITHOUT_MOUNT(disk);
    TempFolder work;
    const std::string source = work.File("source.txt");
    WriteBytes(source, TaggedSource(0, 60000, 100));

    const Outcome full = RunCli({"--folder", disk.Path, "import-dict", source, "--name", "big"});
    EXPECT_EQ(full.Status, 3);
    const std::vector<DictionarySlot> slots = LoadCatalogue(disk.Path);
    ASSERT_EQ(slots.size(), 2u) << full.Err;
    const auto paths = [&](size_t i) {
        return DictionaryPaths{slots[i].IndexPath, slots[i].TitlePath, slots[i].ContentPath};
    };
    EXPECT_EQ(CheckDictionary(paths(0), Entries(0, 30000, 100), false), 30000);
    const int32_t second = CheckDictionary(paths(1), Entries(30000, 30000, 100), true);
    EXPECT_GT(second, 0);
    EXPECT_LT(second, 30000);
    // The message says it failed and names both dictionaries with the entries that went in;
    // the output lists each with what it holds.
    EXPECT_EQ(full.Err, "导入失败：已建立2部词典，导入" + std::to_string(30000 + second) +
                            "条词条（共60000条）：big (1)、big (2)\n");
    EXPECT_EQ(full.Out, "0\t30000\tbig (1)\n1\t" + std::to_string(second) + "\tbig (2)\n");
    // Nothing but the two dictionaries is left in the program folder.
    EXPECT_EQ(FolderNames(disk.Path), (std::vector<std::string>{"cd1.ini", "cd2.ini", "index.cd1", "index.cd2",
                                                                "nr.cd1", "nr.cd2", "title.cd1", "title.cd2"}));
}

TEST(FullDisk, ImportDictOnAFullDiskMakesNoDictionary)
{
    // The descriptor of the first dictionary cannot be written: nothing is kept, nothing is
    // claimed to have been made.
    ScratchFilesystem disk(256 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    TempFolder work;
    const std::string source = work.File("source.txt");
    WriteBytes(source, TaggedSource(0, 10, 100));
    ASSERT_TRUE(disk.Fill());

    const Outcome full = RunCli({"--folder", disk.Path, "import-dict", source, "--name", "small"});
    EXPECT_EQ(full.Status, 3);
    EXPECT_EQ(full.Out, "");
    EXPECT_NE(full.Err.find("已建立0部词典，导入0条词条（共10条）"), std::string::npos) << full.Err;
    EXPECT_EQ(FolderNames(disk.Path), std::vector<std::string>{"filler"});
}

TEST(FullDisk, ExportLeavesTheOlderFileAndShowsItsMessage)
{
    ScratchFilesystem disk(kMiB);
    SKIP_WITHOUT_MOUNT(disk);
    TempFolder folder;
    const DictionaryPaths paths = CreateDictionary(folder.Path);
    WriteBytes(folder.File("source.txt"), TaggedSource(0, 3000, 1000)); // about 3 MB exported
    ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", folder.File("source.txt")}).Status, 0);

    const std::string target = disk.File("export.txt");
    const std::string older = "<#BLOCK>older<#NR>export\r\n\r\n<#BLOCK><#NR>";
    WriteBytes(target, older);
    const Outcome full = RunCli({"--folder", folder.Path, "export", "0", target});
    EXPECT_EQ(full.Status, 3);
    EXPECT_EQ(full.Err, "文件" + target + "创建失败!\n");
    EXPECT_EQ(ReadBytes(target), older);
    EXPECT_EQ(FolderNames(disk.Path), std::vector<std::string>{"export.txt"}); // no half-written file left
}

TEST(FullDisk, HistoryAndFavouritesFailQuietlyAndKeepTheirFiles)
{
    ScratchFilesystem disk(256 * 1024);
    SKIP_WITHOUT_MOUNT(disk);
    const std::string history = "ABC\r\nDEF\r\n";
    std::string favourites;
    while (favourites.size() < 4096) {
        favourites += "ab\r\n"; // a whole page: the next line needs a new one
    }
    WriteBytes(disk.File("history.txt"), history);
    WriteBytes(disk.File("ReUse.txt"), favourites);
    ASSERT_TRUE(disk.Fill());

    EXPECT_FALSE(SaveHistory(disk.Path, {"NEW", "ABC", "DEF"}));
    EXPECT_FALSE(AppendFavourite(disk.Path, "\xCB\xAE")); // 水
    EXPECT_EQ(ReadBytes(disk.File("history.txt")), history);
    EXPECT_EQ(ReadBytes(disk.File("ReUse.txt")), favourites);
    EXPECT_EQ(FolderNames(disk.Path), (std::vector<std::string>{"ReUse.txt", "filler", "history.txt"}));

    // Both still read as they were.
    std::vector<std::string> items;
    EXPECT_EQ(LoadHistory(disk.Path, 10, items), HistoryLoad::Loaded);
    EXPECT_EQ(items, (std::vector<std::string>{"ABC", "DEF"}));
    EXPECT_EQ(LoadFavourites(disk.Path).size(), 1024u);
}

TEST(ReadOnlyFolder, CliListsSearchesAndShowsAndEveryWriteReportsItsMessage)
{
    ScratchFilesystem disk(16 * kMiB);
    SKIP_WITHOUT_MOUNT(disk);
    TempFolder work;
    const std::string source = work.File("source.txt");
    WriteBytes(source, TaggedSource(0, 100, 60));
    const DictionaryPaths paths = CreateDictionary(disk.Path);
    ASSERT_EQ(RunCli({"--folder", disk.Path, "import", "0", source}).Status, 0);
    std::vector<DictionarySlot> slots = LoadCatalogue(disk.Path);
    ASSERT_EQ(slots.size(), 1u);
    slots[0].Selected = true;
    ASSERT_EQ(SaveCatalogue(slots), -1);
    // A second dictionary, made after the first (its number is higher), whose data files are missing.
    WriteBytes(disk.File("cd9.ini"), "[Sumara]\r\nNAME=gone\r\nINDEXFILE=gone.idx\r\nTITLEFILE=gone.ttl\r\n"
                                     "NRFILE=gone.nr\r\nSELECTED=1\r\n");
    WriteBytes(disk.File("history.txt"), "ABC\r\n");
    WriteBytes(disk.File("ReUse.txt"), "ab\r\n");
    ASSERT_TRUE(disk.MakeReadOnly());
    const std::string before = Snapshot(paths);
    const std::vector<std::string> names = FolderNames(disk.Path);

    // Reading works.
    Outcome list = RunCli({"--folder", disk.Path, "list"});
    EXPECT_EQ(list.Status, 0) << list.Err;
    EXPECT_EQ(list.Out, "0\topen\tticked\t100\treliability\n1\tclosed\tticked\t0\tgone\n");
    Outcome search = RunCli({"--folder", disk.Path, "search", "词1"});
    EXPECT_EQ(search.Status, 0) << search.Err;
    EXPECT_EQ(std::count(search.Out.begin(), search.Out.end(), '\n'), 11); // 词1, 词10 .. 词19
    Outcome show = RunCli({"--folder", disk.Path, "show", "0", "5"});
    EXPECT_EQ(show.Status, 0) << show.Err;
    EXPECT_EQ(RunCli({"--folder", disk.Path, "browse", "0"}).Status, 0);

    // Every write reports its message and changes nothing.
    const Outcome import = RunCli({"--folder", disk.Path, "import", "0", source});
    EXPECT_EQ(import.Status, 3);
    EXPECT_EQ(import.Err, "导入失败\n");
    const std::string target = disk.File("export.txt");
    const Outcome exported = RunCli({"--folder", disk.Path, "export", "0", target});
    EXPECT_EQ(exported.Status, 3);
    EXPECT_EQ(exported.Err, "文件" + target + "创建失败!\n");
    const Outcome created = RunCli({"--folder", disk.Path, "create", "new"});
    EXPECT_EQ(created.Status, 3);
    EXPECT_EQ(created.Err, "Unable to write to " + disk.File("cd1.ini") + "\n");
    EXPECT_FALSE(SaveHistory(disk.Path, {"NEW", "ABC"}));
    EXPECT_FALSE(AppendFavourite(disk.Path, "new"));
    std::vector<std::string> items;
    EXPECT_EQ(LoadHistory(disk.Path, 10, items), HistoryLoad::Loaded);
    EXPECT_EQ(items, std::vector<std::string>{"ABC"});

    EXPECT_EQ(Snapshot(paths), before);
    EXPECT_EQ(FolderNames(disk.Path), names); // the missing title file was not created either
    EXPECT_EQ(ReadBytes(disk.File("history.txt")), "ABC\r\n");
    EXPECT_EQ(ReadBytes(disk.File("ReUse.txt")), "ab\r\n");
}

TEST(ReadOnlyFolder, MissingHistoryCannotBeCreated)
{
    ScratchFilesystem disk(kMiB);
    SKIP_WITHOUT_MOUNT(disk);
    ASSERT_TRUE(disk.MakeReadOnly());
    std::vector<std::string> items{"stale"};
    EXPECT_EQ(LoadHistory(disk.Path, 10, items), HistoryLoad::Failed);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(LoadFavourites(disk.Path).empty());
}
