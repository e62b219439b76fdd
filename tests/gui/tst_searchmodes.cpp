// SPDX-License-Identifier: MIT
// The main window's ways to search beyond the three headword modes: "简繁通查" (traditional and
// simplified found as one) with its settings value and menu item, the "拼音" mode over a reading
// table, and the "全文" mode with its hits in the shelf's order and the matched words highlighted
// in the display.
#include "gbqt.h"
#include "guifixture.h"
#include "resultmodel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest/QTest>
#include <array>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// The rows of the result list as "slot:headword".
QStringList SlotRows(const MainWindow &form)
{
    // Each row reads as the number in its hit's Slot field, then a colon, then the row's caption.
    // In these tests the first dictionary added shows as 0 and the second as 1, as the expected
    // rows show.
    const Controls controls(form);
    QStringList rows;
    for (int row = 0; row < RowCount(form); ++row) {
        rows << QString::number(controls.resultModel->hit(row)->Slot) + QStringLiteral(":") + RowCaption(form, row);
    }
    return rows;
}

/// The display's highlighted ranges as "start-end:text".
QStringList Highlights(const MainWindow &form)
{
    QStringList marks;
    // The extra selections are the display's highlights. Their start and end are positions in the
    // display's plain text, and the end is one past the last marked character.
    for (const QTextEdit::ExtraSelection &mark : Controls(form).display->extraSelections()) {
        marks << QStringLiteral("%1-%2:%3")
                     .arg(mark.cursor.selectionStart())
                     .arg(mark.cursor.selectionEnd())
                     .arg(mark.cursor.selectedText());
    }
    return marks;
}

/// The words pinyin tests need, as the data build writes them.
std::vector<std::pair<std::string, std::string>> Readings()
{
    // A tab separates the readings of one character that has several, such as 谁. A blank separates
    // the syllables of a word. 人 is in the table but in no dictionary. 西, 安 and 先 make "xi1an1"
    // and "xian1" tell apart.
    return {
        {"水", "shui3"},          {"谁", "shei2\tshui2"}, {"睡", "shui4"},         {"水果", "shui3 guo3"},
        {"中", "zhong1\tzhong4"}, {"国", "guo2"},         {"中国", "zhong1 guo2"}, {"人", "ren2"},
        {"绿", "lv4\tlu4"},       {"西", "xi1"},          {"安", "an1"},           {"先", "xian1"},
    };
}

} // namespace

class SearchModesTest : public QObject
{
    Q_OBJECT

private slots:
    void foldSettingAndMenuItem_data();
    void foldSettingAndMenuItem();
    void modeItemsIncludePinyinAndFullText();
    void foldedSearch_data();
    void foldedSearch();
    void pinyinSearch_data();
    void pinyinSearch();
    void pinyinRefusals_data();
    void pinyinRefusals();
    void fullTextSearchInShelfOrder_data();
    void fullTextSearchInShelfOrder();
    void fullTextHighlights_data();
    void fullTextHighlights();
    void derivedIndexesStayInTheCacheFolder();
};

// ---- "简繁通查" ------------------------------------------------------------------------------------

void SearchModesTest::foldSettingAndMenuItem_data()
{
    // An invalid value makes the test write nothing, so the window opens on a store without this
    // setting.
    QTest::addColumn<QVariant>("stored"); // invalid: missing
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("storedAfter");
    QTest::newRow("fresh store: written as 1, on") << QVariant() << true << 1;
    QTest::newRow("stored 0: off") << QVariant(0) << false << 0;
    QTest::newRow("stored 1: on") << QVariant(1) << true << 1;
    // Any nonzero number reads as on and is left as stored. Only the first toggle replaces it, so
    // 7 becomes 0 and then 1, never 7 again.
    QTest::newRow("any other number: on") << QVariant(7) << true << 7;
}

