# SPDX-License-Identifier: MIT
"""The tagged text writer and the cutting of converted dictionaries into volumes."""

import os
import tempfile
import unittest

from lexivo_data import tagged
from lexivo_data.tagged import DataError, Entry


def read_blocks(data: bytes) -> list[tuple[bytes, bytes]]:
    """Reads tagged text as the program's import does for ordinary entries: blocks up to the
    last "<#BLOCK>", each split at its first "<#NR>", trailing blanks and line ends dropped."""
    blocks = data.split(b"<#BLOCK>")[1:-1]  # text after the last marker is never imported
    result = []
    for body in blocks:
        if not body:
            break
        headword, _, explanation = body.partition(b"<#NR>")
        result.append((headword.rstrip(b" \r\n"), explanation.rstrip(b" \r\n")))
    return result


class WriteTaggedTest(unittest.TestCase):
    def write(self, entries):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "d.txt")
            count = tagged.write_tagged(entries, path)
            with open(path, "rb") as f:
                return count, f.read()

    def test_entries_read_back_in_order_and_the_file_ends_with_the_empty_entry(self):
        count, data = self.write([Entry("词条一", "解释</P>第二段"), Entry("词条二", "解释")])
        self.assertEqual(count, 2)
        self.assertTrue(data.endswith(b"<#BLOCK><#NR>\r\n"))
        self.assertEqual(
            read_blocks(data),
            [("词条一".encode("gbk"), "解释</P>第二段".encode("gbk")), ("词条二".encode("gbk"), "解释".encode("gbk"))],
        )

    def test_text_outside_gbk_is_stored_as_four_byte_gb18030(self):
        _, data = self.write([Entry("𠀀", "ṣ ā")])
        [(headword, explanation)] = read_blocks(data)
        self.assertEqual(headword, bytes.fromhex("95328236"))
        self.assertEqual(len(explanation), 4 + 1 + 2)  # ṣ has four bytes, ā two (it is in GBK)
        self.assertEqual(explanation.decode("gb18030"), "ṣ ā")

    def test_text_that_would_break_the_format_is_neutralised(self):
        _, data = self.write([Entry(" 多\r\n行\t词条 ", "含<#BLOCK>和<#NR>\x00的解释")])
        [(headword, explanation)] = read_blocks(data)
        self.assertEqual(headword.decode("gb18030"), "多 行 词条")
        self.assertEqual(explanation.decode("gb18030"), "含<＃BLOCK>和<＃NR>的解释")

    def test_ascii_letters_of_a_headword_are_upper_case_as_queries_are(self):
        _, data = self.write([Entry("打call", "to cheer on"), Entry("ｅ人ä", "")])
        self.assertEqual([h.decode("gb18030") for h, _ in read_blocks(data)], ["打CALL", "ｅ人ä"])
        self.assertEqual(read_blocks(data)[0][1], b"to cheer on")

    def test_an_empty_headword_is_refused_rather_than_ending_the_import(self):
        for headword in ("", "  ", "\r\n"):
            with self.subTest(headword=headword), self.assertRaises(DataError):
                self.write([Entry(headword, "x")])

    def test_long_explanations_and_many_entries_are_written_whole(self):
        # The limits of a dictionary are applied by lexivo-cli import-dict, not here.
        long = "字" * 40000
        count, data = self.write([Entry("长", long)] + [Entry("字", "")] * 3)
        self.assertEqual(count, 4)
        self.assertEqual(read_blocks(data)[0][1].decode("gb18030"), long)


class VolumeTest(unittest.TestCase):
    def test_balanced_cuts(self):
        cases = [
            ([5, 5, 5, 5, 5, 5], 3, [2, 4]),
            ([10, 1, 1, 1, 10], 2, [2]),
            ([1, 1, 100], 2, [2]),
            ([7], 1, []),
        ]
        for sizes, parts, cuts in cases:
            with self.subTest(sizes=sizes, parts=parts):
                self.assertEqual(tagged.balanced_cuts(sizes, parts), cuts)

    def test_volumes_keep_groups_whole_and_are_labelled_by_their_first_and_last_group(self):
        groups = [(c, [Entry(c, "")] * n) for c, n in zip("ABCDE", [3, 1, 2, 2, 1])]
        volumes = tagged.split_volumes(groups, 2)
        self.assertEqual([(first, last, len(entries)) for first, last, entries in volumes], [("A", "B", 4), ("C", "E", 5)])


if __name__ == "__main__":
    unittest.main()
