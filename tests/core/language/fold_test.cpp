// SPDX-License-Identifier: MIT
// Folding traditional characters to simplified on stored bytes.
#include "language/fold.h"
#include "store/encoding.h"

#include <gtest/gtest.h>

namespace lexivo {
namespace {

TEST(FoldTest, TraditionalBecomesSimplifiedAndSimplifiedStays)
{
    const TraditionalFolder *folder = TraditionalFolder::Shared();
    ASSERT_NE(folder, nullptr) << "OpenCC's t2s tables could not be loaded";
    const struct
    {
        const char *text, *folded;
    } cases[] = {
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
    std::vector<std::string> stored;
    for (const auto &c : cases) {
        stored.push_back(FromUtf8(c.text));
        EXPECT_EQ(ToUtf8(folder->Fold(stored.back())), c.folded) << c.text;
    }
    // Many at once give the same answers as one by one.
    const std::vector<std::string_view> views(stored.begin(), stored.end());
    const std::vector<std::string> all = folder->FoldAll(views);
    ASSERT_EQ(all.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(all[i], folder->Fold(stored[i])) << cases[i].text;
    }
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

} // namespace
} // namespace lexivo
