// SPDX-License-Identifier: MIT
// The one place where stored text (GB18030, a superset of GBK) meets other encodings: UTF-8 for
// the screen and the terminal, and the encodings a source file to import may come in. The
// engines never call it on stored text (gbtext.cpp builds its case table through it once).
//
// Recognising a source's encoding (DetectEncoding):
//   1. A byte-order mark decides: EF BB BF is UTF-8, FF FE 00 00 is UTF-32 little-endian,
//      00 00 FE FF is UTF-32 big-endian, FF FE is UTF-16 little-endian, FE FF is UTF-16
//      big-endian, 84 31 95 33 is GB18030. The mark itself is not part of the text.
//   2. Without a mark, a text of an even number of bytes whose NULs stand in every other byte is
//      UTF-16: at least two NULs at odd offsets (little-endian) or at even ones (big-endian),
//      one for every 16 two-byte units at least, and four times as many as at the other
//      offsets. UTF-8 and GB18030 text holds no NUL but, at most, a run of them as padding.
//   3. A text holding bytes above 0x7F that is valid UTF-8 throughout is UTF-8, unless it is
//      valid GB18030 too and its UTF-8 reading has rare characters where its GB18030 reading
//      reads as Chinese (the score below).
//   4. Everything else is GB18030 (GBK included). A text of ASCII bytes alone reads the same
//      either way and is taken as it is.
// A text valid both as UTF-8 and as GB18030 is short (a GBK text of more than a few characters
// almost never forms valid UTF-8, while any Chinese text saved as UTF-8 does): UTF-8 is what
// editors on Linux write, and the UTF-8 reading of Chinese text holds nothing rare, so it keeps
// UTF-8. GB18030 is taken only when the UTF-8 reading holds a rare character (one outside
// ASCII, Latin-1, Latin Extended-A and -B (pinyin's tone letters), the Greek and Cyrillic
// letters GB2312 holds, general punctuation, kana and the Chinese characters below) and the
// GB18030 reading scores higher. A reading's score is the number of its Chinese characters (Han
// characters of the basic block, Extension A, the compatibility block and planes 2 and 3; CJK
// punctuation, bopomofo and fullwidth forms) less the number of its rare characters. So the GBK
// text "一k" (D2 BB 6B), whose UTF-8 reading is the Cyrillic letter U+04BB and "k", is GB18030.
// The user who knows better names the encoding (the window's import question, `--encoding`).
// Told to read UTF-16 or UTF-32 without a mark, the byte order is taken from where the NULs
// stand, little-endian (the order Windows writes) when that does not tell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexivo {

/// Stored bytes to UTF-8. A byte sequence that is not GB18030 becomes U+FFFD and the rest
/// still converts.
std::string ToUtf8(std::string_view stored);

/// ToUtf8 written at out, which has room for three bytes a stored byte; returns the end of what
/// was written. For text built up piece by piece without a string for each piece.
char *ToUtf8Into(std::string_view stored, char *out);

/// Text in an encoding iconv knows by name ("UTF-16LE", "BIG5", "GB18030") to UTF-8, for the
/// files of other programs read in place. A sequence not valid in it becomes U+FFFD and the rest
/// still converts; ok (when given) is then false.
std::string ToUtf8From(std::string_view text, const char *encoding, bool *ok = nullptr);

/// Appends a code point as UTF-8; NUL, a surrogate or a value past U+10FFFF as U+FFFD.
void AppendCodePoint(std::string &out, uint32_t cp);

/// UTF-8 text as code points; empty, with ok false, when it is not UTF-8 (overlong forms and
/// surrogates included).
std::u32string DecodeUtf8(std::string_view utf8, bool *ok = nullptr);
/// Code points as UTF-8 (AppendCodePoint each).
std::string EncodeUtf8(std::u32string_view text);

/// UTF-8 to stored bytes. Every Unicode character has a GB18030 form; invalid UTF-8 becomes "?"
/// and ok (when given) is set to false.
std::string FromUtf8(std::string_view utf8, bool *ok = nullptr);

/// The encodings of text files the program reads and writes. Auto asks for DetectEncoding;
/// Latin1 is the 8-bit text of older dictd databases.
enum class TextEncoding
{
    Auto,
    Gb18030,
    Utf8,
    Utf16,
    Utf32,
    Latin1,
};

/// The name shown to the user: "GB18030", "UTF-8", "UTF-16", "UTF-32", "ISO-8859-1" ("自动" for Auto).
std::string_view EncodingName(TextEncoding encoding);
/// The encoding a command-line word names: auto, gb18030 (or gbk), utf-8 (or utf8), utf-16
/// (or utf16), utf-32 (or utf32), without case; nullopt for any other word.
std::optional<TextEncoding> EncodingNamed(std::string_view word);

/// The encoding of a source by the rules above; never Auto. chosen (when given) is set to true
/// when the source was valid both as UTF-8 and as GB18030 and the score chose between them.
TextEncoding DetectEncoding(std::string_view bytes, bool *chosen = nullptr);

/// The encoding of a file's bytes by the rules above; nullopt when the file cannot be read.
/// chosen as for DetectEncoding.
std::optional<TextEncoding> DetectFileEncoding(const std::string &path, bool *chosen = nullptr);

/// A source converted to stored bytes.
struct StoredText
{
    std::string Text;                              // stored bytes, byte-order mark dropped
    TextEncoding Encoding = TextEncoding::Gb18030; // the encoding read (Auto resolved)
    bool Chosen = false;     // Auto and valid as UTF-8 and as GB18030: Encoding was chosen by the score
    bool Ok = true;          // every byte converted
    size_t FirstBadByte = 0; // when not Ok: offset in the source of the first bad byte
};

/// Converts a source in the given encoding (Auto: detected) to stored bytes. GB18030 sources are
/// kept byte for byte. A sequence that is not valid in the encoding makes the result not Ok; it
/// becomes "?" and the rest still converts, so that a caller may show the result anyway.
StoredText ToStored(std::string_view source, TextEncoding encoding);

/// Stored bytes in an encoding to write: UTF-8, UTF-16 and UTF-32 (little-endian, after a byte-order mark),
/// ISO-8859-1 (characters it lacks become "?"), or GB18030 and Auto, unchanged. A stored
/// sequence that is not GB18030 becomes U+FFFD.
std::string FromStored(std::string_view stored, TextEncoding encoding);

} // namespace lexivo
