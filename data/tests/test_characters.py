# SPDX-License-Identifier: MIT
"""The character tables of the radical index, the component search and the handwriting pad."""

import os
import struct
import tempfile
import unittest

from lexivo_data import characters, readings

from . import sample


def build_sample(out: str) -> tuple[int, int, int]:
    unihan_folder = sample("unihan")
    return characters.build(unihan_folder, os.path.join(unihan_folder, "CJKRadicals.txt"),
                            os.path.join(unihan_folder, "EquivalentUnifiedIdeograph.txt"), sample("hanzi"),
                            sample("hanzi-writer-data"), out, every_radical=False)


class CharacterTableTest(unittest.TestCase):
    def test_components_at_any_depth_through_inner_nodes(self):
        with open(sample("hanzi", "cjk-decomp.txt.js"), encoding="utf-8") as f:
            table = characters.load_decompositions(f.read())
        equivalents = {"⺀": "丶"}
        cases = {
            "水": ["亅"],            # 37204 is an inner node of strokes only
            "氵": ["丶"],            # ⺀ read as its ideograph, ㇀ a stroke
            "认": ["讠", "人"],
            "学": ["子", "了", "一"],  # through the inner node 37044 (not in the sample) to 子 and on
            "一": [],               # its own decomposition names itself
            "龍": [],
        }
        for character, expected in cases.items():
            with self.subTest(character=character):
                self.assertEqual(characters.components(character, table, equivalents), expected)

    def test_sample_table_and_strokes(self):
        with tempfile.TemporaryDirectory() as out:
            self.assertTrue(all(size > 0 for size in build_sample(out)))
            with open(os.path.join(out, characters.TABLE_NAME), "rb") as f:
                data = f.read()
            header, _, body = data.partition(b"\n")
            lines = body.count(b"\n")
            self.assertEqual(header.decode(), f"{characters.TABLE_MAGIC} {lines} {readings.fnv1a64(body):016x}")
            rows = [line.split("\t") for line in body.decode().splitlines()]
            radicals = {r[1]: r[2:] for r in rows if r[0] == "R"}
            self.assertEqual(radicals["85"], ["水", "4", "氵", "water"])
            self.assertEqual(radicals["149"][:3], ["言", "0", "讠"])  # the sample has no kTotalStrokes of 言
            aliases = {r[1]: r[2] for r in rows if r[0] == "A"}
            self.assertEqual((aliases["⺡"], aliases["⽔"], aliases["⺂"]), ("氵", "水", "厂"))
            chars = {r[1]: r[2:] for r in rows if r[0] == "C"}
            self.assertEqual(chars["水"], ["85", "0", "4", "亅"])
            self.assertEqual(chars["认"], ["149", "2", "4", "讠人"])
            self.assertEqual(chars["乾"][:3], ["5", "10", "11"])
            # without a decomposition: found by its radical
            self.assertEqual(chars["𠀀"], ["1", "1", "2", "一"])

            with open(os.path.join(out, characters.STROKES_NAME), "rb") as f:
                strokes = f.read()
            self.assertEqual(strokes[:12], characters.STROKES_MAGIC)
            (count,) = struct.unpack_from("<I", strokes, 12)
            index = [struct.unpack_from("<II", strokes, 16 + 8 * i) for i in range(count)]
            self.assertEqual([cp for cp, _ in index], [ord("一"), ord("水")])
            at = index[1][1]
            self.assertEqual(strokes[at], 4)
            points = strokes[at + 1]
            first = struct.unpack_from("<hh", strokes, at + 2)
            last = struct.unpack_from("<hh", strokes, at + 2 + 4 * (points - 1))
            # 水's first stroke runs down (y grows) from near the top of the box
            self.assertEqual(first, (473, 900 - 814))
            self.assertGreater(last[1], first[1] + 500)

            with open(os.path.join(out, characters.OUTLINES_NAME), "rb") as f:
                outlines = f.read()
            self.assertEqual(outlines[:12], characters.OUTLINES_MAGIC)
            count, one, one_at, water, water_at = struct.unpack_from("<IIIII", outlines, 12)
            self.assertEqual((count, one, one_at, water), (2, ord("一"), 32, ord("水")))
            self.assertEqual(outlines[water_at:], characters.outline_record(water_data()[1]))

    def test_outline_record_round_trip(self):
        """The first stroke of 水 read back: its path's commands and points, then its median."""
        path, data = water_data()
        record = characters.outline_record(data)
        self.assertEqual(record[0], 4)
        at = 1

        def number():
            nonlocal at
            value = shift = 0
            while True:
                byte = record[at]
                at += 1
                value |= (byte & 0x7F) << shift
                shift += 7
                if byte < 0x80:
                    return value

        def point(last):
            dx, dy = number(), number()
            return (last[0] + (dx >> 1 if dx % 2 == 0 else -(dx + 1) // 2),
                    last[1] + (dy >> 1 if dy % 2 == 0 else -(dy + 1) // 2))

        read, last = [], (0, 0)
        for _ in range(number()):
            kind = "MLQCZ"[record[at]]
            at += 1
            read.append(kind)
            for _ in range({"M": 1, "L": 1, "Q": 2, "C": 3, "Z": 0}[kind]):
                last = point(last)
                read += [str(last[0]), str(900 - last[1])]
        self.assertEqual(read, path.split())
        median, last = [], (0, 0)
        for _ in range(number()):
            last = point(last)
            median.append([last[0], 900 - last[1]])
        self.assertEqual(median, data["medians"][0])
        for bad in ({"strokes": ["M 1 2 X"], "medians": [[[1, 2]]]}, {"strokes": ["M 1"], "medians": [[[1, 2]]]},
                    {"strokes": [], "medians": []}):
            with self.subTest(bad=bad), self.assertRaises((characters.DataError, IndexError)):
                characters.outline_record(bad)


def water_data():
    import json
    with open(sample("hanzi-writer-data", "水.json"), encoding="utf-8") as f:
        data = json.load(f)
    return data["strokes"][0], data


if __name__ == "__main__":
    unittest.main()
