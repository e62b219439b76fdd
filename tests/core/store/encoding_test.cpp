// SPDX-License-Identifier: MIT
// Source encodings: which one a text is taken to be, and its conversion to stored bytes and back.

#include "store/encoding.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace lexivo {
namespace {

const std::string kNiHaoGbk = "\xC4\xE3\xBA\xC3";          // 你好 in GBK
const std::string kNiHaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD"; // 你好 in UTF-8, also 浣犲ソ in GB18030
const std::string kBeyondBmpGb = "\x95\x32\x82\x36";       // U+20000 in GB18030 (four bytes)
const std::string kBeyondBmpUtf8 = "\xF0\xA0\x80\x80";

TEST(EncodingTest, DetectionRules)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        TextEncoding expected;
    };
    const std::vector<Case> cases = {
        {"ASCII only", "<#BLOCK>abc<#NR>x", TextEncoding::Gb18030},
        {"GBK", "<#BLOCK>" + kNiHaoGbk, TextEncoding::Gb18030},
        {"UTF-8 without mark", "<#BLOCK>" + kNiHaoUtf8, TextEncoding::Utf8},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "abc",
         TextEncoding::Utf8},
        {"UTF-16LE mark", std::string("\xFF\xFE<\0", 4), TextEncoding::Utf16},
        {"UTF-16BE mark", std::string("\xFE\xFF\0<", 4), TextEncoding::Utf16},
        {"UTF-32LE mark", std::string("\xFF\xFE\0\0<\0\0\0", 8), TextEncoding::Utf32},
        {"UTF-32BE mark", std::string("\0\0\xFE\xFF\0\0\0<", 8), TextEncoding::Utf32},
        // NULs in every other byte, either order.
        {"UTF-16LE without mark", std::string("<\0#\0\x60\x4F\x7D\x59", 8), TextEncoding::Utf16},
        {"UTF-16BE without mark", std::string("\0<\0#\x4F\x60\x59\x7D", 8), TextEncoding::Utf16},
        {"GBK padded with NULs", kNiHaoGbk + std::string(4, '\0'), TextEncoding::Gb18030},
        {"GB18030 mark before valid UTF-8", "\x84\x31\x95\x33" + kNiHaoUtf8, TextEncoding::Gb18030},
        // Valid as both (the GB18030 reading is 浣犲ソ): UTF-8 wins.
        {"valid as both", kNiHaoUtf8, TextEncoding::Utf8},
        // Valid as both, UTF-8 read as 姘存灉 in GB18030: the UTF-8 reading holds nothing rare.
        {"valid as both: UTF-8 水果", "<#BLOCK>\xE6\xB0\xB4\xE6\x9E\x9C<#NR>", TextEncoding::Utf8},
        // GBK 一 (D2 BB) is the Cyrillic letter U+04BB in UTF-8: the Chinese reading wins.
        {"valid as both: GBK 一k", "<#BLOCK>\xD2\xBBk<#NR>1", TextEncoding::Gb18030},
        // UTF-8 Russian reads as Chinese characters in GB18030, yet holds nothing rare itself.
        {"valid as both: UTF-8 мир", "\xD0\xBC\xD0\xB8\xD1\x80", TextEncoding::Utf8},
        {"UTF-8 cut off at the end", kNiHaoUtf8.substr(0, 5), TextEncoding::Gb18030},
        {"overlong UTF-8 (C0 80)", std::string("a\xC0\x80", 3), TextEncoding::Gb18030},
        {"UTF-8 of a surrogate", "\xED\xA0\x80", TextEncoding::Gb18030},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectEncoding(c.bytes), c.expected);
    }
}

