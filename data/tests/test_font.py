# SPDX-License-Identifier: MIT
"""Dia.ttf: the family "Diacritic", every IAST letter, no reserved name, the same bytes twice."""

import os
import tempfile
import unittest
from unittest import mock

CHARIS = "/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf"
COPYRIGHT = "/usr/share/doc/fonts-sil-charis/copyright"

try:
    from fontTools.ttLib import TTFont

    from lexivo_data import font
except ImportError:  # fontTools is in Debian's python3-fonttools, for /usr/bin/python3
    font = None


@unittest.skipUnless(font and os.path.exists(CHARIS), "fontTools or fonts-sil-charis is missing")
class DiaFontTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.paths = [os.path.join(cls.folder.name, f"Dia{i}.ttf") for i in range(2)]
        with mock.patch.dict(os.environ, {"SOURCE_DATE_EPOCH": "1704067200"}):
            for path in cls.paths:
                font.build(CHARIS, path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_the_font_is_diacritic_with_every_iast_letter_and_no_reserved_name(self):
        self.assertEqual(font.check(self.paths[0]), [])
        f = TTFont(self.paths[0])
        self.assertEqual(f["name"].getDebugName(1), "Diacritic")
        self.assertEqual(f["name"].getDebugName(4), "Diacritic Regular")
        cmap = f.getBestCmap()
        for c in "āīūṛṝḷṅñṭḍṇśṣṃḥĀĪŪṚṜḶṄÑṬḌṆŚṢṂḤ":
            self.assertIn(ord(c), cmap, c)
        self.assertNotIn(ord("水"), cmap)  # cut down to Latin
        self.assertIn("SIL International", f["name"].getDebugName(0))  # the copyright notice stays

    def test_two_builds_give_the_same_bytes(self):
        with open(self.paths[0], "rb") as a, open(self.paths[1], "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_check_reports_a_reserved_name(self):
        f = TTFont(self.paths[0])
        f["name"].setName("Charis Diacritic", 4, 3, 1, 0x409)
        path = os.path.join(self.folder.name, "bad.ttf")
        f.save(path)
        self.assertTrue(any("Charis" in p for p in font.check(path)))

    @unittest.skipUnless(os.path.exists(COPYRIGHT), "no Debian copyright file of fonts-sil-charis")
    def test_the_licence_text_holds_the_notice_and_the_ofl(self):
        text = font.licence_text(COPYRIGHT)
        for needed in ("Copyright (c) 1997-2022, SIL International", 'Reserved Font Names "Charis" and "SIL"',
                       "SIL OPEN FONT LICENSE Version 1.1", "PERMISSION & CONDITIONS", "DISCLAIMER"):
            self.assertIn(needed, text)
        self.assertNotIn("\n .\n", text)


if __name__ == "__main__":
    unittest.main()
