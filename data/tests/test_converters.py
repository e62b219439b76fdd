# SPDX-License-Identifier: MIT
"""Each converter on a few real lines of its source."""

import shutil
import unittest

from lexivo_data import cedict, pinyin, poetry, unihan, xhy
from lexivo_data.tagged import DataError

from . import sample


def read(path: str) -> str:
    with open(path, encoding="utf-8") as f:
        return f.read()


def by_headword(dictionaries):
    return {e.headword: (d, e) for d in dictionaries for e in d.entries}


class PinyinTest(unittest.TestCase):
    def test_tone_numbers_become_marks(self):
        cases = {
            "shui3": "shuǐ", "Bei3 jing1": "Běi jīng", "lu:e4": "lüè", "nu:3": "nǚ", "gou3": "gǒu",
            "liu2": "liú", "gui4": "guì", "er4": "èr", "r5": "r", "ge5": "ge", "m2": "ḿ", "ng2": "ńg",
            "hm5": "hm", "21 san1": "21 sān", "K shu1": "K shū", ",": ",", "·": "·",
        }
        for numbered, marked in cases.items():
            with self.subTest(numbered=numbered):
                self.assertEqual(pinyin.marked(numbered), marked)


class CedictTest(unittest.TestCase):
    def setUp(self):
        self.text = read(sample("cedict_ts.u8.js"))
        self.dictionaries = cedict.build(self.text)
        self.entries = by_headword(self.dictionaries)

    def test_lines_are_merged_by_simplified_headword_one_paragraph_per_reading(self):
        _, water = self.entries["水"]
        first, second = water.explanation.split("</P>")
        # The common word before the surname; pinyin in tone marks and the traditional form.
        self.assertTrue(first.startswith("shuǐ　繁体：水\r\n1. water\r\n2. (after a name) ... River\r\n"))
        self.assertIn("3. to swim (used mostly in 会水[huì shuǐ] and 水性[shuǐ xìng])", first)
        self.assertEqual(second, "Shuǐ　繁体：水\r\n1. surname Shui\r\n2. Shui ethnic group")
        _, hair = self.entries["发"]
        self.assertEqual(
            hair.explanation.split("</P>")[1], "fà　繁体：髮\r\n1. hair\r\n2. Taiwan pr. [fǎ]"
        )
        self.assertEqual(len(self.entries["个"][1].explanation.split("</P>")), 3)

    def test_glosses_refer_to_simplified_forms_and_classifiers_are_named(self):
        self.assertIn("1. variant of 骋[chěng]", self.entries["𱅒"][1].explanation)
        self.assertIn("2. 量词：家[jiā]", self.entries["咖啡馆"][1].explanation)

    def test_volumes_are_cut_at_initial_letters_and_named_after_them(self):
        self.assertEqual([d.key for d in self.dictionaries], ["hy1", "hy2", "hy3"])
        seen = []
        for d in self.dictionaries:
            self.assertTrue(d.name.startswith("汉英词典("))
            span = d.name.split(")")[1]
            initials = {pinyin.plain_key(e.explanation.split("　")[0])[0][:1].upper() for e in d.entries}
            self.assertLessEqual(min(initials), span[0])
            self.assertEqual(max(initials), span[-1])
            seen += [e.headword for e in d.entries]
        self.assertEqual(len(seen), len(set(seen)))  # every headword in exactly one volume
        self.assertEqual(set(seen), set(self.entries))

    def test_a_wrapper_with_escapes_or_a_broken_line_is_refused(self):
        for text in ("module.exports = `a \\` b`;", "module.exports = `${x}`;", "module.exports = `水 水 shui3 /water/`;"):
            with self.subTest(text=text), self.assertRaises(DataError):
                cedict.build(text)


class UnihanTest(unittest.TestCase):
    def setUp(self):
        [self.dictionary] = unihan.build(sample("unihan"), sample("unihan", "CJKRadicals.txt"))
        self.entries = by_headword([self.dictionary])

    def test_one_entry_per_character_with_a_reading_or_a_definition(self):
        self.assertEqual(self.dictionary.name, "汉字字典")
        self.assertIn("\u3403", self.entries)  # Cantonese reading only
        self.assertNotIn("\u44ea", self.entries)  # neither reading nor definition
        headwords = [e.headword for e in self.dictionary.entries]
        self.assertEqual(len(headwords), len(set(headwords)))

    def test_an_entry_holds_readings_radical_variants_definition_and_codes(self):
        paragraphs = self.entries["學"][1].explanation.split("</P>")
        self.assertEqual(paragraphs, [
            "拼音：xué，huá，jiào\r\n粤语：hok6",
            "部首：子（第39部）　部外笔画：13　总笔画：16",
            "简体：学\r\n异体：斈",
            "英文：learning, knowledge; school",
            "仓颉：HBND（竹月弓木）\r\n四角号码：7740.7\r\nUnicode：U+5B78\r\nGB18030：8C 57",
        ])
        self.assertIn("部首：讠（第149部，简化部首）", self.entries["认"][1].explanation)

    def test_characters_outside_gbk_are_kept_with_their_four_byte_code(self):
        self.assertIn("GB18030：95 32 82 36", self.entries["\U00020000"][1].explanation)

    def test_characters_with_a_mandarin_reading_come_first_in_pinyin_order(self):
        # Same reading: fewer strokes first; without a Mandarin reading: at the end.
        self.assertEqual("".join(e.headword for e in self.dictionary.entries), "干\U00020000乾认水氵学學\u3403")


