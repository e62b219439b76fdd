// SPDX-License-Identifier: MIT
// What the reliability tests share: lexivo-cli run as a child process, tagged sources of many
// numbered entries, a check that a dictionary holds exactly such entries, and the skip of a test
// that needs a small filesystem of its own (scratchfs.h).
#pragma once

#include "scratchfs.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"
#include "testsupport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace lexivo::reliability {

// Temporary folders and whole-file byte reads and writes come from the shared test support.
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

/// How a child process ended: its exit code, or -signal when a signal ended it.
struct Outcome
{
    int Status = 0;
    std::string Out;
    std::string Err;
};

/// A lexivo-cli process running in the background, its output going to files.
class CliProcess
{
public:
    explicit CliProcess(const std::vector<std::string> &arguments);
    ~CliProcess(); // kills and waits for a process still running
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    pid_t Pid() const { return Child; }
    bool Running(); // false once it has ended (it is then waited for)
    void Kill();    // SIGKILL
    Outcome Wait(); // waits for the end and collects the output
    /// Waits at most `limit`; a process still running then is killed (its status is -SIGKILL).
    Outcome WaitAtMost(std::chrono::milliseconds limit);

private:
    pid_t Child = -1;
    int Status = -1;
    bool Ended = false;
    TempFolder Output;
};

/// Runs lexivo-cli to its end.
Outcome RunCli(const std::vector<std::string> &arguments);

/// Runs a piece of work in a child process and returns its exit code: -1 when it was still
/// running after `limit` (it is then killed), -2 when it ended otherwise.
int InChildProcess(const std::function<int()> &work, std::chrono::milliseconds limit);

/// The numbered entries of the tests: headword "词<i>" and an explanation of about `length`
/// bytes that holds its number and differs from its neighbours in every byte of its filler, so a
/// torn or misplaced text never reads as the right one. `stem` tells sets of entries apart.
std::string Headword(int i, std::string_view stem = "\xB4\xCA"); // 词
std::string Explanation(int i, size_t length, std::string_view stem = "\xB4\xCA");

/// A tagged text of entries first .. first+count-1, ending in the empty closing block.
std::string TaggedSource(int first, int count, size_t length, std::string_view stem = "\xB4\xCA");

/// A program folder's dictionary made by lexivo-cli create, in slot 0 of that folder.
DictionaryPaths CreateDictionary(const std::string &folder);

/// One expected entry.
struct Expected
{
    std::string Headword;
    std::string Explanation;
};
std::vector<Expected> Entries(int first, int count, size_t length, std::string_view stem = "\xB4\xCA");

/// Checks the dictionary against the files themselves and through a reader: every whole index
/// record points at a headword with its NUL and an explanation with its NUL that lie inside the
/// files, and entry i reads back as expected[i]. The dictionary may hold fewer entries than
/// expected (a prefix) when `prefix` is set, else exactly as many. Returns the number of entries.
int32_t CheckDictionary(const DictionaryPaths &paths, const std::vector<Expected> &expected, bool prefix);

/// Bytes of the three files, to see that nothing changed.
std::string Snapshot(const DictionaryPaths &paths);

#define SKIP_WITHOUT_MOUNT(fs)                                                                                         \
    do {                                                                                                               \
        if (!(fs).Mounted()) {                                                                                         \
            GTEST_SKIP() << "cannot mount a small filesystem for this test: " << (fs).Error;                           \
        }                                                                                                              \
    } while (0)

} // namespace lexivo::reliability
