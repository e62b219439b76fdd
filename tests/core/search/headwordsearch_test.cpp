// SPDX-License-Identifier: MIT
// Folded ("简繁通查") and pinyin search through the shelf, over small dictionaries and a small
// reading table written here; letters beyond ASCII compared without case in every mode; the life
// of the derived headword index (built once, reused, rebuilt when anything it came from changed or
// it was damaged, kept in memory when it cannot be written); and the same rules over the bundled
// dictionaries when the data build has run.
#include "readingfixture.h"
#include "search/derived.h"
#include "search/shelf.h"
#include "store/gbtext.h"
#include "testutil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace lexivo {
namespace {

using test::WriteBytes;
using Words = std::vector<std::string>; // UTF-8 headwords

class HeadwordSearchTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteBytes(m_folder.File("readings.tbl"), test::ReadingTableBytes(test::SmallReadings())); }

    void AddDictionary(const Words &headwords)
    {
        const std::string name(1, static_cast<char>('a' + m_count++));
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string &headword : headwords) {
            entries.emplace_back(FromUtf8(headword), "text");
        }
        test::WriteDictionary(m_folder, entries, name);
        test::WriteDescriptor(m_folder, name);
    }

    /// A shelf over the folder that counts the index builds it runs.
    std::unique_ptr<DictionaryShelf> Shelf()
    {
        auto shelf = std::make_unique<DictionaryShelf>(m_folder.Path);
        shelf->Load();
        shelf->SetIndexProgress([this](int32_t, int64_t done, int64_t) { m_builds += done == 0 ? 1 : 0; });
        return shelf;
    }

    static SearchOutcome Find(DictionaryShelf &shelf, std::string_view utf8, SearchMode mode, bool fold = false,
                              int64_t limit = kMaxHits, std::vector<int32_t> slots = {})
    {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(utf8));
        request.Mode = mode;
        request.Fold = fold;
        request.Limit = limit;
        request.Slots = std::move(slots);
        return shelf.Search(request);
    }

    static std::vector<Hit> Hits(DictionaryShelf &shelf, std::string_view utf8, SearchMode mode, bool fold = false,
                                 int64_t limit = kMaxHits)
    {
        const SearchOutcome outcome = Find(shelf, utf8, mode, fold, limit);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done) << utf8;
        return outcome.Hits;
    }

    std::vector<std::filesystem::path> CacheFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(m_cache.Path())) {
            // The layout verdicts the plain searches keep (layoutmemo.h) and the tables of the
            // folding (fold.h) are not index files.
            if (const std::string name = entry.path().filename().string();
                !name.starts_with("layout-") && name != "t2s-tables") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    test::TempFolder m_folder;
    test::CacheFolder m_cache;
    int m_count = 0;
    int m_builds = 0;
};

TEST_F(HeadwordSearchTest, PinyinPutsWholeReadingsBeforePrefixesInSlotThenEntryOrder)
{
    AddDictionary({"水果", "水", "谁", "睡", "中国人"});
    AddDictionary({"水", "中国", "中"});
    auto shelf = Shelf();
    const struct
    {
        const char *query;
        int64_t limit;
        std::vector<Hit> expected;
    } cases[] = {
        {"shui", kMaxHits, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {0, 0}}},
        {"shui3", kMaxHits, {{0, 1}, {1, 0}, {0, 0}}},
        {"shuǐ", kMaxHits, {{0, 1}, {1, 0}, {0, 0}}},
        {"SHUI3", kMaxHits, {{0, 1}, {1, 0}, {0, 0}}},
        {"shui2", kMaxHits, {{0, 2}}}, // 谁 has shei2 and shui2
        {"zhongguo", kMaxHits, {{1, 1}, {0, 4}}},
        {"zhong1guo2", kMaxHits, {{1, 1}, {0, 4}}},
        {"Zhōngguó", kMaxHits, {{1, 1}, {0, 4}}},
        {"zhong guo", kMaxHits, {{1, 1}, {0, 4}}},
        {"zhong", kMaxHits, {{1, 2}, {0, 4}, {1, 1}}},
        {"zhong4", kMaxHits, {{1, 2}}},
        {"shui", 2, {{0, 1}, {0, 2}}},
        {"shui", 5, {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {0, 0}}},
        {"guo", kMaxHits, {}}, // readings match from their start only
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hits(*shelf, c.query, SearchMode::Pinyin, false, c.limit), c.expected) << c.query;
    }
    // Given slots keep the order given.
    EXPECT_EQ(Find(*shelf, "shui3", SearchMode::Pinyin, false, kMaxHits, {1, 0}).Hits,
              (std::vector<Hit>{{1, 0}, {0, 1}, {0, 0}}));
}

