// SPDX-License-Identifier: MIT
// The tagged text: block cutting and division, the entry writer, the import into a dictionary's
// three files and the export back to text. Dictionaries are small GBK files in a temporary folder.

#include "store/dictionaryreader.h"
#include "store/taggedtext.h"
#include "testutil.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lexivo {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Entries = std::vector<std::pair<std::string, std::string>>;

// GBK bytes of the headwords and explanations of the examples.
const std::string kCi1 = "\xB4\xCA\xCC\xF5\xD2\xBB"; // 词条一
// Raw GBK bytes, six for each of kCi1 and kCi2 and four for each of kCiTiao and kJieShi; the tests
// count offsets in bytes from these lengths.
const std::string kCi2 = "\xB4\xCA\xCC\xF5\xB6\xFE"; // 词条二
const std::string kCiTiao = "\xB4\xCA\xCC\xF5";      // 词条
const std::string kJieShi = "\xBD\xE2\xCA\xCD";      // 解释
// The closing "<#BLOCK><#NR>" is 13 bytes, which RoundTripGivesTheSameDictionary cuts off to
// append more blocks.
const std::string kTwoEntries =
    "<#BLOCK>" + kCi1 + "<#NR>" + kJieShi + "<#BLOCK>" + kCi2 + "<#NR>" + kJieShi + "<#BLOCK><#NR>";

// One stored record, read from its 12 little-endian bytes without the library's decoder.
struct StoredRecord
{
    // Offsets are byte positions in the title and content files. The lengths are the byte counts
    // that Stored uses to cut the explanation.
    int32_t TitleOffset;
    uint16_t TitleLength;
    int32_t ContentOffset;
    uint16_t ContentLength;
};

// Record n occupies bytes n*12 to n*12+11. They hold the title offset (4 bytes at 0), the title
// length (2 at 4), the content offset (4 at 6) and the content length (2 at 10). The call to at()
// throws if the index is shorter.
StoredRecord RecordAt(const std::string &index, size_t n)
{
    // Goes through unsigned char so that bytes of 0x80 and above are not sign-extended before
    // shifting.
    auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(index.at(n * 12 + at))); };
    auto u32 = [&](size_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    return {static_cast<int32_t>(u32(0)), u16(4), static_cast<int32_t>(u32(6)), u16(10)};
}

// A lock held by someone else: a reader (shared) or another writer (exclusive).
class HeldLock
{
public:
    // A separate open gives a separate open file description. Its flock therefore conflicts with
    // the import's own locks even inside this process. LOCK_NB makes a lock that is already taken
    // fail the test instead of blocking it.
    HeldLock(const std::string &path, int operation) : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(Fd, 0);
        EXPECT_EQ(::flock(Fd, operation | LOCK_NB), 0);
    }
    // Closing the descriptor releases the lock when the case's scope ends.
    ~HeldLock() { ::close(Fd); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    int Fd;
};

// Limits the size of files this process may write, as a full disk would; writes past the limit
// fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered; otherwise the first write past the
        // limit would kill the test process.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &Old);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        // Lowering the soft limit can fail, for example when bytes is above the hard limit. Tests
        // assert Active before relying on it.
        Active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the old limit and handler. Tests scope the object so that the checks after a failed
    // write run without the limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool Active = false;

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Cutting and dividing blocks

TEST(TaggedTextBlocks, CutNextBlock)
{
    // CutNextBlock finds the first marker at or after position and returns the position of the
    // next marker, putting the text from the first marker up to it in block. In the first case the
    // block "<#BLOCK>a<#NR>1" is 15 bytes, so the result is 15. From position 1 the search starts
    // past the first marker and finds the one at 9.
    struct Case
    {
        std::string text;
        size_t position;
        std::optional<size_t> next;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"<#BLOCK>a<#NR>1<#BLOCK>b", 0, 15, "<#BLOCK>a<#NR>1"},
        {"text before<#BLOCK>a<#BLOCK>", 0, 20, "<#BLOCK>a"},
        {"<#BLOCK><#BLOCK>", 0, 8, "<#BLOCK>"},             // an empty block
        {"<#BLOCK>a<#BLOCK>b<#BLOCK>", 9, 18, "<#BLOCK>b"}, // from the second marker on
        {"<#BLOCK>a<#BLOCK>b<#BLOCK>", 1, 18, "<#BLOCK>b"}, // not from a marker: next one
        {"<#BLOCK>a<#NR>1", 0, std::nullopt, ""},           // no closing marker
        {"<#BLOCK>a<#BLOCK", 0, std::nullopt, ""},          // a cut-off marker is text
        {"a<#NR>1", 0, std::nullopt, ""},                   // no marker at all
        {"<#block>a<#BLOCK>", 0, std::nullopt, ""},         // lower case is text
        {"<#BLOCK>a<#BLOCK>", 17, std::nullopt, ""},        // at the end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + " from " + std::to_string(c.position));
        // Pre-filled, so the cases with no closing marker show that the block is emptied, not left
        // as it was.
        std::string block = "left over";
        EXPECT_EQ(CutNextBlock(c.text, c.position, block), c.next);
        EXPECT_EQ(block, c.block);
    }
}

