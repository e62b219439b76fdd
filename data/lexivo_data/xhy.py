# SPDX-License-Identifier: MIT
"""歇后语 from cnchar-xhy.

The package's script holds its data as JSON.parse('{"a":[["first part","answer；answer"],...]}').
The first part of a saying is the headword; its answers (several are separated by "；") follow
it, one a line. Sayings with the same first part are merged; the dictionary is in GB18030 byte
order of the headwords, which is pinyin order for the common characters.
"""

from __future__ import annotations

import collections
import json
import re

from .tagged import LINE, DataError, Dictionary, Entry

_PAYLOAD = re.compile(r"JSON\.parse\('((?:[^'\\]|\\.)*)'\)", re.S)
_ESCAPES = {"\\": "\\", "'": "'", '"': '\\"', "n": "\\n", "t": "\\t", "r": "\\r", "/": "/"}


def _js_string(body: str) -> str:
    """The value of a single-quoted JavaScript string literal's body, as JSON text: the escapes
    that JSON shares are kept for json.loads, \\' becomes '."""
    def replace(m: re.Match) -> str:
        c = m.group(1)
        if c == "u":
            return m.group(0)
        if c not in _ESCAPES:
            raise DataError(f"unexpected escape \\{c} in the cnchar-xhy data")
        return _ESCAPES[c]

    return re.sub(r"\\(u(?=[0-9a-fA-F]{4})|.)", replace, body)


def parse(script: str) -> list[tuple[str, str]]:
    found = _PAYLOAD.findall(script)
    if len(found) != 1:
        raise DataError(f"expected one JSON.parse payload in the cnchar-xhy script, found {len(found)}")
    data = json.loads(_js_string(found[0]))
    pairs = data.get("a") if isinstance(data, dict) else None
    if not isinstance(pairs, list):
        raise DataError("the cnchar-xhy data has no list of sayings")
    sayings = []
    for pair in pairs:
        if not (isinstance(pair, list) and len(pair) == 2 and all(isinstance(p, str) and p.strip() for p in pair)):
            raise DataError(f"not a saying: {pair!r}")
        sayings.append((pair[0].strip(), pair[1].strip()))
    return sayings


def build(script: str, key: str = "xhy") -> list[Dictionary]:
    answers: dict[str, list[str]] = collections.OrderedDict()
    for first, second in parse(script):
        bucket = answers.setdefault(first, [])
        for answer in second.split("；"):
            if answer.strip() and answer.strip() not in bucket:
                bucket.append(answer.strip())
    entries = []
    for first in sorted(answers, key=lambda h: h.encode("gb18030")):
        lines = [f"{first}——{a}" for a in answers[first]]
        entries.append(Entry(first, LINE.join(lines)))
    return [Dictionary(key, "歇后语", entries)]
