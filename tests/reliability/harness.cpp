// SPDX-License-Identifier: MIT
#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child gets the same environment as the test process.
extern char **environ;

namespace lexivo::reliability {

// Processes

CliProcess::CliProcess(const std::vector<std::string> &arguments)
{
    // posix_spawn (not posix_spawnp) takes argv[0] as the program's path, so the argument list
    // starts with the built lexivo-cli path and does no PATH search.
    std::vector<std::string> all{LEXIVO_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The argv pointers point into the strings of `all`, which live until the end of the
    // constructor, after the spawn call.
    for (std::string &argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output files sit in this process's own temporary folder and are truncated, so Wait
    // reads back only what this child wrote.
    posix_spawn_file_actions_addopen(&actions, 1, Output.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, Output.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns its error number instead of setting errno, hence strerror(error) below.
    const int error = ::posix_spawn(&Child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error(std::string("cannot start lexivo-cli: ") + std::strerror(error));
    }
}

// A process still running is killed and then reaped here, so no child outlives the test as a
// zombie.
CliProcess::~CliProcess()
{
    if (!Ended) {
        Kill();
        Wait();
    }
}

bool CliProcess::Running()
{
    if (Ended) {
        return false;
    }
    // WNOHANG returns 0 while the child runs; once it has been reaped, Ended stops any further
    // waitpid or kill on a pid that may then belong to another process.
    if (::waitpid(Child, &Status, WNOHANG) == Child) {
        Ended = true;
    }
    return !Ended;
}

void CliProcess::Kill()
{
    if (!Ended) {
        ::kill(Child, SIGKILL);
    }
}

Outcome CliProcess::Wait()
{
    // A wait interrupted by a signal (EINTR) is retried; any other waitpid failure leaves the
    // loop, and the output files are still read.
    while (!Ended) {
        if (::waitpid(Child, &Status, 0) == Child) {
            Ended = true;
        } else if (errno != EINTR) {
            break;
        }
    }
    Outcome outcome;
    // An exit code as is, a signal as its negative number (SIGKILL gives -9), and -1000 for any
    // other status.
    outcome.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : WIFSIGNALED(Status) ? -WTERMSIG(Status) : -1000;
    outcome.Out = ReadBytes(Output.File("out"));
    outcome.Err = ReadBytes(Output.File("err"));
    return outcome;
}

Outcome CliProcess::WaitAtMost(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every millisecond until the end or the deadline; Kill does nothing for a process that
    // has already ended, so an early finisher keeps its own status.
    while (Running() && std::chrono::steady_clock::now() < deadline) {
        ::usleep(1000);
    }
    Kill();
    return Wait();
}

int InChildProcess(const std::function<int()> &work, std::chrono::milliseconds limit)
{
    // The child runs `work` and leaves through _exit, which skips atexit handlers and the test
    // framework's teardown; only the low 8 bits of the returned value reach the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(work());
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // On timeout the child is killed and reaped before returning -1, so it never lingers.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

Outcome RunCli(const std::vector<std::string> &arguments)
{
    CliProcess process(arguments);
    return process.Wait();
}

// Entries

std::string Headword(int i, std::string_view stem)
{
    return std::string(stem) + std::to_string(i);
}

std::string Explanation(int i, size_t length, std::string_view stem)
{
    // "解释" + stem + number, then a filler of letters that shifts with the number.
    std::string text = "\xBD\xE2\xCA\xCD" + std::string(stem) + std::to_string(i) + " ";
    // The filler stops at exactly `length` bytes; letters shift by one per entry, e.g. entry 3
    // starts 'd','e'… and entry 4 starts 'e','f'…, so neighbours differ at every filler position.
    for (size_t k = 0; text.size() < length; ++k) {
        text.push_back(static_cast<char>('a' + (static_cast<size_t>(i) + k) % 26));
    }
    return text;
}

std::string TaggedSource(int first, int count, size_t length, std::string_view stem)
{
    std::string text;
    text.reserve(static_cast<size_t>(count) * (length + 32));
    for (int i = first; i < first + count; ++i) {
        text += "<#BLOCK>";
        text += Headword(i, stem);
        text += "<#NR>";
        text += Explanation(i, length, stem);
        text += "\r\n";
    }
    text += "<#BLOCK><#NR>";
    return text;
}

std::vector<Expected> Entries(int first, int count, size_t length, std::string_view stem)
{
    std::vector<Expected> entries;
    for (int i = first; i < first + count; ++i) {
        entries.push_back({Headword(i, stem), Explanation(i, length, stem)});
    }
    return entries;
}

DictionaryPaths CreateDictionary(const std::string &folder)
{
    const Outcome created = RunCli({"--folder", folder, "create", "reliability"});
    EXPECT_EQ(created.Status, 0) << created.Err;
    EXPECT_EQ(created.Out, "0\n");
    // The paths assume create chose slot 0 with the cd1 file names, as the "0\n" output checked
    // above says.
    return {folder + "/index.cd1", folder + "/title.cd1", folder + "/nr.cd1"};
}

int32_t CheckDictionary(const DictionaryPaths &paths, const std::vector<Expected> &expected, bool prefix)
{
    const std::string index = ReadBytes(paths.IndexPath);
    const std::string title = ReadBytes(paths.TitlePath);
    const std::string content = ReadBytes(paths.ContentPath);
    // Integer division drops a trailing partial record, e.g. 2.5 records' worth of bytes counts as
    // 2.
    const auto whole = static_cast<int32_t>(index.size() / kIndexRecordSize);

    // The records themselves: each points at text written before it, NUL included.
    int32_t damaged = 0;
    for (int32_t i = 0; i < whole; ++i) {
        const IndexRecord r =
            DecodeRecord(reinterpret_cast<const unsigned char *>(index.data()) + i * kIndexRecordSize);
        // The strict < requires the terminating NUL itself to lie inside the file, not just the
        // text.
        const bool titleWritten = r.TitleOffset >= 0 && size_t(r.TitleOffset) + r.TitleLength < title.size() &&
                                  title[size_t(r.TitleOffset) + r.TitleLength] == '\0';
        const bool contentWritten = r.ContentOffset >= 0 &&
                                    size_t(r.ContentOffset) + r.ContentLength < content.size() &&
                                    content[size_t(r.ContentOffset) + r.ContentLength] == '\0';
        if (!titleWritten || !contentWritten) {
            ++damaged;
        }
    }
    EXPECT_EQ(damaged, 0) << "records pointing at data that was not written";

    // Through the reader.
    DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    EXPECT_EQ(reader.EntryCount(), whole);
    EXPECT_EQ(reader.IsOpen(), !title.empty());
    if (prefix) {
        EXPECT_LE(size_t(reader.EntryCount()), expected.size());
    } else {
        EXPECT_EQ(size_t(reader.EntryCount()), expected.size());
    }
    int32_t wrong = 0;
    // Bounded by both counts, so a dictionary longer than expected is still compared only where
    // expected entries exist.
    for (int32_t i = 0; i < reader.EntryCount() && size_t(i) < expected.size(); ++i) {
        if (reader.GetTitle(i) != expected[size_t(i)].Headword ||
            reader.GetContent(i) != expected[size_t(i)].Explanation) {
            // Only the first wrong entry is reported; all are counted.
            if (wrong++ == 0) {
                ADD_FAILURE() << "entry " << i << " reads back wrong";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    return reader.EntryCount();
}

std::string Snapshot(const DictionaryPaths &paths)
{
    std::string all;
    for (const std::string *path : {&paths.IndexPath, &paths.TitlePath, &paths.ContentPath}) {
        const std::string bytes = ReadBytes(*path);
        // The size prefix keeps different splits apart, e.g. files "ab","" and "a","b" give
        // different snapshots.
        all += std::to_string(bytes.size()) + ":" + bytes;
    }
    return all;
}

} // namespace lexivo::reliability
