#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the starting corpus of each fuzz target into corpus/<target>/, from the examples of the
data formats: the tagged texts of the import dialog and of the format's rules, a dictionary as the
import lays it out, a descriptor as the program writes it, history and favourites files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def gbk(text):
    return text.encode("gbk")


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Tagged text: the two examples of the import dialog, an exported file, and the rules' cases.
IMPORT = {
    "ordinary": "<#BLOCK>词条一<#NR>解释<#BLOCK>词条二<#NR>解释<#BLOCK><#NR>",
    "english-chinese": "<#BLOCK>item<#HZ>词条<#NR><#BLOCK><#NR>",
    "exported": "<#BLOCK>词条一\r\n<#NR>解释\r\n\r\n<#BLOCK>词条二\r\n<#NR>解释\r\n\r\n<#BLOCK><#NR>",
    "paragraphs": "<#BLOCK>水果<#NR>fruit</P>apple</p>pear\r\n<#BLOCK>水<#NR>water\r\n"
                  "<#BLOCK>item<#HZ>词条<#NR>an entry\r\n<#BLOCK>河水\r\n<#NR>river   \r\n<#BLOCK><#NR>",
    "misplaced-markers": "before<#BLOCK>\r\n头<#NR>x<#BLOCK><#NR>only marker<#BLOCK><#HZ>hz first<#NR>y"
                         "<#BLOCK>pair<#HZ>  \r\n<#NR>z<#BLOCK>no separator<#BLOCK><#nr>lower<#BLOCK><#NR>",
    "empty-block": "<#BLOCK>一<#NR>1<#BLOCK><#BLOCK>二<#NR>2<#BLOCK><#NR>",
    "nul": "<#BLOCK>一<#NR>1<#BLOCK>二<#NR>2\0<#BLOCK>三<#NR>3<#BLOCK><#NR>",
    "no-closing-block": "<#BLOCK>一<#NR>1<#BLOCK>二<#NR>2",
}
for name, text in IMPORT.items():
    write("import", name, gbk(text))
# Sources whose encoding is recognised: UTF-16 without a mark, UTF-32 with one, and a short GBK
# text that is valid UTF-8 too.
WIDE = "<#BLOCK>你好<#NR>hello\r\n<#BLOCK><#NR>"
write("import", "utf16-without-mark", WIDE.encode("utf-16-be"))
write("import", "utf32", WIDE.encode("utf-32"))
write("import", "gbk-valid-as-utf8", gbk("<#BLOCK>一k<#NR>1\r\n<#BLOCK><#NR>"))


# Reader inputs (the layout is described at the top of fuzz_reader.cpp).
def text(data):
    return struct.pack("<H", len(data)) + data


ENTRIES = [("水果", "fruit</P>apple"), ("水", "water"), ("item", "item == 词条\r\nan entry"),
           ("词条", "item == 词条\r\nan entry"), ("河水", "river"), ("中文", "Chinese"), ("", "")]


def laid_out(shape, patterns, edits=b"", partial=b""):
    data = bytes([shape, len(ENTRIES)])
    for headword, explanation in ENTRIES:
        data += text(gbk(headword)) + text(gbk(explanation)) + b"\0"
    data += edits + partial + bytes([len(patterns)])
    for pattern in patterns:
        data += b"\0" + text(gbk(pattern))
    return data + struct.pack("<i", -7)


write("reader", "laid-out", laid_out(1, ["水", "水果", "", "条"]))
write("reader", "past-capacity", laid_out(1 | 2 | 0x80, ["中", "河水"]))
write("reader", "damaged", laid_out(1 | 4 | 8 | (3 << 4), ["水", "文"],
                                    edits=b"\x01\x02\x00\x05\x00\x00\x00" b"\x03\x04\x00\x00\x00\x00\x00"
                                          b"\x04\x05\x00\x00\x00\x00\x00",
                                    partial=b"\x04\x01\x02\x03\x04\x05"))
# The first record of a fresh dictionary: headword 水, explanation water.
record = struct.pack("<iHiH", 0, 2, 0, 5)
write("reader", "raw", bytes([0]) + text(gbk("水") + b"\0") + text(b"water\0") + text(record) +
      b"\x02\x00" + text(gbk("水")) + b"\0" + text(b"w\0x"))

# Descriptors, each followed by the 16 bytes that choose names and values.
TAIL = bytes(range(16))
DESCRIPTORS = {
    "written": "[Sumara]\r\nNAME=测试\r\nINDEXFILE=index.cd1\r\nTITLEFILE=title.cd1\r\nNRFILE=nr.cd1\r\nSELECTED=1\r\n",
    "edited": "; made by hand\n[Other]\nNAME=x\n\n[sumara]\n name = \"  spaced \" \nINDEXFILE=dicts\\a.idx\n"
              "TITLEFILE=..\\t\nNRFILE=C:\\n\nSELECTED=0x10\n[Sumara]\nNAME=second\n",
    "numbers": "[Sumara]\nSELECTED=yes\nA=-2147483649\nB=0X7fffffff\nC=+0\nD=0x\n",
}
for name, content in DESCRIPTORS.items():
    write("ini", name, gbk(content) + TAIL)

# History and favourites files, each followed by the 8 bytes that choose capacity and lines.
LISTS = {
    "history": "ABC\r\nDEF\r\nGHI\r\n",
    "lf-lines": "水\n\nabc\n",
    "unended": "词条\r\n河水",
    "mixed": "a\rb\r\n\r\nc\0d\r\n",
}
for name, content in LISTS.items():
    write("userlists", name, gbk(content) + bytes([3, 1, 0, 2, 5, 0, 1, 7]))
