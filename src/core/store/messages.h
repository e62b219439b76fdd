// SPDX-License-Identifier: MIT
// Every sentence the program says to its user, in one place. The window shows them in a message
// box, lexivo-cli prints them on standard error. They are UTF-8: the program's own words, never
// stored text. A message that names a path or a count is built by a function next to its
// constants; a limit it names is taken from the limit's constant, never written as digits.
//
// Outcomes. A core operation that can fail or has something to tell returns an outcome: a struct
// with `status`, an enum the callers branch on (what to do next, lexivo-cli's exit status), the
// facts its sentence names, and
//     std::string Message() const;
// the sentence to show, said from these functions and constants (UTF-8; empty when there is
// nothing to say, as after a search with hits). Callers never turn a status into words: the window
// shows Message() in a message box, lexivo-cli prints it. They are SearchOutcome, CreateOutcome
// and DictionaryImportOutcome (search/shelf.h), ImportResult and ExportResult (store/taggedtext.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexivo::msg {

// Search and display.
inline constexpr std::string_view kEmptyQuery = "请输入查询词条!";
inline constexpr std::string_view kNoDictionary = "请选择一个词典";
inline constexpr std::string_view kNotFound = "没有找到!";
inline constexpr std::string_view kNoSelection = "请选择词条";
inline constexpr std::string_view kSelectionTooLong = "太长了";
inline constexpr std::string_view kNotOpen = "词典未打开";
inline constexpr std::string_view kNoEntry = "没有这个词条";

// Status texts of the search.
inline constexpr std::string_view kSearching = "检索:";                   // + dictionary name
inline constexpr std::string_view kSearchDonePrefix = "检索完成。共找到"; // + count
inline constexpr std::string_view kSearchDoneSuffix = "条";
// A query of the first three modes answered another way (SearchRequest::Auto): + count + "条".
inline constexpr std::string_view kFoundByPinyinPrefix = "按拼音找到";
inline constexpr std::string_view kFoundInExplanationsPrefix = "在释义中找到";

// Catalogue and dictionary creation.
inline constexpr std::string_view kTooManyDictionaries = "不能再增加了";
inline constexpr std::string_view kDefaultDictionaryName = "自定义词典";
/// "Unable to write to " + path: a descriptor that cannot be written.
std::string UnableToWrite(std::string_view path);

// Import and export.
inline constexpr std::string_view kSourceOpenFailed = "打开源文件失败";
inline constexpr std::string_view kImportFailed = "导入失败";
/// Memory ran out while a source of another format was read (DictionaryNotRead says the rest).
inline constexpr std::string_view kOutOfMemory = "内存不足";
/// Memory ran out while an import wrote its entries: it stopped there, what was written stays.
inline constexpr std::string_view kImportOutOfMemory = "内存不足，导入已停止";
inline constexpr std::string_view kImportDone = "文件导入完成";
inline constexpr std::string_view kExportNotOpen = "词典未打开，不能导出";
inline constexpr std::string_view kImportProgress = "导入进度";
inline constexpr std::string_view kExportProgress = "导出进度";
/// "文件" + path + "创建失败!": an export target that could not be written.
std::string ExportCreateFailed(std::string_view path);
/// Appended to kImportDone when entries were left out: tooLong whose explanation passes
/// kMaxContentLength bytes, overCapacity that would bring the dictionary past kMaxEntries.
std::string EntriesLeftOut(int32_t tooLong, int32_t overCapacity);
/// "源文件编码：" + name: the encoding an import read its source in (lexivo-cli names it).
std::string SourceEncoding(std::string_view name);
/// The line the import question adds for a source not in GB18030, or read in a chosen encoding:
/// the encoding found (empty: not recognised) and the one the source is read in.
std::string SourceConversion(std::string_view found, std::string_view readAs);

