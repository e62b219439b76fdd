// SPDX-License-Identifier: MIT
#include "messages.h"

namespace lexivo::msg {

// The path is joined in exactly as given, neither quoted nor checked, so an empty path ends the
// sentence at "to ".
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
    // The source's name comes first and the dictionary's second, so callers must pass them in that
    // order.
    return "确实要将" + std::string(source) + "导入" + std::string(dictionary) + "中吗？";
}

std::string SaveFailed(std::string_view path)
{
    return "创建文件:" + std::string(path) + "失败";
}

std::string InvalidDataType(std::string_view name)
{
    // The name goes between single quotes, so an empty name still shows as ''.
    return "Invalid data type for '" + std::string(name) + "'";
}

std::string FailedToSetData(std::string_view name)
{
    return "Failed to set data for '" + std::string(name) + "'";
}

} // namespace lexivo::msg