TEST(TaggedTextBlocks, SplitBlock)
{
    struct Case
    {
        std::string block;
        std::string headword;
        std::string chinese;
        std::string explanation;
    };
    // The block body splits at the first "<#HZ>" into headword and Chinese, then at the first
    // "<#NR>" into explanation. The "<#NR>" is looked for in the Chinese part when there is one,
    // and otherwise in the headword. A marker at the very start of its part stays text. So
    // "<#BLOCK><#NR>x" is all headword, and "item<#HZ><#NR>e" leaves "<#NR>e" as the Chinese.
    const std::vector<Case> cases = {
        {"<#BLOCK>" + kCi1 + "<#NR>" + kJieShi, kCi1, "", kJieShi},
        {"<#BLOCK>item<#HZ>" + kCiTiao + "<#NR>", "item", kCiTiao, ""},
        {"<#BLOCK>item<#HZ>" + kCiTiao + "<#NR>e", "item", kCiTiao, "e"},
        {"<#BLOCK>item<#HZ>" + kCiTiao, "item", kCiTiao, ""}, // pair without <#NR>
        {"<#BLOCK>word", "word", "", ""},                     // no <#NR>
        {"<#BLOCK>a<#NR>", "a", "", ""},
        {"<#BLOCK><#NR>x", "<#NR>x", "", ""},              // <#NR> first: all headword
        {"<#BLOCK><#HZ>w<#NR>e", "<#HZ>w", "", "e"},       // <#HZ> first: ordinary
        {"<#BLOCK>item<#HZ><#NR>e", "item", "<#NR>e", ""}, // <#NR> first after <#HZ>
        {"<#BLOCK>a<#NR>b<#NR>c", "a", "", "b<#NR>c"},     // only the first counts
        {"<#BLOCK>a<#HZ>b<#NR>c<#HZ>d<#NR>e", "a", "b", "c<#HZ>d<#NR>e"},
        {"<#BLOCK>a<#NR>b<#HZ>c", "a<#NR>b", "c", ""},                         // <#HZ> wins wherever it is
        {"<#BLOCK>\r\nword \r\n<#NR> e \r\n", "\r\nword \r\n", "", " e \r\n"}, // not trimmed here
        {"<#BLOCK>a<#nr>b<#hz>c", "a<#nr>b<#hz>c", "", ""},                    // lower case is text
        {"<#BLOCK>a<#NR", "a<#NR", "", ""},
        {"<#BLOCK>", "", "", ""}, // the one empty headword
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block);
        // Each output starts as "x", to show that SplitBlock sets all three, even to empty.
        std::string headword = "x", chinese = "x", explanation = "x";
        SplitBlock(c.block, headword, chinese, explanation);
        EXPECT_EQ(headword, c.headword);
        EXPECT_EQ(chinese, c.chinese);
        EXPECT_EQ(explanation, c.explanation);
    }
}

TEST(TaggedTextBlocks, TextBeforeAndTrimTrailing)
{
    std::string text = "x";
    // TextBefore returns the position of the marker found at or after the start and puts the text
    // from the start up to it in the output.
    EXPECT_EQ(TextBefore("ab<#NR>cd<#NR>", 0, text, kNrMarker), 2u);
    EXPECT_EQ(text, "ab");
    // From 3 the search skips the first "<#NR>" and finds the second at 9, so the text is bytes 3
    // to 8, "#NR>cd".
    EXPECT_EQ(TextBefore("ab<#NR>cd<#NR>", 3, text, kNrMarker), 9u);
    EXPECT_EQ(text, "#NR>cd");
    EXPECT_EQ(TextBefore("ab<#NR>cd", 2, text, kNrMarker), 2u); // at the position: nothing before it
    EXPECT_EQ(text, "");
    text = "x";
    EXPECT_EQ(TextBefore("abcd", 1, text, kNrMarker), 1u); // not found: the position, text empty
    EXPECT_EQ(text, "");

    // Only trailing spaces, CR and LF are trimmed. Tabs and leading blanks stay, and GBK bytes are
    // never cut.
    const std::vector<std::pair<std::string, std::string>> trims = {
        {"a \r\n \n\r", "a"}, {"\r\n a", "\r\n a"}, {"a\t", "a\t"}, {"a \tb  ", "a \tb"}, {" \r\n", ""}, {"", ""},
        {kCi1 + " ", kCi1},
    };
    for (const auto &[in, out] : trims) {
        EXPECT_EQ(TrimTrailing(in), out) << in;
    }
}

// ---------------------------------------------------------------------------------------------
// The import

class ImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set in SetUp rather than a member initializer, because Folder must exist first and the
        // tests reassign Paths later.
        Paths = {Folder.File("index.cd4"), Folder.File("title.cd4"), Folder.File("nr.cd4")};
        Reset();
    }

    void Reset()
    {
        WriteBytes(Paths.IndexPath, "");
        WriteBytes(Paths.TitlePath, "");
        WriteBytes(Paths.ContentPath, "");
    }

    // No encoding is passed, so every import here detects one. The GBK and ASCII texts are read as
    // GB18030.
    ImportResult Import(std::string_view text, const ImportObserver &observer = {})
    {
        WriteBytes(Source, text);
        return ImportTaggedText(Source, Paths, observer);
    }

    std::string Index() const { return ReadBytes(Paths.IndexPath); }
    std::string Title() const { return ReadBytes(Paths.TitlePath); }
    std::string Content() const { return ReadBytes(Paths.ContentPath); }

    // Every entry as stored: the headword up to its NUL, the explanation by its record's length.
    Entries Stored() const
    {
        // Reads the files raw, without DictionaryReader. The headword is taken up to its NUL and
        // the explanation by the record's length, so a wrong length or offset shows up.
        std::string index = Index(), title = Title(), content = Content();
        // Each record is exactly 12 bytes, so a partial record makes the size fail this check.
        EXPECT_EQ(index.size() % 12, 0u);
        Entries entries;
        for (size_t n = 0; n < index.size() / 12; ++n) {
            StoredRecord r = RecordAt(index, n);
            entries.emplace_back(title.c_str() + r.TitleOffset, content.substr(r.ContentOffset, r.ContentLength));
        }
        return entries;
    }

    TempFolder Folder;
    DictionaryPaths Paths;
    std::string Source = Folder.File("source.txt");
};

