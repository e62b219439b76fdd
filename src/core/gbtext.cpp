// SPDX-License-Identifier: MIT
#include "gbtext.h"

namespace lexivo {

// Returns the GB18030 byte length of the character at text, never more than available: bytes below
// 0x81 and 0xFF stand alone, and a digit second byte starts a four-byte sequence. With three bytes
// "\x81\x30\x81" left, this gives 3.
size_t CharLength(const char *text, size_t available)
{
    if (available == 0) {
        return 0;
    }
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x81 || lead == 0xFF) {
        return 1;
    }
    if (available >= 2) {
        auto second = static_cast<unsigned char>(text[1]);
        size_t length = (second >= 0x30 && second <= 0x39) ? 4 : 2;
        return length <= available ? length : available;
    }
    return 1;
}

bool IsCharBoundary(std::string_view text, size_t pos)
{
    // Walks characters from the start, so pos must fall on a boundary; a pos inside a character or
    // past the end gives false.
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
        // Only single-byte letters change. A trail byte such as 0x61 in "\x81\x61" is stepped over
        // with its character.
        if (length == 1 && result[at] >= 'a' && result[at] <= 'z') {
            result[at] = static_cast<char>(result[at] - 'a' + 'A');
        }
        at += length;
    }
    return result;
}

} // namespace lexivo
