// SPDX-License-Identifier: MIT
// Full-text search: the entries whose explanation holds the query, from an index of every
// dictionary's explanations (the words of fulltextquery.h, in a file of fulltextfile.h).
//
// The index is derived data (derived.h): one file per dictionary in the user's cache folder,
// "fulltext-<hash>.idx", recording the stamp of the files it was built from and the number of
// entries. It is built at first need (or when asked, e.g. after an import) and written through a
// temporary file renamed into place, with progress shown through FullTextObserver. An index whose
// stamp differs, that fails a check or that names an entry the dictionary does not have is built
// again, and so is one whose file was changed since it was opened; one that cannot be written is
// kept in memory for the life of the process (and the observer is told so); when even that fails
// the dictionary is read entry by entry. The headword search modes never use any of it.
//
// Order of the hits, across all the dictionaries searched: entries with a sense that is exactly
// the query, then entries with a sense beginning with it, then the rest; within each, the common
// word first (frequency.h: the index stores each headword's weight as an order code, and records
// the tables it came from: other tables, another index), then shorter headwords (in characters),
// then slot, then entry order. With a limit, the first hits in that order are listed. The index
// also holds each entry's headword: the hits a search lists from it are shown without reading the
// dictionary's title file (Listed).
#pragma once

#include "search/frequency.h"
#include "search/fulltextquery.h"
#include "search/hit.h"
#include "store/catalogue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo {

class DictionaryReader;

/// Version of the index's layout and words: an index built by another version is built again.
inline constexpr uint32_t kFullTextBuilderVersion = 3;
/// Most characters of a full-text query that are looked for: the work of a query grows faster than
/// its length, so a longer one is cut here (with a notice) to keep every search short.
inline constexpr size_t kMaxFullTextQueryChars = 256;

/// What the building of an index tells whoever shows it. All members may be empty.
struct FullTextObserver
{
    std::function<void(int32_t slot, int64_t entries)> Started; // building the index of a slot
    std::function<void(int64_t done)> Progress;                 // entries indexed so far
    std::function<void()> Finished;                             // that index is done
    std::function<void(const std::string &message)> Notice;     // msg::FullTextInMemory, …
    std::function<void(int32_t slot)> BeforeOpen;               // the slot's index file is about to be opened or built
};

/// What a full-text search found: its hits in the order above, up to the limit.
struct FullTextHits
{
    std::vector<Hit> Hits;
    bool Stopped = false; // the callback stopped the search; Hits holds what was found before
};

/// The full-text indexes of one shelf's slots, opened (or built) on first use.
class FullTextIndexes
{
public:
    /// The order of the common word comes from tables (not owned; nullptr: no such order).
    explicit FullTextIndexes(FrequencyTableFiles *tables = nullptr);
    ~FullTextIndexes();
    FullTextIndexes(const FullTextIndexes &) = delete;
    FullTextIndexes &operator=(const FullTextIndexes &) = delete;

    void SetObserver(FullTextObserver observer) { m_observer = std::move(observer); }

    /// Makes the slot's index ready for the dictionary as it is now: opens it, or builds it when
    /// missing, stale or damaged. False when the dictionary will be read entry by entry instead.
    bool Prepare(int32_t slot, DictionaryReader &reader);

    /// Searches the given slots, their readers looked up through readerOf, for a query of stored
    /// bytes (folded: traditional and simplified as one), up to limit hits (0: no limit).
    FullTextHits Search(std::string_view storedQuery, bool fold, int64_t limit, const std::vector<int32_t> &slots,
                        const ReaderLookup &readerOf, const BeforeDictionary &beforeEach);

    /// The path of a dictionary's index file.
    static std::string IndexFile(const std::string &dictionaryIndexPath);

    /// The headword of an entry the slot's last search listed from its index, for the reader it
    /// searched; nullopt when none is kept (valid until the slot is searched again or forgotten).
    std::optional<std::string_view> Listed(int32_t slot, const DictionaryReader *reader, int32_t entry) const;
    /// Forgets the headwords kept for a slot (-1: for all): its reader is replaced.
    void ForgetListed(int32_t slot);

private:
    struct SlotIndex;
    /// One search; the slots whose index SQLite found damaged are added to failed (and the
    /// search ends there) unless it is the last attempt, when their dictionaries are read instead.
    FullTextHits SearchOnce(const FullTextQuery &query, size_t limit, const std::vector<int32_t> &slots,
                            const ReaderLookup &readerOf, const BeforeDictionary &beforeEach, uint64_t tablesStamp,
                            bool lastAttempt, std::vector<int32_t> &failed);
    bool Prepare(int32_t slot, DictionaryReader &reader, uint64_t tablesStamp);
    const WeightCodes &Codes();
    uint64_t TablesStamp() const;
    /// Reads every entry: the index rows of each group, ascending.
    void Scan(const DictionaryReader &reader, const FullTextQuery &query, std::array<std::vector<int64_t>, 3> &groups);
    /// Forgets a slot's index and removes its file.
    void Drop(int32_t slot);
    TextSplitter &Splitter();

    FullTextObserver m_observer;
    FrequencyTableFiles *m_tables;
    std::array<std::unique_ptr<SlotIndex>, kMaxSlots> m_slots;
    std::unique_ptr<TextSplitter> m_splitter;
};

/// Traditional and simplified as one for the full-text words, by OpenCC's t2s characters;
/// nullptr when OpenCC's tables cannot be loaded (the search then matches characters as written).
const HanFolding *SharedHanFolding();

/// The ranges to highlight in an entry's text as shown: where the parts of the query (stored
/// bytes, as SearchRequest::Query; folded when fold, as SearchRequest::Fold) occur in shownUtf8,
/// in UTF-8 bytes. Utf16Ranges turns them into a Qt text document's positions.
std::vector<TextRange> FullTextHighlights(std::string_view storedQuery, std::string_view shownUtf8, bool fold);

} // namespace lexivo
