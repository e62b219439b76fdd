// SPDX-License-Identifier: MIT
// The character table: the 214 Kangxi radicals with their variant forms, and every character of
// Unihan with its radical, stroke counts and the parts it is made of. The data build writes it
// into the program folder as "characters.tbl" (its format: docs/data-files.md); it is read when
// a radical or component look-up first needs it.
#pragma once

#include "store/encoding.h" // DecodeUtf8, EncodeUtf8

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The file name of the character table in the program folder.
inline constexpr std::string_view kCharacterTableName = "characters.tbl";

struct Radical
{
    int Number = 0;          // 1 to 214
    char32_t Form = 0;       // 水
    int Strokes = 0;         // of the form
    std::u32string Variants; // 氵氺
    std::string Meaning;     // English, as the source gives it ("water")
};

struct CharacterStrokes
{
    char32_t Character = 0;
    int Radical = 0;   // its Kangxi radical's number
    int Remaining = 0; // strokes besides the radical
    int Strokes = 0;   // all its strokes
};

/// A rank for characters of the same stroke count, lower first (a frequency order); none: by
/// code point.
using CharacterRank = std::function<uint32_t(char32_t)>;

class CharacterTable
{
public:
    enum class Status
    {
        Loaded,
        Missing, // no file (a build before the data build ran)
        Damaged  // not whole or not well formed: nothing of it is used
    };

    static std::unique_ptr<CharacterTable> Load(const std::string &path, Status &status);
    /// A table from its text (the file's bytes), for Load and the tests.
    static std::unique_ptr<CharacterTable> Parse(std::string_view text, Status &status);

    /// The radicals by number.
    const std::vector<Radical> &Radicals() const { return m_radicals; }
    /// The radical a word names: its form, a variant form, a code point of the radical blocks (⽔,
    /// ⺡) or its number ("85"); 0 when it names none.
    int RadicalNamed(std::string_view utf8) const;
    const Radical *RadicalNumbered(int number) const;

    /// The characters of a radical, by remaining strokes, then rank; only those with the given
    /// remaining strokes when remaining >= 0.
    std::vector<CharacterStrokes> CharactersOfRadical(int number, int remaining = -1,
                                                      const CharacterRank &rank = {}) const;

    /// Every character that holds all the parts (itself counting as one of its parts) at any
    /// depth of its decomposition, by strokes, then rank. A part that is a radical or one of its
    /// variant forms stands for any form of that radical (水 finds 清 as 氵 does). No part, or a
    /// part the table does not know: nothing.
    std::vector<CharacterStrokes> WithComponents(const std::u32string &parts, const CharacterRank &rank = {}) const;

    /// The character's radical and strokes; nullptr when the table lacks it.
    const CharacterStrokes *Find(char32_t character) const;
    /// The parts of the character as the table lists them.
    std::u32string_view ComponentsOf(char32_t character) const;
    /// A radical-block code point as its unified ideograph; other characters unchanged.
    char32_t Unified(char32_t character) const;

    size_t Size() const { return m_characters.size(); }

private:
    CharacterTable() = default;
    bool AddLine(std::string_view line);
    void Sort(std::vector<CharacterStrokes> &found, bool byRemaining, const CharacterRank &rank) const;

    std::vector<Radical> m_radicals;            // by number
    std::vector<CharacterStrokes> m_characters; // by code point
    std::vector<uint32_t> m_componentStart;     // m_components[m_componentStart[i] .. [i + 1]]
    std::u32string m_components;
    std::vector<std::pair<char32_t, char32_t>> m_aliases; // by code point
};

/// The header line a table starts with: "LEXIVO-CHARACTERS 1 <lines> <FNV-1a 64 of the rest, hex>\n".
std::string CharacterTableHeader(std::string_view body);

namespace msg {
/// lexivo-cli radical: a word that names no radical (a usage error, in English).
std::string UnknownRadical(std::string_view word);
/// The file (characters.tbl, strokes.dat) is missing (the bundled data was not built) or damaged.
std::string CharacterFileMissing(std::string_view name);
std::string CharacterFileDamaged(std::string_view name);
/// The component search of the window: no character holds every part given.
inline constexpr std::string_view kNoCharacterHoldsParts = "没有同时含有这些部件的字";
/// The component search of the window found more characters than it lists.
std::string CharactersLeftOut(size_t found, size_t listed);
} // namespace msg

} // namespace lexivo
