// SPDX-License-Identifier: MIT
#include "language/wordsplit.h"

#include "store/encoding.h"
#include "store/fileutil.h"
#include "store/gbtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lexivo {

namespace {

// One decoded character of the input.
struct Character
{
    char32_t Code = 0;
    size_t Start = 0;  // byte offset in the UTF-8 text
    size_t Length = 0; // UTF-8 bytes; 1 for an invalid byte
    bool Valid = false;
};

std::vector<Character> Decode(std::string_view text)
{
    std::vector<Character> characters;
    characters.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && at + length <= text.size();
        for (size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            length = 1;
        }
        characters.push_back({code, at, length, valid});
        at += length;
    }
    return characters;
}

bool IsLatinLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

SplitPiece::Kind KindOf(const Character &c)
{
    if (!c.Valid) {
        return SplitPiece::Kind::Separator;
    }
    if (IsChineseCharacter(c.Code)) {
        return SplitPiece::Kind::Chinese;
    }
    if (IsLatinLetter(c.Code)) {
        return SplitPiece::Kind::Latin;
    }
    if (IsDigit(c.Code)) {
        return SplitPiece::Kind::Number;
    }
    return SplitPiece::Kind::Separator;
}

// Divides one run of Chinese characters [first, end) along its most probable path: from the end
// of the run backwards, the best weight of the rest from each character on.
void SplitChineseRun(std::string_view text, const std::vector<Character> &characters, size_t first, size_t end,
                     const HeadwordTest &isHeadword, const WordTable &words, const CharacterFold &fold,
                     std::vector<SplitPiece> &pieces)
{
    const size_t count = end - first;
    // The look-up form of every character, and where each starts in the joined form.
    std::string keys;
    std::vector<size_t> keyStart(count + 1);
    for (size_t i = 0; i < count; ++i) {
        const Character &c = characters[first + i];
        std::string stored = FromUtf8(text.substr(c.Start, c.Length));
        keyStart[i] = keys.size();
        keys += fold ? fold(stored) : stored;
    }
    keyStart[count] = keys.size();
    auto key = [&](size_t from, size_t to) {
        return std::string_view(keys).substr(keyStart[from], keyStart[to] - keyStart[from]);
    };

    const double unknown = words.DefaultLogWeight();
    std::vector<double> best(count + 1, 0.0);
    std::vector<size_t> next(count + 1, count);
    // A run that is itself a headword stands alone between the text's edges, punctuation or
    // letters: it was typed, selected or written as one word, and comes back whole (next[0] is
    // its end) however its characters weigh. Within a longer run the weights decide.
    const bool whole = count > 1 && isHeadword && isHeadword(key(0, count));
    for (size_t i = whole ? 0 : count; i-- > 0;) {
        // A single character is always a way on, listed or not.
        best[i] = words.LogWeight(key(i, i + 1)).value_or(unknown) + best[i + 1];
        next[i] = i + 1;
        const size_t last = std::min(count, i + kLongestWord);
        for (size_t j = i + 2; j <= last; ++j) {
            const std::string_view word = key(i, j);
            if (!isHeadword || !isHeadword(word)) {
                continue;
            }
            const double weight = words.LogWeight(word).value_or(unknown) + best[j];
            if (weight > best[i]) {
                best[i] = weight;
                next[i] = j;
            }
        }
    }
    for (size_t i = 0; i < count; i = next[i]) {
        const Character &from = characters[first + i];
        const Character &to = characters[first + next[i] - 1];
        SplitPiece piece;
        piece.PieceKind = SplitPiece::Kind::Chinese;
        piece.Start = from.Start;
        piece.Text = std::string(text.substr(from.Start, to.Start + to.Length - from.Start));
        piece.Key = std::string(key(i, next[i]));
        pieces.push_back(std::move(piece));
    }
}

// The smallest count of all occurrences a table is taken to have.
constexpr double kLeastTotal = 1e6;

} // namespace

bool IsChineseCharacter(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x323AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F) || c == 0x3007;
}

WordTable::LoadStatus WordTable::Load(const std::string &path)
{
    m_list.clear();
    m_added.clear();
    m_total = 0;
    if (!ReadWholeFile(path, m_words)) {
        m_words.clear();
        return LoadStatus::Missing;
    }
    const std::string_view text = m_words;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            continue;
        }
        const size_t tab = line.find('\t');
        uint32_t frequency = 0;
        const char *numberEnd = line.data() + line.size();
        if (tab == 0 || tab == std::string_view::npos ||
            std::from_chars(line.data() + tab + 1, numberEnd, frequency).ptr != numberEnd || frequency == 0) {
            m_list.clear();
            m_words.clear();
            m_total = 0;
            return LoadStatus::Damaged;
        }
        m_list.push_back({line.substr(0, tab), frequency});
    }
    Sort();
    return LoadStatus::Loaded;
}