TEST_F(ImportTest, EntriesOfTexts)
{
    // An English-Chinese pair gives two entries, headword and Chinese, sharing one explanation
    // that starts with this line.
    const std::string pairText = "item == " + kCiTiao + "\r\n";
    struct Case
    {
        std::string name;
        std::string text;
        Entries entries;
        std::string leftOver = {}; // headword of the text after the last "<#BLOCK>", named in the message
    };
    // The cases show the rules. A Chinese part of only blanks gives one ordinary entry. Leading
    // line breaks stay and trailing blanks go. A headword of blanks is still an entry, while a
    // block of nothing is empty and ends the import without a leftover. Text before the first
    // marker, and lower-case markers, are plain text. A NUL ends the text, leaving the last block
    // over.
    const std::vector<Case> cases = {
        {"two entries", kTwoEntries, {{kCi1, kJieShi}, {kCi2, kJieShi}}},
        {"English-Chinese pair",
         "<#BLOCK>item<#HZ>" + kCiTiao + "<#NR><#BLOCK><#NR>",
         {{"item", pairText}, {kCiTiao, pairText}}},
        {"pair with explanation",
         "<#BLOCK>item <#HZ>" + kCiTiao + "\r\n<#NR>e \r\n<#BLOCK><#NR>",
         {{"item", pairText + "e"}, {kCiTiao, pairText + "e"}}},
        {"<#HZ> with blanks only", "<#BLOCK>item<#HZ> \r\n<#NR>e<#BLOCK><#NR>", {{"item", "e"}}},
        {"last entry without closing block", "<#BLOCK>a<#NR>1<#BLOCK>b<#NR>2", {{"a", "1"}}, "b"},
        {"text before the first block", "x<#NR>y<#BLOCK>a<#NR>1<#BLOCK><#NR>", {{"a", "1"}}},
        {"line breaks and blanks",
         "<#BLOCK>\r\nword \r\n<#NR>\r\nexpl\t \r\n \n<#BLOCK><#NR>",
         {{"\r\nword", "\r\nexpl\t"}}},
        {"blank headword is not an empty block", "<#BLOCK>\r\n<#NR>e<#BLOCK><#NR>", {{"", "e"}}},
        {"no <#NR>", "<#BLOCK>word<#BLOCK><#NR>", {{"word", ""}}},
        {"<#NR> first", "<#BLOCK><#NR>x<#BLOCK><#NR>", {{"<#NR>x", ""}}},
        {"<#HZ> first", "<#BLOCK><#HZ>w<#NR>e<#BLOCK><#NR>", {{"<#HZ>w", "e"}}},
        {"empty block ends the import", "<#BLOCK>a<#NR>1<#BLOCK><#BLOCK>b<#NR>2<#BLOCK><#NR>", {{"a", "1"}}},
        {"first block empty", "<#BLOCK><#BLOCK>b<#NR>2<#BLOCK><#NR>", {}},
        {"lower-case markers", "<#block>a<#nr>1<#BLOCK>b<#nr>2<#BLOCK><#NR>", {{"b<#nr>2", ""}}},
        {"text ends at NUL", std::string("<#BLOCK>a<#NR>1<#BLOCK>b<#NR>2") + '\0' + "<#BLOCK><#NR>", {{"a", "1"}}, "b"},
        {"closing block only", "<#BLOCK><#NR>", {}},
        {"no block", "a<#NR>1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ImportResult result = Import(c.text);
        // A text without a single entry is never "done": it says so, and that nothing was imported.
        const std::string said = c.entries.empty() ? msg::NoEntryInSource("GB18030") : "文件导入完成";
        EXPECT_EQ(result.status, c.entries.empty() ? ImportResult::Status::NoEntries : ImportResult::Status::Done);
        // The note on a left-over block is appended to whichever status message applies.
        EXPECT_EQ(result.Message(), said + (c.leftOver.empty() ? "" : msg::LastBlockLeftOut(c.leftOver)));
        EXPECT_EQ(result.LeftOver, c.leftOver);
        EXPECT_EQ(result.Added, static_cast<int32_t>(c.entries.size()));
        EXPECT_EQ(Stored(), c.entries);
    }
}

TEST_F(ImportTest, FilesOfTwoEntriesByteForByte)
{
    ASSERT_EQ(Import(kTwoEntries).Added, 2);
    // Each headword and explanation is followed by a NUL in its file.
    EXPECT_EQ(Title(), kCi1 + '\0' + kCi2 + '\0');
    EXPECT_EQ(Content(), kJieShi + '\0' + kJieShi + '\0');
    // Two 12-byte records in RecordAt's layout. Each offset points at the start of its text, and
    // each length leaves out the NUL.
    const std::string index("\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x04\x00"
                            "\x07\x00\x00\x00\x06\x00\x05\x00\x00\x00\x04\x00",
                            24);
    EXPECT_EQ(Index(), index);
}

TEST_F(ImportTest, PairAppendedToFilledDictionaryByteForByte)
{
    // One entry already there: headword "xy", explanation "abc".
    WriteBytes(Paths.TitlePath, std::string("xy\0", 3));
    WriteBytes(Paths.ContentPath, std::string("abc\0", 4));
    WriteBytes(Paths.IndexPath, std::string("\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x03\x00", 12));

    ImportResult result = Import("<#BLOCK>item<#HZ>" + kCiTiao + "<#NR>e\r\n<#BLOCK><#NR>");
    EXPECT_EQ(result.Added, 2);

    // One explanation for both entries, then the two headwords, then two records pointing at it.
    const std::string shared = "item == " + kCiTiao + "\r\ne"; // 15 bytes
    // The pair's explanation is written once, at offset 4 after "abc\0", and both new records
    // point at it.
    EXPECT_EQ(Content(), std::string("abc\0", 4) + shared + '\0');
    // "xy\0" is 3 bytes, so "item" starts at 3 in the title file and the Chinese headword at 3 + 5
    // = 8.
    EXPECT_EQ(Title(), std::string("xy\0item\0", 8) + kCiTiao + '\0');
    const std::string index("\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x03\x00"
                            "\x03\x00\x00\x00\x04\x00\x04\x00\x00\x00\x0F\x00"
                            "\x08\x00\x00\x00\x04\x00\x04\x00\x00\x00\x0F\x00",
                            36);
    EXPECT_EQ(Index(), index);
}

TEST_F(ImportTest, ObserverSeesSizeBlocksAndOffsets)
{
    std::vector<std::string> events;
    ImportObserver observer;
    observer.Started = [&](int64_t size) { events.push_back("start " + std::to_string(size)); };
    observer.Yield = [&] { events.push_back("yield"); };
    observer.Progress = [&](int64_t position) { events.push_back(std::to_string(position)); };

    // The NUL ends the text, but the range is the file's size.
    std::string text = kTwoEntries + std::string("\0<#BLOCK>", 9);
    Import(text, observer);
    // Started gets the whole file size, including the bytes after the NUL. Each block is 8 + 6 + 5
    // + 4 = 23 bytes, so Progress reports the following markers at 23 and 46. Yield comes after
    // each of the three steps.
    const std::vector<std::string> expected = {"start " + std::to_string(text.size()),
                                               "yield",
                                               "23", // the second "<#BLOCK>"
                                               "yield",
                                               "46", // the closing "<#BLOCK>"
                                               "yield"};
    EXPECT_EQ(events, expected);
}

TEST_F(ImportTest, SourceThatCannotBeReadChangesNothing)
{
    std::filesystem::create_directory(Folder.File("folder"));
    WriteBytes(Folder.File("empty.txt"), "");
    // A missing file, an empty file and a folder all fail to open as a source before Started is
    // called.
    for (const std::string name : {"missing.txt", "empty.txt", "folder"}) {
        SCOPED_TRACE(name);
        bool started = false;
        ImportObserver observer;
        observer.Started = [&](int64_t) { started = true; };
        ImportResult result = ImportTaggedText(Folder.File(name), Paths, observer);
        EXPECT_EQ(result.status, ImportResult::Status::SourceOpenFailed);
        EXPECT_EQ(result.Message(), "打开源文件失败");
        EXPECT_FALSE(started);
    }
    EXPECT_FALSE(std::filesystem::exists(Folder.File("missing.txt"))); // never created
    // No dictionary file was written either.
    EXPECT_EQ(Index() + Title() + Content(), "");
}

TEST_F(ImportTest, DictionaryThatCannotBeTakenGetsNothing)
{
    // Each case spoils one file; the other files must stay untouched and nothing may be created.
    const std::vector<std::pair<std::string, std::string *>> cases = {
        {"index missing", &Paths.IndexPath},
        {"title missing", &Paths.TitlePath},
        {"content missing", &Paths.ContentPath},
    };
    // With one file missing the import writes nothing to the other two and does not recreate the
    // missing one.
    for (const auto &[name, path] : cases) {
        SCOPED_TRACE(name);
        Reset();
        std::filesystem::remove(*path);
        ImportResult result = Import(kTwoEntries);
        EXPECT_EQ(result.status, ImportResult::Status::Failed);
        EXPECT_EQ(result.Message(), "导入失败");
        EXPECT_EQ(result.Added, 0);
        EXPECT_FALSE(std::filesystem::exists(*path));
        EXPECT_EQ(Index() + Title() + Content(), "");
    }
}

TEST_F(ImportTest, FilesHeldByReaderOrWriterGetNothing)
{
    // A one-entry dictionary, so that unchanged bytes can be told apart from empty files.
    test::WriteDictionary(Folder, {{"a", "1"}}, "held");
    Paths = {Folder.File("held.idx"), Folder.File("held.ttl"), Folder.File("held.nr")};
    const std::string before = Index() + Title() + Content();

    {
        // While the reader is open the import fails.
        DictionaryReader reader(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath); // holds title and content
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(Import(kTwoEntries).status, ImportResult::Status::Failed);
    }
    // Then an exclusive lock from another open file description on each file in turn makes the
    // import fail.
    for (const std::string *path : {&Paths.IndexPath, &Paths.TitlePath, &Paths.ContentPath}) {
        SCOPED_TRACE(*path);
        HeldLock other(*path, LOCK_EX);
        EXPECT_EQ(Import(kTwoEntries).status, ImportResult::Status::Failed);
    }
    EXPECT_EQ(Index() + Title() + Content(), before);

    // Once the reader and the other writer are gone the same import goes through.
    EXPECT_EQ(Import(kTwoEntries).Added, 2);
}

TEST_F(ImportTest, FullDeviceWritesNoRecord)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Every write to this device fails. An entry whose explanation cannot be written gets no
    // headword and no record.
    Paths.ContentPath = "/dev/full";
    ImportResult result = Import(kTwoEntries);
    EXPECT_EQ(result.status, ImportResult::Status::Failed);
    EXPECT_EQ(result.Message(), "导入失败");
    EXPECT_EQ(result.Added, 0);
    EXPECT_EQ(Index(), "");
    EXPECT_EQ(Title(), "");
}

