// SPDX-License-Identifier: MIT
// Full-text words: how an explanation is cut into the words the full-text search matches, how a
// query is read, and where a query occurs in a text.
//
// The rules, over UTF-8 text (the index is derived data and holds UTF-8; stored text reaches here
// through encoding.h):
//   - every Chinese character (and every kana, hangul, radical or private-use character) is a
//     word of its own, so Chinese matches on character boundaries, as a run of characters;
//   - every other run of letters and digits is one word, case-folded by SQLite's own "unicode61"
//     word splitter (diacritics kept): "Water" and "water" are the same word, "waterfall" another;
//   - between two words at least one of which is Chinese, anything in between (a comma, a blank,
//     a line break) is a gap that a run of characters does not cross: 明月 does not match "明，月";
//     a line break is a gap between any two words;
//   - each line is a sense; a leading number ("1. ", "(2)", "③") is not part of it.
// With traditional and simplified as one ("简繁通查"), a Chinese character of a text and of a
// query is matched by its folded form (HanFolding); the index holds characters as written and is
// asked for every character of the query's folded forms.
// A query is words separated by blanks, all required; a part in double quotes ("" or “”) is one
// phrase. Hits are ordered: an entry with a sense that is exactly the query, then one with a
// sense beginning with it, then the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexivo {

/// One word of a text, or a gap between two words.
struct TextToken
{
    enum class Kind : uint8_t
    {
        Word, // letters and digits, case-folded
        Han,  // one Chinese (or other CJK) character
        Gap,  // what separates two words that a phrase may not run across
    };
    Kind kind = Kind::Word;
    bool SenseFirst = false; // the first word of a line's sense
    bool SenseLast = false;  // the last word of a line's sense
    uint32_t Start = 0;      // UTF-8 byte range in the text
    uint32_t End = 0;
    std::string Text; // the word as matched; kGapToken for a gap
};

/// Traditional and simplified characters as one, character by character (UTF-8 in and out).
struct HanFolding
{
    std::function<std::string(std::string_view character)> Fold;
    /// Every character whose Fold is the given folded character, that one first.
    std::function<std::vector<std::string>(std::string_view folded)> Variants;
};

/// The text of a gap in the index and in queries; no word is ever spelt so.
inline constexpr std::string_view kGapToken = "|";

/// Cuts text into TextTokens. It uses SQLite's "unicode61" word splitter (of FTS5, from a private
/// in-memory connection opened at the first text that has anything but Chinese characters) for the
/// words that are not Chinese.
class TextSplitter
{
public:
    TextSplitter();
    ~TextSplitter();
    TextSplitter(const TextSplitter &) = delete;
    TextSplitter &operator=(const TextSplitter &) = delete;

    /// False when SQLite's word splitter could not be had; Split then gives Chinese words only.
    bool Ok() const;

    /// Replaces out with the tokens of utf8, in text order; with folding, each Chinese token's
    /// Text is its folded character (Start and End still span the character as written).
    void Split(std::string_view utf8, std::vector<TextToken> &out, const HanFolding *folding = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// A query as the full-text search reads it.
struct FullTextQuery
{
    /// The required parts in the order typed: each a run of tokens (with gaps) that must occur in
    /// a row.
    std::vector<std::vector<std::string>> Parts;
    /// Read with folding: each folded character of Parts that stands for several as written, with
    /// them all (itself first). The index is asked for every form of a part, up to
    /// kMaxPhraseForms of them.
    std::unordered_map<std::string, std::vector<std::string>> Variants;
    /// The folding the query was read with (nullptr: none); a text is split with the same.
    const HanFolding *Folding = nullptr;

    /// No word at all (only blanks or punctuation): nothing can match.
    bool Empty() const { return Parts.empty(); }

    /// A phrase as the index is asked for it: each form as written (one, unless read with folding),
    /// a run of tokens that must follow one another, any form matching.
    using PhraseForms = std::vector<std::vector<std::string>>;
    /// A sense is exactly the query: its tokens with the sense markers of fulltext.cpp.
    PhraseForms ExactForms() const;
    /// A sense begins with the query.
    PhraseForms BeginsForms() const;
    /// Each part, all required.
    std::vector<PhraseForms> PartForms() const;

    /// The same phrases written as expressions of FTS5's query syntax (to read them), one per
    /// MatchGroup, so that no entry matches two: a sense is exactly the query; a sense begins with
    /// it (and none is it); every part occurs (and no sense is or begins with the query).
    std::string ExactExpression() const;
    std::string BeginsExpression() const;
    std::string ElsewhereExpression() const;
    /// Every part occurs: the three groups together.
    std::string AllExpression() const;
};

/// The most forms as written that one part of a folded query is looked up in: a part of four
/// characters of four forms each is; past that, the forms made of the first variants are.
inline constexpr size_t kMaxPhraseForms = 256;

/// Reads a query given in UTF-8; with folding, its Chinese characters folded (the text it is
/// matched against must be split with the same folding).
FullTextQuery ParseFullTextQuery(std::string_view utf8, const TextSplitter &splitter,
                                 const HanFolding *folding = nullptr);

/// How an entry's text matches: no match, or the group it is ordered in.
enum class MatchGroup : uint8_t
{
    ExactSense = 0,  // a sense is exactly the query
    SenseBegins = 1, // a sense begins with the query
    Elsewhere = 2,   // every part occurs somewhere
    None = 3,        // some part does not occur
};

/// The group of a text (tokens from TextSplitter::Split) for a query. The index finds the same.
MatchGroup MatchText(const FullTextQuery &query, const std::vector<TextToken> &tokens);

/// A byte range [Start, End).
struct TextRange
{
    uint32_t Start = 0;
    uint32_t End = 0;
    bool operator==(const TextRange &) const = default;
};

/// Where the parts of the query occur in the text: UTF-8 byte ranges, ascending, overlapping
/// ones joined.
std::vector<TextRange> MatchRanges(const FullTextQuery &query, const std::vector<TextToken> &tokens);

/// The same ranges counted in UTF-16 code units of the same text (the positions a Qt text
/// document uses).
std::vector<TextRange> Utf16Ranges(std::string_view utf8, const std::vector<TextRange> &ranges);

} // namespace lexivo
