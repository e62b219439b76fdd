// SPDX-License-Identifier: MIT
// Building the derived indexes before they are needed.
//
// After start-up the window hands the indexer the dictionaries of its shelf; a worker thread at
// the lowest priority goes through them one at a time, reading the headword index and the
// full-text index of each from the cache folder or building and writing it there. It has a
// reader of its own for each dictionary and its own index sets (the shelf is not touched from the
// worker), so what it leaves behind is only files, each stamped with the dictionary files as they
// were when its build began: the shelf reads them as it reads any derived file, and rebuilds one
// whose dictionary changed meanwhile. A build that is stopped leaves no file under the index's
// name (its temporary file is removed, or swept at the next start).
//
// When a search needs an index, the shelf first asks here (Claim): if the worker is building that
// very index the search waits for it, and only for it; otherwise the worker will not build it, as
// the search is about to.
#pragma once

#include "store/catalogue.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lexivo {

/// The kinds of derived index a dictionary has.
enum class DerivedKind : uint8_t
{
    Headwords, // folded headwords and their readings (headwordindex.h)
    FullText,  // the words of the explanations (fulltext.h)
};

/// One index to read or build: a slot's dictionary as the catalogue describes it.
struct IndexJob
{
    int32_t Slot = -1;
    DictionarySlot Dictionary;
    DerivedKind Kind = DerivedKind::Headwords;
};

class BackgroundIndexer
{
public:
    /// done of total steps of the build being waited for.
    using WaitProgress = std::function<void(int64_t done, int64_t total)>;

    BackgroundIndexer() = default;
    ~BackgroundIndexer(); // Stop()
    BackgroundIndexer(const BackgroundIndexer &) = delete;
    BackgroundIndexer &operator=(const BackgroundIndexer &) = delete;

    /// Stops what runs and starts on these jobs of the program folder's dictionaries, in order.
    /// Nothing is claimed any more.
    void Start(std::string programFolder, std::vector<IndexJob> jobs);
    /// Asks the build under way to stop, drops the jobs not begun and waits for the worker to end.
    void Stop();

    /// A search is about to read or build the slot's index of that kind. When the worker is
    /// building it, waits until it is done (progress called every few tenths of a second from
    /// this thread, then once with done == total); the worker will not begin it later. True when
    /// it waited.
    bool Claim(int32_t slot, DerivedKind kind, const WaitProgress &progress = {});

    /// The worker has jobs left or is on one.
    bool Running() const;
    /// Jobs ended so far (read, built or given up), since the last Start.
    int32_t Finished() const;

private:
    struct Stopped
    {
    };
    void Run();
    void RunJob(const IndexJob &job);
    /// The build's progress; raises Stopped when asked to stop.
    void Report(int64_t done, int64_t total);

    std::string m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<IndexJob> m_jobs;
    size_t m_next = 0;
    std::set<std::pair<int32_t, DerivedKind>> m_claimed;
    bool m_stop = false;
    bool m_busy = false; // on a job
    int32_t m_currentSlot = -1;
    DerivedKind m_currentKind = DerivedKind::Headwords;
    int64_t m_done = 0, m_total = 0;
    int32_t m_finished = 0;
    std::thread m_worker;
};

} // namespace lexivo
