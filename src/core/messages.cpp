// SPDX-License-Identifier: MIT
#include "messages.h"

namespace lexivo::msg {

std::string UnableToWrite(std::string_view path)
{
    return "Unable to write to " + std::string(path);
}

std::string ExportCreateFailed(std::string_view path)
{
    return "文件" + std::string(path) + "创建失败!";
}

} // namespace lexivo::msg