TEST_F(HeadwordSearchTest, PinyinDivisionsUmlautsAndPolyphones)
{
    AddDictionary({"西安", "先", "绿", "绿色", "头发", "银行", "行"});
    auto shelf = Shelf();
    const struct
    {
        const char *query;
        std::vector<Hit> expected;
    } cases[] = {
        {"xi1an1", {{0, 0}}},      {"xi'an", {{0, 0}}},       {"xian", {{0, 0}, {0, 1}}}, // xi an and xian
        {"lv4", {{0, 2}, {0, 3}}}, {"lü4", {{0, 2}, {0, 3}}}, {"lu:4", {{0, 2}, {0, 3}}},
        {"lu4", {{0, 2}}}, // 绿 alone reads lu4 too; the word 绿色 does not
        {"toufa", {{0, 4}}},       {"toufa5", {{0, 4}}},      {"toufa4", {}},
        {"yinhang", {{0, 5}}},     {"yinxing", {}}, // the word's reading, not every reading of its characters
        {"hang2", {{0, 6}}},       {"xing", {{0, 6}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hits(*shelf, c.query, SearchMode::Pinyin), c.expected) << c.query;
    }
}

TEST_F(HeadwordSearchTest, PinyinModeSearchesChineseAsNormalAndRefusesLatinThatIsNoPinyin)
{
    AddDictionary({"水果", "水", "WATER"});
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "水", SearchMode::Pinyin), Hits(*shelf, "水", SearchMode::Normal));
    EXPECT_EQ(Hits(*shelf, "水", SearchMode::Pinyin).size(), 2u);
    // ("water" is pinyin: wa te r.)
    for (const char *latin : {"hello", "shuix", "q"}) {
        const SearchOutcome outcome = Find(*shelf, latin, SearchMode::Pinyin);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::NotPinyin) << latin;
        EXPECT_TRUE(outcome.Hits.empty());
    }
}

TEST_F(HeadwordSearchTest, WithoutAUsableReadingTablePinyinSaysSoAndTheOtherModesWork)
{
    AddDictionary({"水果", "水"});
    const struct
    {
        const char *what;
        std::optional<std::string> table;
        SearchOutcome::Status status;
    } cases[] = {
        {"missing", std::nullopt, SearchOutcome::Status::NoReadings},
        {"damaged", test::ReadingTableBytes({{"水", "shui3"}}) + "x", SearchOutcome::Status::ReadingsDamaged},
        {"empty", std::string(), SearchOutcome::Status::ReadingsDamaged},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(m_folder.File("readings.tbl"));
        if (c.table) {
            WriteBytes(m_folder.File("readings.tbl"), *c.table);
        }
        auto shelf = Shelf();
        const SearchOutcome outcome = Find(*shelf, "shui", SearchMode::Pinyin);
        EXPECT_EQ(outcome.status, c.status) << c.what;
        EXPECT_TRUE(outcome.Hits.empty()) << c.what;
        EXPECT_EQ(Hits(*shelf, "水", SearchMode::Normal), (std::vector<Hit>{{0, 0}, {0, 1}})) << c.what;
        EXPECT_EQ(Hits(*shelf, "水", SearchMode::Exact, true), (std::vector<Hit>{{0, 1}})) << c.what;
    }
    // A table that appears later is used: the index is built again.
    WriteBytes(m_folder.File("readings.tbl"), test::ReadingTableBytes(test::SmallReadings()));
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}, {0, 0}}));
}

