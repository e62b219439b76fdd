// SPDX-License-Identifier: MIT
// Traditional characters folded to simplified ("简繁通查"), on stored GB18030 text.
//
// The mapping is OpenCC's "t2s" (phrases first, then single characters), so 頭髮 folds to 头发 and
// 後來 to 后来. Folding is applied the same way to a query and to every headword; the headwords
// are folded once, when their derived index is built (headwordindex.h), never at search time.
// Only text holding a character or a phrase that t2s's tables change goes through OpenCC: any
// other text comes out of it unchanged anyway, and most headwords are such text, so a dictionary
// folds in a fraction of the time a conversion of every headword would take. Those keys are
// gathered from the tables at their first use: folding one query needs only the conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lexivo {

class TraditionalFolder
{
public:
    /// The folder of this process, opened on first use (OpenCC loads its tables in a few
    /// milliseconds); nullptr when OpenCC's t2s configuration cannot be loaded.
    static TraditionalFolder *Shared();

    ~TraditionalFolder();
    TraditionalFolder(const TraditionalFolder &) = delete;
    TraditionalFolder &operator=(const TraditionalFolder &) = delete;

    /// One text folded. Bytes that are not GB18030 stay as they are. Converted at once: the keys
    /// of the tables are gathered only when the conversion changed something.
    std::string Fold(std::string_view stored) const;
    /// Many texts folded in one conversion (the headwords of a dictionary); the same answers as
    /// Fold on each, in the same order.
    std::vector<std::string> FoldAll(const std::vector<std::string_view> &stored) const;

    /// True when the text holds a character or a phrase that t2s changes: only such text can
    /// change when folded.
    bool MayChange(std::string_view stored) const;

    /// One character (UTF-8) folded by t2s's table of characters alone, the phrases aside: how
    /// the full-text search folds, character by character. Any other character as it is.
    std::string FoldCharacter(std::string_view utf8) const;
    /// Every character (UTF-8) that FoldCharacter turns into the given one, that one first.
    std::vector<std::string> CharacterVariants(std::string_view foldedUtf8) const;

private:
    struct Converter;
    // What the tables change, gathered once (Keys).
    struct Tables
    {
        std::unordered_set<uint32_t> Characters; // characters t2s changes, stored bytes packed
        // For double-byte characters, looked up most, the same two facts as bits by code: t2s
        // changes the character; a phrase of the tables starts with it.
        std::vector<bool> Changes, StartsPhrase;
        std::string PhraseText;                       // the stored bytes Phrases points into
        std::unordered_set<std::string_view> Phrases; // phrases t2s changes, stored bytes
        std::unordered_set<uint64_t> PhraseStarts;    // their first two characters, packed
        size_t LongestPhrase = 0;                     // in characters
        // t2s's single characters (UTF-8): each changed one to its folded form, and each folded
        // form to the characters that fold to it.
        std::unordered_map<std::string, std::string> CharacterFold;
        std::unordered_map<std::string, std::vector<std::string>> CharacterVariants;
    };
    explicit TraditionalFolder(std::unique_ptr<Converter> converter);
    std::string Convert(std::string_view stored) const;
    const Tables &Keys() const;
    std::unique_ptr<Converter> m_converter;
    mutable std::once_flag m_tablesGathered;
    mutable std::unique_ptr<Tables> m_tables;
};

} // namespace lexivo
