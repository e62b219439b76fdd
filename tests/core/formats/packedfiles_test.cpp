// SPDX-License-Identifier: MIT
// Packed (.idx.gz, .dict.dz) files: inflated whole, or refused as damaged, or stopped at their
// limit when they inflate past it (decompression bombs made here with zlib).

#include "formats/importformats.h"
#include "formats/stardictformat.h"
#include "gzipfixture.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lexivo {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

TEST(PackedFileTest, InflatingStopsAtTheLimit)
{
    struct Case
    {
        std::string name;
        std::string gzip;
        size_t limit;
        Inflated::Status status;
        std::string bytes; // when Done
    };
    const std::string packed = test::Gzip(std::string(5000, 'x'));
    const std::vector<Case> cases = {
        {"one member", test::Gzip("abc"), 100, Inflated::Status::Done, "abc"},
        {"members one after another, then padding", test::Gzip("ab") + test::Gzip("c") + std::string(3, '\0'), 100,
         Inflated::Status::Done, "abc"},
        {"exactly the limit", test::Gzip(std::string(1000, 'y')), 1000, Inflated::Status::Done, std::string(1000, 'y')},
        {"one byte past the limit", test::Gzip(std::string(1000, 'y')), 999, Inflated::Status::TooLarge, ""},
        {"cut short", packed.substr(0, packed.size() / 2), 100000, Inflated::Status::Damaged, ""},
        {"not gzip", "plain text", 100, Inflated::Status::Damaged, ""},
        {"a bomb", test::GzipBomb("head", 64 * kMiB), kMiB, Inflated::Status::TooLarge, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Inflated inflated = Inflate(c.gzip, c.limit);
        EXPECT_EQ(inflated.status, c.status);
        EXPECT_EQ(inflated.Bytes, c.bytes);
        // No more is inflated than the limit and one buffer of zlib's output.
        EXPECT_LE(inflated.Reached, c.limit + 65536);
    }
}

// A packed file of a dictionary that inflates past its limit is refused with the limit it passed,
// and nothing is gathered. Each bomb is some 65 KB that inflates to 65 MiB, past the 64 MiB that
// any packed file may inflate to whatever its size.
TEST(PackedFileTest, BombsInADictionaryAreRefused)
{
    const StarDictFiles star = test::MakeStarDict({{"one", "1"}, {"two", "2"}}, "m");
    const std::string index = "one\tA\tB\ntwo\tB\tB\n", dict = "12";
    const size_t zeros = 65 * kMiB;
    struct Case
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string start;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"StarDict .dict.dz",
         {{"s.ifo", star.Ifo}, {"s.idx", star.Idx}, {"s.dict.dz", test::GzipBomb(star.Dict, zeros)}},
         "s.ifo",
         "s.dict.dz解压后超过64MiB，已停止解压：可以导入的词典不会这样大"},
        {"StarDict .idx.gz",
         {{"s.ifo", star.Ifo}, {"s.idx.gz", test::GzipBomb(star.Idx, zeros)}, {"s.dict", star.Dict}},
         "s.ifo",
         "s.idx.gz解压后超过64MiB，已停止解压：可以导入的词典不会这样大"},
        {"dictd .dict.dz",
         {{"d.index", index}, {"d.dict.dz", test::GzipBomb(dict, zeros)}},
         "d.index",
         ".dict.dz解压后超过64MiB，已停止解压：可以导入的词典不会这样大"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder source;
        for (const auto &[name, bytes] : c.files) {
            ASSERT_LT(bytes.size(), 100000u) << name;
            test::WriteBytes(source.File(name), bytes);
        }
        DictionaryBuilder builder;
        const SourceReport report = ReadDictionarySource(source.File(c.start), DictionaryFormat::Auto, builder);
        EXPECT_FALSE(report.Ok);
        EXPECT_EQ(report.Problem, c.problem);
        EXPECT_TRUE(builder.Entries().empty());
    }
}

} // namespace
} // namespace lexivo