void SearchModesTest::foldSettingAndMenuItem()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, on);
    QFETCH(int, storedAfter);
    WindowFixture fixture;
    if (stored.isValid()) {
        fixture.SetSetting(QStringLiteral("简繁通查"), stored);
    }
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    // Opening writes the setting only when it is missing. A stored value, even 7, stays as it was.
    QCOMPARE(fixture.Setting(QStringLiteral("简繁通查")).toInt(), storedAfter);
    QCOMPARE(Services(form).foldsCharacters(), on);
    QVERIFY(controls.foldAction->isCheckable());
    QCOMPARE(controls.foldAction->isChecked(), on);
    QCOMPARE(controls.foldAction->text(), QStringLiteral("简繁通查(&Traditional = Simplified)"));

    // The menu item turns it over and stores it at once.
    controls.foldAction->trigger();
    // One trigger flips the service and the check mark together and writes 0 or 1 straight away,
    // with no later save step.
    QCOMPARE(Services(form).foldsCharacters(), !on);
    QCOMPARE(controls.foldAction->isChecked(), !on);
    QCOMPARE(fixture.Setting(QStringLiteral("简繁通查")).toInt(), on ? 0 : 1);
    controls.foldAction->trigger();
    QCOMPARE(Services(form).foldsCharacters(), on);
    QCOMPARE(fixture.Setting(QStringLiteral("简繁通查")).toInt(), on ? 1 : 0);
    // No message came up while opening or toggling.
    QVERIFY(fixture.Ui.Log.empty());
}

void SearchModesTest::modeItemsIncludePinyinAndFullText()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QCOMPARE(controls.pinyinModeAction->text(), QStringLiteral("拼音(&Pinyin)"));
    QCOMPARE(controls.fullTextModeAction->text(), QStringLiteral("全文(&Full Text)"));

    // The array order matches the mode values 0 to 4, so an item's index is the value passed to
    // SearchModeFromValue.
    const std::array<QAction *, 5> items{controls.normalModeAction, controls.exactModeAction,
                                         controls.includeModeAction, controls.pinyinModeAction,
                                         controls.fullTextModeAction};
    // The sequence moves into and out of pinyin and full text from several modes. After every
    // trigger exactly one item is checked.
    for (int chosen : {3, 4, 0, 4, 2, 3}) {
        items[static_cast<size_t>(chosen)]->trigger();
        QCOMPARE(Services(form).searchMode(), SearchModeFromValue(chosen));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(items[static_cast<size_t>(i)]->isChecked(), i == chosen);
        }
    }
    // toInt on a missing value also gives 0, so this check covers both an unwritten setting and
    // one written as 0.
    QCOMPARE(fixture.Setting(QStringLiteral("查找方式")).toInt(), 0); // the menu's mode is not stored

    // Stored modes 3 and 4 are read as those modes.
    for (int stored : {3, 4}) {
        // Each stored value gets its own fixture, so the first window's settings do not carry into
        // the second.
        WindowFixture other;
        other.SetSetting(QStringLiteral("查找方式"), stored);
        MainWindow &window = other.Open();
        QCOMPARE(Services(window).searchMode(), SearchModeFromValue(stored));
        QVERIFY(Controls(window).pinyinModeAction->isChecked() == (stored == 3));
        QVERIFY(Controls(window).fullTextModeAction->isChecked() == (stored == 4));
        QVERIFY(!Controls(window).normalModeAction->isChecked());
    }
}

