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

#include "language/pinyin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

    size_t Size() const { return m_wordCount; }

private:
    ReadingTable() = default;

    // One slot of an open-addressing table of the words and of every proper prefix of a word,
    // found by a hash that grows a character at a time: looking a headword up from one
    // character costs one probe per character, which is what building an index spends most on.
    struct Slot
    {
        uint64_t Hash = 0;
        uint32_t KeyOffset = 0; // the key's bytes in m_text
        uint16_t KeyLength = 0; // 0: an empty slot
        uint8_t IsPrefix = 0;   // some longer word begins with the key
        uint8_t Unused = 0;
        uint32_t First = 0; // into m_codes: readings, each a length then its codes
        uint32_t Count = 0; // readings; 0 for a key that is only a prefix
    };
    // The double-byte characters, looked up most, held directly by their code: (lead - 0x81) *
    // 192 + (trail - 0x40).
    struct Character
    {
        uint32_t First = 0;
        uint16_t Count = 0; // 0: not in the table as a character
        uint8_t IsPrefix = 0;
        uint8_t Present = 0;
    };
    static constexpr size_t kCharacters = 126 * 192;
    static uint64_t Extend(uint64_t hash, std::string_view character);
    Slot *Find(uint64_t hash, std::string_view key);
    const Slot *Find(uint64_t hash, std::string_view key) const;
    Slot &Insert(uint64_t hash, std::string_view key);

    std::string m_text; // the file; the keys point into it
    std::vector<SyllableCode> m_codes;
    std::vector<Slot> m_slots; // a power of two of them
    std::vector<Character> m_characters = std::vector<Character>(kCharacters);
    // One bit per hash value (its top bits) of every key: most keys looked for are not there
    // (two characters that make no word), and this answers them without touching m_slots.
    std::vector<uint64_t> m_filter = std::vector<uint64_t>(kFilterBits / 64);
    static constexpr size_t kFilterBits = size_t{1} << 21;
    size_t m_used = 0;
    size_t m_wordCount = 0;
};

/// The header line a table starts with: "LEXIVO-READINGS 1 <lines> <FNV-1a 64 of the rest, hex>\n".
std::string ReadingTableHeader(std::string_view body);

} // namespace lexivo
