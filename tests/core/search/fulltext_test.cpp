// SPDX-License-Identifier: MIT
// Full-text search: the word rules and the order of hits on small texts, the index against a
// plain scan, its life as derived data (stale, damaged, unwritable), and the bundled dictionaries
// when the build has them.
#include "search/fulltext.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "testutil.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <stdlib.h>

namespace lexivo {
namespace {

using test::TempFolder;
using test::WriteBytes;
using Entries = std::vector<std::pair<std::string, std::string>>;

MatchGroup GroupOf(std::string_view text, std::string_view query)
{
    const TextSplitter splitter;
    std::vector<TextToken> tokens;
    splitter.Split(text, tokens);
    return MatchText(ParseFullTextQuery(query, splitter), tokens);
}

TEST(FullTextWords, MatchRulesAndGroups)
{
    using G = MatchGroup;
    const struct
    {
        const char *text, *query;
        MatchGroup expected;
    } cases[] = {
        // Latin: whole words, no regard to case; a numbered or bare line is a sense.
        {"shuǐ\r\n1. water\r\n2. name of a river", "water", G::ExactSense},
        {"Water", "water", G::ExactSense},
        {"1. water", "WATER", G::ExactSense},
        {"1. water-hen", "water", G::SenseBegins},
        {"1. drinking water", "water", G::Elsewhere},
        {"1. waterfall", "water", G::None},
        {"walk on water", "wate", G::None},
        // Queries come upper-cased beyond ASCII too, and still meet the letters of a text, the
        // IPA letters whose upper cases SQLite's word splitter does not know among them.
        {"Käse", "KÄSE", G::ExactSense},
        {"βίος", "ΒΊΟΣ", G::ExactSense},
        {"/ɡɪft/", "ꞬꞮFT", G::ExactSense},
        // Every word required, in any order; a quoted phrase in a row.
        {"drinking water", "water drinking", G::Elsewhere},
        {"drinking water", "water cold", G::None},
        {"drinking water", "\"water drinking\"", G::None},
        {"drinking water", "\"drinking water\"", G::ExactSense},
        {"drinking water", "“drinking water”", G::ExactSense},
        // Chinese: a run of characters that no punctuation, blank or line break interrupts.
        {"明月几时有", "明月", G::SenseBegins},
        {"清明月光", "明月", G::Elsewhere},
        {"（1）明月", "明月", G::ExactSense},
        {"③ 明月", "明月", G::ExactSense},
        {"明，月", "明月", G::None},
        {"明 月", "明月", G::None},
        {"明\r\n月", "明月", G::None},
        {"明，月", "\"明，月\"", G::ExactSense},
        {"DNA，序列", "DNA序列", G::None}, // a Latin word and a character apart across punctuation
        {"𩉜鞿", "𩉜", G::SenseBegins},    // a character outside the basic plane is one word too
        // "3.5" is a number, not a sense number: the sense begins with 3.
        {"3.5 kg", "5 kg", G::Elsewhere},
        // Nothing to look for.
        {"，。", "，", G::None},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GroupOf(c.text, c.query), c.expected) << c.text << " / " << c.query;
    }
}

TEST(FullTextWords, HighlightRangesInBytesAndUtf16)
{
    const std::string shown = "【𬸪水】\r\n1. Water\r\n2. drinking water, waterfall\r\n明月，明 月";
    const std::vector<TextRange> water = FullTextHighlights("WATER", shown, false);
    ASSERT_EQ(water.size(), 2u);
    EXPECT_EQ(shown.substr(water[0].Start, water[0].End - water[0].Start), "Water");
    EXPECT_EQ(shown.substr(water[1].Start, water[1].End - water[1].Start), "water");
    // In UTF-16 units: 【 𬸪(2) 水 】 CR LF "1. " = 10 before "Water".
    EXPECT_EQ(Utf16Ranges(shown, water)[0], (TextRange{10, 15}));

    const std::vector<TextRange> moon = FullTextHighlights(FromUtf8("明月 水"), shown, false);
    ASSERT_EQ(moon.size(), 2u);
    EXPECT_EQ(shown.substr(moon[0].Start, moon[0].End - moon[0].Start), "水");
    EXPECT_EQ(shown.substr(moon[1].Start, moon[1].End - moon[1].Start), "明月");

    // Folded, both forms as written are highlighted; unfolded only the one typed.
    const std::string hair = "頭髮，头发，頭发";
    auto texts = [&](const std::vector<TextRange> &ranges) {
        std::vector<std::string> out;
        for (const TextRange &r : ranges) {
            out.push_back(hair.substr(r.Start, r.End - r.Start));
        }
        return out;
    };
    if (SharedHanFolding() == nullptr) {
        GTEST_SKIP() << "OpenCC's tables are not installed";
    }
    EXPECT_EQ(texts(FullTextHighlights(FromUtf8("头发"), hair, true)),
              (std::vector<std::string>{"頭髮", "头发", "頭发"}));
    EXPECT_EQ(texts(FullTextHighlights(FromUtf8("頭髮"), hair, false)), (std::vector<std::string>{"頭髮"}));
}

// Runs of ASCII are split without SQLite: the same words, folded the same, as SQLite's "unicode61"
// gives when something else in the run makes the splitter take it (a middle dot, which parts
// words too).
TEST(FullTextWords, AsciiRunsSplitAsSqlitesWordSplitterSplitsThem)
{
    const TextSplitter splitter;
    std::string every;
    for (int c = 1; c < 0x80; ++c) {
        every += static_cast<char>(c == '\n' ? ' ' : c);
    }
    const std::string dot = "\u00b7";
    for (const std::string &text :
         {every, std::string("Water, WATER;water_2 x86-64 H2O 3.5kg (Tw) e.g. a'b $5^2 [shui3] <#NR> A1b2C3 "),
          std::string("   "), std::string("TO BE, or not"), std::string("tab\tand\x01control\x7f")}) {
        std::vector<TextToken> ascii, viaSqlite;
        splitter.Split(text, ascii);
        splitter.Split(dot + text, viaSqlite);
        ASSERT_EQ(ascii.size(), viaSqlite.size()) << text;
        for (size_t i = 0; i < ascii.size(); ++i) {
            EXPECT_EQ(ascii[i].Text, viaSqlite[i].Text) << text;
            EXPECT_EQ(ascii[i].Start + dot.size(), viaSqlite[i].Start) << text;
            EXPECT_EQ(ascii[i].End + dot.size(), viaSqlite[i].End) << text;
            EXPECT_EQ(ascii[i].SenseFirst, viaSqlite[i].SenseFirst) << text;
            EXPECT_EQ(ascii[i].SenseLast, viaSqlite[i].SenseLast) << text;
        }
    }
}

TEST(FullTextWords, FoldedQueryAsksForEveryFormAsWritten)
{
    const HanFolding *folding = SharedHanFolding();
    if (folding == nullptr) {
        GTEST_SKIP() << "OpenCC's tables are not installed";
    }
    const TextSplitter splitter;
    // Traditional and simplified read alike; the expression names both forms of each character.
    const FullTextQuery hair = ParseFullTextQuery("頭髮", splitter, folding);
    ASSERT_EQ(hair.Parts, (std::vector<std::vector<std::string>>{{"头", "发"}}));
    const std::string all = hair.AllExpression();
    for (const char *form : {"\"头 发\"", "\"頭 髮\"", "\"头 髮\"", "\"頭 發\""}) {
        EXPECT_NE(all.find(form), std::string::npos) << form << " in " << all;
    }
    // A long query of many-form characters stops at the cap rather than growing without end.
    const FullTextQuery many = ParseFullTextQuery("發發發發發發發發發發", splitter, folding);
    const std::string expression = many.ExactExpression();
    const size_t forms = static_cast<size_t>(std::count(expression.begin(), expression.end(), '"')) / 2;
    EXPECT_EQ(forms, kMaxPhraseForms);
    // Latin words and characters t2s leaves alone have one form.
    EXPECT_EQ(ParseFullTextQuery("water 水", splitter, folding).AllExpression(), "\"water\" AND \"水\"");
}

/// A program folder of small dictionaries with stored (GB18030) text and a cache folder of its own.
class FullTextShelfTest : public ::testing::Test
{
protected:
    void SetUp() override { ::setenv("LEXIVO_CACHE_DIR", m_cache.Path.c_str(), 1); }
    void TearDown() override { ::unsetenv("LEXIVO_CACHE_DIR"); }

