// SPDX-License-Identifier: MIT
// A dictionary whose files another program cuts short: before lexivo-cli starts, and while it
// searches. The process always ends by itself with its usual exit status, never by a signal, and
// lists only headwords that are there.
#include "harness.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace lexivo;
using namespace lexivo::reliability;

namespace {

constexpr std::chrono::milliseconds kLimit{20000};

// A program folder with one dictionary of `count` numbered entries.
DictionaryPaths FilledDictionary(const TempFolder &folder, int count)
{
    const DictionaryPaths paths = CreateDictionary(folder.Path);
    WriteBytes(folder.File("source.txt"), TaggedSource(0, count, 30));
    EXPECT_EQ(RunCli({"--folder", folder.Path, "import", "0", folder.File("source.txt")}).Status, 0);
    return paths;
}

// The headwords of the hit lines "slot TAB entry TAB headword TAB name" lexivo-cli prints.
std::vector<std::string> HitHeadwords(const std::string &out)
{
    std::vector<std::string> headwords;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        headwords.push_back(line.substr(second + 1, line.find('\t', second + 1) - second - 1));
    }
    return headwords;
}

} // namespace

TEST(CutFiles, DictionaryCutMidWayIsSearchedShownAndBrowsed)
{
    TempFolder folder;
    const DictionaryPaths paths = FilledDictionary(folder, 2000);
    // Half of the index, ending inside a record, and a quarter of the headwords: the records of
    // the second quarter point past the end of the title file.
    ::truncate(paths.IndexPath.c_str(), 1000 * kIndexRecordSize + 5);
    ::truncate(paths.TitlePath.c_str(), static_cast<off_t>(ReadBytes(paths.TitlePath).size() / 4));
    const std::string raw = "--raw";
    const struct
    {
        std::vector<std::string> Arguments;
        int Status;
        std::vector<std::string> Headwords; // of the hit lines; for search only
    } cases[] = {
        {{"search", "--slot", "0", "--mode", "exact", Headword(10)}, 0, {Headword(10)}},
        {{"search", "--slot", "0", "--mode", "exact", Headword(700)}, 1, {}},  // its headword was cut off
        {{"search", "--slot", "0", "--mode", "exact", Headword(1500)}, 1, {}}, // its record was cut off
        {{"search", "--slot", "0", "--mode", "normal", Headword(1)}, 0, {}},
        {{"search", "--slot", "0", "--mode", "include", "9"}, 0, {}},
        {{"show", "0", "10"}, 0, {}},
        {{"show", "0", "1500"}, 3, {}},
        {{"browse", "0", "1", "2000"}, 0, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments{"--folder", folder.Path, raw};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments.back());
        CliProcess process(arguments);
        const Outcome outcome = process.WaitAtMost(kLimit);
        EXPECT_EQ(outcome.Status, c.Status) << outcome.Err;
        if (c.Arguments[0] != "search") {
            continue;
        }
        const std::vector<std::string> headwords = HitHeadwords(outcome.Out);
        if (!c.Headwords.empty()) {
            EXPECT_EQ(headwords, c.Headwords);
        }
        // Every hit is a whole headword of the first quarter.
        for (const std::string &headword : headwords) {
            const int number = std::stoi(headword.substr(2));
            EXPECT_EQ(headword, Headword(number));
            EXPECT_LT(number, 600);
        }
    }
}

// The title and index files are cut to 7 bytes and written back, again and again, while searches
// run in processes of their own: whichever moment the cut comes, each process ends by itself.
TEST(CutFiles, FilesCutWhileSearchesRun)
{
    TempFolder folder;
    const DictionaryPaths paths = FilledDictionary(folder, 20000);
    const std::string index = ReadBytes(paths.IndexPath), title = ReadBytes(paths.TitlePath);
    std::atomic<bool> stop{false};
    std::atomic<int> cuts{0};
    std::thread cutter([&] {
        while (!stop) {
            ::truncate(paths.TitlePath.c_str(), 7);
            ::truncate(paths.IndexPath.c_str(), 7);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            // Written back in place, as an editor saving over the file does.
            for (const auto &[path, bytes] : {std::pair{&paths.TitlePath, &title}, {&paths.IndexPath, &index}}) {
                const int fd = ::open(path->c_str(), O_WRONLY);
                (void)!::pwrite(fd, bytes->data(), bytes->size(), 0);
                ::close(fd);
            }
            ++cuts;
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });
    int signalled = 0, hits = 0;
    const char *modes[] = {"normal", "exact", "include"};
    for (int run = 0; run < 120; ++run) {
        CliProcess search({"--folder", folder.Path, "--raw", "search", "--slot", "0", "--mode", modes[run % 3],
                           "--limit", "0", run % 2 == 0 ? Headword(run * 97) : std::string("1")});
        const Outcome outcome = search.WaitAtMost(kLimit);
        if (outcome.Status < 0) {
            ++signalled;
            ADD_FAILURE() << "run " << run << " ended by signal " << -outcome.Status;
        } else {
            EXPECT_TRUE(outcome.Status == 0 || outcome.Status == 1) << "run " << run << ": " << outcome.Err;
            hits += outcome.Status == 0 ? 1 : 0;
        }
    }
    stop = true;
    cutter.join();
    std::printf("cuts: %d, searches with hits: %d of 120\n", cuts.load(), hits);
    EXPECT_EQ(signalled, 0);
    EXPECT_GT(cuts.load(), 0);
}
