# SPDX-License-Identifier: MIT
"""lexivo-cli over a program folder built with its own create and import."""
import os
import pty
import subprocess
import tempfile
import unittest

CLI = os.environ.get("LEXIVO_CLI", "lexivo-cli")

SOURCE = (
    "<#BLOCK>水果<#NR>fruit</P>apple\r\n"
    "<#BLOCK>水<#NR>water\r\n"
    "<#BLOCK>item<#HZ>词条<#NR>an entry\r\n"
    "<#BLOCK>河水\r\n<#NR>river   \r\n"
    "<#BLOCK>中文<#NR>Chinese\r\n"
    "<#BLOCK><#NR>"
)


class CliTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        # Derived indexes go to a cache folder of the test's own, never the real home.
        self.cache_tmp = tempfile.TemporaryDirectory()
        self.cache = self.cache_tmp.name

    def tearDown(self):
        self.tmp.cleanup()
        self.cache_tmp.cleanup()

    def run_cli(self, *args, raw=False, expect=0):
        command = [CLI, "--folder", self.folder] + (["--raw"] if raw else []) + list(args)
        env = dict(os.environ, LEXIVO_CACHE_DIR=self.cache)
        result = subprocess.run(command, capture_output=True, env=env)
        self.assertEqual(result.returncode, expect, (args, result.stdout, result.stderr))
        return result

    def text(self, *args, expect=0):
        return self.run_cli(*args, expect=expect).stdout.decode("utf-8")

    def make_dictionary(self, name="测试"):
        slot = self.text("create", name).strip()
        path = os.path.join(self.folder, "src.txt")
        with open(path, "wb") as f:
            f.write(SOURCE.encode("gb18030"))
        result = self.run_cli("import", slot, path)
        self.assertEqual(result.stderr.decode().strip(), "文件导入完成")
        return slot

    def tick(self, slot, state="on"):
        self.run_cli("tick", str(slot), state)

    def test_create_import_list(self):
        self.assertEqual(self.make_dictionary(), "0")
        self.assertEqual(self.text("create", "空的").strip(), "1")
        for name in ("cd1.ini", "index.cd1", "title.cd1", "nr.cd1", "cd2.ini"):
            self.assertTrue(os.path.exists(os.path.join(self.folder, name)), name)
        self.assertEqual(self.text("list"), "0\topen\tunticked\t6\t测试\n1\tclosed\tunticked\t0\t空的\n")
        self.assertIn(b"NAME=\xb2\xe2\xca\xd4", open(os.path.join(self.folder, "cd1.ini"), "rb").read())

    def test_search_modes_and_exit_codes(self):
        self.make_dictionary()
        self.tick(0)
        cases = [
            ("normal", "水", [("0", "水果"), ("1", "水")]),
            ("exact", "水", [("1", "水")]),
            ("include", "水", [("0", "水果"), ("1", "水"), ("4", "河水")]),
        ]
        self.assertEqual(self.text("search", "水"), self.text("search", "--mode", "normal", "水"))
        for mode, query, hits in cases:
            out = self.text("search", "--mode", mode, query)
            self.assertEqual(out, "".join(f"0\t{e}\t{h}\t测试\n" for e, h in hits), mode)
        # The query is upper-cased as the search box does it: "item" never matches.
        self.run_cli("search", "item", expect=1)
        self.run_cli("search", "--mode", "include", "\u6587\u6c34", expect=1)
        # A hit between the two bytes of characters is no hit (中文 is D6 D0 CE C4).
        self.run_cli("--raw", "search", "--mode", "include", "\udcd0\udcce", expect=1)
        self.assertEqual(self.text("search", "--limit", "1", "--mode", "include", "水").count("\n"), 1)
        self.run_cli("search", "", expect=3)

    def test_fulltext_search(self):
        self.make_dictionary()
        self.tick(0)
        cases = [
            ("water", [("1", "水")]),
            ("Water", [("1", "水")]),
            ("apple", [("0", "水果")]),
            # Shorter headwords first within a group: the Chinese headword of "item" shares its text.
            ("entry an", [("3", "词条"), ("2", "item")]),
            ('"an entry"', [("3", "词条"), ("2", "item")]),
        ]
        for query, hits in cases:
            out = self.text("search", "--mode", "fulltext", query)
            self.assertEqual(out, "".join(f"0\t{e}\t{h}\t测试\n" for e, h in hits), query)
        for query in ("wate", '"entry an"', "，"):
            self.run_cli("search", "--mode", "fulltext", query, expect=1)
        # Built once into the cache folder; no progress drawn when stderr is not a terminal.
        self.assertEqual(len([n for n in os.listdir(self.cache) if n.startswith("fulltext-")]), 1)
        self.assertEqual(self.run_cli("search", "--mode", "fulltext", "river").stderr, b"")
        # On a terminal, a new index is drawn as it is built.
        for name in os.listdir(self.cache):
            os.remove(os.path.join(self.cache, name))
        leader, follower = pty.openpty()
        env = dict(os.environ, LEXIVO_CACHE_DIR=self.cache)
        result = subprocess.run([CLI, "--folder", self.folder, "search", "--mode", "fulltext", "river"],
                                stdout=subprocess.PIPE, stderr=follower, env=env)
        os.close(follower)
        drawn = os.read(leader, 4096).decode()
        os.close(leader)
        self.assertEqual(result.stdout.decode(), "0\t4\t河水\t测试\n")
        self.assertIn("建立全文索引 测试", drawn)
        self.assertIn("100%", drawn)
        # A cache folder that cannot be made: said on stderr, and the search still answers.
        blocked = os.path.join(self.cache, "file")
        open(blocked, "w").close()
        self.cache = os.path.join(blocked, "sub")
        result = self.run_cli("search", "--mode", "fulltext", "river")
        self.assertEqual(result.stdout.decode(), "0\t4\t河水\t测试\n")
        self.assertIn("全文索引无法写入", result.stderr.decode())

    def test_no_ticked_or_closed_slots(self):
        self.make_dictionary()
        result = self.run_cli("search", "水", expect=3)
        self.assertIn("请选择一个词典", result.stderr.decode())
        self.text("create", "空的")
        self.run_cli("search", "--slot", "1", "水", expect=1)
        self.run_cli("search", "--slot", "7", "水", expect=2)

    def test_tick_and_single_slot_option(self):
        self.make_dictionary()
        self.text("create", "空的")
        self.tick(0)
        self.assertEqual([line.split("\t")[2] for line in self.text("list").splitlines()], ["ticked", "unticked"])
        self.assertIn(b"SELECTED=1", open(os.path.join(self.folder, "cd1.ini"), "rb").read())
        # One number per --slot: the query after it is never read as a second slot.
        self.assertEqual(self.text("search", "--slot", "0", "水"), "0\t0\t水果\t测试\n0\t1\t水\t测试\n")
        self.assertEqual(self.text("search", "--slot", "0", "--slot", "0", "--mode", "exact", "水").count("\n"), 2)
        self.tick(0, "off")
        self.assertIn(b"SELECTED=0", open(os.path.join(self.folder, "cd1.ini"), "rb").read())
        self.run_cli("search", "水", expect=3)
        for args in (["tick", "0", "maybe"], ["tick", "9", "on"], ["tick", "0"]):
            self.assertIn("usage: lexivo-cli", self.run_cli(*args, expect=2).stderr.decode())

    def test_show_browse_export_raw(self):
        self.make_dictionary()
        self.assertEqual(self.run_cli("show", "0", "0").stdout, "【水果】\r\nfruit\r\n\r\napple\r\n".encode())
        self.assertEqual(self.run_cli("--raw", "show", "0", "1").stdout, "【水】\r\nwater\r\n".encode("gb18030"))
        self.assertEqual(self.text("browse", "0", "2", "3"), "0\t1\t水\t测试\n0\t2\titem\t测试\n")
        self.assertEqual(self.text("browse", "0").count("\n"), 6)
        self.assertEqual(self.text("browse", "0", "0", "99").count("\n"), 6)
        self.run_cli("show", "0", "6", expect=3)
        target = os.path.join(self.folder, "out.txt")
        self.run_cli("export", "0", target)
        exported = open(target, "rb").read()
        self.assertTrue(exported.startswith("<#BLOCK>水果\r\n<#NR>fruit\r\n\r\napple\r\n\r\n".encode("gb18030")))
        self.assertTrue(exported.endswith(b"<#BLOCK><#NR>"))

    def test_failures_keep_everything(self):
        self.make_dictionary()
        missing = os.path.join(self.folder, "missing.txt")
        result = self.run_cli("import", "0", missing, expect=3)
        self.assertEqual(result.stderr.decode().strip(), "打开源文件失败")
        self.assertFalse(os.path.exists(missing))
        self.text("create", "空的")
        result = self.run_cli("export", "1", os.path.join(self.folder, "x.txt"), expect=3)
        self.assertEqual(result.stderr.decode().strip(), "词典未打开，不能导出")
        target = os.path.join(self.folder, "no-such-folder", "x.txt")
        result = self.run_cli("export", "0", target, expect=3)
        self.assertEqual(result.stderr.decode().strip(), f"文件{target}创建失败!")

    def test_twenty_slots_at_most(self):
        for i in range(20):
            self.assertEqual(self.text("create", f"D{i}").strip(), str(i))
        result = self.run_cli("create", "more", expect=3)
        self.assertIn("不能再增加了", result.stderr.decode())

    def test_usage_errors(self):
        for args in (["frobnicate"], ["search"], ["browse", "0", "1"], []):
            result = self.run_cli(*args, expect=2)
            self.assertIn("usage: lexivo-cli", result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
