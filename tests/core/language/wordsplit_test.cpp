// SPDX-License-Identifier: MIT
// Splitting text into words: the most probable path over headwords, runs of letters and digits,
// separators, folding for look-ups, the word table file.
#include "language/wordsplit.h"
#include "splitfixture.h"
#include "store/encoding.h"
#include "testutil.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace lexivo {
namespace {

using test::Gb;
using test::TempFolder;
using test::Texts;
using test::WriteBytes;

// A few words with frequencies of the order a general word list gives them.
WordTable SampleWords()
{
    WordTable words;
    for (const auto &[word, frequency] : std::initializer_list<std::pair<const char *, uint32_t>>{{"研究", 25000},
                                                                                                  {"研究生", 1500},
                                                                                                  {"生命", 9000},
                                                                                                  {"命", 2000},
                                                                                                  {"的", 3000000},
                                                                                                  {"起源", 1200},
                                                                                                  {"结婚", 6000},
                                                                                                  {"和尚", 3200},
                                                                                                  {"尚未", 4000},
                                                                                                  {"和", 500000},
                                                                                                  {"未", 9000},
                                                                                                  {"尚", 1000},
                                                                                                  {"生", 30000},
                                                                                                  {"研", 200},
                                                                                                  {"究", 100}}) {
        words.Add(Gb(word), frequency);
    }
    return words;
}

HeadwordTest Headwords(std::initializer_list<const char *> list)
{
    auto set = std::make_shared<std::set<std::string, std::less<>>>();
    for (const char *word : list) {
        set->insert(Gb(word));
    }
    return [set](std::string_view key) { return set->find(key) != set->end(); };
}

// The same headwords as a word tree, held by slot 0.
WordTree TreeOf(std::initializer_list<const char *> list, const WordTable &words)
{
    std::vector<std::string> stored;
    for (const char *word : list) {
        stored.push_back(Gb(word));
    }
    std::vector<std::pair<std::string_view, uint32_t>> holders;
    for (const std::string &word : stored) {
        holders.emplace_back(word, 1u);
    }
    return WordTree::Build(holders, words);
}

// Traditional to simplified for the few characters the tests use.
std::string FoldSample(std::string_view character)
{
    static const std::pair<std::string, std::string> kPairs[] = {{Gb("結"), Gb("结")}, {Gb("婚"), Gb("婚")}};
    for (const auto &[traditional, simplified] : kPairs) {
        if (character == traditional) {
            return simplified;
        }
    }
    return std::string(character);
}

TEST(SplitText, MostProbablePathOverHeadwords)
{
    const WordTable words = SampleWords();
    const auto list = {"研究", "研究生", "生命", "起源", "结婚", "和尚", "尚未", "的", "和", "未", "尚"};
    const HeadwordTest headwords = Headwords(list);
    const WordTree tree = TreeOf(list, words);
    const struct
    {
        const char *text;
        std::vector<std::string> expected;
        bool fold;
    } cases[] = {
        {"研究生命的起源", {"研究", "生命", "的", "起源"}, false},
        {"结婚的和尚未结婚的", {"结婚", "的", "和", "尚未", "结婚", "的"}, false},
        // Looked up folded, shown as written.
        {"結婚的和尚未結婚的", {"結婚", "的", "和", "尚未", "結婚", "的"}, true},
        // Without folding the traditional characters are no headword: one character each.
        {"結婚", {"結", "婚"}, false},
        // Letters and digits stay whole runs, punctuation and blanks separate.
        {"我买了MP3，2024年 研究生。", {"我", "买", "了", "MP3", "2024", "年", "研究生"}, false},
        // Characters of Extensions C to H (U+2A700, U+30000) are Chinese characters, one word each.
        {"\xF0\xAA\x9C\x80\xF0\xB0\x80\x80", {"\xF0\xAA\x9C\x80", "\xF0\xB0\x80\x80"}, false},
        {"", {}, false},
    };
    for (const auto &c : cases) {
        const CharacterFold fold = c.fold ? CharacterFold(FoldSample) : CharacterFold();
        const auto pieces = SplitText(c.text, headwords, words, fold);
        EXPECT_EQ(Texts(pieces), c.expected) << c.text;
        // Over the tree of the same words: the same pieces with the same keys.
        const auto overTree = SplitText(c.text, tree, fold);
        EXPECT_EQ(Texts(overTree), c.expected) << c.text;
        for (size_t i = 0; i < std::min(pieces.size(), overTree.size()); ++i) {
            EXPECT_EQ(overTree[i].Key, pieces[i].Key) << c.text;
            EXPECT_EQ(overTree[i].PieceKind, pieces[i].PieceKind) << c.text;
        }
        // Every byte of the text is in exactly one piece, in order.
        std::string joined;
        for (const auto &piece : pieces) {
            EXPECT_EQ(piece.Start, joined.size());
            joined += piece.Text;
        }
        EXPECT_EQ(joined, c.text);
    }
}

// A run that is itself a headword comes back whole, even where the table makes its characters
// far likelier than the word (中的 is not listed, 上月 is listed as rare); within a longer run,
// or between punctuation in a longer text, the weights decide as before.
TEST(SplitText, RunThatIsAHeadwordStaysWhole)
{
    WordTable words;
    for (const auto &[word, frequency] : std::initializer_list<std::pair<const char *, uint32_t>>{{"中", 800000},
                                                                                                  {"的", 3000000},
                                                                                                  {"上", 400000},
                                                                                                  {"月", 100000},
                                                                                                  {"上月", 3},
                                                                                                  {"列表", 2000},
                                                                                                  {"位置", 30000}}) {
        words.Add(Gb(word), frequency);
    }
    const auto list = {"中的", "上月", "列表", "位置", "中", "的"};
    const HeadwordTest headwords = Headwords(list);
    const WordTree tree = TreeOf(list, words);
    const struct
    {
        const char *text;
        std::vector<std::string> expected;
    } cases[] = {
        {"中的", {"中的"}},
        {"上月", {"上月"}},
        {"列表中的位置", {"列表", "中", "的", "位置"}},
        {"上月的位置", {"上", "月", "的", "位置"}},
        {"中的，列表中的位置。上月", {"中的", "列表", "中", "的", "位置", "上月"}},
        {"MP3中的", {"MP3", "中的"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Texts(SplitText(c.text, headwords, words)), c.expected) << c.text;
        EXPECT_EQ(Texts(SplitText(c.text, tree)), c.expected) << c.text;
    }
}

// The tree answers as the headwords and the table it was made from; nodes that do not form a
// tree are refused, so that no walk over nodes read from a file can leave them.
TEST(WordTree, AnswersAsItsSourcesAndRefusesNodesThatAreNoTree)
{
    const WordTable words = SampleWords();
    const WordTree tree = TreeOf({"研究", "研究生", "MP3", "生命"}, words);
    for (const char *text : {"研究", "研究生", "MP3", "生命", "研", "生", "的", "究", "命", "研究生命", "水"}) {
        const std::string stored = Gb(text);
        const bool headword = std::string_view(text) == "研究" || std::string_view(text) == "研究生" ||
                              std::string_view(text) == "MP3" || std::string_view(text) == "生命";
        EXPECT_EQ(tree.Holders(tree.Find(stored)), headword ? 1u : 0u) << text;
        EXPECT_EQ(tree.LogWeight(tree.Find(stored)), words.LogWeight(stored).value_or(words.DefaultLogWeight()))
            << text;
    }
    // Words of the table that are no headword and longer than a character are never looked up.
    EXPECT_EQ(tree.Find(Gb("起源")), WordTree::kNone);

    const std::vector<WordTree::Node> good(tree.Nodes(), tree.Nodes() + tree.NodeCount() + 1);
    ASSERT_TRUE(WordTree::View(good.data(), tree.NodeCount(), tree.DefaultLogWeight()));
    const std::function<void(std::vector<WordTree::Node> &)> damages[] = {
        [](auto &nodes) { nodes[0].FirstChild = 0; },                             // a child before its parent
        [](auto &nodes) { nodes.back().FirstChild += 1; },                        // the end past the nodes
        [](auto &nodes) { nodes[1].FirstChild = nodes[2].FirstChild + 1; },       // children out of order
        [](auto &nodes) { std::swap(nodes[1].Label, nodes[2].Label); },           // labels out of order
        [](auto &nodes) { nodes[nodes.size() - 2].FirstChild = UINT32_MAX - 1; }, // outside the nodes
    };
    for (size_t i = 0; i < std::size(damages); ++i) {
        std::vector<WordTree::Node> nodes = good;
        damages[i](nodes);
        EXPECT_FALSE(WordTree::View(nodes.data(), tree.NodeCount(), tree.DefaultLogWeight())) << i;
    }
}

TEST(SplitText, KindsKeysAndBadBytes)
{
    const WordTable words;
    const auto pieces = SplitText("ab1 水\xff!", Headwords({}), words);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].PieceKind, SplitPiece::Kind::Latin);
    EXPECT_EQ(pieces[0].Key, "AB1"); // letters are looked up as headwords store them
    EXPECT_EQ(pieces[1].PieceKind, SplitPiece::Kind::Separator);
    EXPECT_EQ(pieces[2].PieceKind, SplitPiece::Kind::Chinese);
    EXPECT_EQ(pieces[2].Key, Gb("水"));
    EXPECT_EQ(pieces[3].PieceKind, SplitPiece::Kind::Separator); // the invalid byte and "!"
    EXPECT_EQ(pieces[3].Text, "\xff!");

