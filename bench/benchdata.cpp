// SPDX-License-Identifier: MIT
#include "benchdata.h"

#include <fstream>
#include <stdexcept>

namespace lexivo::bench {

namespace {

// Writes the whole buffer in binary, replacing any existing file; a failed open or write shows at
// the flush check, which throws a runtime_error naming the path.
void Write(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace

void WriteDictionary(const Vocabulary &v, const std::string &indexPath, const std::string &titlePath,
                     const std::string &contentPath)
{
    // Headwords and Explanations are read in parallel, so Explanations needs at least as many
    // items as Headwords.
    std::string index, title, content;
    for (size_t i = 0; i < v.Headwords.size(); ++i) {
        unsigned char record[kIndexRecordSize];
        // Each offset is the buffer's length before appending, so entry 0 points at 0, and a
        // 4-byte first headword puts entry 1's title at 5, counting its NUL; lengths leave the NUL
        // out and are cut to 16 bits.
        EncodeRecord({static_cast<int32_t>(title.size()), static_cast<uint16_t>(v.Headwords[i].size()),
                      static_cast<int32_t>(content.size()), static_cast<uint16_t>(v.Explanations[i].size())},
                     record);
        index.append(reinterpret_cast<const char *>(record), kIndexRecordSize);
        title += v.Headwords[i];
        title += '\0';
        content += v.Explanations[i];
        content += '\0';
    }
    Write(indexPath, index);
    Write(titlePath, title);
    Write(contentPath, content);
}

std::string TaggedText(const Vocabulary &v)
{
    std::string text;
    for (size_t i = 0; i < v.Headwords.size(); ++i) {
        text += "<#BLOCK>" + v.Headwords[i] + "\r\n<#NR>" + v.Explanations[i] + "\r\n\r\n";
    }
    text += "<#BLOCK><#NR>";
    return text;
}

void MakeProgramFolder(const std::string &folder, int dictionaries, int entries)
{
    for (int d = 1; d <= dictionaries; ++d) {
        const std::string n = std::to_string(d);
        // Seeding with 1000 + d gives every dictionary its own vocabulary, repeatable across runs.
        Vocabulary v = MakeVocabulary(entries, 1000 + d);
        // Paths are joined to folder directly, so folder must end with a separator.
        WriteDictionary(v, folder + "index.cd" + n, folder + "title.cd" + n, folder + "nr.cd" + n);
        // Name: 词典 (GBK) + number.
        Write(folder + "cd" + n + ".ini", "[Sumara]\r\nNAME=\xB4\xCA\xB5\xE4" + n + "\r\nINDEXFILE=index.cd" + n +
                                              "\r\nTITLEFILE=title.cd" + n + "\r\nNRFILE=nr.cd" + n +
                                              "\r\nSELECTED=1\r\n");
    }
}

} // namespace lexivo::bench
