// SPDX-License-Identifier: MIT
// The sorted headwords: a search over many blocks finds what a look at every headword finds, and
// damage anywhere is refused, never answered.
#include "store/dictionaryreader.h"
#include "store/headwordscan.h"
#include "store/sortedheadwords.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace lexivo;

namespace {

struct Image
{
    std::string Bytes;
    std::unique_ptr<SortedHeadwords> Open(size_t firstRead)
    {
        return SortedHeadwords::Open(std::string_view(Bytes).substr(0, firstRead),
                                     SortedHeadwords::StringSource(Bytes));
    }
};

std::vector<int32_t> Entries(const std::vector<SortedHeadwords::Hit> &hits)
{
    std::vector<int32_t> entries;
    for (const auto &hit : hits) {
        entries.push_back(hit.Entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

TEST(SortedHeadwords, FindsWhatEveryHeadwordSays)
{
    // Headwords of a small alphabet, so that many share beginnings and some repeat, with bytes
    // above 0x7F, empty ones and one longer than a length byte holds; enough for many blocks.
    std::mt19937 random(2024);
    const std::vector<std::string> pieces = {"A", "B", "\xD6\xD0", "\xFE", "\x81\x30\x81\x30", "a"};
    std::vector<std::string> headwords;
    std::string titles;
    for (int i = 0; i < 6000; ++i) {
        std::string word;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            word += pieces[random() % pieces.size()];
        }
        if (i == 77) {
            word = std::string(300, 'B');
        }
        headwords.push_back(word);
        titles += word + '\0';
    }
    Image image{SortedHeadwords::Build(titles, static_cast<int32_t>(headwords.size()))};
    ASSERT_FALSE(image.Bytes.empty());
    for (size_t firstRead : {size_t{32}, size_t{1} << 14}) { // the directory read apart, or with the head
        auto sorted = image.Open(firstRead);
        ASSERT_TRUE(sorted);
        EXPECT_EQ(sorted->EntryCount(), 6000);
        std::vector<std::string> patterns = {"",
                                             "A",
                                             "AB",
                                             "\xD6",
                                             "\xD6\xD0",
                                             "\xFE\xFE",
                                             "\xFF",
                                             "C",
                                             "a",
                                             std::string(300, 'B'),
                                             std::string(301, 'B'),
                                             std::string(5, 'B')};
        for (int i = 0; i < 40; ++i) {
            patterns.push_back(headwords[random() % headwords.size()]);
        }
        for (const std::string &pattern : patterns) {
            for (uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
                if (!SortedHeadwords::Answers(pattern, mode)) {
                    continue; // below
                }
                std::vector<int32_t> expected;
                for (size_t e = 0; e < headwords.size(); ++e) {
                    if (HeadwordMatches(headwords[e], pattern, mode)) {
                        expected.push_back(static_cast<int32_t>(e));
                    }
                }
                std::vector<SortedHeadwords::Hit> hits;
                ASSERT_TRUE(sorted->Find(pattern, mode, hits));
                ASSERT_EQ(Entries(hits), expected) << pattern.size() << " mode " << int(mode);
                for (const auto &hit : hits) {
                    ASSERT_EQ(hit.Headword, headwords[static_cast<size_t>(hit.Entry)]);
                }
            }
        }
        // A pattern of no whole character (a lead byte, the first half of a four-byte one) may lie
        // inside a character of a headword: not answered. Nor is another mode.
        std::vector<SortedHeadwords::Hit> hits;
        for (const std::string pattern : {"", "\xD6", "\x81\x30", "\x81\x30\x81"}) {
            EXPECT_FALSE(SortedHeadwords::Answers(pattern, kModeInclude)) << pattern;
            EXPECT_FALSE(sorted->Find(pattern, kModeInclude, hits)) << pattern;
        }
        EXPECT_TRUE(SortedHeadwords::Answers("\xD6\xD0\xD6", kModeInclude));
        EXPECT_FALSE(sorted->Find("A", 3, hits));
        EXPECT_TRUE(hits.empty());
    }
}

TEST(SortedHeadwords, DamageIsRefused)
{
    std::string titles;
    for (int i = 0; i < 3000; ++i) {
        titles += "W" + std::to_string(i * 7919 % 3000) + '\0';
    }
    const std::string built = SortedHeadwords::Build(titles, 3000);
    ASSERT_FALSE(built.empty());
    // Titles that are not as said make no image.
    EXPECT_TRUE(SortedHeadwords::Build(titles, 2999).empty());
    EXPECT_TRUE(SortedHeadwords::Build(titles.substr(0, titles.size() - 1), 3000).empty());
    EXPECT_TRUE(SortedHeadwords::Build(std::string(70000, '\0'), 70000).empty()); // past 16-bit entries

    // The head and the directory are checked at the open, the blocks when a search reads them.
    const size_t directoryEnd = 32 + (built.find("W0") - 32) / 2; // about the middle of the directory
    for (size_t at : {size_t{3}, size_t{9}, size_t{40}, directoryEnd}) {
        Image image{built};
        image.Bytes[at] ^= 0x20;
        EXPECT_FALSE(image.Open(1 << 14)) << at;
    }
    Image cutDirectory{built.substr(0, 40)};
    EXPECT_FALSE(cutDirectory.Open(1 << 14));

    // Damage in the headwords' last block, then in the characters' head and in their last block.
    const size_t characters = built.find("LXCHARS1");
    ASSERT_NE(characters, std::string::npos);
    struct Case
    {
        std::string Image;
        bool Last, Include; // answered: a search in the last headwords, one for what all hold
    };
    const std::vector<Case> cases = {
        {std::string(built).replace(characters - 3, 1, "x"), false, true},
        {std::string(built).replace(characters + 10, 1, "x"), true, false},
        {built.substr(0, built.size() - 2), true, false},
    };
    for (const Case &c : cases) {
        Image image{c.Image};
        auto sorted = image.Open(1 << 14);
        ASSERT_TRUE(sorted);
        std::vector<SortedHeadwords::Hit> hits;
        EXPECT_TRUE(sorted->Find("W1", kModeNormal, hits)); // blocks before the damage
        EXPECT_EQ(sorted->Find("W999", kModeNormal, hits), c.Last);
        EXPECT_EQ(sorted->Find("W", kModeInclude, hits), c.Include);
    }
}
