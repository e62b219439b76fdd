// SPDX-License-Identifier: MIT
#include "store/gbtext.h"

namespace lexivo {

bool IsCharBoundary(std::string_view text, size_t pos)
{
    size_t at = 0;
    while (at < pos && at < text.size()) {
        at += CharLength(text.data() + at, text.size() - at);
    }
    return at == pos;
}

std::string UpperCaseQuery(std::string_view text)
{
    std::string result(text);
    size_t at = 0;
    while (at < result.size()) {
        size_t length = CharLength(result.data() + at, result.size() - at);
        if (length == 1 && result[at] >= 'a' && result[at] <= 'z') {
            result[at] = static_cast<char>(result[at] - 'a' + 'A');
        }
        at += length;
    }
    return result;
}

} // namespace lexivo
