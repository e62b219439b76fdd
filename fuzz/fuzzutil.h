// SPDX-License-Identifier: MIT
// What the fuzz targets share: a private folder for the files an input is written to, whole-file
// writes, and a check that stops the run with a message when an answer is wrong.
#pragma once

#include <algorithm>
#include <cstdint>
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

/// The bytes of an input, read in order: numbers little endian, a missing byte read as 0, a text
/// a 16-bit length and that many bytes (as many as are left).
class Input
{
public:
    Input(const uint8_t *data, size_t size) : Data(data), Size(size) {}

    uint32_t Number(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= uint32_t(At < Size ? Data[At++] : 0) << (8 * i);
        }
        return value;
    }
    uint8_t Byte() { return static_cast<uint8_t>(Number(1)); }
    std::string Text()
    {
        const size_t length = std::min<size_t>(Number(2), Size - At);
        std::string text(reinterpret_cast<const char *>(Data + At), length);
        At += length;
        return text;
    }

private:
    const uint8_t *Data;
    size_t Size;
    size_t At = 0;
};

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
