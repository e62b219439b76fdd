// SPDX-License-Identifier: MIT
// The shelf's split of a text into words over its dictionaries: which dictionaries hold each piece,
// and folded look-ups.
#include "readingfixture.h"
#include "search/shelf.h"
#include "splitfixture.h"
#include "store/encoding.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

using test::Gb;
using test::TempFolder;
using test::Texts;
using test::WriteBytes;

// The shelf splits over the headwords of the chosen dictionaries and names the ones holding
// each piece; an import makes it gather the headwords again.
TEST(ShelfSplit, HoldersFollowTheDictionaries)
{
    TempFolder folder;
    const auto descriptor = [&](const std::string &stem, bool ticked) {
        WriteBytes(folder.File(stem + ".ini"), "[Sumara]\r\nNAME=" + stem + "\r\nINDEXFILE=" + stem +
                                                   ".idx\r\nTITLEFILE=" + stem + ".ttl\r\nNRFILE=" + stem +
                                                   ".nr\r\nSELECTED=" + (ticked ? "1" : "0") + "\r\n");
    };
    test::WriteDictionary(folder, {{Gb("研究"), "a"}, {Gb("生命"), "b"}}, "a");
    test::WriteDictionary(folder, {{Gb("生命"), "c"}, {Gb("起源"), "d"}}, "b");
    test::WriteDictionary(folder, {{Gb("研究生"), "e"}}, "c");
    descriptor("a", true);
    descriptor("b", true);
    descriptor("c", false);
    DictionaryShelf shelf(folder.Path);
    shelf.Load();

    auto split = shelf.Split("研究生命的起源");
    EXPECT_EQ(Texts(split.Pieces), (std::vector<std::string>{"研究", "生命", "的", "起源"}));
    EXPECT_EQ(split.Holders, (std::vector<std::vector<int32_t>>{{0}, {0, 1}, {}, {1}}));

    // Only the third dictionary: 研究生 is the one long word it knows.
    split = shelf.Split("研究生命", {2});
    EXPECT_EQ(Texts(split.Pieces), (std::vector<std::string>{"研究生", "命"}));

    const std::string source = folder.File("src.txt");
    WriteBytes(source, "<#BLOCK>" + Gb("的") + "<#NR>x<#BLOCK><#NR>");
    ASSERT_EQ(shelf.Import(1, source).status, ImportResult::Status::Done);
    split = shelf.Split("的");
    EXPECT_EQ(split.Holders, (std::vector<std::vector<int32_t>>{{1}}));
}

// Folded, traditional text is looked up in its simplified form, among headwords folded too, and
// the pieces keep the characters as written.
TEST(ShelfSplit, FoldedTextFindsHeadwordsOfEitherForm)
{
    TempFolder folder;
    TempFolder cache;
    ::setenv("LEXIVO_CACHE_DIR", cache.Path.c_str(), 1);
    test::WriteDictionary(folder, {{Gb("结婚"), "a"}, {Gb("尚未"), "b"}, {Gb("頭髮"), "c"}}, "a");
    WriteBytes(folder.File("a.ini"),
               "[Sumara]\r\nNAME=a\r\nINDEXFILE=a.idx\r\nTITLEFILE=a.ttl\r\nNRFILE=a.nr\r\nSELECTED=1\r\n");
    DictionaryShelf shelf(folder.Path);
    shelf.Load();
    const struct
    {
        const char *text;
        bool fold;
        std::vector<std::string> expected;
        std::vector<std::vector<int32_t>> holders;
    } cases[] = {
        {"結婚的和尚未結婚的", true, {"結婚", "的", "和", "尚未", "結婚", "的"}, {{0}, {}, {}, {0}, {0}, {}}},
        {"結婚", false, {"結", "婚"}, {{}, {}}},
        {"头发", true, {"头发"}, {{0}}}, // a traditional headword folds too
        {"头发", false, {"头", "发"}, {{}, {}}},
    };
    for (const auto &c : cases) {
        const auto split = shelf.Split(c.text, {}, c.fold);
        EXPECT_EQ(Texts(split.Pieces), c.expected) << c.text << " fold " << c.fold;
        EXPECT_EQ(split.Holders, c.holders) << c.text << " fold " << c.fold;
    }
    ::unsetenv("LEXIVO_CACHE_DIR");
}

