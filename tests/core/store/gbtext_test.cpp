// SPDX-License-Identifier: MIT
#include "store/encoding.h"
#include "store/gbtext.h"

#include <gtest/gtest.h>

using namespace lexivo;

TEST(GbText, FoldCaseUpperCasesCasedLettersAndNothingElse)
{
    struct Case
    {
        std::string in, out;
    };
    // Stored bytes.
    const std::vector<Case> bytes = {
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
        // GBK's two-byte letters: Greek (row A6), Cyrillic (A7), fullwidth Latin (A3).
        {"\xA6\xC1\xA6\xA1", "\xA6\xA1\xA6\xA1"}, // αΑ
        {"\xA7\xD1\xA7\xA1", "\xA7\xA1\xA7\xA1"}, // аА
        {"\xA3\xE1\xA3\xC1", "\xA3\xC1\xA3\xC1"}, // ａＡ
        // Pinyin's ā (A8A1) and ü (A8B9) have four-byte upper cases; ä (four bytes) to Ä.
        {"\xA8\xA1\xA8\xB9", "\x81\x30\x8B\x38\x81\x30\x89\x35"},
        {"\x81\x30\x8A\x31", "\x81\x30\x87\x32"},
        {"\x81\x30\x8A", "\x81\x30\x8A"}, // ä cut short
    };
    for (const auto &c : bytes) {
        EXPECT_EQ(FoldCase(c.in), c.out) << ToUtf8(c.in);
    }
    // UTF-8, folded as stored bytes.
    const std::vector<Case> letters = {
        {"käse über", "KÄSE ÜBER"},       // Latin-1
        {"ÿ µ", "Ÿ Μ"},                   // onto Extended-A, and the micro sign onto Greek
        {"łódź ő", "ŁÓDŹ Ő"},             // Extended-A
        {"ǆ ǅ ǎ ș", "Ǆ Ǆ Ǎ Ș"},           // Extended-B: title case too
        {"ạ ỳ ß ẞ", "Ạ Ỳ ß ẞ"},           // Extended Additional; ß has no one-letter upper case
        {"ɛ ʒ", "Ɛ Ʒ"},                   // IPA
        {"άέήίόύώ ϊ ς", "ΆΈΉΊΌΎΏ Ϊ Σ"},   // Greek with tonos, dialytika, final sigma
        {"ἀ ὠ ᾳ", "Ἀ Ὠ ᾼ"},               // Greek Extended
        {"ёжик ї ґ", "ЁЖИК Ї Ґ"},         // Cyrillic
        {"ԁ ӑ", "Ԁ Ӑ"},                   // Cyrillic Supplement and the rest of its block
        {"ı ſ \u212A", "ı ſ \u212A"},     // never onto ASCII: ı, ſ and the Kelvin sign stay
        {"水果 漢字 ①ⅰ", "水果 漢字 ①ⅰ"}, // no letters
        {"ÄÖÜ ΑΒΓ АБВ", "ÄÖÜ ΑΒΓ АБВ"},   // upper case already
    };
    for (const auto &c : letters) {
        EXPECT_EQ(ToUtf8(FoldCase(FromUtf8(c.in))), c.out) << c.in;
    }
}

TEST(GbText, LettersBeyondAsciiAlone)
{
    // How a search compares stored headwords: ASCII stays as stored.
    const struct
    {
        const char *in, *out;
        bool cased;
    } cases[] = {
        {"KäSE", "KÄSE", true},
        {"Käse", "KÄse", true},
        {"ÜBUNG", "ÜBUNG", true},
        {"Αθήνα", "ΑΘΉΝΑ", true},
        {"KASE kase", "KASE kase", false},
        {"水果", "水果", false},
    };
    for (const auto &c : cases) {
        const std::string stored = FromUtf8(c.in);
        EXPECT_EQ(ToUtf8(FoldCase(stored, CaseLetters::BeyondAscii)), c.out) << c.in;
        EXPECT_EQ(HasCasedLetterBeyondAscii(stored), c.cased) << c.in;
        EXPECT_EQ(FoldCaseChanges(stored), std::string_view(c.in) != c.out) << c.in;
        std::string buffer;
        const std::string_view folded = FoldCaseBeyondAscii(stored, buffer);
        EXPECT_EQ(ToUtf8(std::string(folded)), c.out) << c.in;
        // Nothing copied when nothing changes.
        EXPECT_EQ(folded.data() == stored.data(), std::string_view(c.in) == c.out) << c.in;
    }
    // Over a title file a NUL ends a character cut short before it: the α (A6 C1) after the cut
    // four-byte character and its NUL is a letter of the next headword.
    EXPECT_TRUE(FoldCaseChanges(std::string("\x81\x30\0\xA6\xC1\0", 6)));
    EXPECT_FALSE(FoldCaseChanges(std::string("\x81\x30\0\xA6\xA1\0", 6)));
    // A stray 0x80 leads two bytes, as CharLength counts it: the check walks as the fold does
    // (A7 DD is a lower-case Cyrillic letter only where a character starts on A7).
    for (const std::string text : {"\x80\xA7\xDD", "\x80\x80\xA7\xDD", "\xA7\x80\x80\xA7\xDD\xA7"}) {
        EXPECT_EQ(FoldCaseChanges(text), FoldCase(text, CaseLetters::BeyondAscii) != text) << ToUtf8(text);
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
