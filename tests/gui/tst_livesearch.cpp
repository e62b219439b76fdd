// SPDX-License-Identifier: MIT
// Looking up as the user types: the list following the search box after a pause ("即时查找"),
// never a message box and never the history per key; the mode selector in step with the option
// menu and the options dialog; a Latin query found as pinyin or in the explanations; the best
// hit shown at once ("自动显示"); no count left by a refused search; a result overtaken by newer
// text dropped.
#include "guifixture.h"
#include "optionsdialog.h"
#include "resultmodel.h"
#include "store/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

const std::vector<std::pair<std::string, std::string>> kReadings = {
    {"水", "shui3"}, {"水果", "shui3 guo3"}, {"先", "xian1"}, {"西", "xi1"}, {"安", "an1"}, {"西安", "xi1 an1"}};

/// Two ticked dictionaries of Chinese headwords with English explanations and a reading table.
void AddWords(WindowFixture &fixture)
{
    AddDictionary(fixture.Folder(), "d", "词语", true,
                  {{Gbk("水果"), Gbk("fruit")}, {Gbk("水"), Gbk("water; river")}, {Gbk("先"), Gbk("first")}});
    AddDictionary(fixture.Folder(), "e", "地名", true, {{Gbk("西安"), Gbk("Xi'an")}, {Gbk("ABC"), Gbk("letters")}});
    WriteReadingTable(fixture.Folder(), kReadings);
}

/// Types text into the search box as a user does: Latin letters as keys, Chinese characters as
/// an input method commits them.
void Type(const MainWindow &form, const QString &text)
{
    QLineEdit *edit = Controls(form).searchBox->lineEdit();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

/// Empties the search box as a user does (select all, delete).
void Erase(const MainWindow &form)
{
    QLineEdit *edit = Controls(form).searchBox->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
}

QComboBox *ModeBox(const MainWindow &form)
{
    return Child<QComboBox>(form, "ComboBox1");
}

QString Caption(const MainWindow &form)
{
    return Controls(form).resultModel->firstColumnCaption();
}

} // namespace

class LiveSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void listFollowsTypingWithoutBoxesOrHistory();
    void historyFromEnterAndFromAnEntryOpened();
    void offRestoresEnterOnly();
    void modeSelectorInStepWithMenuDialogAndKeys();
    void latinQueryFoundAsPinyinOrInExplanations();
    void bestHitShownAtOnce();
    void refusedSearchLeavesNoCount();
    void overtakenResultIsDropped();
    void indexesBuiltInTheBackgroundAfterStartUp();
};

void LiveSearchTest::listFollowsTypingWithoutBoxesOrHistory()
{
    WindowFixture fixture;
    AddWords(fixture);
    MainWindow &form = fixture.Open();
    QCOMPARE(fixture.Setting(QStringLiteral("即时查找")).toInt(), 1); // written with its default
    QCOMPARE(fixture.Setting(QStringLiteral("自动显示")).toInt(), 1);
    Type(form, QStringLiteral("水"));
    QTRY_COMPARE(fixture.RowCaptions(), (QStringList{"水果", "水"}));
    QCOMPARE(Caption(form), QStringLiteral("词条[2]"));
    QCOMPARE(PanelText(form, 4), QStringLiteral("检索完成。共找到2条"));
    QCOMPARE(Controls(form).searchBox->currentText(), QStringLiteral("水")); // the box is left as typed

    Type(form, QStringLiteral("果"));
    QTRY_COMPARE(fixture.RowCaptions(), (QStringList{"水果"}));
    QTRY_COMPARE(PanelText(form, 2), QStringLiteral("1/1")); // shown at once
    // No hit: the status bar says it, no box, and no place in the list that is gone.
    Type(form, QStringLiteral("汁"));
    QTRY_COMPARE(PanelText(form, 4), QStringLiteral("没有找到!"));
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(Caption(form), QStringLiteral("词条[0]"));
    QCOMPARE(PanelText(form, 2), QString());
    // An empty box empties the list, without "请输入查询词条!".
    Type(form, QStringLiteral("x"));
    Erase(form);
    QTRY_COMPARE(Caption(form), QStringLiteral("词条"));
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(PanelText(form, 4), QString());
    QVERIFY(fixture.Ui.Log.empty());
    QVERIFY(HistoryItems(form).isEmpty());
}

void LiveSearchTest::historyFromEnterAndFromAnEntryOpened()
{
    WindowFixture fixture;
    AddWords(fixture);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    Type(form, QStringLiteral("abc"));
    QTRY_COMPARE(fixture.RowCaptions(), (QStringList{"ABC"}));
    QVERIFY(HistoryItems(form).isEmpty()); // the best hit shown by the window opens nothing
    // Enter searches as always: upper-cased into the box and the history.
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key_Return);
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("ABC"));
    QCOMPARE(HistoryItems(form), QStringList{"ABC"});

    Erase(form);
    Type(form, QStringLiteral("水"));
    QTRY_COMPARE(RowCount(form), 2);
    QVERIFY(!HistoryItems(form).contains(QStringLiteral("水")));
    SelectRow(form, 1); // the user opens an entry of the live list
    QCOMPARE(HistoryItems(form), (QStringList{"水", "ABC"}));
    SelectRow(form, 0); // once per list
    QCOMPARE(HistoryItems(form), (QStringList{"水", "ABC"}));
    QVERIFY(fixture.Ui.Log.empty());
}

