// SPDX-License-Identifier: MIT
#include "encoding.h"

#include <cerrno>
#include <iconv.h>

namespace lexivo {

namespace {

// Runs one iconv conversion over the whole input. An unconvertible sequence is replaced and the
// conversion goes on one byte further.
std::string Convert(const char *to, const char *from, std::string_view input, std::string_view replacement, bool *ok)
{
    if (ok) {
        *ok = true;
    }
    std::string out;
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) {
            *ok = false;
        }
        return out;
    }
    out.reserve(input.size() * 2);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL (a sequence cut off at the end): replace one byte and go on.
            out.append(replacement);
            if (ok) {
                *ok = false;
            }
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    ::iconv_close(cd);
    return out;
}

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ToUtf8(std::string_view stored)
{
    if (IsAscii(stored)) {
        return std::string(stored);
    }
    return Convert("UTF-8", "GB18030", stored, "\xEF\xBF\xBD", nullptr);
}

std::string FromUtf8(std::string_view utf8, bool *ok)
{
    if (IsAscii(utf8)) {
        if (ok) {
            *ok = true;
        }
        return std::string(utf8);
    }
    return Convert("GB18030", "UTF-8", utf8, "?", ok);
}

} // namespace lexivo
