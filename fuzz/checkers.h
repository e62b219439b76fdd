// SPDX-License-Identifier: MIT
// The rules the fuzz targets check the program against, stated plainly from the formats' rules
// and worked out on the raw bytes, one entry at a time. Built without coverage instrumentation:
// their branches are no guide for the fuzzer, and they run over every entry of every input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo::fuzz {

/// The bytes of a dictionary's three files.
struct DataFiles
{
    std::string Index;
    std::string Title;
    std::string Content;
};

/// The three files laid out as the import writes them: headword i % kinds and explanation i % kinds
/// for entry i, each stored anew with its NUL; a length of -1 is the explanation's own.
DataFiles LayOut(const std::vector<std::string> &headwords, const std::vector<std::string> &explanations,
                 const std::vector<int32_t> &lengths, size_t entries);

/// The headword of an entry: from its offset to the next NUL or the end of the title file; empty
/// for an offset outside the file.
std::string_view PlainHeadword(std::string_view index, std::string_view title, size_t entry);

/// The explanation of an entry: ContentLength bytes at ContentOffset as far as the file goes,
/// ending at a NUL, each "</P>" read as CR LF CR LF; empty for an offset outside the file.
std::string PlainContent(std::string_view index, std::string_view content, size_t entry);

/// The first `entries` entries whose headword matches: mode 0 the headword starts with the
/// pattern, 1 equals it, 2 holds it at a character boundary; other modes match nothing. The
/// pattern ends at its first NUL.
std::vector<int32_t> PlainMatches(std::string_view index, std::string_view title, size_t entries,
                                  std::string_view pattern, unsigned mode);

/// "</P>" read as CR LF CR LF.
std::string WithParagraphs(std::string text);

/// One entry of a tagged text, as it is stored.
struct TaggedEntry
{
    std::string Headword;
    std::string Explanation;
};

/// The entries of a tagged text by the format's rules: blocks run from one "<#BLOCK>" to the next;
/// an empty body ends the text; a marker counts only after the first byte of the text it divides;
/// pieces lose trailing spaces, CRs and LFs; an English-Chinese body gives two entries sharing
/// one explanation. Entries whose explanation would pass 65535 bytes are counted in tooLong.
std::vector<TaggedEntry> TaggedEntries(std::string_view text, int32_t &tooLong);

} // namespace lexivo::fuzz
