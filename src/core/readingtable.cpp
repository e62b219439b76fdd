// SPDX-License-Identifier: MIT
#include "readingtable.h"

#include "fileutil.h"
#include "gbtext.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace lexivo {

namespace {

constexpr std::string_view kMagic = "LEXIVO-READINGS 1 ";

uint64_t Fnv1a(std::string_view text)
{
    uint64_t hash = 14695981039346656037ULL; // the FNV-1a 64 offset basis
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Punctuation and blanks have no reading and take no syllable: ASCII other than letters and
// digits, and the double-byte symbols of rows A1-A9 (GB2312's punctuation, full-width forms
// and the like).
bool IsSilent(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    if (lead < 0x80) {
        return !((lead >= '0' && lead <= '9') || ((lead | 0x20) >= 'a' && (lead | 0x20) <= 'z'));
    }
    return character.size() == 2 && lead >= 0xA1 && lead <= 0xA9;
}

// Adds a reading to a list, as more tones of one already there when the two differ in the tones
// of one syllable only (中 zhong1 and zhong4 are one reading zhong with two tones): fewer
// readings to multiply and to index, and exactly the same matches.
void MergeReading(std::vector<Syllables> &readings, Syllables reading)
{
    for (Syllables &known : readings) {
        if (known.size() != reading.size()) {
            continue;
        }
        size_t differing = 0;
        size_t at = 0;
        bool sameSyllables = true;
        for (size_t i = 0; i < known.size() && sameSyllables; ++i) {
            sameSyllables = SyllableNumber(known[i]) == SyllableNumber(reading[i]);
            if (known[i] != reading[i]) {
                ++differing;
                at = i;
            }
        }
        if (sameSyllables && differing <= 1) {
            known[at] |= reading[at];
            return;
        }
    }
    readings.push_back(std::move(reading));
}

} // namespace

std::string ReadingTableHeader(std::string_view body)
{
    size_t lines = 0;
    for (char c : body) {
        lines += c == '\n' ? 1 : 0;
    }
    char header[80];
    std::snprintf(header, sizeof header, "%.*s%zu %016" PRIx64 "\n", static_cast<int>(kMagic.size()), kMagic.data(),
                  lines, Fnv1a(body));
    return header;
}

std::unique_ptr<ReadingTable> ReadingTable::Load(const std::string &path, Status &status)
{
    std::string text;
    if (!FileExists(path)) {
        status = Status::Missing;
        return nullptr;
    }
    if (!ReadWholeFile(path, text)) {
        status = Status::Damaged;
        return nullptr;
    }
    return Parse(std::move(text), status);
}

std::unique_ptr<ReadingTable> ReadingTable::Parse(std::string text, Status &status)
{
    status = Status::Damaged;
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos || !std::string_view(text).starts_with(kMagic)) {
        return nullptr;
    }
    const std::string_view body = std::string_view(text).substr(headerEnd + 1);
    if (std::string_view(text).substr(0, headerEnd + 1) != ReadingTableHeader(body)) {
        return nullptr; // cut short, grown or changed since the data build wrote it
    }
    std::unique_ptr<ReadingTable> table(new ReadingTable);
    table->m_text = std::move(text);
    const std::string_view all = std::string_view(table->m_text).substr(headerEnd + 1);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string_view::npos || tab + 1 == line.size()) {
            return nullptr;
        }
        const std::string_view word = line.substr(0, tab);
        std::vector<Syllables> readings;
        for (size_t from = tab + 1; from <= line.size();) {
            size_t next = line.find('\t', from);
            if (next == std::string_view::npos) {
                next = line.size();
            }
            // A syllable this program does not know leaves that reading out, not the table.
            if (auto syllables = ParseNumberedReading(line.substr(from, next - from));
                syllables && syllables->size() < 256) {
                MergeReading(readings, std::move(*syllables));
            }
            from = next + 1;
        }
        Span span{static_cast<uint32_t>(table->m_codes.size()), static_cast<uint32_t>(readings.size())};
        for (const Syllables &reading : readings) {
            table->m_codes.push_back(static_cast<SyllableCode>(reading.size()));
            table->m_codes.insert(table->m_codes.end(), reading.begin(), reading.end());
        }
        if (span.Count == 0) {
            continue;
        }
        if (!table->m_words.emplace(word, span).second) {
            return nullptr; // a word listed twice: not what the data build writes
        }
        for (size_t prefix = CharLength(word.data(), word.size()); prefix < word.size();
             prefix += CharLength(word.data() + prefix, word.size() - prefix)) {
            table->m_prefixes.insert(word.substr(0, prefix));
        }
    }
    status = Status::Loaded;
    return table;
}

std::vector<Syllables> ReadingTable::ReadingsOf(std::string_view headword) const
{
    std::vector<Syllables> readings{Syllables()};
    bool first = true;
    for (size_t at = 0; at < headword.size();) {
        const size_t length = CharLength(headword.data() + at, headword.size() - at);
        if (IsSilent(headword.substr(at, length))) {
            at += length;
            continue;
        }
        // The longest word of the table the headword continues with.
        const Span *best = nullptr;
        size_t bestEnd = at + length;
        for (size_t end = at + length;;) {
            const std::string_view candidate = headword.substr(at, end - at);
            if (auto found = m_words.find(candidate); found != m_words.end()) {
                best = &found->second;
                bestEnd = end;
            }
            if (end >= headword.size() || !m_prefixes.contains(candidate)) {
                break;
            }
            end += CharLength(headword.data() + end, headword.size() - end);
        }
        if (best == nullptr && first) {
            return {}; // a headword that does not start with a readable character has no reading
        }
        first = false;
        std::vector<Syllables> next;
        for (const Syllables &before : readings) {
            if (best == nullptr) {
                next.push_back(before);
                next.back().push_back(kUnknownSyllable);
                continue;
            }
            uint32_t code = best->First;
            for (uint32_t r = 0; r < best->Count && next.size() < kMaxReadingsPerHeadword; ++r) {
                const uint32_t count = m_codes[code];
                next.push_back(before);
                next.back().insert(next.back().end(), m_codes.begin() + code + 1, m_codes.begin() + code + 1 + count);
                code += count + 1;
            }
        }
        readings = std::move(next);
        at = bestEnd;
    }
    if (first) {
        return {};
    }
    std::vector<Syllables> merged;
    for (Syllables &reading : readings) {
        MergeReading(merged, std::move(reading));
    }
    return merged;
}

} // namespace lexivo