    // Characters outside the Basic Multilingual Plane are Chinese characters too.
    const auto wide = SplitText("\xF0\xA0\x80\x80", Headwords({}), words); // U+20000
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].PieceKind, SplitPiece::Kind::Chinese);
    EXPECT_EQ(ToUtf8(wide[0].Key), "\xF0\xA0\x80\x80");
}

TEST(WordTableFile, LoadsSortedOrNotAndRefusesDamage)
{
    TempFolder folder;
    const std::string path = folder.File("wordfreq.txt");
    EXPECT_EQ(WordTable().Load(path), WordTable::LoadStatus::Missing);

    WriteBytes(path, Gb("生命") + "\t9000\n" + Gb("的") + "\t30\n" + Gb("生命") + "\t10\n");
    WordTable table;
    ASSERT_EQ(table.Load(path), WordTable::LoadStatus::Loaded);
    EXPECT_EQ(table.Size(), 2u);
    ASSERT_TRUE(table.LogWeight(Gb("生命")));
    EXPECT_GT(*table.LogWeight(Gb("生命")), *table.LogWeight(Gb("的"))); // the larger of the two counts
    EXPECT_FALSE(table.LogWeight(Gb("命")));
    EXPECT_LT(table.DefaultLogWeight(), *table.LogWeight(Gb("的")));

    for (const std::string &damaged :
         {Gb("的") + "\tmany\n", Gb("的") + "\n", std::string("\t5\n"), Gb("的") + "\t0\n"}) {
        WriteBytes(path, Gb("生命") + "\t9000\n" + damaged);
        WordTable bad;
        EXPECT_EQ(bad.Load(path), WordTable::LoadStatus::Damaged) << damaged;
        EXPECT_EQ(bad.Size(), 0u);
    }
}

TEST(WordTable, RankMostFrequentFirstWithTiesSharingAPlace)
{
    WordTable table;
    for (const auto &[word, count] : {std::pair{"b", 500u}, {"a", 900u}, {"c", 500u}, {"d", 20u}, {"b", 100u}}) {
        table.Add(word, count);
    }
    const std::pair<const char *, std::optional<size_t>> cases[] = {
        {"a", 1}, {"b", 2}, {"c", 2}, {"d", 4}, {"e", std::nullopt}, {"", std::nullopt}};
    for (const auto &[word, rank] : cases) {
        EXPECT_EQ(table.Rank(word), rank) << word;
    }
}

} // namespace
} // namespace lexivo