    /// Entries in UTF-8, stored as GB18030; files a.idx … with descriptors a.ini … (slot order).
    test::DictFiles AddDictionary(const Entries &utf8)
    {
        const std::string name(1, static_cast<char>('a' + m_count++));
        Entries stored;
        for (const auto &[title, content] : utf8) {
            stored.emplace_back(FromUtf8(title), FromUtf8(content));
        }
        const test::DictFiles files = test::WriteDictionary(m_folder, stored, name);
        test::WriteDescriptor(m_folder, name);
        return files;
    }

    std::vector<std::string> Titles(DictionaryShelf &shelf, std::string_view query, int64_t limit = kMaxHits)
    {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(query));
        request.Mode = SearchMode::FullText;
        request.Limit = limit;
        const SearchOutcome outcome = shelf.Search(request);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done);
        std::vector<std::string> titles;
        for (const Hit &hit : outcome.Hits) {
            titles.push_back(ToUtf8(shelf.Title(hit)) + "@" + std::to_string(hit.Slot));
        }
        return titles;
    }

    TempFolder m_folder, m_cache;
    int m_count = 0;
};

TEST_F(FullTextShelfTest, OrderAcrossDictionariesAndCap)
{
    AddDictionary({{"大水灾", "flood of water"},
                   {"水果", "fruit"},
                   {"溍", "1. water\r\n2. name of a river"},
                   {"瀑布", "waterfall"}});
    AddDictionary({{"饮用水", "drinking water"},
                   {"水", "shuǐ\r\n1. water\r\n2. river"},
                   {"鷭", "1. water-hen"},
                   {"淡水", "1. fresh water"},
                   {"清水", "Water"}});
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    ASSERT_EQ(SearchModeFromValue(4), SearchMode::FullText);
    // Exact senses (shorter headwords first, then slot), then senses beginning with the query,
    // then the rest.
    const std::vector<std::string> all = {"溍@0", "水@1", "清水@1", "鷭@1", "淡水@1", "大水灾@0", "饮用水@1"};
    EXPECT_EQ(Titles(shelf, "water"), all);
    EXPECT_EQ(Titles(shelf, "Water"), all);
    // Any limit lists the best hits in the same order, whichever group and slot it cuts into.
    for (size_t limit = 1; limit < all.size(); ++limit) {
        EXPECT_EQ(Titles(shelf, "water", static_cast<int64_t>(limit)),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(limit)));
    }
    EXPECT_TRUE(Titles(shelf, "wate").empty());
    EXPECT_TRUE(Titles(shelf, "，").empty());

    // Stopped before the second dictionary: the hits of the first, in their order.
    SearchRequest request;
    request.Query = "WATER";
    request.Mode = SearchMode::FullText;
    const SearchOutcome stopped = shelf.Search(request, [&](int32_t slot) {
        EXPECT_TRUE(shelf.Busy());
        return slot == 0;
    });
    EXPECT_EQ(stopped.status, SearchOutcome::Status::Stopped);
    EXPECT_EQ(stopped.Hits, (std::vector<Hit>{{0, 2}, {0, 0}}));
    EXPECT_FALSE(shelf.Busy());
}