TEST_F(HeadwordSearchTest, FoldingFindsTraditionalAndSimplifiedAsOneWithTheSameOrderAndCap)
{
    AddDictionary({"漢字", "漢語", "頭髮", "後來", "裡面"});
    AddDictionary({"汉字", "头发", "后来", "里面", "WATER"});
    auto shelf = Shelf();
    const struct
    {
        const char *query;
        SearchMode mode;
        int64_t limit;
        std::vector<Hit> folded, stored;
    } cases[] = {
        {"漢字", SearchMode::Exact, kMaxHits, {{0, 0}, {1, 0}}, {{0, 0}}},
        {"汉字", SearchMode::Exact, kMaxHits, {{0, 0}, {1, 0}}, {{1, 0}}},
        {"頭髮", SearchMode::Exact, kMaxHits, {{0, 2}, {1, 1}}, {{0, 2}}},
        {"後來", SearchMode::Exact, kMaxHits, {{0, 3}, {1, 2}}, {{0, 3}}},
        {"裡面", SearchMode::Exact, kMaxHits, {{0, 4}, {1, 3}}, {{0, 4}}},
        {"汉", SearchMode::Normal, kMaxHits, {{0, 0}, {0, 1}, {1, 0}}, {{1, 0}}},
        {"汉", SearchMode::Normal, 2, {{0, 0}, {0, 1}}, {{1, 0}}},
        {"髮", SearchMode::Include, kMaxHits, {{0, 2}, {1, 1}}, {{0, 2}}},
        {"面", SearchMode::Include, kMaxHits, {{0, 4}, {1, 3}}, {{0, 4}, {1, 3}}},
        {"water", SearchMode::Exact, kMaxHits, {{1, 4}}, {{1, 4}}},
        {"WATER", SearchMode::Exact, kMaxHits, {{1, 4}}, {{1, 4}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Hits(*shelf, c.query, c.mode, true, c.limit), c.folded) << c.query;
        EXPECT_EQ(Hits(*shelf, c.query, c.mode, false, c.limit), c.stored) << c.query;
    }
    // The hit shows the entry as stored.
    EXPECT_EQ(ToUtf8(shelf->Title({0, 2})), "頭髮");
    // A pinyin query reaches traditional headwords through their folded form.
    EXPECT_EQ(Hits(*shelf, "toufa", SearchMode::Pinyin), (std::vector<Hit>{{0, 2}, {1, 1}}));
}

TEST_F(HeadwordSearchTest, LettersBeyondAsciiCompareWithoutCaseInEveryMode)
{
    // Headwords as an older import stored them (ASCII letters alone upper-cased; 漢字 gives the
    // dictionary a folded pair in its index), and as an import stores them now. Käse, stored with
    // lower-case ASCII letters, stays out of reach as it always was: queries come upper-cased.
    AddDictionary({"KäSE", "üBER", "üBUNG", "KÄSEKUCHEN", "Αθήνα", "Москва", "漢字", "Käse", "KASE"});
    AddDictionary({"ÜBUNG", "ΑΘΉΝΑ"});
    const std::vector<Hit> kase{{0, 0}}, kaseAll{{0, 0}, {0, 3}}, uebung{{0, 2}, {1, 0}}, athens{{0, 4}, {1, 1}};
    const struct
    {
        std::vector<const char *> queries;
        SearchMode mode;
        std::vector<Hit> expected;
    } cases[] = {
        {{"Käse", "KÄSE", "käse", "KäSE"}, SearchMode::Exact, kase},
        {{"Käse", "käs"}, SearchMode::Normal, kaseAll},
        {{"äse", "ÄSE"}, SearchMode::Include, kaseAll},
        {{"Käse"}, SearchMode::Pinyin, kaseAll}, // no pinyin: searched as in normal mode
        {{"übung", "Übung", "ÜBUNG"}, SearchMode::Exact, uebung},
        {{"üb"}, SearchMode::Normal, {{0, 1}, {0, 2}, {1, 0}}},
        {{"bung"}, SearchMode::Include, uebung},
        {{"kase"}, SearchMode::Exact, {{0, 8}}}, // ASCII alone: bytes, as ever
        {{"αθήνα", "Αθήνα", "ΑΘΉΝΑ"}, SearchMode::Exact, athens},
        {{"αθή"}, SearchMode::Normal, athens},
        {{"θήν"}, SearchMode::Include, athens},
        {{"αθηνα"}, SearchMode::Exact, {}}, // the tonos still counts
        {{"москва", "МОСКВА"}, SearchMode::Exact, {{0, 5}}},
        {{"скв"}, SearchMode::Include, {{0, 5}}},
    };
    // Folded headwords from the index's files, then (a cache folder below a plain file can never
    // be made) from the index kept in memory.
    for (const bool written : {true, false}) {
        if (!written) {
            WriteBytes(m_cache.Path() + "/file", "x");
            ::setenv("LEXIVO_CACHE_DIR", (m_cache.Path() + "/file/cache").c_str(), 1);
        }
        auto shelf = Shelf();
        for (const auto &c : cases) {
            for (const char *query : c.queries) {
                for (bool fold : {false, true}) {
                    EXPECT_EQ(Hits(*shelf, query, c.mode, fold), c.expected)
                        << query << " mode " << static_cast<int>(c.mode) << (fold ? " folded" : "")
                        << (written ? "" : " in memory");
                }
            }
        }
        // Reading a text: a Latin word is looked up the same way.
        for (bool fold : {false, true}) {
            const DictionaryShelf::SplitOutcome split = shelf->Split("käse, Übung", {}, fold);
            ASSERT_EQ(split.Pieces.size(), 3u);
            EXPECT_EQ(split.Holders[0], (std::vector<int32_t>{0}));
            EXPECT_EQ(split.Holders[2], (std::vector<int32_t>{0, 1}));
        }
    }
    // The first index with its folded pair, the second alone, the plain file, and the word trees
    // of the splits (folded and not).
    EXPECT_EQ(CacheFiles().size(), 7u);
}

TEST_F(HeadwordSearchTest, FoldingOverSimplifiedHeadwordsGivesWhatTheByteRulesGive)
{
    AddDictionary({"水果", "水", "河水", "中文", "item", "ITEM", "水水", "果"});
    auto shelf = Shelf();
    for (SearchMode mode : {SearchMode::Normal, SearchMode::Exact, SearchMode::Include}) {
        for (const char *query : {"水", "水果", "果", "河", "ITEM", "文水", "无"}) {
            for (int64_t limit : {int64_t{1}, int64_t{kMaxHits}}) {
                EXPECT_EQ(Hits(*shelf, query, mode, true, limit), Hits(*shelf, query, mode, false, limit))
                    << query << " mode " << static_cast<int>(mode);
            }
        }
    }
    // A hit between the two bytes of characters stays no hit (中文 is D6 D0 CE C4).
    SearchRequest request;
    request.Query = "\xD0\xCE";
    request.Mode = SearchMode::Include;
    request.Fold = true;
    EXPECT_TRUE(shelf->Search(request).Hits.empty());
}

// The index keeps only the headwords folding changes and merges them with what the reader's own
// search finds among the others: the same hits, in entry order and up to the limit, from the
// files written, from the index kept in memory, and from the folded headwords alone (what a
// window whose indexes are built in the background searches before they are there). A pinyin
// search's hits are listed with the headwords the index keeps, which are the dictionary's own.
TEST_F(HeadwordSearchTest, FoldedHitsAreTheSameHoweverTheFoldedHeadwordsWereFound)
{
    AddDictionary({"汉字", "漢語", "汉堡", "頭髮", "头", "長髮", "发展", "發展", "银行", "銀行家", "水", "头發"});
    const struct
    {
        const char *query;
        SearchMode mode;
        std::vector<Hit> hits; // without a limit
    } cases[] = {
        {"汉", SearchMode::Normal, {{0, 0}, {0, 1}, {0, 2}}},
        {"漢", SearchMode::Normal, {{0, 0}, {0, 1}, {0, 2}}},
        {"头", SearchMode::Normal, {{0, 3}, {0, 4}, {0, 11}}},
        {"发展", SearchMode::Exact, {{0, 6}, {0, 7}}},
        {"髮", SearchMode::Include, {{0, 3}, {0, 5}, {0, 6}, {0, 7}, {0, 11}}},
        {"银行", SearchMode::Normal, {{0, 8}, {0, 9}}},
        {"行家", SearchMode::Include, {{0, 9}}},
        {"水", SearchMode::Exact, {{0, 10}}},
        {"無", SearchMode::Include, {}},
    };
    const std::string unwritable = m_cache.Path() + "/file/cache";
    WriteBytes(m_cache.Path() + "/file", "x");
    for (const char *way : {"written", "in memory", "folded alone"}) {
        if (std::string_view(way) == "in memory") {
            ::setenv("LEXIVO_CACHE_DIR", unwritable.c_str(), 1);
        }
        auto shelf = Shelf();
        if (std::string_view(way) == "folded alone") {
            shelf->SetIndexGate([](int32_t, DerivedKind) {});
        }
        for (const auto &c : cases) {
            for (size_t limit = 1; limit <= c.hits.size() + 1; ++limit) {
                const std::vector<Hit> expected(c.hits.begin(), c.hits.begin() + std::min(limit, c.hits.size()));
                EXPECT_EQ(Hits(*shelf, c.query, c.mode, true, static_cast<int64_t>(limit)), expected)
                    << c.query << " limit " << limit << " " << way;
            }
        }
        auto plain = Shelf(); // its titles come from the reader
        for (const char *query : {"fa", "tou", "yinhang", "shui"}) {
            const std::vector<Hit> hits = Hits(*shelf, query, SearchMode::Pinyin);
            EXPECT_FALSE(hits.empty()) << query;
            for (const Hit &hit : hits) {
                EXPECT_EQ(ToUtf8(shelf->Title(hit)), ToUtf8(plain->Title(hit))) << query << " " << way;
            }
        }
    }
}

TEST_F(HeadwordSearchTest, TheIndexIsBuiltOnceKeptAndBuiltAgainWhenItsSourcesChange)
{
    AddDictionary({"漢字", "水"});
    {
        auto shelf = Shelf();
        EXPECT_EQ(Hits(*shelf, "汉字", SearchMode::Exact, true), (std::vector<Hit>{{0, 0}}));
        EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}}));
        EXPECT_EQ(m_builds, 1);
    }
    EXPECT_EQ(CacheFiles().size(), 3u); // .idx and the folded pair
    {
        auto shelf = Shelf();
        EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}}));
        EXPECT_EQ(m_builds, 1) << "read from the cache folder, not built again";
    }
    // The dictionary replaced: built again, with the new headwords.
    std::filesystem::remove(m_folder.File("a.idx"));
    std::filesystem::remove(m_folder.File("a.ttl"));
    std::filesystem::remove(m_folder.File("a.nr"));
    test::WriteDictionary(m_folder, {{FromUtf8("水果"), "x"}, {FromUtf8("漢語"), "y"}}, "a");
    {
        auto shelf = Shelf();
        EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 0}}));
        EXPECT_EQ(Hits(*shelf, "汉语", SearchMode::Exact, true), (std::vector<Hit>{{0, 1}}));
        EXPECT_EQ(m_builds, 2);
    }
    // The reading table changed: built again.
    WriteBytes(m_folder.File("readings.tbl"), test::ReadingTableBytes({{"水果", "shui4 guo3"}, {"水", "shui3"}}));
    {
        auto shelf = Shelf();
        EXPECT_EQ(Hits(*shelf, "shui4", SearchMode::Pinyin), (std::vector<Hit>{{0, 0}}));
        EXPECT_EQ(m_builds, 3);
    }
}