// The word tree kept in the cache folder serves a later process only while it matches its
// sources: damaged, cut short or taken for another choice of dictionaries, it is built again
// with the same pieces; a word table or a dictionary changed behind the program's back is seen.
TEST(ShelfSplit, KeptTreeIsBuiltAgainWhenDamagedOrStale)
{
    TempFolder folder;
    test::CacheFolder cache;
    test::WriteDictionary(folder, {{Gb("研究"), "a"}, {Gb("研究生"), "b"}, {Gb("生命"), "c"}, {"MP3", "d"}}, "a");
    test::WriteDescriptor(folder, "a");
    const std::string table = folder.File(std::string(kWordTableFile));
    WriteBytes(table, Gb("研究") + "\t25000\n" + Gb("生命") + "\t9000\n");
    const auto split = [&](std::vector<int32_t> slots = {}) {
        DictionaryShelf shelf(folder.Path);
        shelf.Load();
        return shelf.Split("研究生命MP3", slots);
    };
    const auto treeFiles = [&] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(cache.Path())) {
            if (entry.path().extension() == ".tree") {
                found.push_back(entry.path().string());
            }
        }
        return found;
    };
    const auto first = split();
    EXPECT_EQ(Texts(first.Pieces), (std::vector<std::string>{"研究", "生命", "MP3"}));
    EXPECT_EQ(first.Holders, (std::vector<std::vector<int32_t>>{{0}, {0}, {0}}));
    ASSERT_EQ(treeFiles().size(), 1u);
    const std::string path = treeFiles()[0];
    const std::string good = test::ReadBytes(path);
    EXPECT_EQ(Texts(split().Pieces), Texts(first.Pieces)); // read back

    // A tree made for the empty choice of dictionaries, then put in place of the first.
    const auto none = split({5});
    EXPECT_EQ(Texts(none.Pieces), (std::vector<std::string>{"研", "究", "生", "命", "MP3"}));
    ASSERT_EQ(treeFiles().size(), 2u);
    const std::string other = test::ReadBytes(treeFiles()[0] == path ? treeFiles()[1] : treeFiles()[0]);
    const struct
    {
        const char *what;
        std::string bytes;
    } damages[] = {
        {"a node changed",
         good.substr(0, good.size() - 24) + char(good[good.size() - 24] ^ 1) + good.substr(good.size() - 23)},
        {"its source changed", good.substr(0, 60) + char(good[60] ^ 1) + good.substr(61)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"grown", good + std::string(16, '\0')},
        {"empty", ""},
        {"another choice's tree", other},
    };
    for (const auto &damage : damages) {
        WriteBytes(path, damage.bytes);
        const auto again = split();
        EXPECT_EQ(Texts(again.Pieces), Texts(first.Pieces)) << damage.what;
        EXPECT_EQ(again.Holders, first.Holders) << damage.what;
        EXPECT_EQ(test::ReadBytes(path), good) << damage.what; // built again and kept
    }

    // Another table: 研究生 is now far the likelier word.
    WriteBytes(table, Gb("研究生") + "\t900000\n" + Gb("命") + "\t900000\n");
    EXPECT_EQ(Texts(split().Pieces), (std::vector<std::string>{"研究生", "命", "MP3"}));
    // The dictionary written anew without 研究生 and MP3.
    test::WriteDictionary(folder, {{Gb("研究"), "a"}, {Gb("生命"), "c"}}, "a");
    const auto rewritten = split();
    EXPECT_EQ(Texts(rewritten.Pieces), (std::vector<std::string>{"研究", "生命", "MP3"}));
    EXPECT_EQ(rewritten.Holders, (std::vector<std::vector<int32_t>>{{0}, {0}, {}}));
}

// Over the bundled dictionaries and word table, when the data build filled the program folder of
// this build: a headword typed alone comes back whole, listed in the word table or not, while the
// same characters within a sentence split as the table's weights say.
TEST(ShelfSplit, BundledHeadwordAloneComesBackWhole)
{
    const std::string folder = test::BuiltProgramFolder();
    if (!std::filesystem::exists(folder + "hy1.ini") ||
        !std::filesystem::exists(folder + std::string(kWordTableFile))) {
        GTEST_SKIP() << "the bundled data is not built (cmake --build <build> --target lexivo_data)";
    }
    test::CacheFolder cache;
    DictionaryShelf shelf(folder);
    shelf.Load();
    // Not in the word table, and once beaten by their characters; 上月 is listed, but as rare;
    // the office's name is longer than the longest word tried within a text.
    for (const char *word :
         {"在即", "按月", "下页", "中的", "一作", "上月", "中央人民政府驻香港特别行政区联络办公室"}) {
        const auto split = shelf.Split(word);
        EXPECT_EQ(Texts(split.Pieces), std::vector<std::string>{word});
        ASSERT_EQ(split.Holders.size(), 1u);
        EXPECT_FALSE(split.Holders[0].empty()) << word;
    }
    const struct
    {
        const char *text;
        std::vector<std::string> expected;
    } sentences[] = {
        {"再次查找时不改变它在列表中的位置",
         {"再次", "查找", "时", "不", "改变", "它", "在", "列表", "中", "的", "位置"}},
        {"打印内容是显示区中的文字", {"打印", "内容", "是", "显示", "区", "中", "的", "文字"}},
        {"考试在即", {"考试", "在", "即"}},
    };
    for (const auto &c : sentences) {
        EXPECT_EQ(Texts(shelf.Split(c.text).Pieces), c.expected) << c.text;
    }
}

} // namespace
} // namespace lexivo
