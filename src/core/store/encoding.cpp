// SPDX-License-Identifier: MIT
#include "store/encoding.h"

#include "store/fileutil.h"

#include <cerrno>
#include <iconv.h>

namespace lexivo {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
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
        if (ok) {
            *ok = false;
        }
        if (firstBad) {
            *firstBad = 0;
        }
        return out;
    }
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
    ::iconv_close(cd);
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
    if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        return std::pair{TextEncoding::Utf16, size_t{2}};
    }
    if (bytes.starts_with(kGb18030Mark)) {
        return std::pair{TextEncoding::Gb18030, kGb18030Mark.size()};
    }
    return std::nullopt;
}

} // namespace

std::string ToUtf8(std::string_view stored)
{
    if (IsAscii(stored)) {
        return std::string(stored);
    }
    return Convert("UTF-8", "GB18030", stored, "\xEF\xBF\xBD", nullptr);
}

std::string FromUtf8(std::string_view utf8, bool *ok)
{
    if (IsAscii(utf8)) {
        if (ok) {
            *ok = true;
        }
        return std::string(utf8);
    }
    return Convert("GB18030", "UTF-8", utf8, "?", ok);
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
    return std::nullopt;
}

TextEncoding DetectEncoding(std::string_view bytes)
{
    if (auto mark = ByteOrderMark(bytes)) {
        return mark->first;
    }
    if (IsAscii(bytes)) {
        return TextEncoding::Gb18030;
    }
    // Valid UTF-8 is what iconv converts without a single bad sequence.
    bool ok = false;
    Convert("GB18030", "UTF-8", bytes, "?", &ok);
    return ok ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

std::optional<TextEncoding> DetectFileEncoding(const std::string &path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return std::nullopt;
    }
    return DetectEncoding(bytes);
}

StoredText ToStored(std::string_view source, TextEncoding encoding)
{
    StoredText result;
    size_t markLength = 0;
    const auto mark = ByteOrderMark(source);
    if (encoding == TextEncoding::Auto) {
        encoding = DetectEncoding(source);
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
    case TextEncoding::Utf16: {
        const bool bigEndian = source.starts_with(kUtf16BeMark);
        result.Text = Convert("GB18030", bigEndian ? "UTF-16BE" : "UTF-16LE", text, "?", &result.Ok, &bad, 2);
        break;
    }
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
    case TextEncoding::Latin1:
        return Convert("ISO-8859-1//TRANSLIT", "GB18030", stored, "?", nullptr);
    case TextEncoding::Auto:
    case TextEncoding::Gb18030:
        break;
    }
    return std::string(stored);
}

} // namespace lexivo
