// SPDX-License-Identifier: MIT
// Pinyin syllables and queries: tone marks, digits or none; ü as ü, v or u:; any case; blanks and
// apostrophes; every division of an ambiguous run of letters; what is Chinese and what no pinyin.
#include "language/pinyin.h"
#include "store/encoding.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace lexivo {
namespace {

// The code of a syllable as pinyin.h lays it out, written out here rather than made by
// MakeSyllable: its number times 32, plus one bit per tone (tone 1: 1, 2: 2, 3: 4, 4: 8, the
// neutral tone 5: 16; no tone: all five, 31).
SyllableCode S(std::string_view letters, int tone = 0)
{
    const uint16_t number = SyllableNumberOf(letters);
    EXPECT_NE(number, 0) << letters;
    static constexpr uint16_t kToneBits[] = {31, 1, 2, 4, 8, 16};
    return static_cast<SyllableCode>(number * 32 + kToneBits[tone]);
}

PinyinQuery Parse(std::string_view utf8)
{
    return ParsePinyinQuery(FromUtf8(utf8));
}

TEST(PinyinTest, SyllablesAreKnownByTheirLetters)
{
    for (std::string_view letters : {"a", "zhuang", "shui", "lv", "lve", "nv", "er", "r", "ng", "hm", "biang"}) {
        const uint16_t number = SyllableNumberOf(letters);
        EXPECT_NE(number, 0) << letters;
        EXPECT_EQ(SyllableLetters(number), letters);
    }
    for (std::string_view letters : {"", "i", "u", "v", "shuii", "zhuangg", "lu:", "gv", "xx"}) {
        EXPECT_EQ(SyllableNumberOf(letters), 0) << letters;
    }
    // After j, q, x and y, v is the u that is written.
    EXPECT_EQ(SyllableNumberOf("jv"), SyllableNumberOf("ju"));
    EXPECT_EQ(SyllableNumberOf("xvan"), SyllableNumberOf("xuan"));
    EXPECT_NE(SyllableNumberOf("lv"), SyllableNumberOf("lu"));
}

TEST(PinyinTest, NumberedReadingsOfTheTable)
{
    EXPECT_EQ(ParseNumberedReading("zhong1 guo2"), (Syllables{S("zhong", 1), S("guo", 2)}));
    EXPECT_EQ(ParseNumberedReading("lv4"), (Syllables{S("lv", 4)}));
    EXPECT_EQ(ParseNumberedReading("ma5 r"), (Syllables{S("ma", 5), S("r", 5)}));
    for (std::string_view bad : {"", " ", "zhong1 gxo2", "K shu1", "shui3x"}) {
        EXPECT_FALSE(ParseNumberedReading(bad)) << bad;
    }
}

TEST(PinyinTest, QueriesInEveryWayOfWriting)
{
    const Syllables shui3{S("shui", 3)};
    const Syllables zhongguo{S("zhong"), S("guo")};
    const Syllables zhong1guo2{S("zhong", 1), S("guo", 2)};
    const Syllables lv4{S("lv", 4)};
    const struct
    {
        const char *query;
        Syllables expected; // one of the divisions
    } cases[] = {
        {"shui3", shui3},
        {"shuǐ", shui3},
        {"SHUI3", shui3},
        {"Shuǐ", shui3},
        {"shui", {S("shui")}},
        {"zhongguo", zhongguo},
        {"zhong guo", zhongguo},
        {"zhong'guo", zhongguo},
        {"ZhongGuo", zhongguo},
        {"zhong1guo2", zhong1guo2},
        {"Zhōngguó", zhong1guo2},
        {"zhōng guó", zhong1guo2},
        {"lv4", lv4},
        {"lü4", lv4},
        {"lu:4", lv4},
        {"lǜ", lv4},
        {"LÜ4", lv4},
        {"nv3", {S("nv", 3)}},
        {"ma5", {S("ma", 5)}},
        {"xi1an1", {S("xi", 1), S("an", 1)}},
        {"shuǐ3", shui3}, // a mark and the same digit agree
        {"ńg", {S("ng", 2)}},
        {"ŃG", {S("ng", 2)}}, // as the search box upper-cases it
        {"Ḿ", {S("m", 2)}},
    };
    for (const auto &c : cases) {
        const PinyinQuery query = Parse(c.query);
        ASSERT_EQ(query.kind, PinyinQuery::Kind::Pinyin) << c.query;
        EXPECT_NE(std::find(query.Divisions.begin(), query.Divisions.end(), c.expected), query.Divisions.end())
            << c.query;
    }
}

TEST(PinyinTest, EveryDivisionOfAnAmbiguousQueryIsTried)
{
    const PinyinQuery xian = Parse("xian");
    ASSERT_EQ(xian.kind, PinyinQuery::Kind::Pinyin);
    EXPECT_EQ(xian.Divisions.size(), 2u);
    for (const Syllables &expected : {Syllables{S("xian")}, Syllables{S("xi"), S("an")}}) {
        EXPECT_NE(std::find(xian.Divisions.begin(), xian.Divisions.end(), expected), xian.Divisions.end());
    }
    // Digits, marks, blanks and apostrophes cut where a syllable ends: one division each.
    for (const char *fixed : {"xi1an1", "xi'an", "xi an", "xīān"}) {
        const PinyinQuery query = Parse(fixed);
        ASSERT_EQ(query.kind, PinyinQuery::Kind::Pinyin) << fixed;
        EXPECT_EQ(query.Divisions.size(), 1u) << fixed;
        EXPECT_EQ(query.Divisions[0].size(), 2u) << fixed;
    }
    // Interjections without a vowel divide nothing but themselves; the erhua r ends a run.
    EXPECT_EQ(Parse("n2").Divisions, (std::vector<Syllables>{{S("n", 2)}}));
    EXPECT_EQ(Parse("ng").Divisions, (std::vector<Syllables>{{S("ng")}}));
    EXPECT_EQ(Parse("nar3").Divisions, (std::vector<Syllables>{{S("na"), S("r", 3)}}));
    EXPECT_EQ(Parse("nan").Divisions, (std::vector<Syllables>{{S("nan")}}));
    // A long run of letters is cut off at the most divisions tried, not left to grow.
    EXPECT_LE(Parse("nanananananananananananananana").Divisions.size(), kMaxDivisions);
}

TEST(PinyinTest, ChineseAndWhatIsNoPinyin)
{
    for (const char *chinese : {"水", "中国", "shui水", "汉字"}) {
        EXPECT_EQ(Parse(chinese).kind, PinyinQuery::Kind::Chinese) << chinese;
    }
    for (const char *latin : {"hello", "shuix", "x", "shui6", "123", "   ", "shu-i", "3shui", "shuǐ4"}) {
        const PinyinQuery query = Parse(latin);
        EXPECT_EQ(query.kind, PinyinQuery::Kind::NotPinyin) << latin;
        EXPECT_TRUE(query.Divisions.empty()) << latin;
    }
}

TEST(PinyinTest, AToneOfTheQueryMatchesThatToneOnlyAndNoToneMatchesEvery)
{
    const Syllables reading{S("zhong", 1), S("guo", 2), S("ren", 2)};
    EXPECT_TRUE(MatchesAtStart({S("zhong"), S("guo")}, reading.data(), reading.size()));
    EXPECT_TRUE(MatchesAtStart({S("zhong", 1), S("guo")}, reading.data(), reading.size()));
    EXPECT_FALSE(MatchesAtStart({S("zhong", 4), S("guo")}, reading.data(), reading.size()));
    EXPECT_FALSE(MatchesAtStart({S("guo")}, reading.data(), reading.size()));
    EXPECT_FALSE(MatchesAtStart({S("zhong"), S("guo"), S("ren"), S("min")}, reading.data(), reading.size()));
}

} // namespace
} // namespace lexivo
