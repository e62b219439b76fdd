# SPDX-License-Identifier: MIT
"""The character tables of the radical index, the component search and the handwriting pad.

characters.tbl (UTF-8 text, a checked header like readings.tbl's, then one record a line):
  R TAB number TAB radical TAB strokes TAB variant forms TAB meaning   the 214 Kangxi radicals
  A TAB form TAB unified ideograph     a radical-block code point (⺡, ⽔) read as its ideograph
  C TAB character TAB radical number TAB remaining strokes TAB total strokes TAB components
                                       every character with a kRSUnicode value
The components of a character are every part of its cjk-decomp decomposition at any depth, each
once, in the order met; a character without a decomposition has its radical as its component.

strokes.dat (binary, little endian): the stroke medians of hanzi-writer-data (the line along the
middle of each stroke, from where the brush starts to where it ends), in writing order, in a
1000 x 1000 box with y downwards (the source's y runs upwards: y' = 900 - y).
  "LXSTROKES1\\0\\0" (12 bytes), uint32 characters
  per character, by code point: uint32 code point, uint32 offset of its record from the start
  record: uint8 strokes; per stroke: uint8 points, then int16 x, y of each point

outlines.dat (binary, little endian): what the character panel draws, for the same characters: the
outline of every stroke (the source's SVG path) and its median, in the source's 1024 x 1024 box
turned the same way (y' = 900 - y), read one character at a time.
  "LXOUTLINE1\\0\\0" (12 bytes), uint32 characters
  per character, by code point: uint32 code point, uint32 offset of its record from the start
  record: uint8 strokes; per stroke: varint commands, each a uint8 kind (0 M, 1 L, 2 Q, 3 C, 4 Z)
  and its points (M, L: 1; Q: 2; C: 3; Z: none); varint median points; every point as two
  zigzag varints, x and y less those of the point before it (the first of a path or a median less 0, 0)
"""

from __future__ import annotations

import json
import os
import re
import struct

from . import unihan
from .readings import fnv1a64
from .tagged import DataError

TABLE_NAME = "characters.tbl"
TABLE_MAGIC = "LEXIVO-CHARACTERS 1"
STROKES_NAME = "strokes.dat"
STROKES_MAGIC = b"LXSTROKES1\0\0"
OUTLINES_NAME = "outlines.dat"
OUTLINES_MAGIC = b"LXOUTLINE1\0\0"
_PATH_POINTS = {"M": 1, "L": 1, "Q": 2, "C": 3, "Z": 0}
_PATH_KINDS = "MLQCZ"

_ENTRY = re.compile(r"^([^:]+):([^(]*)\((.*)\)$")
_STROKE_BLOCK = range(0x31C0, 0x31F0)  # CJK Strokes: ㇀ ㇆ …, too small to search by


def load_equivalents(path: str) -> dict[str, str]:
    """EquivalentUnifiedIdeograph.txt: radical-block code point -> its unified ideograph."""
    found = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            points, ideograph = (p.strip() for p in line.split(";"))
            first, _, last = points.partition("..")
            for cp in range(int(first, 16), int(last or first, 16) + 1):
                found[chr(cp)] = chr(int(ideograph, 16))
    return found


def load_decompositions(text: str) -> dict[str, list[str]]:
    """cjk-decomp ("清:a(氵,青)", "10013:ctlbr/t(㇗,㇆)"): entry -> its direct parts."""
    start, end = text.find("`"), text.rfind("`")
    if start >= 0 and end > start:
        text = text[start + 1:end]
    table = {}
    for line in text.splitlines():
        m = _ENTRY.match(line.strip())
        if m:
            table[m.group(1)] = [p for p in m.group(3).split(",") if p]
    return table


def components(character: str, decompositions: dict[str, list[str]], equivalents: dict[str, str]) -> list[str]:
    """Every part of the character at any depth, each once; numbered inner nodes are walked
    through, strokes are left out."""
    found: list[str] = []
    seen = {character}
    stack = list(reversed(decompositions.get(character, [])))
    while stack:
        part = stack.pop()
        if part in seen:
            continue
        seen.add(part)
        stack.extend(reversed(decompositions.get(part, [])))
        if part.isdigit() or len(part) != 1 or ord(part) in _STROKE_BLOCK:
            continue
        part = equivalents.get(part, part)
        if part != character and part not in found:
            found.append(part)
    return found


