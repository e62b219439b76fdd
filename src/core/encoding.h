// SPDX-License-Identifier: MIT
// The one place where stored text (GB18030, a superset of GBK) meets UTF-8, for the screen and
// the terminal. The engines never call it.
#pragma once

#include <string>
#include <string_view>

namespace lexivo {

/// Stored bytes to UTF-8. A byte sequence that is not GB18030 becomes U+FFFD and the rest
/// still converts.
std::string ToUtf8(std::string_view stored);

/// UTF-8 to stored bytes. Every Unicode character has a GB18030 form; invalid UTF-8 becomes "?"
/// and ok (when given) is set to false.
std::string FromUtf8(std::string_view utf8, bool *ok = nullptr);

} // namespace lexivo
