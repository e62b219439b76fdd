// SPDX-License-Identifier: MIT
// Folding traditional characters to simplified on stored bytes.
#include "language/fold.h"
#include "store/encoding.h"
#include "store/fileutil.h"
#include "testutil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lexivo {
namespace {

const struct
{
    const char *text, *folded;
} kFoldCases[] = {
    {"漢字", "汉字"},
    {"頭髮", "头发"},
    {"後來", "后来"},
    {"裡面", "里面"},
    {"乾燥", "干燥"},
    {"汉字", "汉字"},
    {"头发", "头发"},
    {"水", "水"},
    {"WATER", "WATER"},
    {"", ""},
    {"學習漢語", "学习汉语"},
    {"a漢b", "a汉b"},
    // Phrases none of whose characters changes alone: only the phrase table folds them.
    {"回覆", "回复"},
    {"沈默", "沉默"},
};

// Every case of kFoldCases, one by one and all at once.
void ExpectFolds(const TraditionalFolder &folder)
{
    std::vector<std::string> stored;
    for (const auto &c : kFoldCases) {
        stored.push_back(FromUtf8(c.text));
        EXPECT_EQ(ToUtf8(folder.Fold(stored.back())), c.folded) << c.text;
    }
    // Many at once give the same answers as one by one.
    const std::vector<std::string_view> views(stored.begin(), stored.end());
    const std::vector<std::string> all = folder.FoldAll(views);
    ASSERT_EQ(all.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(all[i], folder.Fold(stored[i])) << kFoldCases[i].text;
    }
}

TEST(FoldTest, TraditionalBecomesSimplifiedAndSimplifiedStays)
{
    const TraditionalFolder *folder = TraditionalFolder::Shared();
    ASSERT_NE(folder, nullptr) << "OpenCC's t2s tables could not be loaded";
    ExpectFolds(*folder);
}

TEST(FoldTest, BytesThatAreNoTextAndLineFeedsSurvive)
{
    const TraditionalFolder *folder = TraditionalFolder::Shared();
    ASSERT_NE(folder, nullptr);
    // A lead byte without its second byte, beside a traditional character.
    const std::string broken = FromUtf8("漢") + "\x81";
    EXPECT_EQ(folder->Fold(broken), broken);
    const std::string lines = FromUtf8("漢\n字");
    const std::string later = FromUtf8("後來");
    const std::vector<std::string_view> texts{lines, later, broken};
    const std::vector<std::string> folded = folder->FoldAll(texts);
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(ToUtf8(folded[0]), "汉\n字");
    EXPECT_EQ(ToUtf8(folded[1]), "后来");
    EXPECT_EQ(folded[2], broken);
}

// A folder over a copy of OpenCC's t2s configuration and its dictionaries, its tables kept in a
// file beside them, so that a test can change the files behind it.
class KeptTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string data =
            TraditionalFolder::DefaultConfig().substr(0, TraditionalFolder::DefaultConfig().rfind('/'));
        for (const char *name : {"t2s.json", "TSPhrases.ocd2", "TSCharacters.ocd2"}) {
            test::WriteBytes(m_data.File(name), test::ReadBytes(data + "/" + name));
        }
        ASSERT_NE(Open(), nullptr) << "OpenCC's t2s tables could not be loaded";
        m_kept = test::ReadBytes(m_tables);
        ASSERT_FALSE(m_kept.empty());
    }
    std::unique_ptr<TraditionalFolder> Open() const
    {
        return TraditionalFolder::Open(m_data.File("t2s.json"), m_tables);
    }
    FileVersion Version() const
    {
        const FileDescriptor file = OpenFile(m_tables, O_RDONLY);
        return VersionOf(file.Get());
    }

    test::TempFolder m_data;
    const std::string m_tables = m_data.File("t2s-tables");
    std::string m_kept; // the file as the first folder wrote it
};

TEST_F(KeptTablesTest, MatchingFileIsTrustedAndFoldsAsOpenccDoes)
{
    const FileVersion written = Version();
    const std::unique_ptr<TraditionalFolder> folder = Open();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Version(), written) << "a matching file is read, not written again";
    ExpectFolds(*folder);
    const TraditionalFolder &opencc = *TraditionalFolder::Shared();
    for (const char *character : {"國", "乾", "髮", "后", "中"}) {
        EXPECT_EQ(folder->FoldCharacter(character), opencc.FoldCharacter(character)) << character;
    }
    for (const char *folded : {"国", "干", "发", "里"}) {
        EXPECT_EQ(folder->CharacterVariants(folded), opencc.CharacterVariants(folded)) << folded;
    }
}

TEST_F(KeptTablesTest, FileOfOtherVersionsIsWrittenAnew)
{
    for (const char *name : {"t2s.json", "TSPhrases.ocd2", "TSCharacters.ocd2"}) {
        const FileVersion before = Version();
        // A new modification time, the bytes as they were: another version all the same.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_data.File(name).c_str(), times, 0), 0);
        ASSERT_NE(Open(), nullptr);
        EXPECT_NE(Version(), before) << name;
        const std::string rewritten = test::ReadBytes(m_tables);
        EXPECT_NE(rewritten, m_kept) << name;
        const FileVersion written = Version();
        const std::unique_ptr<TraditionalFolder> folder = Open();
        EXPECT_EQ(Version(), written) << name << ": the new file is trusted";
        EXPECT_EQ(ToUtf8(folder->Fold(FromUtf8("國家"))), "国家") << name;
        m_kept = rewritten;
    }
}

TEST_F(KeptTablesTest, CutOrDamagedFileIsWrittenAnew)
{
    const size_t size = m_kept.size();
    const size_t changes = m_kept.find("\n\n") + 2; // where the changes start
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the tag cut", m_kept.substr(0, 10)},
        {"the changes cut", m_kept.substr(0, changes + 100)},
        {"the last byte cut", m_kept.substr(0, size - 1)},
        {"a byte more", m_kept + "x"},
        {"the tag changed", "X" + m_kept.substr(1)},
        {"a version changed", m_kept.substr(0, 40) + "f" + m_kept.substr(41)},
        {"a path changed", m_kept.substr(0, changes - 3) + "x" + m_kept.substr(changes - 2)},
        {"a change changed", m_kept.substr(0, size / 2) + "\x01" + m_kept.substr(size / 2 + 1)},
        {"the checksum changed", m_kept.substr(0, size - 1) + static_cast<char>(m_kept.back() ^ 1)},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.bytes, m_kept) << c.what;
        test::WriteBytes(m_tables, c.bytes);
        const std::unique_ptr<TraditionalFolder> folder = Open();
        ASSERT_NE(folder, nullptr) << c.what;
        EXPECT_EQ(test::ReadBytes(m_tables), m_kept) << c.what;
        EXPECT_EQ(ToUtf8(folder->Fold(FromUtf8("國"))), "国") << c.what;
    }
}

} // namespace
} // namespace lexivo
