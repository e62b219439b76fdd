// SPDX-License-Identifier: MIT
// The descriptor INI form, discovery, loading, saving and the files of a new dictionary.
#include "store/catalogue.h"
#include "store/messages.h"
#include "testutil.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lexivo {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// "自定义词典" in GBK: the name the new-dictionary dialog offers.
const std::string kDefaultName = "\xD7\xD4\xB6\xA8\xD2\xE5\xB4\xCA\xB5\xE4";

// Builds a descriptor exactly as these tests expect a saved one to read: CRLF line ends,
// upper-case keys in the order NAME, INDEXFILE, TITLEFILE, NRFILE, SELECTED, and SELECTED "0"
// unless given. Saved files are compared to it byte for byte.
std::string Descriptor(std::string_view name, std::string_view index, std::string_view title, std::string_view content,
                       std::string_view selected = "0")
{
    return "[Sumara]\r\nNAME=" + std::string(name) + "\r\nINDEXFILE=" + std::string(index) +
           "\r\nTITLEFILE=" + std::string(title) + "\r\nNRFILE=" + std::string(content) +
           "\r\nSELECTED=" + std::string(selected) + "\r\n";
}

// A descriptor that loads: each data value is a prefix and the name, so Good("A") names the files
// i.A, t.A and n.A, resolved against the folder, and leaves the dictionary unticked.
std::string Good(std::string_view name)
{
    return Descriptor(name, "i." + std::string(name), "t." + std::string(name), "n." + std::string(name));
}

// Slot names in catalogue order, so a single comparison checks both which descriptors loaded and
// the order they came in.
std::vector<std::string> Names(const std::vector<DictionarySlot> &slots)
{
    std::vector<std::string> names;
    for (const auto &slot : slots) {
        names.push_back(slot.Name);
    }
    return names;
}

// Numbers

TEST(ProfileInteger, ParsesDecimalHexAndSign)
{
    // Decimal with an optional sign and surrounding blanks, hex after 0x or 0X, and a leading zero
    // read as decimal ("010" gives 10, not 8). Empty text, a bare sign, trailing letters, "0x"
    // with no digits and blanks between digits all give nullopt.
    const struct
    {
        const char *text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {"2", 2},
        {"-3", -3},
        {"+4", 4},
        {" 7 ", 7},
        {"0x10", 16},
        {"0X1f", 31},
        {"-0x10", -16},
        {"010", 10},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1a", std::nullopt},
        {"0x", std::nullopt},
        {"0xg", std::nullopt},
        {"1 2", std::nullopt},
        // Too large for 32 bits: held at the limit, never wrapped to zero.
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"0x100000000", INT32_MAX},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
    };
    // The text goes into the failure message so a failing case can be told apart from the others.
    for (const auto &c : cases) {
        EXPECT_EQ(ParseProfileInteger(c.text), c.expected) << "text: \"" << c.text << "\"";
    }
}

// The INI form

