// SPDX-License-Identifier: MIT
#include "store/encoding.h"
#include "store/gbtext.h"

#include <gtest/gtest.h>

using namespace lexivo;

TEST(GbText, UpperCaseQueryTouchesOnlySingleByteLetters)
{
    struct Case
    {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC"},
        {"aBc-z{", "ABC-Z{"},
        {"\x81\x61"
         "a",
         "\x81\x61"
         "A"}, // 乣: its second byte 0x61 stays
        {"\xD6\xD0"
         "x\xCE\xC4",
         "\xD6\xD0"
         "X\xCE\xC4"}, // 中x文
        {"\x81\x30\x81\x30"
         "b",
         "\x81\x30\x81\x30"
         "B"},            // four-byte character
        {"\x81", "\x81"}, // a lead byte cut off at the end
        {"   ", "   "},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UpperCaseQuery(c.in), c.out);
    }
}

TEST(GbText, CharacterBoundaries)
{
    const std::string text = "a\xD6\xD0\x81\x30\x81\x30"
                             "b";
    std::vector<bool> boundaries;
    for (size_t i = 0; i <= text.size(); ++i) {
        boundaries.push_back(IsCharBoundary(text, i));
    }
    EXPECT_EQ(boundaries, (std::vector<bool>{true, true, false, true, false, false, false, true, true}));
}

TEST(Encoding, RoundTripAndDamagedBytes)
{
    const std::string utf8 = "水果 ṛṣ €𠀀 abc";
    const std::string stored = FromUtf8(utf8);
    EXPECT_EQ(stored.substr(0, 4), "\xCB\xAE\xB9\xFB"); // GBK bytes of 水果
    EXPECT_EQ(ToUtf8(stored), utf8);
    EXPECT_EQ(ToUtf8("ok\xFF"
                     "x"),
              "ok\xEF\xBF\xBD"
              "x");
    bool ok = true;
    FromUtf8("bad\xC3", &ok);
    EXPECT_FALSE(ok);
}