TEST(EncodingTest, ConversionToStoredKeepsEveryCharacter)
{
    struct Case
    {
        std::string name;
        std::string source;
        TextEncoding encoding;
        std::string stored;
        TextEncoding read;
    };
    const std::vector<Case> cases = {
        {"GB18030 byte for byte", kNiHaoGbk + "\xFF", TextEncoding::Auto, kNiHaoGbk + "\xFF", TextEncoding::Gb18030},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + kNiHaoUtf8 + kBeyondBmpUtf8, TextEncoding::Auto, kNiHaoGbk + kBeyondBmpGb,
         TextEncoding::Utf8},
        {"UTF-16LE", std::string("\xFF\xFE\x60\x4F\x7D\x59\x40\xD8\x00\xDC<\0", 12), TextEncoding::Auto,
         kNiHaoGbk + kBeyondBmpGb + "<", TextEncoding::Utf16},
        {"UTF-16BE", std::string("\xFE\xFF\x4F\x60\x59\x7D\0<", 8), TextEncoding::Auto, kNiHaoGbk + "<",
         TextEncoding::Utf16},
        {"UTF-16 named, no mark: little-endian", std::string("\x60\x4F\x7D\x59", 4), TextEncoding::Utf16, kNiHaoGbk,
         TextEncoding::Utf16},
        {"UTF-16BE without mark", std::string("\x4F\x60\x59\x7D\0<\0#", 8), TextEncoding::Auto, kNiHaoGbk + "<#",
         TextEncoding::Utf16},
        {"UTF-32LE", std::string("\xFF\xFE\0\0\x60\x4F\0\0\0\0\x02\0", 12), TextEncoding::Auto,
         "\xC4\xE3" + kBeyondBmpGb, TextEncoding::Utf32},
        {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\x4F\x60\0\0\0<", 12), TextEncoding::Auto, "\xC4\xE3<",
         TextEncoding::Utf32},
        {"valid as both, read as GB18030 when told", kNiHaoUtf8, TextEncoding::Gb18030, kNiHaoUtf8,
         TextEncoding::Gb18030},
        {"GB18030 mark dropped",
         "\x84\x31\x95\x33"
         "a",
         TextEncoding::Auto, "a", TextEncoding::Gb18030},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoredText stored = ToStored(c.source, c.encoding);
        EXPECT_TRUE(stored.Ok);
        EXPECT_EQ(stored.Text, c.stored);
        EXPECT_EQ(stored.Encoding, c.read);
    }
}

TEST(EncodingTest, BadSequenceInNamedEncodingIsFoundWithItsOffset)
{
    // GBK bytes read as UTF-8: the first byte that breaks is the first of 你 (after "ab").
    StoredText stored = ToStored("ab" + kNiHaoGbk, TextEncoding::Utf8);
    EXPECT_FALSE(stored.Ok);
    EXPECT_EQ(stored.FirstBadByte, 2u);
    // With a mark, the offset still counts from the start of the file.
    stored = ToStored("\xEF\xBB\xBF"
                      "a\xFF",
                      TextEncoding::Utf8);
    EXPECT_FALSE(stored.Ok);
    EXPECT_EQ(stored.FirstBadByte, 4u);
    // A lone surrogate in UTF-16.
    stored = ToStored(std::string("\xFF\xFE"
                                  "a\0\x00\xD8",
                                  6),
                      TextEncoding::Auto);
    EXPECT_FALSE(stored.Ok);
    EXPECT_EQ(stored.FirstBadByte, 4u);
}