// The window's own sentences.
inline constexpr std::string_view kHistoryFileFailed = "无法读写历史记录文件"; // + path
inline constexpr std::string_view kAskInstallSanskritFont = "梵文字体未安装，要安装吗？";
inline constexpr std::string_view kFontInstallFailed = "安装字体失败";
inline constexpr std::string_view kHelpFileMissing = "找不到帮助文件"; // + path
inline constexpr std::string_view kWarning = "警告";                   // caption of the import question
/// "确实要将" + source + "导入" + dictionary + "中吗？": the question before an import.
std::string ConfirmImport(std::string_view source, std::string_view dictionary);
/// "创建文件:" + path + "失败": a saved entry that could not be written.
std::string SaveFailed(std::string_view path);
/// "Invalid data type for '" + name + "'": a stored setting of the wrong kind.
std::string InvalidDataType(std::string_view name);
/// "Failed to set data for '" + name + "'": a setting that could not be written.
std::string FailedToSetData(std::string_view name);

// Status texts of the window.
inline constexpr std::string_view kDictionariesOpen = "本词典可用/选择了"; // open count + this + ticked count
inline constexpr std::string_view kDictionariesTicked = "本词典";
inline constexpr std::string_view kEntryLengthPrefix = "长度:"; // + bytes
inline constexpr std::string_view kEntryLengthSuffix = " bytes";
inline constexpr std::string_view kEntriesColumn = "词条"; // the result list's first column, + "[count]"

// lexivo-cli's usage errors (exit status 2). In English, as the command line itself is (its
// commands, options and --help) and as the parser's own errors are; what happened to the
// dictionaries is said in the sentences above, as the window says it.
inline constexpr std::string_view kUsage =
    "usage: lexivo-cli [--folder DIR] [--raw] "
    "list|search|show|browse|import|import-dict|add-dict|remove-dict|resource|export|create|tick|split|"
    "radical|components|handwriting|char|say ...";
inline constexpr std::string_view kArgumentNotUtf8 = "an argument is not valid UTF-8 text";
inline constexpr std::string_view kBrowseRange = "browse takes both FROM and TO, or neither";
/// A slot number given on the command line that holds no dictionary.
std::string NoSuchSlot(std::string_view slot, int32_t slots);
/// lexivo-cli: no dictionary / several dictionaries of the name given for a slot.
std::string NoDictionaryNamed(std::string_view name);
std::string SeveralDictionariesNamed(std::string_view name);
std::string UnknownEncoding(std::string_view word);
std::string UnknownFormat(std::string_view word);

// Source encodings, the last block of a tagged text, and dictionaries of other formats.
/// A source not valid in the encoding it was read in: nothing imported.
std::string SourceNotDecoded(std::string_view encodingName, size_t firstBadByte);
/// A tagged text, read in encodingName, without a single entry: nothing imported.
std::string NoEntryInSource(std::string_view encodingName);
/// Appended to kImportDone when the text after the last "<#BLOCK>" holds a headword (UTF-8):
/// "。" + LastBlockNote(headword).
std::string LastBlockLeftOut(std::string_view headword);
/// The same as a note of an import of another format.
std::string LastBlockNote(std::string_view headword);
inline constexpr std::string_view kImportDictProgress = "导入其他格式";
inline constexpr std::string_view kUnknownFormat =
    "无法识别的文件格式：请选择CC-CEDICT文本（cedict_ts.u8）、StarDict词典（.ifo）或dictd词典（.index）";
inline constexpr std::string_view kNoDictionaryInFolder = "文件夹中没有StarDict词典（.ifo）或dictd词典（.index）";
inline constexpr std::string_view kSeveralDictionariesInFolder =
    "文件夹中有不止一部词典：请选择其中一部的.ifo或.index文件";
/// A source with more volumes than free slots: nothing created.
std::string NotEnoughSlots(int32_t needed, int32_t free);
/// Notes of an import of another format: entries left out for want of a headword; explanations
/// over kMaxContentLength bytes and the "（续）" entries that continue them.
std::string NoHeadwordNote(int32_t entries);
std::string ContinuedNote(int32_t explanations, int32_t continuations);
/// A source of another format that could not be read: nothing created. The notes follow why, and
/// "没有导入" closes the sentence unless why or a note has said it already.
std::string DictionaryNotRead(std::string_view path, std::string_view why, const std::vector<std::string> &notes = {});
inline constexpr std::string_view kNoEntriesToImport = "没有可以导入的词条";
/// An import of another format done: entries written into dictionaries (names UTF-8), then the notes.
std::string DictionaryImportDone(int32_t entries, size_t dictionaries, const std::vector<std::string> &names,
                                 const std::vector<std::string> &notes);
