// SPDX-License-Identifier: MIT
// Pinyin syllables as numbers, and a query of pinyin divided into syllables.
//
// A syllable is a code: its number in the table of Mandarin syllables (1 up, 0 for a character
// without a known reading) times 32, plus the set of tones it may have, one bit each for tones
// 1-4 and 5 (the neutral tone). A query syllable without a tone has all five; a reading whose
// character is read with several tones of one syllable (中 zhong1, zhong4) has those. Two codes
// match when their numbers agree and their tones meet. ü is written v inside the program ("lv4");
// ju, qu, xu and yu stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lexivo {

using SyllableCode = uint16_t;
using Syllables = std::vector<SyllableCode>;

inline constexpr SyllableCode kUnknownSyllable = 0;
inline constexpr int kNeutralTone = 5;
inline constexpr uint16_t kAnyTone = 0x1F;

/// The code of a syllable with one tone (1-5), or any tone for 0.
inline SyllableCode MakeSyllable(uint16_t number, int tone)
{
    const uint16_t tones = tone >= 1 && tone <= 5 ? static_cast<uint16_t>(1u << (tone - 1)) : kAnyTone;
    return static_cast<SyllableCode>(number << 5 | tones);
}
inline uint16_t SyllableNumber(SyllableCode code)
{
    return static_cast<uint16_t>(code >> 5);
}
/// The tones of a code: bit 0 for tone 1 ... bit 4 for the neutral tone.
inline uint16_t SyllableTones(SyllableCode code)
{
    return code & kAnyTone;
}

/// The number of a syllable written in lower-case letters without tone ("zhong", "lv"); 0 when
/// it is no Mandarin syllable. "jv", "qv", "xv", "yv" count as ju, qu, xu, yu.
uint16_t SyllableNumberOf(std::string_view letters);
/// The letters of a syllable number (empty for 0 or out of range).
std::string_view SyllableLetters(uint16_t number);

/// A reading with tone numbers, syllables separated by blanks ("zhong1 guo2", "lv4", "ma5"; a
/// syllable without a digit is neutral). nullopt when a syllable is unknown or malformed.
std::optional<Syllables> ParseNumberedReading(std::string_view reading);

/// A search query in pinyin mode, as stored bytes.
struct PinyinQuery
{
    enum class Kind
    {
        Pinyin,   // Divisions holds every way of reading the query as syllables
        Chinese,  // the query holds other characters than pinyin: searched as in normal mode
        NotPinyin // Latin text that no division makes pinyin
    };
    Kind kind = Kind::NotPinyin;
    /// Each division: one code per syllable, every tone where the query gave none.
    std::vector<Syllables> Divisions;
};

/// Most divisions of one query tried (a long run of letters can be divided in many ways).
inline constexpr size_t kMaxDivisions = 64;

/// Reads a query: letters in any case; tone marks (shuǐ), tone digits (shui3) or none; ü as ü, v
/// or u:; syllables with or without blanks or apostrophes between them.
PinyinQuery ParsePinyinQuery(std::string_view stored);

/// True when the syllables of a query match those of a reading at its start.
bool MatchesAtStart(const Syllables &query, const SyllableCode *reading, size_t length);

} // namespace lexivo
