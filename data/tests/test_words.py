# SPDX-License-Identifier: MIT
"""The word table: Chinese words only, GB18030, sorted by bytes, each word once."""

import unittest

from lexivo_data.tagged import DataError
from lexivo_data.words import parse, table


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


if __name__ == "__main__":
    unittest.main()
