// SPDX-License-Identifier: MIT
#include "store/historylist.h"

#include "store/userlists.h"

#include <algorithm>

namespace lexivo {

// Clamps into 0..kMaxHistoryCapacity: 250 gives 200 and -3 gives 0. SetCapacity does not pass
// through here.
int32_t HistoryList::OfferedCapacity(int32_t capacity)
{
    return std::clamp<int32_t>(capacity, 0, kMaxHistoryCapacity);
}

HistoryList::LoadResult HistoryList::Load(const std::string &folder)
{
    std::vector<std::string> items;
    // Reads into a local list, so a failed load leaves nothing half-read: the held items are
    // dropped and the caller gets Failed.
    if (LoadHistory(folder, m_capacity, items) == HistoryLoad::Failed) {
        m_items.clear();
        return LoadResult::Failed;
    }
    m_items = std::move(items);
    return LoadResult::Loaded;
}

bool HistoryList::Add(std::string_view query)
{
    return AddToHistory(m_items, query, m_capacity);
}

bool HistoryList::Save(const std::string &folder) const
{
    return SaveHistory(folder, m_items);
}

} // namespace lexivo
