// SPDX-License-Identifier: MIT
#include "store/messages.h"

#include "store/dictionaryreader.h"

namespace lexivo::msg {

namespace {

/// "：name1、name2…" for the dictionaries made; empty for none.
std::string Names(const std::vector<std::string> &names)
{
    // Each name is preceded by a separator: the first by "：", the rest by "、". So {"甲","乙"} gives
    // "：甲、乙", and no names give an empty string that leaves the sentence unchanged.
    std::string text;
    for (const std::string &name : names) {
        text += (text.empty() ? "：" : "、") + name;
    }
    return text;
}

/// "；note1；note2…"
std::string Notes(const std::vector<std::string> &notes)
{
    // Every note, the first included, gets its own "；", so {"a","b"} gives "；a；b". The caller's
    // sentence supplies whatever comes before.
    std::string text;
    for (const std::string &note : notes) {
        text += "；" + note;
    }
    return text;
}

} // namespace

std::string UnableToWrite(std::string_view path)
{
    return "Unable to write to " + std::string(path);
}

std::string ExportCreateFailed(std::string_view path)
{
    return "文件" + std::string(path) + "创建失败!";
}

std::string EntriesLeftOut(int32_t tooLong, int32_t overCapacity)
{
    // The leading "，" lets this follow kImportDone directly. The count in front sums both causes,
    // so tooLong 2 and overCapacity 3 give "，5条词条未导入：2条解释超过…字节，3条超出…条的上限".
    std::string text = "，" + std::to_string(tooLong + overCapacity) + "条词条未导入：";
    if (tooLong > 0) {
        // The limits come from the constants of dictionaryreader.h, so the sentence follows any
        // change to them.
        text += std::to_string(tooLong) + "条解释超过" + std::to_string(kMaxContentLength) + "字节";
    }
    if (overCapacity > 0) {
        // The "，" separates the two causes only when both are named; either one alone stands
        // without it.
        if (tooLong > 0) {
            text += "，";
        }
        text += std::to_string(overCapacity) + "条超出每部词典" + std::to_string(kMaxEntries) + "条的上限";
    }
    return text;
}

std::string SourceEncoding(std::string_view name)
{
    return "源文件编码：" + std::string(name);
}

std::string SourceConversion(std::string_view found, std::string_view readAs)
{
    // An empty found means the encoding was not recognised and is shown as "未知". The first part of
    // the sentence reuses SourceEncoding.
    return SourceEncoding(found.empty() ? "未知" : found) + "，按 " + std::string(readAs) + " 读入，转换为 GB18030。";
}

std::string ConfirmImport(std::string_view source, std::string_view dictionary)
{
    return "确实要将" + std::string(source) + "导入" + std::string(dictionary) + "中吗？";
}

std::string SaveFailed(std::string_view path)
{
    return "创建文件:" + std::string(path) + "失败";
}

std::string InvalidDataType(std::string_view name)
{
    return "Invalid data type for '" + std::string(name) + "'";
}

std::string FailedToSetData(std::string_view name)
{
    return "Failed to set data for '" + std::string(name) + "'";
}

std::string SourceNotDecoded(std::string_view encodingName, size_t firstBadByte)
{
    // firstBadByte counts from 0 and the sentence from 1, so a bad first byte reads as 第1字节.
    return "源文件不是有效的" + std::string(encodingName) + "文本（第" + std::to_string(firstBadByte + 1) +
           "字节起），没有导入任何词条：请选择文件的编码";
}

std::string NoEntryInSource(std::string_view encodingName)
{
    return "源文件按" + std::string(encodingName) +
           "读入后没有找到一个词条（<#BLOCK>词目<#NR>解释），没有导入任何词条：请检查文件的编码和格式";
}

std::string LastBlockLeftOut(std::string_view headword)
{
    // The full stop closes kImportDone's sentence before the note begins.
    return "。" + LastBlockNote(headword);
}

std::string LastBlockNote(std::string_view headword)
{
    return "最后一个<#BLOCK>之后的“" + std::string(headword) +
           "”没有导入：文件应以<#BLOCK><#NR>结尾，请在文件末尾加上这一行再导入";
}

std::string NotEnoughSlots(int32_t needed, int32_t free)
{
    return "需要" + std::to_string(needed) + "部词典，只能再建" + std::to_string(free) + "部：没有导入";
}

std::string NoHeadwordNote(int32_t entries)
{
    return std::to_string(entries) + "条词条没有词目，没有导入";
}

std::string ContinuedNote(int32_t explanations, int32_t continuations)
{
    // explanations is how many were too long, continuations how many "（续）" entries carry their
    // overflow; both are printed as given.
    return std::to_string(explanations) + "条解释超过" + std::to_string(kMaxContentLength) + "字节，接续在" +
           std::to_string(continuations) + "条“（续）”词条中";
}

std::string DictionaryNotRead(std::string_view path, std::string_view why, const std::vector<std::string> &notes)
{
    // The notes come after why, each with its own "；", and before the closing words.
    return "无法读取" + std::string(path) + "：" + std::string(why) + Notes(notes) + "，没有导入";
}

std::string DictionaryImportDone(int32_t entries, size_t dictionaries, const std::vector<std::string> &names,
                                 const std::vector<std::string> &notes)
{
    // With 120 entries, 2 dictionaries, names {"甲","乙"} and no notes, this gives
    // "文件导入完成：120条词条，2部词典：甲、乙".
    return std::string(kImportDone) + "：" + std::to_string(entries) + "条词条，" + std::to_string(dictionaries) +
           "部词典" + Names(names) + Notes(notes);
}

std::string DictionaryImportStopped(std::string_view cause, size_t dictionaries, int32_t entries, int64_t total,
                                    const std::vector<std::string> &names)
{
    // The cause, such as kImportOutOfMemory, opens the sentence. entries is how many were written
    // out of total.
    return std::string(cause) + "：已建立" + std::to_string(dictionaries) + "部词典，导入" + std::to_string(entries) +
           "条词条（共" + std::to_string(total) + "条）" + Names(names);
}

std::string FolderHoldsOtherFormat(std::string_view found, std::string_view asked)
{
    return "文件夹中是" + std::string(found) + "词典，不是" + std::string(asked) + "词典";
}

std::string NotWholeGzip(std::string_view file, size_t limit)
{
    // limit >> 30 turns bytes into GiB and drops any remainder, so a limit of 4 × 2^30 bytes is
    // said as 4GiB.
    return std::string(file) + "不是完整的gzip文件，或解压后超过" + std::to_string(limit >> 30) + "GiB";
}

std::string CedictBadLines(int64_t lines, int64_t firstBad)
{
    return std::to_string(lines) + "行不是CC-CEDICT词条，没有导入（第" + std::to_string(firstBad) + "行起）";
}

std::string NeitherFileFound(std::string_view plain, std::string_view packed)
{
    return "找不到" + std::string(plain) + "或" + std::string(packed);
}

std::string StarDictDamagedEntries(int64_t entries)
{
    return std::to_string(entries) + "条词条的数据超出.dict文件或无法读取，没有导入";
}

std::string BadSynonyms(int64_t synonyms)
{
    return std::to_string(synonyms) + "条同义词（.syn）无法读取，没有导入";
}

std::string SynonymsAdded(int64_t synonyms)
{
    return std::to_string(synonyms) + "条同义词（.syn）成为词条";
}

std::string HeadwordsNotUtf8(int64_t headwords)
{
    return std::to_string(headwords) + "个词目不是有效的UTF-8文本，其中无效字节成为“?”";
}

std::string DataLeftOut(int64_t items, char type)
{
    std::string_view kind;
    // Only 'W', 'P' and 'r' have a word of their own; any other type is called 其他数据, and the type
    // letter itself is still shown.
    switch (type) {
    case 'W':
        kind = "声音";
        break;
    case 'P':
        kind = "图片";
        break;
    case 'r':
        kind = "资源文件";
        break;
    default:
        kind = "其他数据";
        break;
    }
    // With 3 items of type 'W', this gives "3项声音（类型W）无法显示，没有导入".
    return std::to_string(items) + "项" + std::string(kind) + "（类型" + std::string(1, type) + "）无法显示，没有导入";
}

std::string WordCountDiffers(std::string_view declared, size_t found)
{
    return ".ifo记有" + std::string(declared) + "条词条，.idx中有" + std::to_string(found) + "条";
}

std::string DictdBadLines(int64_t lines)
{
    return std::to_string(lines) + "行.index不是“词目<TAB>位置<TAB>长度”，没有导入";
}

std::string DictdEntriesOutside(int64_t entries)
{
    return std::to_string(entries) + "条词条的位置超出.dict文件，没有导入";
}

std::string EntriesNotDecoded(int64_t entries, std::string_view encodingName)
{
    return std::to_string(entries) + "条词条含有不是" + std::string(encodingName) + "的字节，已换成“?”";
}

std::string NoSuchSlot(std::string_view slot, int32_t slots)
{
    // slot is echoed as the user typed it, so text that is not a number still appears unchanged.
    return "no dictionary in slot " + std::string(slot) + " (there are " + std::to_string(slots) + ")";
}

std::string NoDictionaryNamed(std::string_view name)
{
    return "no dictionary named " + std::string(name) + " (lexivo-cli list shows them)";
}

std::string SeveralDictionariesNamed(std::string_view name)
{
    return "several dictionaries are named " + std::string(name) + ": give the slot number";
}

std::string UnknownEncoding(std::string_view word)
{
    return "unknown encoding " + std::string(word);
}

std::string UnknownFormat(std::string_view word)
{
    return "unknown format " + std::string(word);
}

std::string FullTextQueryCut(size_t kept)
{
    // kept is printed as given, as the count of the query's first characters that are looked for.
    return "全文查找的查询词太长，只查前" + std::to_string(kept) + "个字";
}

} // namespace lexivo::msg
