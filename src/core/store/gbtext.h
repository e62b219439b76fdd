// SPDX-License-Identifier: MIT
// Character rules over stored GB18030/GBK bytes, with no conversion: where a character starts,
// and the upper-casing the search applies to a query.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lexivo {

/// Length of the character starting at text[0]: 1 for a byte below 0x80 (and for a stray 0x80
/// or 0xFF), 4 for a lead byte 0x81-0xFE followed by a digit 0x30-0x39, else 2 for a lead byte.
/// Never more than the bytes available.
inline size_t CharLength(const char *text, size_t available)
{
    if (available == 0) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x81 || lead == 0xFF || available == 1) {
        return 1;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const size_t length = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    return length <= available ? length : available;
}

/// True when pos falls on a character boundary of text, walking characters from its start.
bool IsCharBoundary(std::string_view text, size_t pos);

/// The query as the search box upper-cases it: ASCII a-z become A-Z; no byte of a multi-byte
/// character changes (their trailing bytes may lie in 0x61-0x7A).
std::string UpperCaseQuery(std::string_view text);

} // namespace lexivo
