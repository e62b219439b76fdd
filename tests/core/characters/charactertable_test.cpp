// SPDX-License-Identifier: MIT
// The character table: radicals named every way, a radical's characters by remaining strokes,
// component search at any depth with radical forms as one, and a damaged table never half used.
#include "characters/charactertable.h"

#include <gtest/gtest.h>

namespace lexivo {
namespace {

// A few rows as the data build writes them.
constexpr std::string_view kBody = "R\t9\t人\t2\t亻\thuman\n"
                                   "R\t75\t木\t4\t\ttree\n"
                                   "R\t85\t水\t4\t氵氺\twater\n"
                                   "A\t⺡\t氵\n"
                                   "A\t⽔\t水\n"
                                   "C\t人\t9\t0\t2\t\n"
                                   "C\t休\t9\t4\t6\t亻木十一丨八\n"
                                   "C\t呆\t30\t4\t7\t口木十一丨八\n"
                                   "C\t木\t75\t0\t4\t十一丨八\n"
                                   "C\t本\t75\t1\t5\t木十一丨八\n"
                                   "C\t杏\t75\t3\t7\t木口十一丨八\n"
                                   "C\t林\t75\t4\t8\t木十一丨八\n"
                                   "C\t水\t85\t0\t4\t亅\n"
                                   "C\t氵\t85\t0\t3\t丶\n"
                                   "C\t沐\t85\t4\t7\t氵木十一丨八\n"
                                   "C\t清\t85\t8\t11\t氵青月\n"
                                   "C\t𠀀\t1\t1\t2\t一\n";

std::unique_ptr<CharacterTable> SmallTable(std::string_view body = kBody)
{
    CharacterTable::Status status;
    auto table = CharacterTable::Parse(CharacterTableHeader(body) + std::string(body), status);
    EXPECT_EQ(status, CharacterTable::Status::Loaded);
    return table;
}

std::string Characters(const std::vector<CharacterStrokes> &found)
{
    std::u32string text;
    for (const CharacterStrokes &c : found) {
        text += c.Character;
    }
    return EncodeUtf8(text);
}

TEST(CharacterTable, RadicalNamedByFormVariantBlockCodeOrNumber)
{
    const auto table = SmallTable();
    const std::pair<std::string, int> cases[] = {
        {"水", 85}, {"氵", 85}, {"氺", 85}, {"⺡", 85}, {"⽔", 85},  {"85", 85}, {"亻", 9},
        {"木", 75}, {"214", 0}, {"0", 0},   {"口", 0},  {"水木", 0}, {"", 0},    {"\xff", 0},
    };
    for (const auto &[word, number] : cases) {
        EXPECT_EQ(table->RadicalNamed(word), number) << word;
    }
    ASSERT_NE(table->RadicalNumbered(85), nullptr);
    EXPECT_EQ(EncodeUtf8(table->RadicalNumbered(85)->Variants), "氵氺");
    EXPECT_EQ(table->RadicalNumbered(85)->Meaning, "water");
}

TEST(CharacterTable, RadicalCharactersByRemainingStrokes)
{
    const auto table = SmallTable();
    EXPECT_EQ(Characters(table->CharactersOfRadical(75)), "木本杏林");
    EXPECT_EQ(Characters(table->CharactersOfRadical(85)), "水氵沐清");
    EXPECT_EQ(Characters(table->CharactersOfRadical(75, 4)), "林");
    EXPECT_EQ(Characters(table->CharactersOfRadical(75, 9)), "");
    EXPECT_EQ(Characters(table->CharactersOfRadical(200)), "");
    // A rank orders characters of the same strokes: 氵 and 水 by a rank that puts 氵 first.
    const CharacterRank rank = [](char32_t c) { return c == U'氵' ? 0u : 1u; };
    EXPECT_EQ(Characters(table->CharactersOfRadical(85, 0, rank)), "氵水");
}

TEST(CharacterTable, ComponentSearch)
{
    const auto table = SmallTable();
    const std::pair<std::u32string, std::string> cases[] = {
        {U"口木", "呆杏"},           // both at any depth, by strokes, then code point
        {U"木口", "呆杏"},           // the order of the parts plays no part
        {U"木木", "木本休呆杏沐林"}, // a part named twice is one part; 木 holds itself
        {U"氵木", "沐"},
        {U"水木", "沐"}, // a radical stands for its variant forms
        {U"⺡青", "清"}, // a radical-block code point as its ideograph
        {U"亻", "人休"},
        {U"一", "𠀀木本休呆杏沐林"}, // 𠀀 has only its radical
        {U"口龍", ""},               // a part no character has
        {U"", ""},
    };
    for (const auto &[parts, expected] : cases) {
        EXPECT_EQ(Characters(table->WithComponents(parts)), expected) << EncodeUtf8(parts);
    }
}

TEST(CharacterTable, DamagedTableIsNotUsed)
{
    const std::string good = CharacterTableHeader(kBody) + std::string(kBody);
    std::string wrongCount = good;
    wrongCount.replace(wrongCount.find(' ', 20), 1, " 9");
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 10),                                    // cut short
        wrongCount,                                                          // the header does not match
        CharacterTableHeader("C\t木\t75\tx\t4\t\n") + "C\t木\t75\tx\t4\t\n", // not a number
        CharacterTableHeader("C\t林\t75\t4\t8\t\nC\t木\t75\t0\t4\t\n") +
            "C\t林\t75\t4\t8\t\nC\t木\t75\t0\t4\t\n", // not by code point
        CharacterTableHeader("X\t木\n") + "X\t木\n",  // an unknown row
    };
    for (const std::string &text : cases) {
        CharacterTable::Status status;
        EXPECT_EQ(CharacterTable::Parse(text, status), nullptr) << text.substr(0, 40);
        EXPECT_EQ(status, CharacterTable::Status::Damaged);
    }
    CharacterTable::Status status;
    EXPECT_EQ(CharacterTable::Load("/nonexistent/characters.tbl", status), nullptr);
    EXPECT_EQ(status, CharacterTable::Status::Missing);
}

TEST(CharacterTable, Utf8BothWays)
{
    const std::string text = "a水𠀀é";
    bool ok = false;
    const std::u32string decoded = DecodeUtf8(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(decoded, U"a水𠀀é");
    EXPECT_EQ(EncodeUtf8(decoded), text);
    for (std::string bad : {"\xc0\xaf", "\xe6\xb0", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
        EXPECT_EQ(DecodeUtf8(bad, &ok), U"") << bad;
        EXPECT_FALSE(ok);
    }
}

} // namespace
} // namespace lexivo
