// SPDX-License-Identifier: MIT
// MDict files read in place: every version, encoding, compression and the encrypted key info
// written by the test writer and read back; searches by the reader's rules over upper-cased keys;
// links, styles and resources; damaged and hostile files refused with a sentence naming the file.
#include "formats/mdictfile.h"
#include "formats/mdictreader.h"
#include "store/encoding.h"
#include "store/messages.h"
#include "testsupport.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace lexivo;
using lexivo::test::MakeMdict;
using lexivo::test::MdictOptions;
using lexivo::test::TempFolder;
using lexivo::test::WriteBytes;

namespace {

// A text longer than 65535 bytes, ending in markup so a cut-off record shows.
const std::string kLong = std::string(70000, 'x') + "<b>end</b>"; // past 65535 bytes, several blocks

// Five entries in a fixed order. Tests refer to them by index: 0 is apple, and 4 is a link to
// apple.
std::vector<std::pair<std::string, std::string>> Entries()
{
    return {{"apple", "<b>an apple</b><br>a fruit"},
            {"Apple pie", "<p>baked</p><style>p{color:red}</style><script>alert(1)</script><p>sweet</p>"},
            {"中文", "<div>Chinese &amp; more</div>"},
            {"long", kLong},
            {"fruit", "@@@LINK=apple\r\n"}};
}

// Collects entry numbers until FindFirst or FindNext returns a negative value.
std::vector<int32_t> Hits(MdictReader &reader, std::string_view query, uint8_t mode)
{
    std::vector<int32_t> hits;
    for (int32_t e = reader.FindFirst(FromUtf8(query), mode); e >= 0; e = reader.FindNext()) {
        hits.push_back(e);
    }
    return hits;
}

} // namespace

TEST(MdictReader, ReadsEveryVersionEncodingAndCompression)
{
    struct Case
    {
        std::string Version, Encoding;
        int Compression, Encrypted;
    };
    // Each case writes the same entries with one version, encoding, compression and key-info
    // encryption. From the refusal test, encryption 2 is readable while 1 and 4 are refused.
    const Case cases[] = {
        {"2.0", "UTF-8", 2, 0},  {"2.0", "UTF-8", 1, 0},   {"2.0", "UTF-8", 0, 0}, {"2.0", "UTF-8", 2, 2},
        {"2.0", "UTF-16", 2, 2}, {"2.0", "GBK", 1, 0},     {"2.0", "BIG5", 2, 0},  {"1.2", "UTF-8", 2, 0},
        {"1.2", "UTF-16", 1, 0}, {"1.2", "GB18030", 0, 0}, {"1.2", "UTF-8", 1, 2},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Version + " " + c.Encoding + " " + std::to_string(c.Compression) + " " +
                     std::to_string(c.Encrypted));
        MdictOptions options;
        options.Version = c.Version;
        options.Encoding = c.Encoding;
        options.Compression = c.Compression;
        options.Encrypted = c.Encrypted;
        // The same path is rewritten for each case, and a new reader is opened after each write.
        const std::string path = folder.File("d.mdx");
        WriteBytes(path, MakeMdict(Entries(), options));
        MdictReader reader(path);
        ASSERT_TRUE(reader.IsOpen()) << reader.Problem();
        ASSERT_EQ(reader.EntryCount(), 5);
        EXPECT_EQ(ToUtf8(reader.TitleView(2)), "中文");
        EXPECT_EQ(reader.GetTitle(1), "Apple pie");
        // GetContent gives plain text: tags stripped, <br> and paragraph ends turned into CR LF,
        // entities decoded, and style and script content dropped.
        EXPECT_EQ(ToUtf8(reader.GetContent(0)), "an apple\r\na fruit");
        EXPECT_EQ(ToUtf8(reader.GetContent(1)), "baked\r\n\r\nsweet");
        EXPECT_EQ(ToUtf8(reader.GetContent(2)), "Chinese & more");
        std::string problem;
        // value_or(problem) puts the reason into the failure message when Html returns nothing.
        EXPECT_EQ(reader.Html(3, problem).value_or(problem), kLong);
        EXPECT_EQ(reader.Html(4, problem).value_or(problem), "<b>an apple</b><br>a fruit"); // the link followed
        EXPECT_EQ(reader.Title(), "Test");
    }
}

