// SPDX-License-Identifier: MIT
// The product's fixed data: its name, the maker and the addresses shown in the About box and the
// help.
#pragma once

#include <string_view>

namespace lexivo {

inline constexpr std::string_view kProductName = "Lexivo";
inline constexpr std::string_view kMakerName = "Orvane";
// The maker's web address (the About box's first link).
inline constexpr std::string_view kMakerAddress = "https://www.orvane.org/";
// The program's home page (the About box's second link).
inline constexpr std::string_view kAuthorAddress = "https://www.orvane.org/lexivo/";
// Where the sources and licences of the bundled dictionaries are described (named in the help).
inline constexpr std::string_view kDictionarySourcesAddress = "https://www.orvane.org/lexivo/sources/";

} // namespace lexivo
