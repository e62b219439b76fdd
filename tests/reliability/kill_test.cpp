// SPDX-License-Identifier: MIT
// An import killed at any moment: lexivo-cli imports 50000 entries and is killed with SIGKILL at
// twenty moments spread over the import's run. After each kill the dictionary opens, every entry
// with a whole index record reads back as imported, no record points at data that was not
// written, and a following import appends after the surviving entries.
#include "harness.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

using namespace lexivo;
using namespace lexivo::reliability;

namespace {

constexpr int kEntries = 50000;
constexpr size_t kLength = 1000; // bytes per explanation: the import writes about 50 MB
constexpr int kKills = 20;

using Clock = std::chrono::steady_clock;

} // namespace

TEST(KilledImport, EveryMomentLeavesWholeEntriesAndAppendsAfterThem)
{
    TempFolder work;
    const std::string source = work.File("source.txt");
    WriteBytes(source, TaggedSource(0, kEntries, kLength));
    const std::vector<Expected> expected = Entries(0, kEntries, kLength);
    const std::string tail = work.File("tail.txt");
    const std::string tailStem = "\xBA\xF3"; // 后
    WriteBytes(tail, TaggedSource(0, 3, 40, tailStem));

    // When an import writes its first batch (before that it reads and divides the source) and how
    // long it then writes: the shorter of two whole imports, each checked.
    using std::chrono::microseconds;
    microseconds reading = microseconds::max(), writing = microseconds::max();
    for (int run = 0; run < 2; ++run) {
        TempFolder folder;
        const DictionaryPaths paths = CreateDictionary(folder.Path);
        const auto start = Clock::now();
        auto firstWrite = Clock::time_point::max();
        CliProcess import({"--folder", folder.Path, "import", "0", source});
        while (import.Running()) {
            if (firstWrite == Clock::time_point::max() && std::filesystem::file_size(paths.IndexPath) > 0) {
                firstWrite = Clock::now();
            }
            std::this_thread::sleep_for(microseconds(50));
        }
        const auto end = Clock::now();
        const Outcome done = import.Wait();
        ASSERT_EQ(done.Status, 0) << done.Err;
        ASSERT_EQ(CheckDictionary(paths, expected, false), kEntries);
        ASSERT_NE(firstWrite, Clock::time_point::max());
        reading = std::min(reading, std::chrono::duration_cast<microseconds>(firstWrite - start));
        writing = std::min(writing, std::chrono::duration_cast<microseconds>(end - firstWrite));
    }

    std::map<int, int> survivors; // entries that survived a kill -> how many kills left that many
    int finished = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        TempFolder folder;
        const DictionaryPaths paths = CreateDictionary(folder.Path);
        // Two kills while the source is read; the others timed from the first batch on, so that
        // they spread over the writing however long the reading took this time.
        CliProcess import({"--folder", folder.Path, "import", "0", source});
        microseconds delay = reading * (k + 1) / 3;
        if (k >= 2) {
            while (import.Running() && std::filesystem::file_size(paths.IndexPath) == 0) {
                std::this_thread::sleep_for(microseconds(50));
            }
            delay = writing * (k - 2) / (kKills - 2);
        }
        std::this_thread::sleep_for(delay);
        import.Kill();
        const Outcome outcome = import.Wait();
        if (outcome.Status == 0) {
            ++finished;
        } else {
            EXPECT_EQ(outcome.Status, -SIGKILL) << outcome.Err;
        }

        const int32_t left = CheckDictionary(paths, expected, true);
        ++survivors[left];
        if (outcome.Status == 0) {
            EXPECT_EQ(left, kEntries);
        }

        // The next import appends after the surviving entries (a partial record is dropped); a
        // full dictionary takes no more.
        const Outcome next = RunCli({"--folder", folder.Path, "import", "0", tail});
        EXPECT_EQ(next.Status, 0) << next.Err;
        std::vector<Expected> after(expected.begin(), expected.begin() + left);
        if (left + 3 <= kMaxEntries) {
            EXPECT_EQ(next.Err, "文件导入完成\n");
            for (const Expected &entry : Entries(0, 3, 40, tailStem)) {
                after.push_back(entry);
            }
        } else {
            EXPECT_EQ(next.Err, "文件导入完成，3条词条未导入：3条超出每部词典50000条的上限\n");
        }
        EXPECT_EQ(CheckDictionary(paths, after, false), int32_t(after.size()));
    }

    // The kills landed at different stages: before anything was written, between batches, and
    // (with luck) after the end.
    std::string stages;
    int between = 0;
    for (const auto &[entries, kills] : survivors) {
        stages += " " + std::to_string(entries) + "x" + std::to_string(kills);
        between += entries > 0 && entries < kEntries ? 1 : 0;
    }
    std::printf("reading %lld us, writing %lld us; entries left after each kill (entries x kills):%s; "
                "finished before the kill: %d\n",
                static_cast<long long>(reading.count()), static_cast<long long>(writing.count()), stages.c_str(),
                finished);
    EXPECT_GE(between, 4) << "the kills should stop the import at several different batches:" << stages;
}