void SearchModesTest::foldedSearch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fold");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    // The dictionary holds 汉字 and 汉字学 in simplified form only. The traditional query 漢字 therefore
    // finds both only when folding is on, and finds nothing without it.
    QTest::newRow("normal, folded") << 0 << true << "漢字" << QStringList{"汉字", "汉字学"};
    QTest::newRow("normal, not folded") << 0 << false << "漢字" << QStringList{};
    QTest::newRow("exact, folded") << 1 << true << "漢字" << QStringList{"汉字"};
    QTest::newRow("exact, folded, simplified query finds traditional headword")
        << 1 << true << "头发" << QStringList{"頭髮"};
    QTest::newRow("exact, not folded, simplified query") << 1 << false << "头发" << QStringList{};
    // 學's explanation "4字" contains 字, yet 學 is not listed. Include mode matches headwords only.
    QTest::newRow("include, folded") << 2 << true << "字" << QStringList{"汉字", "汉字学"};
    // With folding, 學 also matches the 学 inside 汉字学. The hits keep the dictionary's entry order.
    QTest::newRow("include, folded, traditional query") << 2 << true << "學" << QStringList{"汉字学", "學"};
    QTest::newRow("include, not folded, traditional query") << 2 << false << "學" << QStringList{"學"};
}

void SearchModesTest::foldedSearch()
{
    QFETCH(int, mode);
    QFETCH(bool, fold);
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    WindowFixture fixture;
    // 水 matches none of the queries. It is there so a mode that lists too much would show it.
    AddDictionary(fixture.Folder(), "d", "词典", true,
                  {{Gbk("汉字"), "1"}, {Gbk("汉字学"), "2"}, {Gbk("頭髮"), "3"}, {Gbk("學"), "4字"}, {Gbk("水"), "5"}});
    fixture.SetSetting(QStringLiteral("查找方式"), mode);
    fixture.SetSetting(QStringLiteral("简繁通查"), fold ? 1 : 0);
    MainWindow &form = fixture.Open();

    fixture.Search(query);

    QCOMPARE(fixture.RowCaptions(), rows);
    QCOMPARE(fixture.Ui.Messages(), rows.isEmpty() ? QStringList{"没有找到!"} : QStringList{});
    if (!rows.isEmpty()) {
        // The display shows the entry as stored.
        SelectRow(form, 0);
        // The display shows the stored headword, not the query. For example, the query 头发 shows
        // 【頭髮】.
        QVERIFY(Controls(form).display->toPlainText().startsWith("【" + rows.first() + "】"));
    }
}

// ---- 拼音 ------------------------------------------------------------------------------------------

void SearchModesTest::pinyinSearch_data()
{
    // Two dictionaries: whole-reading hits in slot then entry order, then the hits whose reading
    // only begins with the query.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    // shui3 first lists the whole-reading hits: 水 from slot 0, then 水 from slot 1. 谁 reads shui2
    // and is left out. After them comes 水果, whose reading "shui3 guo3" only begins with the query.
    const QStringList shui3{"0:水", "1:水", "0:水果"};
    QTest::newRow("tone number") << "shui3" << shui3;
    QTest::newRow("tone mark") << "shuǐ" << shui3;
    QTest::newRow("capitals") << "SHUI3" << shui3;
    // Without a tone every tone matches. 睡 comes before 水 in slot 0 because it was added first. 谁
    // matches through its second reading, shui2, and 水果 still comes last as a prefix hit.
    QTest::newRow("no tone: every tone") << "shui" << QStringList{"0:睡", "0:水", "1:水", "1:谁", "0:水果"};
    QTest::newRow("other tone") << "shui4" << QStringList{"0:睡"};
    QTest::newRow("two syllables run together") << "zhongguo" << QStringList{"1:中国"};
    QTest::newRow("two syllables with a blank") << "zhong guo" << QStringList{"1:中国"};
    QTest::newRow("tone marks on two syllables") << "Zhōngguó" << QStringList{"1:中国"};
    QTest::newRow("v for ü") << "lv4" << QStringList{"1:绿"};
    QTest::newRow("u: for ü") << "lu:4" << QStringList{"1:绿"};
    QTest::newRow("ü") << "lü4" << QStringList{"1:绿"};
    // 西安 has no row of its own in the table, so its hit comes from the readings of 西 and 安. 先
    // reads xian1 and is not listed, so the tone numbers fix where the syllables split.
    QTest::newRow("xi1an1 is not xian1") << "xi1an1" << QStringList{"1:西安"};
    // A Chinese query is searched as in normal mode. Its order groups 0:水 with 0:水果 before slot 1,
    // unlike the pinyin order.
    QTest::newRow("Chinese query: as in normal mode") << "水" << QStringList{"0:水", "0:水果", "1:水"};
    // 人 has a reading but no dictionary holds it. The result is an empty list and the not-found
    // message.
    QTest::newRow("pinyin with no headword") << "ren2" << QStringList{};
}