/// An import of another format that stopped for cause (a message) after dictionaries were made
/// and entries of total written.
std::string DictionaryImportStopped(std::string_view cause, size_t dictionaries, int32_t entries, int64_t total,
                                    const std::vector<std::string> &names);

// Reading a source of another format: why it cannot be read, and notes on what was left out or
// read otherwise. The names of the files are the format's own.
inline constexpr std::string_view kNoTaggedBlock = "没有一个<#BLOCK>词条";
/// A folder holding a dictionary of another format than the one asked for.
std::string FolderHoldsOtherFormat(std::string_view found, std::string_view asked);
/// A file that is not whole gzip, or inflates to more than limit bytes (a whole number of GiB).
std::string NotWholeGzip(std::string_view file, size_t limit);
/// A packed file that went on past limit bytes as it was inflated: inflating stopped there.
std::string InflatesPastLimit(std::string_view file, size_t limit);
inline constexpr std::string_view kCedictNoEntries = "没有一行CC-CEDICT词条（“繁体 简体 [pin1 yin1] /释义/”）";
std::string CedictBadLines(int64_t lines, int64_t firstBad);
inline constexpr std::string_view kIfoUnreadable = "无法读取.ifo文件";
inline constexpr std::string_view kIfoNotStarDict = ".ifo文件不以“StarDict's dict ifo file”开头";
inline constexpr std::string_view kWideOffsets = "idxoffsetbits=64只属于3.0.0版，按64位偏移读取";
inline constexpr std::string_view kIdxNoEntries = ".idx文件中没有词条";
/// Neither the plain nor the packed file (their names) is there.
std::string NeitherFileFound(std::string_view plain, std::string_view packed);
std::string StarDictDamagedEntries(int64_t entries);
std::string BadSynonyms(int64_t synonyms);
std::string SynonymsAdded(int64_t synonyms);
std::string HeadwordsNotUtf8(int64_t headwords);
/// Entries whose explanation held bytes that are not UTF-8, each replaced by "?".
std::string ExplanationsNotUtf8(int64_t entries);
/// Items of a data type that cannot be shown ('W' sound, 'P' picture, 'r' resource, others).
std::string DataLeftOut(int64_t items, char type);
std::string WordCountDiffers(std::string_view declared, size_t found);
inline constexpr std::string_view kIndexUnreadable = "无法读取.index文件";
inline constexpr std::string_view kNoDictFile = "找不到.dict或.dict.dz文件";
inline constexpr std::string_view kIndexNoEntries = ".index文件中没有可读的词条";
std::string DictdBadLines(int64_t lines);
std::string DictdEntriesOutside(int64_t entries);
/// Entries holding bytes not valid in encodingName, replaced by "?".
std::string EntriesNotDecoded(int64_t entries, std::string_view encodingName);
inline constexpr std::string_view kDictdNotUtf8 = "词典没有标明UTF-8，按ISO-8859-1读取";

// Traditional and simplified as one, and pinyin search.
inline constexpr std::string_view kNotPinyin = "这不是拼音：请输入拼音音节，如 shui3、shuǐ、shui 或 zhongguo";
inline constexpr std::string_view kNoReadings = "没有拼音读音表(readings.tbl)，不能按拼音查找";
inline constexpr std::string_view kReadingsDamaged = "拼音读音表(readings.tbl)已损坏，不能按拼音查找";
inline constexpr std::string_view kIndexProgress = "建立索引";

// Full-text search.
inline constexpr std::string_view kFullTextIndexing = "建立全文索引"; // progress label
inline constexpr std::string_view kFullTextScan = "全文索引无法建立，逐条查找";
/// The full-text index cannot be written at path: it is built in memory for this run.
inline std::string FullTextInMemory(std::string_view path)
{
    return "全文索引无法写入" + std::string(path) + "，本次在内存中建立";
}

