// SPDX-License-Identifier: MIT
// Stamps of derived data: what they were built from, and every change that makes them stale; the
// cache folder's leftovers of builds that never ended.
#include "search/derived.h"
#include "search/layoutmemo.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"
#include "testutil.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lexivo {
namespace {

TEST(SourceStamp, RoundTripAndEveryChangeMakesItStale)
{
    test::TempFolder folder;
    const test::DictFiles files = test::WriteDictionary(folder, {{"A", "x"}});
    const DictionaryPaths paths{files.Index, files.Title, files.Content};
    const SourceStamp built = SourceStamp::Of(paths, 3);
    const std::string text = built.Serialise();
    ASSERT_EQ(SourceStamp::Parse(text), built);
    EXPECT_EQ(SourceStamp::Of(paths, 3), built);
    EXPECT_NE(SourceStamp::Of(paths, 4), built); // a new builder rebuilds

    // Damaged stamps are no stamps.
    for (std::string damaged : {std::string(), text.substr(0, text.size() / 2), "X" + text.substr(1),
                                text.substr(0, 20) + "g" + text.substr(21)}) {
        EXPECT_FALSE(SourceStamp::Parse(damaged)) << damaged;
    }

    // Appended to, replaced by rename, rewritten in place with its size and modification time put
    // back (a clock tick later, so that the change time can move), removed: each differs.
    test::WriteBytes(files.Content, std::string("x\0y", 3));
    EXPECT_NE(SourceStamp::Of(paths, 3), built);
    const SourceStamp appended = SourceStamp::Of(paths, 3);
    const std::string other = folder.File("other");
    test::WriteBytes(other, test::ReadBytes(files.Title));
    std::filesystem::rename(other, files.Title);
    EXPECT_NE(SourceStamp::Of(paths, 3), appended);
    const SourceStamp renamed = SourceStamp::Of(paths, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto modified = std::filesystem::last_write_time(files.Title);
    test::WriteBytes(files.Title, std::string(test::ReadBytes(files.Title).size(), 'B'));
    std::filesystem::last_write_time(files.Title, modified);
    const SourceStamp rewritten = SourceStamp::Of(paths, 3);
    EXPECT_EQ(rewritten.Title.Size, renamed.Title.Size);
    EXPECT_EQ(rewritten.Title.ModifiedNs, renamed.Title.ModifiedNs);
    EXPECT_NE(rewritten, renamed);
    std::filesystem::remove(files.Index);
    EXPECT_EQ(SourceStamp::Of(paths, 3).Index.Size, -1);
}

std::vector<int32_t> Hits(DictionaryReader &reader, std::string_view pattern)
{
    std::vector<int32_t> hits;
    for (int32_t e = reader.FindFirst(pattern, kModeNormal); e >= 0; e = reader.FindNext()) {
        hits.push_back(e);
    }
    return hits;
}

// The layout verdict a search keeps in the cache folder holds for the very files it was made from:
// files changed behind the program's back, or a damaged memo, are checked again.
TEST(LayoutMemo, RecalledOnlyForTheFilesItWasMadeFrom)
{
    test::TempFolder folder, cache;
    ::setenv("LEXIVO_CACHE_DIR", cache.Path.c_str(), 1);
    const test::DictFiles files = test::WriteDictionary(folder, {{"AB", "x"}, {"B", "y"}, {"BA", "z"}});
    CachedLayoutMemo memo;
    auto recall = [&]() -> std::optional<bool> {
        const FileDescriptor index = OpenFile(files.Index, O_RDONLY), title = OpenFile(files.Title, O_RDONLY);
        const auto verdict = memo.Recall(files.Index, VersionOf(index.Get()), VersionOf(title.Get()));
        if (verdict && verdict->Consecutive != (verdict->Sorted != nullptr)) {
            ADD_FAILURE() << "consecutive titles are recalled with their sorted headwords, and only they";
        }
        return verdict ? std::optional<bool>(verdict->Consecutive) : std::nullopt;
    };
    EXPECT_FALSE(recall());
    {
        DictionaryReader first(files.Index, files.Title, files.Content, ProcessLayoutMemo());
        EXPECT_EQ(Hits(first, "B"), (std::vector<int32_t>{1, 2}));
    }
    EXPECT_EQ(recall(), std::optional<bool>(true));
    DictionaryReader trusting(files.Index, files.Title, files.Content, ProcessLayoutMemo());
    EXPECT_EQ(Hits(trusting, "B"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(trusting.GetTitle(2), "BA");
    // Cut inside the directory of its sorted headwords, the memo is none.
    const std::string path = DerivedPath(files.Index, "layout", "");
    const std::string whole = test::ReadBytes(path);
    test::WriteBytes(path, whole.substr(0, whole.find("LXSORTED") + 40));
    EXPECT_FALSE(recall());
    test::WriteBytes(path, whole);

    // The index rewritten in place, its size and modification time put back: the headwords are
    // no longer consecutive (the first two records swapped), the verdict is not trusted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto modified = std::filesystem::last_write_time(files.Index);
    const std::string index = test::ReadBytes(files.Index);
    test::WriteBytes(files.Index, index.substr(12, 12) + index.substr(0, 12) + index.substr(24));
    std::filesystem::last_write_time(files.Index, modified);
    EXPECT_FALSE(recall());
    DictionaryReader swapped(files.Index, files.Title, files.Content, ProcessLayoutMemo());
    EXPECT_EQ(Hits(swapped, "B"), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(recall(), std::optional<bool>(false));

    // A damaged memo is no memo.
    const std::string kept = test::ReadBytes(path);
    for (const std::string &damaged :
         {kept.substr(0, kept.size() - 1), kept + "x", std::string(kept).replace(kept.size() - 2, 1, "7"),
          std::string(kept).replace(20, 1, "g")}) {
        test::WriteBytes(path, damaged);
        EXPECT_FALSE(recall()) << damaged;
    }
    ::unsetenv("LEXIVO_CACHE_DIR");
}

// A memo that keeps no sorted headwords (the window's) keeps the verdict alone, and a search
// through it does not write it again; a memo that keeps them adds them at its first search.
TEST(LayoutMemo, VerdictAloneWhereSortedHeadwordsAreNotKept)
{
    test::TempFolder folder, cache;
    ::setenv("LEXIVO_CACHE_DIR", cache.Path.c_str(), 1);
    const test::DictFiles files = test::WriteDictionary(folder, {{"AB", "x"}, {"B", "y"}, {"BA", "z"}});
    const std::string path = DerivedPath(files.Index, "layout", "");
    CachedLayoutMemo verdictOnly;
    verdictOnly.KeepSortedHeadwords(false);
    for (int round = 0; round < 2; ++round) {
        DictionaryReader reader(files.Index, files.Title, files.Content, &verdictOnly);
        EXPECT_EQ(Hits(reader, "B"), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(test::ReadBytes(path).find("LXSORTED"), std::string::npos);
    }
    const auto written = std::filesystem::last_write_time(path);
    CachedLayoutMemo keeping;
    DictionaryReader reader(files.Index, files.Title, files.Content, &keeping);
    EXPECT_EQ(Hits(reader, "B"), (std::vector<int32_t>{1, 2}));
    EXPECT_NE(test::ReadBytes(path).find("LXSORTED"), std::string::npos);
    EXPECT_GE(std::filesystem::last_write_time(path), written);
    ::unsetenv("LEXIVO_CACHE_DIR");
}

TEST(DerivedPath, OneFilePerDictionaryAndKindInTheCacheFolder)
{
    test::TempFolder folder;
    ::setenv("LEXIVO_CACHE_DIR", folder.Path.c_str(), 1);
    const std::string a = DerivedPath("/x/index.cd1", "pinyin", ".idx");
    EXPECT_EQ(a.rfind(folder.Path + "/pinyin-", 0), 0u) << a;
    EXPECT_EQ(a, DerivedPath("/x/./index.cd1", "pinyin", ".idx"));
    EXPECT_NE(a, DerivedPath("/x/index.cd2", "pinyin", ".idx"));
    EXPECT_NE(a, DerivedPath("/x/index.cd1", "fulltext", ".idx"));
    ::unsetenv("LEXIVO_CACHE_DIR");
}

// The cache folder is made for the user alone, and one owned by someone else is never used.
TEST(DerivedFolder, MadePrivateAndUsedOnlyWhenTheUsersOwn)
{
    test::TempFolder folder;
    const std::string made = folder.File("a/b/lexivo/");
    EXPECT_EQ(PrepareDerivedFolder(made), DerivedFolderState::Usable);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(PrepareDerivedFolder(made), DerivedFolderState::Usable); // already there

    test::WriteBytes(folder.File("file"), "x");
    EXPECT_EQ(PrepareDerivedFolder(folder.File("file")), DerivedFolderState::NotMade);
    EXPECT_EQ(PrepareDerivedFolder(folder.File("file/below")), DerivedFolderState::NotMade);

    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    const std::string theirs = folder.File("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0777), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrepareDerivedFolder(theirs), DerivedFolderState::NotOwned);
}

TEST(DerivedFolder, SweepRemovesOnlyWhatEndedBuildsLeft)
{
    test::TempFolder folder;
    // A process that has ended: its pid names no process any more.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string gone = std::to_string(child), alive = std::to_string(::getpid());
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    const struct
    {
        std::string name;
        bool old, kept;
    } files[] = {
        {"fulltext-0123.sqlite", true, true},              // an index
        {"fulltext-0123.sqlite.tmp" + gone, false, false}, // a build whose process is gone
        {"fulltext-0123.sqlite.tmp" + gone + "-journal", false, false},
        {"fulltext-4567.sqlite.tmp" + alive, false, true},            // a build running now
        {".headwords-0123.idx.a1B2c3", true, false},                  // a replacement that never ended
        {".headwords-4567.idx.a1B2c3", false, true},                  // one that may be under way
        {".headwords-0123.ttl.tmp" + gone + ".a1B2c3", false, false}, // one whose writer is gone
        {".headwords-4567.ttl.tmp" + alive + ".a1B2c3", true, true},  // one being written now
        {"notes.tmp", true, true},                                    // not ours
    };
    for (const auto &file : files) {
        test::WriteBytes(folder.File(file.name), "x");
        if (file.old) {
            std::filesystem::last_write_time(folder.File(file.name), old);
        }
    }
    SweepDerivedFolder(folder.Path);
    for (const auto &file : files) {
        EXPECT_EQ(std::filesystem::exists(folder.File(file.name)), file.kept) << file.name;
    }
}

} // namespace
} // namespace lexivo