TEST(IniFile, ReadsNamesWithoutCaseAndValuesWithoutBlanks)
{
    IniFile ini;
    // Keys before any section or in another section never answer for Sumara. The section name
    // matches without case and with the blanks inside its brackets trimmed. A repeated key keeps
    // its first value. A later section of the same name adds its keys. A line starting with a
    // semicolon is no key.
    ini.Parse("NAME=outside any section\n"
              "; comment=not a key\r\n"
              "[other]\n"
              "NAME=other section\n"
              "[ sUmArA ]\r\n"
              "  name  =  A dictionary  \r\n"
              "Quoted=\"  padded  \"\n"
              "Half=\"open\n"
              "Empty=\n"
              "Count=0x10\n"
              "Word=yes\n"
              "Name=second occurrence\n"
              "\xC4\x61=trail byte a\n"
              "[Sumara]\n"
              "Late=in a second section of the same name\n");
    // Quotes are stripped only when they close the value, so Quoted keeps its inner blanks while
    // Half keeps its lone leading quote. A key with nothing after "=" gives the empty string
    // rather than the default.
    const struct
    {
        const char *key;
        const char *expected;
    } cases[] = {
        {"NAME", "A dictionary"},
        {"quoted", "  padded  "},
        {"half", "\"open"},
        {"empty", ""},
        {"missing", "default"},
        {"late", "in a second section of the same name"},
        {"\xC4\x61", "trail byte a"},
        // The trailing byte of a two-byte character is not a letter to fold.
        {"\xC4\x41", "default"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ini.ReadString("Sumara", c.key, "default"), c.expected) << "key: " << c.key;
    }
    // ReadInteger follows the ParseProfileInteger rules: "0x10" gives 16. "yes" is no number, so
    // the default 0 comes back, as for a missing key.
    EXPECT_EQ(ini.ReadInteger("SUMARA", "count", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Sumara", "word", 0), 0);
    EXPECT_EQ(ini.ReadInteger("Sumara", "missing", 5), 5);
    // Section names are looked up without case. Reading from a section that does not exist gives
    // the default.
    EXPECT_TRUE(ini.HasSection("OTHER"));
    EXPECT_FALSE(ini.HasSection("none"));
    EXPECT_EQ(ini.ReadString("none", "NAME", "d"), "d");
}

TEST(IniFile, WritingKeepsEverythingElse)
{
    IniFile ini;
    // Lines end in LF here, so the expected text below also shows that every line is written back
    // with CRLF.
    ini.Parse("; made by hand\n"
              "[Sumara]\n"
              "name=old\n"
              "Extra=kept\n"
              "\n"
              "[Other]\n"
              "SELECTED=not ours\n");
    ini.WriteString("Sumara", "NAME", "new");      // replaced in place
    ini.WriteString("Sumara", "SELECTED", "1");    // appended after the section's last line
    ini.WriteString("Third", "KEY", "v");          // section appended to the file
    ini.WriteString("Other", "Added", " blanks "); // quoted so that the blanks survive
    // The replaced key takes the case it was written with ("name" becomes "NAME"). A new key goes
    // after the section's last key line, before its blank line. A new section is preceded by a
    // blank line.
    EXPECT_EQ(ini.Text(), "; made by hand\r\n"
                          "[Sumara]\r\n"
                          "NAME=new\r\n"
                          "Extra=kept\r\n"
                          "SELECTED=1\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "SELECTED=not ours\r\n"
                          "Added=\" blanks \"\r\n"
                          "\r\n"
                          "[Third]\r\n"
                          "KEY=v\r\n");

    // Parsing the written text again shows the quoted value comes back with its blanks, and that
    // keys still match without case.
    IniFile again;
    again.Parse(ini.Text());
    EXPECT_EQ(again.ReadString("Other", "added"), " blanks ");
    EXPECT_EQ(again.ReadString("Other", "SELECTED"), "not ours");
}

TEST(IniFile, EmptyFileGetsSectionThenKeys)
{
    IniFile ini;
    // With no sections at all, the first write creates the [Sumara] header before its key.
    ini.WriteString("Sumara", "NAME", "\"quoted\"");
    ini.WriteString("Sumara", "INDEXFILE", "a\r\nb");
    // A value whose ends are quotes is wrapped in one more pair, so reading strips only the outer
    // pair. CR and LF each become a blank ("a\r\nb" gives "a  b"), so a value can never break its
    // line.
    EXPECT_EQ(ini.Text(), "[Sumara]\r\nNAME=\"\"quoted\"\"\r\nINDEXFILE=a  b\r\n");
    IniFile again;
    again.Parse(ini.Text());
    EXPECT_EQ(again.ReadString("Sumara", "NAME"), "\"quoted\"");
}

// Paths

TEST(Paths, NormaliseFolderEndsInOneSlash)
{
    // Any number of trailing slashes collapse to one. Root stays "/". An empty folder becomes
    // "./", so joining a file name to it still gives a relative path.
    EXPECT_EQ(NormaliseFolder("/a/b"), "/a/b/");
    EXPECT_EQ(NormaliseFolder("/a/b/"), "/a/b/");
    EXPECT_EQ(NormaliseFolder("/a/b///"), "/a/b/");
    EXPECT_EQ(NormaliseFolder("/"), "/");
    EXPECT_EQ(NormaliseFolder("rel"), "rel/");
    EXPECT_EQ(NormaliseFolder(""), "./");
}

TEST(Paths, DataValuesStayInTheProgramFolder)
{
    // Backslashes become slashes and the value is joined to the folder. Rejected values: empty,
    // absolute, starting with a backslash, carrying a drive letter, or having ".." as a whole
    // component anywhere. Dots within a name ("..x", "x..") and a "." component pass.
    const struct
    {
        const char *value;
        std::optional<std::string> expected;
    } cases[] = {
        {"index.cd1", "/p/index.cd1"},
        {"sub\\dict.idx", "/p/sub/dict.idx"},
        {"sub/deeper\\x", "/p/sub/deeper/x"},
        {"./x", "/p/./x"},
        {"..x", "/p/..x"},
        {"x..", "/p/x.."},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"c:x", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"sub/../x", std::nullopt},
        {"sub\\..\\..\\x", std::nullopt},
        {"sub/..", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ResolveDataValue("/p", c.value), c.expected) << "value: " << c.value;
    }
    // The explicit length of 10 keeps the bytes after the NUL, which climb out of the folder, so
    // the whole value is judged and rejected.
    EXPECT_EQ(ResolveDataValue("/p", std::string_view("a\0/../../x", 10)), std::nullopt);
}

// Discovery and loading

TEST(Catalogue, FindsIniFilesSortedWithoutCase)
{
    TempFolder dir;
    // Only regular files whose name ends in ".ini", in any case, count. "ini", "x.ini.bak" and the
    // folder named folder.ini stay out.
    for (const char *name : {"b.ini", "A.INI", "a0.ini", "C.Ini", "notes.txt", "ini", "x.ini.bak"}) {
        WriteBytes(dir.File(name), "");
    }
    std::filesystem::create_directory(dir.File("folder.ini"));
    const std::vector<std::string> expected = {dir.Folder() + "A.INI", dir.Folder() + "a0.ini", dir.Folder() + "b.ini",
                                               dir.Folder() + "C.Ini"};
    // Sorted without case, so A.INI, a0.ini, b.ini, C.Ini. The folder may be given with or without
    // its trailing slash. A missing folder gives an empty list.
    EXPECT_EQ(FindDescriptors(dir.Path), expected);
    EXPECT_EQ(FindDescriptors(dir.Folder()), expected);
    EXPECT_TRUE(FindDescriptors(dir.File("missing")).empty());
}

// The program's own descriptors come after all others, by their number, so that a dictionary made
// later never takes the number of one made before it; other names compare digits as numbers.
TEST(Catalogue, OwnDescriptorsComeLastByNumberAndNumbersInNamesCompareAsNumbers)
{
    TempFolder dir;
    for (const char *name :
         {"cd10.ini", "gs.ini", "cd8.ini", "hy10.ini", "CD9.INI", "hy2.ini", "cdx.ini", "hy02.ini"}) {
        WriteBytes(dir.File(name), "");
    }
    std::vector<std::string> expected;
    // "cdx" has no number, so it sorts with the other names. "hy10" comes after "hy2" because the
    // digits compare as numbers. cd8, CD9 and cd10 come last, matched without case and ordered by
    // number.
    for (const char *name :
         {"cdx.ini", "gs.ini", "hy02.ini", "hy2.ini", "hy10.ini", "cd8.ini", "CD9.INI", "cd10.ini"}) {
        expected.push_back(dir.Folder() + name);
    }
    EXPECT_EQ(FindDescriptors(dir.Path), expected);
}

TEST(Catalogue, SkippedDescriptorsLeaveNoGap)
{
    TempFolder dir;
    WriteBytes(dir.File("a.ini"), Good("A"));
    // Each descriptor from b to i is skipped for the reason beside it. c has no Sumara section,
    // and i is not INI text at all.
    WriteBytes(dir.File("b.ini"), Descriptor("B", "i", "t", "")); // empty NRFILE
    WriteBytes(dir.File("c.ini"), "[Other]\r\nNAME=C\r\nINDEXFILE=i\r\nTITLEFILE=t\r\nNRFILE=n\r\n");
    WriteBytes(dir.File("d.ini"), Good("D"));
    WriteBytes(dir.File("e.ini"), Descriptor("", "i", "t", "n"));               // empty NAME
    WriteBytes(dir.File("f.ini"), Descriptor("F", "/etc/passwd", "t", "n"));    // absolute
    WriteBytes(dir.File("g.ini"), Descriptor("G", "i", "..\\..\\t", "n"));      // climbs out
    WriteBytes(dir.File("h.ini"), Descriptor("H", "i", "t", "sub\\..\\..\\x")); // climbs out
    WriteBytes(dir.File("i.ini"), "not an ini file at all\n\x01\x02");
    // Lower-case keys, blanks around names and values, and LF line ends are all accepted.
    // SELECTED=2 ticks the dictionary.
    WriteBytes(dir.File("j.ini"), "[sumara]\nname = J \nindexfile= i.J\ntitlefile =t.J\nnrfile=n.J\nselected=2\n");

    const auto slots = LoadCatalogue(dir.Path);
    // Skipped descriptors take no index, so J, the tenth file, is slots[2].
    ASSERT_EQ(Names(slots), (std::vector<std::string>{"A", "D", "J"}));
    EXPECT_EQ(slots[0].DescriptorPath, dir.Folder() + "a.ini");
    EXPECT_EQ(slots[0].IndexPath, dir.Folder() + "i.A");
    EXPECT_EQ(slots[0].TitlePath, dir.Folder() + "t.A");
    EXPECT_EQ(slots[0].ContentPath, dir.Folder() + "n.A");
    EXPECT_FALSE(slots[0].Selected);
    EXPECT_EQ(slots[2].DescriptorPath, dir.Folder() + "j.ini");
    EXPECT_EQ(slots[2].ContentPath, dir.Folder() + "n.J");
    EXPECT_TRUE(slots[2].Selected);
}

TEST(Catalogue, SelectedIsAnyNonZeroNumberAndWrittenAsOneOrZero)
{
    const struct
    {
        const char *line; // the SELECTED line, or none
        bool ticked;
    } cases[] = {
        {"SELECTED=1", true},    {"SELECTED=2", true},  {"SELECTED=0x10", true}, {"SELECTED=-1", true},
        {"selected = 1 ", true}, {"SELECTED=0", false}, {"SELECTED=yes", false}, {"SELECTED=", false},
        {"SELECTED=0x0", false}, {"", false},
    };
    // Each case gets a fresh folder. The slot is read, saved again, and the file reread to see
    // SELECTED written as exactly "1" or "0". With no SELECTED line the key is added as "0".
    for (const auto &c : cases) {
        TempFolder dir;
        const std::string path = dir.File("d.ini");
        WriteBytes(path,
                   "[Sumara]\r\nNAME=n\r\nINDEXFILE=i\r\nTITLEFILE=t\r\nNRFILE=c\r\n" + std::string(c.line) + "\r\n");
        const auto slot = ReadDescriptor(dir.Path, path);
        ASSERT_TRUE(slot) << c.line;
        EXPECT_EQ(slot->Selected, c.ticked) << c.line;

        ASSERT_TRUE(SaveDescriptor(*slot)) << c.line;
        IniFile written;
        ASSERT_TRUE(written.Load(path));
        EXPECT_EQ(written.ReadString("Sumara", "SELECTED"), c.ticked ? "1" : "0") << c.line;
    }
}

TEST(Catalogue, AtMostTwentySlotsAndTheRestIsNotTouched)
{
    TempFolder dir;
    // d01 to d21 sort in number order, so d21 is the twenty-first descriptor and falls beyond the
    // limit of twenty slots.
    for (int i = 1; i <= 21; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "d%02d.ini", i);
        WriteBytes(dir.File(name), Good("D" + std::to_string(i)));
    }
    // d21 is rewritten with LF line ends, so any rewrite by SaveCatalogue would show up as CRLF.
    const std::string lastText = "[Sumara]\nNAME=D21\nINDEXFILE=i\nTITLEFILE=t\nNRFILE=n\nSELECTED=0\n";
    WriteBytes(dir.File("d21.ini"), lastText);

    auto slots = LoadCatalogue(dir.Path);
    ASSERT_EQ(slots.size(), 20u);
    EXPECT_EQ(slots.front().Name, "D1");
    EXPECT_EQ(slots.back().Name, "D20");

    for (auto &slot : slots) {
        slot.Selected = true;
    }
    // -1 means every slot was written. d21 keeps its bytes, while d20 comes out in the full CRLF
    // form with SELECTED=1.
    EXPECT_EQ(SaveCatalogue(slots), -1);
    EXPECT_EQ(ReadBytes(dir.File("d21.ini")), lastText);
    EXPECT_EQ(ReadBytes(dir.File("d20.ini")), Descriptor("D20", "i.D20", "t.D20", "n.D20", "1"));
}