void LiveSearchTest::offRestoresEnterOnly()
{
    WindowFixture fixture;
    AddWords(fixture);
    fixture.SetSetting(QStringLiteral("即时查找"), 0);
    fixture.SetSetting(QStringLiteral("自动显示"), 0);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QVERIFY(!Child<QAction>(form, "Menu_Live")->isChecked());
    Type(form, QStringLiteral("shui"));
    QTest::qWait(kLivePause * 3);
    QCOMPARE(RowCount(form), 0);
    QVERIFY(!Child<QTimer>(form, "LiveTimer")->isActive());
    // Enter: no other way tried, the box of today.
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key_Return);
    QCOMPARE(fixture.Ui.Log.size(), size_t(1));
    QCOMPARE(fixture.Ui.Log.front().Text, QStringLiteral("没有找到!"));
    QCOMPARE(HistoryItems(form), QStringList{"SHUI"});
    QCOMPARE(SelectedRow(form), -1);

    // Turned on from the menu: stored, and typing searches again.
    Child<QAction>(form, "Menu_Live")->trigger();
    QCOMPARE(fixture.Setting(QStringLiteral("即时查找")).toInt(), 1);
    Erase(form);
    Type(form, QStringLiteral("水"));
    QTRY_COMPARE(RowCount(form), 2);
}

void LiveSearchTest::modeSelectorInStepWithMenuDialogAndKeys()
{
    WindowFixture fixture;
    AddWords(fixture);
    fixture.SetSetting(QStringLiteral("查找方式"), 2);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QComboBox *modes = ModeBox(form);
    QCOMPARE(modes->count(), 5);
    QCOMPARE(modes->currentText(), QStringLiteral("包含"));

    // The selector as the menu: the checks follow, the store does not.
    emit modes->activated(3);
    QVERIFY(controls.pinyinModeAction->isChecked());
    QVERIFY(!controls.includeModeAction->isChecked());
    QCOMPARE(fixture.Setting(QStringLiteral("查找方式")).toInt(), 2);
    // Keys and menu items move the selector.
    const struct
    {
        Qt::Key key;
        int index;
    } keys[] = {{Qt::Key_1, 0}, {Qt::Key_2, 1}, {Qt::Key_5, 4}, {Qt::Key_4, 3}, {Qt::Key_3, 2}};
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (const auto &k : keys) {
        QTest::keyClick(controls.searchBox->lineEdit(), k.key, Qt::ControlModifier);
        QCOMPARE(modes->currentIndex(), k.index);
    }
    // A new mode searches the text again at once.
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key_5, Qt::ControlModifier);
    Type(form, QStringLiteral("river"));
    QTRY_COMPARE(fixture.RowCaptions(), QStringList{"水"});
    QCOMPARE(PanelText(form, 4), QStringLiteral("检索完成。共找到1条"));
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(PanelText(form, 4), QStringLiteral("在释义中找到1条"));
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key_4, Qt::ControlModifier);
    QTRY_COMPARE(PanelText(form, 4), QString::fromUtf8(msg::kNotPinyin.data(), qsizetype(msg::kNotPinyin.size())));
    QCOMPARE(Caption(form), QStringLiteral("词条"));
    QCOMPARE(RowCount(form), 0);

    controls.exactModeAction->trigger();
    QCOMPARE(modes->currentIndex(), 1);
    // The options dialog's apply writes 查找方式 and moves the selector.
    const std::unique_ptr<OptionsDialog> dialog = MakeOptionsDialog(form);
    dialog->show();
    Child<QRadioButton>(*dialog, "Rb_FullText")->setChecked(true);
    Child<QCheckBox>(*dialog, "Cb_AutoShow")->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(*dialog, "BitBtn3"), Qt::LeftButton);
    QCOMPARE(modes->currentIndex(), 4);
    QCOMPARE(fixture.Setting(QStringLiteral("查找方式")).toInt(), 4);
    QCOMPARE(fixture.Setting(QStringLiteral("自动显示")).toInt(), 0);
    QVERIFY(!Child<QAction>(form, "Menu_AutoShow")->isChecked());
}

