# SPDX-License-Identifier: MIT
"""Tagged text as the program imports it.

A file is a run of blocks "<#BLOCK>headword<#NR>explanation" closed by an empty entry
"<#BLOCK><#NR>". Text is stored as GB18030: GBK for everything GBK can hold, four-byte sequences
for the rest. "</P>" in an explanation is a paragraph break.

The limits of a dictionary (50000 entries, 65535 bytes of explanation) are not applied here:
lexivo-cli import-dict reads this text with the program's own rules, which continue a long
explanation in entries headed "（续）" and cut more than 50000 entries into several dictionaries.
"""

from __future__ import annotations

import dataclasses
import re
from typing import Iterable, Sequence

ENCODING = "gb18030"
PARAGRAPH = "</P>"
LINE = "\r\n"

BLOCK = b"<#BLOCK>"
NR = b"<#NR>"
CLOSING = b"<#BLOCK><#NR>\r\n"


class DataError(Exception):
    """A source or a converted dictionary that breaks the rules of the format."""


@dataclasses.dataclass
class Entry:
    headword: str
    explanation: str


@dataclasses.dataclass
class Dictionary:
    key: str  # file stem in the program folder: hy1 gives hy1.ini, index.hy1, title.hy1, nr.hy1
    name: str  # display name
    entries: list[Entry]


def encode(text: str) -> bytes:
    return text.encode(ENCODING)


_MARKER = re.compile(r"<#")
_CONTROL = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]")


def clean_text(text: str) -> str:
    """Explanation text that cannot break the format: no NUL or other control bytes, and no
    "<#" that could start a marker (it becomes "<＃")."""
    text = _CONTROL.sub("", text.replace("\x00", ""))
    return _MARKER.sub("<＃", text)


_LOWER_ASCII = str.maketrans("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")


def clean_headword(text: str) -> str:
    """A headword on one line without blanks at either end, its ASCII letters in upper case: the
    program upper-cases every query, so a lower-case letter in a headword could never be matched
    ("打call" is found as "打CALL"). Raises DataError when nothing is left: an empty headword
    would end the import there."""
    text = clean_text(text)
    text = " ".join(text.replace("\t", " ").replace("\r", " ").replace("\n", " ").split())
    if not text:
        raise DataError("empty headword")
    return text.translate(_LOWER_ASCII)


def join_paragraphs(paragraphs: Iterable[str]) -> str:
    return PARAGRAPH.join(p for p in paragraphs if p)


def block(entry: Entry) -> bytes:
    headword = encode(clean_headword(entry.headword))
    explanation = encode(clean_text(entry.explanation).rstrip(" \r\n"))
    return BLOCK + headword + NR + explanation + b"\r\n"


def write_tagged(entries: Sequence[Entry], path) -> int:
    """Writes one dictionary's entries as tagged text closed by the empty entry. Returns the
    number of entries."""
    with open(path, "wb") as out:
        for entry in entries:
            out.write(block(entry))
        out.write(CLOSING)
    return len(entries)


def balanced_cuts(sizes: Sequence[int], parts: int) -> list[int]:
    """Where to cut a run of groups into `parts` consecutive volumes so that the largest volume
    is as small as possible. Returns the indices at which volumes 2.. start."""
    n = len(sizes)
    if parts < 1 or parts > n:
        raise DataError(f"cannot cut {n} groups into {parts} volumes")
    prefix = [0]
    for s in sizes:
        prefix.append(prefix[-1] + s)
    inf = float("inf")
    # best[k][i]: the smallest largest volume when the first i groups make k volumes.
    best = [[inf] * (n + 1) for _ in range(parts + 1)]
    choice = [[0] * (n + 1) for _ in range(parts + 1)]
    best[0][0] = 0
    for k in range(1, parts + 1):
        for i in range(k, n + 1):
            for j in range(k - 1, i):
                value = max(best[k - 1][j], prefix[i] - prefix[j])
                if value < best[k][i]:
                    best[k][i] = value
                    choice[k][i] = j
    cuts = []
    i = n
    for k in range(parts, 1, -1):
        i = choice[k][i]
        cuts.append(i)
    return sorted(cuts)


def split_volumes(groups: Sequence[tuple[str, list[Entry]]], parts: int) -> list[tuple[str, str, list[Entry]]]:
    """Cuts labelled groups of entries (in order) into volumes of whole groups. Returns, per
    volume, the labels of its first and last group and its entries."""
    cuts = [0] + balanced_cuts([len(g[1]) for g in groups], parts) + [len(groups)]
    volumes = []
    for start, end in zip(cuts, cuts[1:]):
        entries = [e for _, group in groups[start:end] for e in group]
        volumes.append((groups[start][0], groups[end - 1][0], entries))
    return volumes
