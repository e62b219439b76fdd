// SPDX-License-Identifier: MIT
// What every test program shares: a temporary folder removed with its contents, whole-file byte
// reads and writes, small dictionaries written byte by byte in the import's layout, and small
// StarDict dictionaries, and stroke data for the handwriting recogniser.
#pragma once

#include "characters/handwriting.h"
#include "characters/strokeoutlines.h"
#include "formats/stardictformat.h"

#include <cstdint>
#include <map>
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

/// A stroke of outlines.dat as a test gives it: its path, each command with its points, and its
/// median.
struct TestStroke
{
    std::vector<std::pair<OutlineCommand::Kind, std::vector<InkPoint>>> Path;
    InkStroke Median;
};
/// One character's record of outlines.dat, as the data build writes it (docs/data-files.md).
std::string OutlineRecord(const std::vector<TestStroke> &strokes);
/// The whole of outlines.dat with these records, by code point.
std::string OutlineFile(const std::map<char32_t, std::string> &records);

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
/// Writes stem.ini describing the dictionary WriteDictionary wrote under stem, named stem.
void WriteDescriptor(const TempFolder &folder, const std::string &stem, bool ticked = true);

/// value as `bytes` bytes, most significant first (the byte order of StarDict's numbers).
std::string BigEndian(uint64_t value, size_t bytes);

/// A StarDict dictionary of the given headwords and entry data, the data laid out one after
/// another in the .dict. types is its sametypesequence (empty: none); wide gives 64-bit offsets.
StarDictFiles MakeStarDict(const std::vector<std::pair<std::string, std::string>> &entries, const std::string &types,
                           bool wide = false);
/// Writes them into folder as stem.ifo, stem.idx and stem.dict, and stem.syn when there is one.
void WriteStarDict(const std::string &folder, std::string_view stem, const StarDictFiles &files);

/// How MakeMdict writes an MDict file.
struct MdictOptions
{
    std::string Version = "2.0";    // GeneratedByEngineVersion: "2.0" (8-byte numbers) or "1.2" (4-byte)
    std::string Encoding = "UTF-8"; // the header's Encoding: "UTF-8", "UTF-16", "GBK", "GB18030", "BIG5"
    int Compression = 2;            // key and record blocks: 0 stored, 1 LZO, 2 zlib
    int Encrypted = 0;              // the header's Encrypted; 2 scrambles the key info
    bool Resources = false;         // a .mdd: <Library_Data>, keys UTF-16LE, records as given
    size_t KeysPerBlock = 3;        // keys per key block
    size_t RecordBlockBytes = 64;   // a record block is closed once it holds this many bytes
    std::string Title = "Test";
    std::string StyleSheet;       // the header's numbered styles
    bool RecordsReversed = false; // records laid out last key first: offsets out of order
};

/// An MDict file (.mdx, or .mdd with Resources) of these keys and records, in this order (UTF-8
/// text, converted to the encoding; a .mdx record gets its closing NUL), written from the
/// format's description and nothing of the reader's.
std::string MakeMdict(const std::vector<std::pair<std::string, std::string>> &entries,
                      const MdictOptions &options = {});

/// Stroke medians in writing order, by character.
using StrokeMedians = std::map<char32_t, std::vector<InkStroke>>;
/// The medians of 一, 丨, 十 and 水 (those of hanzi-writer-data, data/tests/samples, y downwards,
/// and two shapes of our own).
const StrokeMedians &SampleMedians();
/// strokes.dat as the data build writes it, of these characters.
std::string StrokeDataBytes(const StrokeMedians &characters);

} // namespace lexivo::test
