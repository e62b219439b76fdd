# SPDX-License-Identifier: MIT
"""lexivo-cli over a program folder built with its own create and import."""
import gzip
import os
import struct
import pty
import resource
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


WORDS = (
    "<#BLOCK>水果<#NR>fruit\r\n"
    "<#BLOCK>水<#NR>water\r\n"
    "<#BLOCK>漢字<#NR>characters\r\n"
    "<#BLOCK>中国<#NR>China\r\n"
    "<#BLOCK>西安<#NR>Xi'an\r\n"
    "<#BLOCK>先<#NR>first\r\n"
    "<#BLOCK><#NR>"
)


def reading_table(lines):
    """readings.tbl as the data build writes it: a checked header, then word TAB readings."""
    body = "".join(f"{word}\t{reading}\n" for word, reading in sorted(lines, key=lambda l: l[0].encode("gb18030")))
    body = body.encode("gb18030")
    h = 0xCBF29CE484222325
    for b in body:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"LEXIVO-READINGS 1 {len(lines)} {h:016x}\n".encode() + body


CHARACTERS = [
    "R\t75\t木\t4\t\ttree", "R\t85\t水\t4\t氵氺\twater", "A\t⺡\t氵",
    "C\t呆\t30\t4\t7\t口木", "C\t木\t75\t0\t4\t十", "C\t杏\t75\t3\t7\t木口", "C\t林\t75\t4\t8\t木",
    "C\t水\t85\t0\t4\t亅", "C\t沐\t85\t4\t7\t氵木", "C\t清\t85\t8\t11\t氵青",
]


def character_table(rows):
    """characters.tbl as the data build writes it: a checked header, then its rows."""
    body = "".join(row + "\n" for row in rows).encode("utf-8")
    h = 0xCBF29CE484222325
    for b in body:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"LEXIVO-CHARACTERS 1 {len(rows)} {h:016x}\n".encode() + body


# Stroke medians in a 1000 x 1000 box, y downwards: 水 as hanzi-writer-data has it, 一 and 十.
STROKES = {
    "一": [[[121, 507], [417, 498], [827, 466], [920, 499]]],
    "十": [[[100, 450], [900, 450]], [[500, 100], [500, 900]]],
    "水": [[[473, 86], [521, 130], [508, 445], [507, 809], [485, 858], [442, 844], [358, 802]],
          [[147, 409], [354, 388], [392, 405], [353, 513], [280, 639], [113, 790]],
          [[737, 218], [766, 263], [721, 317], [591, 439], [590, 448]],
          [[539, 400], [618, 513], [729, 629], [820, 693], [990, 715]]],
}


def stroke_data(characters):
    """strokes.dat as the data build writes it."""
    records = {}
    for character, strokes in characters.items():
        record = bytes([len(strokes)])
        for stroke in strokes:
            record += bytes([len(stroke)]) + b"".join(struct.pack("<hh", x, y) for x, y in stroke)
        records[ord(character)] = record
    index = b"LXSTROKES1\0\0" + struct.pack("<I", len(records))
    offset, body = len(index) + 8 * len(records), b""
    for code in sorted(records):
        index += struct.pack("<II", code, offset + len(body))
        body += records[code]
    return index + body