/// A full-text query longer than kept characters: only its first kept characters are looked for.
std::string FullTextQueryCut(size_t kept);

// Reading text word by word and "取词" (the window's reading tools).
inline constexpr std::string_view kReadingPlaceholder = "在此粘贴或输入中文，下面逐词显示";
inline constexpr std::string_view kReadingButtonTip = "阅读：粘贴一段中文，逐词查看";
inline constexpr std::string_view kNoOtherWords = "（此处没有别的词）"; // the only line of the menu of other words
/// The tip of "取词" where the selection of other programs can be read, and where it cannot.
inline constexpr std::string_view kSelectionLookUpTip = "在别的程序中选中或复制中文，鼠标旁即显示其中的词和词条";
inline constexpr std::string_view kSelectionLookUpCopiesOnly =
    "此桌面（Wayland）不让程序读取别的程序中选中的文字：只查复制的文字";

// MDict dictionaries, read in place.
/// An MDict file that cannot be used, and why (one of the constants below).
std::string MdictNotRead(std::string_view path, std::string_view why);
inline constexpr std::string_view kMdictNotMdict = "不是MDict词典文件";
inline constexpr std::string_view kMdictCut = "文件不完整：大小或位置超出了文件末尾";
inline constexpr std::string_view kMdictVersion = "不支持这个MDict格式版本（只支持1.2和2.0）";
inline constexpr std::string_view kMdictRegistration = "词典已加密，需要注册码才能打开";
inline constexpr std::string_view kMdictEncryption = "不支持这种加密方式";
inline constexpr std::string_view kMdictEncoding = "不支持这种文字编码";
inline constexpr std::string_view kMdictChecksum = "校验和不符，文件已损坏";
inline constexpr std::string_view kMdictCompression = "数据块的压缩方式不明或无法解压，文件已损坏";
inline constexpr std::string_view kMdictTooLarge = "文件标明的大小超出限度，文件已损坏";
inline constexpr std::string_view kMdictSizesDisagree = "文件标明的大小或条数与内容不符，文件已损坏";
inline constexpr std::string_view kMdictOutOfOrder = "词条的记录位置次序错乱，文件已损坏";
inline constexpr std::string_view kMdictNoEntries = "没有词条";
inline constexpr std::string_view kMdictLinkLoop = "词条的链接(@@@LINK)绕圈或太长，无法显示";
inline constexpr std::string_view kMdictNotMdx = "请选择MDict词典的.mdx文件";
inline constexpr std::string_view kMdictNoResource = "词典的.mdd文件中没有这个资源";
inline constexpr std::string_view kMdictSpeex = "不支持Speex(.spx)声音，无法播放";
inline constexpr std::string_view kMdictOnlyRemoved = "只有MDict词典可以从列表中移除";
inline constexpr std::string_view kMdictReadOnly = "MDict词典只能查阅，不能导入";
/// The dictionary was added to the catalogue in the slot (counted from 1), as name.
std::string MdictAdded(int32_t slot, std::string_view name, int64_t entries);

// The character panel and 发音.
/// A file of the character panel's facts (characters.tbl, outlines.dat, charfreq.txt) is missing
/// or damaged: lexivo-cli char stops, the panel shows what the others tell.
inline std::string CharacterFactsMissing(std::string_view name)
{
    return "没有字表(" + std::string(name) + ")，不能显示字的信息";
}
inline std::string CharacterFactsDamaged(std::string_view name)
{
    return "字表(" + std::string(name) + ")已损坏，不能显示字的信息";
}
inline constexpr std::string_view kSpeechUnavailable = "没有普通话语音(espeak-ng的cmn)，不能发音";
inline constexpr std::string_view kNoAudioOutput = "没有声音输出设备，不能发音";
inline constexpr std::string_view kNothingToSpeak = "没有可以发音的文字";
inline constexpr std::string_view kCharTakesOne = "char takes one character";

} // namespace lexivo::msg
