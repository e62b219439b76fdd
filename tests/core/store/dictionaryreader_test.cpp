// SPDX-License-Identifier: MIT
// The reader: opening rules, the three match modes, damaged files and the fast scans against the
// plain per-entry rule.
#include "store/dictionaryreader.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "testutil.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

using namespace lexivo;
using namespace lexivo::test;

namespace {

std::string Gb(std::string_view utf8)
{
    return FromUtf8(utf8);
}

std::vector<int32_t> RunAll(DictionaryReader &reader, std::string_view pattern, uint8_t mode)
{
    std::vector<int32_t> hits;
    for (int32_t e = reader.FindFirst(pattern, mode); e >= 0; e = reader.FindNext()) {
        hits.push_back(e);
    }
    return hits;
}

// The rule stated plainly, entry by entry.
bool PlainMatch(std::string_view headword, std::string_view pattern, uint8_t mode)
{
    switch (mode) {
    case kModeNormal:
        return headword.substr(0, pattern.size()) == pattern;
    case kModeExact:
        return headword == pattern;
    case kModeInclude:
        for (size_t at = 0; at + pattern.size() <= headword.size(); ++at) {
            if (headword.substr(at, pattern.size()) == pattern && IsCharBoundary(headword, at)) {
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Verdicts kept in memory, as the cache folder keeps them between processes, with the sorted
// headwords of consecutive titles.
class MemoryMemo : public LayoutMemo
{
public:
    std::optional<LayoutVerdict> Recall(const std::string &, const FileVersion &index,
                                        const FileVersion &title) override
    {
        if (!Kept || Kept->Index != index || Kept->Title != title) {
            return std::nullopt;
        }
        LayoutVerdict verdict{Kept->Consecutive, nullptr};
        if (Kept->Consecutive && KeepSorted) {
            verdict.Sorted = SortedHeadwords::Open(Kept->Sorted, SortedHeadwords::StringSource(Kept->Sorted));
        }
        return verdict;
    }
    void Remember(const std::string &, const FileVersion &index, const FileVersion &title, bool consecutive,
                  std::string_view titles) override
    {
        Kept = Verdict{index, title, consecutive,
                       consecutive ? SortedHeadwords::Build(titles, static_cast<int32_t>(CountNuls(titles))) : ""};
        ++Writes;
    }
    struct Verdict
    {
        FileVersion Index, Title;
        bool Consecutive;
        std::string Sorted;
    };
    std::optional<Verdict> Kept;
    int Writes = 0;
    bool KeepSorted = true;
};

} // namespace

TEST(ReaderOpen, FreshEmptyFilesAreNotOpen)
{
    TempFolder dir;
    WriteBytes(dir.File("i"), "");
    WriteBytes(dir.File("t"), "");
    WriteBytes(dir.File("c"), "");
    DictionaryReader reader(dir.File("i"), dir.File("t"), dir.File("c"));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_EQ(reader.FindFirst("", kModeNormal), kNotOpen);
    EXPECT_EQ(reader.FindNext(), kNotOpen);
    EXPECT_EQ(reader.GetTitle(0), "");
}

TEST(ReaderOpen, MissingTitleFileIsCreatedEmpty)
{
    TempFolder dir;
    WriteBytes(dir.File("i"), Record(0, 1, 0, 1));
    DictionaryReader reader(dir.File("i"), dir.File("t"), dir.File("c"));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(dir.File("t")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("t")), 0u);
}

TEST(ReaderOpen, MissingIndexLeavesItClosedEvenWithTitles)
{
    TempFolder dir;
    WriteBytes(dir.File("t"), std::string("A\0", 2));
    DictionaryReader reader(dir.File("missing"), dir.File("t"), dir.File("c"));
    EXPECT_FALSE(reader.IsOpen());
}

TEST(ReaderOpen, MissingContentFileStillOpen)
{
    TempFolder dir;
    auto files = WriteDictionary(dir, {{"A", "x"}});
    std::filesystem::remove(files.Content);
    DictionaryReader reader(files.Index, files.Title, files.Content);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetTitle(0), "A");
    EXPECT_EQ(reader.GetContent(0), "");
}

TEST(ReaderOpen, TitleHeldByWriterMeansNotOpen)
{
    TempFolder dir;
    auto files = WriteDictionary(dir, {{"A", "x"}});
    int fd = ::open(files.Title.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    DictionaryReader reader(files.Index, files.Title, files.Content);
    EXPECT_FALSE(reader.IsOpen());
    ::close(fd);
    DictionaryReader later(files.Index, files.Title, files.Content);
    EXPECT_TRUE(later.IsOpen());
}

TEST(ReaderMatch, ModesTable)
{
    TempFolder dir;
    const std::string shui = Gb("水"), shuiguo = Gb("水果"), heshui = Gb("河水"), abc = "ABC", abcd = "ABCABC";
    auto files = WriteDictionary(dir, {{shui, "1"}, {shuiguo, "2"}, {heshui, "3"}, {abc, "4"}, {abcd, "5"}, {"", "6"}});
    DictionaryReader reader(files.Index, files.Title, files.Content);
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(reader.EntryCount(), 6);

    struct Case
    {
        std::string pattern;
        uint8_t mode;
        std::vector<int32_t> hits;
    };
    const std::vector<Case> cases = {
        {shui, kModeNormal, {0, 1}},
        {shui, kModeExact, {0}},
        {shui, kModeInclude, {0, 1, 2}},
        {"ABC", kModeNormal, {3, 4}}, // a headword holding the pattern twice is one hit
        {"BC", kModeInclude, {3, 4}},
        {"BC", kModeNormal, {}},
        {"abc", kModeNormal, {}}, // case counts
        {"", kModeNormal, {0, 1, 2, 3, 4, 5}},
        {"", kModeInclude, {0, 1, 2, 3, 4, 5}},
        {"", kModeExact, {5}},
        {shui, 3, {}},
        {shui, 255, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RunAll(reader, c.pattern, c.mode), c.hits) << ToUtf8(c.pattern) << " mode " << int(c.mode);
    }
}

TEST(ReaderMatch, FindNextAfterEndKeepsReturningNoMatch)
{
    TempFolder dir;
    auto files = WriteDictionary(dir, {{"A", ""}, {"B", ""}});
    DictionaryReader reader(files.Index, files.Title, files.Content);
    EXPECT_EQ(reader.FindFirst("", kModeNormal), 0);
    EXPECT_EQ(reader.FindNext(), 1);
    EXPECT_EQ(reader.FindNext(), kNoMatch);
    EXPECT_EQ(reader.FindNext(), kNoMatch);
    EXPECT_EQ(reader.FindNext(), kNoMatch);
}

TEST(ReaderMatch, IncludeNeverMatchesBetweenTheBytesOfACharacter)
{
    TempFolder dir;
    // 中文 is D6 D0 CE C4: "D0 CE" occurs across the two characters. 乣 is 81 61, whose second
    // byte is the letter a; 丂 is 81 40.
    const std::string zhongwen = Gb("中文");
    const std::string hidden = "\x81\x61";
    const std::string fourByte = "\x81\x30\x81\x30"
                                 "A"; // a four-byte character, then A
    auto files = WriteDictionary(dir, {{zhongwen, ""}, {hidden, ""}, {"a", ""}, {fourByte, ""}, {"X" + hidden, ""}});
    DictionaryReader reader(files.Index, files.Title, files.Content);
    EXPECT_EQ(RunAll(reader, "\xD0\xCE", kModeInclude), std::vector<int32_t>{});
    EXPECT_EQ(RunAll(reader, "a", kModeInclude), std::vector<int32_t>{2});
    EXPECT_EQ(RunAll(reader, "\x30\x81", kModeInclude), std::vector<int32_t>{});
    EXPECT_EQ(RunAll(reader, "A", kModeInclude), std::vector<int32_t>{3});
    EXPECT_EQ(RunAll(reader, hidden, kModeInclude), (std::vector<int32_t>{1, 4}));
    // Normal mode compares bytes from the start, as always.
    EXPECT_EQ(RunAll(reader, "\xD6", kModeNormal), std::vector<int32_t>{0});
}

// Random dictionaries in both layouts (import order, and records pointing anywhere) must give
// exactly the hits of the plain rule in every mode.
TEST(ReaderMatch, ScansAgreeWithPlainRuleOnRandomData)
{
    std::mt19937 random(12345);
    const std::vector<std::string> alphabet = {Gb("水"), Gb("中"),   Gb("文"),           "a",
                                               "A",      "\x81\x61", "\x81\x30\x81\x30", "\xD0"};
    auto word = [&](int maxChars) {
        std::string w;
        int n = std::uniform_int_distribution<int>(0, maxChars)(random);
        for (int i = 0; i < n; ++i) {
            w += alphabet[random() % alphabet.size()];
        }
        return w;
    };
    for (int round = 0; round < 30; ++round) {
        TempFolder dir;
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < 200; ++i) {
            entries.emplace_back(word(5), "");
        }
        auto files = WriteDictionary(dir, entries);
        if (round % 2 == 1) {
            // Shuffle the records: headwords no longer in index order, some shared, some damaged.
            std::string index = ReadBytes(files.Index);
            std::string shuffled;
            for (size_t i = 0; i < entries.size(); ++i) {
                size_t from = random() % entries.size();
                shuffled += index.substr(from * kIndexRecordSize, kIndexRecordSize);
            }
            shuffled += Record(1 << 30, 0, 0, 0);
            shuffled += Record(-5, 0, 0, 0);
            WriteBytes(files.Index, shuffled);
        }
        DictionaryReader reader(files.Index, files.Title, files.Content);
        ASSERT_TRUE(reader.IsOpen());
        // A first search keeps its verdict on the layout; the first search of every later reader
        // of the same files trusts it (consecutive titles: no index read).
        MemoryMemo memo;
        DictionaryReader(files.Index, files.Title, files.Content, &memo).FindFirst("x", kModeNormal);
        ASSERT_TRUE(memo.Kept);
        EXPECT_EQ(memo.Kept->Consecutive, round % 2 == 0);
        for (int q = 0; q < 40; ++q) {
            std::string pattern = word(2);
            for (uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
                std::vector<int32_t> expected;
                for (int32_t e = 0; e < reader.EntryCount(); ++e) {
                    if (PlainMatch(reader.GetTitle(e), pattern, mode)) {
                        expected.push_back(e);
                    }
                }
                ASSERT_EQ(RunAll(reader, pattern, mode), expected) << "round " << round << " mode " << int(mode);
                DictionaryReader later(files.Index, files.Title, files.Content, &memo);
                ASSERT_EQ(RunAll(later, pattern, mode), expected) << "round " << round << " mode " << int(mode);
                for (int32_t e : expected) {
                    ASSERT_EQ(later.GetTitle(e), reader.GetTitle(e));
                }
            }
        }
        // A reader trusting the verdict that keeps its titles (no index read for consecutive
        // ones) finds every headword where the index puts it.
        DictionaryReader keeping(files.Index, files.Title, files.Content, &memo);
        for (int32_t e = 0; e < reader.EntryCount(); ++e) {
            ASSERT_EQ(keeping.GetTitle(e), reader.GetTitle(e)) << "round " << round << " entry " << e;
        }
        EXPECT_EQ(memo.Writes, 1);
    }
}

TEST(ReaderMatch, TrustedVerdictSearchesAsTheIndexDoes)
{
    // Consecutive titles with letters compared without case beyond ASCII: a reader trusting the
    // verdict (first search, then its own memory) finds what a reader of the index finds.
    std::mt19937 random(777);
    const std::vector<std::string> alphabet = {Gb("Ω"), Gb("ω"), Gb("水"), "a", "A", ""};
    auto word = [&](int chars) {
        std::string w;
        for (int i = 0; i < chars; ++i) {
            w += alphabet[random() % alphabet.size()];
        }
        return w;
    };
    TempFolder dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 300; ++i) {
        entries.emplace_back(word(1 + static_cast<int>(random() % 4)), "");
    }
    auto files = WriteDictionary(dir, entries);
    MemoryMemo memo;
    DictionaryReader(files.Index, files.Title, files.Content, &memo).FindFirst("x", kModeNormal);
    ASSERT_TRUE(memo.Kept && memo.Kept->Consecutive);
    DictionaryReader plain(files.Index, files.Title, files.Content);
    for (int q = 0; q < 30; ++q) {
        const std::string pattern = word(1 + q % 2);
        for (uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
            const std::vector<int32_t> expected = RunAll(plain, pattern, mode);
            DictionaryReader trusting(files.Index, files.Title, files.Content, &memo);
            for (int search = 0; search < 3; ++search) {
                ASSERT_EQ(RunAll(trusting, pattern, mode), expected) << q << " mode " << int(mode) << " " << search;
            }
            for (int32_t e : expected) {
                ASSERT_EQ(trusting.GetTitle(e), plain.GetTitle(e));
            }
        }
    }
}

// The sorted headwords kept with the verdict answer a first search that begins with or equals a
// pattern; kept damaged, or not kept at all, the search reads the titles, finds the same hits and
// keeps them made again.
TEST(ReaderMatch, SortedHeadwordsDamagedOrMissingAreMadeAgain)
{
    TempFolder dir;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 2000; ++i) {
        entries.emplace_back("H" + std::to_string(i * 37 % 2000), "");
    }
    auto files = WriteDictionary(dir, entries);
    MemoryMemo memo;
    DictionaryReader(files.Index, files.Title, files.Content, &memo).FindFirst("x", kModeNormal);
    ASSERT_TRUE(memo.Kept && memo.Kept->Consecutive);
    const std::string sorted = memo.Kept->Sorted;
    auto search = [&] {
        DictionaryReader later(files.Index, files.Title, files.Content, &memo);
        std::vector<int32_t> hits = RunAll(later, "H199", kModeNormal);
        for (int32_t e : hits) {
            EXPECT_EQ(later.GetTitle(e).substr(0, 4), "H199");
        }
        return hits;
    };
    const std::vector<int32_t> found = search();
    ASSERT_EQ(found.size(), 11u); // H199, H1990 to H1999
    EXPECT_EQ(memo.Writes, 1);