TEST_F(HeadwordSearchTest, ADamagedIndexIsBuiltAgainAndNeverTrusted)
{
    AddDictionary({"漢字", "水", "頭髮"});
    {
        auto shelf = Shelf();
        ASSERT_TRUE(shelf->PrepareIndex(0));
    }
    ASSERT_EQ(m_builds, 1);
    const auto files = CacheFiles();
    ASSERT_EQ(files.size(), 3u);
    for (const auto &file : files) {
        const std::string good = test::ReadBytes(file.string());
        std::string flipped = good, flippedInside = good;
        flipped[good.size() - 2] ^= 0x40;
        flippedInside[good.size() / 2 + 3] ^= 0x01;
        for (const std::string &damaged : {flipped, flippedInside, good.substr(0, good.size() / 2), std::string()}) {
            WriteBytes(file.string(), damaged);
            auto shelf = Shelf();
            EXPECT_EQ(Hits(*shelf, "汉字", SearchMode::Exact, true), (std::vector<Hit>{{0, 0}})) << file;
            EXPECT_EQ(Hits(*shelf, "头发", SearchMode::Normal, true), (std::vector<Hit>{{0, 2}})) << file;
            EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}})) << file;
            EXPECT_EQ(Hits(*shelf, "toufa", SearchMode::Pinyin), (std::vector<Hit>{{0, 2}})) << file;
            WriteBytes(file.string(), good);
        }
    }
    // The readings are read from the index as searches reach them: damaged after the index was
    // opened, before any search read them, they are found out then and built again.
    const auto idx = std::find_if(files.begin(), files.end(), [](const auto &f) { return f.extension() == ".idx"; });
    ASSERT_NE(idx, files.end());
    const std::string good = test::ReadBytes(idx->string());
    std::string flipped = good;
    flipped[good.size() - 2] ^= 0x40; // in the readings
    for (const std::string &damaged : {flipped, good.substr(0, good.size() - 2)}) {
        auto shelf = Shelf();
        ASSERT_TRUE(shelf->PrepareIndex(0));
        const int builds = m_builds;
        WriteBytes(idx->string(), damaged);
        EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}}));
        EXPECT_EQ(Hits(*shelf, "toufa", SearchMode::Pinyin), (std::vector<Hit>{{0, 2}}));
        EXPECT_EQ(m_builds, builds + 1);
        WriteBytes(idx->string(), good);
    }
}