void LiveSearchTest::latinQueryFoundAsPinyinOrInExplanations()
{
    WindowFixture fixture;
    AddWords(fixture);
    MainWindow &form = fixture.Open();
    const struct
    {
        const char *typed;
        QStringList rows;
        const char *status;
    } cases[] = {
        {"shui3", {"水", "水果"}, "按拼音找到2条"},
        {"xian", {"先", "西安"}, "按拼音找到2条"},
        {"river", {"水"}, "在释义中找到1条"},
        {"abc", {"ABC"}, "检索完成。共找到1条"}, // a headword: found as typed
    };
    for (const auto &c : cases) {
        Erase(form);
        Type(form, QString::fromUtf8(c.typed));
        QTRY_COMPARE(fixture.RowCaptions(), c.rows);
        QCOMPARE(PanelText(form, 4), QString::fromUtf8(c.status));
    }
    // Enter goes the same ways, with the history of today.
    Erase(form);
    fixture.Search(QStringLiteral("river"));
    QCOMPARE(fixture.RowCaptions(), QStringList{"水"});
    QCOMPARE(PanelText(form, 4), QStringLiteral("在释义中找到1条"));
    QCOMPARE(HistoryItems(form), QStringList{"RIVER"});
    QVERIFY(fixture.Ui.Log.empty());
}

void LiveSearchTest::bestHitShownAtOnce()
{
    for (const bool autoShow : {true, false}) {
        WindowFixture fixture;
        AddWords(fixture);
        fixture.SetSetting(QStringLiteral("自动显示"), autoShow ? 1 : 0);
        MainWindow &form = fixture.Open();
        fixture.Search(QStringLiteral("水"));
        QCoreApplication::processEvents();
        QCOMPARE(SelectedRow(form), autoShow ? 0 : -1);
        QCOMPARE(Controls(form).display->toPlainText().startsWith(QStringLiteral("【水果】")), autoShow);
    }
}

void LiveSearchTest::refusedSearchLeavesNoCount()
{
    WindowFixture fixture;
    AddWords(fixture);
    fixture.SetSetting(QStringLiteral("查找方式"), 3);
    MainWindow &form = fixture.Open();
    fixture.Search(QStringLiteral("shui"));
    QCOMPARE(Caption(form), QStringLiteral("词条[2]"));
    fixture.Search(QStringLiteral("qqq")); // not pinyin: refused with its box
    QCOMPARE(fixture.Ui.Log.size(), size_t(1));
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(Caption(form), QStringLiteral("词条"));
    QCOMPARE(PanelText(form, 4), QString());
}

void LiveSearchTest::overtakenResultIsDropped()
{
    WindowFixture fixture;
    AddWords(fixture);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QStringList listed; // every list the view was given
    connect(controls.resultModel, &QAbstractItemModel::rowsInserted, this,
            [&] { listed << fixture.RowCaptions().join(QStringLiteral(",")); });
    controls.searchBox->setEditText(QStringLiteral("水"));
    // A key comes while the search for 水 goes through its first dictionary.
    QTimer::singleShot(0, controls.searchBox->lineEdit(), [&] { Type(form, QStringLiteral("果")); });
    form.searchLive();
    QTRY_COMPARE(fixture.RowCaptions(), QStringList{"水果"});
    QCOMPARE(listed, QStringList{"水果"}); // never the list of 水
    QCOMPARE(PanelText(form, 4), QStringLiteral("检索完成。共找到1条"));
}

void LiveSearchTest::indexesBuiltInTheBackgroundAfterStartUp()
{
    MainWindow::setBackgroundIndexDelay(0);
    {
        WindowFixture fixture;
        AddWords(fixture);
        MainWindow &form = fixture.Open();
        form.show();
        // Without a search: each dictionary gets its headword and full-text index.
        QTRY_COMPARE(form.backgroundIndexer().Finished(), 4);
        QTRY_VERIFY(!form.backgroundIndexer().Running());
        const QStringList files = QDir(fixture.CachePath()).entryList(QDir::Files);
        QCOMPARE(files.filter(QStringLiteral("headwords-")).filter(QStringLiteral(".idx")).size(), 2);
        QCOMPARE(files.filter(QStringLiteral("fulltext-")).size(), 2);
        QVERIFY(files.filter(QStringLiteral(".tmp")).isEmpty());
        // And the searches find through them.
        Type(form, QStringLiteral("shui"));
        QTRY_COMPARE(fixture.RowCaptions(), (QStringList{"水", "水果"}));
    }
    {
        // Closed while building: the window goes at once, nothing half made is left.
        WindowFixture fixture;
        std::vector<Entry> entries;
        for (int i = 0; i < 40000; ++i) {
            entries.push_back({Gbk("水") + std::to_string(i), "water number " + std::to_string(i)});
        }
        AddDictionary(fixture.Folder(), "big", "大", true, entries);
        MainWindow &form = fixture.Open();
        form.show();
        QTRY_VERIFY(form.backgroundIndexer().Running());
        form.close();
        QVERIFY(!form.backgroundIndexer().Running());
        QVERIFY(QDir(fixture.CachePath()).entryList(QDir::Files).filter(QStringLiteral(".tmp")).isEmpty());
    }
    MainWindow::setBackgroundIndexDelay(1000);
}

QTEST_MAIN(LiveSearchTest)
#include "tst_livesearch.moc"