    // Damaged in the block of sorted headwords the search reads; in the characters' last block.
    memo.Kept->Sorted[sorted.rfind("H199", sorted.find("LXCHARS1")) + 3] ^= 1;
    EXPECT_EQ(search(), found);
    EXPECT_EQ(memo.Writes, 2);
    EXPECT_TRUE(memo.Kept->Sorted == sorted);
    memo.Kept->Sorted[sorted.size() - 2] ^= 1;
    DictionaryReader plain(files.Index, files.Title, files.Content);
    const std::vector<int32_t> holding = RunAll(plain, "H", kModeInclude);
    EXPECT_EQ(
        RunAll(*std::make_unique<DictionaryReader>(files.Index, files.Title, files.Content, &memo), "H", kModeInclude),
        holding);
    EXPECT_EQ(memo.Writes, 3);
    EXPECT_TRUE(memo.Kept->Sorted == sorted);
    // A pattern the characters cannot answer (a lead byte alone) is no damage: nothing made again.
    RunAll(*std::make_unique<DictionaryReader>(files.Index, files.Title, files.Content, &memo), "\xD6", kModeInclude);
    EXPECT_EQ(memo.Writes, 3);

    memo.KeepSorted = false;
    EXPECT_EQ(search(), found);
    EXPECT_EQ(memo.Writes, 4);
}