TEST_F(HeadwordSearchTest, ACacheFolderThatCannotBeWrittenStillSearches)
{
    AddDictionary({"漢字", "水", "頭髮", "汉语"});
    // A cache folder below a plain file can never be made, whoever runs the test.
    WriteBytes(m_cache.Path() + "/file", "x");
    ::setenv("LEXIVO_CACHE_DIR", (m_cache.Path() + "/file/cache").c_str(), 1);
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "汉", SearchMode::Normal, true), (std::vector<Hit>{{0, 0}, {0, 3}}));
    EXPECT_EQ(Hits(*shelf, "髮", SearchMode::Include, true), (std::vector<Hit>{{0, 2}}));
    EXPECT_EQ(Hits(*shelf, "shui3", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}}));
    EXPECT_EQ(m_builds, 1) << "built once, then kept in memory";
    EXPECT_EQ(CacheFiles().size(), 1u);
}

// Files rewritten in place with the same sizes and their modification times put back still
// count as changed: the headword index and the full-text index are both built again.
TEST_F(HeadwordSearchTest, ASameSizeRewriteWithItsTimesPutBackIsBuiltAgain)
{
    AddDictionary({"漢字", "水"});
    {
        auto shelf = Shelf();
        EXPECT_EQ(Hits(*shelf, "汉字", SearchMode::Exact, true), (std::vector<Hit>{{0, 0}}));
        EXPECT_EQ(Hits(*shelf, "text", SearchMode::FullText), (std::vector<Hit>{{0, 1}, {0, 0}})); // shorter first
    }
    ASSERT_EQ(m_builds, 1);
    // The system's change time moves in steps of a clock tick: the rewrite must come a tick later.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const struct
    {
        std::string file, bytes;
    } rewrites[] = {
        {m_folder.File("a.ttl"), FromUtf8("漢語") + '\0' + FromUtf8("水") + '\0'},
        {m_folder.File("a.nr"), std::string("tent\0text\0", 10)},
    };
    for (const auto &rewrite : rewrites) {
        const auto modified = std::filesystem::last_write_time(rewrite.file);
        ASSERT_EQ(test::ReadBytes(rewrite.file).size(), rewrite.bytes.size());
        WriteBytes(rewrite.file, rewrite.bytes);
        std::filesystem::last_write_time(rewrite.file, modified);
    }
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "汉语", SearchMode::Exact, true), (std::vector<Hit>{{0, 0}}));
    EXPECT_EQ(Hits(*shelf, "汉字", SearchMode::Exact, true), (std::vector<Hit>{}));
    EXPECT_EQ(Hits(*shelf, "tent", SearchMode::FullText), (std::vector<Hit>{{0, 0}}));
    EXPECT_EQ(m_builds, 2);
}

