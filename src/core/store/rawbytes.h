// SPDX-License-Identifier: MIT
// Numbers in the machine's own byte order inside the derived files of the cache folder, which
// never leave the machine that wrote them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lexivo {

/// The value of type T stored at `at` (the caller has checked that it lies inside the bytes).
template <typename T> T ReadRaw(std::string_view bytes, size_t at)
{
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

/// Appends the bytes of a value of type T.
template <typename T> void AppendRaw(std::string &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace lexivo
