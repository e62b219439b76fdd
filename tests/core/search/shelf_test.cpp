// SPDX-License-Identifier: MIT
// The dictionary shelf: search over ticked slots with its cap and callback, browse ranges,
// creation, import with the busy slot, export, the entry text, files changed by another program.
#include "search/shelf.h"
#include "testutil.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

using test::TempFolder;
using test::WriteBytes;

using Entries = std::vector<std::pair<std::string, std::string>>;

/// A program folder with one descriptor per dictionary, named a.ini, b.ini, … so that slot
/// numbers follow the order given.
class ShelfTest : public ::testing::Test
{
protected:
    // Builds program folders of small generated dictionaries and drives a DictionaryShelf over
    // them. The tests cover search over ticked or given slots with the hit cap and per-slot
    // callback, browse ranges, reading and formatting an entry, creation up to the slot limit,
    // import with its busy slot, export, and files changed on disk under an open shelf.
    // AddDictionary writes a dictionary's files and a descriptor with its ticked flag, naming them
    // a, b, c… from a running count so that slot numbers follow call order. Numbered makes
    // generated entries. Tests fill the folder first, then load a shelf, and some load a second
    // shelf to see what was saved.
    void AddDictionary(const Entries &entries, bool ticked, std::string_view stem = {})
    {
        const std::string name = stem.empty() ? std::string(1, static_cast<char>('a' + m_count)) : std::string(stem);
        // The count advances even when a stem is given, so later default names keep matching their
        // slot position.
        ++m_count;
        test::WriteDictionary(m_folder, entries, name);
        test::WriteDescriptor(m_folder, name, ticked);
    }

    // Numbered(3, "A") gives A0, A1, A2 with contents "text 0" to "text 2".
    static Entries Numbered(int count, std::string_view prefix)
    {
        Entries entries;
        for (int i = 0; i < count; ++i) {
            entries.emplace_back(std::string(prefix) + std::to_string(i), "text " + std::to_string(i));
        }
        return entries;
    }

    TempFolder m_folder;
    int m_count = 0;
};

// Slots stays empty, so the ticked slots are searched, and Limit keeps its default.
SearchRequest Request(std::string query, SearchMode mode = SearchMode::Normal)
{
    SearchRequest request;
    request.Query = std::move(query);
    request.Mode = mode;
    return request;
}

TEST_F(ShelfTest, SearchRunsOverTickedSlotsInOrderUpToTheCap)
{
    // Slot 0 and slot 2 are ticked and slot 1 is not. All three still count as open.
    AddDictionary({{"WATER", "1"}, {"WATERFALL", "2"}, {"FIRE", "3"}}, true);
    AddDictionary({{"WATER", "4"}}, false);
    AddDictionary({{"WATERS", "5"}, {"WATER", "6"}}, true);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    ASSERT_EQ(shelf.SlotCount(), 3);
    EXPECT_EQ(shelf.TickedCount(), 2);
    EXPECT_EQ(shelf.OpenCount(), 3);

    const struct
    {
        SearchMode mode;
        std::vector<int32_t> slots;
        int64_t limit;
        std::vector<Hit> expected;
    } cases[] = {
        {SearchMode::Normal, {}, kMaxHits, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}},
        {SearchMode::Exact, {}, kMaxHits, {{0, 0}, {2, 1}}},
        {SearchMode::Include, {}, 3, {{0, 0}, {0, 1}, {2, 0}}},
        {SearchMode::Normal, {}, 2, {{0, 0}, {0, 1}}},
        // Given slots are searched in the order given, ticked or not.
        {SearchMode::Exact, {2, 1}, 0, {{2, 1}, {1, 0}}},
    };
    for (const auto &c : cases) {
        SearchRequest request = Request("WATER", c.mode);
        request.Slots = c.slots;
        request.Limit = c.limit;
        std::vector<int32_t> reached;
        // The callback runs before each slot is searched. Returning true goes on; returning false
        // stops the search before that slot.
        const SearchOutcome outcome = shelf.Search(request, [&](int32_t slot) {
            reached.push_back(slot);
            EXPECT_TRUE(shelf.Busy()); // no other search or import while one runs
            return true;
        });
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done);
        EXPECT_EQ(outcome.Hits, c.expected) << static_cast<int>(c.mode) << " limit " << c.limit;
        EXPECT_FALSE(shelf.Busy());
    }
}

