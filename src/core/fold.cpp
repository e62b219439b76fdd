// SPDX-License-Identifier: MIT
#include "fold.h"

#include "encoding.h"

#include <mutex>
#include <opencc/opencc.h>

namespace lexivo {

namespace {

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// GB18030 of U+FFFD, what ToUtf8 puts for a sequence that is not GB18030 once it comes back.
constexpr std::string_view kReplacement = "\x84\x31\xA4\x37";

// A text whose bytes do not all decode keeps them: its folded form would otherwise lose them.
std::string Keep(std::string_view original, std::string folded)
{
    if (folded.find(kReplacement) != std::string::npos && original.find(kReplacement) == std::string_view::npos) {
        return std::string(original);
    }
    return folded;
}

} // namespace

TraditionalFolder *TraditionalFolder::Shared()
{
    static std::once_flag once;
    static TraditionalFolder *shared = nullptr;
    std::call_once(once, [] {
        opencc_t converter = opencc_open("t2s.json");
        if (converter != reinterpret_cast<opencc_t>(-1)) {
            shared = new TraditionalFolder(converter); // lives as long as the process
        }
    });
    return shared;
}

TraditionalFolder::~TraditionalFolder()
{
    opencc_close(static_cast<opencc_t>(m_converter));
}

std::string TraditionalFolder::ConvertUtf8(std::string_view utf8) const
{
    char *converted = opencc_convert_utf8(static_cast<opencc_t>(m_converter), utf8.data(), utf8.size());
    if (converted == nullptr) {
        return std::string(utf8);
    }
    std::string out(converted);
    opencc_convert_utf8_free(converted);
    return out;
}

std::string TraditionalFolder::Fold(std::string_view stored) const
{
    if (IsAscii(stored)) {
        return std::string(stored);
    }
    return Keep(stored, FromUtf8(ConvertUtf8(ToUtf8(stored))));
}

std::vector<std::string> TraditionalFolder::FoldAll(const std::vector<std::string_view> &stored) const
{
    // One conversion for all: the texts joined by line feeds, which no phrase of the tables
    // spans. A text holding a line feed itself is folded on its own afterwards.
    std::string joined;
    size_t total = 0;
    for (std::string_view text : stored) {
        total += text.size() + 1;
    }
    joined.reserve(total);
    for (std::string_view text : stored) {
        if (text.find('\n') == std::string_view::npos) {
            joined += text;
        }
        joined += '\n';
    }
    const std::string folded = FromUtf8(ConvertUtf8(ToUtf8(joined)));
    std::vector<std::string> out;
    out.reserve(stored.size());
    size_t at = 0;
    for (std::string_view text : stored) {
        const size_t end = folded.find('\n', at);
        if (end == std::string::npos) {
            out.clear();
            break; // the conversion changed the number of lines: fold one by one below
        }
        if (text.find('\n') != std::string_view::npos) {
            out.push_back(Fold(text));
        } else {
            out.push_back(Keep(text, folded.substr(at, end - at)));
        }
        at = end + 1;
    }
    if (out.size() != stored.size()) {
        out.clear();
        for (std::string_view text : stored) {
            out.push_back(Fold(text));
        }
    }
    return out;
}

} // namespace lexivo