// A query past kMaxFullTextQueryChars characters is cut there, with a notice: the words after the
// cut are not asked for.
TEST_F(FullTextShelfTest, LongQueryIsCutWithANotice)
{
    AddDictionary({{"水", "water"}, {"清水", "clear water"}});
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    std::vector<std::string> notices;
    FullTextObserver observer;
    observer.Notice = [&](const std::string &message) { notices.push_back(message); };
    shelf.SetFullTextObserver(observer);
    const std::string blanks(kMaxFullTextQueryChars, ' ');
    EXPECT_EQ(Titles(shelf, "water" + blanks.substr(5) + " nothing"), (std::vector<std::string>{"水@0", "清水@0"}));
    EXPECT_EQ(notices, std::vector<std::string>{msg::FullTextQueryCut(kMaxFullTextQueryChars)});
    notices.clear();
    EXPECT_TRUE(Titles(shelf, "water" + blanks.substr(13) + " nothing").empty()); // 256 characters: whole
    EXPECT_TRUE(notices.empty());
}

/// Entries whose stored explanation holds the stored needle at a character boundary: the plain
/// scan a Chinese query must agree with.
std::set<int32_t> ByteScan(DictionaryReader &reader, const std::string &needle)
{
    std::set<int32_t> found;
    for (int32_t entry = 0; entry < reader.EntryCount(); ++entry) {
        const std::string content = reader.GetContent(entry);
        for (size_t at = content.find(needle); at != std::string::npos; at = content.find(needle, at + 1)) {
            if (IsCharBoundary(content, at)) {
                found.insert(entry);
                break;
            }
        }
    }
    return found;
}

