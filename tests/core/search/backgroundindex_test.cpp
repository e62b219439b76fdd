// SPDX-License-Identifier: MIT
// Indexes built in the background: what the worker leaves is what a search would have built (so
// the search builds nothing), a search waits only for the build it needs, and a stopped build
// leaves nothing half made.
#include "readingfixture.h"
#include "search/backgroundindex.h"
#include "search/derived.h"
#include "search/shelf.h"
#include "store/gbtext.h"
#include "testutil.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace lexivo {
namespace {

using test::WriteBytes;

class BackgroundIndexTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteBytes(m_folder.File("readings.tbl"), test::ReadingTableBytes(test::SmallReadings())); }

    void AddDictionary(const std::string &name, int32_t entries)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int32_t i = 0; i < entries; ++i) {
            rows.emplace_back(FromUtf8("水" + std::to_string(100000 + i)),
                              FromUtf8("water 水 number ") + std::to_string(i));
        }
        test::WriteDictionary(m_folder, rows, name);
        test::WriteDescriptor(m_folder, name);
    }

    /// A shelf over the folder that counts the index builds its searches run.
    std::unique_ptr<DictionaryShelf> Shelf()
    {
        auto shelf = std::make_unique<DictionaryShelf>(m_folder.Path);
        shelf->Load();
        shelf->SetIndexProgress([this](int32_t, int64_t done, int64_t) { m_builds += done == 0 ? 1 : 0; });
        FullTextObserver observer;
        observer.Started = [this](int32_t, int64_t) { ++m_builds; };
        shelf->SetFullTextObserver(std::move(observer));
        return shelf;
    }

    static SearchOutcome Find(DictionaryShelf &shelf, std::string_view utf8, SearchMode mode)
    {
        SearchRequest request;
        request.Query = FoldCase(FromUtf8(utf8));
        request.Mode = mode;
        request.Fold = true;
        return shelf.Search(request);
    }

    static void WaitUntilDone(const BackgroundIndexer &indexer)
    {
        for (int i = 0; i < 3000 && indexer.Running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(indexer.Running());
    }

    std::string HeadwordFile(const std::string &name) const
    {
        return DerivedPath(m_folder.File(name + ".idx"), "headwords", ".idx");
    }

    bool LeftoversInCache() const
    {
        for (const auto &entry : std::filesystem::directory_iterator(m_cache.Path())) {
            if (entry.path().filename().string().find(".tmp") != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::TempFolder m_folder;
    test::CacheFolder m_cache;
    int m_builds = 0;
};

TEST_F(BackgroundIndexTest, WhatTheWorkerBuildsIsWhatSearchesUse)
{
    AddDictionary("a", 300);
    AddDictionary("b", 200);
    auto shelf = Shelf();
    const std::vector<IndexJob> jobs = shelf->IndexJobs();
    ASSERT_EQ(jobs.size(), 4u); // two dictionaries, two kinds each
    BackgroundIndexer indexer;
    indexer.Start(m_folder.Path, jobs);
    WaitUntilDone(indexer);
    EXPECT_EQ(indexer.Finished(), 4);

    for (const auto &[query, mode, hits] :
         {std::tuple{"shui", SearchMode::Pinyin, 500u}, std::tuple{"水", SearchMode::Normal, 500u},
          std::tuple{"water", SearchMode::FullText, 500u}}) {
        const SearchOutcome outcome = Find(*shelf, query, mode);
        EXPECT_EQ(outcome.status, SearchOutcome::Status::Done) << query;
        EXPECT_EQ(outcome.Hits.size(), hits) << query;
    }
    EXPECT_EQ(m_builds, 0); // every index was read, none built while searching

    // Started again over indexes that are there: nothing is built, the files stay as they were.
    const auto written = std::filesystem::last_write_time(HeadwordFile("a"));
    indexer.Start(m_folder.Path, shelf->IndexJobs());
    WaitUntilDone(indexer);
    EXPECT_EQ(std::filesystem::last_write_time(HeadwordFile("a")), written);
}

TEST_F(BackgroundIndexTest, ASearchWaitsForTheBuildItNeedsOrTheWorkerLeavesItAlone)
{
    AddDictionary("a", 40000);
    auto shelf = Shelf();
    BackgroundIndexer indexer;
    shelf->SetIndexGate([&](int32_t slot, DerivedKind kind) { indexer.Claim(slot, kind); });
    indexer.Start(m_folder.Path, shelf->IndexJobs());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool builtBefore = std::filesystem::exists(HeadwordFile("a")); // on a fast machine it may be done
    int64_t lastDone = -1;
    bool counted = true;
    const bool waited = indexer.Claim(0, DerivedKind::Headwords, [&](int64_t done, int64_t total) {
        counted = counted && done >= lastDone && done <= total;
        lastDone = done;
    });
    // Either the worker was building it (or had built it) and it is there now, or it will never
    // build it.
    EXPECT_TRUE(counted);
    EXPECT_EQ(std::filesystem::exists(HeadwordFile("a")), waited || builtBefore);
    WaitUntilDone(indexer);
    EXPECT_EQ(std::filesystem::exists(HeadwordFile("a")), waited || builtBefore);

    // The search through the gate builds what nobody built, and finds.
    EXPECT_EQ(Find(*shelf, "shui", SearchMode::Pinyin).Hits.size(), static_cast<size_t>(kMaxHits));
    EXPECT_EQ(m_builds, waited || builtBefore ? 0 : 1);
}

TEST_F(BackgroundIndexTest, AStoppedBuildLeavesNothingHalfMade)
{
    AddDictionary("a", 40000);
    auto shelf = Shelf();
    for (const int delay : {0, 5, 30, 120}) {
        std::filesystem::remove_all(m_cache.Path());
        BackgroundIndexer indexer;
        indexer.Start(m_folder.Path, shelf->IndexJobs());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        indexer.Stop();
        EXPECT_FALSE(indexer.Running());
        if (std::filesystem::exists(m_cache.Path())) {
            EXPECT_FALSE(LeftoversInCache()) << delay;
        }
    }
    // Whatever was left, the searches find the same, building what is missing.
    shelf = Shelf();
    EXPECT_EQ(Find(*shelf, "shui", SearchMode::Pinyin).Hits.size(), static_cast<size_t>(kMaxHits));
    EXPECT_EQ(Find(*shelf, "water", SearchMode::FullText).Hits.size(), static_cast<size_t>(kMaxHits));
}

} // namespace
} // namespace lexivo
