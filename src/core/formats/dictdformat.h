// SPDX-License-Identifier: MIT
// dictd databases: an .index of lines "headword TAB offset TAB length" (offset and length in
// base 64 digits "A-Za-z0-9+/", most significant first; a fourth column, the headword as first
// written, may follow) and the definitions in .dict or dictzip'ed .dict.dz (gzip, through zlib).
// Entries headed "00-database-..." (or "00database...") describe the database: "short" gives
// the name, "utf8" says the text is UTF-8; without it the text is UTF-8 when valid, else
// ISO-8859-1 (the 8-bit databases of older dictfmt).
//
// Kept: every headword and its definition text (line breaks as written). Dropped: the database
// entries (their text is not a word), the fourth column, and any cross-reference markup {word},
// whose braces are kept as written.
#pragma once

#include "formats/importformats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexivo {

/// A base-64 number of a dictd index; nullopt for an empty one, a foreign digit or one past 2^63.
std::optional<uint64_t> DictdNumber(std::string_view digits);

/// Reads a dictd database from its .index and (inflated) .dict bytes. Lines that cannot be read
/// and entries outside the .dict are left out and counted in a note; an index without a single
/// entry gives not Ok.
SourceReport ReadDictd(std::string_view index, std::string_view dict, DictionaryBuilder &builder);

/// Reads the database whose .index is given, with .dict or .dict.dz beside it.
SourceReport ReadDictdFiles(const std::string &indexPath, DictionaryBuilder &builder);

} // namespace lexivo
