// SPDX-License-Identifier: MIT
// What every test program shares: a temporary folder removed with its contents, whole-file byte
// reads and writes, and small dictionaries written byte by byte in the import's layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexivo::test {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string File(std::string_view name) const { return Path + "/" + std::string(name); }
    /// The path ending in '/', as a program folder is given.
    std::string Folder() const { return Path + "/"; }

    std::string Path;
};

/// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::string &path);
/// Replaces the file with exactly these bytes.
void WriteBytes(const std::string &path, std::string_view bytes);

/// The 12 stored bytes of an index record.
std::string Record(int32_t titleOffset, uint16_t titleLength, int32_t contentOffset, uint16_t contentLength);

/// The three files of a dictionary written by WriteDictionary.
struct DictFiles
{
    std::string Index, Title, Content;
};

/// Writes a dictionary the way the import lays it out: headwords and explanations one after
/// another, each with its NUL, in files named stem.idx, stem.ttl and stem.nr.
DictFiles WriteDictionary(const TempFolder &folder, const std::vector<std::pair<std::string, std::string>> &entries,
                          std::string_view stem = "d");

} // namespace lexivo::test
