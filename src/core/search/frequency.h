// SPDX-License-Identifier: MIT
// The common word first: the order of hits by how often their headwords occur, for the search
// modes whose order is ours to choose (pinyin and full text). A one-character headword weighs as
// the character table lists it (made by the data build from a character frequency list), a longer
// one as the word table lists it (wordsplit.h); a headword neither lists weighs least. Hits of the
// same weight keep the order they came in (slot, then entry, within a group).
#pragma once

#include "language/wordsplit.h"
#include "search/hit.h"

#include <functional>
#include <optional>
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

/// Orders hits[first, last) by weights (weights[i] that of hits[i]), the greatest first; hits of
/// equal weight keep their order.
void OrderByWeight(std::vector<Hit> &hits, size_t first, size_t last, const std::vector<double> &weights);

/// Orders hits[first, last) most common headword first (title gives a hit's headword, stored
/// bytes); hits of equal weight keep their order.
void OrderByFrequency(std::vector<Hit> &hits, size_t first, size_t last,
                      const std::function<std::string_view(const Hit &)> &title, const WordTable &words,
                      const WordTable &characters);

} // namespace lexivo