TEST(ReaderRead, ContentRules)
{
    TempFolder dir;
    std::string big(40000, 'x');
    auto files =
        WriteDictionary(dir, {{"P", "a</P>b</P></P>c</p>d"}, {"N", std::string("before\0after", 12)}, {"B", big}});
    DictionaryReader reader(files.Index, files.Title, files.Content);
    EXPECT_EQ(reader.GetContent(0), "a\r\n\r\nb\r\n\r\n\r\n\r\nc</p>d");
    EXPECT_EQ(reader.GetContent(1), "before");
    EXPECT_EQ(reader.GetContent(2), big); // lengths above 32767 are unsigned
    EXPECT_EQ(reader.GetContent(-1), "");
    EXPECT_EQ(reader.GetContent(3), "");
}

TEST(ReaderRead, DamagedIndexNeverReadsPastTheFiles)
{
    TempFolder dir;
    WriteBytes(dir.File("t"), std::string("AB\0CD", 5)); // the last headword has no NUL
    WriteBytes(dir.File("c"), "0123456789");
    std::string index = Record(0, 99, 0, 4)    // TitleLength disagrees: ignored
                        + Record(3, 2, 8, 100) // no NUL before the end; content ends early
                        + Record(5, 0, 10, 5)  // title offset at the end, content at the end
                        + Record(-1, 0, -7, 5) // negative offsets
                        + Record(1 << 30, 0, 1 << 30, 65535) + std::string("partial", 7);
    WriteBytes(dir.File("i"), index);
    DictionaryReader reader(dir.File("i"), dir.File("t"), dir.File("c"));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.EntryCount(), 5); // the partial record is left out
    EXPECT_EQ(reader.GetTitle(0), "AB");
    EXPECT_EQ(reader.GetTitle(1), "CD");
    EXPECT_EQ(reader.GetContent(1), "89");
    for (int32_t e : {2, 3, 4}) {
        EXPECT_EQ(reader.GetTitle(e), "");
        EXPECT_EQ(reader.GetContent(e), "");
    }
    EXPECT_EQ(RunAll(reader, "CD", kModeExact), std::vector<int32_t>{1});
    EXPECT_EQ(RunAll(reader, "D", kModeInclude), std::vector<int32_t>{1});
    EXPECT_EQ(RunAll(reader, "", kModeExact), (std::vector<int32_t>{2, 3, 4}));
}