// Links planted in the cache folder under the names of a dictionary's derived files are replaced
// by the new files; what they point at is never written.
TEST_F(HeadwordSearchTest, LinksInTheCacheFolderAreReplacedNotWrittenThrough)
{
    AddDictionary({"漢字", "水"});
    const std::string victim = m_folder.File("victim.txt");
    WriteBytes(victim, "the user's own file");
    const std::string headwords = DerivedPath(m_folder.File("a.idx"), "headwords", "");
    const std::vector<std::string> links = {headwords + ".idx", headwords + ".ttl", headwords + ".rec",
                                            FullTextIndexes::IndexFile(m_folder.File("a.idx"))};
    for (const std::string &link : links) {
        std::filesystem::create_symlink(victim, link);
    }
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "汉字", SearchMode::Exact, true), (std::vector<Hit>{{0, 0}}));
    EXPECT_EQ(Hits(*shelf, "text", SearchMode::FullText), (std::vector<Hit>{{0, 1}, {0, 0}})); // shorter first
    EXPECT_EQ(test::ReadBytes(victim), "the user's own file");
    for (const std::string &link : links) {
        EXPECT_FALSE(std::filesystem::is_symlink(link)) << link;
    }
    EXPECT_EQ(m_builds, 1);
}

TEST_F(HeadwordSearchTest, AnImportBuildsTheSlotsIndexAgain)
{
    AddDictionary({"水"});
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 0}}));
    WriteBytes(m_folder.File("src.txt"), FromUtf8("<#BLOCK>中国<#NR>China<#BLOCK>頭髮<#NR>hair<#BLOCK><#NR>"));
    const int before = m_builds;
    ASSERT_EQ(shelf->Import(0, m_folder.File("src.txt")).status, ImportResult::Status::Done);
    EXPECT_EQ(m_builds, before + 1);
    EXPECT_EQ(Hits(*shelf, "zhongguo", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}}));
    EXPECT_EQ(Hits(*shelf, "头发", SearchMode::Exact, true), (std::vector<Hit>{{0, 2}}));
    EXPECT_EQ(m_builds, before + 1);
    // A dictionary never searched so gets no index from an import: it is built at first need.
    AddDictionary({"水"});
    shelf = Shelf();
    const size_t files = CacheFiles().size();
    ASSERT_EQ(shelf->Import(1, m_folder.File("src.txt")).status, ImportResult::Status::Done);
    EXPECT_EQ(m_builds, before + 1);
    EXPECT_EQ(CacheFiles().size(), files);
}

TEST_F(HeadwordSearchTest, CommonWordFirstWithinEachPinyinGroup)
{
    AddDictionary({"西安", "先", "水", "睡", "水果", "谁"});
    // One character by the character table, longer headwords by the word table; 谁 is in neither.
    WriteBytes(m_folder.File("charfreq.txt"), FromUtf8("先\t900\n水\t50\n睡\t70\n"));
    WriteBytes(m_folder.File("wordfreq.txt"), FromUtf8("西安\t10\n水果\t500\n先\t1\n"));
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "xian", SearchMode::Pinyin), (std::vector<Hit>{{0, 1}, {0, 0}}));
    // Whole readings (睡, 水, then 谁 unlisted) before the prefix hit 水果, however common it is.
    EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 3}, {0, 2}, {0, 5}, {0, 4}}));
    // The headword modes keep entry order.
    EXPECT_EQ(Hits(*shelf, "水", SearchMode::Normal), (std::vector<Hit>{{0, 2}, {0, 4}}));
    // The weights are kept in the headword index: changed tables build it again.
    WriteBytes(m_folder.File("charfreq.txt"), FromUtf8("先\t900\n水\t80\n睡\t70\n谁\t90\n"));
    shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "shui", SearchMode::Pinyin), (std::vector<Hit>{{0, 5}, {0, 2}, {0, 3}, {0, 4}}));
    std::filesystem::remove(m_folder.File("charfreq.txt"));
    WriteBytes(m_folder.File("wordfreq.txt"), FromUtf8("西安\t10\n先\t20\n"));
    shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "xian", SearchMode::Pinyin), (std::vector<Hit>{{0, 0}, {0, 1}}));
}