class PoetryTest(unittest.TestCase):
    def setUp(self):
        # A stand-in for opencc that knows the characters of the sample.
        table = str.maketrans("宮紅頭閒說雜鄉來綺詩鸛樓渙漸陽親壺連吳絕", "宫红头闲说杂乡来绮诗鹳楼涣渐阳亲壶连吴绝")
        self.dictionaries = poetry.build(sample("poetry"), lambda text: text.translate(table))
        self.entries = by_headword(self.dictionaries)

    def test_the_anthology_holds_each_collection_in_order(self):
        anthology, songci = self.dictionaries
        self.assertEqual((anthology.name, songci.name), ("古诗文选", "全宋词"))
        self.assertEqual([e.headword for e in anthology.entries], [
            "行宫", "杂诗三首·其二", "芙蓉楼送辛渐", "水调歌头·明月几时有", "湘春夜月·近清明",
            "关雎", "葛覃", "东皇太一", "云中君", "论语·学而篇",
        ])

    def test_tang_poems_are_simplified_with_their_poet_and_form(self):
        _, poem = self.entries["行宫"]
        self.assertEqual(poem.explanation,
                         "〔唐〕元稹　《唐诗三百首》五言绝句</P>寥落古行宫，宫花寂寞红。\r\n白头宫女在，闲坐说玄宗。")

    def test_a_ci_is_headed_by_tune_and_first_phrase(self):
        _, songci = self.dictionaries
        heads = [e.headword for e in songci.entries]
        self.assertIn("水龙吟·燕忙莺懒花残", heads)
        self.assertTrue(all("・" not in h for h in heads))  # the source's alternative-name dot
        self.assertTrue(any(h.count("·") == 2 for h in heads))
        # ci.song.N files in numeric order, the others after them
        self.assertEqual(heads[0], "导引·气和玉烛")
        self.assertEqual(heads[-2], "水龙吟·燕忙莺懒花残")

    def test_odes_keep_their_stanzas_as_paragraphs(self):
        _, ode = self.entries["关雎"]
        self.assertEqual(ode.explanation.split("</P>")[:2], ["《诗经》·国风·周南", "关关雎鸠，在河之洲。窈窕淑女，君子好逑。"])

    @unittest.skipUnless(shutil.which("opencc"), "opencc is not installed")
    def test_opencc_turns_traditional_into_simplified(self):
        self.assertEqual(poetry.opencc_simplifier()("學而時習之，不亦說乎"), "学而时习之，不亦说乎")


class XhyTest(unittest.TestCase):
    def test_sayings_are_merged_by_first_part_and_sorted(self):
        [dictionary] = xhy.build(read(sample("cnchar.xhy.min.js")))
        self.assertEqual(dictionary.name, "歇后语")
        heads = [e.headword for e in dictionary.entries]
        self.assertEqual(heads, sorted(heads, key=lambda h: h.encode("gb18030")))
        self.assertEqual(heads.count("钟馗打饱嗝"), 1)
        entries = by_headword([dictionary])
        self.assertEqual(entries["钟馗打饱嗝"][1].explanation, "钟馗打饱嗝——肚里有鬼")
        self.assertEqual(entries["阿二炒年糕"][1].explanation, "阿二炒年糕——费力不讨好\r\n阿二炒年糕——费劲不落好")

    def test_javascript_escapes_are_read_and_bad_payloads_refused(self):
        script = "x=JSON.parse('{\"a\":[[\"it\\'s \\\\u6c34\",\"\\u6c34\"]]}')"
        self.assertEqual(xhy.parse(script), [("it's 水", "水")])  # JS then JSON escapes
        for bad in ("no payload", "JSON.parse('{\"a\":[[\"only one\"]]}')", "JSON.parse('{\"b\":1}')"):
            with self.subTest(bad=bad), self.assertRaises(DataError):
                xhy.parse(bad)


if __name__ == "__main__":
    unittest.main()
