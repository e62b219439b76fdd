// SPDX-License-Identifier: MIT
// What the fuzz targets share: a private folder for the files an input is written to, whole-file
// writes, and a check that stops the run with a message when an answer is wrong.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace lexivo::fuzz {

/// A folder of its own for each fuzzing process, removed when the process ends.
inline const std::string &WorkFolder()
{
    static const std::string folder = [] {
        std::string base = std::filesystem::temp_directory_path().string();
        if (std::filesystem::is_directory("/dev/shm")) {
            base = "/dev/shm"; // in memory: the files are rewritten for every input
        }
        std::string pattern = base + "/lexivo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removed;
        removed = pattern;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return pattern + "/";
    }();
    return folder;
}

/// Replaces a file with the given bytes.
inline void WriteFile(const std::string &path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::abort();
    }
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            std::perror(path.c_str());
            std::abort();
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
}

/// A wrong answer is a finding: report it and crash, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

} // namespace lexivo::fuzz

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::lexivo::fuzz::Fail(__FILE__, __LINE__, #condition);                                                      \
        }                                                                                                              \
    } while (0)
