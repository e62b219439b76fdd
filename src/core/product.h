// SPDX-License-Identifier: MIT
// The product's fixed data: the maker and the two addresses of the About box.
#pragma once

#include <string_view>

namespace lexivo {

inline constexpr std::string_view kMakerName = "Orvane";
inline constexpr std::string_view kMakerAddress = "https://www.orvane.org/";
inline constexpr std::string_view kAuthorAddress = "https://www.orvane.org/lexivo/";

} // namespace lexivo
