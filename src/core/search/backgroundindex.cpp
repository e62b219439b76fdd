// SPDX-License-Identifier: MIT
#include "search/backgroundindex.h"

#include "search/derived.h"
#include "search/fulltext.h"
#include "search/headwordindex.h"
#include "search/shelf.h"

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <unistd.h>

namespace lexivo {

BackgroundIndexer::~BackgroundIndexer()
{
    Stop();
}

void BackgroundIndexer::Start(std::string programFolder, std::vector<IndexJob> jobs)
{
    Stop();
    std::lock_guard lock(m_mutex);
    m_folder = std::move(programFolder);
    m_jobs = std::move(jobs);
    m_next = 0;
    m_claimed.clear();
    m_stop = false;
    m_finished = 0;
    if (!m_jobs.empty()) {
        m_worker = std::thread([this] { Run(); });
    }
}

void BackgroundIndexer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_next = 0;
}

bool BackgroundIndexer::Running() const
{
    std::lock_guard lock(m_mutex);
    return !m_stop && (m_busy || m_next < m_jobs.size());
}

int32_t BackgroundIndexer::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool BackgroundIndexer::Claim(int32_t slot, DerivedKind kind, const WaitProgress &progress)
{
    std::unique_lock lock(m_mutex);
    m_claimed.emplace(slot, kind);
    if (!m_busy || m_currentSlot != slot || m_currentKind != kind) {
        return false;
    }
    int64_t total = 0; // of this build: the next one starts from nothing
    while (m_busy && m_currentSlot == slot && m_currentKind == kind) {
        const int64_t done = m_done;
        total = m_total;
        if (progress) {
            lock.unlock();
            progress(done, total);
            lock.lock();
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (progress) {
        lock.unlock();
        progress(total, total);
    }
    return true;
}

void BackgroundIndexer::Report(int64_t done, int64_t total)
{
    std::lock_guard lock(m_mutex);
    if (m_stop) {
        throw Stopped();
    }
    m_done = done;
    if (total > 0) {
        m_total = total;
    }
}

void BackgroundIndexer::Run()
{
    // The lowest priority for this thread alone (on Linux a thread has a nice value of its own).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    if (PrepareDerivedFolder(DerivedFolder()) != DerivedFolderState::Usable) {
        // Nothing could be kept for later: searches build what they need, in memory, as before.
        std::lock_guard lock(m_mutex);
        m_next = m_jobs.size();
        return;
    }
    for (;;) {
        IndexJob job;
        {
            std::lock_guard lock(m_mutex);
            while (m_next < m_jobs.size() && m_claimed.contains({m_jobs[m_next].Slot, m_jobs[m_next].Kind})) {
                ++m_next;
                ++m_finished;
            }
            if (m_stop || m_next == m_jobs.size()) {
                return;
            }
            job = m_jobs[m_next++];
            m_busy = true;
            m_currentSlot = job.Slot;
            m_currentKind = job.Kind;
            m_done = 0;
            m_total = 0;
        }
        try {
            RunJob(job);
        } catch (const Stopped &) {
        } catch (const std::exception &) {
            // Out of memory, say: the search that needs the index builds it and says so.
        }
#if defined(__GLIBC__)
        // A build's working memory (the reading and frequency tables, the keys it sorts) goes
        // back to the system: the heap does not shrink by itself, and the window would keep it.
        ::malloc_trim(0);
#endif
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            m_currentSlot = -1;
            ++m_finished;
        }
        m_changed.notify_all();
    }
}

void BackgroundIndexer::RunJob(const IndexJob &job)
{
    const std::unique_ptr<DictionaryReader> reader = OpenDictionary(job.Dictionary);
    if (!reader || !reader->IsOpen()) {
        return;
    }
    Report(0, reader->EntryCount());
    if (job.Kind == DerivedKind::Headwords) {
        HeadwordIndexes indexes(m_folder);
        indexes.Get(job.Slot, *reader, [this](int64_t done, int64_t total) { Report(done, total); });
        return;
    }
    FrequencyTableFiles tables(m_folder); // read only when an index is built
    FullTextIndexes indexes(&tables);
    FullTextObserver observer;
    observer.Progress = [this](int64_t done) { Report(done, 0); };
    indexes.SetObserver(std::move(observer));
    indexes.Prepare(job.Slot, *reader);
}

} // namespace lexivo
