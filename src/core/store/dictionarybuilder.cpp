// SPDX-License-Identifier: MIT
#include "store/dictionarybuilder.h"

#include "store/dictionaryreader.h"
#include "store/gbtext.h"
#include "store/taggedtext.h"

#include <algorithm>
#include <cmath>

namespace lexivo {

namespace {

// "＃" (A3 A3): the full-width sign that stands for '#' after '<', so that no marker can open.
constexpr std::string_view kFullWidthHash = "\xA3\xA3";

// Splits text at every separator; with an empty separator, into characters.
std::vector<std::string_view> Units(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> units;
    if (separator.empty()) {
        for (size_t at = 0; at < text.size();) {
            const size_t length = CharLength(text.data() + at, text.size() - at);
            units.push_back(text.substr(at, length));
            at += length;
        }
        return units;
    }
    size_t start = 0;
    for (size_t found; (found = text.find(separator, start)) != std::string_view::npos;
         start = found + separator.size()) {
        units.push_back(text.substr(start, found - start));
    }
    units.push_back(text.substr(start));
    return units;
}

// Greedy pieces of at most limit bytes made of whole units joined by the separator; empty when
// a unit alone passes the limit. One pass, keeping the size of the piece being filled.
std::vector<std::string> Pieces(std::string_view text, std::string_view separator, size_t limit)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool started = false;
    for (std::string_view unit : Units(text, separator)) {
        if (unit.size() > limit) {
            return {};
        }
        if (started && piece.size() + separator.size() + unit.size() <= limit) {
            piece.append(separator).append(unit);
            continue;
        }
        if (started) {
            pieces.push_back(std::move(piece));
        }
        piece.assign(unit);
        started = true;
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace

std::string CleanText(std::string_view text)
{
    // Bytes below 0x20 and 0x7F, '<' and '#' are never part of a GB18030 multi-byte character,
    // so they are handled byte by byte.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            continue;
        }
        if (c == '#' && !out.empty() && out.back() == '<') {
            out.append(kFullWidthHash);
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string CleanHeadword(std::string_view text)
{
    const std::string clean = CleanText(text);
    std::string line;
    line.reserve(clean.size());
    bool blank = false;
    for (char c : clean) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line.push_back(' ');
            blank = false;
        }
        line.push_back(c);
    }
    return FoldCase(line);
}

std::vector<std::string> FitExplanation(std::string_view explanation)
{
    if (explanation.size() <= kMaxContentLength) {
        return {std::string(explanation)};
    }
    const size_t room = kMaxContentLength - kContinued.size() - kParagraph.size();
    std::vector<std::string> pieces;
    for (std::string_view separator : {kParagraph, kLine, std::string_view{}}) {
        pieces = Pieces(explanation, separator, room);
        if (!pieces.empty()) {
            break;
        }
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
        pieces[i].insert(0, std::string(kContinued) + std::string(kParagraph));
    }
    return pieces;
}

std::vector<size_t> VolumeStarts(const std::vector<bool> &groupStarts, size_t maxEntries)
{
    const size_t n = groupStarts.size();
    if (n == 0 || maxEntries == 0) {
        return {};
    }
    // The fewest dictionaries first; cuts at the group start nearest to an even share. Groups
    // are short (an entry and its few continuations), so one more dictionary is rarely needed.
    for (size_t count = (n + maxEntries - 1) / maxEntries; count <= n; ++count) {
        std::vector<size_t> starts{0};
        for (size_t k = 1; k < count; ++k) {
            const size_t ideal = static_cast<size_t>(
                std::llround(static_cast<double>(n) * static_cast<double>(k) / static_cast<double>(count)));
            size_t best = n;
            for (size_t d = 0; d < n; ++d) {
                if (ideal >= d && ideal - d > starts.back() && groupStarts[ideal - d]) {
                    best = ideal - d;
                    break;
                }
                if (ideal + d < n && ideal + d > starts.back() && groupStarts[ideal + d]) {
                    best = ideal + d;
                    break;
                }
                if (ideal < d && ideal + d >= n) {
                    break;
                }
            }
            if (best == n) {
                break;
            }
            starts.push_back(best);
        }
        bool fits = starts.size() == count;
        for (size_t i = 0; fits && i < starts.size(); ++i) {
            const size_t end = i + 1 < starts.size() ? starts[i + 1] : n;
            fits = end - starts[i] <= maxEntries;
        }
        if (fits) {
            return starts;
        }
        if (count >= 4 * ((n + maxEntries - 1) / maxEntries) + 4) {
            break; // groups too large for balanced cuts: fill each dictionary in turn
        }
    }
    std::vector<size_t> starts;
    size_t start = 0;
    while (start < n) {
        starts.push_back(start);
        size_t end = std::min(n, start + maxEntries);
        // Back to a group start when the dictionary would otherwise end inside a group.
        size_t cut = end;
        while (cut < n && cut > start + 1 && !groupStarts[cut]) {
            --cut;
        }
        start = cut > start + 1 && (cut == n || groupStarts[cut]) ? cut : end;
    }
    return starts;
}

std::string VolumeName(std::string_view name, size_t number, size_t count)
{
    if (count <= 1) {
        return std::string(name);
    }
    return std::string(name) + " (" + std::to_string(number) + ")";
}

void DictionaryBuilder::Add(std::string_view headword, std::string_view explanation)
{
    std::string clean = CleanHeadword(headword);
    if (clean.empty()) {
        ++m_noHeadword;
        return;
    }
    // The import drops trailing blanks and line breaks; the length that counts is the one after.
    const std::string text = TrimTrailing(CleanText(explanation));
    std::vector<std::string> pieces = FitExplanation(text);
    if (pieces.size() > 1) {
        ++m_longExplanations;
        m_continuations += static_cast<int32_t>(pieces.size() - 1);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        m_entries.push_back({clean, std::move(pieces[i])});
        m_groupStarts.push_back(i == 0);
    }
}

std::vector<DictionaryBuilder::Volume> DictionaryBuilder::Volumes(size_t maxEntries) const
{
    const std::vector<size_t> starts = VolumeStarts(m_groupStarts, maxEntries);
    std::vector<Volume> volumes;
    for (size_t i = 0; i < starts.size(); ++i) {
        volumes.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : m_entries.size()});
    }
    return volumes;
}

std::string DictionaryBuilder::TaggedText(size_t first, size_t end) const
{
    end = std::min(end, m_entries.size());
    size_t bytes = kClosingBlock.size() + 2;
    for (size_t i = first; i < end; ++i) {
        bytes += kBlockMarker.size() + m_entries[i].Headword.size() + kNrMarker.size() +
                 m_entries[i].Explanation.size() + kLine.size();
    }
    std::string text;
    text.reserve(bytes);
    for (size_t i = first; i < end; ++i) {
        text.append(kBlockMarker).append(m_entries[i].Headword).append(kNrMarker);
        text.append(m_entries[i].Explanation).append(kLine);
    }
    text.append(kClosingBlock).append(kLine);
    return text;
}

} // namespace lexivo