TEST_F(FullTextShelfTest, IndexAgreesWithPlainScanAndWithTheMatcher)
{
    // Many small explanations from a few characters, words and separators, so that every rule
    // is met often.
    const char *pieces[] = {"明",    "月",    "水",        "光",  "，", "。", " ",  "\r\n", "1. ",
                            "water", "Water", "waterfall", "the", "头", "頭", "发", "髮",   "發"};
    uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1103515245 + 12345) >> 16; };
    Entries entries;
    for (int i = 0; i < 400; ++i) {
        std::string content;
        const int length = 1 + static_cast<int>(next() % 12);
        for (int k = 0; k < length; ++k) {
            content += pieces[next() % std::size(pieces)];
        }
        entries.emplace_back(std::string(1 + next() % 3, 'h') + std::to_string(i), content);
    }
    AddDictionary(entries);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    DictionaryReader &reader = *shelf.Reader(0);
    const TextSplitter splitter;
    std::vector<TextToken> tokens;
    const struct
    {
        const char *query;
        bool fold;
    } cases[] = {{"明月", false},  {"水", false},        {"月光", false},          {"光明", false},
                 {"water", false}, {"the water", false}, {"\"water the\"", false}, {"水 光", false},
                 {"頭髮", false},  {"頭髮", true},       {"头发", true},           {"發", true},
                 {"水 頭", true},  {"water 发", true}};
    for (const auto &[query, fold] : cases) {
        if (fold && SharedHanFolding() == nullptr) {
            continue; // OpenCC's tables are not installed
        }
        SearchRequest request;
        request.Query = FromUtf8(query);
        request.Mode = SearchMode::FullText;
        request.Fold = fold;
        request.Limit = 0;
        const std::vector<Hit> hits = shelf.Search(request).Hits;
        // The same hits in the same order as the matcher reading every entry.
        const FullTextQuery parsed = ParseFullTextQuery(query, splitter, fold ? SharedHanFolding() : nullptr);
        std::vector<std::tuple<int, size_t, int32_t>> expected;
        for (int32_t entry = 0; entry < reader.EntryCount(); ++entry) {
            splitter.Split(ToUtf8(reader.GetContent(entry)), tokens, parsed.Folding);
            const MatchGroup group = MatchText(parsed, tokens);
            if (group != MatchGroup::None) {
                expected.emplace_back(static_cast<int>(group), reader.TitleView(entry).size(), entry);
            }
        }
        std::sort(expected.begin(), expected.end());
        std::vector<Hit> scanned;
        for (const auto &e : expected) {
            scanned.push_back({0, std::get<2>(e)});
        }
        EXPECT_EQ(hits, scanned) << query;
        EXPECT_FALSE(hits.empty()) << query;
        if (!fold && std::string_view(query).find_first_of(" \"aeiouwt") == std::string_view::npos) {
            std::set<int32_t> found;
            for (const Hit &hit : hits) {
                found.insert(hit.Entry);
            }
            EXPECT_EQ(found, ByteScan(reader, FromUtf8(query))) << query;
        }
    }
}