// iconv's own conversion, every bad sequence one U+FFFD (or "?") and one byte skipped.
std::string Iconv(const char *to, const char *from, std::string_view input, std::string_view replacement)
{
    iconv_t cd = ::iconv_open(to, from);
    std::string out;
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char buffer[256];
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += replacement;
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

// The two-byte characters are converted from tables made of iconv's answers: every one of them,
// and text mixing them with what iconv still converts, comes out exactly as iconv makes it.
TEST(EncodingTest, StoredTextConvertsAsIconvDoes)
{
    std::string every;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            every += bytes;
            const std::string utf8 = Iconv("UTF-8", "GB18030", bytes, "\xEF\xBF\xBD");
            ASSERT_EQ(ToUtf8(bytes), utf8) << lead << " " << trail;
            ASSERT_EQ(FromUtf8(utf8), Iconv("GB18030", "UTF-8", utf8, "?")) << lead << " " << trail;
        }
    }
    // Four-byte sequences: each of the basic plane's, every later one in one text, and those
    // past either range, cut short or with a byte out of its range.
    const auto fourBytes = [](uint32_t number) {
        return std::string{static_cast<char>(number / 12600 + 0x81), static_cast<char>(number / 1260 % 10 + 0x30),
                           static_cast<char>(number / 10 % 126 + 0x81), static_cast<char>(number % 10 + 0x30)};
    };
    for (uint32_t number = 0; number < 39500; ++number) {
        const std::string bytes = fourBytes(number);
        ASSERT_EQ(ToUtf8(bytes), Iconv("UTF-8", "GB18030", bytes, "\xEF\xBF\xBD")) << number;
    }
    std::string beyond;
    for (uint32_t number = 39400; number < 15 * 12600 + 0x100000 + 100; ++number) {
        beyond += fourBytes(number);
    }
    const std::vector<std::string> stored = {"A" + kNiHaoGbk + kBeyondBmpGb + kNiHaoGbk,
                                             kNiHaoGbk + "\x81",
                                             kNiHaoGbk + "\xFF\x80" + kNiHaoGbk,
                                             "\x81\x30" + kNiHaoGbk,
                                             "\x81\x30\x81" + kNiHaoGbk,
                                             "\x81\x30\x81\x29" + kNiHaoGbk,
                                             "\x81\x3A\x81\x30\x81\x30\xFF\x30" + kNiHaoGbk,
                                             "\xFE\x39\xFE\x39\x8F\x39\xFE\x39",
                                             "x" + fourBytes(39419) + fourBytes(100) + "\t" + kNiHaoGbk,
                                             every,
                                             beyond};
    for (const std::string &text : stored) {
        const std::string expected = Iconv("UTF-8", "GB18030", text, "\xEF\xBF\xBD");
        EXPECT_EQ(ToUtf8(text), expected);
        std::string into(text.size() * 3, '\0');
        into.resize(static_cast<size_t>(ToUtf8Into(text, into.data()) - into.data()));
        EXPECT_EQ(into, expected);
    }
    const std::vector<std::string> utf8 = {kNiHaoUtf8 + kBeyondBmpUtf8 + kNiHaoUtf8, kNiHaoUtf8 + "\xE4\xBD",
                                           "\xC0\x80" + kNiHaoUtf8, "\xED\xA0\x80x", "\xC2\xA4\xE2\x82\xAC"};
    for (const std::string &text : utf8) {
        bool ok = true, expectedOk = true;
        const std::string expected = Iconv("GB18030", "UTF-8", text, "?");
        expectedOk = expected.find('?') == std::string::npos;
        EXPECT_EQ(FromUtf8(text, &ok), expected);
        EXPECT_EQ(ok, expectedOk);
    }
}

TEST(EncodingTest, StoredBytesWrittenInEachEncodingReadBack)
{
    const std::string stored = "<#BLOCK>" + kNiHaoGbk + kBeyondBmpGb + "\r\n";
    for (TextEncoding encoding :
         {TextEncoding::Gb18030, TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Utf32}) {
        SCOPED_TRACE(std::string(EncodingName(encoding)));
        const std::string written = FromStored(stored, encoding);
        const StoredText back = ToStored(written, TextEncoding::Auto);
        EXPECT_EQ(back.Encoding, encoding);
        EXPECT_EQ(back.Text, stored);
    }
    EXPECT_EQ(FromStored(stored, TextEncoding::Utf8), "<#BLOCK>" + kNiHaoUtf8 + kBeyondBmpUtf8 + "\r\n");
}

TEST(EncodingTest, CommandLineNames)
{
    EXPECT_EQ(EncodingNamed("UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingNamed("gbk"), TextEncoding::Gb18030);
    EXPECT_EQ(EncodingNamed("utf16"), TextEncoding::Utf16);
    EXPECT_EQ(EncodingNamed("UTF-32"), TextEncoding::Utf32);
    EXPECT_EQ(EncodingNamed("auto"), TextEncoding::Auto);
    EXPECT_EQ(EncodingNamed("latin1"), std::nullopt);
}

TEST(EncodingTest, FileDetection)
{
    test::TempFolder folder;
    test::WriteBytes(folder.File("u8.txt"), kNiHaoUtf8);
    EXPECT_EQ(DetectFileEncoding(folder.File("u8.txt")), TextEncoding::Utf8);
    EXPECT_EQ(DetectFileEncoding(folder.File("missing.txt")), std::nullopt);
}

} // namespace
} // namespace lexivo
