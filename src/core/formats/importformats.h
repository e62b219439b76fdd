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

/// A gzip file (dictzip included: it is gzip with an index in its header) inflated; members one
/// after another are joined. nullopt when it is damaged, cut short, or would pass limit bytes.
std::optional<std::string> Inflate(std::string_view gzip, size_t limit);

/// The line of text that starts at start, without its LF or CR LF; start moves past its end. For
/// a loop while start < text.size().
std::string_view NextLine(std::string_view text, size_t &start);

/// Most bytes any one source file may hold (or inflate to): 1 GiB.
inline constexpr size_t kMaxSourceBytes = size_t{1} << 30;

/// How reading a file that a dictionary holds plain or packed went.
enum class PackedFileRead
{
    Read,        // the plain file, or the packed one inflated
    Missing,     // neither can be read (or holds more than kMaxSourceBytes)
    NotInflated, // the packed one is no whole gzip file, or inflates past kMaxSourceBytes
};

/// Reads a file that a dictionary holds either plain or packed with gzip or dictzip (".idx" or
/// ".idx.gz", ".dict" or ".dict.dz"): the plain one when it can be read, else the packed one
/// inflated. out holds the bytes when Read.
PackedFileRead ReadPlainOrPacked(const std::string &plainPath, const std::string &packedPath, std::string &out);

} // namespace lexivo
