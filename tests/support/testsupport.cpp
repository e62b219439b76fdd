// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include "store/dictionaryreader.h"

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

std::string BuiltProgramFolder()
{
    return std::string(LEXIVO_PROGRAM_DIR) + "/";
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

std::string BigEndian(uint64_t value, size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        out[bytes - 1 - i] = static_cast<char>(value >> (8 * i));
    }
    return out;
}

StarDictFiles MakeStarDict(const std::vector<std::pair<std::string, std::string>> &entries, const std::string &types,
                           bool wide)
{
    StarDictFiles files;
    files.Ifo = std::string("StarDict's dict ifo file\nversion=") + (wide ? "3.0.0" : "2.4.2") +
                "\nbookname=Test Book\nwordcount=" + std::to_string(entries.size()) + "\n";
    if (!types.empty()) {
        files.Ifo += "sametypesequence=" + types + "\n";
    }
    if (wide) {
        files.Ifo += "idxoffsetbits=64\n";
    }
    for (const auto &[word, data] : entries) {
        files.Idx += word + '\0' + BigEndian(files.Dict.size(), wide ? 8 : 4) + BigEndian(data.size(), 4);
        files.Dict += data;
    }
    return files;
}

void WriteStarDict(const std::string &folder, std::string_view stem, const StarDictFiles &files)
{
    const std::string base = folder + (folder.ends_with('/') ? "" : "/") + std::string(stem);
    WriteBytes(base + ".ifo", files.Ifo);
    WriteBytes(base + ".idx", files.Idx);
    WriteBytes(base + ".dict", files.Dict);
    if (!files.Syn.empty()) {
        WriteBytes(base + ".syn", files.Syn);
    }
}

} // namespace lexivo::test
