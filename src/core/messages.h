// SPDX-License-Identifier: MIT
// Every sentence the program says to its user, in one place. The window shows them in a message
// box, lexivo-cli prints them on standard error. They are UTF-8: the program's own words, never
// stored text. A message that names a path is built by a function next to its constant.
#pragma once

#include <string>
#include <string_view>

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

// Catalogue and dictionary creation.
inline constexpr std::string_view kTooManyDictionaries = "不能再增加了";
inline constexpr std::string_view kDefaultDictionaryName = "自定义词典";
/// "Unable to write to " + path: a descriptor that cannot be written.
std::string UnableToWrite(std::string_view path);

// Import and export.
inline constexpr std::string_view kSourceOpenFailed = "打开源文件失败";
inline constexpr std::string_view kImportFailed = "导入失败";
inline constexpr std::string_view kImportDone = "文件导入完成";
inline constexpr std::string_view kExportNotOpen = "词典未打开，不能导出";
inline constexpr std::string_view kImportProgress = "导入进度";
inline constexpr std::string_view kExportProgress = "导出进度";
/// "文件" + path + "创建失败!": an export target that could not be written.
std::string ExportCreateFailed(std::string_view path);

// lexivo-cli only.
inline constexpr std::string_view kArgumentNotUtf8 = "参数不是有效的UTF-8文本";

// Full-text search.
inline constexpr std::string_view kFullTextIndexing = "建立全文索引"; // progress label
inline constexpr std::string_view kFullTextScan = "全文索引无法建立，逐条查找";
/// The full-text index cannot be written at path: it is built in memory for this run.
inline std::string FullTextInMemory(std::string_view path)
{
    return "全文索引无法写入" + std::string(path) + "，本次在内存中建立";
}

} // namespace lexivo::msg
