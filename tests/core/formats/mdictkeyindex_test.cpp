// SPDX-License-Identifier: MIT
// The key index kept after an MDict reader's snapshot: a reader opened over it finds what the scan
// of every headword finds, in the same order with the same titles; an index, snapshot or stamp
// that is damaged or not of the file is not trusted, and the answers stay the same.
#include "formats/mdictreader.h"
#include "store/encoding.h"
#include "testsupport.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace lexivo;
using lexivo::test::MakeMdict;
using lexivo::test::ReadBytes;
using lexivo::test::TempFolder;
using lexivo::test::WriteBytes;

namespace {

constexpr std::string_view kStamp = "stamp 1\n"; // a multiple of 8 bytes, as the shelf pads it

// Keys that share beginnings, differ only in case, repeat (one of them over more than a block of
// the index), are empty or Chinese, in no order.
std::vector<std::pair<std::string, std::string>> ManyEntries()
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 1500; ++i) {
        std::string key;
        switch (i % 6) {
        case 0:
            key = "word" + std::to_string(i % 97);
            break;
        case 1:
            key = "Word" + std::to_string(i % 89) + " pie";
            break;
        case 2:
            key = "same";
            break;
        case 3:
            key = i % 12 == 3 ? "" : "中文" + std::to_string(i % 13);
            break;
        case 4:
            key = "w";
            break;
        default:
            key = "水" + std::string(static_cast<size_t>(i % 5), 'z');
            break;
        }
        entries.emplace_back(key, "<b>" + std::to_string(i) + "</b>");
    }
    return entries;
}

const std::vector<std::string> kQueries = {"WORD1",  "WORD",    "W",   "SAME", "SAM", "中文",       "中文1", "水",
                                           "水ZZZZ", "水ZZZZZ", "ZZZ", "PIE",  "A",   "WORD12 PIE", "\xFF"};

std::vector<int32_t> Hits(MdictReader &reader, const std::string &query, uint8_t mode)
{
    std::vector<int32_t> hits;
    for (int32_t e = reader.FindFirst(FromUtf8(query), mode); e >= 0; e = reader.FindNext()) {
        hits.push_back(e);
    }
    return hits;
}

// Every query in every headword mode, and the titles of the hits, as the scan answers them.
void ExpectSameAnswers(MdictReader &cached, MdictReader &scanned)
{
    for (const std::string &query : kQueries) {
        for (const uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
            const std::vector<int32_t> hits = Hits(cached, query, mode);
            EXPECT_EQ(hits, Hits(scanned, query, mode)) << query << " mode " << int{mode};
            for (const int32_t entry : hits) {
                EXPECT_EQ(cached.TitleView(entry), scanned.TitleView(entry)) << entry;
            }
        }
    }
}

} // namespace

TEST(MdictKeyIndex, FindsWhatTheScanFinds)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    WriteBytes(path, MakeMdict(ManyEntries()));
    MdictReader scanned(path);
    ASSERT_TRUE(scanned.IsOpen()) << scanned.Problem();
    const std::string cache = folder.File("d.keys");
    WriteBytes(cache, std::string(kStamp) + scanned.Snapshot() + scanned.KeyIndex());

    MdictReader cached(path, cache, kStamp, IdentityOf(path));
    ASSERT_TRUE(cached.IsOpen()) << cached.Problem();
    EXPECT_TRUE(cached.FromSnapshot());
    EXPECT_EQ(cached.EntryCount(), scanned.EntryCount());
    EXPECT_FALSE(cached.FilesChanged());
    ExpectSameAnswers(cached, scanned);
    // Headwords not among the hits, records and links come once the snapshot is read.
    for (const int32_t entry : {0, 3, 1499}) {
        EXPECT_EQ(cached.TitleView(entry), scanned.TitleView(entry));
        EXPECT_EQ(cached.GetContent(entry), scanned.GetContent(entry));
    }
    EXPECT_EQ(cached.Snapshot(), scanned.Snapshot());
    EXPECT_EQ(cached.KeyIndex(), scanned.KeyIndex());
}

