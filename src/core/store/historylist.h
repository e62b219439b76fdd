// SPDX-License-Identifier: MIT
// The search history as the window keeps it: the queries of past searches, newest first, as
// stored bytes, with the capacity the user chose. It lives in "history.txt" in the program folder
// (userlists.h reads and writes the file); this class holds the capacity rules.
//
// The capacity limits what a search adds and what start-up reads; a list that became longer than
// the capacity (the options dialog may store more rows) keeps its length when a search adds to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

/// The largest capacity the options dialog offers.
inline constexpr int32_t kMaxHistoryCapacity = 200;

class HistoryList
{
public:
    /// A capacity brought into 0..kMaxHistoryCapacity, as the options dialog offers it.
    static int32_t OfferedCapacity(int32_t capacity);

    int32_t Capacity() const { return m_capacity; }
    /// The stored capacity is used as it is, even outside what the dialog offers.
    void SetCapacity(int32_t capacity) { m_capacity = capacity; }

    const std::vector<std::string> &Items() const { return m_items; }
    /// The items as given, whatever their number.
    void SetItems(std::vector<std::string> items) { m_items = std::move(items); }

    enum class LoadResult
    {
        Loaded,
        Failed // the file could neither be read nor created: the list is empty
    };
    /// Reads the folder's history file, keeping the first Capacity() lines (creating an empty
    /// file when there is none). The file itself is not rewritten.
    LoadResult Load(const std::string &folder);

    /// Puts a query at the top. False (nothing changes) when it is already in the list or the
    /// capacity is 0 or less. At or over capacity the item at position Capacity() (counted from 1)
    /// goes first.
    bool Add(std::string_view query);

    /// Writes the list to the folder's history file; false when it cannot be written (the list is
    /// kept in memory all the same).
    bool Save(const std::string &folder) const;

private:
    std::vector<std::string> m_items;
    int32_t m_capacity = 10;
};

} // namespace lexivo
