// SPDX-License-Identifier: MIT
// The character panel's data: stroke outlines read back one character at a time from the file
// and from memory, damaged outlines never used, and a character's facts gathered from whichever
// tables there are.
#include "characters/characterfacts.h"
#include "characters/charactertable.h"
#include "characters/strokeoutlines.h"
#include "store/encoding.h"
#include "testsupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace lexivo {
namespace {

using Kind = OutlineCommand::Kind;
using test::OutlineFile;
using test::OutlineRecord;
using test::TestStroke;

// 十 and 人 in shapes of our own: straight, quadratic and cubic pieces.
const std::map<char32_t, std::vector<TestStroke>> kOutlines = {
    {U'十',
     {{{{Kind::Move, {{100, 440}}}, {Kind::Line, {{900, 440}}}, {Kind::Line, {{900, 460}}}, {Kind::Close, {}}},
       {{100, 450}, {900, 450}}},
      {{{Kind::Move, {{490, 100}}},
        {Kind::Quad, {{500, 80}, {510, 100}}},
        {Kind::Line, {{510, 900}}},
        {Kind::Close, {}}},
       {{500, 100}, {500, 900}}}}},
    {U'人',
     {{{{Kind::Move, {{500, 0}}}, {Kind::Cubic, {{400, 300}, {200, 700}, {0, 1024}}}, {Kind::Close, {}}},
       {{500, 0}, {300, 500}, {0, 1024}}},
      {{{Kind::Move, {{500, 300}}}, {Kind::Line, {{1000, 1000}}}, {Kind::Close, {}}}, {{500, 300}, {1000, 1000}}}}},
};

// Encodes each test character's strokes with OutlineRecord, keyed by code point; std::map keeps
// the keys ascending, so 人 (U+4EBA) comes before 十 (U+5341).
std::map<char32_t, std::string> TestRecords()
{
    std::map<char32_t, std::string> records;
    for (const auto &[code, strokes] : kOutlines) {
        records[code] = OutlineRecord(strokes);
    }
    return records;
}

// Compares stroke by stroke: the command kinds, then each command's points up to as many as
// expected holds, then the median points; the ASSERT on each size stops the loops from indexing
// past read's vectors.
void ExpectSame(const std::vector<StrokeOutline> &read, const std::vector<TestStroke> &expected)
{
    ASSERT_EQ(read.size(), expected.size());
    for (size_t s = 0; s < read.size(); ++s) {
        ASSERT_EQ(read[s].Path.size(), expected[s].Path.size());
        for (size_t c = 0; c < read[s].Path.size(); ++c) {
            EXPECT_EQ(read[s].Path[c].Type, expected[s].Path[c].first);
            for (size_t p = 0; p < expected[s].Path[c].second.size(); ++p) {
                EXPECT_EQ(read[s].Path[c].Points[p].X, expected[s].Path[c].second[p].X);
                EXPECT_EQ(read[s].Path[c].Points[p].Y, expected[s].Path[c].second[p].Y);
            }
        }
        ASSERT_EQ(read[s].Median.size(), expected[s].Median.size());
        for (size_t p = 0; p < read[s].Median.size(); ++p) {
            EXPECT_EQ(read[s].Median[p].X, expected[s].Median[p].X);
            EXPECT_EQ(read[s].Median[p].Y, expected[s].Median[p].Y);
        }
    }
}

TEST(StrokeOutlines, ReadBackFromTheFileAndFromMemory)
{
    // The same bytes are written to a file and also parsed from memory, so Open and Parse get
    // identical input and must both give identical results.
    const std::string bytes = OutlineFile(TestRecords());
    test::TempFolder folder;
    test::WriteBytes(folder.File(kOutlineDataName), bytes);
    OutlineData::Status fromFile, fromMemory;
    const auto opened = OutlineData::Open(folder.File(kOutlineDataName), fromFile);
    const auto parsed = OutlineData::Parse(bytes, fromMemory);
    ASSERT_EQ(fromFile, OutlineData::Status::Loaded);
    ASSERT_EQ(fromMemory, OutlineData::Status::Loaded);
    for (const OutlineData *data : {opened.get(), parsed.get()}) {
        // Size() counts characters, not strokes: two characters here, even though each has two
        // strokes.
        EXPECT_EQ(data->Size(), 2u);
        for (const auto &[code, strokes] : kOutlines) {
            EXPECT_TRUE(data->Holds(code));
            ExpectSame(data->StrokesOf(code), strokes);
        }
        // A character that has no record is answered with false and an empty stroke list, not with
        // an error.
        EXPECT_FALSE(data->Holds(U'水'));
        EXPECT_TRUE(data->StrokesOf(U'水').empty());
    }
    OutlineData::Status missing;
    // A file that does not exist gives nullptr with Missing, which is kept apart from Damaged.
    EXPECT_EQ(OutlineData::Open(folder.File("none.dat"), missing), nullptr);
    EXPECT_EQ(missing, OutlineData::Status::Missing);
}

TEST(StrokeOutlines, DamagedFileOrRecordIsNeverUsed)
{
    const std::string good = OutlineFile(TestRecords());
    std::string wrongMagic = good, outOfOrder = good;
    wrongMagic[3] = 'X';
    std::swap_ranges(outOfOrder.begin() + 16, outOfOrder.begin() + 20, outOfOrder.begin() + 24); // 人 after 十
    // Each damage to the whole file, whether a changed magic byte, out-of-order entries, or a file
    // cut to 20 or 12 bytes, must give nullptr and Damaged, never a partly loaded table.
    for (const std::string &bytes : {wrongMagic, outOfOrder, good.substr(0, 20), good.substr(0, 12)}) {
        OutlineData::Status status;
        EXPECT_EQ(OutlineData::Parse(bytes, status), nullptr);
        EXPECT_EQ(status, OutlineData::Status::Damaged);
    }
    // A record cut short, of a kind no command has, or with a point far outside the box: the
    // character has no strokes, the others stay.
    const std::string cross = OutlineRecord(kOutlines.at(U'十'));
    std::string unknownKind = cross;
    unknownKind[2] = 9;
    const std::string farPoint =
        OutlineRecord({{{{Kind::Move, {{100, 100}}}, {Kind::Line, {{5000, 100}}}, {Kind::Close, {}}}, {{1, 1}}}});
    // The first record loses its last byte and the last one is a single byte. Each is first
    // checked on its own, then put into an otherwise good file, which must still load, with only 十
    // left without strokes.
    for (const std::string &record : {cross.substr(0, cross.size() - 1), unknownKind, farPoint, std::string("\0", 1)}) {
        EXPECT_TRUE(ParseOutlineRecord(record).empty());
        std::map<char32_t, std::string> records = TestRecords();
        records[U'十'] = record;
        OutlineData::Status status;
        const auto data = OutlineData::Parse(OutlineFile(records), status);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->StrokesOf(U'十').empty());
        EXPECT_EQ(data->StrokesOf(U'人').size(), 2u);
    }
}

