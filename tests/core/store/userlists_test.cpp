// SPDX-License-Identifier: MIT
// The search history and the favourite headwords.
#include "store/userlists.h"
#include "testutil.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lexivo {
using namespace std::string_literals;
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Items = std::vector<std::string>;

// SplitLines treats CR LF, a lone LF and a lone CR each as one line end, so "\n\r" gives two empty
// lines. A final line end adds no empty line. Every NUL is dropped before the text is split. That
// is why "a\r\0\nb\0" reads as "a", "b": once its NUL is gone, the CR and LF form a single line
// end instead of two.
TEST(Lines, SplitAtEveryKindOfLineEnd)
{
    const struct
    {
        std::string text;
        Items expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        // A NUL is left out; the lines after it are read.
        {std::string("a\nb\0c\nd", 7), {"a", "bc", "d"}},
        {std::string("\0a", 2), {"a"}},
        {std::string("a\r\0\nb\0", 6), {"a", "b"}},
        {std::string("\0\0", 2), {}},
        // Two-byte characters pass unchanged.
        {"\xD6\xD0\xCE\xC4\r\n\xB4\xCA", {"\xD6\xD0\xCE\xC4", "\xB4\xCA"}},
    };
    // PrintToString escapes NULs and high bytes, so a failing case names its input readably.
    for (const auto &c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.expected) << "text: " << testing::PrintToString(c.text);
    }
    // JoinLines ends every line with CR LF, the last one included, and an empty list joins to
    // empty text; splitting the result gives back {"a", "", "b"}.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines({}), "");
}

// History

TEST(History, MissingFileIsCreatedEmpty)
{
    // LoadHistory clears the list even though it held "stale" and creates an empty history.txt,
    // reporting Created. The second load finds that file and reports Loaded.
    TempFolder dir;
    Items items = {"stale"};
    EXPECT_EQ(LoadHistory(dir.Path, 10, items), HistoryLoad::Created);
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(std::filesystem::is_regular_file(dir.File("history.txt")));
    EXPECT_EQ(std::filesystem::file_size(dir.File("history.txt")), 0u);
    EXPECT_EQ(LoadHistory(dir.Path, 10, items), HistoryLoad::Loaded);
    EXPECT_TRUE(items.empty());
}

// Capacity caps how many lines are taken from the top of the file. Capacity 10 yields Q1 to Q10.
// Zero and negative capacities read nothing but still report Loaded.
TEST(History, KeepsTheFirstCapacityLines)
{
    TempFolder dir;
    std::string text;
    Items all;
    for (int i = 1; i <= 15; ++i) {
        all.push_back("Q" + std::to_string(i));
        text += all.back() + "\n"; // LF only: read the same as CR LF
    }
    WriteBytes(dir.File("history.txt"), text);
    const struct
    {
        int32_t capacity;
        size_t kept;
    } cases[] = {{10, 10}, {15, 15}, {200, 15}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto &c : cases) {
        Items items;
        EXPECT_EQ(LoadHistory(dir.Path, c.capacity, items), HistoryLoad::Loaded);
        // kept is the length of the expected prefix of all; the cast is needed because iterator
        // arithmetic takes a signed difference.
        EXPECT_EQ(items, Items(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.kept))) << c.capacity;
    }
    EXPECT_EQ(ReadBytes(dir.File("history.txt")), text); // loading never rewrites the file
}

// Both kinds of failure report Failed and still empty the list instead of keeping what it held.
TEST(History, UnreadableFileFailsWithAnEmptyList)
{
    TempFolder dir;
    WriteBytes(dir.File("plain"), "");
    Items items = {"stale"};
    // The folder is a regular file: history.txt can be neither read nor created.
    EXPECT_EQ(LoadHistory(dir.File("plain"), 10, items), HistoryLoad::Failed);
    EXPECT_TRUE(items.empty());
    // A folder stands where the file should be.
    std::filesystem::create_directory(dir.File("history.txt"));
    items = {"stale"};
    EXPECT_EQ(LoadHistory(dir.Path, 10, items), HistoryLoad::Failed);
    EXPECT_TRUE(items.empty());
}

