// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include "dictionaryreader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace lexivo::test {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lexivo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Record(int32_t titleOffset, uint16_t titleLength, int32_t contentOffset, uint16_t contentLength)
{
    unsigned char bytes[kIndexRecordSize];
    EncodeRecord({titleOffset, titleLength, contentOffset, contentLength}, bytes);
    return std::string(reinterpret_cast<const char *>(bytes), kIndexRecordSize);
}

DictFiles WriteDictionary(const TempFolder &folder, const std::vector<std::pair<std::string, std::string>> &entries,
                          std::string_view stem)
{
    DictFiles files{folder.File(std::string(stem) + ".idx"), folder.File(std::string(stem) + ".ttl"),
                    folder.File(std::string(stem) + ".nr")};
    std::string index, title, content;
    for (const auto &[headword, explanation] : entries) {
        index += Record(static_cast<int32_t>(title.size()), static_cast<uint16_t>(headword.size()),
                        static_cast<int32_t>(content.size()), static_cast<uint16_t>(explanation.size()));
        title += headword;
        title += '\0';
        content += explanation;
        content += '\0';
    }
    WriteBytes(files.Index, index);
    WriteBytes(files.Title, title);
    WriteBytes(files.Content, content);
    return files;
}

} // namespace lexivo::test
