// SPDX-License-Identifier: MIT
// dictd databases built here (and, where Debian's dictfmt and dictzip are installed, by them):
// base-64 offsets, the database's own entries, encodings, dictzip and damaged indexes.

#include "formats/dictdformat.h"
#include "gzipfixture.h"
#include "store/encoding.h"
#include "testutil.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace lexivo {
namespace {

// Writes a value in the standard base-64 alphabet, most significant digit first. The do-while
// makes 0 give "A". For example, 427 % 64 = 43 gives 'r', and 427 / 64 = 6 gives 'G', so the
// result is "Gr", matching the case in BaseSixtyFourNumbers.
std::string Digits(uint64_t value)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    do {
        out.insert(out.begin(), digits[value % 64]);
        value /= 64;
    } while (value > 0);
    return out;
}

// An in-memory dictd database: Dict holds the texts back to back, and Index holds one line per
// entry.
struct Database
{
    std::string Index, Dict;
    void Add(const std::string &headword, const std::string &text)
    {
        // The offset is Dict's size before the append, so this line must come before the next one.
        Index += headword + "\t" + Digits(Dict.size()) + "\t" + Digits(text.size()) + "\n";
        Dict += text;
    }
};

// Converts the builder's headwords and explanations to UTF-8 so they can be compared with
// literals.
std::vector<std::pair<std::string, std::string>> Utf8Entries(const DictionaryBuilder &builder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &entry : builder.Entries()) {
        entries.emplace_back(ToUtf8(entry.Headword), ToUtf8(entry.Explanation));
    }
    return entries;
}

TEST(DictdFormatTest, BaseSixtyFourNumbers)
{
    // The empty string, a character outside the alphabet, and eleven digits are all rejected.
    // Eleven "A"s fail even though their value is 0, so the limit is on length. Ten '/' digits
    // fill 60 bits, giving 2^60 - 1.
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> cases = {
        {"A", 0},
        {"B", 1},
        {"/", 63},
        {"BA", 64},
        {"Gr", 6 * 64 + 43},
        {"", std::nullopt},
        {"A=", std::nullopt},
        {"AAAAAAAAAAA", std::nullopt},
        {"//////////", (uint64_t{1} << 60) - 1},
    };
    for (const auto &[digits, value] : cases) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(DictdNumber(digits), value);
    }
}

TEST(DictdFormatTest, EntriesNameAndEncoding)
{
    Database db;
    // The name comes from the line after the headword in 00-database-short, and the empty
    // 00-database-utf8 entry marks the text as UTF-8. Neither appears among the entries. Expected
    // below: Latin headwords upper-cased, LF turned into CR LF, and trailing blank lines dropped.
    db.Add("00-database-short", "00-database-short\n     Free Words\n");
    db.Add("00-database-utf8", "");
    db.Add("apple", "apple\n   a fruit\n\n");
    db.Add("你好", "你好\n   hello");
    DictionaryBuilder builder;
    const SourceReport report = ReadDictd(db.Index, db.Dict, builder);
    ASSERT_TRUE(report.Ok) << report.Problem;
    EXPECT_EQ(report.Name, "Free Words");
    EXPECT_TRUE(report.Notes.empty());
    const std::vector<std::pair<std::string, std::string>> expected = {{"APPLE", "apple\r\n   a fruit"},
                                                                       {"你好", "你好\r\n   hello"}};
    EXPECT_EQ(Utf8Entries(builder), expected);
}

TEST(DictdFormatTest, EightBitDatabaseIsReadAsLatin1)
{
    Database db;
    // Without the UTF-8 entry, bytes are taken as ISO-8859-1 and a note says so. The short-name
    // entry spelled without hyphens is still recognised, and its name follows on the same line.
    db.Add("00databaseshort", "00databaseshort Alte W\xF6rter");
    db.Add("caf\xE9", "caf\xE9: coffee");
    DictionaryBuilder builder;
    const SourceReport report = ReadDictd(db.Index, db.Dict, builder);
    ASSERT_TRUE(report.Ok);
    EXPECT_EQ(ToUtf8(report.Name), "Alte Wörter");
    EXPECT_EQ(Utf8Entries(builder), (std::vector<std::pair<std::string, std::string>>{{"CAFÉ", "café: coffee"}}));
    EXPECT_EQ(report.Notes, std::vector<std::string>{"词典没有标明UTF-8，按ISO-8859-1读取"});
}