// Saving

TEST(Catalogue, DataValuesAreWrittenBackAsRead)
{
    TempFolder dir;
    const std::string path = dir.File("mine.ini");
    // The data values mix backslashes and slashes, and NRFILE has blanks around it. The paths get
    // slashes, but IndexValue keeps the text as read.
    WriteBytes(path, "[Sumara]\nNAME=Mine\nINDEXFILE=dicts\\mine.idx\nTITLEFILE=dicts/mine.ttl\n"
                     "NRFILE=  dicts\\sub\\mine.nr  \nSELECTED=0\n");
    auto slots = LoadCatalogue(dir.Path);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].IndexPath, dir.Folder() + "dicts/mine.idx");
    EXPECT_EQ(slots[0].TitlePath, dir.Folder() + "dicts/mine.ttl");
    EXPECT_EQ(slots[0].ContentPath, dir.Folder() + "dicts/sub/mine.nr");
    EXPECT_EQ(slots[0].IndexValue, "dicts\\mine.idx");

    slots[0].Selected = true;
    // Saving writes the stored values, not the resolved paths, so the backslashes survive. The
    // blanks around NRFILE do not survive, since they were trimmed on reading.
    ASSERT_EQ(SaveCatalogue(slots), -1);
    EXPECT_EQ(ReadBytes(path), Descriptor("Mine", "dicts\\mine.idx", "dicts/mine.ttl", "dicts\\sub\\mine.nr", "1"));

    const auto again = LoadCatalogue(dir.Path);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].IndexPath, slots[0].IndexPath);
    EXPECT_EQ(again[0].ContentPath, slots[0].ContentPath);
    EXPECT_TRUE(again[0].Selected);
}