// The writer in the tests keys its files with the same function: this pins it to RIPEMD-128 as
// files made elsewhere use it (the digest of the checksum's four bytes and 0x95 0x36 0 0).
TEST(MdictReader, KeyInfoKeyIsTheRipemd128OfTheChecksum)
{
    // Fills all sixteen bytes of the key, which are printed as lower-case hex.
    unsigned char key[16];
    MdictKeyInfoKey(std::string_view("\x01\x02\x03\x04", 4), key);
    std::string hex;
    for (const unsigned char byte : key) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    EXPECT_EQ(hex, "12b039525cde22e4628edd5adda25ce9");
}

TEST(MdictReader, SearchesUpperCasedKeysByTheReadersRules)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    WriteBytes(path, MakeMdict(Entries()));
    MdictReader reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.Problem();
    // Normal mode matches by prefix, Exact by the whole key, and Include by substring. A
    // lower-case query matches nothing, an empty query matches all five, and the unknown mode 3
    // matches none. After the last hit FindNext keeps giving kNoMatch. FindKey ignores case and
    // gives -1 when absent.
    EXPECT_EQ(Hits(reader, "APPLE", kModeNormal), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Hits(reader, "APPLE", kModeExact), (std::vector<int32_t>{0}));
    EXPECT_EQ(Hits(reader, "PIE", kModeInclude), (std::vector<int32_t>{1}));
    EXPECT_EQ(Hits(reader, "文", kModeInclude), (std::vector<int32_t>{2}));
    EXPECT_EQ(Hits(reader, "apple", kModeExact), (std::vector<int32_t>{})); // queries come upper-cased
    EXPECT_EQ(Hits(reader, "", kModeNormal).size(), 5u);
    EXPECT_EQ(Hits(reader, "A", 3), (std::vector<int32_t>{}));
    EXPECT_EQ(reader.FindNext(), kNoMatch);
    EXPECT_EQ(reader.FindKey("Apple pie"), 1);
    EXPECT_EQ(reader.FindKey("APPLE PIE"), 1);
    EXPECT_EQ(reader.FindKey("pear"), -1);
}

TEST(MdictReader, LinksStylesAndResources)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    MdictOptions options;
    // The style sheet is a number followed by its opening and closing text, so "`1`x" becomes
    // "<b>x</b>".
    options.StyleSheet = "1\n<b>\n</b>\n2\n<i>\n</i>";
    WriteBytes(path,
               MakeMdict({{"a", "@@@LINK=b"}, {"b", "@@@LINK=a"}, {"c", "@@@LINK=none"}, {"d", "`1`x`2`y"}}, options));
    MdictOptions resources;
    resources.Resources = true;
    // Two resource files: d.mdd and d.1.mdd. ResourceFiles must list them in that order.
    WriteBytes(folder.File("d.mdd"), MakeMdict({{"\\img\\Pic.png", std::string("\x89PNG\0\1", 6)}}, resources));
    WriteBytes(folder.File("d.1.mdd"), MakeMdict({{"\\s.css", "b{}"}}, resources));
    MdictReader reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.Problem();
    std::string problem;
    EXPECT_FALSE(reader.Html(0, problem));
    EXPECT_EQ(problem, msg::MdictNotRead(path, msg::kMdictLinkLoop));
    EXPECT_FALSE(reader.Html(2, problem));
    EXPECT_EQ(problem, msg::kNoEntry);
    EXPECT_EQ(reader.Html(3, problem).value_or(problem), "<b>x</b><i>y</i>");
    EXPECT_EQ(MdictReader::ResourceFiles(path),
              (std::vector<std::string>{folder.File("d.mdd"), folder.File("d.1.mdd")}));
    // Resource names match in any case, with '/' or '\' and with or without a leading separator.
    // The bare file name without its folder is not found.
    for (const char *name : {"img/pic.png", "\\img\\Pic.png", "IMG/PIC.PNG"}) {
        EXPECT_EQ(reader.Resource(name, problem).value_or(problem), std::string("\x89PNG\0\1", 6)) << name;
    }
    EXPECT_EQ(reader.Resource("s.css", problem).value_or(problem), "b{}");
    EXPECT_FALSE(reader.Resource("pic.png", problem));
    EXPECT_EQ(problem, msg::kMdictNoResource);
}

