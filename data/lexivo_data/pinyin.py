# SPDX-License-Identifier: MIT
"""Pinyin with tone numbers ("lu:e4", "Bei3", "r5") turned into tone marks ("lüè", "Běi", "r")."""

from __future__ import annotations

import re
import unicodedata

_MARKS = {1: "\u0304", 2: "\u0301", 3: "\u030c", 4: "\u0300"}
_SYLLABLE = re.compile(r"^([A-Za-z:üÜ]+?)([1-5])$")


def _mark_position(letters: str) -> int:
    """Index of the letter that carries the tone mark: a or e if present, o of "ou", else the
    last vowel; in a syllable without vowels (m, n, ng, hm, hng) the m or n."""
    lower = letters.lower()
    for vowel in "ae":
        if vowel in lower:
            return lower.index(vowel)
    if "ou" in lower:
        return lower.index("o")
    for i in range(len(lower) - 1, -1, -1):
        if lower[i] in "iouü":
            return i
    for i, c in enumerate(lower):
        if c in "mn":
            return i
    return -1


def syllable(text: str) -> str:
    """One numbered syllable in tone marks; anything that is not one is returned as it is."""
    m = _SYLLABLE.match(text)
    if not m:
        return text.replace("u:", "ü").replace("U:", "Ü")
    letters = m.group(1).replace("u:", "ü").replace("U:", "Ü").replace("v", "ü").replace("V", "Ü")
    tone = int(m.group(2))
    if tone == 5:
        return letters
    at = _mark_position(letters)
    if at < 0:
        return letters
    marked = letters[: at + 1] + _MARKS[tone] + letters[at + 1 :]
    return unicodedata.normalize("NFC", marked)


def marked(numbered: str) -> str:
    """A run of numbered syllables separated by blanks, in tone marks, blanks kept."""
    return " ".join(syllable(s) for s in numbered.split())


def plain_key(numbered: str) -> tuple[str, str]:
    """Sort key: the letters without tones, lower case, then the tone digits."""
    letters = "".join(c for c in numbered.lower() if c.isalpha() or c == ":")
    tones = "".join(c for c in numbered if c.isdigit())
    return letters, tones