void WordTable::Add(std::string_view word, uint32_t frequency)
{
    m_added.emplace_back(word);
    m_list.push_back({m_added.back(), frequency});
    Sort();
}

// The data build writes the table sorted, each word once; any other table is put in that order,
// a word listed twice keeping its larger frequency.
void WordTable::Sort()
{
    const auto byText = [](const Word &a, const Word &b) { return a.Text < b.Text; };
    if (!std::is_sorted(m_list.begin(), m_list.end(), byText)) {
        std::stable_sort(m_list.begin(), m_list.end(), byText);
    }
    std::vector<Word> unique;
    unique.reserve(m_list.size());
    m_total = 0;
    for (const Word &word : m_list) {
        if (!unique.empty() && unique.back().Text == word.Text) {
            m_total -= unique.back().Frequency;
            unique.back().Frequency = std::max(unique.back().Frequency, word.Frequency);
        } else {
            unique.push_back(word);
        }
        m_total += unique.back().Frequency;
    }
    m_list = std::move(unique);
}

std::optional<double> WordTable::LogWeight(std::string_view word) const
{
    const auto it = std::lower_bound(m_list.begin(), m_list.end(), word,
                                     [](const Word &a, std::string_view text) { return a.Text < text; });
    if (it == m_list.end() || it->Text != word) {
        return std::nullopt;
    }
    return std::log(static_cast<double>(it->Frequency)) - std::log(std::max(m_total, kLeastTotal));
}

std::optional<size_t> WordTable::Rank(std::string_view word) const
{
    const auto it = std::lower_bound(m_list.begin(), m_list.end(), word,
                                     [](const Word &a, std::string_view text) { return a.Text < text; });
    if (it == m_list.end() || it->Text != word) {
        return std::nullopt;
    }
    const auto more =
        std::count_if(m_list.begin(), m_list.end(), [&](const Word &other) { return other.Frequency > it->Frequency; });
    return static_cast<size_t>(more) + 1;
}

double WordTable::DefaultLogWeight() const
{
    // A word seen once. Every word costs something, so that without a table (or for words it
    // does not list) fewer, longer words win over many single characters.
    return -std::log(std::max(m_total, kLeastTotal));
}

std::vector<SplitPiece> SplitText(std::string_view utf8, const HeadwordTest &isHeadword, const WordTable &words,
                                  const CharacterFold &fold)
{
    const std::vector<Character> characters = Decode(utf8);
    std::vector<SplitPiece> pieces;
    size_t i = 0;
    while (i < characters.size()) {
        const SplitPiece::Kind kind = KindOf(characters[i]);
        size_t end = i + 1;
        if (kind == SplitPiece::Kind::Latin || kind == SplitPiece::Kind::Number) {
            // Letters and digits stay together: "MP3", "3D", "2024".
            while (end < characters.size() && (KindOf(characters[end]) == SplitPiece::Kind::Latin ||
                                               KindOf(characters[end]) == SplitPiece::Kind::Number)) {
                ++end;
            }
        } else {
            while (end < characters.size() && KindOf(characters[end]) == kind) {
                ++end;
            }
        }
        if (kind == SplitPiece::Kind::Chinese) {
            SplitChineseRun(utf8, characters, i, end, isHeadword, words, fold, pieces);
        } else {
            SplitPiece piece;
            const size_t start = characters[i].Start;
            piece.Text =
                std::string(utf8.substr(start, characters[end - 1].Start + characters[end - 1].Length - start));
            piece.Start = start;
            bool letters = false;
            for (size_t k = i; k < end; ++k) {
                letters = letters || KindOf(characters[k]) == SplitPiece::Kind::Latin;
            }
            piece.PieceKind = kind == SplitPiece::Kind::Separator ? kind
                              : letters                           ? SplitPiece::Kind::Latin
                                                                  : SplitPiece::Kind::Number;
            if (piece.PieceKind != SplitPiece::Kind::Separator) {
                piece.Key = FoldCase(FromUtf8(piece.Text)); // as headwords store letters
            }
            pieces.push_back(std::move(piece));
        }
        i = end;
    }
    return pieces;
}

} // namespace lexivo
