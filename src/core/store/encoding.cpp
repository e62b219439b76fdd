// SPDX-License-Identifier: MIT
#include "store/encoding.h"

#include "gbktable.h"
#include "store/fileutil.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <new>

namespace lexivo {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf32LeMark{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BeMark{"\0\0\xFE\xFF", 4};
constexpr std::string_view kGb18030Mark = "\x84\x31\x95\x33";

// Runs one iconv conversion over the whole input. An unconvertible sequence is replaced and the
// conversion goes on one byte further (for UTF-16 input, one code unit further). ok is set to
// false and firstBad to the input offset of the first such sequence.
std::string Convert(const char *to, const char *from, std::string_view input, std::string_view replacement, bool *ok,
                    size_t *firstBad = nullptr, size_t step = 1)
{
    if (ok) {
        *ok = true;
    }
    std::string out;
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) {
            throw std::bad_alloc(); // not bad text: the caller must not store an empty one
        }
        if (ok) {
            *ok = false;
        }
        if (firstBad) {
            *firstBad = 0;
        }
        return out;
    }
    struct CloseConversion
    {
        iconv_t Cd;
        ~CloseConversion() { ::iconv_close(Cd); }
    } close{cd};
    bool clean = true;
    out.reserve(input.size() * 2);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL (a sequence cut off at the end): replace it and go on.
            if (clean && firstBad) {
                *firstBad = input.size() - inLeft;
            }
            clean = false;
            out.append(replacement);
            const size_t skip = inLeft < step ? inLeft : step;
            in += skip;
            inLeft -= skip;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (ok) {
        *ok = clean;
    }
    return out;
}

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// The encoding a byte-order mark names, and the mark's length; nullopt without a mark.
std::optional<std::pair<TextEncoding, size_t>> ByteOrderMark(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Mark)) {
        return std::pair{TextEncoding::Utf8, kUtf8Mark.size()};
    }
    // FF FE 00 00 is read as UTF-32, never as UTF-16 starting with a NUL.
    if (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark)) {
        return std::pair{TextEncoding::Utf32, size_t{4}};
    }
    if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        return std::pair{TextEncoding::Utf16, size_t{2}};
    }
    if (bytes.starts_with(kGb18030Mark)) {
        return std::pair{TextEncoding::Gb18030, kGb18030Mark.size()};
    }
    return std::nullopt;
}

// NUL bytes at each offset modulo unit (2 or 4).
std::array<size_t, 4> NulsByOffset(std::string_view bytes, size_t unit)
{
    std::array<size_t, 4> nuls{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            ++nuls[i % unit];
        }
    }
    return nuls;
}

// Rule 2 of encoding.h: UTF-16 without a mark, by where its NULs stand.
bool LooksLikeUtf16(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() % 2 != 0) {
        return false;
    }
    const auto nuls = NulsByOffset(bytes, 2);
    const size_t units = bytes.size() / 2;
    for (const auto &[more, fewer] : {std::pair{nuls[1], nuls[0]}, std::pair{nuls[0], nuls[1]}}) {
        if (more >= 2 && more * 16 >= units && more >= fewer * 4) {
            return true;
        }
    }
    return false;
}

// The byte order of UTF-16 or UTF-32 text: its mark's, else big-endian when NULs stand more often
// in the first byte of a unit than in the last (ASCII and CJK text keep the high bytes empty).
bool BigEndian(std::string_view bytes, size_t unit)
{
    if (unit == 4 && (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark))) {
        return bytes.starts_with(kUtf32BeMark);
    }
    if (unit == 2 && (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark))) {
        return bytes.starts_with(kUtf16BeMark);
    }
    const auto nuls = NulsByOffset(bytes, unit);
    return nuls[0] > nuls[unit - 1];
}

// How a character counts in the score of a reading (encoding.h): Chinese +1, rare -1.
enum class CharacterKind
{
    Other,
    Chinese,
    Rare,
};

CharacterKind KindOf(char32_t c)
{
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0x3400, 0x4DBF) || in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || in(0x20000, 0x3FFFF) || in(0x3000, 0x303F) ||
        in(0x3100, 0x312F) || in(0x31A0, 0x31BF) || in(0xFF00, 0xFFEF)) {
        return CharacterKind::Chinese;
    }
    // ASCII, Latin-1, Latin Extended-A and -B; the Greek and Cyrillic letters of GB2312; general
    // punctuation; kana.
    if (c < 0x250 || in(0x391, 0x3C9) || in(0x410, 0x44F) || c == 0x401 || c == 0x451 || in(0x2000, 0x206F) ||
        in(0x3040, 0x30FF)) {
        return CharacterKind::Other;
    }
    return CharacterKind::Rare;
}

