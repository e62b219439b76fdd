// SPDX-License-Identifier: MIT
// Realistic test dictionaries for the benchmarks: Chinese headwords of 1 to 8 characters drawn
// from the 3755 level-1 characters of GB2312 with Zipf-like frequencies, as real vocabularies
// are, written in the layout the import produces.
#pragma once

#include "store/dictionaryreader.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lexivo::bench {

struct Vocabulary
{
    std::vector<std::string> Headwords;
    std::vector<std::string> Explanations;
};

inline std::string Character(int rank)
{
    // Level-1 characters: rows 0xB0-0xD7, columns 0xA1-0xFE (the last row ends at 0xF9).
    int row = rank / 94;
    int column = rank % 94;
    std::string c(2, '\0');
    c[0] = static_cast<char>(0xB0 + row);
    c[1] = static_cast<char>(0xA1 + column);
    return c;
}

inline Vocabulary MakeVocabulary(int count, uint32_t variant)
{
    constexpr int kCharacters = 3755;
    std::mt19937 random(variant); // each variant gives its own, repeatable vocabulary
    std::vector<double> weights(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
        weights[i] = 1.0 / (i + 1);
    }
    std::discrete_distribution<int> character(weights.begin(), weights.end());
    // Two- and three-character words are the most common.
    std::discrete_distribution<int> length({0, 12, 40, 20, 15, 5, 4, 2, 2});
    Vocabulary v;
    v.Headwords.reserve(count);
    v.Explanations.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string word;
        int n = length(random);
        for (int k = 0; k < n; ++k) {
            word += Character(character(random));
        }
        v.Headwords.push_back(word);
        std::string explanation;
        int m = 20 + static_cast<int>(random() % 120);
        for (int k = 0; k < m; ++k) {
            explanation += Character(character(random));
        }
        explanation += "</P>";
        explanation += "Example sentence " + std::to_string(i);
        v.Explanations.push_back(explanation);
    }
    return v;
}

/// Writes the three data files as the import lays them out.
void WriteDictionary(const Vocabulary &v, const std::string &indexPath, const std::string &titlePath,
                     const std::string &contentPath);

/// Writes the tagged text that imports as the vocabulary.
std::string TaggedText(const Vocabulary &v);

/// Fills a program folder with `dictionaries` ticked dictionaries of `entries` entries each,
/// descriptors "cd1.ini"... and data files "index.cd1"...
void MakeProgramFolder(const std::string &folder, int dictionaries, int entries);

} // namespace lexivo::bench
