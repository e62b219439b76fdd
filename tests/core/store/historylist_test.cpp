// SPDX-License-Identifier: MIT
// The search history's capacity rules as the window applies them.
#include "store/historylist.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace lexivo {
namespace {

using Items = std::vector<std::string>;

// Cases run from below zero to far past the upper end: -5 comes back as 0 and both 201 and
// INT32_MAX as 200, while values inside 0 to 200 pass unchanged.
TEST(HistoryList, OfferedCapacityStaysWithinWhatTheDialogOffers)
{
    const struct
    {
        int32_t stored;
        int32_t offered;
    } cases[] = {{-5, 0}, {0, 0}, {10, 10}, {200, 200}, {201, 200}, {INT32_MAX, 200}};
    for (const auto &c : cases) {
        EXPECT_EQ(HistoryList::OfferedCapacity(c.stored), c.offered) << c.stored;
    }
}

// A new query goes to the front, and once the list holds capacity items the one at index capacity
// minus one is dropped: with capacity 2, A B C D loses B and becomes E A C D, so the length stays
// four.
TEST(HistoryList, AddKeepsCapacityAndLengthOfALongerList)
{
    const struct
    {
        const char *name;
        int32_t capacity;
        Items before;
        const char *query;
        bool added;
        Items after;
    } cases[] = {
        {"room left", 3, {"A"}, "B", true, {"B", "A"}},
        {"full list drops its last", 3, {"A", "B", "C"}, "D", true, {"D", "A", "B"}},
        {"already there: nothing moves", 3, {"A", "B"}, "B", false, {"A", "B"}},
        {"longer list keeps its length", 2, {"A", "B", "C", "D"}, "E", true, {"E", "A", "C", "D"}},
        {"capacity 0 keeps none", 0, {"A"}, "B", false, {"A"}},
    };
    for (const auto &c : cases) {
        HistoryList history;
        history.SetCapacity(c.capacity);
        history.SetItems(c.before);
        EXPECT_EQ(history.Add(c.query), c.added) << c.name;
        EXPECT_EQ(history.Items(), c.after) << c.name;
    }
}

TEST(HistoryList, LoadKeepsCapacityLinesAndSaveWritesEveryItem)
{
    test::TempFolder folder;
    test::WriteBytes(folder.File("history.txt"), "A\r\nB\r\nC\r\n");
    HistoryList history;
    history.SetCapacity(2);
    // Only the first two of the file's three lines are kept, matching the capacity.
    ASSERT_EQ(history.Load(folder.Folder()), HistoryList::LoadResult::Loaded);
    EXPECT_EQ(history.Items(), (Items{"A", "B"}));
    EXPECT_EQ(test::ReadBytes(folder.File("history.txt")), "A\r\nB\r\nC\r\n"); // not rewritten

    // Save ignores the capacity: all three items are written, each ending in CR LF.
    history.SetItems({"X", "Y", "Z"});
    ASSERT_TRUE(history.Save(folder.Folder()));
    EXPECT_EQ(test::ReadBytes(folder.File("history.txt")), "X\r\nY\r\nZ\r\n");
}

} // namespace
} // namespace lexivo