TEST(Catalogue, SavingKeepsOtherKeysSectionsAndComments)
{
    TempFolder dir;
    const std::string path = dir.File("d.ini");
    // The comment, other sections, the unknown Version key, blank lines and the key order survive
    // a save. Only the five known keys are rewritten, with upper-case names and CRLF line ends.
    WriteBytes(path, "; dictionary of place names\n"
                     "[Info]\n"
                     "Source=survey\n"
                     "\n"
                     "[SUMARA]\n"
                     "name=\xB5\xD8\xC3\xFB\n"
                     "Version=3\n"
                     "indexfile=p.idx\n"
                     "titlefile=p.ttl\n"
                     "nrfile=p.nr\n"
                     "selected=0x10\n"
                     "\n"
                     "[Colours]\n"
                     "Back=white\n");
    auto slots = LoadCatalogue(dir.Path);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].Name, "\xB5\xD8\xC3\xFB");
    // selected=0x10 reads as ticked, and unticking writes it back as plain 0.
    EXPECT_TRUE(slots[0].Selected);
    slots[0].Selected = false;
    ASSERT_EQ(SaveCatalogue(slots), -1);
    EXPECT_EQ(ReadBytes(path), "; dictionary of place names\r\n"
                               "[Info]\r\n"
                               "Source=survey\r\n"
                               "\r\n"
                               "[SUMARA]\r\n"
                               "NAME=\xB5\xD8\xC3\xFB\r\n"
                               "Version=3\r\n"
                               "INDEXFILE=p.idx\r\n"
                               "TITLEFILE=p.ttl\r\n"
                               "NRFILE=p.nr\r\n"
                               "SELECTED=0\r\n"
                               "\r\n"
                               "[Colours]\r\n"
                               "Back=white\r\n");
}

