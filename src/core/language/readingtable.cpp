// SPDX-License-Identifier: MIT
#include "language/readingtable.h"

#include "store/fileutil.h"
#include "store/gbtext.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace lexivo {

namespace {

// Loads the reading table and looks up the readings of headwords. Parse checks the header against
// the body. For each line it then stores the word's merged readings in m_codes, and it inserts the
// word and each of its proper prefixes into an open-addressing table keyed by a hash that grows
// one character at a time. Two-byte keys are also copied into a directly indexed array. ReadingsOf
// only reads: at each point of a headword it takes the longest table word found there and
// multiplies the readings gathered so far.
constexpr std::string_view kMagic = "LEXIVO-READINGS 1 ";

// Punctuation and blanks have no reading and take no syllable: ASCII other than letters and
// digits, and the double-byte symbols of rows A1-A9 (GB2312's punctuation, full-width forms
// and the like).
bool IsSilent(std::string_view character)
{
    // Judged by the first byte: an ASCII character is silent unless it is a digit or letter, and a
    // two-byte one is silent when its lead is from A1 to A9.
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
    // A reading is folded in only when every syllable number agrees and at most one code differs;
    // that code's tone bits are then OR-ed in, so zhong1 and zhong4 become one code with bits 1
    // and 8. zhong1 guo2 and zhong4 guo3 stay apart, because merging them would also admit zhong1
    // guo3.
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
    return TableHeader(kMagic, body);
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
    // The status stays Damaged until the end, so every early return reports it.
    status = Status::Damaged;
    const size_t headerEnd = text.find('\n');
    if (headerEnd == std::string::npos || !std::string_view(text).starts_with(kMagic)) {
        return nullptr;
    }
    const std::string_view body = std::string_view(text).substr(headerEnd + 1);
    // The header recomputed from the body must equal the stored one byte for byte.
    if (std::string_view(text).substr(0, headerEnd + 1) != ReadingTableHeader(body)) {
        return nullptr; // cut short, grown or changed since the data build wrote it
    }
    std::unique_ptr<ReadingTable> table(new ReadingTable);
    // The text moves into the table before any key is taken: Insert stores each key as its offset
    // from m_text.data(), so the key views must point into this string.
    table->m_text = std::move(text);
    const std::string_view all = std::string_view(table->m_text).substr(headerEnd + 1);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        // A line with no tab, an empty word or nothing after the tab damages the whole table.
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
        // Each reading is stored as its syllable count followed by its codes, so "zhong1 guo2"
        // takes three entries; span records where the word's first reading starts and how many
        // readings there are.
        struct
        {
            uint32_t First, Count;
        } span{static_cast<uint32_t>(table->m_codes.size()), static_cast<uint32_t>(readings.size())};
        for (const Syllables &reading : readings) {
            table->m_codes.push_back(static_cast<SyllableCode>(reading.size()));
            table->m_codes.insert(table->m_codes.end(), reading.begin(), reading.end());
        }
        // A word whose readings were all dropped is not indexed, and its prefixes are not inserted
        // for it.
        if (span.Count == 0) {
            continue;
        }
        if (word.size() > UINT16_MAX) {
            return nullptr;
        }
        uint64_t hash = 0;
        // Each character extends the hash. Every proper prefix is inserted and marked IsPrefix,
        // and only the whole word takes the span; for a three-character word, the first one and
        // two characters are marked.
        for (size_t at = 0; at < word.size();) {
            const size_t length = CharLength(word.data() + at, word.size() - at);
            hash = Extend(hash, word.substr(at, length));
            at += length;
            Slot &slot = table->Insert(hash, word.substr(0, at));
            if (at < word.size()) {
                slot.IsPrefix = 1;
            } else if (slot.Count != 0) {
                return nullptr; // a word listed twice: not what the data build writes
            } else {
                slot.First = span.First;
                slot.Count = span.Count;
                ++table->m_wordCount;
            }
        }
    }
    // Two-byte keys, including those that are only prefixes, are copied into m_characters so that
    // ReadingsOf can index one character without probing; Count must fit in 16 bits.
    for (const Slot &slot : table->m_slots) {
        const auto *key = reinterpret_cast<const unsigned char *>(table->m_text.data() + slot.KeyOffset);
        if (slot.KeyLength == 2 && key[0] >= 0x81 && key[0] <= 0xFE && key[1] >= 0x40 && slot.Count <= UINT16_MAX) {
            Character &c = table->m_characters[static_cast<size_t>(key[0] - 0x81) * 192 + (key[1] - 0x40)];
            c = {slot.First, static_cast<uint16_t>(slot.Count), slot.IsPrefix, 1};
        }
    }
    status = Status::Loaded;
    return table;
}

uint64_t ReadingTable::Extend(uint64_t hash, std::string_view character)
{
    // The bytes are packed big-endian and mixed into the rotated hash, so the value after each
    // character is the hash of that prefix, and a lookup can reuse it as it reads on.
    uint32_t packed = 0;
    for (unsigned char c : character) {
        packed = packed << 8 | c;
    }
    return (std::rotl(hash, 21) ^ (packed + 0x9E3779B9u)) * 0xFF51AFD7ED558CCDULL;
}

