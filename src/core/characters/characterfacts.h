// SPDX-License-Identifier: MIT
// What the character panel and lexivo-cli's "char" tell of one character: its radical, strokes,
// parts and frequency from the character tables, and how many strokes its stroke order has.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace lexivo {

class CharacterTable;
class OutlineData;

struct CharacterFacts
{
    char32_t Character = 0;
    int RadicalNumber = 0;       // its Kangxi radical; 0 when the table lacks the character
    char32_t RadicalForm = 0;    // the form the character holds (氵 of 清), else the radical's own
    std::string RadicalMeaning;  // English ("water"); empty when the radical list has none
    int Strokes = 0;             // kTotalStrokes; 0 when unknown
    std::u32string Parts;        // every part at any depth, as the table lists them
    std::optional<size_t> Rank;  // its place in the character frequency list, 1 the most frequent
    std::optional<size_t> Order; // the strokes of its stroke order; nullopt without stroke data

    /// The tables know something of it.
    bool Known() const { return RadicalNumber != 0 || Rank || Order; }
};

/// A character's place in a frequency list, 1 the most frequent; nullopt when it is not listed
/// (search/frequency.h: CharacterFrequencyRank over charfreq.txt).
using FrequencyRank = std::function<std::optional<size_t>(char32_t)>;

/// The facts of a character from whichever of the tables are there (each may be null or empty).
CharacterFacts GatherCharacterFacts(char32_t character, const CharacterTable *table, const FrequencyRank &rank,
                                    const OutlineData *outlines);

} // namespace lexivo