TEST_F(ShelfTest, SearchCapCountsAcrossDictionaries)
{
    AddDictionary(Numbered(3000, "A"), true);
    AddDictionary(Numbered(4000, "A"), true);
    AddDictionary(Numbered(10, "A"), true);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    std::vector<int32_t> reached;
    const SearchOutcome outcome = shelf.Search(Request("A"), [&](int32_t slot) {
        reached.push_back(slot);
        return true;
    });
    // Every Numbered entry starts with "A": 3000 hits from slot 0 plus 2000 from slot 1 reach the
    // cap, so the last hit is slot 1's entry 1999.
    ASSERT_EQ(outcome.Hits.size(), static_cast<size_t>(kMaxHits));
    EXPECT_EQ(outcome.Hits[2999], (Hit{0, 2999}));
    EXPECT_EQ(outcome.Hits[3000], (Hit{1, 0}));
    EXPECT_EQ(outcome.Hits.back(), (Hit{1, 1999}));
    // The cap was reached inside the second dictionary: the third is not searched at all.
    EXPECT_EQ(reached, (std::vector<int32_t>{0, 1}));
}

TEST_F(ShelfTest, SearchRefusalsAndStop)
{
    AddDictionary({{"A", "1"}}, false);
    AddDictionary({{"A", "2"}}, false);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    // An empty query is refused before the shelf checks whether any slot is ticked.
    EXPECT_EQ(shelf.Search(Request("")).status, SearchOutcome::Status::EmptyQuery);
    EXPECT_EQ(shelf.Search(Request("A")).status, SearchOutcome::Status::NoDictionary);

    shelf.SetTicked(0, true);
    shelf.SetTicked(1, true);
    // The callback allows slot 0 and stops at slot 1, so the result is Stopped but keeps slot 0's
    // hit.
    SearchOutcome stopped = shelf.Search(Request("A"), [](int32_t slot) { return slot == 0; });
    EXPECT_EQ(stopped.status, SearchOutcome::Status::Stopped);
    EXPECT_EQ(stopped.Hits, (std::vector<Hit>{{0, 0}}));

    // A slot whose files are missing is searched as a dictionary without entries.
    std::filesystem::remove(m_folder.File("a.idx"));
    DictionaryShelf again(m_folder.Path);
    again.Load();
    again.SetTicked(0, true);
    again.SetTicked(1, true);
    EXPECT_FALSE(again.IsOpen(0));
    EXPECT_EQ(again.Search(Request("A")).Hits, (std::vector<Hit>{{1, 0}}));
}

TEST_F(ShelfTest, BrowseClipsToTheDictionaryAndTheCap)
{
    AddDictionary(Numbered(12345, "W"), true);
    AddDictionary({}, true); // empty files: not open
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    const struct
    {
        int32_t slot;
        int64_t first, end;
        size_t count;
        int32_t firstEntry;
    } cases[] = {
        {0, 0, 5000, 5000, 0},   {0, 10000, 15000, 2345, 10000},
        {0, -7, 3, 3, 0},        {0, 0, 99999, 5000, 0},
        {0, 12345, 20000, 0, 0}, {0, 8, 4, 0, 0},
        {1, 0, 10, 0, 0},        {5, 0, 10, 0, 0},
    };
    for (const auto &c : cases) {
        const std::vector<Hit> hits = shelf.Browse(c.slot, c.first, c.end);
        ASSERT_EQ(hits.size(), c.count) << c.slot << " " << c.first << ".." << c.end;
        if (!hits.empty()) {
            EXPECT_EQ(hits.front(), (Hit{c.slot, c.firstEntry}));
            EXPECT_EQ(hits.back().Entry, c.firstEntry + static_cast<int32_t>(c.count) - 1);
        }
    }
}

