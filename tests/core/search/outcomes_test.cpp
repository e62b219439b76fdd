// SPDX-License-Identifier: MIT
// Every status of every outcome says its sentence (or nothing), in the words the user sees.
#include "search/shelf.h"
#include "store/messages.h"

#include <functional>
#include <gtest/gtest.h>

namespace lexivo {
namespace {

/// The message of an outcome of the given status, its facts filled in by fill.
template <typename Outcome>
std::string Says(typename Outcome::Status status, const std::function<void(Outcome &)> &fill = {})
{
    // Builds an outcome of each result type at a chosen status and compares the sentence its
    // Message() makes with the text the user should see. Says default-constructs an outcome, sets
    // its status, lets an optional fill callback set the facts the sentence draws on, and returns
    // Message(). Every message is computed while the case table is built. The loop then compares
    // each one and names the failing case.
    Outcome outcome;
    outcome.status = status;
    // fill defaults to an empty std::function, and calling an empty one throws, so it runs only
    // when given.
    if (fill) {
        fill(outcome);
    }
    return outcome.Message();
}

// The cases show which facts each sentence uses, and show that some statuses, such as Done with
// hits, Stopped and a finished create or export, say nothing.
TEST(OutcomeMessageTest, EveryStatusSaysItsSentence)
{
    using Search = SearchOutcome::Status;
    using Create = CreateOutcome::Status;
    using Dictionary = DictionaryImportOutcome::Status;
    using Import = ImportResult::Status;
    using Export = ExportResult::Status;
    struct Case
    {
        const char *name;
        std::string message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"search: hits",
         Says<SearchOutcome>(Search::Done,
                             [](auto &o) {
                                 // One hit, slot 0 entry 1, is enough to make Done silent; with no
                                 // hits the same status gives the not-found sentence.
                                 o.Hits = {{0, 1}};
                             }),
         ""},
        {"search: no hits", Says<SearchOutcome>(Search::Done), "没有找到!"},
        {"search: stopped", Says<SearchOutcome>(Search::Stopped), ""},
        {"search: empty query", Says<SearchOutcome>(Search::EmptyQuery), "请输入查询词条!"},
        {"search: no dictionary", Says<SearchOutcome>(Search::NoDictionary), "请选择一个词典"},
        {"search: not pinyin", Says<SearchOutcome>(Search::NotPinyin),
         "这不是拼音：请输入拼音音节，如 shui3、shuǐ、shui 或 zhongguo"},
        {"search: no readings", Says<SearchOutcome>(Search::NoReadings),
         "没有拼音读音表(readings.tbl)，不能按拼音查找"},
        {"search: readings damaged", Says<SearchOutcome>(Search::ReadingsDamaged),
         "拼音读音表(readings.tbl)已损坏，不能按拼音查找"},
        {"create: done", Says<CreateOutcome>(Create::Done, [](auto &o) { o.Slot = 3; }), ""},
        {"create: too many", Says<CreateOutcome>(Create::TooMany), "不能再增加了"},
        {"create: write failed", Says<CreateOutcome>(Create::WriteFailed, [](auto &o) { o.Descriptor = "/p/cd4.ini"; }),
         "Unable to write to /p/cd4.ini"},
        {"import-dict: done",
         Says<DictionaryImportOutcome>(Dictionary::Done,
                                       [](auto &o) {
                                           // The sentence gives the entry count, the number of
                                           // dictionaries (2, as in Slots and Names), the names
                                           // joined by 、, and then each note after ；.
                                           o.Slots = {0, 1};
                                           o.Entries = 3;
                                           o.Total = 3;
                                           o.Names = {"甲 (1)", "甲 (2)"};
                                           o.Notes = {"一", "二"};
                                       }),
         "文件导入完成：3条词条，2部词典：甲 (1)、甲 (2)；一；二"},
        {"import-dict: not read",
         Says<DictionaryImportOutcome>(Dictionary::NotRead,
                                       [](auto &o) {
                                           // The source and cause come first, notes follow after
                                           // ；, and the not-imported phrase is added at the end.
                                           o.Source = "/s.txt";
                                           o.Cause = "没有可以导入的词条";
                                           o.Notes = {"一"};
                                       }),
         "无法读取/s.txt：没有可以导入的词条；一，没有导入"},
        {"import-dict: not read, the last note saying not imported",
         Says<DictionaryImportOutcome>(Dictionary::NotRead,
                                       [](auto &o) {
                                           o.Source = "/s.ifo";
                                           o.Cause = "没有可以导入的词条";
                                           // When the last note already ends with the not-imported
                                           // phrase, the phrase is not added a second time.
                                           o.Notes = {"2条词条的数据超出.dict文件或无法读取，没有导入"};
                                       }),
         "无法读取/s.ifo：没有可以导入的词条；2条词条的数据超出.dict文件或无法读取，没有导入"},
        {"import-dict: not read, the cause saying not imported",
         Says<DictionaryImportOutcome>(Dictionary::NotRead,
                                       [](auto &o) {
                                           o.Source = "/s.txt";
                                           // The byte offset 8 is shown counted from 1, as byte 9.
                                           // This cause already says nothing was imported, so no
                                           // suffix follows it.
                                           o.Cause = msg::SourceNotDecoded("UTF-8", 8);
                                       }),
         "无法读取/s.txt：源文件不是有效的UTF-8文本（第9字节起），没有导入任何词条：请选择文件的编码"},
        {"import-dict: too many",
         Says<DictionaryImportOutcome>(Dictionary::TooMany,
                                       [](auto &o) {
                                           // Needed 3 and Free 1 appear as written in the refusal.
                                           o.Needed = 3;
                                           o.Free = 1;
                                       }),
         "需要3部词典，只能再建1部：没有导入"},
        {"import-dict: refused",
         Says<DictionaryImportOutcome>(Dictionary::Failed, [](auto &o) { o.Cause = "导入失败"; }), "导入失败"},
        {"import-dict: failed",
         Says<DictionaryImportOutcome>(Dictionary::Failed,
                                       [](auto &o) {
                                           // Failed after one slot was made adds the count of
                                           // dictionaries built (1), Entries of Total (5 of 10)
                                           // and the names.
                                           o.Slots = {4};
                                           o.Entries = 5;
                                           o.Total = 10;
                                           o.Names = {"乙"};
                                           o.Cause = "导入失败";
                                       }),
         "导入失败：已建立1部词典，导入5条词条（共10条）：乙"},
        {"import: source", Says<ImportResult>(Import::SourceOpenFailed), "打开源文件失败"},
        {"import: not decoded",
         Says<ImportResult>(Import::NotDecoded,
                            [](auto &o) {
                                // The encoding is rendered by name as UTF-8, and offset 8 again
                                // prints as byte 9.
                                o.Encoding = TextEncoding::Utf8;
                                o.FirstBadByte = 8;
                            }),
         "源文件不是有效的UTF-8文本（第9字节起），没有导入任何词条：请选择文件的编码"},
        {"import: failed", Says<ImportResult>(Import::Failed), "导入失败"},
        {"import: out of memory", Says<ImportResult>(Import::OutOfMemory), "内存不足，导入已停止"},
        {"import: no entry", Says<ImportResult>(Import::NoEntries, [](auto &o) { o.Encoding = TextEncoding::Utf16; }),
         "源文件按UTF-16读入后没有找到一个词条（<#BLOCK>词目<#NR>解释），没有导入任何词条：请检查文件的编码和格式"},
        {"import: done", Says<ImportResult>(Import::Done, [](auto &o) { o.Added = 2; }), "文件导入完成"},
        {"import: left out",
         Says<ImportResult>(Import::Done,
                            [](auto &o) {
                                // TooLong 1 plus OverCapacity 2 gives the 3 entries left out,
                                // followed by each count with its limit.
                                o.TooLong = 1;
                                o.OverCapacity = 2;
                            }),
         "文件导入完成，3条词条未导入：1条解释超过65535字节，2条超出每部词典50000条的上限"},
        {"export: done", Says<ExportResult>(Export::Done, [](auto &o) { o.Path = "/t/out.txt"; }), ""},
        {"export: not open", Says<ExportResult>(Export::NotOpen), "词典未打开，不能导出"},
        {"export: create failed", Says<ExportResult>(Export::CreateFailed, [](auto &o) { o.Path = "/t/out.txt"; }),
         "文件/t/out.txt创建失败!"},
    };
    // The case name is streamed after a mismatch so the failing row can be found.
    for (const Case &c : cases) {
        EXPECT_EQ(c.message, c.expected) << c.name;
    }
}

} // namespace
} // namespace lexivo