TEST(ReaderRead, MoreThanCapacityStopsAtTheLimit)
{
    TempFolder dir;
    std::string index;
    for (int i = 0; i < kMaxEntries + 10; ++i) {
        index += Record(0, 1, 0, 1);
    }
    WriteBytes(dir.File("i"), index);
    WriteBytes(dir.File("t"), std::string("A\0", 2));
    WriteBytes(dir.File("c"), "x");
    DictionaryReader reader(dir.File("i"), dir.File("t"), dir.File("c"));
    EXPECT_EQ(reader.EntryCount(), kMaxEntries);
    EXPECT_EQ(reader.GetTitle(kMaxEntries - 1), "A");
    EXPECT_EQ(reader.GetTitle(kMaxEntries), "");
    EXPECT_EQ(RunAll(reader, "A", kModeExact).size(), size_t(kMaxEntries));
}

// Another program may replace, grow, cut or remove the files of an open reader. FilesChanged tells
// the owner to build a new reader; meanwhile the old one stays safe to use.
TEST(ReaderFiles, FilesChangedSeesEveryKindOfChange)
{
    const std::vector<std::pair<std::string, std::string>> entries = {{"A", "x"}, {"B", "y"}};
    const struct
    {
        const char *Name;
        std::function<void(const DictFiles &, const TempFolder &)> Change; // empty: nothing changes
        bool Changed;
    } cases[] = {
        {"nothing", {}, false},
        {"title cut", [](const DictFiles &f, const TempFolder &) { std::filesystem::resize_file(f.Title, 3); }, true},
        {"index grown",
         [](const DictFiles &f, const TempFolder &) { WriteBytes(f.Index, ReadBytes(f.Index) + Record(0, 1, 0, 1)); },
         true},
        {"content replaced by rename",
         [](const DictFiles &f, const TempFolder &dir) {
             WriteBytes(dir.File("new"), ReadBytes(f.Content));
             std::filesystem::rename(dir.File("new"), f.Content);
         },
         true},
        {"index removed", [](const DictFiles &f, const TempFolder &) { std::filesystem::remove(f.Index); }, true},
        {"content removed", [](const DictFiles &f, const TempFolder &) { std::filesystem::remove(f.Content); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        const DictFiles files = WriteDictionary(dir, entries);
        DictionaryReader reader(files.Index, files.Title, files.Content);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.FindFirst("A", kModeNormal), 0); // reading does not count as a change
        EXPECT_FALSE(reader.FilesChanged());
        if (c.Change) {
            c.Change(files, dir);
        }
        EXPECT_EQ(reader.FilesChanged(), c.Changed);
    }
}

TEST(ReaderFiles, ReaderNotOpenSeesItsFilesAppear)
{
    TempFolder dir;
    const DictFiles files{dir.File("d.idx"), dir.File("d.ttl"), dir.File("d.nr")};
    WriteBytes(files.Index, "");
    DictionaryReader empty(files.Index, files.Title, files.Content); // creates the title file empty
    ASSERT_FALSE(empty.IsOpen());
    EXPECT_FALSE(empty.FilesChanged());
    WriteDictionary(dir, {{"A", "x"}});
    EXPECT_TRUE(empty.FilesChanged());
    {
        DictionaryReader now(files.Index, files.Title, files.Content);
        EXPECT_TRUE(now.IsOpen());
        EXPECT_EQ(now.GetTitle(0), "A");
        EXPECT_FALSE(now.FilesChanged());
    }

    // A file held by a writer at the open: worth trying again once it is free.
    int fd = ::open(files.Title.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    DictionaryReader refused(files.Index, files.Title, files.Content);
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_TRUE(refused.FilesChanged());
    ::close(fd);
}

// The files cut short under an open reader, at every stage of its use: before anything was read,
// after a first search, and after a headword was shown (the reader then holds its titles). The
// reader answers as not open, or from what it read before the cut, and never reads past the new
// ends. Returns the exit status of the child process the test runs it in: 0 when all was so.
enum class Stage
{
    Unused,
    Searched,
    Shown
};

int CutUnderAnOpenReader(const DictFiles &files, Stage stage)
{
    const std::string shui = Gb("水");
    DictionaryReader reader(files.Index, files.Title, files.Content);
    bool ok = reader.IsOpen();
    if (stage == Stage::Searched) {
        ok = ok && RunAll(reader, shui, kModeNormal) == std::vector<int32_t>{0, 1};
    }
    if (stage == Stage::Shown) {
        ok = ok && reader.GetTitle(2) == Gb("河水");
    }
    // As `truncate -s 7` does.
    ok = ok && ::truncate(files.Title.c_str(), 7) == 0 && ::truncate(files.Index.c_str(), 7) == 0;
    ok = ok && reader.FilesChanged();
    for (uint8_t mode : {kModeNormal, kModeExact, kModeInclude}) {
        const int32_t first = reader.FindFirst(shui, mode);
        const std::vector<int32_t> hits = RunAll(reader, shui, mode);
        if (stage == Stage::Shown) {
            // The titles were read before the cut: the answers are those of then.
            ok = ok && first == 0 && !hits.empty();
        } else {
            ok = ok && first == kNotOpen && hits.empty() && !reader.IsOpen() && reader.EntryCount() == 0;
            ok = ok && reader.GetTitle(0).empty() && reader.GetContent(0).empty();
        }
    }
    // A new reader sees the files as they are now: no whole record, no hit.
    DictionaryReader after(files.Index, files.Title, files.Content);
    ok = ok && after.EntryCount() == 0 && RunAll(after, shui, kModeInclude).empty();
    return ok ? 0 : 1;
}

TEST(ReaderFiles, FilesCutUnderAnOpenReader)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {Gb("水"), "water"}, {Gb("水果"), "fruit"}, {Gb("河水"), "river"}, {"ABC", "letters"}};
    for (const Stage stage : {Stage::Unused, Stage::Searched, Stage::Shown}) {
        SCOPED_TRACE(static_cast<int>(stage));
        TempFolder dir;
        const DictFiles files = WriteDictionary(dir, entries);
        // In a child process, so that a fault ends that alone.
        EXPECT_EXIT(std::exit(CutUnderAnOpenReader(files, stage)), testing::ExitedWithCode(0), "");
    }
}