TEST(Catalogue, MissingDescriptorIsCreated)
{
    TempFolder dir;
    DictionarySlot slot;
    slot.Name = kDefaultName;
    slot.DescriptorPath = dir.File("cd1.ini");
    slot.IndexValue = "index.cd1";
    slot.TitleValue = "title.cd1";
    slot.ContentValue = "nr.cd1";
    // A slot made without values writes the file names of its paths.
    DictionarySlot bare;
    bare.Name = "Bare";
    bare.DescriptorPath = dir.File("bare.ini");
    bare.IndexPath = dir.File("b.idx");
    bare.TitlePath = dir.File("b.ttl");
    bare.ContentPath = dir.File("b.nr");
    bare.Selected = true;

    // Neither descriptor exists beforehand. Both are created from their fields, and slot uses its
    // given values.
    ASSERT_EQ(SaveCatalogue({slot, bare}), -1);
    EXPECT_EQ(ReadBytes(slot.DescriptorPath), Descriptor(kDefaultName, "index.cd1", "title.cd1", "nr.cd1"));
    EXPECT_EQ(ReadBytes(bare.DescriptorPath), Descriptor("Bare", "b.idx", "b.ttl", "b.nr", "1"));
}

TEST(Catalogue, FailedWriteStopsAtThatSlot)
{
    TempFolder dir;
    WriteBytes(dir.File("plain"), "a regular file, no folder");
    std::filesystem::create_directory(dir.File("folder.ini"));
    const auto slotAt = [&](const std::string &path) {
        DictionarySlot slot;
        slot.Name = "n";
        slot.DescriptorPath = path;
        slot.IndexValue = slot.TitleValue = slot.ContentValue = "x";
        return slot;
    };
    // A path below a regular file cannot be written, also for root; neither can a folder
    // standing where the descriptor should be.
    for (const std::string &bad : {dir.File("plain") + "/d.ini", dir.File("folder.ini")}) {
        const std::vector<DictionarySlot> slots = {slotAt(dir.File("first.ini")), slotAt(bad),
                                                   slotAt(dir.File("third.ini"))};
        // SaveCatalogue returns the index of the first slot it cannot write. Slots before it are
        // written, and it stops there, so third.ini is never created.
        EXPECT_EQ(SaveCatalogue(slots), 1) << bad;
        EXPECT_TRUE(std::filesystem::exists(dir.File("first.ini")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("third.ini")));
        // The message format in the form these tests expect for the path that failed.
        EXPECT_EQ(msg::UnableToWrite(bad), "Unable to write to " + bad);
    }
    // The folder standing at the descriptor's path is left as it was, not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.ini")));
}

