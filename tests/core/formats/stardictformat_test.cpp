// SPDX-License-Identifier: MIT
// StarDict dictionaries built here byte by byte (and, where Debian's stardict-tools is installed,
// by its tabfile): the kinds of data, synonyms, 64-bit offsets, dictzip, and damaged files.

#include "formats/stardictformat.h"
#include "gzipfixture.h"
#include "store/encoding.h"
#include "testutil.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace lexivo {
namespace {

using test::BigEndian;
using test::MakeStarDict;

// Pairs the report with the entries turned to UTF-8, so that cases compare plain strings instead
// of stored bytes.
struct Read
{
    SourceReport Report;
    std::vector<std::pair<std::string, std::string>> Entries; // UTF-8
};

// Reads the in-memory files into a fresh builder and converts each entry's headword and
// explanation with ToUtf8, keeping the builder's order; a report that is not Ok still comes back
// with whatever the builder gathered.
Read ReadFiles(const StarDictFiles &files)
{
    Read read;
    DictionaryBuilder builder;
    read.Report = ReadStarDict(files, builder);
    for (const auto &entry : builder.Entries()) {
        read.Entries.emplace_back(ToUtf8(entry.Headword), ToUtf8(entry.Explanation));
    }
    return read;
}

TEST(StarDictFormatTest, KindsOfData)
{
    struct Case
    {
        std::string name;
        std::string types;
        std::string data;
        std::string explanation;
    };
    // A sound field: type byte W, then its size as four big-endian bytes (3), then exactly those
    // three bytes of data.
    const std::string sound = "W" + BigEndian(3, 4) + "RIF";
    // The expected texts show what the reader does to each kind: line feeds become "\r\n", a
    // phonetic field is wrapped in brackets, entities are decoded, and XDXF tags are dropped but
    // their text is kept.
    const std::vector<Case> cases = {
        {"plain text", "m", "a fruit\nred", "a fruit\r\nred"},
        {"phonetic then text", "tm", std::string("ˈæpl") + '\0' + "a fruit", "[ˈæpl]\r\na fruit"},
        {"HTML", "h", "<b>apple</b><br>a <i>fruit</i> &amp; tree<p>x</p>", "apple\r\na fruit & tree</P>x"},
        {"Pango", "g", "<span foreground=\"blue\">n.</span> &#x82F9;&#26524;", "n. 苹果"},
        {"XDXF", "x", "<k>apple</k>\n<tr>ˈæpl</tr> <kref>pear</kref>", "apple\r\nˈæpl pear"},
        {"GBK locale text", "l", "\xC6\xBB\xB9\xFB", "苹果"},
        {"a sound between texts", "mWm", std::string("one\0", 4) + BigEndian(3, 4) + "RIFtwo", "one\r\ntwo"},
        {"no sametypesequence", "", std::string("mone\0", 5) + sound + "ttwo", "one\r\n[two]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadFiles(MakeStarDict({{"apple", c.data}}, c.types));
        ASSERT_TRUE(read.Report.Ok) << read.Report.Problem;
        ASSERT_EQ(read.Entries.size(), 1u);
        // The headword comes back upper-cased, so "apple" is expected as "APPLE".
        EXPECT_EQ(read.Entries[0], std::make_pair(std::string("APPLE"), c.explanation));
    }
    // With an empty sametypesequence each field carries its own type byte, here m ("one") and then
    // a W sound.
    const Read withSound = ReadFiles(MakeStarDict({{"a", std::string("mone\0", 5) + sound}}, ""));
    // The sound cannot be shown, so it is counted in a note rather than silently dropped.
    EXPECT_EQ(withSound.Report.Notes, std::vector<std::string>{"1项声音（类型W）无法显示，没有导入"});
}

TEST(StarDictFormatTest, SynonymsAndWideOffsets)
{
    StarDictFiles files = MakeStarDict({{"colour", "hue"}, {"grey", "ash"}}, "m", true);
    // Each .syn record is a NUL-ended word and a 4-byte big-endian index into the .idx: "color"
    // points to 0 (colour), "gray" to 1 (grey), and "bad" to 7, past the two entries, so it cannot
    // be read.
    files.Syn = std::string("color\0", 6) + BigEndian(0, 4) + std::string("gray\0", 5) + BigEndian(1, 4) +
                std::string("bad\0", 4) + BigEndian(7, 4);
    const Read read = ReadFiles(files);
    ASSERT_TRUE(read.Report.Ok);
    EXPECT_EQ(read.Report.Name, "Test Book");
    // Synonyms become entries after the originals, each taking its target's explanation.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COLOUR", "hue"}, {"GREY", "ash"}, {"COLOR", "hue"}, {"GRAY", "ash"}};
    EXPECT_EQ(read.Entries, expected);
    // The unreadable synonym is noted first, then the two that became entries.
    EXPECT_EQ(read.Report.Notes,
              (std::vector<std::string>{"1条同义词（.syn）无法读取，没有导入", "2条同义词（.syn）成为词条"}));
}

TEST(StarDictFormatTest, DamagedFilesAreToldNotHidden)
{
    struct Case
    {
        std::string name;
        StarDictFiles files;
        size_t entries;
        std::string note; // "" when not Ok
    };
    StarDictFiles pastEnd = MakeStarDict({{"a", "one"}, {"b", "two"}}, "m");
    pastEnd.Dict.resize(4); // the second entry's data is gone
    StarDictFiles cutIdx = MakeStarDict({{"a", "one"}, {"b", "two"}}, "m");
    // Cutting three bytes breaks the last .idx record, so only the first entry can be read; it is
    // counted with the same note as data past the end.
    cutIdx.Idx.resize(cutIdx.Idx.size() - 3);
    // "x" lacks the NUL that ends its first field.
    StarDictFiles badFields = MakeStarDict({{"a", std::string("one\0two", 7)}, {"b", "x"}}, "mm");
    StarDictFiles badMagic = MakeStarDict({{"a", "one"}}, "m");
    // An .ifo whose first line is not the one the reader expects fails the whole read with a
    // Problem.
    badMagic.Ifo = "StarDict ifo\n";
    StarDictFiles noIdx = MakeStarDict({{"a", "one"}}, "m");
    noIdx.Idx.clear();
    StarDictFiles hugeSize = MakeStarDict({{"a", "one"}}, "m");
    // Offset and size are both 0xFFFFFFFF, so their sum does not fit in 32 bits; the case expects
    // the entry to be counted as unreadable, which leaves none.
    hugeSize.Idx = std::string("a\0", 2) + BigEndian(0xFFFFFFFF, 4) + BigEndian(0xFFFFFFFF, 4);
    const std::vector<Case> cases = {
        {"data past the end of .dict", pastEnd, 1, "1条词条的数据超出.dict文件或无法读取，没有导入"},
        {".idx cut short", cutIdx, 1, "1条词条的数据超出.dict文件或无法读取，没有导入"},
        {"fields that cannot be cut", badFields, 1, "1条词条的数据超出.dict文件或无法读取，没有导入"},
        {"offset and size at their largest", hugeSize, 0, "1条词条的数据超出.dict文件或无法读取，没有导入"},
        {"not an .ifo", badMagic, 0, ""},
        {"empty .idx", noIdx, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadFiles(c.files);
        // An empty note marks a case that must fail; the others must succeed and name their
        // trouble in the first note.
        EXPECT_EQ(read.Report.Ok, !c.note.empty());
        EXPECT_EQ(read.Entries.size(), c.entries);
        if (!c.note.empty()) {
            ASSERT_FALSE(read.Report.Notes.empty());
            EXPECT_EQ(read.Report.Notes[0], c.note);
        } else {
            EXPECT_FALSE(read.Report.Problem.empty());
        }
    }
}

TEST(StarDictFormatTest, DictzipAndGzipFilesOnDisk)
{
    test::TempFolder folder;
    const StarDictFiles files = MakeStarDict({{"one", "1"}, {"two", "2"}}, "m");
    test::WriteBytes(folder.File("d.ifo"), files.Ifo);
    test::WriteBytes(folder.File("d.idx.gz"), test::Gzip(files.Idx));
    test::WriteBytes(folder.File("d.dict.dz"), test::Gzip(files.Dict));
    DictionaryBuilder builder;
    // Only d.idx.gz and d.dict.dz sit beside the .ifo, so the reader has to find and inflate the
    // packed files itself.
    SourceReport report = ReadStarDictFiles(folder.File("d.ifo"), builder);
    ASSERT_TRUE(report.Ok) << report.Problem;
    EXPECT_EQ(builder.Entries().size(), 2u);

    // A .dict.dz cut short is refused whole, not read in part.
    const std::string packed = test::Gzip(std::string(5000, 'x'));
    // Half of a gzip stream: the case expects the whole read to be refused, with nothing gathered.
    test::WriteBytes(folder.File("d.dict.dz"), packed.substr(0, packed.size() / 2));
    DictionaryBuilder again;
    report = ReadStarDictFiles(folder.File("d.ifo"), again);
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Problem, "d.dict.dz不是完整的gzip文件，或解压后超过1GiB");
    EXPECT_TRUE(again.Entries().empty());
}

TEST(StarDictFormatTest, MarkupAsPlainText)
{
    // br becomes a line feed, a closing div becomes "</P>", unknown entities are kept, &#0; and
    // code points past U+10FFFF become U+FFFD, comments go, a lone "<" stays, CDATA is kept as it
    // stands, and script and style bodies are dropped whatever their case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<br/>b<br />c", "a\nb\nc"},
        {"<div>one</div><div>two</div>", "one</P>two"},
        {"x &lt;#BLOCK&gt; &unknown; &#0; &#x110000;", "x <#BLOCK> &unknown; \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"a <!-- note --> b", "a  b"},
        {"1 < 2", "1 < 2"},
        {"<![CDATA[x]]>", "x"},
        {"a<![CDATA[<b>&amp;</b>]]>b", "a<b>&amp;</b>b"},
        {"a<![CDATA[never closed", "anever closed"},
        {"a<script>if (x < 1) y();</script>b", "ab"},
        {"a<SCRIPT type=\"text/javascript\">x</Script >b", "ab"},
        {"a<style media=\"all\">p { color: red }</STYLE>b<style/>c", "abc"},
        {"a<script>x</scripts>y", "a"},
        {"a</style>b", "ab"},
    };
    for (const auto &[markup, plain] : cases) {
        SCOPED_TRACE(markup);
        EXPECT_EQ(PlainFromMarkup(markup), plain);
    }
}

// Text that is not UTF-8 is kept with "?" for its bad bytes and counted, as headwords are; locale
// text (l) is read as GB18030 instead.
TEST(StarDictFormatTest, TextNotUtf8IsNoted)
{
    // \xFF, \xFE and a lone \xC3 are each invalid UTF-8, in two explanations and one headword.
    StarDictFiles files = MakeStarDict({{"a", "ok \xFF"}, {"b", "fine"}, {"c\xFE", "<b>\xC3</b>"}}, "h");
    Read read = ReadFiles(files);
    ASSERT_TRUE(read.Report.Ok);
    // The tags around "\xC3" are stripped and the bad byte becomes "?", and "c\xFE" becomes "C?".
    const std::vector<std::pair<std::string, std::string>> expected = {{"A", "ok ?"}, {"B", "fine"}, {"C?", "?"}};
    EXPECT_EQ(read.Entries, expected);
    // Headwords and explanations are counted in separate notes: one headword, and two explanations
    // (a and c).
    EXPECT_EQ(read.Report.Notes, (std::vector<std::string>{"1个词目不是有效的UTF-8文本，其中无效字节成为“?”",
                                                           "2条词条的解释不是有效的UTF-8文本，其中无效字节成为“?”"}));
    // Under type l the GBK bytes are decoded as GB18030, so no note is made.
    read = ReadFiles(MakeStarDict({{"a", "\xC6\xBB\xB9\xFB"}}, "l"));
    EXPECT_TRUE(read.Report.Notes.empty());
}

// The files Debian's tabfile writes from a tab-separated list (its .dict.dz through dictzip).
TEST(StarDictFormatTest, FilesOfStarDictTools)
{
    const std::string tabfile = "/usr/lib/stardict-tools/tabfile";
    // The tool is optional; without an executable tabfile the test is skipped rather than failed.
    if (::access(tabfile.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "stardict-tools is not installed";
    }
    test::TempFolder folder;
    // The "\\n" is a literal backslash and n in the list, which tabfile writes as a line break; it
    // comes back as "\r\n".
    test::WriteBytes(folder.File("ref.txt"), "apple\tA red fruit.\\nSecond line.\nbanana\tyellow\n你好\thello\n");
    // The command runs inside the folder so that tabfile writes ref.ifo and its companions there;
    // its output is discarded.
    const std::string command = "cd '" + folder.Path + "' && " + tabfile + " ref.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    DictionaryBuilder builder;
    const SourceReport report = ReadStarDictFiles(folder.File("ref.ifo"), builder);
    ASSERT_TRUE(report.Ok) << report.Problem;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &entry : builder.Entries()) {
        entries.emplace_back(ToUtf8(entry.Headword), ToUtf8(entry.Explanation));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"APPLE", "A red fruit.\r\nSecond line."}, {"BANANA", "yellow"}, {"你好", "hello"}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(report.Notes.empty());
}

} // namespace
} // namespace lexivo
