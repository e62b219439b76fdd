// SPDX-License-Identifier: MIT
// The entry page: the rules of each bundled dictionary on real entries copied from the bundled
// data, the plain page of any other dictionary, escaping of whatever the rules did not make, and
// the links of the page and of MDict entries.
#include "formats/entrypage.h"
#include "store/encoding.h"

#include <gtest/gtest.h>
#include <vector>

using namespace lexivo;

namespace {

// One expected rendering. The Contains fragments must appear in order, and the NotThere fragments
// must not appear anywhere.
struct PageCase
{
    const char *Name;
    PageKind Kind;
    const char *Title;                  // UTF-8
    const char *Content;                // UTF-8, lines as stored (CR LF; "</P>" as two)
    std::vector<const char *> Contains; // fragments of the page, in order
    std::vector<const char *> NotThere; // never in the page
};

// Built once on first call and returned by reference.
const std::vector<PageCase> &PageCases()
{
    static const std::vector<PageCase> cases{
        {"readings_and_senses",
         PageKind::ChineseEnglish,
         "好",
         "hǎo　繁体：好\r\n1. good\r\n2. appropriate; proper\r\n\r\nhào　繁体：好\r\n1. to be fond of",
         {"font-size:xx-large", ">好</p>", "hǎo", ">繁体：</span><a href=\"lexivo:%E5%A5%BD\">好</a>", "<ol",
          "<li>good</li><li>appropriate; proper</li></ol>", "hào", "<li>to be fond of</li></ol>"},
         {"1. good", "\r"}},
        {"references",
         PageKind::ChineseEnglish,
         "阿",
         "ā　繁体：阿\r\n1. (bound form) Afghanistan (abbr. for 阿富汗[Ā fù hàn])\r\n2. also written "
         "阿德萊德|阿德莱德\r\n3. see 路见不平，拔刀相助[lù jiàn bù píng , bá dāo xiāng zhù]",
         {"(abbr. for <a href=\"lexivo:%E9%98%BF%E5%AF%8C%E6%B1%97\">阿富汗</a>[Ā fù hàn])",
          "<a href=\"lexivo:%E9%98%BF%E5%BE%B7%E8%90%8A%E5%BE%B7\">阿德萊德</a>|<a", ">路见不平，拔刀相助</a>[lù jiàn"},
         {}},
        {"character_fields",
         PageKind::Characters,
         "锕",
         "拼音：ā\r\n粤语：aa1\r\n\r\n部首：钅（第167部，简化部首）　部外笔画：7　总笔画：12\r\n\r\n繁体：錒\r\n\r\n"
         "英文：actinium (Ac)\r\n\r\n异体：欸窕",
         {">锕</p>", ">拼音：</span>ā</p>", ">部首：</span>钅（第167部，简化部首）　<span", ">总笔画：</span>12",
          ">繁体：</span><a href=\"lexivo:%E9%8C%92\">錒</a>", ">英文：</span>actinium (Ac)",
          ">异体：</span><a href=\"lexivo:%E6%AC%B8%E7%AA%95\">欸窕</a>"},
         {"<a href=\"lexivo:%E9%92%85"}},
        {"poem",
         PageKind::Poems,
         "送别 / 山中送别",
         "〔唐〕王维　《唐诗三百首》五言绝句\r\n\r\n山中相送罢，日暮掩柴扉。\r\n春草明年绿，王孙归不归？(明年 "
         "一作：年年)",
         {">送别 / 山中送别</p>", ">〔唐〕</span><span style=\"color:#6a6a6a\">王维　《唐诗三百首》五言绝句</span>",
          ">山中相送罢，日暮掩柴扉。</p>", "归不归？<span style=\"color:#6a6a6a\">(明年 一作：年年)</span></p>"},
         {"<a "}},
        {"sayings",
         PageKind::Sayings,
         "矮子骑大马",
         "矮子骑大马——上下两难\r\n矮子骑大马——上下为难",
         {"<ul", "<li>矮子骑大马——<b>上下两难</b></li><li>矮子骑大马——<b>上下为难</b></li></ul>"},
         {}},
        {"plain_as_today",
         PageKind::Plain,
         "研究",
         "探求事物的真相\r\n\r\n第二段",
         {"【研究】<br>\n探求事物的真相<br>\n<br>\n第二段<br>\n"},
         {"<p", "<a "}},
    };
    return cases;
}

/// Every fragment in order, none of the absent ones.
void ExpectPage(const std::string &page, const PageCase &c)
{
    // Each search starts at the previous match, not after it, so consecutive fragments may
    // overlap. A missing fragment leaves the start unchanged, so the later fragments are still
    // checked.
    size_t from = 0;
    for (const char *fragment : c.Contains) {
        const size_t at = page.find(fragment, from);
        EXPECT_NE(at, std::string::npos) << c.Name << ": no " << fragment << " after " << from << " in\n" << page;
        from = at == std::string::npos ? from : at;
    }
    for (const char *absent : c.NotThere) {
        EXPECT_EQ(page.find(absent), std::string::npos) << c.Name << ": " << absent << " in\n" << page;
    }
}

} // namespace

TEST(EntryPage, RulesPerDictionaryKind)
{
    for (const PageCase &c : PageCases()) {
        // Titles and contents are converted from UTF-8 with FromUtf8 before rendering, as the page
        // takes the stored encoding.
        ExpectPage(EntryPageHtml(c.Kind, FromUtf8(c.Title), FromUtf8(c.Content)), c);
    }
}