void SearchModesTest::pinyinSearch()
{
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    WindowFixture fixture;
    // The reading table is written into the program folder next to the dictionaries.
    WriteReadingTable(fixture.Folder(), Readings());
    AddDictionary(fixture.Folder(), "d0", "甲", true,
                  {{Gbk("睡"), "sleep"}, {Gbk("水"), "water"}, {Gbk("水果"), "fruit"}});
    AddDictionary(fixture.Folder(), "d1", "乙", true,
                  {{Gbk("水"), "w"},
                   {Gbk("谁"), "who"},
                   {Gbk("中国"), "China"},
                   {Gbk("绿"), "green"},
                   {Gbk("西安"), "Xi'an"},
                   {Gbk("先"), "first"}});
    // Stored value 3 makes the window open in pinyin mode, with no menu step.
    fixture.SetSetting(QStringLiteral("查找方式"), 3);
    MainWindow &form = fixture.Open();
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(3));

    fixture.Search(query);

    QCOMPARE(SlotRows(form), rows);
    QCOMPARE(fixture.Ui.Messages(), rows.isEmpty() ? QStringList{"没有找到!"} : QStringList{});
    // Panel 4 reports the count of hits in the same text whatever the count.
    QCOMPARE(PanelText(form, 4), "检索完成。共找到" + QString::number(rows.size()) + "条");
}

void SearchModesTest::pinyinRefusals_data()
{
    QTest::addColumn<QString>("table"); // "good", "missing", "damaged"
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");
    QTest::newRow("a Latin query that is no pinyin") << "good"
                                                     << "hello"
                                                     << "这不是拼音：请输入拼音音节，如 shui3、shuǐ、shui 或 zhongguo";
    QTest::newRow("no reading table") << "missing"
                                      << "shui3"
                                      << "没有拼音读音表(readings.tbl)，不能按拼音查找";
    QTest::newRow("damaged reading table") << "damaged"
                                           << "shui3"
                                           << "拼音读音表(readings.tbl)已损坏，不能按拼音查找";
}

void SearchModesTest::pinyinRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, query);
    QFETCH(QString, message);
    WindowFixture fixture;
    if (table == "good") {
        WriteReadingTable(fixture.Folder(), Readings());
    } else if (table == "damaged") {
        // The file is written with bytes that do not make a valid table, so the pinyin search must
        // report it as damaged.
        WriteFileBytes(fixture.Path("readings.tbl"), "LEXIVO-READINGS 1 9 0\nnothing");
    }
    // "HELLO" is stored as plain Latin text, so normal mode can find it while pinyin mode does
    // not.
    AddDictionary(fixture.Folder(), "d0", "甲", true, {{Gbk("水"), "water"}, {"HELLO", "hi"}});
    fixture.SetSetting(QStringLiteral("查找方式"), 3);
    MainWindow &form = fixture.Open();
    fixture.Search("HELLO"); // fills the list, so what a refusal leaves can be seen
    QCOMPARE(RowCount(form), 0);
    // Opening without a table, or the first pinyin search, may already have left messages.
    // Clearing them makes the later check see only the refusal.
    fixture.Ui.ClearLog();
    Controls(form).normalModeAction->trigger();
    fixture.Search("HELLO");
    // The list now holds the HELLO row, so a refusal that did not clear the list would leave it
    // showing.
    QCOMPARE(RowCount(form), 1);
    Controls(form).pinyinModeAction->trigger();
    fixture.Ui.ClearLog();
    // The history size is taken after the normal search. A refused query must add no entry.
    const size_t historyBefore = form.history().Items().size();

    fixture.Search(query);

    QCOMPARE(fixture.Ui.Messages(), QStringList{message});
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(form.history().Items().size(), historyBefore); // nothing was searched
    // The other modes still search.
    Controls(form).normalModeAction->trigger();
    fixture.Ui.ClearLog();
    // Switching back to normal mode is enough for searching to work again, even without a reading
    // table.
    fixture.Search("水");
    QCOMPARE(fixture.RowCaptions(), QStringList{"水"});
    QVERIFY(fixture.Ui.Messages().isEmpty());
}

