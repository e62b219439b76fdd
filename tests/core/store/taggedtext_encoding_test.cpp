// SPDX-License-Identifier: MIT
// The tagged-text import of sources in UTF-8 and UTF-16, the message about a last block left
// out, and the export in UTF-8.

#include "store/dictionaryreader.h"
#include "store/taggedtext.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lexivo {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Entries are stored in GBK whatever the source's encoding, so every import below is checked
// against kNiHaoGbk as the stored headword. The UTF-8 bytes are used only to build sources and to
// check exports.
const std::string kNiHaoGbk = "\xC4\xE3\xBA\xC3";          // 你好
const std::string kNiHaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD"; // 你好

// Each test gets a fresh temporary folder. The constructor creates the three dictionary files
// empty, because an import into a dictionary with a missing file fails (see
// DictionaryThatCannotBeTakenGetsNothing).
class SourceEncodingTest : public ::testing::Test
{
protected:
    SourceEncodingTest()
    {
        WriteBytes(Paths.IndexPath, "");
        WriteBytes(Paths.TitlePath, "");
        WriteBytes(Paths.ContentPath, "");
    }

    // Rewrites the one source path on each call, but leaves the dictionary files as they are.
    // Successive imports in one test therefore append to the same dictionary.
    ImportResult Import(std::string_view bytes, TextEncoding encoding = TextEncoding::Auto)
    {
        WriteBytes(Source, bytes);
        return ImportTaggedText(Source, Paths, {}, encoding);
    }

    // Reads back through DictionaryReader rather than raw bytes. The reader is local, so it is
    // closed again before the next import; an open reader makes an import fail.
    std::vector<std::pair<std::string, std::string>> Entries() const
    {
        DictionaryReader reader(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
        std::vector<std::pair<std::string, std::string>> entries;
        for (int32_t i = 0; i < reader.EntryCount(); ++i) {
            entries.emplace_back(reader.GetTitle(i), reader.GetContent(i));
        }
        return entries;
    }

    TempFolder Folder;
    // Folder is declared before Paths and Source, so it is constructed first and their file names
    // can be built from it.
    DictionaryPaths Paths{Folder.File("index"), Folder.File("title"), Folder.File("nr")};
    std::string Source = Folder.File("source.txt");
};

// Text of characters of the basic plane written in units of unit bytes (2: UTF-16, 4: UTF-32),
// after mark when given.
std::string Units(std::u32string_view text, size_t unit, bool bigEndian, std::string_view mark = {})
{
    // The mark is copied as given; for UTF-32 it must be passed with its length, because it holds
    // NUL bytes.
    std::string bytes(mark);
    for (const char32_t c : text) {
        for (size_t k = 0; k < unit; ++k) {
            // Picks the byte for position k. For c = 0x4F60 and unit 2, big-endian gives shifts 8
            // then 0 and writes 0x4F, 0x60; little-endian writes 0x60, 0x4F.
            const size_t shift = 8 * (bigEndian ? unit - 1 - k : k);
            bytes.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    }
    return bytes;
}

TEST_F(SourceEncodingTest, SourcesInEveryEncodingGiveTheSameEntries)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        TextEncoding read;
    };
    // The same entry is written once as bytes and once as code points, so that Units can encode it
    // at any width.
    const std::string utf8 = "<#BLOCK>" + kNiHaoUtf8 + "<#NR>hello<#BLOCK><#NR>";
    const std::u32string_view wide = U"<#BLOCK>\u4F60\u597D<#NR>hello<#BLOCK><#NR>";
    // With TextEncoding::Auto, each case expects the encoding the import reports. A UTF-8 mark is
    // still reported as Utf8. Both UTF-16 byte orders are reported as Utf16 with or without a
    // mark. The UTF-32 marks are built as four-byte string_views, since a plain char literal would
    // stop at its first NUL.
    const std::vector<Case> cases = {
        {"GBK", "<#BLOCK>" + kNiHaoGbk + "<#NR>hello<#BLOCK><#NR>", TextEncoding::Gb18030},
        {"UTF-8", utf8, TextEncoding::Utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8},
        {"UTF-16LE with mark", Units(wide, 2, false, "\xFF\xFE"), TextEncoding::Utf16},
        {"UTF-16BE with mark", Units(wide, 2, true, "\xFE\xFF"), TextEncoding::Utf16},
        {"UTF-16LE without mark", Units(wide, 2, false), TextEncoding::Utf16},
        {"UTF-16BE without mark", Units(wide, 2, true), TextEncoding::Utf16},
        {"UTF-32LE with mark", Units(wide, 4, false, std::string_view("\xFF\xFE\0\0", 4)), TextEncoding::Utf32},
        {"UTF-32BE with mark", Units(wide, 4, true, std::string_view("\0\0\xFE\xFF", 4)), TextEncoding::Utf32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that Entries() holds exactly this case's one entry rather than
        // all of them so far.
        WriteBytes(Paths.IndexPath, "");
        WriteBytes(Paths.TitlePath, "");
        WriteBytes(Paths.ContentPath, "");
        const ImportResult result = Import(c.bytes);
        EXPECT_EQ(result.status, ImportResult::Status::Done);
        EXPECT_EQ(result.Encoding, c.read);
        EXPECT_EQ(result.Message(), "文件导入完成");
        EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{kNiHaoGbk, "hello"}}));
    }
}