TEST_F(ImportTest, FailedWriteKeepsEarlierBatchesAndWholeRecords)
{
    // Entries of 60000-byte explanations: several batches. The disk "fills" part way.
    const std::string explanation(60000, 'x');
    std::string text;
    const int total = 60;
    for (int n = 0; n < total; ++n) {
        text += "<#BLOCK>h" + std::to_string(n) + "<#NR>" + explanation;
    }
    text += "<#BLOCK><#NR>";
    // The source is written before the limit is set, since its own 3.6 MB would not fit under it.
    WriteBytes(Source, text);

    ImportResult result;
    {
        // Scoped so that the limit is lifted before the checks and the later import.
        FileSizeLimit limit(1500000);
        ASSERT_TRUE(limit.Active);
        result = ImportTaggedText(Source, Paths);
    }
    EXPECT_EQ(result.status, ImportResult::Status::Failed);
    EXPECT_EQ(result.Message(), "导入失败");
    ASSERT_GT(result.Added, 0);
    ASSERT_LT(result.Added, total);

    // Exactly the entries reported are there, each whole; no text beyond them.
    Entries stored = Stored();
    ASSERT_EQ(stored.size(), static_cast<size_t>(result.Added));
    for (int n = 0; n < result.Added; ++n) {
        EXPECT_EQ(stored[n].first, "h" + std::to_string(n));
        EXPECT_EQ(stored[n].second, explanation);
    }
    // The content file holds exactly the reported explanations, with no bytes of a failed one
    // after them.
    EXPECT_EQ(Content().size(), static_cast<size_t>(result.Added) * 60001);
    EXPECT_EQ(Index().size(), static_cast<size_t>(result.Added) * 12);

    // A later import appends after them.
    EXPECT_EQ(Import("<#BLOCK>z<#NR>1<#BLOCK><#NR>").Added, 1);
    EXPECT_EQ(Stored().back(), (std::pair<std::string, std::string>("z", "1")));
}