const ReadingTable::Slot *ReadingTable::Find(uint64_t hash, std::string_view key) const
{
    // The top 21 bits pick a filter bit; a clear bit means no key with this hash was inserted.
    const size_t bit = hash >> (64 - 21);
    if (m_slots.empty() || (m_filter[bit / 64] >> (bit % 64) & 1) == 0) {
        return nullptr;
    }
    const size_t mask = m_slots.size() - 1;
    // Linear probing from a start mixed from the hash; an empty slot always lies ahead, because
    // Insert keeps the table at most half full.
    for (size_t i = (hash ^ (hash >> 29)) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.KeyLength == 0) {
            return nullptr;
        }
        if (slot.Hash == hash && slot.KeyLength == key.size() &&
            std::memcmp(m_text.data() + slot.KeyOffset, key.data(), key.size()) == 0) {
            return &slot;
        }
    }
}

ReadingTable::Slot *ReadingTable::Find(uint64_t hash, std::string_view key)
{
    return const_cast<Slot *>(static_cast<const ReadingTable *>(this)->Find(hash, key));
}

// Keys are views into m_text; the table doubles when half full.
ReadingTable::Slot &ReadingTable::Insert(uint64_t hash, std::string_view key)
{
    // An existing key is returned unchanged, so a key inserted earlier keeps its readings and
    // flags.
    if (Slot *found = Find(hash, key)) {
        return *found;
    }
    // The table grows before an insert would pass half full, to at least 1024 slots and by
    // doubling, so its size stays a power of two and the mask works; keys are unique, so rehashing
    // only looks for empty slots.
    if ((m_used + 1) * 2 > m_slots.size()) {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, old.size() * 2), Slot());
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.KeyLength != 0) {
                size_t i = (slot.Hash ^ (slot.Hash >> 29)) & mask;
                while (m_slots[i].KeyLength != 0) {
                    i = (i + 1) & mask;
                }
                m_slots[i] = slot;
            }
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = (hash ^ (hash >> 29)) & mask;
    while (m_slots[i].KeyLength != 0) {
        i = (i + 1) & mask;
    }
    const size_t bit = hash >> (64 - 21);
    m_filter[bit / 64] |= uint64_t{1} << (bit % 64);
    Slot &slot = m_slots[i];
    slot.Hash = hash;
    slot.KeyOffset = static_cast<uint32_t>(key.data() - m_text.data());
    slot.KeyLength = static_cast<uint16_t>(key.size());
    ++m_used;
    return slot;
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
        struct
        {
            uint32_t First = 0, Count = 0;
        } best;
        // By default the match spans one character, so a character with no reading advances by
        // one.
        size_t bestEnd = at + length;
        uint64_t hash = 0;
        for (size_t end = at;;) {
            const size_t next = CharLength(headword.data() + end, headword.size() - end);
            hash = Extend(hash, headword.substr(end, next));
            end += next;
            uint32_t first = 0, count = 0;
            bool isPrefix = false;
            const auto *c = reinterpret_cast<const unsigned char *>(headword.data() + at);
            // A two-byte span with a double-byte lead is one character and is read from
            // m_characters; other spans probe the hash table with the hash built so far.
            if (end - at == 2 && c[0] >= 0x81 && c[1] >= 0x40) {
                const Character &character = m_characters[static_cast<size_t>(c[0] - 0x81) * 192 + (c[1] - 0x40)];
                first = character.First;
                count = character.Count;
                isPrefix = character.IsPrefix != 0;
            } else if (const Slot *found = Find(hash, headword.substr(at, end - at))) {
                first = found->First;
                count = found->Count;
                isPrefix = found->IsPrefix != 0;
            }
            if (count != 0) {
                best = {first, count};
                bestEnd = end;
            }
            // The search extends only while the text so far begins some longer word; each hit with
            // readings replaces best, so the longest match wins.
            if (!isPrefix || end >= headword.size()) {
                break;
            }
        }
        // Only an unreadable first character rejects the headword; later ones become
        // kUnknownSyllable.
        if (best.Count == 0 && first) {
            return {}; // a headword that does not start with a readable character has no reading
        }
        first = false;
        if (best.Count <= 1) {
            // One reading (or none): every reading so far goes on with it, nothing multiplies.
            const SyllableCode *codes = best.Count == 0 ? nullptr : m_codes.data() + best.First;
            for (Syllables &reading : readings) {
                if (codes == nullptr) {
                    reading.push_back(kUnknownSyllable);
                } else {
                    reading.insert(reading.end(), codes + 1, codes + 1 + codes[0]);
                }
            }
            at = bestEnd;
            continue;
        }
        std::vector<Syllables> next;
        for (const Syllables &before : readings) {
            if (best.Count == 0) {
                next.push_back(before);
                next.back().push_back(kUnknownSyllable);
                continue;
            }
            uint32_t code = best.First;
            // Each earlier reading is copied once per reading of this word, so 2 readings then 3
            // give 6; the total stops at kMaxReadingsPerHeadword, and the rest are dropped.
            for (uint32_t r = 0; r < best.Count && next.size() < kMaxReadingsPerHeadword; ++r) {
                const uint32_t count = m_codes[code];
                next.push_back(before);
                next.back().insert(next.back().end(), m_codes.begin() + code + 1, m_codes.begin() + code + 1 + count);
                code += count + 1;
            }
        }
        readings = std::move(next);
        at = bestEnd;
    }
    // A headword of only silent characters never cleared first and gets no reading.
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