def radical_table(characters: dict[int, dict[str, str]], radicals: dict[str, str], meanings_text: str,
                  equivalents: dict[str, str]) -> list[tuple[int, str, int, str, str]]:
    """(number, radical, strokes, variant forms, meaning) of the Kangxi radicals. Variant
    forms: the simplified form of CJKRadicals.txt and every form that the radical list of the
    hanzi package gives and whose kRSUnicode is the radical with no stroke more (氵 85.0)."""
    meanings = dict(re.findall(r'"([^"]+)"\s*:\s*"([^"]*)"', meanings_text))
    variants: dict[int, list[str]] = {}
    for number, ideograph in radicals.items():
        if number.endswith("'"):
            variants.setdefault(int(number[:-1]), []).append(ideograph)
    for form in meanings:
        form = equivalents.get(form, form)
        rs = characters.get(ord(form), {}).get("kRSUnicode", "").split() if len(form) == 1 else []
        if rs and rs[0].endswith(".0"):
            number = int(rs[0].split(".")[0].rstrip("'"))
            if radicals.get(str(number)) != form and form not in variants.setdefault(number, []):
                variants[number].append(form)
    table = []
    for number in range(1, 215):
        radical = radicals.get(str(number))
        if radical is None:
            continue
        strokes = characters.get(ord(radical), {}).get("kTotalStrokes", "0").split()[0]
        table.append((number, radical, int(strokes), "".join(variants.get(number, [])), meanings.get(radical, "")))
    return table


def table_text(characters: dict[int, dict[str, str]], radicals: dict[str, str], meanings_text: str,
               decomposition_text: str, equivalents: dict[str, str]) -> str:
    """The whole of characters.tbl."""
    radical_rows = radical_table(characters, radicals, meanings_text, equivalents)
    decompositions = load_decompositions(decomposition_text)
    lines = [f"R\t{n}\t{r}\t{s}\t{v}\t{m}\n" for n, r, s, v, m in radical_rows]
    lines += [f"A\t{form}\t{ideograph}\n" for form, ideograph in sorted(equivalents.items())]
    main = {n: r for n, r, _, _, _ in radical_rows}
    for cp in sorted(characters):
        fields = characters[cp]
        number, residual, total = unihan.radical_and_strokes(fields, {})
        number = number.rstrip("'")
        if not number.isdigit() or not 1 <= int(number) <= 214 or not residual.lstrip("-").isdigit():
            continue
        character = chr(cp)
        parts = components(character, decompositions, equivalents) or [main.get(int(number), "")]
        parts = [p for p in parts if p != character]
        lines.append(f"C\t{character}\t{number}\t{residual}\t{total or 0}\t{''.join(parts)}\n")
    body = "".join(lines)
    return f"{TABLE_MAGIC} {len(lines)} {fnv1a64(body.encode('utf-8')):016x}\n" + body


def strokes_record(data: dict) -> bytes:
    medians = data["medians"]
    if not medians or len(medians) != len(data["strokes"]) or len(medians) > 255:
        raise DataError("strokes and medians differ")
    record = bytearray([len(medians)])
    for median in medians:
        median = median[:255]
        record.append(len(median))
        for x, y in median:
            record += struct.pack("<hh", round(x), 900 - round(y))
    return bytes(record)


def varint(value: int) -> bytes:
    """value (0 or more) in 7-bit groups, low first, the high bit set on all but the last."""
    out = bytearray()
    while True:
        low, value = value & 0x7F, value >> 7
        if not value:
            out.append(low)
            return bytes(out)
        out.append(low | 0x80)


def zigzag(value: int) -> int:
    return value * 2 if value >= 0 else -value * 2 - 1


