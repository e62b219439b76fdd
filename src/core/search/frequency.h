// SPDX-License-Identifier: MIT
// The common word first: the order of hits by how often their headwords occur, for the search
// modes whose order is ours to choose (pinyin and full text). A one-character headword weighs as
// the character table lists it (made by the data build from a character frequency list), a longer
// one as the word table lists it (wordsplit.h); a headword neither lists weighs least. Hits of the
// same weight keep the order they came in (slot, then entry, within a group).
#pragma once

#include "language/wordsplit.h"
#include "search/hit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The character table in the program folder: one character a line, GB18030, "character" TAB
/// "count" LF (the word table's form, read by the same WordTable).
inline constexpr std::string_view kCharacterTableFile = "charfreq.txt";

/// A character's place in the character table, 1 the most frequent (characters of the same count
/// share the place of the first); nullopt when the table does not list it.
std::optional<size_t> CharacterFrequencyRank(const WordTable &characters, char32_t character);

/// The natural logarithm of a headword's share (stored bytes), by the character table for one
/// character and the word table for more; -infinity for a headword neither lists.
double HeadwordLogWeight(std::string_view storedHeadword, const WordTable &words, const WordTable &characters);

/// Orders hits[first, last) by weight codes (WeightCodes; codes[i] that of hits[i]), the least
/// (the most common headword) first; hits of equal codes keep their order. Each of headwords, when
/// given, moves with its hit.
void OrderByWeight(std::vector<Hit> &hits, size_t first, size_t last, const std::vector<uint32_t> &codes,
                   std::vector<std::string_view> *headwords = nullptr);

/// Small numbers in the order of headword weights, for a derived file that keeps the common-word
/// order without the tables: every weight the two tables give, ranked, the heaviest 0, and a
/// headword neither lists after them all. Codes made from the same tables compare exactly as the
/// weights do (equal weights, equal codes).
class WeightCodes
{
public:
    /// Without tables: every headword has the same code.
    WeightCodes() = default;
    /// The tables must outlive the codes.
    WeightCodes(const WordTable &words, const WordTable &characters);

    uint32_t Code(std::string_view storedHeadword) const;

private:
    const WordTable *m_words = nullptr;
    const WordTable *m_characters = nullptr;
    std::vector<double> m_weights; // every weight the tables give, each once, the greatest first
};

/// The word and character tables of a program folder, each read at first need.
class FrequencyTableFiles
{
public:
    explicit FrequencyTableFiles(const std::string &programFolder);
    ~FrequencyTableFiles();
    FrequencyTableFiles(const FrequencyTableFiles &) = delete;
    FrequencyTableFiles &operator=(const FrequencyTableFiles &) = delete;

    /// Both files as they are now (device, inode, size and modification time of each, nothing of
    /// a missing one) in one number: a file made with the tables records it, and is made again
    /// when it differs. Never 0.
    uint64_t Stamp() const;
    /// The tables as read at first need (a missing or damaged one is empty).
    const WordTable &Words();
    const WordTable &Characters();
    /// The codes of both tables.
    const WeightCodes &Codes();
    /// Forgets what was read from files that have changed since (Stamp() differs from theirs):
    /// the tables are read again at next need, and what the getters gave before is gone.
    void Refresh();

private:
    void NoteLoaded();

    uint64_t m_loadedStamp = 0; // Stamp() when the first table was read; 0 with none read
    std::string m_wordsPath;
    std::string m_charactersPath;
    std::unique_ptr<WordTable> m_words;
    std::unique_ptr<WordTable> m_characters;
    std::unique_ptr<WeightCodes> m_codes;
};

} // namespace lexivo
