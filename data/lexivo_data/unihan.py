# SPDX-License-Identifier: MIT
"""汉字字典 from the Unicode Han Database (Unihan) and CJKRadicals.txt.

One entry per character that has a reading or an English definition: its pinyin and Cantonese,
radical and strokes, variants, definition, input codes and code points. Characters with a
Mandarin reading come first, in pinyin order (then by strokes); the others follow by radical and
strokes.
"""

from __future__ import annotations

import bz2
import os
import re

from . import pinyin
from .tagged import LINE, DataError, Dictionary, Entry, join_paragraphs

FILES = ("Readings", "Variants", "IRGSources", "DictionaryLikeData")

READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu")
WANTED = set(READING_FIELDS) | {
    "kCantonese", "kDefinition",
    "kSimplifiedVariant", "kTraditionalVariant", "kSemanticVariant", "kSpecializedSemanticVariant", "kZVariant",
    "kRSUnicode", "kTotalStrokes", "kCangjie", "kFourCornerCode",
}

CANGJIE = dict(zip("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "日月金木水火土竹戈十大中一弓人心手口尸廿山女田难卜重"))

_CODE_POINT = re.compile(r"U\+([0-9A-F]{4,6})")
_READING = re.compile(r"[^\s,:()0-9.*]+")


def _open(folder: str, name: str):
    """A Unihan file as lines: NAME.txt.bz2 as Debian ships it, or NAME.txt."""
    path = os.path.join(folder, name)
    if os.path.exists(path + ".bz2"):
        return bz2.open(path + ".bz2", "rt", encoding="utf-8")
    return open(path, encoding="utf-8")


def load(folder: str) -> dict[int, dict[str, str]]:
    """The wanted fields of every character: code point -> {field: value}."""
    characters: dict[int, dict[str, str]] = {}
    for name in FILES:
        with _open(folder, f"Unihan_{name}.txt") as lines:
            for number, line in enumerate(lines, 1):
                if line.startswith("#") or not line.strip():
                    continue
                parts = line.rstrip("\n").split("\t", 2)
                if len(parts) != 3 or not parts[0].startswith("U+"):
                    raise DataError(f"Unihan_{name}.txt line {number}: {line[:60]!r}")
                if parts[1] in WANTED:
                    characters.setdefault(int(parts[0][2:], 16), {})[parts[1]] = parts[2]
    return characters


def load_radicals(path: str) -> dict[str, str]:
    """CJKRadicals.txt: radical number ("85", "149'") -> its unified ideograph."""
    radicals = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            number, _, ideograph = (p.strip() for p in line.split(";"))
            radicals[number] = chr(int(ideograph, 16))
    return radicals


def readings(fields: dict[str, str]) -> list[str]:
    """Mandarin readings in tone marks, kMandarin first, each once."""
    found: list[str] = []
    for field in READING_FIELDS:
        value = fields.get(field, "")
        if field in ("kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
            # "10019.020:tiàn,tiān 10019.030:..." - locations, a colon, readings
            value = " ".join(item.split(":", 1)[1] for item in value.split() if ":" in item)
        for r in _READING.findall(value):
            if r not in found:
                found.append(r)
    return found


def variants(fields: dict[str, str], field: str, own: int) -> str:
    chars = []
    for cp in _CODE_POINT.findall(fields.get(field, "")):
        c = chr(int(cp, 16))
        if ord(c) != own and c not in chars:
            chars.append(c)
    return "".join(chars)


def radical_and_strokes(fields: dict[str, str], radicals: dict[str, str]) -> tuple[str, str, str]:
    """(radical number, residual strokes, total strokes) from the first kRSUnicode value."""
    rs = fields.get("kRSUnicode", "").split()
    number, _, residual = rs[0].partition(".") if rs else ("", "", "")
    total = fields.get("kTotalStrokes", "").split()
    return number, residual, total[0] if total else ""


def explanation(cp: int, fields: dict[str, str], radicals: dict[str, str]) -> str:
    char = chr(cp)
    sound = []
    if r := readings(fields):
        sound.append("拼音：" + "，".join(r))
    if cantonese := fields.get("kCantonese"):
        sound.append("粤语：" + cantonese)

    number, residual, total = radical_and_strokes(fields, radicals)
    shape = []
    if number:
        radical = radicals.get(number, "")
        simplified = "，简化部首" if number.endswith("'") else ""
        shape.append(f"部首：{radical}（第{number.rstrip(chr(39))}部{simplified}）")
        shape.append(f"部外笔画：{residual}")
    if total:
        shape.append(f"总笔画：{total}")

    related = []
    for label, field in (("简体", "kSimplifiedVariant"), ("繁体", "kTraditionalVariant"),
                         ("异体", "kSemanticVariant"), ("特定语境异体", "kSpecializedSemanticVariant"),
                         ("字形变体", "kZVariant")):
        if chars := variants(fields, field, cp):
            related.append(f"{label}：{chars}")

    meaning = [f"英文：{fields['kDefinition']}"] if fields.get("kDefinition") else []

    codes = []
    if cangjie := fields.get("kCangjie"):
        codes.append(f"仓颉：{cangjie}（{''.join(CANGJIE.get(c, c) for c in cangjie)}）")
    if four := fields.get("kFourCornerCode"):
        codes.append("四角号码：" + four.split()[0])
    codes.append(f"Unicode：U+{cp:04X}")
    codes.append("GB18030：" + char.encode("gb18030").hex(" ").upper())

    return join_paragraphs(
        [LINE.join(sound), "　".join(shape), LINE.join(related), LINE.join(meaning), LINE.join(codes)]
    )


def _sort_key(cp: int, fields: dict[str, str]):
    r = readings(fields)
    number, residual, total = radical_and_strokes(fields, {})
    strokes = int(total) if total.isdigit() else 999
    rs = (int(number.rstrip("'")) if number.rstrip("'").isdigit() else 999, number.count("'"),
          int(residual) if residual.lstrip("-").isdigit() else 999)
    if r:
        return (0, pinyin.plain_key(_numbered(r[0])), strokes, cp)
    return (1, rs, cp)


_TONES = {"ā": "a1", "á": "a2", "ǎ": "a3", "à": "a4", "ē": "e1", "é": "e2", "ě": "e3", "è": "e4",
          "ī": "i1", "í": "i2", "ǐ": "i3", "ì": "i4", "ō": "o1", "ó": "o2", "ǒ": "o3", "ò": "o4",
          "ū": "u1", "ú": "u2", "ǔ": "u3", "ù": "u4", "ǖ": "v1", "ǘ": "v2", "ǚ": "v3", "ǜ": "v4",
          "ü": "v5", "ń": "n2", "ň": "n3", "ǹ": "n4", "ḿ": "m2"}


def _numbered(marked: str) -> str:
    """A tone-marked syllable as letters then its tone digit, for sorting: "shuǐ" -> "shui3"."""
    letters, tone = [], "5"
    for c in marked:
        if c in _TONES:
            base, t = _TONES[c][0], _TONES[c][1]
            letters.append(base)
            if t != "5":
                tone = t
        else:
            letters.append(c)
    return "".join(letters) + tone


def build(unihan_folder: str, radicals_path: str, key: str = "zd") -> list[Dictionary]:
    characters = load(unihan_folder)
    radicals = load_radicals(radicals_path)
    chosen = [(cp, f) for cp, f in characters.items() if readings(f) or f.get("kCantonese") or f.get("kDefinition")]
    chosen.sort(key=lambda item: _sort_key(*item))
    entries = []
    for cp, fields in chosen:
        entries.append(Entry(chr(cp), explanation(cp, fields, radicals)))
    return [Dictionary(key, "汉字字典", entries)]