TEST_F(HeadwordSearchTest, PinyinHitsShowTheirHeadwordsAskedForInAnyOrder)
{
    // The headwords of a pinyin search's hits come from the indexes: asked for in the order of
    // the hits, the other way round, twice over, or for an entry the search did not find, each is
    // the dictionary's own.
    AddDictionary({"水", "西安", "谁", "水果"});
    AddDictionary({"睡", "水"});
    WriteBytes(m_folder.File("charfreq.txt"), FromUtf8("水\t50\n睡\t70\n"));
    auto shelf = Shelf();
    const std::vector<Hit> hits = Hits(*shelf, "shui", SearchMode::Pinyin);
    ASSERT_EQ(hits.size(), 5u);
    std::vector<Hit> reversed(hits.rbegin(), hits.rend());
    std::vector<Hit> twice;
    for (const Hit &hit : hits) {
        twice.insert(twice.end(), {hit, hit});
    }
    for (const std::vector<Hit> &asked : {hits, reversed, twice, std::vector<Hit>{{0, 1}, hits[2], {1, 1}}}) {
        for (const Hit &hit : asked) {
            const std::optional<DictionaryShelf::Entry> entry = shelf->ReadEntry(hit);
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(shelf->Title(hit), entry->Title) << hit.Slot << ' ' << hit.Entry;
        }
    }
}

TEST_F(HeadwordSearchTest, CommonWordFirstInTheExplanations)
{
    // Every explanation is "text": one group, ordered by weight, then length, slot and entry.
    AddDictionary({"西安", "先", "水", "睡", "水果", "谁"});
    AddDictionary({"谁", "睡"});
    WriteBytes(m_folder.File("charfreq.txt"), FromUtf8("先\t900\n水\t50\n睡\t70\n"));
    WriteBytes(m_folder.File("wordfreq.txt"), FromUtf8("西安\t10\n水果\t500\n"));
    auto shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "text", SearchMode::FullText),
              (std::vector<Hit>{{0, 1}, {0, 4}, {0, 3}, {1, 1}, {0, 2}, {0, 0}, {0, 5}, {1, 0}}));
    // A limit keeps the most common, not the shortest.
    EXPECT_EQ(Find(*shelf, "text", SearchMode::FullText, false, 2).Hits, (std::vector<Hit>{{0, 1}, {0, 4}}));
    // The order is kept in the full-text index: changed tables build it again, missing ones too.
    WriteBytes(m_folder.File("charfreq.txt"), FromUtf8("谁\t1000\n先\t900\n水\t50\n睡\t70\n"));
    shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "text", SearchMode::FullText),
              (std::vector<Hit>{{0, 5}, {1, 0}, {0, 1}, {0, 4}, {0, 3}, {1, 1}, {0, 2}, {0, 0}}));
    std::filesystem::remove(m_folder.File("charfreq.txt"));
    std::filesystem::remove(m_folder.File("wordfreq.txt"));
    shelf = Shelf();
    EXPECT_EQ(Hits(*shelf, "text", SearchMode::FullText),
              (std::vector<Hit>{{0, 1}, {0, 2}, {0, 3}, {0, 5}, {1, 0}, {1, 1}, {0, 0}, {0, 4}}));
}

TEST_F(HeadwordSearchTest, AutoTriesPinyinThenTheExplanations)
{
    AddDictionary({"西安", "先", "XIAOMI"});
    auto shelf = Shelf();
    const struct
    {
        const char *query;
        SearchMode mode;
        bool autoWay;
        SearchMode foundAs;
        std::vector<Hit> expected;
    } cases[] = {
        {"xian", SearchMode::Normal, true, SearchMode::Pinyin, {{0, 0}, {0, 1}}},
        {"xian", SearchMode::Exact, true, SearchMode::Pinyin, {{0, 0}, {0, 1}}},
        {"xian", SearchMode::Normal, false, SearchMode::Normal, {}},
        {"xiao", SearchMode::Normal, true, SearchMode::Normal, {{0, 2}}}, // a headword found: no other way tried
        {"text", SearchMode::Include, true, SearchMode::FullText, {{0, 1}, {0, 0}, {0, 2}}}, // not pinyin
        {"qqq", SearchMode::Normal, true, SearchMode::Normal, {}},
        {"西", SearchMode::Exact, true, SearchMode::Exact, {}}, // Chinese: never tried another way
        {"xian", SearchMode::Pinyin, true, SearchMode::Pinyin, {{0, 0}, {0, 1}}},
    };
    for (const auto &c : cases) {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(c.query));
        request.Mode = c.mode;
        request.Auto = c.autoWay;
        const SearchOutcome outcome = shelf->Search(request);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done) << c.query;
        EXPECT_EQ(outcome.FoundAs, c.foundAs) << c.query;
        EXPECT_EQ(outcome.Hits, c.expected) << c.query;
    }
}

