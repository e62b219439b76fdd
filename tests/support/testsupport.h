// SPDX-License-Identifier: MIT
// What every test program shares: a temporary folder removed with its contents, whole-file byte
// reads and writes, small dictionaries written byte by byte in the import's layout, and small
// StarDict dictionaries.
#pragma once

#include "formats/stardictformat.h"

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

/// The program folder of this build (ending in '/'), where the data build puts the bundled
/// dictionaries; tests over them skip when they are not there.
std::string BuiltProgramFolder();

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

/// value as `bytes` bytes, most significant first (the byte order of StarDict's numbers).
std::string BigEndian(uint64_t value, size_t bytes);

/// A StarDict dictionary of the given headwords and entry data, the data laid out one after
/// another in the .dict. types is its sametypesequence (empty: none); wide gives 64-bit offsets.
StarDictFiles MakeStarDict(const std::vector<std::pair<std::string, std::string>> &entries, const std::string &types,
                           bool wide = false);
/// Writes them into folder as stem.ifo, stem.idx and stem.dict, and stem.syn when there is one.
void WriteStarDict(const std::string &folder, std::string_view stem, const StarDictFiles &files);

} // namespace lexivo::test