// A new query goes to the front. A query equal to any item, compared case-sensitively, returns
// false and moves nothing. When the list is full, the item at index capacity-1 is removed, not the
// last one. For eight items and capacity 5, "5" goes, "N" is inserted at the front, and the length
// stays 8. A capacity of zero or less returns false and changes nothing.
TEST(History, AddingFollowsTheCapacity)
{
    const Items eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
    const struct
    {
        const char *what;
        Items before;
        const char *query;
        int32_t capacity;
        bool added;
        Items after;
    } cases[] = {
        {"full list drops its oldest", {"ABC", "DEF", "GHI"}, "XYZ", 3, true, {"XYZ", "ABC", "DEF"}},
        {"equal item: nothing moves", {"XYZ", "ABC", "DEF"}, "DEF", 3, false, {"XYZ", "ABC", "DEF"}},
        {"case counts", {"abc"}, "ABC", 10, true, {"ABC", "abc"}},
        {"room left", {"A"}, "B", 3, true, {"B", "A"}},
        {"empty list", {}, "A", 1, true, {"A"}},
        {"capacity one", {"A"}, "B", 1, true, {"B"}},
        {"empty query is an item", {"A"}, "", 3, true, {"", "A"}},
        {"longer than capacity keeps its length", eight, "N", 5, true, {"N", "1", "2", "3", "4", "6", "7", "8"}},
        {"capacity 0 keeps no history", {}, "A", 0, false, {}},
        {"negative capacity keeps no history", {"A"}, "B", -4, false, {"A"}},
    };
    for (const auto &c : cases) {
        Items items = c.before;
        EXPECT_EQ(AddToHistory(items, c.query, c.capacity), c.added) << c.what;
        EXPECT_EQ(items, c.after) << c.what;
    }
}

// SaveHistory rewrites the whole file with CR LF line ends even though it was read with LF ones.
// Saving an empty list leaves zero bytes.
TEST(History, SavedListReplacesTheFile)
{
    TempFolder dir;
    WriteBytes(dir.File("history.txt"), "ABC\nDEF\nGHI\n");
    Items items;
    ASSERT_EQ(LoadHistory(dir.Path, 3, items), HistoryLoad::Loaded);
    ASSERT_TRUE(AddToHistory(items, "XYZ", 3));
    ASSERT_TRUE(SaveHistory(dir.Path, items));
    EXPECT_EQ(ReadBytes(dir.File("history.txt")), "XYZ\r\nABC\r\nDEF\r\n");

    ASSERT_TRUE(SaveHistory(dir.Path, {}));
    EXPECT_EQ(ReadBytes(dir.File("history.txt")), "");
}

// A failed save returns false and leaves the directory named history.txt as it was.
TEST(History, FailedSaveLeavesWhatWasThere)
{
    TempFolder dir;
    WriteBytes(dir.File("plain"), "");
    EXPECT_FALSE(SaveHistory(dir.File("plain"), {"A"}));

    std::filesystem::create_directory(dir.File("history.txt"));
    EXPECT_FALSE(SaveHistory(dir.Path, {"A"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("history.txt")));
    // No temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.Path)) {
        ++entries;
    }
    // The two entries are "plain" and the directory history.txt, so nothing else was written into
    // the folder.
    EXPECT_EQ(entries, 2u);
}

// Favourites

TEST(Favourites, AppendedOneLineEach)
{
    // Unlike LoadHistory, LoadFavourites on a missing file creates nothing. AppendFavourite keeps
    // duplicates and empty strings, each as its own CR LF line.
    TempFolder dir;
    EXPECT_TRUE(LoadFavourites(dir.Path).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("ReUse.txt")));

    EXPECT_TRUE(AppendFavourite(dir.Path, "\xD6\xD0\xCE\xC4"));
    EXPECT_TRUE(AppendFavourite(dir.Path, "\xD6\xD0\xCE\xC4"));
    EXPECT_TRUE(AppendFavourite(dir.Path, ""));
    EXPECT_TRUE(AppendFavourite(dir.Path, "END"));
    EXPECT_EQ(ReadBytes(dir.File("ReUse.txt")), "\xD6\xD0\xCE\xC4\r\n\xD6\xD0\xCE\xC4\r\n\r\nEND\r\n");
    EXPECT_EQ(LoadFavourites(dir.Path), (Items{"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4", "", "END"}));
}

