// SPDX-License-Identifier: MIT
// The reading table: a headword's readings by the longest word, falling back to characters;
// several readings multiply; punctuation is silent; a damaged table is never half used.
#include "language/readingtable.h"
#include "readingfixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

using test::ReadingTableBytes;

std::unique_ptr<ReadingTable> SmallTable()
{
    ReadingTable::Status status;
    auto table = ReadingTable::Parse(ReadingTableBytes(test::SmallReadings()), status);
    EXPECT_EQ(status, ReadingTable::Status::Loaded);
    return table;
}

// A reading written back as numbered pinyin, each tone a syllable may have ("zhong14"), "?" for
// an unknown syllable.
std::string Written(const Syllables &reading)
{
    std::string out;
    for (SyllableCode code : reading) {
        out += out.empty() ? "" : " ";
        if (code == kUnknownSyllable) {
            out += "?";
            continue;
        }
        out += SyllableLetters(SyllableNumber(code));
        for (int tone = 1; tone <= 5; ++tone) {
            out += (SyllableTones(code) >> (tone - 1) & 1) != 0 ? std::to_string(tone) : "";
        }
    }
    return out;
}

std::vector<std::string> ReadingsOf(const ReadingTable &table, std::string_view utf8)
{
    std::vector<std::string> out;
    for (const Syllables &reading : table.ReadingsOf(FromUtf8(utf8))) {
        out.push_back(Written(reading));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReadingTableTest, TheLongestWordGivesTheReadingThenEachCharacter)
{
    const auto table = SmallTable();
    ASSERT_TRUE(table);
    using R = std::vector<std::string>;
    const struct
    {
        const char *headword;
        R readings;
    } cases[] = {
        {"水", {"shui3"}},
        {"谁", {"shei2", "shui2"}},
        // The word's own reading, not every reading of its characters.
        {"中国", {"zhong1 guo2"}},
        {"头发", {"tou2 fa5"}},
        {"银行", {"yin2 hang2"}},
        // The longest word first: 中国人, not 中国 then 人.
        {"中国人", {"zhong1 guo2 ren2"}},
        // No word: each character with each of its readings; tones of one syllable as one.
        {"中人", {"zhong14 ren2"}},
        {"长人", {"chang2 ren2", "zhang3 ren2"}},
        {"绿水", {"lu4 shui3", "lv4 shui3"}},
        // A word, then characters; punctuation takes no syllable.
        {"水果，长", {"shui3 guo3 chang2", "shui3 guo3 zhang3"}},
        // A character without a reading is an unknown syllable; a headword starting with one has none.
        {"水x", {"shui3 ?"}},
        {"x水", {}},
        {"water", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReadingsOf(*table, c.headword), c.readings) << c.headword;
    }
}

TEST(ReadingTableTest, ReadingsOfOneHeadwordAreCapped)
{
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("甲", "jia3\tya1\tge2\tha1\tka3");
    ReadingTable::Status status;
    const auto table = ReadingTable::Parse(ReadingTableBytes(lines), status);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ReadingsOf(FromUtf8("甲甲甲甲")).size(), kMaxReadingsPerHeadword);
}

TEST(ReadingTableTest, ADamagedTableIsNeverUsed)
{
    const std::string good = ReadingTableBytes(test::SmallReadings());
    std::string flipped = good;
    flipped[good.size() - 3] ^= 1;
    std::string extraTab = ReadingTableBytes({{"水", "shui3"}, {"x", ""}});
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 10)},
        {"a byte changed", flipped},
        {"grown", good + "y\tyi1\n"},
        {"no header", good.substr(good.find('\n') + 1)},
        {"a line without readings", extraTab},
        {"a word twice", ReadingTableBytes({{"水", "shui3"}, {"水", "shui4"}})},
        {"binary", std::string("LEXIVO-READINGS 1 \0\xFF\n", 21)},
    };
    for (const auto &c : cases) {
        ReadingTable::Status status = ReadingTable::Status::Loaded;
        EXPECT_FALSE(ReadingTable::Parse(c.bytes, status)) << c.what;
        EXPECT_EQ(status, ReadingTable::Status::Damaged) << c.what;
    }
    // A reading with a syllable this program does not know leaves that reading out only.
    ReadingTable::Status status;
    const auto table = ReadingTable::Parse(ReadingTableBytes({{"水", "shui3\tshvi3"}}), status);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ReadingsOf(FromUtf8("水")).size(), 1u);
}

TEST(ReadingTableTest, LoadTellsAMissingFromADamagedFile)
{
    test::TempFolder folder;
    ReadingTable::Status status;
    EXPECT_FALSE(ReadingTable::Load(folder.File("readings.tbl"), status));
    EXPECT_EQ(status, ReadingTable::Status::Missing);
    test::WriteBytes(folder.File("readings.tbl"), "LEXIVO-READINGS 1 5 0\n");
    EXPECT_FALSE(ReadingTable::Load(folder.File("readings.tbl"), status));
    EXPECT_EQ(status, ReadingTable::Status::Damaged);
    test::WriteBytes(folder.File("readings.tbl"), ReadingTableBytes(test::SmallReadings()));
    EXPECT_TRUE(ReadingTable::Load(folder.File("readings.tbl"), status));
    EXPECT_EQ(status, ReadingTable::Status::Loaded);
}

} // namespace
} // namespace lexivo
