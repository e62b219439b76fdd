#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the starting corpus of the fuzz targets of the other formats' readers into
corpus/cedict/, corpus/stardict/, corpus/dictd/ and corpus/tagged/: small files of each format, plain and
gzip'ed, with the kinds of data and the damage the readers must tell."""
import gzip
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SECTION = b"#SECTION#"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


CEDICT = {
    "ordinary": "# CC-CEDICT\n#! charset=UTF-8\n中國 中国 [Zhong1 guo2] /China/\n"
                "個 个 [ge4] /(classifier)/(bound form) individual/\n"
                "個 个 [ge3] /used in 自個兒|自个儿[zi4 ge3 r5]/\n",
    "references": "騁 骋 [cheng3] /variant of 騁|骋[cheng3]/CL:個|个[ge4]/\n略 略 [lu:e4] /slightly/\n",
    "names-first": "丁丁 丁丁 [Ding1 ding1] /Tintin/\n丁丁 丁丁 [ding1 ding1] /(slang)/\r\n",
    "bad-lines": "no entry\n\xe4\xb8\xad [x] /\n\xff\xfe bad utf8 [a1] /x/\n21三體 21三体 [21 san1 ti3] /trisomy/\n",
}
for name, text in CEDICT.items():
    write("cedict", name, text.encode("utf-8") if isinstance(text, str) else text)


def bomb(data):
    """data and 17 MiB of zeros gzip'ed: some 17 KB that inflate past the 16 MiB the targets take."""
    return gzip.compress(data + bytes(17 << 20), 9, mtime=0)


def stardict(entries, types="m", wide=False, syn=b"", packed=False, bombs=""):
    ifo = "StarDict's dict ifo file\nversion=%s\nbookname=Test\nwordcount=%d\n" % ("3.0.0" if wide else "2.4.2",
                                                                                  len(entries))
    if types:
        ifo += "sametypesequence=%s\n" % types
    if wide:
        ifo += "idxoffsetbits=64\n"
    idx, dict_ = b"", b""
    for word, data in entries:
        idx += word.encode("utf-8") + b"\0" + struct.pack(">Q" if wide else ">I", len(dict_)) + struct.pack(">I", len(data))
        dict_ += data
    if packed:
        idx, dict_ = gzip.compress(idx, mtime=0), gzip.compress(dict_, mtime=0)
    if "idx" in bombs:
        idx = bomb(idx)
    if "dict" in bombs:
        dict_ = bomb(dict_)
    return ifo.encode() + SECTION + idx + SECTION + syn + SECTION + dict_


write("stardict", "plain", stardict([("apple", b"a fruit\nred"), ("\xe4\xbd\xa0\xe5\xa5\xbd", "你好".encode())]))
write("stardict", "html", stardict([("a", b"<b>x</b><br>y &amp; &#x82F9;<p>z</p>")], types="h"))
write("stardict", "fields", stardict([("a", b"one\0\0\0\0\x03RIFtwo")], types="mWm"))
write("stardict", "no-sequence", stardict([("a", b"mone\0W\0\0\0\x03RIFttwo")], types=""))
write("stardict", "wide-syn", stardict([("colour", b"hue"), ("grey", b"ash")], wide=True,
                                       syn=b"color\0\0\0\0\0gray\0\0\0\0\x01bad\0\0\0\0\x07"))
write("stardict", "dictzip", stardict([("one", b"1"), ("two", b"2")], packed=True))
write("stardict", "long", stardict([("long", b"p" * 40000 + b"\n" + b"q" * 40000)]))
write("stardict", "bomb-idx", stardict([("one", b"1")], bombs="idx"))
write("stardict", "bomb-dict", stardict([("one", b"1")], bombs="dict"))
write("stardict", "markup", stardict([("a", b"<![CDATA[x<y]]><script>s()</script><STYLE a=b>p{}</style>z")],
                                     types="h"))
write("stardict", "not-utf8", stardict([("a\xff", b"bad \xc3"), ("b", b"<b>\xfe</b>")], types="h"))


def digits(n):
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    out = ""
    while True:
        out = alphabet[n % 64] + out
        n //= 64
        if n == 0:
            return out


def dictd(entries, packed=False, extra=b"", bombed=False):
    index, dict_ = b"", b""
    for word, text in entries:
        index += word + b"\t" + digits(len(dict_)).encode() + b"\t" + digits(len(text)).encode() + b"\n"
        dict_ += text
    if packed:
        dict_ = gzip.compress(dict_, mtime=0)
    if bombed:
        dict_ = bomb(dict_)
    return index + extra + SECTION + dict_


write("dictd", "utf8", dictd([(b"00-database-short", b"00-database-short\n     Words\n"), (b"00-database-utf8", b""),
                              (b"apple", b"apple\n   a fruit\n"), ("你好".encode(), "你好\n   hello".encode())]))
write("dictd", "latin1", dictd([(b"00databaseshort", b"00databaseshort W\xf6rter"), (b"caf\xe9", b"caf\xe9: coffee")]))
write("dictd", "damaged", dictd([(b"good", b"text")], extra=b"no tabs\nbad\tA*\tB\nfar\tBAAA\tB\n"))
write("dictd", "dictzip", dictd([(b"one", b"1"), (b"two", b"2")], packed=True))
write("dictd", "bomb", dictd([(b"one", b"1"), (b"two", b"2")], bombed=True))


TAGGED = {
    "ordinary": "<#BLOCK>词条一<#NR>解释<#BLOCK>词条二<#NR>解释<#BLOCK><#NR>",
    "pair": "<#BLOCK>item<#HZ>词条<#NR>an entry<#BLOCK><#NR>",
    "left-over": "<#BLOCK>一<#NR>1<#BLOCK>二<#NR>2",
    "beyond-bmp": "<#BLOCK>\U00020000<#NR>\u20ac</P>x<#BLOCK><#NR>",
}
for name, text in TAGGED.items():
    write("tagged", name + "-gbk", text.encode("gb18030"))
    write("tagged", name + "-utf8", text.encode("utf-8"))
    write("tagged", name + "-utf16", text.encode("utf-16"))
write("tagged", "utf8-bom", "\ufeff<#BLOCK>你好<#NR>hello<#BLOCK><#NR>".encode("utf-8"))
write("tagged", "utf16be", "\ufeff<#BLOCK>你好<#NR>hello<#BLOCK><#NR>".encode("utf-16-be"))
