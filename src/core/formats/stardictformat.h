// SPDX-License-Identifier: MIT
// StarDict dictionaries: an .ifo (its first line "StarDict's dict ifo file", then key=value
// lines: version, bookname, wordcount, idxfilesize, idxoffsetbits, sametypesequence, ...), an
// .idx (or gzip'ed .idx.gz) of entries "headword NUL, offset (32 bits, or 64 with
// idxoffsetbits=64 in version 3.0.0), size (32 bits)", big-endian, an optional .syn of
// "synonym NUL, entry number (32 bits)", and the data in .dict or dictzip'ed .dict.dz (a gzip
// file, inflated through zlib). All text is UTF-8.
//
// Kept: every headword with its text fields: plain text (m), locale text (l), phonetics (t, y:
// shown in brackets on a line of their own), WordNet (n), MediaWiki (w) as written, and the
// markup kinds Pango (g), XDXF (x), HTML (h) and PowerWord (k) reduced to plain text (tags,
// scripts and style sheets dropped, line breaks and paragraphs kept, entities decoded);
// synonyms as entries of their own carrying the text of the entry they name. Headwords and text
// that are not valid UTF-8 are kept with "?" for their bad bytes, and counted in a note.
// Dropped: sounds (W), pictures (P), resource lists (r) and experimental (X) fields, with a note;
// tables laid out as text (a row is not a line: in XDXF "tr" is a transcription); the order and
// case of the .idx (headwords are upper-cased like every headword of this program).
#pragma once

#include "formats/importformats.h"

#include <string>
#include <string_view>

namespace lexivo {

/// The files of one StarDict dictionary, as bytes (the .idx and .dict already inflated).
struct StarDictFiles
{
    std::string Ifo;
    std::string Idx;
    std::string Syn; // empty when there is none
    std::string Dict;
};

/// Reads a StarDict dictionary from its files' bytes. Entries whose data lies outside the .dict
/// or whose fields cannot be read are left out and counted in a note; an .ifo or .idx that
/// cannot be read gives not Ok.
SourceReport ReadStarDict(const StarDictFiles &files, DictionaryBuilder &builder);

/// Reads the StarDict dictionary whose .ifo is given, finding .idx(.gz), .syn and .dict(.dz)
/// beside it.
SourceReport ReadStarDictFiles(const std::string &ifoPath, DictionaryBuilder &builder);

/// Markup (Pango, XDXF, HTML) as plain text, UTF-8: tags dropped, <br> a line break, the end of
/// a paragraph or block a paragraph mark "</P>", entities decoded, a CDATA section its text as it
/// stands, comments and the elements <script> and <style> (what they hold too) dropped.
std::string PlainFromMarkup(std::string_view markup);

} // namespace lexivo