TEST_F(ImportTest, PartialRecordIsCutBeforeAppending)
{
    test::WriteDictionary(Folder, {{"a", "1"}}, "part");
    Paths = {Folder.File("part.idx"), Folder.File("part.ttl"), Folder.File("part.nr")};
    // Three stray bytes follow the one 12-byte record.
    WriteBytes(Paths.IndexPath, Index() + std::string("\x05\x00\x00", 3)); // a killed import's leftover
    EXPECT_EQ(Import("<#BLOCK>b<#NR>2<#BLOCK><#NR>").Added, 1);
    // The stray bytes are cut before the new record is appended, giving two whole records.
    EXPECT_EQ(Index().size(), 24u);
    EXPECT_EQ(Stored(), (Entries{{"a", "1"}, {"b", "2"}}));
}

TEST_F(ImportTest, TooLongExplanationsAreLeftOutAndCounted)
{
    // "item == 词条" CR LF is 14 bytes of an English-Chinese explanation.
    const std::string pairHead = "<#BLOCK>item<#HZ>" + kCiTiao + "<#NR>";
    struct Case
    {
        std::string name;
        std::string entry;
        int32_t added;
        int32_t tooLong;
    };
    // The first explanation is 65535 bytes once its trailing " \r\n" is trimmed. In the pairs, the
    // 14-byte head plus 65521 bytes is 65535. A pair over the limit loses both of its entries.
    const std::vector<Case> cases = {
        {"65535 bytes", "<#BLOCK>a<#NR>" + std::string(65535, 'x') + " \r\n", 1, 0},
        {"65536 bytes", "<#BLOCK>a<#NR>" + std::string(65536, 'x'), 0, 1},
        {"pair of 65535 bytes", pairHead + std::string(65535 - 14, 'x'), 2, 0},
        {"pair of 65536 bytes", pairHead + std::string(65536 - 14, 'x'), 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The trailing "b" entry shows that a refused entry does not stop the import.
        ImportResult result = Import(c.entry + "<#BLOCK>b<#NR>2<#BLOCK><#NR>");
        EXPECT_EQ(result.status, ImportResult::Status::Done);
        EXPECT_EQ(result.Added, c.added + 1); // the import goes on after a long one
        EXPECT_EQ(result.TooLong, c.tooLong);
        Entries stored = Stored();
        ASSERT_EQ(stored.size(), static_cast<size_t>(c.added + 1));
        EXPECT_EQ(stored.back(), (std::pair<std::string, std::string>("b", "2")));
        if (c.added > 0) {
            EXPECT_EQ(stored.front().second.size(), 65535u); // ContentLength read unsigned
        }
        if (c.tooLong > 0) {
            EXPECT_EQ(result.Message(), "文件导入完成，" + std::to_string(c.tooLong) + "条词条未导入：" +
                                            std::to_string(c.tooLong) + "条解释超过65535字节");
        }
    }
}

TEST_F(ImportTest, EntriesPastFiftyThousandAreLeftOutAndCounted)
{
    // The whole capacity from an empty dictionary: one entry too many.
    std::string text;
    // Entries 0 to 50000 are 50001 in all, one more than the dictionary takes.
    for (int n = 0; n <= 50000; ++n) {
        text += "<#BLOCK>" + std::to_string(n) + "<#NR>e";
    }
    text += "<#BLOCK><#NR>";
    ImportResult result = Import(text);
    EXPECT_EQ(result.status, ImportResult::Status::Done);
    EXPECT_EQ(result.Added, 50000);
    EXPECT_EQ(result.OverCapacity, 1);
    EXPECT_EQ(result.Message(), "文件导入完成，1条词条未导入：1条超出每部词典50000条的上限");
    EXPECT_EQ(Index().size(), 50000u * 12);
    // The last headword stored is "49999", so entry 50000 was left out.
    EXPECT_EQ(Title().substr(Title().size() - 6), std::string("49999\0", 6));

    // Records already there count; a pair needs room for both of its entries.
    struct Case
    {
        int existing;
        int32_t added;
        int32_t over;
    };
    const std::string pairThenOne = "<#BLOCK>p<#HZ>q<#NR>1<#BLOCK>a<#NR>2<#BLOCK><#NR>";
    // A pair is added only if both of its entries fit, and is otherwise left out whole. With 49999
    // records the pair is refused (2 over) but "a" still fits (1 added). With 49998 the pair fits
    // and "a" does not.
    for (const Case &c : {Case{49998, 2, 1}, Case{49999, 1, 2}, Case{50000, 0, 3}}) {
        SCOPED_TRACE(c.existing);
        Reset();
        // Zero-filled records only set the count of existing entries; the title file gets one NUL.
        WriteBytes(Paths.TitlePath, std::string(1, '\0'));
        WriteBytes(Paths.IndexPath, std::string(static_cast<size_t>(c.existing) * 12, '\0'));
        ImportResult r = Import(pairThenOne);
        EXPECT_EQ(r.Added, c.added);
        EXPECT_EQ(r.OverCapacity, c.over);
        EXPECT_EQ(Index().size(), static_cast<size_t>(c.existing + c.added) * 12);
    }
}

TEST_F(ImportTest, MessageNamesBothReasons)
{
    // With 49999 records, "a" is too long, "b" fills the last place, and "c" and "d" are over
    // capacity, so three are not imported.
    WriteBytes(Paths.IndexPath, std::string(49999 * 12, '\0'));
    ImportResult result = Import("<#BLOCK>a<#NR>" + std::string(70000, 'x') +
                                 "<#BLOCK>b<#NR>1<#BLOCK>c<#NR>2<#BLOCK>d<#NR>3<#BLOCK><#NR>");
    EXPECT_EQ(result.Added, 1);
    EXPECT_EQ(result.Message(), "文件导入完成，3条词条未导入：1条解释超过65535字节，2条超出每部词典50000条的上限");
}

TEST_F(ImportTest, OffsetsStayBelowTwoGigabytes)
{
    // A content file just short of 2^31 bytes (sparse): the first entry fits, the second does not.
    const int64_t size = (int64_t{1} << 31) - 10;
    std::filesystem::resize_file(Paths.ContentPath, static_cast<uintmax_t>(size));
    // "1" with its NUL ends at 2^31 - 8. "123456789" with its NUL would end at 2^31 + 2, so it is
    // refused, the import fails, and "c" is never reached.
    ImportResult result = Import("<#BLOCK>a<#NR>1<#BLOCK>b<#NR>123456789<#BLOCK>c<#NR>2<#BLOCK><#NR>");
    EXPECT_EQ(result.status, ImportResult::Status::Failed);
    EXPECT_EQ(result.Message(), "导入失败");
    EXPECT_EQ(result.Added, 1);
    std::string index = Index();
    ASSERT_EQ(index.size(), 12u);
    EXPECT_EQ(RecordAt(index, 0).ContentOffset, size);
    // The file grew only by "1\0"; nothing of the refused explanation was written.
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(Paths.ContentPath)), size + 2);
    EXPECT_EQ(Title(), std::string("a\0", 2));
}