TEST_F(ShelfTest, EntryTextAndReadEntry)
{
    AddDictionary({{"\xCB\xAE", "water</P>drink"}}, true); // 水
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    const auto entry = shelf.ReadEntry({0, 0});
    ASSERT_TRUE(entry);
    // The title is framed by two marks on its own line, and each </P> in the content becomes a
    // blank line, with every line ending in CRLF.
    const std::string text = EntryText(entry->Title, entry->Content);
    EXPECT_EQ(text, "\xA1\xBE\xCB\xAE\xA1\xBF\r\nwater\r\n\r\ndrink\r\n");
    // The computed length must equal the length of the text actually built.
    EXPECT_EQ(EntryTextLength(entry->Title, entry->Content), text.size());
    // Both an entry past the end and a slot past the end give an empty result.
    EXPECT_FALSE(shelf.ReadEntry({0, 1}));
    EXPECT_FALSE(shelf.ReadEntry({3, 0}));
    EXPECT_EQ(shelf.Title({0, 0}), "\xCB\xAE");
}

TEST_F(ShelfTest, CreateAddsAnOpenSlotAndStopsAtTwenty)
{
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    // Slots are numbered in creation order from 0, and the call after the twentieth is refused.
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        const CreateOutcome created = shelf.Create("D" + std::to_string(i));
        ASSERT_EQ(created.status, CreateOutcome::Status::Done);
        EXPECT_EQ(created.Slot, i);
    }
    EXPECT_EQ(shelf.Create("more").status, CreateOutcome::Status::TooMany);
    EXPECT_EQ(shelf.SlotCount(), kMaxSlots);

    // The descriptors were written: another shelf over the folder sees the same twenty.
    DictionaryShelf reloaded(m_folder.Path);
    reloaded.Load();
    ASSERT_EQ(reloaded.SlotCount(), kMaxSlots);
    EXPECT_EQ(reloaded.Name(0), "D0");
    // A created dictionary starts unticked.
    EXPECT_FALSE(reloaded.IsTicked(0));
}

TEST_F(ShelfTest, ImportMakesTheSlotBusyUntilItsNewReaderIsBuilt)
{
    AddDictionary({{"OLD", "1"}}, true);
    const std::string source = m_folder.File("src.txt");
    WriteBytes(source, "<#BLOCK>NEW<#NR>2<#BLOCK>NEWER<#NR>3<#BLOCK><#NR>");
    // Loaded whole, or its catalogue alone with readers opened at first need (lexivo-cli's way):
    // a busy slot opens no reader either way.
    for (const bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "catalogue only" : "loaded whole");
        // Slot a's files are rewritten each pass, since the pass before imported into them.
        test::WriteDictionary(m_folder, {{"OLD", "1"}}, "a");
        DictionaryShelf shelf(m_folder.Path);
        if (lazy) {
            shelf.LoadCatalogueOnly();
        } else {
            shelf.Load();
        }

        bool checkedDuringImport = false;
        ImportObserver observer;
        // Started runs while the import holds slot 0: its reader is gone, search finds nothing,
        // export reports NotOpen and a second import is refused.
        observer.Started = [&](int64_t) {
            EXPECT_TRUE(shelf.IsBusy(0));
            EXPECT_TRUE(shelf.Busy());
            EXPECT_EQ(shelf.Reader(0), nullptr);
            EXPECT_TRUE(shelf.Search(Request("NEW")).Hits.empty());
            EXPECT_EQ(shelf.Export(0, m_folder.File("out.txt")).status, ExportResult::Status::NotOpen);
            EXPECT_EQ(shelf.Import(0, source).status, ImportResult::Status::Failed); // one writer at a time
            checkedDuringImport = true;
        };
        const ImportResult result = shelf.Import(0, source, observer);
        EXPECT_TRUE(checkedDuringImport);
        EXPECT_EQ(result.status, ImportResult::Status::Done);
        EXPECT_EQ(result.Added, 2);
        EXPECT_FALSE(shelf.Busy());
        // OLD plus the 2 imported entries make 3. The new entries take numbers 1 and 2 after OLD.
        EXPECT_EQ(shelf.EntryCount(0), 3);
        EXPECT_EQ(shelf.Search(Request("NEW")).Hits, (std::vector<Hit>{{0, 1}, {0, 2}}));

        // A source that cannot be read changes nothing and leaves the slot usable.
        EXPECT_EQ(shelf.Import(0, m_folder.File("missing.txt")).status, ImportResult::Status::SourceOpenFailed);
        EXPECT_EQ(shelf.EntryCount(0), 3);
        // Slot 7 does not exist, so the import fails.
        EXPECT_EQ(shelf.Import(7, source).status, ImportResult::Status::Failed);
    }
}