struct Score
{
    int64_t Value = 0; // Chinese characters less rare ones
    int64_t Rare = 0;
};

// The score of a text in valid UTF-8.
Score ScoreOf(std::string_view utf8)
{
    Score score;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        switch (KindOf(c)) {
        case CharacterKind::Chinese:
            ++score.Value;
            break;
        case CharacterKind::Rare:
            --score.Value;
            ++score.Rare;
            break;
        case CharacterKind::Other:
            break;
        }
    }
    return score;
}

// Rule 3 for a text valid as both: true when the GB18030 reading wins.
bool Gb18030ReadsBetter(std::string_view bytes, std::string_view gbReadingUtf8)
{
    const Score asUtf8 = ScoreOf(bytes);
    return asUtf8.Rare > 0 && ScoreOf(gbReadingUtf8).Value > asUtf8.Value;
}

} // namespace

void AppendCodePoint(std::string &out, uint32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += "\xEF\xBF\xBD";
    } else if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// The code point iconv makes of the four-byte sequence at bytes (four bytes there), or 0 where
// the tables do not say (gbktable.h): the basic plane's by runs, the planes beyond by the
// standard's count when iconv was found to follow it.
uint32_t FourByteCode(const unsigned char *bytes)
{
    if (bytes[1] < 0x30 || bytes[1] > 0x39 || bytes[2] < 0x81 || bytes[2] > 0xFE || bytes[3] < 0x30 ||
        bytes[3] > 0x39) {
        return 0;
    }
    const uint32_t number =
        ((uint32_t(bytes[0] - 0x81) * 10 + (bytes[1] - 0x30)) * 126 + (bytes[2] - 0x81)) * 10 + (bytes[3] - 0x30);
    constexpr uint32_t kBeyondFirst = 15 * 12600; // 0x90308130
    if (number >= kBeyondFirst) {
        const uint32_t cp = 0x10000 + (number - kBeyondFirst);
        return gbk::kFourByteBeyond && cp <= 0x10FFFF ? cp : 0;
    }
    const auto *end = std::end(gbk::kFourByteRuns);
    const auto *run = std::upper_bound(std::begin(gbk::kFourByteRuns), end, number,
                                       [](uint32_t n, const gbk::FourByteRun &r) { return n < r.Number; });
    if (run == std::begin(gbk::kFourByteRuns) || number >= 39420) {
        return 0;
    }
    --run;
    return run->Code == 0 ? 0 : run->Code + (number - run->Number);
}

// Converts stored text from the tables made of iconv's own answers at build time (gbktable.h)
// into written, up to the first sequence they do not hold (an invalid or cut one); returns where
// it stopped. Writes at most 1.5 bytes a stored byte, and may touch the byte after them.
size_t ConvertByTables(std::string_view stored, char *&written)
{
    char *write = written; // a local the compiler need not store after every byte it writes
    const auto *bytes = reinterpret_cast<const unsigned char *>(stored.data());
    const size_t size = stored.size();
    size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            // Eight bytes of ASCII at a time: digits, tabs and letters between the characters.
            while (at + 8 <= size) {
                uint64_t word;
                std::memcpy(&word, bytes + at, 8);
                if ((word & 0x8080808080808080ULL) != 0) {
                    break;
                }
                std::memcpy(write, &word, 8);
                write += 8;
                at += 8;
            }
            while (at < size && bytes[at] < 0x80) {
                *write++ = static_cast<char>(bytes[at++]);
            }
            continue;
        }
        uint32_t cp = 0;
        size_t length = 2;
        if (lead <= 0xFE && at + 1 < size) {
            const unsigned char trail = bytes[at + 1];
            if (trail >= 0x40 && trail <= 0xFE && lead >= 0x81) {
                cp = gbk::kTwoByteToUnicode[(lead - 0x81) * 191 + (trail - 0x40)];
            } else if (trail >= 0x30 && trail <= 0x39 && at + 3 < size && lead >= 0x81) {
                cp = FourByteCode(bytes + at);
                length = 4;
            }
        }
        if (cp >= 0x800 && cp < 0x10000) { // the most: three bytes, stored as one number
            const uint32_t three = (0xE0 | cp >> 12) | (0x80 | (cp >> 6 & 0x3F)) << 8 | (0x80 | (cp & 0x3F)) << 16;
            std::memcpy(write, &three, 4);
            write += 3;
        } else if (cp >= 0x10000) {
            *write++ = static_cast<char>(0xF0 | cp >> 18);
            *write++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            *write++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            *write++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp != 0) {
            *write++ = static_cast<char>(0xC0 | cp >> 6);
            *write++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            break;
        }
        at += length;
    }
    written = write;
    return at;
}

} // namespace

