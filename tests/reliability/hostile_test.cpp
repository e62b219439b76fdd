// SPDX-License-Identifier: MIT
// Files that are not regular files where the program expects its own: a named pipe as the import's
// source, as any of a dictionary's three files, as a descriptor, the history or the favourites, and a
// directory as the export's target.
// Opening a pipe for reading waits for a writer that never comes; the program must not wait.
#include "harness.h"
#include "store/userlists.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lexivo;
using namespace lexivo::reliability;

namespace {

constexpr std::chrono::milliseconds kLimit{10000};

void MakePipe(const std::string &path)
{
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

} // namespace

TEST(NotRegularFiles, PipeAsImportSourceIsRefused)
{
    TempFolder folder;
    const DictionaryPaths paths = CreateDictionary(folder.Path);
    MakePipe(folder.File("source.txt"));
    CliProcess import({"--folder", folder.Path, "import", "0", folder.File("source.txt")});
    const Outcome outcome = import.WaitAtMost(kLimit);
    EXPECT_EQ(outcome.Status, 3);
    EXPECT_EQ(outcome.Err, "打开源文件失败\n");
    CheckDictionary(paths, {}, false);
}

TEST(NotRegularFiles, PipeAsADataFileLeavesTheDictionaryUnreadableOrShort)
{
    // Which file is a pipe, and how `list` then shows the dictionary of 10 entries.
    const struct
    {
        const char *File;
        const char *Listed;
    } cases[] = {
        {"index.cd1", "0\tclosed\tunticked\t0\treliability\n"},
        {"title.cd1", "0\tclosed\tunticked\t10\treliability\n"},
        {"nr.cd1", "0\topen\tunticked\t10\treliability\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        TempFolder folder;
        CreateDictionary(folder.Path);
        WriteBytes(folder.File("source.txt"), TaggedSource(0, 10, 20));
        ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", folder.File("source.txt")}).Status, 0);
        MakePipe(folder.File(c.File));

        CliProcess list({"--folder", folder.Path, "list"});
        const Outcome listed = list.WaitAtMost(kLimit);
        EXPECT_EQ(listed.Status, 0) << listed.Err;
        EXPECT_EQ(listed.Out, c.Listed);
        CliProcess import({"--folder", folder.Path, "import", "0", folder.File("source.txt")});
        const Outcome imported = import.WaitAtMost(kLimit);
        EXPECT_EQ(imported.Status, 3);
        EXPECT_EQ(imported.Err, "导入失败\n");
    }
}

TEST(NotRegularFiles, PipeAsDescriptorHistoryOrFavouritesDoesNotHang)
{
    TempFolder folder;
    CreateDictionary(folder.Path);
    MakePipe(folder.File("pipe.ini"));
    MakePipe(folder.File("history.txt"));
    MakePipe(folder.File("ReUse.txt"));

    CliProcess list({"--folder", folder.Path, "list"});
    const Outcome listed = list.WaitAtMost(kLimit);
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(listed.Out, "0\tclosed\tunticked\t0\treliability\n");

    // The history cannot be read (start-up reports it); the favourites read as empty.
    const std::string path = folder.Path;
    EXPECT_EQ(InChildProcess(
                  [&] {
                      std::vector<std::string> items;
                      return LoadHistory(path, 10, items) == HistoryLoad::Failed && items.empty() ? 0 : 1;
                  },
                  kLimit),
              0);
    EXPECT_EQ(InChildProcess([&] { return LoadFavourites(path).empty() ? 0 : 1; }, kLimit), 0);
    EXPECT_EQ(InChildProcess([&] { return AppendFavourite(path, "ab") ? 1 : 0; }, kLimit), 0);
}

TEST(NotRegularFiles, DirectoryAsExportTargetIsRefused)
{
    TempFolder folder;
    CreateDictionary(folder.Path);
    WriteBytes(folder.File("source.txt"), TaggedSource(0, 10, 20));
    ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", folder.File("source.txt")}).Status, 0);
    const std::string target = folder.File("target");
    std::filesystem::create_directory(target);
    WriteBytes(target + "/inside.txt", "kept");
    const Outcome exported = RunCli({"--folder", folder.Path, "export", "0", target});
    EXPECT_EQ(exported.Status, 3);
    EXPECT_EQ(exported.Err, "文件" + target + "创建失败!\n");
    EXPECT_EQ(ReadBytes(target + "/inside.txt"), "kept");
    for (const auto &entry : std::filesystem::directory_iterator(folder.Path)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}
