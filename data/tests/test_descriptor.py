# SPDX-License-Identifier: MIT
"""Editing a dictionary descriptor as bytes: ticking it and renaming its data files."""

import unittest

from lexivo_data.install import descriptor_values, rewrite_descriptor

# As lexivo-cli writes it: GBK, CR LF.
WRITTEN = "[Sumara]\r\nNAME=汉字字典\r\nINDEXFILE=index.cd4\r\nTITLEFILE=title.cd4\r\nNRFILE=nr.cd4\r\nSELECTED=0\r\n".encode("gbk")


class DescriptorTest(unittest.TestCase):
    def test_keys_are_replaced_where_they_stand(self):
        out = rewrite_descriptor(WRITTEN, {b"SELECTED": b"1", b"INDEXFILE": b"index.zd"})
        self.assertEqual(out, WRITTEN.replace(b"SELECTED=0", b"SELECTED=1").replace(b"index.cd4", b"index.zd"))
        self.assertEqual(descriptor_values(out)[b"NAME"], "汉字字典".encode("gbk"))

    def test_names_match_without_regard_to_case_and_other_sections_stay(self):
        data = b"[Other]\r\nSELECTED=0\r\n[sumara]\r\nname=X\r\n selected = 0\r\n[Tail]\r\nk=v\r\n"
        out = rewrite_descriptor(data, {b"SELECTED": b"1", b"NRFILE": b"nr.x"})
        self.assertEqual(out, b"[Other]\r\nSELECTED=0\r\n[sumara]\r\nname=X\r\nSELECTED=1\r\nNRFILE=nr.x\r\n[Tail]\r\nk=v\r\n")
        self.assertEqual(descriptor_values(out), {b"NAME": b"X", b"SELECTED": b"1", b"NRFILE": b"nr.x"})

    def test_a_missing_section_is_appended(self):
        self.assertEqual(rewrite_descriptor(b"", {b"SELECTED": b"1"}), b"[Sumara]\r\nSELECTED=1\r\n")
        self.assertEqual(rewrite_descriptor(b"[A]\nk=v\n", {b"SELECTED": b"1"}), b"[A]\nk=v\n[Sumara]\nSELECTED=1\n")


if __name__ == "__main__":
    unittest.main()
