# SPDX-License-Identifier: MIT
"""Tagged text as the program imports it, and the limits of a dictionary.

A file is a run of blocks "<#BLOCK>headword<#NR>explanation" closed by an empty entry
"<#BLOCK><#NR>". Text is stored as GB18030: GBK for everything GBK can hold, four-byte sequences
for the rest. A dictionary holds at most 50000 entries and an explanation at most 65535 bytes;
"</P>" in an explanation is a paragraph break.
"""

from __future__ import annotations

import dataclasses
import re
from typing import Iterable, Sequence

ENCODING = "gb18030"
MAX_ENTRIES = 50000
MAX_EXPLANATION_BYTES = 65535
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


def _pieces(text: str, size_limit: int) -> list[str]:
    """Cuts text into pieces of at most size_limit bytes: at paragraph marks if it can, else at
    line breaks, else between characters."""
    for separator in (PARAGRAPH, LINE, ""):
        units = text.split(separator) if separator else list(text)
        pieces: list[str] = []
        current = ""
        for unit in units:
            candidate = unit if not current else current + separator + unit
            if len(encode(candidate)) <= size_limit:
                current = candidate
                continue
            if current:
                pieces.append(current)
            current = unit
        pieces.append(current)
        if all(len(encode(p)) <= size_limit for p in pieces):
            return pieces
    raise DataError("text cannot be cut")  # not reached: one character always fits


CONTINUED = "（续）"


def fit_explanation(entry: Entry) -> list[Entry]:
    """The entry itself when its explanation fits 65535 bytes; otherwise several entries under
    the same headword, the explanation cut at paragraph marks where possible, each later part
    opening with "（续）"."""
    if len(encode(entry.explanation)) <= MAX_EXPLANATION_BYTES:
        return [entry]
    room = MAX_EXPLANATION_BYTES - len(encode(CONTINUED + PARAGRAPH))
    parts = _pieces(entry.explanation, room)
    return [
        Entry(entry.headword, part if i == 0 else CONTINUED + PARAGRAPH + part)
        for i, part in enumerate(parts)
    ]


def block(entry: Entry) -> bytes:
    headword = encode(clean_headword(entry.headword))
    explanation = encode(clean_text(entry.explanation).rstrip(" \r\n"))
    if len(explanation) > MAX_EXPLANATION_BYTES:
        raise DataError(f"explanation of {entry.headword!r} holds {len(explanation)} bytes")
    return BLOCK + headword + NR + explanation + b"\r\n"


def write_tagged(entries: Sequence[Entry], path) -> int:
    """Writes one dictionary's entries as tagged text closed by the empty entry. Returns the
    number of entries; raises DataError beyond 50000 entries or 65535 bytes of explanation."""
    if len(entries) > MAX_ENTRIES:
        raise DataError(f"{len(entries)} entries: a dictionary holds at most {MAX_ENTRIES}")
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
    volume, the labels of its first and last group and its entries; raises DataError when a
    volume would exceed 50000 entries."""
    cuts = [0] + balanced_cuts([len(g[1]) for g in groups], parts) + [len(groups)]
    volumes = []
    for start, end in zip(cuts, cuts[1:]):
        entries = [e for _, group in groups[start:end] for e in group]
        if len(entries) > MAX_ENTRIES:
            raise DataError(f"volume {groups[start][0]}-{groups[end - 1][0]} holds {len(entries)} entries")
        volumes.append((groups[start][0], groups[end - 1][0], entries))
    return volumes
