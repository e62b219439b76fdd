// SPDX-License-Identifier: MIT
// Handwriting: drawn strokes matched against stored stroke medians, forgiving size, place,
// direction and a stroke too many or too few; bad drawings and damaged data never crash.
#include "characters/handwriting.h"
#include "characters/zinniamodels.h"
#include "testsupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace lexivo {
namespace {

using Strokes = std::vector<InkStroke>;

// Shared by every test: these medians are serialised into the stroke data and also drawn back as
// input, so a stored character drawn exactly as stored is expected to rank first.
const test::StrokeMedians &kStored = test::SampleMedians();

// The EXPECT records a failure but still returns whatever Parse gave, so each caller asserts the
// pointer is not null before using it.
std::unique_ptr<StrokeData> SmallData()
{
    StrokeData::Status status;
    auto data = StrokeData::Parse(test::StrokeDataBytes(kStored), status);
    EXPECT_EQ(status, StrokeData::Status::Loaded);
    return data;
}

// Joins the characters of up to ten candidates in the order Recognise returns them, so front() is
// the top match and an empty string means no candidate at all.
std::u32string Best(const StrokeData &data, const Strokes &drawn)
{
    std::u32string out;
    for (const HandwritingCandidate &c : data.Recognise(drawn, 10)) {
        out += c.Character;
    }
    return out;
}

// Scales each point, then shifts it. The strokes are taken by value, so the caller's copy is left
// unchanged. For example, with 0.4, 0.3, 300 and 500, the point (500, 500) becomes (500*0.4+300,
// 500*0.3+500) = (500, 650).
Strokes Moved(Strokes strokes, float scaleX, float scaleY, float dx, float dy)
{
    for (InkStroke &stroke : strokes) {
        for (InkPoint &p : stroke) {
            p = {p.X * scaleX + dx, p.Y * scaleY + dy};
        }
    }
    return strokes;
}

TEST(Handwriting, RecognisesDrawnCharacters)
{
    const auto data = SmallData();
    ASSERT_NE(data, nullptr);
    // at() throws if the sample lacks 水, so the four-stroke cases below depend on it being stored.
    const Strokes water = kStored.at(U'水');
    Strokes reversed = water;
    // Only the second stroke is reversed, so it runs from its last point to its first.
    std::reverse(reversed[1].begin(), reversed[1].end());
    Strokes missing = water;
    // Drops the third stroke, leaving three of the four.
    missing.erase(missing.begin() + 2);
    const std::pair<Strokes, char32_t> cases[] = {
        {water, U'水'},
        {Moved(water, 0.4f, 0.3f, 300, 500), U'水'}, // small, flattened, off centre
        {reversed, U'水'},                           // a stroke drawn from its end
        {missing, U'水'},                            // a stroke left out
        {{{{200, 300}, {800, 320}}}, U'一'},
        {{{{600, 200}, {610, 500}, {605, 700}}}, U'丨'},
        {{{{300, 500}, {700, 500}}, {{500, 300}, {500, 700}}}, U'十'},
    };
    // Only the top candidate is checked. The code point is streamed as a number because a char32_t
    // does not print readably.
    for (const auto &[drawn, expected] : cases) {
        const std::u32string best = Best(*data, drawn);
        ASSERT_FALSE(best.empty());
        EXPECT_EQ(best.front(), expected) << static_cast<uint32_t>(expected);
    }
    // StrokesOf hands back the stored strokes of a character and an empty list for one the data
    // does not hold.
    EXPECT_EQ(data->StrokesOf(U'水').size(), 4u);
    EXPECT_TRUE(data->StrokesOf(U'火').empty());
}

TEST(Handwriting, BadDrawingsGiveNoneOrSomeWithoutCrashing)
{
    const auto data = SmallData();
    ASSERT_NE(data, nullptr);
    // No strokes, and strokes with no points, both give no candidate.
    EXPECT_EQ(Best(*data, {}), U"");
    EXPECT_EQ(Best(*data, {{}, {}}), U"");
    EXPECT_FALSE(Best(*data, {{{500, 500}}}).empty()); // a stroke of one point is a dot
    // Five hundred identical two-point strokes.
    Strokes many(500, InkStroke{{10, 10}, {20, 30}});
    EXPECT_EQ(Best(*data, many), U""); // no character has that many strokes
    // A limit of 0 yields nothing. A limit of 2 yields exactly two, so 水 must have at least two
    // candidates.
    EXPECT_TRUE(data->Recognise(kStored.at(U'水'), 0).empty());
    EXPECT_EQ(data->Recognise(kStored.at(U'水'), 2).size(), 2u);
}

TEST(Handwriting, DamagedStrokeDataIsNotUsed)
{
    // Every damaged input below is cut or edited from this one valid serialisation.
    const std::string good = test::StrokeDataBytes(kStored);
    std::string unordered = good;
    // The offsets written here and below follow the layout test::StrokeDataBytes produces; they
    // must move with it.
    std::memcpy(unordered.data() + 16, "\xff\xff\x00\x00", 4); // a code point out of order
    std::string pastEnd = good;
    std::memcpy(pastEnd.data() + 20, "\xff\xff\xff\x00", 4); // a record past the end
    // The inputs are empty bytes, the first 12 bytes, all but the last 3 bytes, the two edited
    // copies, and a copy whose first ten bytes are replaced. Every one must give null and Damaged.
    for (const std::string &bytes : {std::string(), good.substr(0, 12), good.substr(0, good.size() - 3), unordered,
                                     pastEnd, "XXSTROKES1" + good.substr(10)}) {
        StrokeData::Status status;
        EXPECT_EQ(StrokeData::Parse(bytes, status), nullptr);
        EXPECT_EQ(status, StrokeData::Status::Damaged);
    }
    StrokeData::Status status;
    // A file that cannot be found is reported as Missing, kept apart from Damaged.
    EXPECT_EQ(StrokeData::Load("/nonexistent/strokes.dat", status), nullptr);
    EXPECT_EQ(status, StrokeData::Status::Missing);
}

TEST(Handwriting, InkJson)
{
    // Pairs of JSON text and stroke count. Blanks, fractions, negatives and exponents are
    // accepted, and an empty inner array still counts as a stroke, giving 2 in the second case.
    const std::pair<std::string, size_t> good[] = {
        {"[]", 0},
        {" [ [ [1, 2], [3.5, -4e1] ] , [] ]\n", 2},
        {"[[[0,0]]]", 1},
    };
    for (const auto &[json, strokes] : good) {
        std::vector<InkStroke> ink;
        std::string error;
        EXPECT_TRUE(ParseInkJson(json, ink, error)) << json << error;
        EXPECT_EQ(ink.size(), strokes) << json;
    }
    // Each text is wrong in one way: empty, an object, a bare number, a point that is not an
    // array, one or three coordinates, a string coordinate, trailing text, an unclosed array, nan,
    // or a number past float range. A failure must set the error and leave ink empty, with no
    // partial strokes.
    for (std::string json : {"", "{}", "[1]", "[[1,2]]", "[[[1]]]", "[[[1,2,3]]]", "[[[\"1\",2]]]", "[[[1,2]]]x",
                             "[[[1,2]]", "[[[nan,2]]]", "[[[1e999,2]]]"}) {
        std::vector<InkStroke> ink;
        std::string error;
        EXPECT_FALSE(ParseInkJson(json, ink, error)) << json;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(ink.empty());
    }
}

TEST(Handwriting, HeldCandidatesFirst)
{
    // The scores rise 1 to 5 in this order.
    std::vector<HandwritingCandidate> candidates = {{U'氶', 1}, {U'水', 2}, {U'永', 3}, {U'⺗', 4}, {U'小', 5}};
    // The expected order puts the held characters first and keeps the relative order inside both
    // groups.
    HeldFirst(candidates, [](char32_t c) { return c == U'水' || c == U'小'; });
    std::u32string order;
    for (const auto &c : candidates) {
        order += c.Character;
    }
    EXPECT_EQ(order, U"水小氶永⺗");
}

TEST(Handwriting, ZinniaModelsGiveTheCharactersTheStrokeDataLacks)
{
    // Missing lists the default model files that could not be found. The message names the
    // packages that provide them.
    const ZinniaModels models;
    ASSERT_TRUE(models.Missing().empty())
        << "the Tegaki models are missing: apt-get install tegaki-zinnia-simplified-chinese tegaki-zinnia-japanese";
    // 我 as hanzi-writer-data has it: Zinnia puts it first.
    const Strokes self = {
        {{458, 273}, {392, 269}, {336, 312}, {274, 348}, {258, 350}, {253, 358}, {220, 370}, {212, 368}, {203, 378}},
        {{174, 496}, {215, 502}, {241, 498}, {672, 386}, {742, 388}},
        {{323, 344}, {351, 358}, {365, 378}, {361, 784}, {340, 833}, {246, 787}},
        {{100, 694}, {124, 705}, {163, 711}, {492, 566}},
        {{492, 93},
         {537, 140},
         {538, 273},
         {569, 465},
         {612, 601},
         {676, 730},
         {717, 788},
         {779, 852},
         {817, 878},
         {859, 888},
         {880, 822},
         {891, 760},
         {886, 753},
         {894, 727}},
        {{723, 488}, {737, 535}, {664, 641}, {594, 702}, {489, 758}, {454, 768}},
        {{657, 190}, {750, 232}, {781, 266}}};
    // Classify gives at most the requested number of characters. An empty drawing gives none.
    const std::vector<char32_t> found = models.Classify(self, 10);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), U'我');
    EXPECT_TRUE(models.Classify({}, 10).empty());

    // 水 is in the stroke data: it comes first from the medians (with 十, the one other character
    // of a near stroke count), and Zinnia adds after them only what the data lacks.
    const auto data = SmallData();
    ASSERT_NE(data, nullptr);
    // The first two candidates come from the stroke data. The loop then checks that every later
    // candidate is absent from that data.
    const std::vector<HandwritingCandidate> all = Candidates(*data, &models, kStored.at(U'水'), 10);
    ASSERT_GT(all.size(), 2u);
    EXPECT_EQ(all[0].Character, U'水');
    EXPECT_EQ(all[1].Character, U'十');
    for (size_t i = 2; i < all.size(); ++i) {
        EXPECT_TRUE(data->StrokesOf(all[i].Character).empty());
    }
    // With a model path that does not exist, the models are unusable and Candidates returns only
    // the two from the stroke data.
    const ZinniaModels none({"/nonexistent.model"});
    EXPECT_FALSE(none.Usable());
    EXPECT_EQ(Candidates(*data, &none, kStored.at(U'水'), 10).size(), 2u);
}

} // namespace
} // namespace lexivo
