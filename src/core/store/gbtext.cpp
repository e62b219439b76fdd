// SPDX-License-Identifier: MIT
#include "store/gbtext.h"

#include "caseletters.h"
#include "store/encoding.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <unordered_map>

namespace lexivo {

bool IsCharBoundary(std::string_view text, size_t pos)
{
    size_t at = 0;
    while (at < pos && at < text.size()) {
        at += CharLength(text.data() + at, text.size() - at);
    }
    return at == pos;
}

namespace {

void AppendPacked(std::string &out, uint32_t packed)
{
    if (packed > 0xFFFF) {
        out.push_back(static_cast<char>(packed >> 24));
        out.push_back(static_cast<char>(packed >> 16));
    }
    out.push_back(static_cast<char>(packed >> 8));
    out.push_back(static_cast<char>(packed));
}

// Where GB18030 puts every cased letter beyond ASCII: GBK's rows A3 (fullwidth Latin), A6
// (Greek), A7 (Cyrillic) and A8 (pinyin's letters), and the four-byte forms of the basic plane
// (lead bytes 0x81-0x84). Other characters (Chinese above all) are passed over without the
// table, which a process builds only once a text holds such a character.
bool MayBeLetter(const char *character, size_t length)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    return length == 2 ? lead == 0xA3 || (lead >= 0xA6 && lead <= 0xA8) : length == 4 && lead <= 0x84;
}

// Every cased letter beyond ASCII in its stored form, with the stored form of its upper case.
class CaseTable
{
public:
    CaseTable()
    {
        // The letters and their upper cases, each pair on a line, converted in one piece.
        std::string utf8;
        for (const caseletters::Letter &letter : caseletters::kLetters) {
            AppendCodePoint(utf8, letter.Code);
            AppendCodePoint(utf8, letter.Upper);
            utf8 += '\n';
        }
        const std::string stored = FromUtf8(utf8);
        m_upper.reserve(std::size(caseletters::kLetters) * 2);
        for (size_t at = 0; at < stored.size();) {
            const size_t end = stored.find('\n', at);
            const std::string_view line = std::string_view(stored).substr(at, end - at);
            at = end == std::string::npos ? stored.size() : end + 1;
            const size_t first = CharLength(line.data(), line.size());
            const std::string_view letter = line.substr(0, first);
            const std::string_view upper = line.substr(first);
            // Every Unicode character has a GB18030 form of two or four bytes beyond ASCII, and
            // the letters lie where MayBeLetter looks.
            if (!MayBeLetter(letter.data(), letter.size()) || CharLength(upper.data(), upper.size()) != upper.size() ||
                !MayBeLetter(upper.data(), upper.size())) {
                continue;
            }
            Add(letter, PackCharacter(upper.data(), upper.size()));
            Add(upper, PackCharacter(upper.data(), upper.size()));
        }
    }

    /// The packed upper case of the character of the given length at text, one MayBeLetter
    /// passes (itself for a letter in upper case); 0 when it is no cased letter.
    uint32_t UpperOf(const char *text, size_t length) const
    {
        if (!m_starts[PackCharacter(text, 2)]) {
            return 0;
        }
        const auto found = m_upper.find(PackCharacter(text, length));
        return found != m_upper.end() ? found->second : 0;
    }

private:
    void Add(std::string_view letter, uint32_t upper)
    {
        m_starts[PackCharacter(letter.data(), 2)] = true;
        m_upper.emplace(PackCharacter(letter.data(), letter.size()), upper);
    }

    // The first two bytes of every letter: the whole of a two-byte one, and in a four-byte one
    // the lead byte and a digit, which no two-byte character has. Most characters of a
    // headword are looked up here alone.
    std::bitset<0x10000> m_starts;
    std::unordered_map<uint32_t, uint32_t> m_upper;
};

const CaseTable &Cases()
{
    static const CaseTable table;
    return table;
}

// CharLength, but GB18030 puts no byte below 0x30 inside a character: one cut short before such
// a byte ends there. So a NUL ending a headword in a title file ends its last character too, and
// a title file walked whole is walked as its headwords are one by one.
size_t LetterWalkLength(const char *text, size_t available)
{
    const size_t length = CharLength(text, available);
    for (size_t i = 1; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x30) {
            return i;
        }
    }
    return length;
}