def outline_record(data: dict) -> bytes:
    """One character of outlines.dat: each stroke's path, then its median."""
    paths, medians = data["strokes"], data["medians"]
    if not paths or len(paths) != len(medians) or len(paths) > 255:
        raise DataError("strokes and medians differ")
    record = bytearray([len(paths)])
    for path, median in zip(paths, medians):
        tokens = path.replace(",", " ").split()
        commands, body, last, i = 0, bytearray(), (0, 0), 0
        while i < len(tokens):
            kind = tokens[i]
            if kind not in _PATH_POINTS:
                raise DataError(f"path command {kind!r}")
            body.append(_PATH_KINDS.index(kind))
            commands += 1
            i += 1
            for _ in range(_PATH_POINTS[kind]):
                x, y = round(float(tokens[i])), 900 - round(float(tokens[i + 1]))
                body += varint(zigzag(x - last[0])) + varint(zigzag(y - last[1]))
                last, i = (x, y), i + 2
        record += varint(commands) + body
        record += varint(len(median))
        last = (0, 0)
        for x, y in median:
            x, y = round(x), 900 - round(y)
            record += varint(zigzag(x - last[0])) + varint(zigzag(y - last[1]))
            last = (x, y)
    return bytes(record)


def indexed_file(magic: bytes, records: dict[int, bytes]) -> bytes:
    """The magic, the count, the index by code point, the records."""
    index = bytearray(magic + struct.pack("<I", len(records)))
    offset = len(index) + 8 * len(records)
    body = bytearray()
    for cp in sorted(records):
        index += struct.pack("<II", cp, offset + len(body))
        body += records[cp]
    return bytes(index + body)


def writer_files(folder: str, record) -> dict[int, bytes]:
    """record(data) of each per-character JSON file of hanzi-writer-data, by code point."""
    records = {}
    for name in os.listdir(folder):
        stem, ext = os.path.splitext(name)
        if ext != ".json" or len(stem) != 1:
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            try:
                records[ord(stem)] = record(json.load(f))
            except (ValueError, KeyError, TypeError, IndexError, DataError) as error:
                raise DataError(f"{name}: {error}") from error
    return records


def strokes_data(folder: str) -> bytes:
    """The whole of strokes.dat from the per-character JSON files of hanzi-writer-data."""
    return indexed_file(STROKES_MAGIC, writer_files(folder, strokes_record))


def outlines_data(folder: str) -> bytes:
    """The whole of outlines.dat from the per-character JSON files of hanzi-writer-data."""
    return indexed_file(OUTLINES_MAGIC, writer_files(folder, outline_record))


def write(path: str, data: bytes) -> None:
    with open(path + ".new", "wb") as f:
        f.write(data)
    os.replace(path + ".new", path)


def build(unihan_folder: str, radicals_path: str, equivalents_path: str, hanzi_data: str, writer_data: str,
          program: str, every_radical: bool = True) -> tuple[int, int, int]:
    """Writes characters.tbl, strokes.dat and outlines.dat into program; returns their sizes. every_radical:
    CJKRadicals.txt must hold all 214 (the samples of the tests hold a few)."""
    characters = unihan.load(unihan_folder)
    radicals = unihan.load_radicals(radicals_path)
    equivalents = load_equivalents(equivalents_path)
    with open(os.path.join(hanzi_data, "radicalListWithMeaning.js"), encoding="utf-8") as f:
        meanings_text = f.read()
    with open(os.path.join(hanzi_data, "cjk-decomp.txt.js"), encoding="utf-8") as f:
        decomposition_text = f.read()
    missing = [n for n in range(1, 215) if str(n) not in radicals]
    if missing and every_radical:
        raise DataError(f"CJKRadicals.txt lacks the radicals {missing[:5]}")
    table = table_text(characters, radicals, meanings_text, decomposition_text, equivalents).encode("utf-8")
    write(os.path.join(program, TABLE_NAME), table)
    strokes = strokes_data(writer_data)
    write(os.path.join(program, STROKES_NAME), strokes)
    outlines = outlines_data(writer_data)
    write(os.path.join(program, OUTLINES_NAME), outlines)
    return len(table), len(strokes), len(outlines)