TEST(DictdFormatTest, DamagedIndexIsToldNotHidden)
{
    Database db;
    db.Add("good", "text");
    // Appended lines: no tabs, a '*' digit, an offset past the end of .dict, and a length past it.
    // The first two count as malformed lines and the last two as out of range. The good entry is
    // still imported and the report stays Ok.
    const std::string index = db.Index + "no tabs here\n" + "bad\tA*\tB\n" + "far\tBAAA\tB\n" + "long\tA\t////\n";
    DictionaryBuilder builder;
    const SourceReport report = ReadDictd(index, db.Dict, builder);
    ASSERT_TRUE(report.Ok);
    EXPECT_EQ(builder.Entries().size(), 1u);
    EXPECT_EQ(report.Notes, (std::vector<std::string>{"2行.index不是“词目<TAB>位置<TAB>长度”，没有导入",
                                                      "2条词条的位置超出.dict文件，没有导入"}));

    DictionaryBuilder none;
    // An index holding only a database entry, or nothing at all, gives no entries and is not Ok.
    EXPECT_FALSE(ReadDictd("00-database-utf8\tA\tA\n", "", none).Ok);
    EXPECT_FALSE(ReadDictd("", "", none).Ok);
}

TEST(DictdFormatTest, DictzipBesideTheIndex)
{
    test::TempFolder folder;
    Database db;
    db.Add("one", "1");
    test::WriteBytes(folder.File("db.index"), db.Index);
    // Only the gzip-compressed .dict.dz exists. ReadDictdFiles finds it from the index path.
    test::WriteBytes(folder.File("db.dict.dz"), test::Gzip(db.Dict));
    DictionaryBuilder builder;
    const SourceReport report = ReadDictdFiles(folder.File("db.index"), builder);
    ASSERT_TRUE(report.Ok) << report.Problem;
    EXPECT_EQ(Utf8Entries(builder), (std::vector<std::pair<std::string, std::string>>{{"ONE", "1"}}));
}

// The database dictfmt writes, dictzip'ed by dictzip.
TEST(DictdFormatTest, FilesOfDictfmt)
{
    // Skipped when either tool is not executable at its /usr/bin path.
    if (::access("/usr/bin/dictfmt", X_OK) != 0 || ::access("/usr/bin/dictzip", X_OK) != 0) {
        GTEST_SKIP() << "dictfmt and dictzip are not installed";
    }
    test::TempFolder folder;
    test::WriteBytes(folder.File("in.txt"), ":apple:A red fruit.\nSecond line.\n:你好:hello\n");
    // The tools write db.index and db.dict into the folder; dictzip then compresses db.dict into
    // db.dict.dz. Their output is discarded, and only the exit status is checked.
    const std::string command =
        "cd '" + folder.Path + "' && dictfmt -j --utf8 -s 'Test Words' db < in.txt >/dev/null 2>&1 && dictzip db.dict";
    ASSERT_EQ(std::system(command.c_str()), 0);
    DictionaryBuilder builder;
    const SourceReport report = ReadDictdFiles(folder.File("db.index"), builder);
    ASSERT_TRUE(report.Ok) << report.Problem;
    EXPECT_EQ(report.Name, "Test Words");
    // The lines of one definition are joined by CR LF after the headword line.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"APPLE", "apple\r\nA red fruit.\r\nSecond line."}, {"你好", "你好\r\nhello"}};
    EXPECT_EQ(Utf8Entries(builder), expected);
}

} // namespace
} // namespace lexivo
