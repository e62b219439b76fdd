# SPDX-License-Identifier: MIT
"""The word table: Chinese words only, GB18030, sorted by bytes, each word once."""

import unittest

from lexivo_data.tagged import DataError
from lexivo_data.words import parse, parse_characters, table


class WordTableTest(unittest.TestCase):
    def test_keeps_chinese_words_sorted_with_their_largest_count(self):
        words = parse("AT&T 3 nz\n的 318825 uj\nB超 3 n\n研究 25000 vn\n的 5 x\n𠀀 2 n\n\n一〇 1 m\n")
        self.assertEqual(words, {"的": 318825, "研究": 25000, "𠀀": 2, "一〇": 1})
        rows = table(words).split(b"\n")[:-1]
        self.assertEqual(rows, sorted(rows))
        self.assertIn("的\t318825".encode("gb18030"), rows)
        self.assertIn("𠀀\t2".encode("gb18030"), rows)  # four-byte GB18030 kept

    def test_a_line_without_a_count_stops_the_build(self):
        with self.assertRaises(DataError):
            parse("的 318825 uj\n研究 many vn\n")

    def test_character_list_keeps_single_chinese_characters_with_their_counts(self):
        text = "module.exports = `1\t的\t7922684\t4.09\tde\tof\n2\tA\t5\t5.0\ta\t\n3\t先\t320000\t6.1\txian1\t\n`;"
        self.assertEqual(parse_characters(text), {"的": 7922684, "先": 320000})
        with self.assertRaises(DataError):
            parse_characters("module.exports = `1\t的\tmany\n`;")
        with self.assertRaises(DataError):
            parse_characters("no list here")


if __name__ == "__main__":
    unittest.main()