TEST(EntryPage, ToneColoursWhenAsked)
{
    const std::string title = FromUtf8("头发"), content = FromUtf8("tóu fa　繁体：頭髮\r\n1. hair (on the head)");
    // The first syllable gets one colour and the toneless syllable grey. The English sense must
    // stay uncoloured, and with default options no colour appears at all.
    const std::string coloured = EntryPageHtml(PageKind::ChineseEnglish, title, content, {.ToneColours = true});
    EXPECT_NE(coloured.find("<span style=\"color:#e07000\">tóu</span> <span style=\"color:#808080\">fa</span>"),
              std::string::npos)
        << coloured;
    // The senses' English is no pinyin.
    EXPECT_EQ(coloured.find("\">hair</span>"), std::string::npos) << coloured;
    EXPECT_EQ(EntryPageHtml(PageKind::ChineseEnglish, title, content).find("color:#e07000"), std::string::npos);
}

TEST(EntryPage, MarkupInTheTextShowsAsText)
{
    // The same hostile text goes to every kind. No tag may survive as markup, and an existing
    // entity is escaped again (&amp; becomes &amp;amp;) rather than decoded.
    const std::string hostile =
        FromUtf8("拼音：<b>x</b> &amp; <script>alert(1)</script>\r\n1. <i>\"q\"</i>——<a href=x>");
    for (const PageKind kind :
         {PageKind::Plain, PageKind::ChineseEnglish, PageKind::Characters, PageKind::Poems, PageKind::Sayings}) {
        const std::string page = EntryPageHtml(kind, FromUtf8("<b>标题</b>"), hostile);
        SCOPED_TRACE(static_cast<int>(kind));
        for (const char *markup : {"<b>x", "<script", "<i>", "<a href=x", "<b>标题"}) {
            EXPECT_EQ(page.find(markup), std::string::npos) << markup << " in\n" << page;
        }
        for (const char *text : {"&lt;b&gt;", "&amp;amp;", "&lt;script&gt;", "&quot;q&quot;", "&lt;a href=x&gt;"}) {
            EXPECT_NE(page.find(text), std::string::npos) << text << " not in\n" << page;
        }
    }
    // A dictionary name under which a section stands is text too.
    EXPECT_NE(PageSectionHtml("<i>词典</i>", "x").find("&lt;i&gt;词典"), std::string::npos);
}

TEST(EntryPage, KindFromTheIndexFile)
{
    // Only an exact extension counts: "hy" followed by digits is Chinese-English, while a bare
    // "hy" or "hyx" is plain. A trailing ".old" or a name without a dot also falls back to Plain.
    const std::vector<std::pair<const char *, PageKind>> cases{{"index.hy1", PageKind::ChineseEnglish},
                                                               {"index.hy12", PageKind::ChineseEnglish},
                                                               {"sub/index.zd", PageKind::Characters},
                                                               {"index.gs", PageKind::Poems},
                                                               {"index.sc", PageKind::Poems},
                                                               {"index.xhy", PageKind::Sayings},
                                                               {"index.hy", PageKind::Plain},
                                                               {"index.hyx", PageKind::Plain},
                                                               {"index.d", PageKind::Plain},
                                                               {"zd", PageKind::Plain},
                                                               {"", PageKind::Plain},
                                                               {"index.zd.old", PageKind::Plain}};
    for (const auto &[value, kind] : cases) {
        EXPECT_EQ(PageKindOf(value), kind) << value;
    }
}

TEST(EntryPage, LinksLookWordsUp)
{
    // Spaces and '&' are percent-encoded along with non-ASCII bytes.
    EXPECT_EQ(WordLink("头发 x&y"), "lexivo:%E5%A4%B4%E5%8F%91%20x%26y");
    const std::vector<std::pair<const char *, std::optional<std::string>>> cases{
        {"lexivo:%E5%A4%B4%E5%8F%91%20x%26y", "头发 x&y"},
        {"entry://apple", "apple"},
        {"ENTRY://apple%20pie/", "apple pie"},
        {"bword://中文", "中文"},
        {"lexivo:", std::nullopt},
        {"entry://", std::nullopt},
        {"http://example.com/x", std::nullopt},
        {"sound://a.mp3", std::nullopt},
        {"lexivo:%zz", "%zz"},
    };
    for (const auto &[href, word] : cases) {
        EXPECT_EQ(LinkedWord(href), word) << href;
    }
    // Sound links decode their escapes the same way.
    EXPECT_EQ(LinkedSound("lexivo-sound:%E5%A3%B0.mp3"), "声.mp3");
    EXPECT_EQ(LinkedSound("entry://x"), std::nullopt);
}

TEST(EntryPage, MdictHtmlWithoutScriptsAndWithOwnLinks)
{
    // Covers upper and lower case, both quote styles, unquoted attributes, a closing tag with a
    // space, and an unclosed script at the end.
    const std::string html = "<LINK href='s.css' rel=stylesheet><link rel=\"icon\" href=\"i.png\">"
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"a b.css\"/>"
                             "<div>a<SCRIPT type=x>alert('<b>')</script>b<script>open()</Script >"
                             "<a href=\"entry://apple pie\">1</a><a href='bword://中文'>2</a>"
                             "<a href=sound://ding.mp3>3</a><a href=\"http://x.org/\">4</a>"
                             "<img src=\"pic.png\"></div><script>unclosed";
    EXPECT_EQ(SafeMdictHtml(html), "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\"/>"
                                   "<link rel=\"stylesheet\" type=\"text/css\" href=\"a b.css\"/><div>ab<a "
                                   "href=\"lexivo:apple%20pie\">1</a><a href='lexivo:%E4%B8%AD%E6%96%87'>2</a>"
                                   "<a href=lexivo-sound:ding.mp3>3</a><a href=\"http://x.org/\">4</a>"
                                   "<img src=\"pic.png\"></div>");
}