// ---------------------------------------------------------------------------------------------
// The entry writer

TEST_F(ImportTest, AppendTitleAndWriteContent)
{
    // AppendTitle returns the offset it wrote at. kCi1 with its NUL is 7 bytes, so "ab" goes to 7.
    EXPECT_EQ(AppendTitle(Paths.TitlePath, kCi1), 0);
    EXPECT_EQ(AppendTitle(Paths.TitlePath, "ab"), 7);
    EXPECT_EQ(Title(), kCi1 + '\0' + std::string("ab\0", 3));

    // An offset of -1 appends. kJieShi with its NUL is 5 bytes, so "xyz" goes to 5.
    EXPECT_EQ(WriteContent(Paths.ContentPath, -1, kJieShi), 0);
    EXPECT_EQ(WriteContent(Paths.ContentPath, -1, "xyz"), 5);
    // Writing at offset 1 overwrites bytes 1 and 2 with "Q" and its NUL, and leaves the rest of
    // the file as it was.
    EXPECT_EQ(WriteContent(Paths.ContentPath, 1, "Q"), 1); // at a given offset
    EXPECT_EQ(Content(),
              kJieShi.substr(0, 1) + std::string("Q\0", 2) + kJieShi.substr(3) + '\0' + std::string("xyz\0", 4));

    // Missing files are not created; files a reader holds are not written.
    EXPECT_EQ(AppendTitle(Folder.File("none"), "a"), -1);
    EXPECT_EQ(WriteContent(Folder.File("none"), -1, "a"), 0);
    EXPECT_FALSE(std::filesystem::exists(Folder.File("none")));
    {
        // A shared lock from another open file description is enough to refuse the append.
        HeldLock reader(Paths.TitlePath, LOCK_SH);
        EXPECT_EQ(AppendTitle(Paths.TitlePath, "a"), -1);
    }
    // 7 + 3 bytes: nothing was appended while the lock was held.
    EXPECT_EQ(Title().size(), 10u);
}

// ---------------------------------------------------------------------------------------------
// The export

