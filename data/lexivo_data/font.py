# SPDX-License-Identifier: MIT
"""Dia.ttf, the transliteration font "Diacritic", made from Charis SIL Regular.

The font is cut down to Latin (with the combining marks and the Latin Extended Additional letters
that IAST needs: ā ī ū ṛ ṝ ḷ ṅ ñ ṭ ḍ ṇ ś ṣ ṃ ḥ and their capitals) and renamed. Charis SIL is under
the SIL Open Font License with the Reserved Font Names "Charis" and "SIL", so no name of the
derived font uses them; its copyright notice and the licence stay in the font and beside it.
The result is the same bytes on every run for a given SOURCE_DATE_EPOCH.
"""

from __future__ import annotations

import os
import time

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Diacritic"
STYLE = "Regular"
RESERVED_NAMES = ("Charis", "SIL")

IAST = "āīūṛṝḷḹṅñṭḍṇśṣṃḥĀĪŪṚṜḶḸṄÑṬḌṆŚṢṂḤ"

UNICODE_RANGES = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x00FF),  # Latin-1 Supplement
    (0x0100, 0x017F),  # Latin Extended-A
    (0x0180, 0x024F),  # Latin Extended-B
    (0x02B0, 0x02FF),  # Spacing Modifier Letters
    (0x0300, 0x036F),  # Combining Diacritical Marks
    (0x1E00, 0x1EFF),  # Latin Extended Additional
    (0x2000, 0x206F),  # General Punctuation
    (0x20A0, 0x20BF),  # Currency Symbols
    (0x2122, 0x2122),  # trade mark sign
]

# Name records: 0 copyright (kept), 1 family, 2 subfamily, 3 unique identifier, 4 full name,
# 5 version, 6 PostScript name, 13 licence, 14 licence address; everything else is dropped.
KEPT_NAME_IDS = (0, 5, 13, 14)


def _epoch() -> int:
    return int(os.environ.get("SOURCE_DATE_EPOCH", "0"))


def _font_timestamp(epoch: int) -> int:
    # The head table counts seconds from 1904-01-01.
    return epoch + 2082844800


def build(source: str, target: str) -> None:
    options = subset.Options()
    options.layout_features = ["*"]  # mark positioning places the combining accents
    options.name_IDs = list(KEPT_NAME_IDS)
    options.name_languages = [0x0409]
    options.notdef_outline = True
    options.glyph_names = False
    options.drop_tables += ["Silt", "Silf", "Sill", "Glat", "Gloc", "Feat", "DSIG"]
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[cp for first, last in UNICODE_RANGES for cp in range(first, last + 1)])
    subsetter.subset(font)

    name = font["name"]
    version = name.getDebugName(5) or "Version 1.0"
    name.names = [r for r in name.names if r.nameID in KEPT_NAME_IDS and r.platformID == 3]
    year = time.gmtime(_epoch()).tm_year
    for name_id, text in (
        (1, FAMILY),
        (2, STYLE),
        (3, f"Orvane: {FAMILY} {STYLE}: {year}"),
        (4, f"{FAMILY} {STYLE}"),
        (5, f"{version}; Latin subset for IAST"),
        (6, f"{FAMILY}-{STYLE}"),
    ):
        name.setName(text, name_id, 3, 1, 0x409)

    font["head"].created = _font_timestamp(_epoch())
    font["head"].modified = _font_timestamp(_epoch())
    font.save(target)


def check(path: str) -> list[str]:
    """What is wrong with a built Dia.ttf: a missing IAST letter, a wrong family name or a
    reserved name left in a font name."""
    font = TTFont(path)
    problems = []
    cmap = font.getBestCmap()
    for c in IAST:
        if ord(c) not in cmap:
            problems.append(f"no glyph for {c} (U+{ord(c):04X})")
    if font["name"].getDebugName(1) != FAMILY:
        problems.append(f"family is {font['name'].getDebugName(1)!r}")
    for record in font["name"].names:
        if record.nameID in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22):
            text = record.toUnicode()
            for reserved in RESERVED_NAMES:
                if reserved.lower() in text.lower():
                    problems.append(f"name {record.nameID} {text!r} uses the reserved name {reserved}")
    return problems


def licence_text(copyright_file: str) -> str:
    """The Charis SIL notices and the OFL from the package's Debian copyright file: the
    copyright field of "Files: *" and the "License: OFL-1.1-RFN" paragraph, unfolded."""
    with open(copyright_file, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")

    def unfold(lines: list[str]) -> str:
        out = []
        for line in lines:
            line = line[1:] if line.startswith(" ") else line
            out.append("" if line == "." else line)
        return "\n".join(out).strip() + "\n"

    notice = licence = None
    for paragraph in paragraphs:
        lines = paragraph.strip("\n").split("\n")
        if lines[0] == "Files: *":
            start = next(i for i, l in enumerate(lines) if l.startswith("Copyright:"))
            end = next((i for i, l in enumerate(lines) if l.startswith("License:")), len(lines))
            body = [lines[start][len("Copyright:"):].strip()] + lines[start + 1 : end]
            notice = unfold(body)
        elif lines[0].startswith("License: OFL"):
            licence = unfold(lines[1:])
    if not notice or not licence:
        raise ValueError(f"no OFL text in {copyright_file}")
    header = (
        "Dia.ttf (font family \"Diacritic\") is a modified version of Charis SIL Regular:\n"
        "a subset for Latin script and IAST transliteration, with new font names.\n"
        "It is distributed under the SIL Open Font License 1.1, as follows.\n\n"
    )
    return header + notice + "\n" + licence