TEST(MdictKeyIndex, WhatIsDamagedOrNotOfTheFileIsNotTrusted)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    WriteBytes(path, MakeMdict(ManyEntries()));
    MdictReader scanned(path);
    ASSERT_TRUE(scanned.IsOpen()) << scanned.Problem();
    const std::string snapshot = scanned.Snapshot();
    const std::string index = scanned.KeyIndex();
    const std::string whole = std::string(kStamp) + snapshot + index;
    const size_t indexAt = kStamp.size() + snapshot.size();
    uint64_t directoryBytes = 0; // the third number of the index's head
    std::memcpy(&directoryBytes, index.data() + 24, sizeof directoryBytes);
    const size_t blocksAt = indexAt + 56 + directoryBytes;
    auto flipped = [&](size_t at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    WriteBytes(folder.File("e.mdx"), MakeMdict({{"a", "1"}, {"b", "2"}}));
    MdictReader another(folder.File("e.mdx"));
    const struct
    {
        std::string Name;
        std::string Bytes;
        bool Whole; // the index opens (damage further on is found when read)
    } cases[] = {
        {"head of the index", flipped(indexAt + 10), false},
        {"directory", flipped(indexAt + 60), false},
        {"first block", flipped(blocksAt + 10), true},
        {"last block", flipped(whole.size() - 2), true},
        {"snapshot", flipped(kStamp.size() + 40), true},
        {"index cut short", whole.substr(0, whole.size() - 1), false},
        {"index missing", whole.substr(0, indexAt), false},
        {"index grown", whole + "x", false},
        {"other stamp", "stamp 2\n" + snapshot + index, false},
        {"another file's", std::string(kStamp) + another.Snapshot() + another.KeyIndex(), false},
        {"empty", "", false},
    };
    const std::string cache = folder.File("d.keys");
    for (const auto &bad : cases) {
        SCOPED_TRACE(bad.Name);
        WriteBytes(cache, bad.Bytes);
        MdictReader cached(path, cache, kStamp, IdentityOf(path));
        ASSERT_TRUE(cached.IsOpen()) << cached.Problem();
        EXPECT_EQ(cached.FromSnapshot(), bad.Whole);
        EXPECT_EQ(cached.EntryCount(), scanned.EntryCount());
        ExpectSameAnswers(cached, scanned);
        for (const int32_t entry : {0, 2, 1498}) {
            EXPECT_EQ(cached.TitleView(entry), scanned.TitleView(entry));
            EXPECT_EQ(cached.GetContent(entry), scanned.GetContent(entry));
        }
    }
}

TEST(MdictKeyIndex, AReaderOverTheIndexSeesTheFileChangeAndClosesWhenItCannotReadIt)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    WriteBytes(path, MakeMdict(ManyEntries()));
    const std::string cache = folder.File("d.keys");
    std::vector<int32_t> word1;
    {
        MdictReader scanned(path);
        WriteBytes(cache, std::string(kStamp) + scanned.Snapshot() + scanned.KeyIndex());
        word1 = Hits(scanned, "WORD1", kModeExact);
    }
    ASSERT_EQ(word1.size(), 2u);
    MdictReader cached(path, cache, kStamp, IdentityOf(path));
    ASSERT_TRUE(cached.FromSnapshot());
    EXPECT_EQ(Hits(cached, "SAME", kModeExact).size(), 250u);

    // Cut short behind the reader, the cache file gone: it says the file changed. What the index
    // it opened holds is still found, with its headwords; once other headwords are needed it
    // closes with the reason, naming the file.
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes.substr(0, bytes.size() / 2));
    EXPECT_TRUE(cached.FilesChanged());
    std::filesystem::remove(cache);
    EXPECT_EQ(Hits(cached, "WORD1", kModeExact), word1);
    EXPECT_EQ(cached.TitleView(word1[0]), "word1");
    EXPECT_EQ(cached.TitleView(1), "");
    EXPECT_FALSE(cached.IsOpen());
    EXPECT_NE(cached.Problem().find("d.mdx"), std::string::npos) << cached.Problem();
    EXPECT_EQ(cached.FindFirst("SAME", kModeExact), kNotOpen);
}