class ExportTest : public ImportTest
{
protected:
    // Imports text into the dictionary and opens a reader on it.
    DictionaryReader &Load(std::string_view text)
    {
        // The reader stays in the optional member so it outlives Load. It has to be reset before
        // another import into the same files, since an open reader makes the import fail.
        EXPECT_EQ(Import(text).status, ImportResult::Status::Done);
        Reader.emplace(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
        return *Reader;
    }

    std::string Target = Folder.File("export.txt");
    std::optional<DictionaryReader> Reader;
};

TEST_F(ExportTest, TwoEntriesByteForByte)
{
    DictionaryReader &reader = Load(kTwoEntries);
    std::vector<std::string> events;
    ExportObserver observer;
    // Started gets the entry count, Progress is reported once here with 1, and Finished comes
    // last.
    observer.Started = [&](int64_t maximum) { events.push_back("start " + std::to_string(maximum)); };
    observer.Progress = [&](int64_t position) { events.push_back(std::to_string(position)); };
    observer.Finished = [&] { events.push_back("finished"); };

    // The target is longer than the export, so comparing the whole file shows that it was replaced
    // rather than overwritten in place.
    WriteBytes(Target, std::string(500, 'o')); // an older, longer file is replaced whole
    ExportResult result = ExportTaggedText(reader, Target, observer);
    EXPECT_EQ(result.status, ExportResult::Status::Done);
    EXPECT_EQ(result.Message(), "");
    EXPECT_EQ(result.Written, 2);
    EXPECT_EQ(ReadBytes(Target), "<#BLOCK>" + kCi1 + "\r\n<#NR>" + kJieShi + "\r\n\r\n<#BLOCK>" + kCi2 + "\r\n<#NR>" +
                                     kJieShi + "\r\n\r\n<#BLOCK><#NR>");
    EXPECT_EQ(events, (std::vector<std::string>{"start 2", "1", "finished"}));
}

TEST_F(ExportTest, ParagraphMarksAndNoEntries)
{
    DictionaryReader &reader = Load("<#BLOCK>a<#NR>x</P>y</p>z<#BLOCK><#NR>");
    ASSERT_EQ(ExportTaggedText(reader, Target).status, ExportResult::Status::Done);
    // Each upper-case "</P>" becomes two CR LF pairs. The lower-case "</p>" is written as it is.
    EXPECT_EQ(ReadBytes(Target), "<#BLOCK>a\r\n<#NR>x\r\n\r\ny</p>z\r\n\r\n<#BLOCK><#NR>");

    // An open dictionary without entries gives the closing block alone, and no progress.
    Reader.reset();
    WriteBytes(Paths.IndexPath, "");
    // With a title file that is not empty, an empty index still opens, as IsOpen asserts below.
    WriteBytes(Paths.TitlePath, std::string("a\0", 2));
    DictionaryReader empty(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath);
    ASSERT_TRUE(empty.IsOpen());
    bool started = false;
    ExportObserver observer;
    observer.Started = [&](int64_t) { started = true; };
    EXPECT_EQ(ExportTaggedText(empty, Target, observer).Written, 0);
    EXPECT_EQ(ReadBytes(Target), "<#BLOCK><#NR>");
    // With no entries Started is never called, but the closing block is still written.
    EXPECT_FALSE(started);
}

TEST_F(ExportTest, DictionaryNotOpenWritesNoFile)
{
    // Three empty files do not open, and the export then creates no target.
    DictionaryReader reader(Paths.IndexPath, Paths.TitlePath, Paths.ContentPath); // three empty files
    ASSERT_FALSE(reader.IsOpen());
    ExportResult result = ExportTaggedText(reader, Target);
    EXPECT_EQ(result.status, ExportResult::Status::NotOpen);
    EXPECT_EQ(result.Message(), "词典未打开，不能导出");
    EXPECT_FALSE(std::filesystem::exists(Target));
}

TEST_F(ExportTest, RoundTripGivesTheSameDictionary)
{
    // Entries that come back unchanged: no trailing blanks, no paragraph marks, no markers.
    std::string text = kTwoEntries.substr(0, kTwoEntries.size() - 13);
    // A headword with a leading line break and a trailing tab, an explanation with leading blanks
    // and an inner line break, and an entry with an empty explanation.
    text += "<#BLOCK>\r\n" + kCi1 + "\t<#NR>  " + kJieShi + "\r\n\t" + kJieShi + "<#BLOCK>empty<#NR>";
    text += "<#BLOCK>\r\n<#NR>no headword<#BLOCK><#NR>";
    DictionaryReader &reader = Load(text);
    ASSERT_EQ(reader.EntryCount(), 5);
    ASSERT_EQ(ExportTaggedText(reader, Target).status, ExportResult::Status::Done);
    const std::string exported = ReadBytes(Target);

    DictionaryPaths original = Paths;
    Paths = {Folder.File("index.cd5"), Folder.File("title.cd5"), Folder.File("nr.cd5")};
    Reset();
    // The re-import into fresh files must reproduce the original three files byte for byte.
    ASSERT_EQ(ImportTaggedText(Target, Paths).Added, 5);
    EXPECT_EQ(Index(), ReadBytes(original.IndexPath));
    EXPECT_EQ(Title(), ReadBytes(original.TitlePath));
    EXPECT_EQ(Content(), ReadBytes(original.ContentPath));

    // A pair comes back as two ordinary entries with their shared explanation; "</P>" as line breaks.
    Paths = original;
    // The reader is closed before Reset and Load import into the original files again.
    Reader.reset();
    Reset();
    DictionaryReader &pairs = Load("<#BLOCK>item<#HZ>" + kCiTiao + "<#NR>a</P>b<#BLOCK><#NR>");
    ASSERT_EQ(ExportTaggedText(pairs, Target).status, ExportResult::Status::Done);
    Paths = {Folder.File("index.cd6"), Folder.File("title.cd6"), Folder.File("nr.cd6")};
    Reset();
    ASSERT_EQ(ImportTaggedText(Target, Paths).Added, 2);
    const std::string shared = "item == " + kCiTiao + "\r\na\r\n\r\nb";
    EXPECT_EQ(Stored(), (Entries{{"item", shared}, {kCiTiao, shared}}));
    // After the export the two entries are ordinary blocks, so the re-import writes the shared
    // explanation twice.
    EXPECT_EQ(Content(), shared + '\0' + shared + '\0'); // each with its own copy
}

// An export onto a symbolic link once replaced the link with a file. The file the link leads to is
// written now (through a temporary file beside it) and the link stays: absolute and relative
// links, a chain of two, and a link whose file does not exist yet.
TEST_F(ExportTest, OntoASymbolicLinkWritesTheFileItLeadsTo)
{
    Load(kTwoEntries);
    ASSERT_EQ(ExportTaggedText(*Reader, Target).status, ExportResult::Status::Done);
    const std::string exported = ReadBytes(Target);
    std::filesystem::create_directory(Folder.File("real"));
    // "second" links to the "relative" link, and so reaches b.txt through a chain of two.
    const struct
    {
        const char *Link;
        std::string LeadsTo; // as written in the link
        const char *File;    // the file written, in the test folder
        bool Exists;
    } cases[] = {
        {"absolute", Folder.File("real/a.txt"), "real/a.txt", true},
        {"relative", "real/b.txt", "real/b.txt", true},
        {"second", "relative", "real/b.txt", true},
        {"dangling", "real/new.txt", "real/new.txt", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Link);
        // b.txt serves two cases, so it is created, with mode 0640, only once; the dangling case
        // must not exist.
        if (c.Exists && !std::filesystem::exists(Folder.File(c.File))) {
            WriteBytes(Folder.File(c.File), "old");
            ::chmod(Folder.File(c.File).c_str(), 0640);
        }
        std::filesystem::create_symlink(c.LeadsTo, Folder.File(c.Link));
        ASSERT_EQ(ExportTaggedText(*Reader, Folder.File(c.Link)).status, ExportResult::Status::Done);
        EXPECT_TRUE(std::filesystem::is_symlink(Folder.File(c.Link)));
        EXPECT_EQ(std::filesystem::read_symlink(Folder.File(c.Link)).string(), c.LeadsTo);
        EXPECT_EQ(ReadBytes(Folder.File(c.File)), exported);
        if (c.Exists) {
            // The written file keeps its 0640 mode.
            EXPECT_EQ(std::filesystem::status(Folder.File(c.File)).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read);
        }
    }
    // A leftover whose name starts with a dot would be a temporary file left beside the target.
    for (const auto &item : std::filesystem::directory_iterator(Folder.File("real"))) {
        EXPECT_NE(item.path().filename().string().front(), '.') << "left behind: " << item.path();
    }
}

TEST_F(ExportTest, FailureKeepsTheOldTarget)
{
    Load(kTwoEntries);
    auto expectFailed = [&](const std::string &path) {
        ExportResult result = ExportTaggedText(*Reader, path);
        EXPECT_EQ(result.status, ExportResult::Status::CreateFailed);
        // The message names the path that was asked for.
        EXPECT_EQ(result.Message(), "文件" + path + "创建失败!");
    };

    {
        SCOPED_TRACE("target is a folder");
        std::string folder = Folder.File("folder");
        std::filesystem::create_directory(folder);
        WriteBytes(folder + "/inside", "kept");
        expectFailed(folder);
        EXPECT_EQ(ReadBytes(folder + "/inside"), "kept");
    }
    {
        SCOPED_TRACE("folder missing");
        expectFailed(Folder.File("missing/export.txt"));
        EXPECT_FALSE(std::filesystem::exists(Folder.File("missing")));
    }
    {
        SCOPED_TRACE("disk full part way");
        WriteBytes(Target, "old");
        // The reader is closed first, since Reset and the import need the files free.
        Reader.reset();
        Reset();
        std::string text;
        // 200 explanations of 20000 bytes make an export of over 4 MB, far past the 1000000-byte
        // limit.
        for (int n = 0; n < 200; ++n) {
            text += "<#BLOCK>h" + std::to_string(n) + "<#NR>" + std::string(20000, 'x');
        }
        DictionaryReader &big = Load(text + "<#BLOCK><#NR>");
        // The limit is set after Load, so only the export runs under it.
        FileSizeLimit limit(1000000);
        ASSERT_TRUE(limit.Active);
        ExportResult result = ExportTaggedText(big, Target);
        EXPECT_EQ(result.status, ExportResult::Status::CreateFailed);
        // The old target survives a write that failed part way.
        EXPECT_EQ(ReadBytes(Target), "old");
    }
    // Skipped as root, since root can write into a folder without write permission.
    if (::geteuid() != 0) {
        SCOPED_TRACE("read-only folder");
        std::string folder = Folder.File("locked");
        std::filesystem::create_directory(folder);
        WriteBytes(folder + "/export.txt", "old");
        ::chmod(folder.c_str(), 0555);
        expectFailed(folder + "/export.txt");
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(ReadBytes(folder + "/export.txt"), "old");
    }

    // No temporary file is left beside a target.
    for (const auto &item : std::filesystem::directory_iterator(Folder.Path)) {
        EXPECT_NE(item.path().filename().string().front(), '.') << item.path();
    }
}

} // namespace
} // namespace lexivo