// ---- 全文 ------------------------------------------------------------------------------------------

void SearchModesTest::fullTextSearchInShelfOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    // A sense that is the query first, then a sense beginning with it, then the rest; shorter
    // headwords first within a group, then slot and entry order.
    QTest::newRow("a word, ranked across slots") << "water" << QStringList{"1:水", "0:水流", "0:汽水", "1:饮用水"};
    QTest::newRow("any letter case") << "WATER" << QStringList{"1:水", "0:水流", "0:汽水", "1:饮用水"};
    // A word stem does not match, because only whole words count.
    QTest::newRow("whole words only") << "wate" << QStringList{};
    QTest::newRow("every word must be present") << "drinking water" << QStringList{"1:饮用水"};
    // Quotes ask for the words in that order. No explanation has "water drinking".
    QTest::newRow("a phrase") << "\"water drinking\"" << QStringList{};
    // 水调歌头's explanation begins with 明月, so it ranks ahead of 静夜思 from slot 0, where 明月 comes
    // later.
    QTest::newRow("Chinese characters: an explanation beginning with them first")
        << "明月" << QStringList{"1:水调歌头", "0:静夜思"};
    QTest::newRow("one Chinese character") << "霜" << QStringList{"0:静夜思"};
}

void SearchModesTest::fullTextSearchInShelfOrder()
{
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    WindowFixture fixture;
    // The matching entries are split over two dictionaries so the ranking has to interleave slots
    // rather than list one dictionary after the other.
    AddDictionary(fixture.Folder(), "d0", "甲", true,
                  {{Gbk("汽水"), "soda water"},
                   {Gbk("瀑布"), "waterfall"},
                   {Gbk("水流"), "1. water current\r\n2. flow"},
                   {Gbk("静夜思"), Gbk("床前明月光，疑是地上霜。")}});
    AddDictionary(
        fixture.Folder(), "d1", "乙", true,
        {{Gbk("饮用水"), "drinking water"}, {Gbk("水"), "1. Water\r\n2. river"}, {Gbk("水调歌头"), Gbk("明月几时有")}});
    fixture.SetSetting(QStringLiteral("查找方式"), 4);
    MainWindow &form = fixture.Open();

    fixture.Search(query);

    QCOMPARE(SlotRows(form), rows);
    QCOMPARE(fixture.Ui.Messages(), rows.isEmpty() ? QStringList{"没有找到!"} : QStringList{});
    QCOMPARE(PanelText(form, 4), "检索完成。共找到" + QString::number(rows.size()) + "条");
    // The first column's heading carries the same count as the panel.
    QCOMPARE(Controls(form).resultModel->firstColumnCaption(), "词条[" + QString::number(rows.size()) + "]");
}

void SearchModesTest::fullTextHighlights_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("marks");
    // "【水】\n" takes positions 0..3; line ends count one position each.
    QTest::newRow("each occurrence, any case, across lines")
        << 4 << "water" << 0 << "【水】\n1. water\n2. Water supply\n"
        << QStringList{"7-12:water", "16-21:Water"};
    QTest::newRow("several words") << 4 << "water supply" << 0 << "【水】\n1. water\n2. Water supply\n"
                                   << QStringList{"7-12:water", "16-21:Water", "22-28:supply"};
    // After "【月】\n" (0 to 3), 床 is 4 and 前 is 5. 明月 spans 6 to 8, then 光 is 8 and the comma 9, so
    // the second 明月 spans 10 to 12.
    QTest::newRow("Chinese characters") << 4 << "明月" << 0 << "【月】\n床前明月光，明月\n"
                                        << QStringList{"6-8:明月", "10-12:明月"};
    // Include mode finds 水 in row 0 but draws no highlights.
    QTest::newRow("no highlight outside full text") << 2 << "水" << 0 << "【水】\n1. water\n2. Water supply\n"
                                                    << QStringList{};
}