// The issue's examples over the bundled dictionaries, when the data build has filled the
// program folder of this build.
class BundledDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = test::BuiltProgramFolder();
        if (!std::filesystem::exists(folder + "readings.tbl") || !std::filesystem::exists(folder + "hy1.ini")) {
            GTEST_SKIP() << "the bundled data is not built (cmake --build <build> --target lexivo_data)";
        }
        m_shelf = std::make_unique<DictionaryShelf>(folder);
        m_shelf->Load();
        for (int32_t slot = 0; slot < m_shelf->SlotCount(); ++slot) {
            if (ToUtf8(m_shelf->Name(slot)).starts_with("汉英词典")) {
                m_hanying.push_back(slot);
            }
        }
        ASSERT_FALSE(m_hanying.empty());
    }

    std::vector<std::string> Titles(std::string_view utf8, SearchMode mode, bool fold, std::vector<int32_t> slots = {})
    {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(utf8));
        request.Mode = mode;
        request.Fold = fold;
        request.Slots = std::move(slots);
        const SearchOutcome outcome = m_shelf->Search(request);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done) << utf8;
        std::vector<std::string> titles;
        for (const Hit &hit : outcome.Hits) {
            titles.push_back(ToUtf8(m_shelf->Title(hit)));
        }
        return titles;
    }

    static bool Holds(const std::vector<std::string> &titles, std::string_view title)
    {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }

    test::CacheFolder m_cache;
    std::unique_ptr<DictionaryShelf> m_shelf;
    std::vector<int32_t> m_hanying;
};

TEST_F(BundledDataTest, TraditionalQueriesFindSimplifiedHeadwords)
{
    const std::pair<const char *, const char *> cases[] = {
        {"漢字", "汉字"}, {"頭髮", "头发"}, {"後來", "后来"}, {"裡面", "里面"}};
    for (const auto &[traditional, simplified] : cases) {
        EXPECT_TRUE(Holds(Titles(traditional, SearchMode::Exact, true), simplified)) << traditional;
        EXPECT_TRUE(Holds(Titles(traditional, SearchMode::Normal, true), simplified)) << traditional;
        EXPECT_FALSE(Holds(Titles(traditional, SearchMode::Exact, false), simplified)) << traditional;
    }
}

TEST_F(BundledDataTest, PinyinFindsTheIssuesExamples)
{
    for (const char *query : {"shui3", "shui", "shuǐ"}) {
        auto titles = Titles(query, SearchMode::Pinyin, false, m_hanying);
        titles.resize(std::min<size_t>(titles.size(), 3));
        EXPECT_TRUE(Holds(titles, "水")) << query;
    }
    for (const char *query : {"lv4", "lü4", "lu:4"}) {
        EXPECT_TRUE(Holds(Titles(query, SearchMode::Pinyin, false), "绿")) << query;
    }
    // 女 reads nv3 alone: ü read as u (nu3) would not find it.
    for (const char *query : {"nv3", "nü3", "nu:3"}) {
        EXPECT_TRUE(Holds(Titles(query, SearchMode::Pinyin, false), "女")) << query;
    }
    EXPECT_FALSE(Holds(Titles("nu3", SearchMode::Pinyin, false), "女"));
    for (const char *query : {"zhongguo", "zhong1guo2", "Zhōngguó", "zhong guo"}) {
        EXPECT_TRUE(Holds(Titles(query, SearchMode::Pinyin, false), "中国")) << query;
    }
    const auto xian = Titles("xi1an1", SearchMode::Pinyin, false);
    EXPECT_TRUE(Holds(xian, "西安"));
    EXPECT_FALSE(Holds(xian, "先"));
}

TEST_F(BundledDataTest, CommonWordFirst)
{
    const auto before = [](const std::vector<std::string> &titles, std::string_view first, std::string_view second) {
        const auto a = std::find(titles.begin(), titles.end(), first);
        const auto b = std::find(titles.begin(), titles.end(), second);
        return a != titles.end() && b != titles.end() && a < b;
    };
    const auto xian = Titles("xian", SearchMode::Pinyin, false);
    for (const char *common : {"先", "现", "线"}) {
        EXPECT_TRUE(before(xian, common, "㔾")) << common;
    }
    EXPECT_TRUE(before(Titles("shu", SearchMode::Pinyin, false), "书", "纾"));
    const auto water = Titles("water", SearchMode::FullText, false);
    ASSERT_FALSE(water.empty());
    EXPECT_EQ(water.front(), "水");
}

} // namespace
} // namespace lexivo
