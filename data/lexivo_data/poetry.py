# SPDX-License-Identifier: MIT
"""古诗文选 and 全宋词 from the chinese-poetry collection (its folder dist/).

古诗文选 holds 唐诗三百首 (kept in traditional characters by the source, turned into simplified
ones here), 宋词三百首, 诗经, 楚辞 and 论语. 全宋词 holds every ci of songci/ci.song.*.json. A poem
is headed by its title; a ci by its tune and its first phrase ("水调歌头·明月几时有"), because
many ci share a tune.
"""

from __future__ import annotations

import json
import os
import re
import subprocess
from typing import Callable

from .tagged import LINE, Dictionary, Entry, join_paragraphs

Simplifier = Callable[[str], str]

_PHRASE_END = re.compile(r"[，。、？！；：,.?!;:　 ]")
FIRST_PHRASE_MAX = 16


def opencc_simplifier(config: str = "t2s.json") -> Simplifier:
    """Traditional to simplified characters through the opencc command."""

    def simplify(text: str) -> str:
        done = subprocess.run(["opencc", "-c", config], input=text.encode("utf-8"),
                              capture_output=True, check=True)
        return done.stdout.decode("utf-8")

    return simplify


def _json(dist: str, *path: str):
    with open(os.path.join(dist, *path), encoding="utf-8") as f:
        return json.load(f)


def _tune(rhythmic: str) -> str:
    # Alternative tune names are joined by a katakana middle dot in the source.
    return rhythmic.replace("・", "·").strip()


def first_phrase(lines: list[str]) -> str:
    text = "".join(lines).strip()
    return _PHRASE_END.split(text, 1)[0][:FIRST_PHRASE_MAX]


def ci_entry(ci: dict, source: str = "") -> Entry:
    tune = _tune(ci["rhythmic"])
    phrase = first_phrase(ci["paragraphs"])
    headword = f"{tune}·{phrase}" if phrase else tune
    byline = f"〔宋〕{ci.get('author', '佚名')}" + (f"　《{source}》" if source else "")
    return Entry(headword, join_paragraphs([byline, LINE.join(ci["paragraphs"])]))


def tang300(dist: str, simplify: Simplifier) -> list[Entry]:
    with open(os.path.join(dist, "mengxue", "tangshisanbaishou.json"), encoding="utf-8") as f:
        book = json.loads(simplify(f.read()))
    entries = []
    for kind in book["content"]:
        for poem in kind["content"]:
            title = poem.get("subchapter") or poem["chapter"]
            byline = f"〔唐〕{poem['author']}　《唐诗三百首》{kind['type']}"
            entries.append(Entry(title, join_paragraphs([byline, LINE.join(poem["paragraphs"])])))
    return entries


def song300(dist: str) -> list[Entry]:
    return [ci_entry(ci, "宋词三百首") for ci in _json(dist, "songci", "宋词三百首.json")]


def shijing(dist: str) -> list[Entry]:
    return [
        Entry(poem["title"], join_paragraphs([f"《诗经》·{poem['chapter']}·{poem['section']}", *poem["content"]]))
        for poem in _json(dist, "shijing", "shijing.json")
    ]


def chuci(dist: str) -> list[Entry]:
    return [
        Entry(poem["title"], join_paragraphs([f"《楚辞》·{poem['section']}　{poem['author']}", LINE.join(poem["content"])]))
        for poem in _json(dist, "chuci", "chuci.json")
    ]


def lunyu(dist: str) -> list[Entry]:
    return [
        Entry(f"论语·{chapter['chapter']}", join_paragraphs(["《论语》·" + chapter["chapter"], *chapter["paragraphs"]]))
        for chapter in _json(dist, "lunyu", "lunyu.json")
    ]


def _ci_files(dist: str) -> list[str]:
    """songci/ci.song.N.json in the order of N, then the files with other names."""
    names = [n for n in os.listdir(os.path.join(dist, "songci")) if re.fullmatch(r"ci\.song\..+\.json", n)]

    def order(name: str):
        middle = name[len("ci.song."):-len(".json")]
        return (0, int(middle), "") if middle.isdigit() else (1, 0, middle)

    return sorted(names, key=order)


def quansongci(dist: str) -> list[Entry]:
    return [ci_entry(ci) for name in _ci_files(dist) for ci in _json(dist, "songci", name)]


def build(dist: str, simplify: Simplifier) -> list[Dictionary]:
    selection = tang300(dist, simplify) + song300(dist) + shijing(dist) + chuci(dist) + lunyu(dist)
    return [
        Dictionary("gs", "古诗文选", selection),
        Dictionary("sc", "全宋词", quansongci(dist)),
    ]