// The characters of two and four stored bytes, all but every sequence of any stored text, are
// converted from the tables; at the first other sequence the rest goes to iconv. A process that
// converts only such text then never loads iconv's GB18030 module, and 5000 hits convert in a
// third of the time.
std::string ToUtf8(std::string_view stored)
{
    if (IsAscii(stored)) {
        return std::string(stored);
    }
    std::string out(stored.size() + stored.size() / 2 + 1, '\0');
    char *write = out.data();
    const size_t at = ConvertByTables(stored, write);
    out.resize(static_cast<size_t>(write - out.data()));
    if (at < stored.size()) {
        out += Convert("UTF-8", "GB18030", stored.substr(at), "\xEF\xBF\xBD", nullptr);
    }
    return out;
}

char *ToUtf8Into(std::string_view stored, char *out)
{
    const size_t at = ConvertByTables(stored, out);
    if (at < stored.size()) {
        const std::string rest = Convert("UTF-8", "GB18030", stored.substr(at), "\xEF\xBF\xBD", nullptr);
        out = std::copy(rest.begin(), rest.end(), out);
    }
    return out;
}

std::string ToUtf8From(std::string_view text, const char *encoding, bool *ok)
{
    const bool wide = std::string_view(encoding).starts_with("UTF-16");
    return Convert("UTF-8", encoding, text, "\xEF\xBF\xBD", ok, nullptr, wide ? 2 : 1);
}

std::string FromUtf8(std::string_view utf8, bool *ok)
{
    if (ok) {
        *ok = true;
    }
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    // ASCII and the characters of two stored bytes here (see ToUtf8), the rest through iconv.
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto first = static_cast<unsigned char>(utf8[at]);
        if (first < 0x80) {
            out += static_cast<char>(first);
            ++at;
            continue;
        }
        uint32_t cp = 0;
        size_t length = 0;
        if (first >= 0xC2 && first <= 0xDF && at + 1 < utf8.size()) {
            cp = first & 0x1Fu;
            length = 2;
        } else if (first >= 0xE0 && first <= 0xEF && at + 2 < utf8.size()) {
            cp = first & 0x0Fu;
            length = 3;
        }
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            cp = (next & 0xC0) == 0x80 ? cp << 6 | (next & 0x3Fu) : 0;
        }
        // Overlong forms and surrogates are left to iconv, as every longer sequence.
        const bool plain = (length == 2 && cp >= 0x80) || (length == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF));
        const uint32_t *found = nullptr;
        if (plain) {
            const auto *end = std::end(gbk::kUnicodeToTwoByte);
            found = std::lower_bound(std::begin(gbk::kUnicodeToTwoByte), end, cp << 16);
            found = found != end && *found >> 16 == cp ? found : nullptr;
        }
        if (found == nullptr) {
            out += Convert("GB18030", "UTF-8", utf8.substr(at), "?", ok);
            break;
        }
        out += static_cast<char>(*found >> 8 & 0xFF);
        out += static_cast<char>(*found & 0xFF);
        at += length;
    }
    return out;
}

std::string_view EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Auto:
        return "自动";
    case TextEncoding::Gb18030:
        return "GB18030";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16:
        return "UTF-16";
    case TextEncoding::Utf32:
        return "UTF-32";
    case TextEncoding::Latin1:
        return "ISO-8859-1";
    }
    return "GB18030";
}