// Calls onLetter(at, length, upper) for each cased letter beyond ASCII, in order, while it
// answers true.
template <typename OnLetter> void ForEachLetterBeyondAscii(std::string_view text, OnLetter &&onLetter)
{
    size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const size_t length = LetterWalkLength(text.data() + at, text.size() - at);
        if (MayBeLetter(text.data() + at, length)) {
            if (const uint32_t upper = Cases().UpperOf(text.data() + at, length); upper != 0) {
                if (!onLetter(at, length, upper)) {
                    return;
                }
            }
        }
        at += length;
    }
}

} // namespace

std::string FoldCase(std::string_view text, CaseLetters letters)
{
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    ForEachLetterBeyondAscii(text, [&](size_t at, size_t length, uint32_t upper) {
        result.append(text.substr(copied, at - copied));
        AppendPacked(result, upper);
        copied = at + length;
        return true;
    });
    result.append(text.substr(copied));
    if (letters == CaseLetters::All) {
        // Single bytes only: the trailing bytes of two- and four-byte characters stay.
        size_t at = 0;
        while (at < result.size()) {
            const size_t length = CharLength(result.data() + at, result.size() - at);
            if (length == 1 && result[at] >= 'a' && result[at] <= 'z') {
                result[at] = static_cast<char>(result[at] - 'a' + 'A');
            }
            at += length;
        }
    }
    return result;
}

bool FoldCaseChanges(std::string_view text)
{
    // ForEachLetterBeyondAscii's walk, with its most common characters (ASCII and GBK's
    // two-byte Chinese) passed over at a branch or two each: a title file is walked whole, and
    // every headword of a search entry by entry.
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        const unsigned char lead = data[at];
        if (lead < 0x80 || lead == 0xFF || at + 1 == size) { // as CharLength: 0x80 leads two bytes
            ++at;
            continue;
        }
        const unsigned char second = data[at + 1];
        if (second < 0x30) {
            ++at; // a lead byte cut short
            continue;
        }
        const bool fourBytes = second <= 0x39;
        if (!fourBytes && lead != 0xA3 && (lead < 0xA6 || lead > 0xA8)) {
            at += 2;
            continue;
        }
        const size_t length = LetterWalkLength(text.data() + at, size - at);
        if (MayBeLetter(text.data() + at, length)) {
            if (const uint32_t upper = Cases().UpperOf(text.data() + at, length);
                upper != 0 && upper != PackCharacter(text.data() + at, length)) {
                return true;
            }
        }
        at += length;
    }
    return false;
}

std::string_view FoldCaseBeyondAscii(std::string_view text, std::string &buffer)
{
    if (!FoldCaseChanges(text)) {
        return text;
    }
    buffer = FoldCase(text, CaseLetters::BeyondAscii);
    return buffer;
}

char32_t LowerCaseLetter(char32_t c)
{
    const auto *letters = std::begin(caseletters::kLetters);
    const auto *end = std::end(caseletters::kLetters);
    auto find = [&](char32_t code) {
        const auto *found = std::lower_bound(letters, end, code, [](const auto &l, char32_t v) { return l.Code < v; });
        return found != end && found->Code == code ? found : nullptr;
    };
    const auto *letter = find(c);
    const auto *lower = letter != nullptr && letter->Lower != c ? find(letter->Lower) : nullptr;
    return lower != nullptr && lower->Upper == c ? lower->Code : c;
}

bool HasCasedLetterBeyondAscii(std::string_view text)
{
    bool found = false;
    ForEachLetterBeyondAscii(text, [&](size_t, size_t, uint32_t) {
        found = true;
        return false;
    });
    return found;
}

} // namespace lexivo
