# SPDX-License-Identifier: MIT
"""The reading table of pinyin search, made from the CC-CEDICT and Unihan samples."""

import os
import tempfile
import unittest

from lexivo_data import cedict, readings, unihan

from . import sample


def sample_table() -> dict[str, list[str]]:
    with open(sample("cedict_ts.u8.js"), encoding="utf-8") as f:
        table = readings.from_cedict(cedict.parse(cedict.source_text(f.read())))
    readings.from_unihan(unihan.load(sample("unihan")), table)
    return table


class ReadingsTest(unittest.TestCase):
    def test_syllables_in_the_tables_form(self):
        cases = {"shui3": "shui3", "Shui3": "shui3", "nu:3": "nv3", "lu:e4": "lve4", "r5": "r5",
                 "K": None, "21": None, "·": None, "shui": None}
        for token, expected in cases.items():
            with self.subTest(token=token):
                self.assertEqual(readings.numbered_syllable(token), expected)

    def test_words_and_characters_get_every_reading_once(self):
        table = sample_table()
        cases = {
            "水": ["shui3"],                    # "Shui3" and "shui3" are one reading
            "丁丁": ["ding1 ding1", "zheng1 zheng1"],
            "女": ["nv3", "ru3"],
            "略": ["lve4"],
            "发": ["fa1", "fa4"],               # the simplified form of two traditional lines
            "北京": ["bei3 jing1"],
            "学": ["xue2"],                     # Unihan kMandarin
            "學": ["xue2"],                     # kMandarin: kHanyuPinyin's old readings are left out
            "乾": ["qian2", "gan1"],
        }
        for word, expected in cases.items():
            with self.subTest(word=word):
                self.assertEqual(table[word], expected)
        # kHanyuPinyin reads only the characters nothing else reads.
        table = {"乙": ["yi3"]}
        readings.from_unihan({0x4E59: {"kHanyuPinyin": "10001.010:yǐ,zhé"},
                              0x4E02: {"kHanyuPinyin": "10001.020:kǎo,yú 10001.030:qiǎo"},
                              0x4E03: {"kDefinition": "seven"}}, table)
        self.assertEqual(table, {"乙": ["yi3"], "丂": ["kao3", "yu2", "qiao3"]})
        table = sample_table()
        # Readings that do not follow the characters one syllable each are left out.
        self.assertNotIn("K书", table)
        self.assertNotIn("21三体综合症", table)
        self.assertNotIn("發", table)  # words are listed in simplified characters

    def test_the_file_is_sorted_by_its_bytes_and_checked_by_its_header(self):
        data = readings.table_bytes({"水": ["shui3"], "中国": ["zhong1 guo2"], "啊": ["a1", "a5"]})
        header, _, body = data.partition(b"\n")
        self.assertEqual(body, "啊\ta1\ta5\n水\tshui3\n中国\tzhong1 guo2\n".encode("gb18030"))
        self.assertEqual(header, f"LEXIVO-READINGS 1 3 {readings.fnv1a64(body):016x}".encode())
        # FNV-1a 64 as its authors define it (the test vectors of the empty text and "a").
        self.assertEqual(readings.fnv1a64(b""), 0xCBF29CE484222325)
        self.assertEqual(readings.fnv1a64(b"a"), 0xAF63DC4C8601EC8C)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, readings.NAME)
            self.assertEqual(readings.write(sample_table(), path), len(sample_table()))
            with open(path, "rb") as f:
                self.assertTrue(f.read().startswith(b"LEXIVO-READINGS 1 "))
            self.assertEqual(os.listdir(folder), [readings.NAME])


if __name__ == "__main__":
    unittest.main()