TEST(Catalogue, FailedWriteLeavesTheOldDescriptor)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    TempFolder dir;
    const std::string path = dir.File("d.ini");
    const std::string old = Good("D");
    WriteBytes(path, old);
    auto slots = LoadCatalogue(dir.Path);
    ASSERT_EQ(slots.size(), 1u);
    slots[0].Selected = true;
    ::chmod(dir.Path.c_str(), 0555);
    EXPECT_EQ(SaveCatalogue(slots), 0);
    ::chmod(dir.Path.c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), old);
}

// Creation

TEST(Creation, NewNumberFollowsTheSlotCount)
{
    TempFolder dir;
    // With 3 slots the new number is 4. The three data files are created empty, while the
    // descriptor is left for SaveCatalogue to write.
    const DictionarySlot slot = CreateDictionaryFiles(dir.Path, 3, kDefaultName);
    EXPECT_EQ(slot.Name, kDefaultName);
    EXPECT_FALSE(slot.Selected);
    EXPECT_EQ(slot.DescriptorPath, dir.Folder() + "cd4.ini");
    EXPECT_EQ(slot.IndexPath, dir.Folder() + "index.cd4");
    EXPECT_EQ(slot.TitlePath, dir.Folder() + "title.cd4");
    EXPECT_EQ(slot.ContentPath, dir.Folder() + "nr.cd4");
    EXPECT_EQ(slot.IndexValue, "index.cd4");
    EXPECT_EQ(slot.TitleValue, "title.cd4");
    EXPECT_EQ(slot.ContentValue, "nr.cd4");
    for (const std::string &path : {slot.IndexPath, slot.TitlePath, slot.ContentPath}) {
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(slot.DescriptorPath)); // left to SaveCatalogue

    // Saving and loading again round-trips the name and paths, and writes the plain values.
    ASSERT_EQ(SaveCatalogue({slot}), -1);
    const auto loaded = LoadCatalogue(dir.Path);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Name, kDefaultName);
    EXPECT_EQ(loaded[0].IndexPath, slot.IndexPath);
    EXPECT_EQ(ReadBytes(slot.DescriptorPath), Descriptor(kDefaultName, "index.cd4", "title.cd4", "nr.cd4"));
}

