# SPDX-License-Identifier: MIT
"""The word table "wordfreq.txt": how often Chinese words occur, for splitting a text into words
and putting the common word first; and the character table "charfreq.txt" in the same form, how
often single characters occur, from Jun Da's character frequency list.

Made from jieba's dict.txt (lines "word frequency tag", UTF-8). Only words written wholly in
Chinese characters are kept (letters and digits stay whole runs when a text is split), in
GB18030, one a line: word, TAB, frequency, LF, sorted by their bytes. A word listed twice keeps
its larger frequency."""

from __future__ import annotations

import re

from .tagged import DataError

_CHINESE = re.compile(r"[\u3007\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\U00020000-\U000323af\U0002f800-\U0002fa1f]+")


def parse(text: str) -> dict[str, int]:
    words: dict[str, int] = {}
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split()
        if not fields:
            continue
        if len(fields) < 2 or not fields[1].isdigit():
            raise DataError(f"word list line {number}: {line!r} is not 'word frequency [tag]'")
        word, frequency = fields[0], int(fields[1])
        if frequency > 0 and _CHINESE.fullmatch(word):
            words[word] = max(frequency, words.get(word, 0))
    return words


def table(words: dict[str, int]) -> bytes:
    rows = sorted((word.encode("gb18030"), frequency) for word, frequency in words.items())
    return b"".join(word + b"\t" + str(frequency).encode("ascii") + b"\n" for word, frequency in rows)


def build(source: str, out: str) -> int:
    with open(source, encoding="utf-8") as f:
        words = parse(f.read())
    if not words:
        raise DataError(f"{source} lists no Chinese word")
    with open(out, "wb") as f:
        f.write(table(words))
    return len(words)


def parse_characters(text: str) -> dict[str, int]:
    """Jun Da's list as the hanzi package ships it (frequencyjunda.txt.js): a JavaScript template
    string holding lines "rank TAB character TAB count TAB ..."."""
    start, end = text.find("`"), text.rfind("`")
    if start < 0 or end <= start:
        raise DataError("character list: no template string")
    characters: dict[str, int] = {}
    for number, line in enumerate(text[start + 1:end].splitlines(), 1):
        fields = line.split("\t")
        if not line.strip():
            continue
        if len(fields) < 3 or not fields[0].strip().isdigit() or not fields[2].strip().isdigit():
            raise DataError(f"character list line {number}: {line!r} is not 'rank character count ...'")
        character, count = fields[1].strip(), int(fields[2])
        if count > 0 and len(character) == 1 and _CHINESE.fullmatch(character):
            characters[character] = max(count, characters.get(character, 0))
    return characters


def build_characters(source: str, out: str) -> int:
    with open(source, encoding="utf-8") as f:
        characters = parse_characters(f.read())
    if not characters:
        raise DataError(f"{source} lists no Chinese character")
    with open(out, "wb") as f:
        f.write(table(characters))
    return len(characters)