TEST_F(ShelfTest, ExportWritesTheTaggedText)
{
    AddDictionary({{"A", "x"}}, true);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    EXPECT_EQ(shelf.Export(0, m_folder.File("out.txt")).status, ExportResult::Status::Done);
    // Each entry is written as a tagged block with CRLF line ends and a blank line after it, and
    // the file closes with an empty block.
    EXPECT_EQ(test::ReadBytes(m_folder.File("out.txt")), "<#BLOCK>A\r\n<#NR>x\r\n\r\n<#BLOCK><#NR>");
    EXPECT_EQ(shelf.Export(4, m_folder.File("none.txt")).status, ExportResult::Status::NotOpen);
}

// Another program cuts the files of an open dictionary short, then replaces them whole: the
// shelf never fails on the cut files and sees the new ones at the next search.
TEST_F(ShelfTest, FilesCutShortAndThenReplacedByAnotherProgram)
{
    AddDictionary(Numbered(2000, "WATER"), true);
    DictionaryShelf shelf(m_folder.Path);
    shelf.Load();
    // The prefix WATER1 matches WATER1, WATER10–19, WATER100–199 and WATER1000–1999 among
    // WATER0..WATER1999: 1 + 10 + 100 + 1000 = 1111.
    ASSERT_EQ(shelf.Search(Request("WATER1")).Hits.size(), 1111u);

    // With both files cut to 7 bytes, search, read and browse each return nothing rather than
    // failing.
    std::filesystem::resize_file(m_folder.File("a.ttl"), 7);
    std::filesystem::resize_file(m_folder.File("a.idx"), 7);
    const SearchOutcome cut = shelf.Search(Request("WATER1"));
    EXPECT_TRUE(cut.Hits.empty());
    EXPECT_FALSE(shelf.ReadEntry({0, 1500}));
    EXPECT_TRUE(shelf.Browse(0, 0, 5000).empty());

    // Replaced by rename, as a careful installer does.
    TempFolder other;
    const test::DictFiles fresh = test::WriteDictionary(other, {{"WATER", "new"}, {"FIRE", "new"}}, "a");
    for (const auto &[from, to] : {std::pair{fresh.Index, m_folder.File("a.idx")},
                                   {fresh.Title, m_folder.File("a.ttl")},
                                   {fresh.Content, m_folder.File("a.nr")}}) {
        // Each file is copied beside its target and renamed over it, so the open shelf never sees
        // a half-written file.
        std::filesystem::copy_file(from, to + ".new");
        std::filesystem::rename(to + ".new", to);
    }
    // The same shelf, without reloading, finds only the new WATER at its next search.
    EXPECT_EQ(shelf.Search(Request("WATER")).Hits, (std::vector<Hit>{{0, 0}}));
    const auto entry = shelf.ReadEntry({0, 1});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Title, "FIRE");
}

} // namespace
} // namespace lexivo