std::optional<TextEncoding> EncodingNamed(std::string_view word)
{
    std::string lower(word);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "auto") {
        return TextEncoding::Auto;
    }
    if (lower == "gb18030" || lower == "gbk") {
        return TextEncoding::Gb18030;
    }
    if (lower == "utf-8" || lower == "utf8") {
        return TextEncoding::Utf8;
    }
    if (lower == "utf-16" || lower == "utf16") {
        return TextEncoding::Utf16;
    }
    if (lower == "utf-32" || lower == "utf32") {
        return TextEncoding::Utf32;
    }
    return std::nullopt;
}

TextEncoding DetectEncoding(std::string_view bytes, bool *chosen)
{
    if (chosen) {
        *chosen = false;
    }
    if (auto mark = ByteOrderMark(bytes)) {
        return mark->first;
    }
    if (LooksLikeUtf16(bytes)) {
        return TextEncoding::Utf16;
    }
    if (IsAscii(bytes)) {
        return TextEncoding::Gb18030;
    }
    // Valid UTF-8 is what iconv converts without a single bad sequence; the same for GB18030.
    bool utf8 = false;
    Convert("GB18030", "UTF-8", bytes, "?", &utf8);
    if (!utf8) {
        return TextEncoding::Gb18030;
    }
    bool gb18030 = false;
    const std::string gbReading = Convert("UTF-8", "GB18030", bytes, "?", &gb18030);
    if (!gb18030) {
        return TextEncoding::Utf8;
    }
    if (chosen) {
        *chosen = true;
    }
    return Gb18030ReadsBetter(bytes, gbReading) ? TextEncoding::Gb18030 : TextEncoding::Utf8;
}

std::optional<TextEncoding> DetectFileEncoding(const std::string &path, bool *chosen)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return std::nullopt;
    }
    return DetectEncoding(bytes, chosen);
}

StoredText ToStored(std::string_view source, TextEncoding encoding)
{
    StoredText result;
    size_t markLength = 0;
    const auto mark = ByteOrderMark(source);
    if (encoding == TextEncoding::Auto) {
        encoding = DetectEncoding(source, &result.Chosen);
    }
    if (mark && mark->first == encoding) {
        markLength = mark->second;
    }
    result.Encoding = encoding;
    const std::string_view text = source.substr(markLength);
    size_t bad = 0;
    switch (encoding) {
    case TextEncoding::Auto: // resolved above
    case TextEncoding::Gb18030:
        result.Text.assign(text);
        return result;
    case TextEncoding::Utf8:
        if (IsAscii(text)) {
            result.Text.assign(text);
            return result;
        }
        result.Text = Convert("GB18030", "UTF-8", text, "?", &result.Ok, &bad);
        break;
    case TextEncoding::Utf16:
        result.Text =
            Convert("GB18030", BigEndian(source, 2) ? "UTF-16BE" : "UTF-16LE", text, "?", &result.Ok, &bad, 2);
        break;
    case TextEncoding::Utf32:
        result.Text =
            Convert("GB18030", BigEndian(source, 4) ? "UTF-32BE" : "UTF-32LE", text, "?", &result.Ok, &bad, 4);
        break;
    case TextEncoding::Latin1:
        result.Text = Convert("GB18030", "ISO-8859-1", text, "?", &result.Ok, &bad);
        break;
    }
    result.FirstBadByte = result.Ok ? 0 : bad + markLength;
    return result;
}

std::string FromStored(std::string_view stored, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return ToUtf8(stored);
    case TextEncoding::Utf16: {
        std::string out(kUtf16LeMark);
        out += Convert("UTF-16LE", "GB18030", stored, std::string_view("\xFD\xFF", 2), nullptr);
        return out;
    }
    case TextEncoding::Utf32: {
        std::string out(kUtf32LeMark);
        out += Convert("UTF-32LE", "GB18030", stored, std::string_view("\xFD\xFF\0\0", 4), nullptr);
        return out;
    }
    case TextEncoding::Latin1:
        return Convert("ISO-8859-1//TRANSLIT", "GB18030", stored, "?", nullptr);
    case TextEncoding::Auto:
    case TextEncoding::Gb18030:
        break;
    }
    return std::string(stored);
}

std::u32string DecodeUtf8(std::string_view utf8, bool *ok)
{
    std::u32string out;
    if (ok != nullptr) {
        *ok = false;
    }
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || i + length > utf8.size()) {
            return {};
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                return {};
            }
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return {};
        }
        out.push_back(c);
        i += length;
    }
    if (ok != nullptr) {
        *ok = true;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        AppendCodePoint(out, c);
    }
    return out;
}

} // namespace lexivo
