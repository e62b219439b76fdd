// SPDX-License-Identifier: MIT
// The headword rules of a search, and the search over a whole title file at once.
//
// The import writes headwords one after another, each followed by a NUL, in entry order. Over
// titles laid out that way a search need not go entry by entry: a headword that begins with the
// pattern is NUL + pattern in the bytes (or the pattern at offset 0), one that equals it is NUL +
// pattern + NUL, one that holds it is the entry whose headword surrounds an occurrence. The scan
// finds every occurrence in one pass and turns each into its entry; the results are exactly those
// of the plain per-entry rule (HeadwordMatches), which tests and a fuzz target check.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The plain rule for one headword: mode kModeNormal, the headword begins with the pattern;
/// kModeExact, equals it; kModeInclude, holds it starting on a character boundary. Any other
/// mode value matches nothing.
bool HeadwordMatches(std::string_view headword, std::string_view pattern, uint8_t mode);

/// The rule of one search: HeadwordMatches with the cased letters beyond ASCII of the pattern
/// and of each headword compared without case (FoldCase, gbtext.h). A pattern without such a
/// letter compares bytes, exactly as HeadwordMatches and the scan below do: folding a headword
/// then changes only letters the pattern cannot match. ASCII letters compare as they are (the
/// query comes upper-cased, and so do the headwords an import writes).
class HeadwordRule
{
public:
    HeadwordRule(std::string_view pattern, uint8_t mode);
    /// The pattern holds a cased letter beyond ASCII: headwords are folded before they compare.
    bool Caseless() const { return m_caseless; }
    /// The pattern as headwords compare with it (folded when caseless).
    const std::string &Pattern() const { return m_pattern; }
    bool Matches(std::string_view headword);

private:
    std::string m_pattern; // folded when caseless
    uint8_t m_mode;
    bool m_caseless;
    std::string m_folded; // the last headword folded
};

/// Whether the headwords lie in the titles in entry order without overlapping: offsets strictly
/// ascending, each inside the titles and preceded by a NUL (but for one at offset 0), and the
/// titles ending in a NUL. A search may then use FindInLaidOutTitles. The offsets are given a
/// block at a time, as they are read, while they and the titles before them are still in the
/// processor's cache: Add reads the titles only up to the block's last offset.
class LayoutCheck
{
public:
    explicit LayoutCheck(std::string_view titles) : Titles(titles) {}
    /// The next offsets, in entry order.
    void Add(std::span<const int32_t> offsets);
    /// The verdict, once every offset was given and all of the titles are there.
    bool InOrder() const { return InOrder_ && !Titles.empty() && Titles.back() == '\0'; }
    /// True once the offsets given so far rule the layout out.
    bool Failed() const { return !InOrder_; }

private:
    std::string_view Titles;
    int64_t Previous = -1;
    bool InOrder_ = true;
};

/// How often each byte value occurs in a sample of the titles: the scan tests positions on the
/// needle's two rarest bytes first.
using ByteCounts = std::array<uint32_t, 256>;
ByteCounts SampleByteCounts(std::string_view titles);

/// Appends every entry whose headword matches the pattern (which holds no NUL) to hits, in entry
/// order. The titles must be laid out in order (LayoutCheck); offsets are the entries' title
/// offsets.
void FindInLaidOutTitles(std::string_view titles, std::span<const int32_t> offsets, std::string_view pattern,
                         uint8_t mode, const ByteCounts &counts, std::vector<int32_t> &hits);

/// The same over consecutive titles: the headwords of `entries` entries one right after another,
/// each ending in a NUL and nothing between (a title file as the import writes it), so that an
/// entry's headword is the one after as many NULs as its number and no offsets are needed.
/// starts gets the offset of each hit's headword. Titles holding more NULs than entries end the
/// search at the last entry.
void FindInConsecutiveTitles(std::string_view titles, int32_t entries, std::string_view pattern, uint8_t mode,
                             const ByteCounts &counts, std::vector<int32_t> &hits, std::vector<uint32_t> &starts);

/// How many NUL bytes the text holds.
size_t CountNuls(std::string_view text);

/// Where the headwords of consecutive titles begin: 0, then after each NUL, into starts until it
/// is full (titles of at most INT32_MAX bytes). Returns how many were written; a start equal to
/// the size of the titles (after their last NUL) is written too.
size_t TitleStarts(std::string_view titles, std::span<int32_t> starts);

/// How many NULs lie before each piece of kNulSamplePiece bytes of consecutive titles, and in all:
/// enough to find any headword's start with one short scan (ConsecutiveTitleStart).
inline constexpr size_t kNulSamplePiece = 64;
struct NulSamples
{
    std::vector<uint32_t> Before; // Before[k]: the NULs of titles[0, k × kNulSamplePiece)
    size_t Total = 0;
};
NulSamples SampleNuls(std::string_view titles);
/// Where the headword of an entry begins in the titles sampled (0 for the first; after the
/// entry-th NUL for the others); npos when the titles hold fewer headwords.
size_t ConsecutiveTitleStart(std::string_view titles, const NulSamples &samples, size_t entry);

} // namespace lexivo