TEST_F(FullTextShelfTest, IndexIsBuiltOnceRebuiltWhenStaleOrDamagedAndKeptInMemoryWhenUnwritable)
{
    const test::DictFiles files = AddDictionary({{"水", "1. water"}, {"火", "fire"}});
    const std::string indexFile = FullTextIndexes::IndexFile(files.Index);
    std::vector<std::string> seen;
    FullTextObserver observer;
    observer.Started = [&](int32_t slot, int64_t entries) {
        seen.push_back("start " + std::to_string(slot) + " " + std::to_string(entries));
    };
    observer.Finished = [&] { seen.push_back("end"); };
    observer.Notice = [&](const std::string &message) { seen.push_back(message); };
    auto search = [&](std::string_view query) {
        DictionaryShelf shelf(m_folder.Path);
        shelf.Load();
        shelf.SetFullTextObserver(observer);
        return Titles(shelf, query);
    };
    const std::vector<std::string> water = {"水@0"};

    EXPECT_EQ(search("water"), water);
    EXPECT_EQ(seen, (std::vector<std::string>{"start 0 2", "end"}));
    EXPECT_TRUE(std::filesystem::exists(indexFile));
    seen.clear();
    EXPECT_EQ(search("water"), water); // a new process reuses it
    EXPECT_TRUE(seen.empty());
    const std::string asItWas = test::ReadBytes(indexFile);

    // The dictionary changed: the new entry is found.
    const test::DictFiles empty = AddDictionary({}); // (slot 1, empty: an index of nothing)
    test::WriteDictionary(m_folder, {{"\xcb\xae", "1. water"}, {"\xbb\xf0", "fire"}, {"\xba\xd3", "river water"}}, "a");
    EXPECT_EQ(search("water"), (std::vector<std::string>{"水@0", "河@0"}));
    EXPECT_EQ(seen.front(), "start 0 3");
    // Replaced by files of the same number of entries: built again all the same.
    test::WriteDictionary(m_folder, {{"\xcb\xae", "1. water"}, {"\xbb\xf0", "fire"}, {"\xba\xd3", "river water lake"}},
                          "a");
    seen.clear();
    EXPECT_EQ(search("lake"), (std::vector<std::string>{"河@0"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"start 0 3", "end"}));

    // Cut short, not an index at all, or a whole index of another dictionary or of this one as it
    // was put in its place: built again, never trusted.
    const std::string whole = test::ReadBytes(indexFile);
    const size_t half = whole.size() / 2;
    for (const std::string &damaged :
         {whole.substr(0, half), std::string(whole.size(), '\x5a'), "SQLite format 3" + std::string(5000, '\0'),
          whole.substr(0, half) + std::string(whole.size() - half, '\x33'),
          test::ReadBytes(FullTextIndexes::IndexFile(empty.Index)), asItWas}) {
        WriteBytes(indexFile, damaged);
        seen.clear();
        EXPECT_EQ(search("fire"), (std::vector<std::string>{"火@0"}));
        EXPECT_EQ(seen, (std::vector<std::string>{"start 0 3", "end"}));
    }

    // Damaged under an open index: the search finds out, builds it again and still answers.
    {
        DictionaryShelf shelf(m_folder.Path);
        shelf.Load();
        EXPECT_EQ(Titles(shelf, "fire"), (std::vector<std::string>{"火@0"}));
        std::string garbage = test::ReadBytes(indexFile);
        std::fill(garbage.begin(), garbage.end(), '\x7f');
        WriteBytes(indexFile, garbage);
        EXPECT_EQ(Titles(shelf, "river"), (std::vector<std::string>{"河@0"}));
        EXPECT_NE(test::ReadBytes(indexFile), garbage); // built again, not patched over
    }

    // A cache folder that cannot be made (a file is in the way): said so, and searched all the same.
    const std::string blocked = m_cache.File("file");
    WriteBytes(blocked, "x");
    ::setenv("LEXIVO_CACHE_DIR", (blocked + "/cache").c_str(), 1);
    seen.clear();
    EXPECT_EQ(search("water"), (std::vector<std::string>{"水@0", "河@0"}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], msg::FullTextInMemory(FullTextIndexes::IndexFile(files.Index)));
}

