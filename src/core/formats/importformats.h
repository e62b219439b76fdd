// SPDX-License-Identifier: MIT
// Dictionaries of other programs brought in as new dictionaries: which format a path holds, and
// what reading it told. The readers themselves are cedictformat.h, stardictformat.h and
// dictdformat.h; the rules every import shares are dictionarybuilder.h; the shelf's
// ImportDictionary creates the slots.
#pragma once

#include "store/dictionarybuilder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

enum class DictionaryFormat
{
    Auto,     // told by the path (DetectDictionaryFormat)
    Cedict,   // CC-CEDICT text (cedict_ts.u8)
    StarDict, // .ifo with .idx (or .idx.gz), .syn where present, .dict or .dict.dz
    Dictd,    // .index with .dict or .dict.dz
    Tagged,   // this program's tagged text, without the limits of one dictionary
};

/// What reading a source told: whether anything can be imported and what was left out.
struct SourceReport
{
    bool Ok = true;                 // false: nothing can be imported; Problem says why
    std::string Problem;            // UTF-8, when not Ok
    std::string Name;               // the name the source gives itself (stored bytes), may be empty
    std::vector<std::string> Notes; // UTF-8: each thing left out or changed, for the final message
};

/// The format named on the command line: auto, cedict, stardict, dictd, tagged.
std::optional<DictionaryFormat> DictionaryFormatNamed(std::string_view word);
std::string_view DictionaryFormatName(DictionaryFormat format);

/// The format of a path: a folder holding one .ifo or one .index is that dictionary; a path
/// ending .ifo, .idx, .idx.gz, .syn is StarDict; .index is dictd; .dict or .dict.dz is StarDict
/// when an .ifo stands beside it, dictd when an .index does; a text file whose first lines are
/// CC-CEDICT lines or its "# CC-CEDICT" header is CC-CEDICT; one holding "<#BLOCK>" is tagged.
/// Also gives the path the reader starts from (the .ifo, the .index, the text). nullopt when no
/// format fits.
struct FoundSource
{
    DictionaryFormat Format = DictionaryFormat::Auto;
    std::string Path;
};
std::optional<FoundSource> DetectDictionaryFormat(const std::string &path);

/// Reads the source at path (Auto: detected) into the builder. Not Ok, with the builder empty or
/// partly filled (the caller drops it), when nothing can be imported.
SourceReport ReadDictionarySource(const std::string &path, DictionaryFormat format, DictionaryBuilder &builder);

/// Tagged text read as the import reads it (encoding recognised, blocks cut, English-Chinese
/// pairs made two entries), without the limits of one dictionary.
SourceReport ReadTaggedSource(std::string_view bytes, DictionaryBuilder &builder);

/// A gzip file inflated, or why not.
struct Inflated
{
    enum class Status
    {
        Done,     // Bytes holds what it inflates to
        Damaged,  // not a gzip file, damaged or cut short
        TooLarge, // it went on past the limit: inflating stopped there
    };
    Status status = Status::Done;
    std::string Bytes;
    /// Bytes inflated when it stopped: at most the limit and one buffer of zlib's output more.
    size_t Reached = 0;
};

/// A gzip file (dictzip included: it is gzip with an index in its header) inflated; members one
/// after another are joined. Inflating streams through a small buffer that only counts the bytes,
/// and stops as soon as they pass limit; only then, the size known, are they inflated again into a
/// string of exactly that size. A bomb costs no memory and as much time as inflating limit bytes;
/// a zlib allocation that fails throws std::bad_alloc, as any other allocation does.
Inflated Inflate(std::string_view gzip, size_t limit);

/// Most bytes a packed file of packedBytes may inflate to, at most cap: 64 times its own size but
/// never less than 64 MiB. Dictionary text packs to between a half and a tenth of itself (a gzip'ed
/// .idx to about a half); no real dictionary comes near 64 times, while a file packed to inflate
/// by a thousand times is made to (a decompression bomb).
size_t MaxInflatedBytes(size_t packedBytes, size_t cap);

/// The line of text that starts at start, without its LF or CR LF; start moves past its end. For
/// a loop while start < text.size().
std::string_view NextLine(std::string_view text, size_t &start);

/// Most bytes any one source file may hold (or inflate to): 1 GiB.
inline constexpr size_t kMaxSourceBytes = size_t{1} << 30;

/// How reading a file that a dictionary holds plain or packed went.
struct PackedFileRead
{
    enum class Status
    {
        Read,        // the plain file, or the packed one inflated
        Missing,     // neither can be read (or holds more than kMaxSourceBytes)
        NotInflated, // the packed one is no whole gzip file
        TooLarge,    // the packed one inflates past Limit (msg::InflatesPastLimit)
    };
    Status status = Status::Read;
    size_t Limit = 0; // the most bytes the packed one could inflate to (MaxInflatedBytes)
};

/// Reads a file that a dictionary holds either plain or packed with gzip or dictzip (".idx" or
/// ".idx.gz", ".dict" or ".dict.dz"): the plain one when it can be read, else the packed one
/// inflated to at most MaxInflatedBytes(its size, cap). out holds the bytes when Read.
PackedFileRead ReadPlainOrPacked(const std::string &plainPath, const std::string &packedPath, std::string &out,
                                 size_t cap = kMaxSourceBytes);

} // namespace lexivo