// Existing bytes are never rewritten. CR LF is inserted before the new line only when the last
// non-NUL byte is neither CR nor LF. "OLD\0" therefore gets CR LF after its NUL, while "\0" alone,
// having no real line, gets none.
TEST(Favourites, LastLineWithoutLineEndIsEndedFirst)
{
    const struct
    {
        std::string before;
        std::string after;
    } cases[] = {
        {"OLD"s, "OLD\r\nNEW\r\n"s},
        {"OLD\r\n"s, "OLD\r\nNEW\r\n"s},
        {"OLD\n"s, "OLD\nNEW\r\n"s},
        {"OLD\r"s, "OLD\rNEW\r\n"s},
        {""s, "NEW\r\n"s},
        // NULs after the last line count for nothing.
        {"OLD\r\n\0\0"s, "OLD\r\n\0\0NEW\r\n"s},
        {"OLD\0"s, "OLD\0\r\nNEW\r\n"s},
        {"\0"s, "\0NEW\r\n"s},
    };
    for (const auto &c : cases) {
        TempFolder dir;
        WriteBytes(dir.File("ReUse.txt"), c.before);
        EXPECT_TRUE(AppendFavourite(dir.Path, "NEW"));
        EXPECT_EQ(ReadBytes(dir.File("ReUse.txt")), c.after) << testing::PrintToString(c.before);
        // NEW is the last item in every case, so neither trailing NULs nor an inserted line end
        // merge it into the line before.
        EXPECT_EQ(LoadFavourites(dir.Path).back(), "NEW");
    }
}

// A NUL in either file once hid every line after it, and the next save of the history dropped them.
TEST(Favourites, LinesAfterANulAreReadAndKept)
{
    TempFolder dir;
    // The explicit length keeps the embedded NUL and stops after "LATER", cutting the literal's
    // final CR LF. The file therefore ends in an unterminated line, which AppendFavourite has to
    // end before writing NEW.
    const std::string damaged("\xD6\xD0\r\nA\0B\r\nLATER\r\n", 14);
    WriteBytes(dir.File("ReUse.txt"), damaged);
    EXPECT_EQ(LoadFavourites(dir.Path), (Items{"\xD6\xD0", "AB", "LATER"}));
    EXPECT_TRUE(AppendFavourite(dir.Path, "NEW"));
    EXPECT_EQ(LoadFavourites(dir.Path), (Items{"\xD6\xD0", "AB", "LATER", "NEW"}));

    // The history loads from the same bytes. SaveHistory writes "A\0B" back as "AB" and ends LATER
    // with CR LF.
    WriteBytes(dir.File("history.txt"), damaged);
    Items history;
    EXPECT_EQ(LoadHistory(dir.Path, 10, history), HistoryLoad::Loaded);
    EXPECT_EQ(history, (Items{"\xD6\xD0", "AB", "LATER"}));
    ASSERT_TRUE(SaveHistory(dir.Path, history));
    EXPECT_EQ(ReadBytes(dir.File("history.txt")), "\xD6\xD0\r\nAB\r\nLATER\r\n");
}

TEST(Favourites, FileThatCannotBeWrittenFailsSilently)
{
    TempFolder dir;
    WriteBytes(dir.File("plain"), "");
    EXPECT_FALSE(AppendFavourite(dir.File("plain"), "A"));
    std::filesystem::create_directory(dir.File("ReUse.txt"));
    EXPECT_FALSE(AppendFavourite(dir.Path, "A"));
    EXPECT_TRUE(LoadFavourites(dir.Path).empty());
}

} // namespace
} // namespace lexivo