def outline_data():
    """outlines.dat as the data build writes it from its sample of hanzi-writer-data (一 and 水)."""
    import sys
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    sys.path.insert(0, data)
    try:
        from lexivo_data import characters
    finally:
        sys.path.remove(data)
    return characters.outlines_data(os.path.join(data, "tests", "samples", "hanzi-writer-data"))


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
        # Read to the end: one read may return only what the terminal had passed on so far.
        drawn = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # EIO: the program has closed the terminal and all is read
                break
            if not chunk:
                break
            drawn += chunk
        drawn = drawn.decode()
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

    def test_split(self):
        slot = self.text("create", "词").strip()
        source = os.path.join(self.folder, "words.txt")
        with open(source, "wb") as f:
            f.write("<#BLOCK>研究<#NR>a<#BLOCK>研究生<#NR>b<#BLOCK>生命<#NR>c<#BLOCK>起源<#NR>d<#BLOCK><#NR>".encode("gb18030"))
        self.run_cli("import", slot, source)
        self.tick(slot)
        with open(os.path.join(self.folder, "wordfreq.txt"), "wb") as f:
            f.write("研究\t25000\n研究生\t1500\n生命\t9000\n的\t3000000\n".encode("gb18030"))
        self.assertEqual(self.text("split", "研究生命的起源。MP3"), "研究\t词\n生命\t词\n的\n起源\t词\nMP3\n")
        self.assertEqual(self.text("split", "--slot", slot, "研究生"), "研究生\t词\n")
        self.assertEqual(self.run_cli("--raw", "split", "研究".encode("gb18030").decode("utf-8", "surrogateescape")).stdout,
                         "研究\t词\n".encode("gb18030"))
        self.run_cli("split", "--slot", "9", "研究", expect=2)
        self.run_cli("split", expect=2)
        # The text from a file or standard input, beyond what one argument can hold.
        text = os.path.join(self.folder, "text.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("研究生命的起源。\n" * 20000)
        self.assertEqual(self.text("split", "--file", text).count("研究\t词\n"), 20000)
        piped = subprocess.run([CLI, "--folder", self.folder, "split", "--file", "-"], input="生命的起源".encode(),
                               capture_output=True, env=dict(os.environ, LEXIVO_CACHE_DIR=self.cache), check=True)
        self.assertEqual(piped.stdout.decode(), "生命\t词\n的\n起源\t词\n")
        self.run_cli("split", "--file", os.path.join(self.folder, "missing.txt"), expect=2)
        self.run_cli("split", "--file", text, "研究", expect=2)

    @unittest.skipUnless(os.path.exists(os.path.join(os.path.dirname(CLI), "wordfreq.txt")) and
                         os.path.exists(os.path.join(os.path.dirname(CLI), "hy1.ini")),
                         "the bundled dictionaries are not built (cmake --build build --target lexivo_data)")
    def test_split_over_the_bundled_dictionaries(self):
        out = subprocess.run([CLI, "split", "研究生命的起源"], capture_output=True, check=True).stdout.decode()
        self.assertEqual([line.split("\t")[0] for line in out.splitlines()], ["研究", "生命", "的", "起源"])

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

    def test_show_html_is_the_entry_page(self):
        self.make_dictionary()
        # A dictionary the page's rules do not know: its text as the window always showed it.
        self.assertEqual(self.text("show", "--format", "html", "0", "0"),
                         '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>水果</title></head><body>\n'
                         "【水果】<br>\nfruit<br>\n<br>\napple<br>\n\n</body></html>\n")
        # The same files named as the bundled 汉英词典's: its rules, the headword large.
        descriptor = os.path.join(self.folder, "cd1.ini")
        with open(descriptor, "rb") as f:
            data = f.read()
        with open(descriptor, "wb") as f:
            f.write(data.replace(b".cd1", b".hy1"))
        for kind in ("index", "title", "nr"):
            os.rename(os.path.join(self.folder, kind + ".cd1"), os.path.join(self.folder, kind + ".hy1"))
        page = self.text("show", "--format", "html", "0", "1")
        self.assertIn('font-size:xx-large;font-weight:bold;margin-top:0;margin-bottom:6px">水</p>', page)
        self.assertIn("water", page)
        self.assertEqual(self.text("show", "0", "1"), "【水】\r\nwater\r\n")  # without --format as before

    def make_words(self):
        slot = self.text("create", "词语").strip()
        path = os.path.join(self.folder, "words.txt")
        with open(path, "wb") as f:
            f.write(WORDS.encode("gb18030"))
        self.run_cli("import", slot, path)
        self.tick(slot)
        with open(os.path.join(self.folder, "readings.tbl"), "wb") as f:
            f.write(reading_table([("水", "shui3"), ("水果", "shui3 guo3"), ("汉", "han4"), ("字", "zi4"),
                                   ("中国", "zhong1 guo2"), ("西", "xi1"), ("安", "an1"), ("先", "xian1")]))

    def test_fold_finds_traditional_and_simplified_as_one(self):
        self.make_words()
        self.assertEqual(self.text("search", "--fold", "--mode", "exact", "汉字"), "0\t2\t漢字\t词语\n")
        self.assertEqual(self.text("search", "--fold", "汉"), "0\t2\t漢字\t词语\n")
        self.assertEqual(self.text("search", "--fold", "--mode", "include", "水"),
                         self.text("search", "--mode", "include", "水"))
        # Without --fold the byte rules stay exact.
        self.run_cli("search", "--mode", "exact", "汉字", expect=1)
        self.assertTrue(any(name.startswith("headwords-") for name in os.listdir(self.cache)))

    def test_pinyin_mode(self):
        self.make_words()
        cases = [
            ("shui", ["水", "水果"]),  # the whole reading first, then readings that begin with it
            ("shuǐ", ["水", "水果"]),
            ("SHUI3", ["水", "水果"]),
            ("zhong guo", ["中国"]),
            ("Zhōngguó", ["中国"]),
            ("xi1an1", ["西安"]),
            ("xian", ["西安", "先"]),
            ("hanzi", ["漢字"]),  # traditional headwords read through their folded form
            ("水", ["水果", "水"]),  # Chinese: as in normal mode
        ]
        for query, headwords in cases:
            out = self.text("search", "--mode", "pinyin", query)
            self.assertEqual([line.split("\t")[2] for line in out.splitlines()], headwords, query)
        result = self.run_cli("search", "--mode", "pinyin", "hello", expect=3)
        self.assertIn("这不是拼音", result.stderr.decode())
        self.run_cli("search", "--mode", "pinyin", "shui2", expect=1)
        os.remove(os.path.join(self.folder, "readings.tbl"))
        result = self.run_cli("search", "--mode", "pinyin", "shui", expect=3)
        self.assertIn("没有拼音读音表", result.stderr.decode())
        self.assertEqual(result.stdout, b"")
        with open(os.path.join(self.folder, "readings.tbl"), "wb") as f:
            f.write(b"LEXIVO-READINGS 1 1 0\n\xff\n")
        result = self.run_cli("search", "--mode", "pinyin", "shui", expect=3)
        self.assertIn("已损坏", result.stderr.decode())
        # The other modes never need the table.
        self.assertEqual(self.text("search", "--mode", "exact", "水"), "0\t1\t水\t词语\n")

    def test_auto_tries_pinyin_then_the_explanations(self):
        self.make_words()
        cases = [
            # (arguments, exit status, headwords, what the error stream says)
            (["shui3"], 1, [], ""),  # without --auto exactly as before
            (["--auto", "shui3"], 0, ["水", "水果"], "按拼音找到2条"),
            (["--auto", "--mode", "exact", "water"], 0, ["水"], "在释义中找到1条"),
            (["--auto", "水"], 0, ["水果", "水"], ""),  # found as asked: nothing said
            (["--auto", "qqq"], 1, [], ""),
        ]
        for args, status, headwords, said in cases:
            result = self.run_cli("search", *args, expect=status)
            lines = result.stdout.decode().splitlines()
            self.assertEqual([line.split("\t")[2] for line in lines], headwords, args)
            self.assertEqual(result.stderr.decode().strip(), said, args)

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

    def test_a_dictionary_keeps_its_number_and_is_named_by_slot_or_name(self):
        # A dictionary whose descriptor sorts after the program's own names by its letters ("gs")
        # keeps slot 0 when one is made; numbers past 9 keep their order.
        self.text("create", "甲")
        os.rename(os.path.join(self.folder, "cd1.ini"), os.path.join(self.folder, "gs.ini"))
        made = [self.text("create", name).strip() for name in ("乙", "丙", "丁", "D4", "D5", "D6", "D7", "D8", "D9", "D10")]
        self.assertEqual(made, [str(i) for i in range(1, 11)])
        names = [line.split("\t")[4] for line in self.text("list").splitlines()]
        self.assertEqual(names, ["甲", "乙", "丙", "丁", "D4", "D5", "D6", "D7", "D8", "D9", "D10"])
        # What create printed and the name both name the same dictionary in later commands.
        path = self.write("src.txt", SOURCE.encode("gb18030"))
        self.run_cli("import", "丙", path)
        self.run_cli("tick", "丙", "on")
        self.assertEqual(self.text("search", "--mode", "exact", "--slot", "丙", "水"), "2\t1\t水\t丙\n")
        self.assertEqual(self.text("search", "--mode", "exact", "--slot", "2", "水"), "2\t1\t水\t丙\n")
        self.text("create", "丙")
        for args in (["tick", "丙", "on"], ["show", "戊", "0"], ["browse", "99"]):
            message = self.run_cli(*args, expect=2).stderr.decode()
            self.assertTrue(message.startswith("usage: lexivo-cli"), message)

    def test_usage_errors(self):
        for args in (["frobnicate"], ["search"], ["browse", "0", "1"], []):
            result = self.run_cli(*args, expect=2)
            self.assertIn("usage: lexivo-cli", result.stderr.decode())
        # Bad usage is told in English throughout, the parser's errors and lexivo-cli's own alike.
        for args in (["search", "\udcff"], ["show", "0", "0"], ["tick", "0", "maybe"], ["search", "--limit", "x", "a"]):
            message = self.run_cli(*args, expect=2).stderr.decode("utf-8", "replace")
            self.assertTrue(message.startswith("usage: lexivo-cli") and message.isascii(), message)


    def test_radical_and_components(self):
        self.write("characters.tbl", character_table(CHARACTERS))
        cases = [
            (["radical", "木"], 0, "木\t0\t4\n杏\t3\t7\n林\t4\t8\n"),
            (["radical", "氵"], 0, "水\t0\t4\n沐\t4\t7\n清\t8\t11\n"),
            (["radical", "⺡", "8"], 0, "清\t8\t11\n"),
            (["radical", "85", "8"], 0, "清\t8\t11\n"),
            (["radical", "水", "5"], 1, ""),
            (["components", "口", "木"], 0, "呆\t7\n杏\t7\n"),
            (["components", "口木"], 0, "呆\t7\n杏\t7\n"),
            (["components", "水青"], 0, "清\t11\n"),
            (["components", "龍"], 1, ""),
        ]
        for args, status, out in cases:
            with self.subTest(args=args):
                self.assertEqual(self.text(*args, expect=status), out)
        for word in ("口", "0", "215", "水木"):
            with self.subTest(word=word):
                self.assertIn(f"no radical {word}", self.run_cli("radical", word, expect=2).stderr.decode())

    def test_character_table_missing_or_damaged(self):
        message = self.run_cli("components", "木", expect=3).stderr.decode()
        self.assertIn("characters.tbl", message)
        self.write("characters.tbl", character_table(CHARACTERS)[:-5])
        self.assertIn("已损坏", self.run_cli("radical", "木", expect=3).stderr.decode())

    def test_handwriting(self):
        import json
        self.write("strokes.dat", stroke_data(STROKES))
        water = self.write("water.json", json.dumps(STROKES["水"]).encode())
        self.assertEqual(self.text("handwriting", water).split("\n")[0], "水")
        cross = self.write("cross.json", b"[[[150, 520], [880, 500]], [[520, 120], [500, 850]]]")
        # The three of the stroke data, then Zinnia's for characters it lacks.
        found = self.text("handwriting", cross).split()
        self.assertEqual((found[0], sorted(found[:3])), ("十", sorted("一十水")))
        self.assertTrue(all("\u3400" <= c <= "\U0003ffff" and c not in "一十水" for c in found[3:]), found)
        self.assertEqual(self.text("handwriting", "--count", "1", cross), "十\n")
        # Characters the ticked dictionaries hold come first: 水 is a headword of the dictionary.
        slot = self.make_dictionary()
        self.assertEqual(self.text("handwriting", cross).split()[0], "十")  # not ticked yet
        self.text("tick", slot, "on")
        self.assertEqual(self.text("handwriting", cross).split()[:2], ["水", "十"])
        self.assertEqual(self.text("handwriting", self.write("none.json", b"[]"), expect=1), "")
        for bad in (b"{}", b"[[1, 2]]", b"[[[1, 2]]] x", b"\xff"):
            with self.subTest(bad=bad):
                message = self.run_cli("handwriting", self.write("bad.json", bad), expect=2).stderr.decode()
                self.assertIn("bad.json:", message)
        self.assertIn("cannot read", self.run_cli("handwriting", os.path.join(self.folder, "no.json"),
                                                  expect=2).stderr.decode())
        os.remove(os.path.join(self.folder, "strokes.dat"))
        self.assertIn("strokes.dat", self.run_cli("handwriting", water, expect=3).stderr.decode())

    def test_char(self):
        self.write("characters.tbl", character_table(CHARACTERS))
        self.write("outlines.dat", outline_data())
        self.write("charfreq.txt", "水\t500\n木\t300\n清\t90\n".encode("gb18030"))
        cases = [
            ("水", 0, "radical\t水 85\nstrokes\t4\nparts\t亅\nfrequency\t1\norder\t4\n"),
            # the radical as the character holds it; no stroke order for 清 in the data
            ("清", 0, "radical\t氵 85\nstrokes\t11\nparts\t氵青\nfrequency\t3\norder\t\n"),
            ("一", 0, "radical\t\nstrokes\t\nparts\t\nfrequency\t\norder\t1\n"),  # stroke data only
            ("口", 1, "radical\t\nstrokes\t\nparts\t\nfrequency\t\norder\t\n"),
        ]
        for character, status, out in cases:
            with self.subTest(character=character):
                self.assertEqual(self.text("char", character, expect=status), out)
        for bad in ("水木", ""):
            with self.subTest(bad=bad):
                self.assertIn("char takes one character", self.run_cli("char", bad, expect=2).stderr.decode())
        for name in ("outlines.dat", "charfreq.txt", "characters.tbl"):
            with self.subTest(missing=name):
                os.remove(os.path.join(self.folder, name))
                self.assertIn(f"没有字表({name})", self.run_cli("char", "水", expect=3).stderr.decode())

    def test_say(self):
        import array
        import wave

        def sound(text):
            path = os.path.join(self.folder, "say.wav")
            self.assertEqual(self.run_cli("say", "--out", path, text).stderr, b"")
            with wave.open(path) as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth()), (1, 2))
                samples = array.array("h", w.readframes(w.getnframes()))
                loudness = (sum(s * s for s in samples) / max(len(samples), 1)) ** 0.5
                return len(samples) / w.getframerate(), loudness

        short, loudness = sound("你好")
        self.assertTrue(0.3 < short < 3, short)
        self.assertGreater(loudness, 100)  # not silence
        longer, _ = sound("我们今天一起去北京看看")
        self.assertGreater(longer, 2 * short)
        self.assertIn("没有可以发音的文字", self.run_cli("say", "--out", os.path.join(self.folder, "x.wav"), " ",
                                                  expect=3).stderr.decode())
        self.assertIn(os.path.join(self.folder, "no", "x.wav"),
                      self.run_cli("say", "--out", os.path.join(self.folder, "no", "x.wav"), "你好",
                                   expect=3).stderr.decode())
        self.run_cli("say", "你好", expect=2)  # no --out

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_import_encodings(self):
        self.text("create", "编码")
        text = "<#BLOCK>你好<#NR>hello\r\n<#BLOCK><#NR>"
        cases = [
            ("UTF-8", text.encode("utf-8"), [], "你好"),
            ("UTF-16", text.encode("utf-16"), [], "你好"),
            ("GB18030", text.encode("gb18030"), [], "你好"),
            # UTF-8 bytes read as GB18030 when the user says so: the garbled headword of before.
            ("GB18030", text.encode("utf-8"), ["--encoding", "gb18030"], "浣犲ソ"),
        ]
        for i, (encoding, data, options, headword) in enumerate(cases):
            path = self.write(f"src{i}.txt", data)
            result = self.run_cli("import", *options, "0", path)
            message = result.stderr.decode()
            self.assertEqual(message.strip().endswith("文件导入完成"), True, message)
            self.assertEqual(f"源文件编码：{encoding}" in message, encoding != "GB18030", message)
            self.assertEqual(self.text("browse", "0", str(i + 1), str(i + 1)).split("\t")[2], headword)
        # Told UTF-8, a GBK file is refused with the offset of its first bad byte; nothing added.
        path = self.write("gbk.txt", text.encode("gb18030"))
        result = self.run_cli("import", "--encoding", "utf-8", "0", path, expect=3)
        self.assertEqual(result.stderr.decode().strip(),
                         "源文件不是有效的UTF-8文本（第9字节起），没有导入任何词条：请选择文件的编码")
        self.assertEqual(self.text("list").split("\t")[3], "4")

    def test_import_of_no_entry_fails(self):
        self.text("create", "空")
        # UTF-16 without a mark is read; a text without a single entry is refused, nothing added.
        path = self.write("wide.txt", "<#BLOCK>你好<#NR>hello\r\n<#BLOCK><#NR>".encode("utf-16-be"))
        self.assertIn("源文件编码：UTF-16", self.run_cli("import", "0", path).stderr.decode())
        path = self.write("none.txt", "no entry here\r\n".encode("gb18030"))
        result = self.run_cli("import", "0", path, expect=3)
        self.assertIn("没有找到一个词条", result.stderr.decode())
        self.assertEqual(self.text("list").split("\t")[3], "1")

    def test_last_block_without_closing_marker_is_named(self):
        self.text("create", "末尾")
        path = self.write("src.txt", "<#BLOCK>一<#NR>1\r\n<#BLOCK>二<#NR>2\r\n".encode("utf-8"))
        result = self.run_cli("import", "0", path)
        self.assertIn("最后一个<#BLOCK>之后的“二”没有导入：文件应以<#BLOCK><#NR>结尾", result.stderr.decode())
        self.assertEqual(self.text("list").split("\t")[3], "1")

    def test_export_in_utf8_imports_back(self):
        self.make_dictionary()
        target = os.path.join(self.folder, "out.txt")
        self.run_cli("export", "--encoding", "utf-8", "0", target)
        exported = open(target, "rb").read()
        self.assertTrue(exported.startswith("<#BLOCK>水果\r\n<#NR>fruit\r\n\r\napple\r\n\r\n".encode("utf-8")))
        self.text("create", "回来")
        self.run_cli("import", "1", target)
        headwords = [[line.split("\t")[2] for line in self.text("browse", slot).splitlines()] for slot in "01"]
        self.assertEqual(headwords[1], headwords[0])
        for entry in range(len(headwords[0])):
            self.assertEqual(self.text("show", "1", str(entry)), self.text("show", "0", str(entry)))

    def test_import_dict_of_each_format(self):
        cedict = self.write("cedict_ts.u8", "# CC-CEDICT\n水 水 [shui3] /water/\n中國 中国 [Zhong1 guo2] /China/\n"
                            .encode("utf-8"))
        # A StarDict folder: .ifo, .idx and a dictzip'ed .dict.
        stardict = os.path.join(self.folder, "stardict")
        os.makedirs(stardict)
        idx, data = b"", b""
        for word, text in (("apple", "苹果"), ("pear", "梨")):
            idx += word.encode() + b"\0" + struct.pack(">II", len(data), len(text.encode()))
            data += text.encode()
        ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=水果词典\nwordcount=2\nsametypesequence=m\n"
        for name, content in (("fruit.ifo", ifo.encode()), ("fruit.idx", idx), ("fruit.dict.dz", gzip.compress(data))):
            with open(os.path.join(stardict, name), "wb") as f:
                f.write(content)
        # A dictd database.
        self.write("words.index", b"00-database-utf8\tA\tA\nhello\tA\tF\n")
        self.write("words.dict", "hello你好".encode()[:5])
        cases = [
            (cedict, [], "0\t2\tCC-CEDICT\n", "水", "shuǐ　繁体：水\r\n1. water"),
            (stardict, [], "1\t2\t水果词典\n", "APPLE", "苹果"),
            (os.path.join(self.folder, "words.index"), ["--name", "英语"], "2\t1\t英语\n", "HELLO", "hello"),
        ]
        for source, options, printed, query, explanation in cases:
            result = self.run_cli("import-dict", source, *options)
            self.assertEqual(result.stdout.decode(), printed)
            self.assertTrue(result.stderr.decode().startswith("文件导入完成："), result.stderr)
            slot = printed.split("\t")[0]
            hit = self.text("search", "--slot", slot, "--mode", "exact", query).split("\t")
            self.assertEqual(self.run_cli("show", slot, hit[1]).stdout.decode(), f"【{query}】\r\n{explanation}\r\n")

    def test_letters_beyond_ascii_compare_without_case(self):
        source = self.write(
            "deutsch.txt",
            "<#BLOCK>Käse<#NR>cheese\r\n<#BLOCK>Übung<#NR>exercise\r\n<#BLOCK>Übungen<#NR>exercises\r\n<#BLOCK><#NR>".encode(),
        )
        self.assertEqual(self.text("import-dict", "--format", "tagged", source), "0\t3\tdeutsch\n")
        # Stored upper-cased, found whatever the case of the query.
        for query in ("Übung", "übung", "ÜBUNG", "üBUNG"):
            self.assertEqual(self.text("search", "--mode", "exact", query), "0\t1\tÜBUNG\tdeutsch\n", query)
        self.assertEqual(self.text("search", "käse"), "0\t0\tKÄSE\tdeutsch\n")
        self.run_cli("search", "--mode", "exact", "Ubung", expect=1)

    def test_import_dict_refusals_create_nothing(self):
        notes = self.write("notes.txt", b"just notes\n")
        result = self.run_cli("import-dict", notes, expect=3)
        self.assertIn("无法识别的文件格式", result.stderr.decode())
        self.assertEqual(result.stdout, b"")
        self.write("broken.index", b"word\tA\tZ\n")
        self.write("broken.dict.dz", b"\x1f\x8b\x08\x00 cut short")
        result = self.run_cli("import-dict", os.path.join(self.folder, "broken.index"), expect=3)
        self.assertIn(".dict.dz不是完整的gzip文件", result.stderr.decode())
        self.assertEqual(self.text("list"), "")

    def test_import_dict_out_of_memory_keeps_everything(self):
        """An import that runs out of memory says so in the program's words and changes nothing."""
        self.make_dictionary()
        # A .dict.dz of 60 MiB, which inflates within its limit, read with 48 MiB of address space.
        stardict = os.path.join(self.folder, "big")
        os.makedirs(stardict)
        ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Big\nwordcount=1\nsametypesequence=m\n"
        dict_dz = gzip.compress(b"one" + bytes(60 << 20), 9)
        for name, content in (("big.ifo", ifo.encode()), ("big.idx", b"one\0" + struct.pack(">II", 0, 3)),
                              ("big.dict.dz", dict_dz)):
            with open(os.path.join(stardict, name), "wb") as f:
                f.write(content)
        before = sorted(os.listdir(self.folder))
        limit = 48 << 20
        command = [CLI, "--folder", self.folder, "import-dict", stardict]
        result = subprocess.run(command, capture_output=True, env=dict(os.environ, LEXIVO_CACHE_DIR=self.cache),
                                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(result.stderr.decode().strip(), f"无法读取{stardict}：内存不足，没有导入")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(sorted(os.listdir(self.folder)), before)
        self.assertEqual(self.text("search", "--slot", "0", "--mode", "exact", "水"), "0\t1\t水\t测试\n")


if __name__ == "__main__":
    unittest.main()


MDICT_FIXTURE = os.environ.get("LEXIVO_MDICT_FIXTURE")


@unittest.skipUnless(MDICT_FIXTURE, "LEXIVO_MDICT_FIXTURE names the program that writes the MDict fixture")
class MdictCliTest(unittest.TestCase):
    """An MDict dictionary added in place, searched, shown and taken off again."""

    setUp = CliTest.setUp
    tearDown = CliTest.tearDown
    run_cli = CliTest.run_cli
    text = CliTest.text
    make_dictionary = CliTest.make_dictionary

    def add_mdict(self, *extra):
        self.user = tempfile.TemporaryDirectory()
        self.addCleanup(self.user.cleanup)
        subprocess.run([MDICT_FIXTURE, self.user.name], check=True)
        self.mdx = os.path.join(self.user.name, "zidian.mdx")
        result = self.run_cli("add-dict", *extra, self.mdx)
        self.assertIn("已添加MDict词典", result.stderr.decode())
        return result.stdout.decode().strip()

    def test_add_search_show_resource_remove(self):
        self.make_dictionary()
        slot = self.add_mdict("--name", "字典")
        self.assertEqual(slot, "1")
        descriptor = open(os.path.join(self.folder, "cd2.ini"), "rb").read().decode("gb18030")
        self.assertIn("FORMAT=MDict", descriptor)
        self.assertIn("MDXFILE=" + self.mdx, descriptor)
        self.assertNotIn("INDEXFILE", descriptor)
        self.assertEqual(self.text("list"), "0\topen\tunticked\t6\t测试\n1\topen\tticked\t4\t字典\n")
        # Keys compared upper-cased, as the query is.
        cases = [
            ("normal", "apple", [("0", "apple"), ("1", "Apple pie")]),
            ("exact", "APPLE", [("0", "apple")]),
            ("include", "PIE", [("1", "Apple pie")]),
            ("include", "果", [("2", "水果")]),
            ("fulltext", "sweet", [("1", "Apple pie")]),
        ]
        for mode, query, hits in cases:
            out = self.text("search", "--mode", mode, "--slot", "1", query)
            self.assertEqual(out, "".join(f"1\t{e}\t{h}\t字典\n" for e, h in hits), (mode, query))
        self.assertEqual(self.text("show", "1", "1"), "【Apple pie】\r\nbaked\r\n\r\nsweet\r\n")
        self.assertEqual(self.text("show", "1", "3"), "【fruit】\r\nfruit, apple\r\n")  # the link followed
        html = self.text("show", "--format", "html", "1", "2")
        self.assertEqual(html, '<div>fruit, <a href="entry://apple">apple</a></div>\n')
        out = os.path.join(self.folder, "pie.png")
        for name in ("img/pie.png", "\\img\\pie.png"):
            self.run_cli("resource", "1", name, "--out", out)
            self.assertEqual(open(out, "rb").read(), b"\x89PNG\r\n")
        result = self.run_cli("resource", "1", "none.png", "--out", out, expect=3)
        self.assertEqual(result.stderr.decode().strip(), "词典的.mdd文件中没有这个资源")
        # Taken off the list: the descriptor goes, the user's files stay, the other dictionary too.
        self.run_cli("remove-dict", "0", expect=3)
        self.run_cli("remove-dict", "字典")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "cd2.ini")))
        self.assertTrue(os.path.exists(self.mdx) and os.path.exists(self.mdx[:-1] + "d"))
        self.assertEqual(self.text("list"), "0\topen\tunticked\t6\t测试\n")

    def test_a_bad_file_adds_nothing(self):
        self.make_dictionary()
        bad = os.path.join(self.folder, "bad.mdx")
        with open(bad, "wb") as f:
            f.write(b"\x00\x00\x00\x10not a dictionary at all")
        before = sorted(os.listdir(self.folder))
        result = self.run_cli("add-dict", bad, expect=3)
        self.assertEqual(result.stderr.decode().strip(), f"无法读取MDict词典{bad}：不是MDict词典文件")
        result = self.run_cli("add-dict", os.path.join(self.folder, "src.txt"), expect=3)
        self.assertIn("请选择MDict词典的.mdx文件", result.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.folder)), before)
        # A changed file is read again, never trusted: cut short, it is no longer open.
        slot = self.add_mdict()
        self.assertEqual(self.text("search", "--mode", "exact", "--slot", slot, "apple"), f"{slot}\t0\tapple\tTest\n")
        data = open(self.mdx, "rb").read()
        with open(self.mdx, "wb") as f:
            f.write(data[: len(data) // 2])
        self.run_cli("search", "--mode", "exact", "--slot", slot, "apple", expect=1)
        result = self.run_cli("show", slot, "0", expect=3)
        self.assertIn("无法读取MDict词典" + self.mdx, result.stderr.decode())
