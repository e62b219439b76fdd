// SPDX-License-Identifier: MIT
// A small reading table written by a test, and a cache folder of its own for derived indexes.
#pragma once

#include "language/readingtable.h"
#include "store/encoding.h"
#include "testsupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lexivo::test {

/// The bytes of a reading table: lines of a UTF-8 word and its readings separated by tabs.
inline std::string ReadingTableBytes(const std::vector<std::pair<std::string, std::string>> &lines)
{
    std::string body;
    for (const auto &[word, readings] : lines) {
        body += FromUtf8(word) + "\t" + readings + "\n";
    }
    return ReadingTableHeader(body) + body;
}

/// The words most tests need, as the data build writes them.
inline std::vector<std::pair<std::string, std::string>> SmallReadings()
{
    return {
        {"水", "shui3"},
        {"谁", "shei2\tshui2"},
        {"睡", "shui4"},
        {"水果", "shui3 guo3"},
        {"中", "zhong1\tzhong4"},
        {"国", "guo2"},
        {"中国", "zhong1 guo2"},
        {"中国人", "zhong1 guo2 ren2"},
        {"人", "ren2"},
        {"绿", "lv4\tlu4"},
        {"绿色", "lv4 se4"},
        {"西", "xi1"},
        {"安", "an1"},
        {"西安", "xi1 an1"},
        {"先", "xian1"},
        {"色", "se4\tshai3"},
        {"发", "fa1\tfa4"},
        {"头", "tou2"},
        {"头发", "tou2 fa5"},
        {"长", "chang2\tzhang3"},
        {"行", "xing2\thang2"},
        {"银行", "yin2 hang2"},
        {"银", "yin2"},
    };
}

/// Points LEXIVO_CACHE_DIR at a temporary folder for the life of the object.
class CacheFolder
{
public:
    CacheFolder()
    {
        if (const char *old = std::getenv("LEXIVO_CACHE_DIR")) {
            m_old = old;
        }
        ::setenv("LEXIVO_CACHE_DIR", m_folder.Path.c_str(), 1);
    }
    ~CacheFolder()
    {
        if (m_old) {
            ::setenv("LEXIVO_CACHE_DIR", m_old->c_str(), 1);
        } else {
            ::unsetenv("LEXIVO_CACHE_DIR");
        }
    }
    CacheFolder(const CacheFolder &) = delete;
    CacheFolder &operator=(const CacheFolder &) = delete;

    const std::string &Path() const { return m_folder.Path; }

private:
    TempFolder m_folder;
    std::optional<std::string> m_old;
};

} // namespace lexivo::test