TEST(MdictReader, RefusesDamagedFilesWithTheirReason)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    // Writes the bytes, opens them and checks the refused state: no entries, and kNotOpen from a
    // search. It returns the reason.
    const auto problemOf = [&](const std::string &bytes) {
        WriteBytes(path, bytes);
        MdictReader reader(path);
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.EntryCount(), 0);
        EXPECT_EQ(reader.FindFirst("A", kModeNormal), kNotOpen);
        return reader.Problem();
    };
    auto small = Entries();
    small[3].second = "<i>short</i>";
    // Applies one option change to the small entries. The long entry is shortened so the
    // byte-by-byte loop below stays small.
    const auto with = [&small](auto change) {
        MdictOptions options;
        change(options);
        return MakeMdict(small, options);
    };
    EXPECT_EQ(problemOf(with([](MdictOptions &o) { o.Encrypted = 1; })),
              msg::MdictNotRead(path, msg::kMdictRegistration));
    EXPECT_EQ(problemOf(with([](MdictOptions &o) { o.Encrypted = 4; })),
              msg::MdictNotRead(path, msg::kMdictEncryption));
    EXPECT_EQ(problemOf(with([](MdictOptions &o) { o.Version = "3.0"; })), msg::MdictNotRead(path, msg::kMdictVersion));
    EXPECT_EQ(problemOf(with([](MdictOptions &o) { o.RecordsReversed = true; })),
              msg::MdictNotRead(path, msg::kMdictOutOfOrder));
    EXPECT_EQ(problemOf("plain text, no dictionary"), msg::MdictNotRead(path, msg::kMdictNotMdict));
    std::string header = MakeMdict(Entries());
    // The header size is read from bytes 2 and 3, high byte first. The flipped byte lies inside
    // that header, so the header checksum no longer matches.
    const size_t headerSize = static_cast<unsigned char>(header[2]) * 256u + static_cast<unsigned char>(header[3]);
    header[4 + headerSize - 4] ^= 1; // the line break after the element
    EXPECT_EQ(problemOf(header), msg::MdictNotRead(path, msg::kMdictChecksum));
    MdictOptions resources;
    resources.Resources = true;
    // A resource file opened as a dictionary is refused.
    EXPECT_EQ(problemOf(MakeMdict(Entries(), resources)), msg::MdictNotRead(path, msg::kMdictNotMdx));

    // Every cut refuses the file; every changed byte is refused or read without harm. (Each in a
    // new file: rewriting one file in place thousands of times waits for the disk.)
    int made = 0;
    for (const int compression : {0, 1, 2}) {
        const std::string whole = with([&](MdictOptions &o) { o.Compression = compression; });
        // For sizes below the file's length, the file is cut to that size. Above it, one byte at
        // (size - length) is XORed with 0x5A. Every cut must give a reason naming the file. Every
        // entry of whatever opens is read, and IsOpen must agree with an empty problem.
        for (size_t size = 0; size < 2 * whole.size(); ++size) {
            const std::string file = folder.File("v" + std::to_string(made++) + ".mdx");
            std::string bytes = whole.substr(0, size);
            if (size >= whole.size()) {
                bytes = whole;
                bytes[size - whole.size()] = static_cast<char>(bytes[size - whole.size()] ^ 0x5A);
            }
            WriteBytes(file, bytes);
            MdictReader reader(file);
            if (size < whole.size()) {
                EXPECT_TRUE(reader.Problem().starts_with(msg::MdictNotRead(file, ""))) << size;
            }
            std::string problem;
            for (int32_t entry = 0; entry < reader.EntryCount(); ++entry) {
                reader.GetContent(entry);
                reader.Html(entry, problem);
            }
            EXPECT_EQ(reader.IsOpen(), reader.Problem().empty());
            // Each file is removed after use, so the folder does not fill with variants.
            std::remove(file.c_str());
        }
    }
}

