// SPDX-License-Identifier: MIT
// The tagged interchange text and the entry writer.
//
// A file is a run of blocks: "<#BLOCK>" opens an entry, "<#NR>" separates the headword from the
// explanation, "<#HZ>" separates an English headword from its Chinese headword. Text before the
// first block and after the last "<#BLOCK>" is not imported, so a file ends in "<#BLOCK><#NR>".
// The text ends at its first NUL byte. Markers are matched byte for byte, upper case only.
//
// The import appends to a dictionary's three files: explanations and headwords first, then the
// index records that point at them, so a record never points at data that was not written.
#pragma once

#include "store/encoding.h"
#include "store/messages.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lexivo {

class DictionaryReader;

inline constexpr std::string_view kBlockMarker = "<#BLOCK>";
inline constexpr std::string_view kNrMarker = "<#NR>";
inline constexpr std::string_view kHzMarker = "<#HZ>";
inline constexpr std::string_view kClosingBlock = "<#BLOCK><#NR>";

/// One block cut from the text: finds the first "<#BLOCK>" at or after position and the next one
/// at least 8 bytes later. Returns the position of that second marker, with block set to the
/// bytes from the first marker up to it; nullopt (block empty) when there is no complete block.
std::optional<size_t> CutNextBlock(std::string_view text, size_t position, std::string &block);

/// Divides a block (starting with its "<#BLOCK>") into headword, Chinese headword and explanation.
void SplitBlock(std::string_view block, std::string &headword, std::string &chineseHeadword, std::string &explanation);

/// Position of the first marker at or after position, with text set to the bytes between;
/// position itself with text empty when the marker does not occur.
size_t TextBefore(std::string_view source, size_t position, std::string &text, std::string_view marker);

/// The headword of the text after the last "<#BLOCK>" at or after position, which the import
/// leaves out: the text up to its first "<#NR>" or "<#HZ>", blanks and line breaks at its ends
/// dropped. Empty when there is no such text, or for the closing "<#BLOCK><#NR>".
std::string LeftOverHeadword(std::string_view text, size_t position);

/// Drops trailing spaces, CRs and LFs.
std::string TrimTrailing(std::string_view text);

/// Appends text and a NUL to the title file. Returns the offset of the text, -1 when the file
/// cannot be opened (missing, or held by a reader) or written.
int32_t AppendTitle(const std::string &titlePath, std::string_view text);
/// Writes text and a NUL to the content file at its end (offset -1) or at offset. Returns the
/// position of the text, 0 when the file cannot be opened; a failed write also returns 0.
int32_t WriteContent(const std::string &contentPath, int32_t offset, std::string_view text);

struct DictionaryPaths
{
    std::string IndexPath;
    std::string TitlePath;
    std::string ContentPath;
};

/// What the import tells whoever shows it. All members may be empty.
struct ImportObserver
{
    std::function<void(int64_t maximum)> Started;   // the source was read: its size in bytes
    std::function<void()> Yield;                    // once per block, before the block is cut
    std::function<void(int64_t position)> Progress; // byte offset of the next "<#BLOCK>"
};

struct ImportResult
{
    enum class Status
    {
        SourceOpenFailed, // msg::kSourceOpenFailed: nothing changed
        NotDecoded,       // msg::SourceNotDecoded: the source is not valid in the encoding it was read in
        Failed,           // msg::kImportFailed: the dictionary could not be written (entries before stay)
        NoEntries,        // msg::NoEntryInSource: the text, read in Encoding, holds no entry; nothing changed
        OutOfMemory,      // msg::kImportOutOfMemory: memory ran out; the entries written before stay
        Done              // msg::kImportDone, and what was left out
    };
    Status status = Status::Done;
    int32_t Added = 0;        // entries appended (an English-Chinese pair counts as two)
    int32_t TooLong = 0;      // entries left out: explanation over kMaxContentLength bytes
    int32_t OverCapacity = 0; // entries left out: the dictionary would pass kMaxEntries entries
    /// The encoding the source was read in.
    TextEncoding Encoding = TextEncoding::Gb18030;
    /// The source was valid both as UTF-8 and as GB18030 and Encoding was chosen by its characters
    /// (encoding.h): whoever shows the result names Encoding.
    bool EncodingChosen = false;
    /// NotDecoded: offset of the first byte not valid in Encoding.
    size_t FirstBadByte = 0;
    /// The headword (stored bytes) of the text after the last "<#BLOCK>", which is not imported
    /// as the file lacks the closing "<#BLOCK><#NR>"; empty when there is none.
    std::string LeftOver;
    /// What happened, to show (messages.h); when done, how many entries were left out and why.
    std::string Message() const;
};

/// Imports a tagged text file into the dictionary whose three files are given. The caller must
/// release any reader of that dictionary first: the files are taken exclusively for the whole
/// run, and a file that is missing or held by anyone else gives Failed with nothing written.
/// The source is read whole into memory, never created; a missing or empty one gives
/// SourceOpenFailed. It is converted from its encoding (Auto: recognised as encoding.h says) to
/// stored bytes before blocks are cut; a source with a sequence not valid in that encoding gives
/// NotDecoded with nothing written; a text without a single entry (no block with a headword)
/// gives NoEntries, nothing written. Entries whose explanation would pass 65535 bytes, or that would bring the
/// dictionary past 50000 entries (a pair needs room for both), are left out whole and counted,
/// and the import goes on. Writes go in batches: explanations, headwords, then the records; a
/// failed write (disk full) or a file that would reach 2^31 bytes stops the import with Failed,
/// keeping the entries of earlier batches and no part of the failed one.
ImportResult ImportTaggedText(const std::string &sourcePath, const DictionaryPaths &dictionary,
                              const ImportObserver &observer = {}, TextEncoding encoding = TextEncoding::Auto);
/// The same import of a tagged text already in memory (an empty one gives SourceOpenFailed).
ImportResult ImportTaggedBytes(std::string source, const DictionaryPaths &dictionary,
                               const ImportObserver &observer = {}, TextEncoding encoding = TextEncoding::Auto);

struct ExportObserver
{
    std::function<void(int64_t maximum)> Started;   // the first entry was found: EntryCount
    std::function<void(int64_t position)> Progress; // entry number being written (not for the first)
    std::function<void()> Finished;                 // after Started only: entries written, progress can go
};

struct ExportResult
{
    enum class Status
    {
        NotOpen,      // msg::kExportNotOpen: no file
        CreateFailed, // msg::ExportCreateFailed(Path): an older file stays as it was
        Done
    };
    Status status = Status::Done;
    int32_t Written = 0; // entries in the file written (0 unless Done)
    std::string Path;    // the target as given
    /// What went wrong, to show (messages.h); empty when done.
    std::string Message() const;
};

/// Writes every entry of the reader to path as tagged text. Written to a temporary file beside
/// the target and renamed over it only when every write succeeded. The text is written in the
/// given encoding: stored bytes unchanged (GB18030, the default) or UTF-8 (encoding.h's FromStored).
ExportResult ExportTaggedText(DictionaryReader &reader, const std::string &path, const ExportObserver &observer = {},
                              TextEncoding encoding = TextEncoding::Gb18030);

} // namespace lexivo
