// SPDX-License-Identifier: MIT
#include "store/messages.h"

namespace lexivo::msg {

std::string UnableToWrite(std::string_view path)
{
    return "Unable to write to " + std::string(path);
}

std::string ExportCreateFailed(std::string_view path)
{
    return "文件" + std::string(path) + "创建失败!";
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
    return "源文件不是有效的" + std::string(encodingName) + "文本（第" + std::to_string(firstBadByte + 1) +
           "字节起），没有导入任何词条：请选择文件的编码";
}

std::string LastBlockLeftOut(std::string_view headword)
{
    return "。最后一个<#BLOCK>之后的“" + std::string(headword) +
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
    return std::to_string(explanations) + "条解释超过65535字节，接续在" + std::to_string(continuations) +
           "条“（续）”词条中";
}

std::string DictionaryNotRead(std::string_view path, std::string_view why)
{
    return "无法读取" + std::string(path) + "：" + std::string(why) + "，没有导入";
}

} // namespace lexivo::msg
