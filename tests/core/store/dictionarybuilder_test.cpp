// SPDX-License-Identifier: MIT
// The rules every import of another format shares: clean headwords and texts, long explanations
// continued in "（续）" entries, and more than 50000 entries cut into several dictionaries.

#include "store/dictionarybuilder.h"
#include "store/dictionaryreader.h"
#include "store/taggedtext.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lexivo {
namespace {

// Checks the shared import rules, with DictionaryReader reading back the result. CleanHeadword and
// CleanText normalise bytes. FitExplanation cuts a long text into pieces of at most 65535 bytes.
// VolumeStarts chooses where to split entries into dictionaries. DictionaryBuilder applies all of
// these to added entries, then writes tagged text that ImportTaggedText reads into the three
// dictionary files. Every piece after the first begins with kContinuedParagraph, the continuation
// marker closed as a paragraph.
const std::string kContinuedParagraph = std::string(kContinued) + "</P>";

TEST(DictionaryBuilderTest, CleanHeadwordsAndTexts)
{
    struct Case
    {
        std::string name, headword, expected;
    };
    const std::vector<Case> cases = {
        {"ASCII letters upper-cased", "apple pie", "APPLE PIE"},
        {"letters beyond ASCII upper-cased", "K\x81\x30\x8A\x31se \xA6\xC1", "K\x81\x30\x87\x32SE \xA6\xA1"}, // Käse α
        // 0x61 ('a') as the second byte of a GBK character stays: only whole ASCII characters change.
        {"trail byte that looks like a letter", "\x81\x61x", "\x81\x61X"},
        {"blanks and line breaks made one blank", "  to\tbe\r\n or  ", "TO BE OR"},
        {"control bytes dropped", std::string("a\0b\x01\x7F", 5), "AB"},
        {"marker cannot open", "<#BLOCK>x",
         "<\xA3\xA3"
         "BLOCK>X"},
        {"nothing left", " \r\n\t", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanHeadword(c.headword), c.expected);
    }
    // Unlike headwords, texts keep their case, tabs and line breaks; only the escape byte is
    // dropped and the marker is broken the same way.
    EXPECT_EQ(CleanText("a<#NR>b\r\n\tc\x1B"), "a<\xA3\xA3NR>b\r\n\tc");
}

TEST(DictionaryBuilderTest, LongExplanationsAreContinued)
{
    const std::string paragraph(40000, 'p');
    const std::string line(30000, 'l');
    const std::string hanzi = "\xBA\xBA"; // 汉: two bytes that must not be cut apart
    struct Case
    {
        std::string name;
        std::string text;
        std::vector<size_t> sizes; // of each piece without its "（续）</P>"
    };
    std::string chars;
    while (chars.size() < 70000) {
        chars += "a" + hanzi;
    }
    // Paragraphs: 40000+4+40000 passes 65535, so each one is its own piece. Lines: 30000+2+30000 =
    // 60002 fits, and one more line does not, so the pieces are 60002 and 30000.
    const std::vector<Case> cases = {
        {"fits", std::string(65535, 'x'), {65535}},
        {"at paragraph marks", paragraph + "</P>" + paragraph + "</P>" + paragraph, {40000, 40000, 40000}},
        {"at line breaks", line + "\r\n" + line + "\r\n" + line, {60002, 30000}},
        // 21841 times "a汉" and one more "a" fill 65524 bytes: the next 汉 would pass the room.
        {"between characters", chars, {65524, chars.size() - 65524}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pieces = FitExplanation(c.text);
        ASSERT_EQ(pieces.size(), c.sizes.size());
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The limit holds for every piece, the continuation marker included.
            EXPECT_LE(pieces[i].size(), 65535u);
            std::string body = pieces[i];
            if (i > 0) {
                ASSERT_TRUE(body.starts_with(kContinuedParagraph));
                // The marker is stripped so that the sizes and the joined text compare with the
                // source alone.
                body.erase(0, kContinuedParagraph.size());
            }
            EXPECT_EQ(body.size(), c.sizes[i]);
            // A cut at a paragraph drops its four-byte "</P>" and a cut at a line break drops its
            // "\r\n". The check below adds these back, per cut, to reach the source length.
            joined += body;
        }
        // Nothing lost but the separators at the cuts.
        EXPECT_EQ(joined.size() + (c.name == "fits" || c.name == "between characters"
                                       ? 0
                                       : (pieces.size() - 1) * (c.name == "at line breaks" ? 2 : 4)),
                  c.text.size());
    }
}

TEST(DictionaryBuilderTest, VolumesAreFewBalancedAndKeepGroups)
{
    struct Case
    {
        std::string name;
        std::vector<bool> groupStarts;
        size_t max;
        std::vector<size_t> starts;
    };
    // Every entry starts a group unless marked otherwise.
    std::vector<bool> withContinuation(10, true);
    withContinuation[5] = false; // entry 5 continues entry 4
    // Volumes are balanced: 50001 entries split into 25001 and 25000, and 121284 into three
    // volumes of 40428. With continuations, the even cut at 5 falls inside a group and moves back
    // to 4, which leaves 4 and 6 entries, still within the maximum. With no group start anywhere
    // near, the first volume takes the full 4.
    const std::vector<Case> cases = {
        {"none", {}, 50000, {}},
        {"one dictionary up to the limit", std::vector<bool>(50000, true), 50000, {0}},
        {"one past the limit: two halves", std::vector<bool>(50001, true), 50000, {0, 25001}},
        {"CC-CEDICT's size: three", std::vector<bool>(121284, true), 50000, {0, 40428, 80856}},
        {"a continuation stays with its entry", withContinuation, 6, {0, 4}},
        {"no group start anywhere near: filled in turn", {true, false, false, false, false, false}, 4, {0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeStarts(c.groupStarts, c.max), c.starts);
    }
}

TEST(DictionaryBuilderTest, TaggedTextImportsAsTheEntriesGiven)
{
    DictionaryBuilder builder;
    builder.Add("apple", "a fruit\r\n");
    builder.Add(" \r\n", "no headword");
    builder.Add("<#HZ>x", "text with <#BLOCK> inside");
    builder.Add("long", std::string(70000, 'y'));
    // The blank headword cleans to nothing, so its entry is counted here and not kept. "long" adds
    // a second entry for its continuation, so four entries remain.
    EXPECT_EQ(builder.NoHeadword(), 1);
    EXPECT_EQ(builder.LongExplanations(), 1);
    EXPECT_EQ(builder.Continuations(), 1);
    ASSERT_EQ(builder.Entries().size(), 4u);
    // With a maximum of 3, the even cut at 2 lands where the first piece of "LONG" begins, so both
    // of its pieces stay together in the second volume.
    const auto volumes = builder.Volumes(3);
    ASSERT_EQ(volumes.size(), 2u); // the continuation of "LONG" stays in the second
    EXPECT_EQ(volumes[0].End, 2u);

    test::TempFolder folder;
    test::WriteBytes(folder.File("source.txt"), builder.TaggedText(0, 4));
    const DictionaryPaths paths{folder.File("i"), folder.File("t"), folder.File("n")};
    for (const std::string &path : {paths.IndexPath, paths.TitlePath, paths.ContentPath}) {
        test::WriteBytes(path, "");
    }
    const ImportResult result = ImportTaggedText(folder.File("source.txt"), paths, {}, TextEncoding::Gb18030);
    EXPECT_EQ(result.Added, 4);
    EXPECT_EQ(result.TooLong, 0);
    EXPECT_TRUE(result.LeftOver.empty());
    DictionaryReader reader(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    ASSERT_EQ(reader.EntryCount(), 4);
    EXPECT_EQ(reader.GetTitle(0), "APPLE");
    EXPECT_EQ(reader.GetContent(0), "a fruit");
    EXPECT_EQ(reader.GetTitle(1), "<\xA3\xA3HZ>X");
    EXPECT_EQ(reader.GetContent(1), "text with <\xA3\xA3"
                                    "BLOCK> inside");
    EXPECT_EQ(reader.GetTitle(3), "LONG");
    // Entry 3 is the continuation, under the same headword. The reader shows the "</P>" after the
    // marker as a blank line.
    EXPECT_TRUE(reader.GetContent(3).starts_with(std::string(kContinued) + "\r\n\r\n"));
}

TEST(DictionaryBuilderTest, CountsLongExplanationsApartFromTheEntriesContinuingThem)
{
    DictionaryBuilder builder;
    builder.Add("longer", std::string(140000, 'z')); // three pieces
    builder.Add("long", std::string(70000, 'y'));    // two
    // Explanations are counted once per source entry (2), while continuations count the added
    // pieces (2+1 = 3). That gives 2 + 3 = 5 entries in all.
    EXPECT_EQ(builder.LongExplanations(), 2);
    EXPECT_EQ(builder.Continuations(), 3);
    EXPECT_EQ(builder.Entries().size(), 5u);
}

TEST(DictionaryBuilderTest, VolumeNames)
{
    // A lone volume keeps the plain name; otherwise the volume's number is added in parentheses.
    EXPECT_EQ(VolumeName("CC-CEDICT", 1, 1), "CC-CEDICT");
    EXPECT_EQ(VolumeName("CC-CEDICT", 2, 3), "CC-CEDICT (2)");
}

} // namespace
} // namespace lexivo