void SearchModesTest::fullTextHighlights()
{
    QFETCH(int, mode);
    QFETCH(QString, query);
    QFETCH(int, row);
    QFETCH(QString, shown);
    QFETCH(QStringList, marks);
    WindowFixture fixture;
    std::vector<Entry> entries{{Gbk("水"), "1. water\r\n2. Water supply"}, {Gbk("月"), Gbk("床前明月光，明月")}};
    // For the 明月 row the two entries swap places, so 月 comes first in the dictionary.
    if (query == "明月") {
        std::swap(entries[0], entries[1]);
    }
    AddDictionary(fixture.Folder(), "d0", "甲", true, entries);
    fixture.SetSetting(QStringLiteral("查找方式"), mode);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The window gets a small fixed size, so the text can run past the visible part of the
    // display.
    form.resize(400, 200);
    fixture.Search(query);
    QVERIFY(RowCount(form) > row);

    SelectRow(form, row);

    QCOMPARE(controls.display->toPlainText(), shown);
    QCOMPARE(Highlights(form), marks);
    // The first match is where the cursor stands (scrolled into view), nothing selected.
    const QTextCursor cursor = controls.display->textCursor();
    QVERIFY(!cursor.hasSelection());
    // The expected position is the start of the first mark, parsed from text such as "7-12:water",
    // which gives 7. With no marks it is 0.
    QCOMPARE(cursor.position(), marks.isEmpty() ? 0 : marks.first().section('-', 0, 0).toInt());

    // A query typed after the list was made does not change what the list's entries highlight,
    // and a browse lists entries without highlights.
    controls.searchBox->setEditText(QStringLiteral("river"));
    // Selecting -1 clears the selection, so selecting the row again redraws the display.
    SelectRow(form, -1);
    SelectRow(form, row);
    QCOMPARE(Highlights(form), marks);
    // After a browse the list holds entries that were not found by a query, so no highlights are
    // drawn.
    form.browse(0);
    SelectRow(form, 0);
    QVERIFY(Highlights(form).isEmpty());
}

void SearchModesTest::derivedIndexesStayInTheCacheFolder()
{
    WindowFixture fixture;
    WriteReadingTable(fixture.Folder(), Readings());
    AddDictionary(fixture.Folder(), "d0", "甲", true, {{Gbk("水"), "water"}});
    // Files and folders are listed before opening, so anything the searches add to the program
    // folder shows up in the difference.
    const QStringList before = QDir(fixture.Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const std::array<std::pair<QAction *, QString>, 3> searches{{{controls.pinyinModeAction, "shui"},
                                                                 {controls.fullTextModeAction, "water"},
                                                                 {controls.normalModeAction, "水"}}};
    // Each mode searches once. For pinyin and full text this is the first use of their derived
    // indexes.
    for (const auto &[mode, query] : searches) {
        mode->trigger();
        fixture.Search(query);
        QCOMPARE(fixture.RowCaptions(), QStringList{"水"});
    }
    // The program folder gains only the history; the indexes went to the cache folder.
    QStringList after = QDir(fixture.Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // history.txt is the one new file allowed in the program folder.
    after.removeAll(QStringLiteral("history.txt"));
    QCOMPARE(after, before);
    // The derived indexes must have left something in the cache folder.
    QVERIFY(!QDir(fixture.CachePath()).isEmpty());
}

QTEST_MAIN(SearchModesTest)
#include "tst_searchmodes.moc"
