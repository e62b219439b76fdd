// SPDX-License-Identifier: MIT
// The rules that turn any list of entries into dictionaries of this program, shared by every
// import of another format, the bundled-data build among them (through lexivo-cli import-dict):
//   - a headword is one line without blanks at its ends, its letters in upper case (FoldCase,
//     gbtext.h: ASCII's and the cased letters of Latin, Greek and Cyrillic beyond it; every
//     query is upper-cased alike, and a lower-case ASCII letter could never be matched);
//   - no text holds NUL or other control bytes, and "<#" (which could open a marker of the
//     tagged text) becomes "<＃";
//   - an explanation over 65535 bytes is cut, at paragraph marks "</P>" where it can, else at
//     line breaks, else between characters, into pieces of the same headword; every piece after
//     the first opens with "（续）</P>";
//   - more than 50000 entries make several dictionaries of as nearly equal size as whole groups
//     allow (an entry and its continuations stay together), named "name (1)", "name (2)", ...
// All text here is stored bytes (GB18030).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// "（续）": opens every continuation of a long explanation.
inline constexpr std::string_view kContinued = "\xA3\xA8\xD0\xF8\xA3\xA9";
/// A paragraph break inside an explanation.
inline constexpr std::string_view kParagraph = "</P>";
/// A line break inside an explanation.
inline constexpr std::string_view kLine = "\r\n";

/// Text without NUL and other control bytes (TAB, LF and CR stay), "<#" made "<＃".
std::string CleanText(std::string_view text);
/// A headword as the rules above make it; empty when nothing is left.
std::string CleanHeadword(std::string_view text);

/// The explanation itself when it fits 65535 bytes, else its pieces as the rules above cut it,
/// each of at most 65535 bytes, the later ones opening with "（续）</P>".
std::vector<std::string> FitExplanation(std::string_view explanation);

/// Where each dictionary starts when entries are cut into dictionaries of at most maxEntries:
/// the fewest dictionaries, each as near the same size as possible, a cut only before an entry
/// that starts a group (groupStarts[i]) unless a group alone passes maxEntries. {0} for up to
/// maxEntries entries; empty for none.
std::vector<size_t> VolumeStarts(const std::vector<bool> &groupStarts, size_t maxEntries);

/// "name (n)" for the n-th (from 1) of several dictionaries; the name itself when count is 1.
std::string VolumeName(std::string_view name, size_t number, size_t count);

/// Gathers entries and cuts them into dictionaries by the rules above.
class DictionaryBuilder
{
public:
    struct Entry
    {
        std::string Headword;
        std::string Explanation;
    };

    /// Adds an entry (stored bytes). One whose headword is empty after cleaning is left out and
    /// counted; a long explanation gives several entries.
    void Add(std::string_view headword, std::string_view explanation);

    const std::vector<Entry> &Entries() const { return m_entries; }
    /// Entries left out for want of a headword.
    int32_t NoHeadword() const { return m_noHeadword; }
    /// Explanations over 65535 bytes, and the entries made to continue them.
    int32_t LongExplanations() const { return m_longExplanations; }
    int32_t Continuations() const { return m_continuations; }

    /// The first and one-past-last entry of each dictionary, at most maxEntries each.
    struct Volume
    {
        size_t First = 0;
        size_t End = 0;
    };
    std::vector<Volume> Volumes(size_t maxEntries) const;

    /// Entries first..end-1 as tagged text, closed by "<#BLOCK><#NR>": the text the import reads.
    std::string TaggedText(size_t first, size_t end) const;

private:
    std::vector<Entry> m_entries;
    std::vector<bool> m_groupStarts;
    int32_t m_noHeadword = 0;
    int32_t m_longExplanations = 0;
    int32_t m_continuations = 0;
};

} // namespace lexivo