// An index of several blocks of each kind (long lists, rows beyond those a word's list carries,
// many row blocks) damaged one byte at a time throughout: every search still lists what the
// dictionary holds, with its headwords (a damaged block is found when read, and the index built
// again).
TEST_F(FullTextShelfTest, ByteDamagedAnywhereInTheIndexIsNeverTrusted)
{
    Entries entries;
    for (int i = 0; i < 700; ++i) {
        const std::string number = std::to_string(i);
        entries.emplace_back("词" + number,
                             i % 3 == 0 ? "1. water\r\n2. 中国 " + number : "river " + number + " 水 water " + number);
    }
    const test::DictFiles files = AddDictionary(entries);
    const std::string indexFile = FullTextIndexes::IndexFile(files.Index);
    const std::vector<std::string> queries = {"water", "river", "中国", "水", "\"water 12\"", "699", "zzz"};
    auto search = [&] {
        DictionaryShelf shelf(m_folder.Path);
        shelf.Load();
        std::vector<std::vector<std::string>> found;
        for (const std::string &query : queries) {
            found.push_back(Titles(shelf, query, 0));
            // The headwords listed from the index are the dictionary's own.
            for (const std::string &title : found.back()) {
                EXPECT_TRUE(title.starts_with("词") && title.ends_with("@0")) << title;
            }
        }
        return found;
    };
    const auto expected = search();
    ASSERT_EQ(expected[0].size(), 700u);
    ASSERT_EQ(expected[2].size(), 234u);
    EXPECT_EQ(expected[0].front(), "词0@0"); // an exact sense first
    const std::string whole = test::ReadBytes(indexFile);
    ASSERT_GT(whole.size(), 40000u);
    for (size_t at = 0; at < whole.size(); at += whole.size() / 97 + 1) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        WriteBytes(indexFile, damaged);
        EXPECT_EQ(search(), expected) << "byte " << at;
        if (at < 256) { // the head, checked whenever the index is opened
            EXPECT_NE(test::ReadBytes(indexFile), damaged) << "byte " << at;
        }
    }
}

// The bundled dictionaries, when the data build put them in the program folder of the build.
TEST_F(FullTextShelfTest, BundledDictionaries)
{
    const std::string program = test::BuiltProgramFolder();
    DictionaryShelf shelf(program);
    shelf.Load();
    std::vector<int32_t> chineseEnglish, poems;
    for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
        const std::string name = ToUtf8(shelf.Name(slot));
        if (name.starts_with("汉英词典")) {
            chineseEnglish.push_back(slot);
        } else if (name == "古诗文选" || name == "全宋词") {
            poems.push_back(slot);
        }
    }
    if (chineseEnglish.size() != 3 || poems.size() != 2) {
        GTEST_SKIP() << "the bundled dictionaries are not in " << program
                     << " (cmake --build <build> --target lexivo_data)";
    }
    auto search = [&](std::string_view query, std::vector<int32_t> slots, int64_t limit) {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(query));
        request.Mode = SearchMode::FullText;
        request.Slots = std::move(slots);
        request.Limit = limit;
        std::vector<std::string> titles;
        for (const Hit &hit : shelf.Search(request).Hits) {
            titles.push_back(ToUtf8(shelf.Title(hit)));
        }
        return titles;
    };
    const struct
    {
        const char *query, *title;
    } firstThree[] = {{"water", "水"}, {"Water", "水"}, {"apple", "苹果"}};
    for (const auto &c : firstThree) {
        const std::vector<std::string> top = search(c.query, chineseEnglish, 3);
        EXPECT_NE(std::find(top.begin(), top.end(), c.title), top.end()) << c.query;
    }
    const std::vector<std::string> wate = search("wate", chineseEnglish, 0);
    EXPECT_EQ(std::find(wate.begin(), wate.end(), "水"), wate.end());

    for (int32_t slot : poems) {
        SearchRequest request;
        request.Query = FromUtf8("明月");
        request.Mode = SearchMode::FullText;
        request.Slots = {slot};
        request.Limit = 0;
        std::set<int32_t> found;
        for (const Hit &hit : shelf.Search(request).Hits) {
            found.insert(hit.Entry);
        }
        const std::set<int32_t> expected = ByteScan(*shelf.Reader(slot), FromUtf8("明月"));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected) << ToUtf8(shelf.Name(slot));
    }
}

} // namespace
} // namespace lexivo