TEST(CharacterFacts, GatheredFromTheTablesThereAre)
{
    constexpr std::string_view body = "R\t9\t人\t2\t亻\thuman\n"
                                      "R\t24\t十\t2\t\tten\n"
                                      "R\t85\t水\t4\t氵氺\twater\n"
                                      "C\t人\t9\t0\t2\t\n"
                                      "C\t休\t9\t4\t6\t亻木十一丨八\n"
                                      "C\t十\t24\t0\t2\t一丨\n"
                                      "C\t清\t85\t8\t11\t氵青月\n";
    CharacterTable::Status status;
    // CharacterTableHeader is built from the same body, so the header matches and the table loads;
    // the ASSERT stops the cases from running with a null table.
    const auto table = CharacterTable::Parse(CharacterTableHeader(body) + std::string(body), status);
    ASSERT_NE(table, nullptr);
    const std::map<char32_t, size_t> places = {{U'人', 1}, {U'十', 2}, {U'清', 2}, {U'休', 4}};
    // Gives each listed character its place; 口 and 水 are not listed and get nullopt.
    const FrequencyRank rank = [&](char32_t c) -> std::optional<size_t> {
        const auto it = places.find(c);
        return it != places.end() ? std::optional(it->second) : std::nullopt;
    };
    OutlineData::Status outlineStatus;
    // The outlines hold only 十 and 人, with two strokes each, which is why Order is 2 for these two
    // characters and nullopt for every other case.
    const auto outlines = OutlineData::Parse(OutlineFile(TestRecords()), outlineStatus);

    struct Case
    {
        char32_t Character;
        int Radical;
        char32_t Form;
        std::string Meaning;
        int Strokes;
        std::string Parts;
        std::optional<size_t> Rank, Order;
    };
    const Case cases[] = {
        {U'清', 85, U'氵', "water", 11, "氵青月", 2, std::nullopt}, // the radical as the character holds it
        {U'休', 9, U'亻', "human", 6, "亻木十一丨八", 4, std::nullopt},
        {U'十', 24, U'十', "ten", 2, "一丨", 2, 2},
        {U'人', 9, U'人', "human", 2, "", 1, 2},
        {U'口', 0, 0, "", 0, "", std::nullopt, std::nullopt}, // known to none of the tables
    };
    for (const Case &c : cases) {
        // Labels any failure with the character being tested, encoded as UTF-8.
        SCOPED_TRACE(EncodeUtf8(std::u32string(1, c.Character)));
        const CharacterFacts facts = GatherCharacterFacts(c.Character, table.get(), rank, outlines.get());
        EXPECT_EQ(facts.RadicalNumber, c.Radical);
        EXPECT_EQ(facts.RadicalForm, c.Form);
        EXPECT_EQ(facts.RadicalMeaning, c.Meaning);
        EXPECT_EQ(facts.Strokes, c.Strokes);
        EXPECT_EQ(EncodeUtf8(facts.Parts), c.Parts);
        EXPECT_EQ(facts.Rank, c.Rank);
        EXPECT_EQ(facts.Order, c.Order);
        // Known() must be true exactly when a radical was found, so 口, found in no table, is the
        // only case where it is false.
        EXPECT_EQ(facts.Known(), c.Radical != 0);
    }
    // Without any table: only the character.
    const CharacterFacts bare = GatherCharacterFacts(U'清', nullptr, {}, nullptr);
    EXPECT_EQ(bare.Character, U'清');
    EXPECT_FALSE(bare.Known());
}

} // namespace
} // namespace lexivo
