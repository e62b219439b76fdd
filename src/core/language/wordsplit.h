// SPDX-License-Identifier: MIT
// Splitting Chinese text into words, for reading a pasted sentence word by word.
//
// Each run of Chinese characters is divided along the most probable path through the words that
// may occur in it: every headword of the dictionaries being read that occurs in the run, and
// every single character. A word's weight is its frequency in the word table (made by the data
// build from a general word list; see docs/data-files.md), or that of a word seen once for a
// headword the list does not hold. A run that is itself a headword comes back whole (see
// docs/splitting.md). Latin letters and digits stay whole runs; punctuation and blanks separate.
// Look-ups use the stored GB18030 form of the characters (folded from traditional to simplified
// when asked); the pieces keep the characters of the text as written.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The word table in the program folder: one word a line, GB18030, "word" TAB "frequency" LF.
inline constexpr std::string_view kWordTableFile = "wordfreq.txt";

class WordTable
{
public:
    enum class LoadStatus
    {
        Loaded,
        Missing, // no table: every word weighs the default
        Damaged, // a line that is not "word TAB number": nothing of the file is used
    };

    /// Reads the table; on anything but Loaded the table is empty.
    LoadStatus Load(const std::string &path);
    /// Adds a word (tests and tables built in memory).
    void Add(std::string_view word, uint32_t frequency);

    /// The natural logarithm of the word's share of all listed occurrences; nullopt when the
    /// word is not listed.
    std::optional<double> LogWeight(std::string_view word) const;
    /// The weight of a word the table does not list: that of a word seen once (the count of all
    /// occurrences taken as at least a million, so that a small or missing table still favours
    /// fewer words).
    double DefaultLogWeight() const;
    /// The word's place when the table is ordered by count, most frequent first (1: the most
    /// frequent; words of the same count share the place of the first of them); nullopt when the
    /// word is not listed.
    std::optional<size_t> Rank(std::string_view word) const;
    size_t Size() const { return m_list.size(); }

private:
    struct Word
    {
        std::string_view Text; // into m_words or m_added
        uint32_t Frequency;
    };
    void Sort();

    std::string m_words;             // the table's text: the words below point into it
    std::deque<std::string> m_added; // words added one by one; a deque never moves them
    std::vector<Word> m_list;        // sorted by bytes, each word once
    double m_total = 0;
};

struct SplitPiece
{
    enum class Kind
    {
        Chinese,  // a word (or single character) of a Chinese run
        Latin,    // a run of Latin letters (with digits inside it)
        Number,   // a run of digits
        Separator // punctuation and blanks
    };
    Kind PieceKind = Kind::Separator;
    std::string Text; // UTF-8, as written
    std::string Key;  // the stored GB18030 form looked up (folded when asked); empty for separators
    size_t Start = 0; // byte offset of Text in the UTF-8 input
};

/// Whether a stored GB18030 text is a headword of the dictionaries being read.
using HeadwordTest = std::function<bool(std::string_view key)>;
/// The look-up form of one character given as GB18030 bytes (traditional to simplified), or the
/// character itself.
using CharacterFold = std::function<std::string(std::string_view character)>;

/// The longest word tried, in characters.
inline constexpr size_t kLongestWord = 16;

/// Splits UTF-8 text into pieces in text order. Invalid UTF-8 bytes become separators.
std::vector<SplitPiece> SplitText(std::string_view utf8, const HeadwordTest &isHeadword, const WordTable &words,
                                  const CharacterFold &fold = {});

/// True for a Chinese character: the CJK unified ideographs (BMP, extension A and the
/// supplementary planes), the compatibility ideographs and 〇.
bool IsChineseCharacter(char32_t c);

} // namespace lexivo