TEST(ReaderFiles, NewReaderSeesFilesMadeSoundAgain)
{
    TempFolder dir;
    DictFiles files = WriteDictionary(dir, {{"A", "x"}, {"B", "y"}});
    DictionaryReader cut(files.Index, files.Title, files.Content);
    std::filesystem::resize_file(files.Title, 1);
    std::filesystem::resize_file(files.Index, 5);
    EXPECT_EQ(cut.FindFirst("B", kModeNormal), kNotOpen);
    ASSERT_TRUE(cut.FilesChanged());

    // Replaced by rename, as an editor saves.
    const DictFiles other = WriteDictionary(dir, {{"C", "z"}, {"B", "w"}, {"BB", "v"}}, "other");
    for (const auto &[from, to] :
         {std::pair{other.Index, files.Index}, {other.Title, files.Title}, {other.Content, files.Content}}) {
        std::filesystem::rename(from, to);
    }
    DictionaryReader renamed(files.Index, files.Title, files.Content);
    EXPECT_FALSE(renamed.FilesChanged());
    EXPECT_EQ(RunAll(renamed, "B", kModeNormal), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(renamed.GetContent(2), "v");

    // Appended to, as an import does: the old reader keeps its entries, a new one sees all.
    WriteBytes(files.Title, ReadBytes(files.Title) + std::string("BBB\0", 4));
    WriteBytes(files.Content, ReadBytes(files.Content) + std::string("u\0", 2));
    WriteBytes(files.Index, ReadBytes(files.Index) + Record(9, 3, 6, 1));
    EXPECT_TRUE(renamed.FilesChanged());
    EXPECT_EQ(RunAll(renamed, "B", kModeNormal), (std::vector<int32_t>{1, 2}));
    DictionaryReader appended(files.Index, files.Title, files.Content);
    EXPECT_EQ(RunAll(appended, "B", kModeNormal), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(appended.GetContent(3), "u");
}

// A reader's first search reads into memory shared by the thread's readers; the headwords it hands
// out must stay valid, and right, after another reader's first search has reused that memory.
TEST(ReaderRead, HeadwordsOfAFirstSearchStayValidWhenAnotherReaderSearches)
{
    TempFolder dir;
    std::vector<std::pair<std::string, std::string>> first, second;
    for (int i = 0; i < 8000; ++i) {
        first.emplace_back("A" + std::to_string(i) + std::string(30, 'a'), "");
        second.emplace_back("B" + std::to_string(i), "");
    }
    const DictFiles a = WriteDictionary(dir, first, "a"), b = WriteDictionary(dir, second, "b");
    DictionaryReader readerA(a.Index, a.Title, a.Content), readerB(b.Index, b.Title, b.Content);
    std::vector<std::string_view> views;
    for (int32_t e = readerA.FindFirst("A", kModeNormal); e >= 0; e = readerA.FindNext()) {
        views.push_back(readerA.TitleView(e)); // past 256 KB of copies the reader reads its own titles
    }
    ASSERT_EQ(views.size(), first.size());
    EXPECT_EQ(RunAll(readerB, "B2", kModeNormal).size(), 1111u); // B2, B20-B29, B200-B299, B2000-B2999
    for (size_t i = 0; i < views.size(); ++i) {
        ASSERT_EQ(views[i], first[i].first) << i;
        ASSERT_EQ(readerA.TitleView(static_cast<int32_t>(i)), first[i].first) << i;
    }
}