TEST_F(SourceEncodingTest, TextWithoutEntryIsRefusedNamingItsEncoding)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        TextEncoding encoding;
        std::string message;
    };
    // The common ending of the refusal; the message starts with the encoding the text was read in.
    const std::string noEntry = "没有找到一个词条（<#BLOCK>词目<#NR>解释），没有导入任何词条：请检查文件的编码和格式";
    // In the first case the empty first block ends the import before any entry, and Auto reads the
    // plain text as GB18030. In the second case every second byte of the UTF-16 text is NUL and
    // the import stops at a NUL, so no marker is found when it is read as UTF-8.
    const std::vector<Case> cases = {
        {"first block empty", "<#BLOCK><#BLOCK>a<#NR>1<#BLOCK><#NR>", TextEncoding::Auto,
         "源文件按GB18030读入后" + noEntry},
        {"UTF-16 without mark read as UTF-8", Units(U"<#BLOCK>a<#NR>1<#BLOCK><#NR>", 2, false), TextEncoding::Utf8,
         "源文件按UTF-8读入后" + noEntry},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = Import(c.bytes, c.encoding);
        EXPECT_EQ(result.status, ImportResult::Status::NoEntries);
        EXPECT_EQ(result.Added, 0);
        EXPECT_EQ(result.Message(), c.message);
        // A refusal writes nothing, so the index and title stay empty.
        EXPECT_EQ(ReadBytes(Paths.IndexPath), "");
        EXPECT_EQ(ReadBytes(Paths.TitlePath), "");
    }
}

// The UTF-8 bytes of the headword are also valid GB18030. Auto takes UTF-8, and an explicit
// encoding overrides that.
TEST_F(SourceEncodingTest, TextValidAsBothIsReadAsUtf8UnlessToldOtherwise)
{
    const std::string text = "<#BLOCK>" + kNiHaoUtf8 + "<#NR>x<#BLOCK><#NR>";
    EXPECT_EQ(Import(text).Encoding, TextEncoding::Utf8);
    EXPECT_EQ(Import(text, TextEncoding::Gb18030).Encoding, TextEncoding::Gb18030);
    // First 你好, then the same bytes as GB18030 (浣犲ソ).
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, kNiHaoGbk);
    // Read as GB18030 and stored as GBK, the bytes are stored unchanged, so the title equals the
    // UTF-8 bytes.
    EXPECT_EQ(entries[1].first, kNiHaoUtf8);
}

