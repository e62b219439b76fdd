// SPDX-License-Identifier: MIT
// Small POSIX file helpers shared by the writers: whole-file reads, and writes that go to a
// temporary file beside the target and replace it only when every byte was written.
#pragma once

#include <string>
#include <string_view>

namespace lexivo {

bool FileExists(const std::string &path);

/// Reads a whole regular file. False when it cannot be opened or read.
bool ReadWholeFile(const std::string &path, std::string &out);

/// Writes a file through a temporary file in the same folder, renamed over the target when
/// complete. Nothing of the target changes on failure. The new file gets the old file's
/// permissions, or 0666 less the umask.
class AtomicFile
{
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile(); // discards an uncommitted temporary file
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool Open();                      // creates the temporary file
    bool Write(std::string_view data); // buffered; false once any write failed
    bool Commit();                    // flushes, syncs and renames; false on any failure

private:
    bool Flush();
    std::string Path;
    std::string TempPath;
    std::string Buffer;
    int Fd = -1;
    bool Failed = false;
};

/// AtomicFile in one call.
bool ReplaceFile(const std::string &path, std::string_view data);

} // namespace lexivo
