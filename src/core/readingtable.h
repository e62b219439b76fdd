// SPDX-License-Identifier: MIT
// The reading table: the pinyin of words and characters, made by the data build from CC-CEDICT
// (word readings) and Unihan (kMandarin, kHanyuPinyin), kept in the program folder as
// "readings.tbl" (its format: docs/data-files.md).
//
// A headword of any dictionary gets its readings from it: from its start, the longest word of
// the table that the headword continues with gives the readings of those characters, else the
// character's own readings; a character without any reading counts as an unknown syllable, and
// punctuation counts as nothing. A character or word with several readings matches any of them.
#pragma once

#include "pinyin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lexivo {

/// The file name of the reading table in the program folder.
inline constexpr std::string_view kReadingTableName = "readings.tbl";

/// Most readings one headword gets (several readings of several characters multiply).
inline constexpr size_t kMaxReadingsPerHeadword = 16;

class ReadingTable
{
public:
    enum class Status
    {
        Loaded,
        Missing, // no file (a build before the data build ran)
        Damaged  // the file is there but not whole or not well formed: nothing of it is used
    };

    /// Reads a table; Status tells how it went, and only a Loaded table holds readings.
    static std::unique_ptr<ReadingTable> Load(const std::string &path, Status &status);
    /// A table from its text (the file's bytes), for Load and the tests.
    static std::unique_ptr<ReadingTable> Parse(std::string text, Status &status);

    /// The readings of a headword (stored bytes), at most kMaxReadingsPerHeadword, each one code
    /// per syllable. Empty when the headword has no readable first character.
    std::vector<Syllables> ReadingsOf(std::string_view headword) const;

    size_t Size() const { return m_words.size(); }

private:
    ReadingTable() = default;

    struct Span
    {
        uint32_t First; // into m_codes: readings, each a length then its codes
        uint32_t Count; // readings
    };
    std::string m_text; // the file; the keys below point into it
    std::vector<SyllableCode> m_codes;
    std::unordered_map<std::string_view, Span> m_words;
    std::unordered_set<std::string_view> m_prefixes; // every proper prefix of a word of 2+ characters
};

/// The header line a table starts with: "LEXIVO-READINGS 1 <lines> <FNV-1a 64 of the rest, hex>\n".
std::string ReadingTableHeader(std::string_view body);

} // namespace lexivo