TEST(Creation, NeverTakesOverAnExistingFile)
{
    // A number is used only when none of its four files exists. Each case takes 4, and nr.cd5
    // takes 5, so 6 is chosen. No existing file changes, and no file of number 5 is made.
    for (const char *existing : {"cd4.ini", "index.cd4", "title.cd4", "nr.cd4"}) {
        TempFolder dir;
        WriteBytes(dir.File(existing), "someone else's data");
        WriteBytes(dir.File("nr.cd5"), "also taken");
        const DictionarySlot slot = CreateDictionaryFiles(dir.Path, 3, "X");
        EXPECT_EQ(slot.DescriptorPath, dir.Folder() + "cd6.ini") << existing;
        EXPECT_EQ(slot.ContentPath, dir.Folder() + "nr.cd6") << existing;
        EXPECT_EQ(ReadBytes(dir.File(existing)), "someone else's data") << existing;
        EXPECT_EQ(ReadBytes(dir.File("nr.cd5")), "also taken");
        EXPECT_FALSE(std::filesystem::exists(dir.File("index.cd5"))) << existing;
        EXPECT_TRUE(std::filesystem::exists(dir.File("index.cd6"))) << existing;
    }
}

TEST(Creation, EmptyNameIsSkippedAtTheNextLoad)
{
    TempFolder dir;
    // An empty name is still saved, but loading skips it, so the catalogue reads as empty.
    const DictionarySlot slot = CreateDictionaryFiles(dir.Path, 0, "");
    EXPECT_EQ(slot.Name, "");
    EXPECT_EQ(slot.DescriptorPath, dir.Folder() + "cd1.ini");
    ASSERT_EQ(SaveCatalogue({slot}), -1);
    EXPECT_TRUE(LoadCatalogue(dir.Path).empty());
    // Its files stay, so the next creation takes the next number.
    EXPECT_EQ(CreateDictionaryFiles(dir.Path, 0, "Y").DescriptorPath, dir.Folder() + "cd2.ini");
}

TEST(Creation, NumberIsAboveEveryDescriptorTheProgramMade)
{
    TempFolder dir;
    WriteBytes(dir.File("a.ini"), Good("A"));
    // cd12.ini already exists, so with a slot count of 2 the number becomes 13, not 3.
    WriteBytes(dir.File("cd12.ini"), Good("B"));
    const DictionarySlot slot = CreateDictionaryFiles(dir.Path, 2, "C");
    EXPECT_EQ(slot.DescriptorPath, dir.Folder() + "cd13.ini");
    ASSERT_EQ(SaveCatalogue({slot}), -1);
    const auto paths = FindDescriptors(dir.Path);
    ASSERT_EQ(paths.size(), 3u);
    // Being an own descriptor with the highest number, the new one sorts last.
    EXPECT_EQ(paths.back(), slot.DescriptorPath);
}

TEST(Creation, FolderThatCannotHoldFilesLeavesThemMissing)
{
    TempFolder dir;
    WriteBytes(dir.File("plain"), "");
    // The folder path names a regular file. The path is still formed as folder plus "/index.cd1",
    // and no file is created there.
    const DictionarySlot slot = CreateDictionaryFiles(dir.File("plain"), 0, "Z");
    EXPECT_EQ(slot.IndexPath, dir.File("plain") + "/index.cd1");
    EXPECT_FALSE(std::filesystem::exists(slot.IndexPath));
}

} // namespace
} // namespace lexivo
