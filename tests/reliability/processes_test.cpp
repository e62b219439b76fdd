// SPDX-License-Identifier: MIT
// Two processes on one dictionary: an import into a dictionary that another process is reading is
// refused and writes nothing; two imports at once never mix their records; a reader opened while
// another process imports never sees a torn record.
#include "harness.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace lexivo;
using namespace lexivo::reliability;

namespace {

// A reader of the dictionary in a child process, held open until the object goes.
class ReaderProcess
{
public:
    explicit ReaderProcess(const DictionaryPaths &paths)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            throw std::runtime_error("pipe failed");
        }
        Child = ::fork();
        if (Child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
            const char state = reader.IsOpen() ? 'o' : 'c';
            (void)!::write(ready[1], &state, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        Release = release[1];
        char state = 0;
        (void)!::read(ready[0], &state, 1);
        ::close(ready[0]);
        Open = state == 'o';
    }
    ~ReaderProcess()
    {
        ::close(Release);
        ::waitpid(Child, nullptr, 0);
    }

    bool Open = false;

private:
    pid_t Child = -1;
    int Release = -1;
};

} // namespace

TEST(TwoProcesses, ImportIntoADictionaryBeingReadIsRefusedAndWritesNothing)
{
    TempFolder folder;
    const DictionaryPaths paths = CreateDictionary(folder.Path);
    const std::string source = folder.File("source.txt");
    WriteBytes(source, TaggedSource(0, 100, 50));

    // An empty dictionary held by a reader (not open, yet holding its files), then one with entries.
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "dictionary with entries" : "empty dictionary");
        if (filled) {
            ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", source}).Status, 0);
        }
        const std::string before = Snapshot(paths);
        {
            ReaderProcess reader(paths);
            EXPECT_EQ(reader.Open, filled);
            const Outcome refused = RunCli({"--folder", folder.Path, "import", "0", source});
            EXPECT_EQ(refused.Status, 3);
            EXPECT_EQ(refused.Err, "导入失败\n");
            EXPECT_EQ(Snapshot(paths), before);
        }
        CheckDictionary(paths, filled ? Entries(0, 100, 50) : std::vector<Expected>{}, false);
    }
    // Once the reader has gone, the import goes through.
    ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", source}).Status, 0);
    std::vector<Expected> twice = Entries(0, 100, 50);
    for (const Expected &entry : Entries(0, 100, 50)) {
        twice.push_back(entry);
    }
    CheckDictionary(paths, twice, false);
}

TEST(TwoProcesses, ImportsAtTheSameTimeNeverMixTheirRecords)
{
    constexpr int kEach = 12000;
    constexpr size_t kLength = 1000;
    TempFolder work;
    const std::string first = work.File("first.txt"), second = work.File("second.txt");
    const std::string firstStem = "\xBC\xD7", secondStem = "\xD2\xD2"; // 甲, 乙
    WriteBytes(first, TaggedSource(0, kEach, kLength, firstStem));
    WriteBytes(second, TaggedSource(0, kEach, kLength, secondStem));
    const std::vector<Expected> firstEntries = Entries(0, kEach, kLength, firstStem);
    const std::vector<Expected> secondEntries = Entries(0, kEach, kLength, secondStem);

    int refusals = 0;
    // Six rounds with the second import started 0 to 20 ms after the first; then, until the two
    // have met at least once, rounds with the two started 0 to 3 ms apart (on a busy machine the
    // first may otherwise be done before the second takes the dictionary).
    for (int round = 0; round < 6 || (refusals == 0 && round < 40); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder folder;
        const DictionaryPaths paths = CreateDictionary(folder.Path);
        CliProcess a({"--folder", folder.Path, "import", "0", first});
        std::this_thread::sleep_for(std::chrono::milliseconds(round < 6 ? round * 4 : round % 4));
        CliProcess b({"--folder", folder.Path, "import", "0", second});
        const Outcome outcomeA = a.Wait(), outcomeB = b.Wait();

        // Each import either went through whole or was refused having written nothing; the
        // dictionary is the imports that went through, one after the other.
        std::vector<Expected> expected;
        for (const auto *outcome : {&outcomeA, &outcomeB}) {
            if (outcome->Status == 3) {
                EXPECT_EQ(outcome->Err, "导入失败\n");
                ++refusals;
            } else {
                EXPECT_EQ(outcome->Status, 0) << outcome->Err;
                EXPECT_EQ(outcome->Err, "文件导入完成\n");
            }
        }
        const DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
        const bool secondFirst = reader.EntryCount() > 0 && reader.GetTitle(0) == secondEntries[0].Headword;
        const auto add = [&](const Outcome &outcome, const std::vector<Expected> &entries) {
            if (outcome.Status == 0) {
                expected.insert(expected.end(), entries.begin(), entries.end());
            }
        };
        if (secondFirst) {
            add(outcomeB, secondEntries);
            add(outcomeA, firstEntries);
        } else {
            add(outcomeA, firstEntries);
            add(outcomeB, secondEntries);
        }
        CheckDictionary(paths, expected, false);
    }
    // The imports met: at least one round had one refused.
    std::printf("imports refused: %d\n", refusals);
    EXPECT_GT(refusals, 0);
}

TEST(TwoProcesses, ReaderOpenedDuringAnImportSeesNoTornRecord)
{
    constexpr size_t kLength = 1000;
    TempFolder folder;
    const DictionaryPaths paths = CreateDictionary(folder.Path);
    const std::string start = folder.File("start.txt"), source = folder.File("source.txt");
    WriteBytes(start, TaggedSource(0, 100, kLength));
    WriteBytes(source, TaggedSource(100, 40000, kLength));
    ASSERT_EQ(RunCli({"--folder", folder.Path, "import", "0", start}).Status, 0);
    const std::vector<Expected> expected = Entries(0, 40100, kLength);

    CliProcess import({"--folder", folder.Path, "import", "0", source});
    // Readers are opened once the import writes (it holds the files from its start to its end).
    const auto contentBefore = std::filesystem::file_size(paths.ContentPath);
    while (import.Running() && std::filesystem::file_size(paths.ContentPath) == contentBefore) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    int opened = 0, notOpen = 0;
    while (import.Running()) {
        DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
        if (!reader.IsOpen()) {
            ++notOpen;
            // A reader that is not open answers nothing, and nothing harmful.
            EXPECT_EQ(reader.FindFirst("", kModeNormal), kNotOpen);
            EXPECT_EQ(reader.GetTitle(0), "");
            continue;
        }
        ++opened;
        ASSERT_LE(size_t(reader.EntryCount()), expected.size());
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            ASSERT_EQ(reader.GetTitle(i), expected[size_t(i)].Headword) << "entry " << i;
            ASSERT_EQ(reader.GetContent(i), expected[size_t(i)].Explanation) << "entry " << i;
        }
    }
    const Outcome done = import.Wait();
    EXPECT_EQ(done.Status, 0) << done.Err;
    std::printf("readers opened during the import: %d not open, %d open\n", notOpen, opened);
    EXPECT_GT(notOpen + opened, 0);
    CheckDictionary(paths, expected, false);
}