TEST_F(SourceEncodingTest, SourceNotValidInTheNamedEncodingWritesNothing)
{
    // The source is checked as a whole before anything is written: even the valid first entry "a"
    // is not imported.
    const ImportResult result =
        Import("<#BLOCK>a<#NR>1<#BLOCK>" + kNiHaoGbk + "<#NR>2<#BLOCK><#NR>", TextEncoding::Utf8);
    EXPECT_EQ(result.status, ImportResult::Status::NotDecoded);
    EXPECT_EQ(result.Added, 0);
    // "<#BLOCK>a<#NR>1<#BLOCK>" is 8 + 1 + 5 + 1 + 8 = 23 bytes. The GBK bytes start at offset 23,
    // which is the 24th byte counted from one.
    EXPECT_EQ(result.Message(), "源文件不是有效的UTF-8文本（第24字节起），没有导入任何词条：请选择文件的编码");
    EXPECT_EQ(ReadBytes(Paths.IndexPath), "");
    EXPECT_EQ(ReadBytes(Paths.TitlePath), "");
}

TEST_F(SourceEncodingTest, LastBlockWithHeadwordIsNamedInTheMessage)
{
    struct Case
    {
        std::string name;
        std::string text;
        std::string leftOver;
        bool entries; // the text holds an entry before its last block
    };
    // In the first case the blanks and line break after the GBK headword are trimmed, so the
    // leftover is the headword alone. A closing block, a last block of blanks, or text with no
    // marker leaves nothing over.
    const std::vector<Case> cases = {
        {"file without closing block", "<#BLOCK>a<#NR>1<#BLOCK>" + kNiHaoGbk + " \r\n<#NR>2\r\n", kNiHaoGbk, true},
        {"only one block", "<#BLOCK>word<#NR>x", "word", false},
        {"closing block", "<#BLOCK>a<#NR>1<#BLOCK><#NR>\r\n", "", true},
        {"last block of blanks", "<#BLOCK>a<#NR>1<#BLOCK> \r\n", "", true},
        {"no block at all", "text", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = Import(c.text);
        const std::string &expected = c.leftOver;
        // A text of no entry at all is not done, and says so before the note on its last block.
        EXPECT_EQ(result.status, c.entries ? ImportResult::Status::Done : ImportResult::Status::NoEntries);
        EXPECT_EQ(result.LeftOver, expected);
        // Auto reads these ASCII and GBK texts as GB18030, so that name appears in the no-entry
        // message.
        const std::string said = c.entries ? "文件导入完成" : msg::NoEntryInSource("GB18030");
        if (expected.empty()) {
            EXPECT_EQ(result.Message(), said);
        } else {
            // The leftover keeps the source's bytes (GBK in the first case), while the message is
            // UTF-8 text, so the headword is converted before it is compared.
            EXPECT_EQ(result.Message(), said + "。最后一个<#BLOCK>之后的“" + ToUtf8(expected) +
                                            "”没有导入：文件应以<#BLOCK><#NR>结尾，请在文件末尾加上这一行再导入");
        }
    }
}

TEST_F(SourceEncodingTest, ExportInUtf8ReadsBackAsTheSameEntries)
{
    // The "</P>" in the first explanation also goes through the export and the second import.
    ASSERT_EQ(Import("<#BLOCK>" + kNiHaoGbk + "<#NR>" + kNiHaoGbk + "</P>x<#BLOCK>b<#NR>2<#BLOCK><#NR>").Added, 2);
    const auto before = Entries();
    {
        DictionaryReader reader(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
        ASSERT_EQ(ExportTaggedText(reader, Folder.File("out.txt"), {}, TextEncoding::Utf8).status,
                  ExportResult::Status::Done);
    }
    const std::string written = ReadBytes(Folder.File("out.txt"));
    // The export writes the UTF-8 headword, then CR LF before "<#NR>". The text starts directly
    // with "<#BLOCK>", so no byte-order mark is written.
    EXPECT_TRUE(written.starts_with("<#BLOCK>" + kNiHaoUtf8 + "\r\n<#NR>" + kNiHaoUtf8)) << written;
    EXPECT_TRUE(written.ends_with("<#BLOCK><#NR>"));
    // The dictionary is emptied and the export becomes the new source. Import detection alone,
    // with no encoding given, must then find UTF-8.
    WriteBytes(Paths.IndexPath, "");
    WriteBytes(Paths.TitlePath, "");
    WriteBytes(Paths.ContentPath, "");
    WriteBytes(Source, written);
    const ImportResult back = ImportTaggedText(Source, Paths);
    EXPECT_EQ(back.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(Entries(), before);
}

} // namespace
} // namespace lexivo
