// SPDX-License-Identifier: MIT
// CC-CEDICT text (cedict_ts.u8): one entry a line, "TRADITIONAL SIMPLIFIED [pin1 yin1] /gloss/gloss/",
// UTF-8, comment lines starting with '#'. It becomes one entry per simplified headword, shown
// as the bundled 汉英词典 shows it: a paragraph per source line, its pinyin in tone marks and
// its traditional form ("pīn yīn　繁体：拼音"), then its glosses, numbered, one a line; cross
// references in simplified characters and tone marks, "CL:" as "量词：". Readings in lower case
// (common words) stand before capitalised ones (names); entries are ordered by pinyin.
#pragma once

#include "formats/importformats.h"

#include <string>
#include <string_view>

namespace lexivo {

/// Numbered pinyin ("lu:e4", "Bei3 jing1", "r5") in tone marks ("lüè", "Běi jīng", "r"), UTF-8.
std::string MarkedPinyin(std::string_view numbered);

/// A gloss as shown: "variant of 騁|骋[cheng3]" becomes "variant of 骋[chěng]". UTF-8.
std::string CedictGloss(std::string_view gloss);

/// Reads CC-CEDICT text. Lines that are not entries (or not UTF-8) are left out and counted in a
/// note; a text without a single entry line is not Ok.
SourceReport ReadCedict(std::string_view text, DictionaryBuilder &builder);

} // namespace lexivo