TEST(MdictReader, ABrokenRecordBlockIsToldWhenShown)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    std::string bytes = MakeMdict(Entries());
    // The keys are intact, so the file opens. Only showing the last entry fails, with a checksum
    // or compression reason, and GetContent gives an empty string.
    bytes[bytes.size() - 3] ^= 0x11; // inside the last record block
    WriteBytes(path, bytes);
    MdictReader reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.Problem();
    std::string problem;
    EXPECT_FALSE(reader.Html(reader.EntryCount() - 1, problem));
    EXPECT_TRUE(problem == msg::MdictNotRead(path, msg::kMdictChecksum) ||
                problem == msg::MdictNotRead(path, msg::kMdictCompression))
        << problem;
    EXPECT_EQ(reader.GetContent(reader.EntryCount() - 1), "");
}

TEST(MdictReader, AChangedFileIsSeen)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    WriteBytes(path, MakeMdict(Entries()));
    MdictReader reader(path);
    // Rewriting the file after opening is detected.
    EXPECT_FALSE(reader.FilesChanged());
    WriteBytes(path, MakeMdict({{"new", "text"}}));
    EXPECT_TRUE(reader.FilesChanged());
}

namespace {

// Copies the bytes into a PageBuffer of exactly their size.
PageBuffer Buffered(std::string_view bytes)
{
    PageBuffer buffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.Data());
    return buffer;
}

} // namespace

TEST(MdictReader, ASnapshotOpensTheSameDictionaryAndADamagedOneIsNotUsed)
{
    TempFolder folder;
    const std::string path = folder.File("d.mdx");
    MdictOptions options;
    options.Encoding = "GBK";
    WriteBytes(path, MakeMdict(Entries(), options));
    MdictReader original(path);
    ASSERT_TRUE(original.IsOpen()) << original.Problem();
    EXPECT_FALSE(original.FromSnapshot());
    // A snapshot taken from a reader opened on the file. A reader opened from it must match entry
    // by entry and produce the same snapshot again.
    const std::string snapshot = original.Snapshot();

    MdictReader again(path, Buffered(snapshot));
    ASSERT_TRUE(again.IsOpen()) << again.Problem();
    EXPECT_TRUE(again.FromSnapshot());
    EXPECT_EQ(again.EntryCount(), original.EntryCount());
    for (int32_t entry = 0; entry < original.EntryCount(); ++entry) {
        EXPECT_EQ(again.TitleView(entry), original.TitleView(entry));
        EXPECT_EQ(again.GetContent(entry), original.GetContent(entry));
    }
    EXPECT_EQ(Hits(again, "APPLE", kModeNormal), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(again.FindKey("fruit"), 4);
    EXPECT_EQ(again.Snapshot(), snapshot);

    // Whatever is wrong with a snapshot, the keys are read from the file instead.
    std::string flipped = snapshot;
    flipped[30] ^= 1;
    WriteBytes(folder.File("e.mdx"), MakeMdict({{"a", "1"}, {"b", "2"}}));
    const std::string ofAnother = MdictReader(folder.File("e.mdx")).Snapshot();
    // The bad snapshots are a flipped byte, a cut, an extra byte, the first 8 bytes dropped,
    // another dictionary's snapshot, and zeros. Each must fall back to reading the file: the
    // reader opens, is not from a snapshot, and has all five entries.
    for (const std::string &bad : {flipped, snapshot.substr(0, snapshot.size() - 1), snapshot + "x", snapshot.substr(8),
                                   ofAnother, std::string(64, '\0')}) {
        MdictReader reader(path, Buffered(bad));
        ASSERT_TRUE(reader.IsOpen()) << reader.Problem();
        EXPECT_FALSE(reader.FromSnapshot());
        EXPECT_EQ(reader.EntryCount(), 5);
        EXPECT_EQ(ToUtf8(reader.TitleView(2)), "中文");
    }
}
