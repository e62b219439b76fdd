// SPDX-License-Identifier: MIT
// Character rules over stored GB18030/GBK bytes, with no conversion: where a character starts,
// and the upper-casing that lets a search compare letters without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lexivo {

/// Length of the character starting at text[0]: 1 for a byte below 0x80 (and for a stray 0xFF),
/// 4 for a lead byte 0x80-0xFE followed by a digit 0x30-0x39, else 2 for a lead byte.
/// Never more than the bytes available.
inline size_t CharLength(const char *text, size_t available)
{
    if (available == 0) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80 || lead == 0xFF || available == 1) {
        return 1;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const size_t length = (second >= 0x30 && second <= 0x39) ? 4 : 2;
    return length <= available ? length : available;
}

/// A character's stored bytes (one, two or four) as one number, big endian: one-byte characters
/// stay below 0x100, two-byte ones below 0x10000 (their lead byte is 0x81 or more), four-byte
/// ones lie above, so characters of different lengths never meet.
inline uint32_t PackCharacter(const char *bytes, size_t length)
{
    uint32_t packed = 0;
    for (size_t i = 0; i < length; ++i) {
        packed = packed << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return packed;
}

/// True when pos falls on a character boundary of text, walking characters from its start.
bool IsCharBoundary(std::string_view text, size_t pos);

// Case. The cased letters are ASCII's and every upper-case, lower-case or title-case letter of
// the Latin, Greek and Cyrillic scripts and of their Unicode blocks (Latin-1 Supplement, Latin
// Extended-A to -E and Additional, IPA and the phonetic extensions, the fullwidth Latin letters,
// Greek and Coptic, Greek Extended, Cyrillic, its Supplement and Extended-A to -C), in whatever
// form GB18030 gives them: one byte, GBK's two bytes (Greek in row A6, Cyrillic in A7, pinyin's
// letters in A8, fullwidth Latin in A3) or four bytes. Each folds to its simple (one-to-one)
// upper case as Unicode's data gives it, and never onto ASCII: the dotless ı and the long ſ stay
// themselves, so a query of ASCII letters matches what it always matched. The letters come from
// Unicode's data files at build time (scripts/case_letters.py); their stored forms are made once,
// at first need, through the program's own GB18030 conversion. Folding itself maps stored bytes
// to stored bytes and converts nothing.

/// Which letters FoldCase upper-cases.
enum class CaseLetters
{
    All,         // ASCII a-z and the cased letters beyond ASCII: how queries and new headwords are made
    BeyondAscii, // the cased letters beyond ASCII only: how a search compares stored headwords
};

/// The text with its cased letters upper-cased. No byte of a multi-byte character changes on its
/// own (their trailing bytes may lie in 0x61-0x7A); a character that is not a cased letter, or
/// is cut off, stays as it is.
std::string FoldCase(std::string_view text, CaseLetters letters = CaseLetters::All);

/// True when FoldCase(text, CaseLetters::BeyondAscii) differs from the text: it holds a cased
/// letter beyond ASCII in lower or title case. A NUL ends a character cut short before it, so a
/// title file (headwords each followed by a NUL) answers for all of its headwords at once.
bool FoldCaseChanges(std::string_view text);

/// FoldCase(text, CaseLetters::BeyondAscii) without a copy when nothing changes: the text itself,
/// else buffer holding the folded text.
std::string_view FoldCaseBeyondAscii(std::string_view text, std::string &buffer);

/// The lower-case letter (a Unicode code point) whose upper case FoldCase makes c, when c is one
/// and its simple lower case folds back to it; any other character as it is.
char32_t LowerCaseLetter(char32_t c);

/// True when the text holds a cased letter beyond ASCII (in either case): only then may a text
/// compare otherwise folded than as bytes.
bool HasCasedLetterBeyondAscii(std::string_view text);

} // namespace lexivo
