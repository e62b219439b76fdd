# SPDX-License-Identifier: MIT
"""The whole data build on the sample sources, through the program's own lexivo-cli (named by
the environment variable LEXIVO_CLI): convert, create, import, rename, tick, move into a program
folder; then the program folder is searched as a user would."""

import os
import subprocess
import tempfile
import unittest

from lexivo_data import characters, install, readings
from lexivo_data.__main__ import convert, write_all
from lexivo_data.tagged import DataError, Dictionary, Entry

from . import sample
from .test_characters import build_sample

CLI = os.environ.get("LEXIVO_CLI", "")


@unittest.skipUnless(CLI and os.access(CLI, os.X_OK), "LEXIVO_CLI does not name lexivo-cli")
class CliBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        cls.program = os.path.join(root, "prog")
        os.makedirs(cls.program)
        # A dictionary of the user's own, made before: it must survive the build untouched.
        cls.cli("create", "自定义词典")
        with open(os.path.join(cls.program, "cd1.ini"), "rb") as f:
            cls.user_descriptor = f.read()
        table = {}
        dictionaries = convert(sample("cedict_ts.u8.js"), sample("unihan"), sample("unihan", "CJKRadicals.txt"),
                               sample("poetry"), sample("cnchar.xhy.min.js"), lambda text: text, table)
        cls.expected = {d.name: len(d.entries) for d in dictionaries}
        tagged = os.path.join(root, "tagged")
        write_all(dictionaries, tagged)
        readings.write(table, os.path.join(tagged, readings.NAME))
        build_sample(tagged)
        install.install(CLI, tagged, os.path.join(root, "staging"), cls.program)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def cli(cls, *args, ok=(0,)):
        # Headword indexes go to the test's own cache folder.
        env = dict(os.environ, LEXIVO_CACHE_DIR=os.path.join(cls.folder.name, "cache"))
        done = subprocess.run([CLI, "--folder", cls.program, *args], capture_output=True, env=env)
        if done.returncode not in ok:
            raise AssertionError(f"lexivo-cli {args}: {done.returncode} {done.stderr.decode()}")
        return [line.split("\t") for line in done.stdout.decode("utf-8").splitlines()]

    def test_every_bundled_dictionary_is_open_ticked_and_complete(self):
        listed = {row[4]: row for row in self.cli("list")}
        for name, count in self.expected.items():
            self.assertEqual(listed[name][1:4], ["open", "ticked", str(count)], name)
        self.assertEqual(listed["自定义词典"][1:3], ["closed", "unticked"])
        with open(os.path.join(self.program, "cd1.ini"), "rb") as f:
            self.assertEqual(f.read(), self.user_descriptor)

    def test_bundled_files_have_names_of_their_own_and_are_listed(self):
        with open(os.path.join(self.program, install.MANIFEST), encoding="utf-8") as f:
            files = f.read().split()
        self.assertEqual(len(files), 4 * len(self.expected) + 4)
        self.assertIn("hy1.ini", files)
        self.assertIn(readings.NAME, files)
        self.assertIn(characters.TABLE_NAME, files)
        self.assertIn(characters.STROKES_NAME, files)
        self.assertIn(characters.OUTLINES_NAME, files)
        self.assertTrue(all(os.path.exists(os.path.join(self.program, n)) for n in files))
        self.assertFalse(any(n.startswith("cd") for n in files))

    def test_an_include_search_of_water_finds_hits_in_every_dictionary(self):
        hits = self.cli("search", "--mode", "include", "水")
        self.assertEqual({row[3] for row in hits}, set(self.expected))

    def test_pinyin_and_folded_searches_use_the_reading_table(self):
        hits = self.cli("search", "--mode", "pinyin", "shui3")
        self.assertIn(("水", "汉字字典"), {(row[2], row[3]) for row in hits})
        self.assertIn("汽水", {row[2] for row in self.cli("search", "--mode", "pinyin", "qishui")})
        folded = self.cli("search", "--fold", "--mode", "exact", "學")
        self.assertEqual({row[2] for row in folded if row[3] == "汉字字典"}, {"学", "學"})

    def test_entries_read_back_as_the_window_shows_them(self):
        [hit] = [row for row in self.cli("search", "--mode", "exact", "学") if row[3] == "汉字字典"]
        [[text]] = [[subprocess.run([CLI, "--folder", self.program, "show", hit[0], hit[1]],
                                    capture_output=True, check=True).stdout.decode("utf-8")]]
        self.assertTrue(text.startswith("【学】\r\n拼音：xué\r\n粤语：hok6\r\n\r\n部首：子"))
        # A character outside GBK, stored as four GB18030 bytes, is found by an exact search.
        found = self.cli("search", "--mode", "exact", "\U00020000")
        self.assertEqual([row[2] for row in found], ["\U00020000"])


@unittest.skipUnless(CLI and os.access(CLI, os.X_OK), "LEXIVO_CLI does not name lexivo-cli")
class LimitsTest(unittest.TestCase):
    """The data build keeps to a dictionary's limits by the program's own import rules."""

    def stage(self, dictionaries):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        tagged = os.path.join(folder.name, "tagged")
        write_all(dictionaries, tagged)
        staging = os.path.join(folder.name, "staging")
        install.build_staging(CLI, tagged, staging)
        return staging

    def test_a_long_explanation_is_continued_in_an_entry_headed_continued(self):
        paragraphs = ["水" + "字" * 20000, "第二段" + "字" * 20000]  # 80000 bytes in all
        staging = self.stage([Dictionary("long", "长词典", [Entry("水", "</P>".join(paragraphs)), Entry("水", "短")])])
        [row] = [line.split("\t") for line in install.Cli(CLI, staging).run("list").stdout.decode().splitlines()]
        self.assertEqual(row[1:], ["open", "ticked", "3", "长词典"])
        show = lambda entry: install.Cli(CLI, staging).run("show", "0", str(entry)).stdout.decode()
        self.assertIn("字" * 100, show(0))
        self.assertTrue(show(1).startswith("【水】\r\n（续）"))
        self.assertIn("第二段", show(1))
        self.assertIn("短", show(2))

    def test_a_volume_over_50000_entries_stops_the_build(self):
        entries = [Entry(f"水{n}", "") for n in range(50001)]
        with self.assertRaisesRegex(DataError, "not one dictionary"):
            self.stage([Dictionary("big", "大词典", entries)])


if __name__ == "__main__":
    unittest.main()
