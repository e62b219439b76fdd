// SPDX-License-Identifier: MIT
// The main window: start-up and its order, settings, search in the three modes, the result list,
// the display and the status bar, "查选", the history through the window, and shutdown.
#include "apperror.h"
#include "gbqt.h"
#include "guifixture.h"
#include "helpwindow.h"
#include "importprogressdialog.h"
#include "optionsdialog.h"
#include "readingtools.h"
#include "readingwindow.h"
#include "resultmodel.h"
#include "store/userlists.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>
#include <cstdio>
#include <filesystem>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// The option menu's items after its last separator: one per dictionary.
QStringList SlotItemCaptions(const MainWindow &form)
{
    QStringList captions;
    const QList<QAction *> items = Controls(form).optionMenu->actions();
    // Stays -1 when the menu has no separator, so the loop below then collects every item of the
    // menu as a dictionary caption.
    int last = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isSeparator()) {
            last = i;
        }
    }
    // Only items after the final separator count: with [Normal, Exact, separator, &1.a, &2.b],
    // last is 2 and the captions returned are &1.a and &2.b.
    for (int i = last + 1; i < items.size(); ++i) {
        captions << items[i]->text();
    }
    return captions;
}

/// Selects text of the display from position from, count characters.
void SelectInMemo(const MainWindow &form, int from, int count)
{
    QTextEdit *display = Controls(form).display;
    QTextCursor cursor = display->textCursor();
    // Positions are character offsets into the display's document: the anchor goes to from and the
    // cursor moves count characters on, so selectedText later covers exactly that span.
    cursor.setPosition(from);
    cursor.setPosition(from + count, QTextCursor::KeepAnchor);
    // textCursor hands back a copy, so the selection only reaches the display once the cursor is
    // set back on it.
    display->setTextCursor(cursor);
}

// Splits raw file bytes through the shared SplitLines helper, so history.txt can be compared item
// by item rather than byte by byte.
QStringList Lines(const QByteArray &bytes)
{
    QStringList lines;
    for (const std::string &line : SplitLines(bytes.toStdString())) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

} // namespace

// Each test slot builds a WindowFixture of its own before opening a window. QtTest feeds the rows
// of a slot ending in _data to the slot of the same name without that suffix.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void freshStartCreatesSettingsWithDefaults();
    void startUpReadsSettingsAfterWritingPathAndVersion_data();
    void startUpReadsSettingsAfterWritingPathAndVersion();
    void unwritableSettingsEndStartUp();
    void storedSettingsAreUsedUnchecked();
    void catalogueGivesMenuItemsAndStatus();
    void unreadableHistoryIsReportedAndStartUpGoesOn();

    void searchModes_data();
    void searchModes();
    void searchOrderAndRefusals_data();
    void searchOrderAndRefusals();
    void searchKeepsFirst5000Hits();
    void enterWithAnyModifierSearches_data();
    void enterWithAnyModifierSearches();
    void modeItemsAreExclusiveAndNotStored();
    void tickToggleRewritesCatalogueAndMode();
    void handlerErrorIsShownAndProgramGoesOn();

    void choosingRowShowsEntry_data();
    void choosingRowShowsEntry();
    void rowPicturesFollowSelection();
    void lookupSelectedText_data();
    void lookupSelectedText();
    void lookupButtonFollowsSelection();

    void historyThroughTheWindow_data();
    void historyThroughTheWindow();
    void historyLoadKeepsCapacityLines();

    void secondSearchAndCloseDuringSearch();
    void dictionaryCutAndReplacedByAnotherProgram();
    void closeWritesOnlyFont();

    void panelsSpeakTheirText_data();
    void panelsSpeakTheirText();
    void windowsSpeakAsWindows_data();
    void windowsSpeakAsWindows();
    void listColumnsFollowWidth_data();
    void listColumnsFollowWidth();
    void layoutKeptBetweenRuns();
};

// ---- Start-up ----------------------------------------------------------------------------------

void MainWindowTest::freshStartCreatesSettingsWithDefaults()
{
    // Nothing is set before opening, so each stored value read below is one the window wrote
    // itself.
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    QCOMPARE(form.windowTitle(), QStringLiteral("Lexivo  V2.2.2(build:72)"));
    // versionNumber is static, and the same number is expected under 版本 in the store further down.
    QCOMPARE(MainWindow::versionNumber(), 131074u);
    // The shelf's program folder is compared as an absolute path that ends in a slash.
    QCOMPARE(QString::fromStdString(form.shelf().ProgramFolder()), QDir(fixture.Folder()).absolutePath() + "/");

    // 执行文件 holds the running binary's own path, which here is the test executable.
    QCOMPARE(fixture.Setting("执行文件").toString(), QCoreApplication::applicationFilePath());
    QCOMPARE(fixture.Setting("版本").toInt(), 131074);
    QCOMPARE(fixture.Setting("查找方式").toInt(), 0);
    QCOMPARE(fixture.Setting("显示方式").toInt(), 0);
    // isValid tells a written empty string from a missing key: 字体名 must be present in the store
    // yet empty.
    QVERIFY(fixture.Setting("字体名").isValid());
    QCOMPARE(fixture.Setting("字体名").toString(), QString());
    QCOMPARE(fixture.Setting("字体大小").toInt(), 9);
    QCOMPARE(fixture.Setting("历史词条数").toInt(), 10);

    // Stored value 0 maps to the normal mode, which the checked normalModeAction below also shows.
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(0));
    QCOMPARE(form.history().Capacity(), 10);
    // An empty stored font name leaves the display on 宋体 at the stored size of 9.
    QCOMPARE(controls.display->font().family(), QStringLiteral("宋体"));
    QCOMPARE(controls.display->font().pointSize(), 9);
    // history.txt exists after start-up although there was nothing to load.
    QVERIFY(QFile::exists(fixture.Path("history.txt")));
    // Panel 0 counts the available and the chosen dictionaries; every other panel starts empty.
    QCOMPARE(PanelText(form, 0), QStringLiteral("0本词典可用/选择了0本词典"));
    for (int panel = 1; panel < kStatusPanels; ++panel) {
        QCOMPARE(PanelText(form, panel), QString());
    }
    QVERIFY(SlotItemCaptions(form).isEmpty());
    QVERIFY(controls.normalModeAction->isChecked());
    QVERIFY(!controls.exactModeAction->isChecked() && !controls.includeModeAction->isChecked());
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(controls.resultModel->firstColumnCaption(), QStringLiteral("词条"));
    // The look-up button starts enabled; it only follows the selection once updateLookUpButton
    // runs (see lookupButtonFollowsSelection).
    QVERIFY(controls.lookUpButton->isEnabled());
    QVERIFY(fixture.Ui.Log.empty());

    // Controls keep their names, and the status panels are real labels with names.
    for (const char *name : {"Edit1", "BitBtn1", "SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                             "ListView1", "Memo1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6",
                             "SpeedButton5", "StatusBar1", "Panel2", "Panel3", "Panel4", "Splitter1"}) {
        // Controls are found by object name, so renaming any widget or action listed here breaks
        // these checks.
        QVERIFY2(form.findChild<QWidget *>(QString::fromLatin1(name)) != nullptr, name);
    }
    for (const char *name :
         {"N10", "N11", "N27", "N13", "N16", "Menu_Normal", "Menu_Exact", "Menu_Include", "N14", "N15", "N33", "N31"}) {
        QVERIFY2(form.findChild<QAction *>(QString::fromLatin1(name)) != nullptr, name);
    }
    for (int panel = 0; panel < kStatusPanels; ++panel) {
        const QByteArray name = "StatusPanel" + QByteArray::number(panel);
        // Each status panel label must carry an accessible name even before it shows any text.
        QVERIFY2(!Child<QLabel>(form, name.constData())->accessibleName().isEmpty(), name.constData());
    }
    QVERIFY(!controls.onTopButton->icon().isNull() && !controls.findButton->icon().isNull());

    // No dictionary at all: nothing to search.
    fixture.Search("a");
    // With no dictionary at all, the search is refused with a box before panel 4 is written.
    QCOMPARE(fixture.Ui.Messages(), QStringList{"请选择一个词典"});
    QCOMPARE(PanelText(form, 4), QString());
}

void MainWindowTest::startUpReadsSettingsAfterWritingPathAndVersion_data()
{
    // Each row puts a non-numeric string under one of the numeric settings.
    QTest::addColumn<QString>("value");
    QTest::newRow("search mode") << "查找方式";
    QTest::newRow("display mode") << "显示方式";
    QTest::newRow("font size") << "字体大小";
    QTest::newRow("history capacity") << "历史词条数";
}

void MainWindowTest::startUpReadsSettingsAfterWritingPathAndVersion()
{
    QFETCH(QString, value);
    WindowFixture fixture;
    // "abc" under a numeric key makes start-up throw when that key is read.
    fixture.SetSetting(value, "abc");
    // A stale path is stored, so the test can see whether start-up replaced it before failing.
    fixture.SetSetting("执行文件", "/elsewhere/lexivo");

    try {
        fixture.Open();
        QFAIL("start-up went on over a value that is no number");
    } catch (const AppError &error) {
        // The AppError message names the key that held the bad value.
        QCOMPARE(error.Message, QStringLiteral("Invalid data type for '") + value + "'");
    }
    // The path and the version were written before any value was read, and the history (loaded
    // after the settings) was not reached.
    QCOMPARE(fixture.Setting("执行文件").toString(), QCoreApplication::applicationFilePath());
    QCOMPARE(fixture.Setting("版本").toInt(), 131074);
    QVERIFY(!QFile::exists(fixture.Path("history.txt")));
}

void MainWindowTest::unwritableSettingsEndStartUp()
{
    WindowFixture fixture;
    // A plain file named blocker stands where the settings folder would be, so QSettings cannot
    // write blocker/Qmtl.conf.
    WriteFileBytes(fixture.Path("blocker"), "x");
    const QString path = fixture.Path("blocker/Qmtl.conf"); // its folder is a file
    ScriptedUiServices ui;
    try {
        // Built directly rather than through the fixture, so the settings factory can be swapped;
        // the window takes the folder, the factory and the scripted UI services.
        MainWindow window(
            fixture.Folder(), [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); }, &ui);
        QFAIL("start-up went on without a settings store");
    } catch (const AppError &error) {
        // 执行文件 is the first value start-up writes, so its failed write ends construction.
        QCOMPARE(error.Message, QStringLiteral("Failed to set data for '执行文件'"));
    }
}

void MainWindowTest::storedSettingsAreUsedUnchecked()
{
    WindowFixture fixture;
    // 7 lies beyond the three mode menu items, yet it is taken as it stands.
    fixture.SetSetting("查找方式", 7);
    // A history capacity of 0 is accepted in the same way.
    fixture.SetSetting("历史词条数", 0);
    fixture.SetSetting("字体名", "DejaVu Serif");
    fixture.SetSetting("字体大小", 14);
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    // The mode compared is SearchModeFromValue(7) itself and not a clamped one, and no mode item
    // ends up checked.
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(7));
    QCOMPARE(form.history().Capacity(), 0);
    QVERIFY(!controls.normalModeAction->isChecked() && !controls.exactModeAction->isChecked() &&
            !controls.includeModeAction->isChecked());
    QCOMPARE(controls.display->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(controls.display->font().pointSize(), 14);
}

void MainWindowTest::catalogueGivesMenuItemsAndStatus()
{
    WindowFixture fixture;
    // d1 ticked, d2 unticked, d3 ticked but without data files.
    AddDictionary(fixture.Folder(), "d1", "汉语", true, {{Gbk("水"), "ABC"}});
    AddDictionary(fixture.Folder(), "d2", "英汉", false, {{"WATER", Gbk("水")}});
    WriteDescriptor(fixture.Folder(), "d3", "缺失", true); // no data files: the reader is not open
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    // Three descriptors give three slots, whether or not their files can be read.
    QCOMPARE(form.shelf().SlotCount(), 3);
    // Menu captions are &N.name in slot order with N from 1; the ampersand gives each item a
    // keyboard accelerator.
    QCOMPARE(SlotItemCaptions(form), QStringList({"&1.汉语", "&2.英汉", "&3.缺失"}));
    // Available is 2 because d3 cannot open. Chosen is 2 because d1 and d3 are ticked, so the
    // chosen count includes a ticked slot that cannot open.
    QCOMPARE(PanelText(form, 0), QStringLiteral("2本词典可用/选择了2本词典"));
    const std::array<bool, 3> checked{true, false, true};
    // An unreadable slot keeps its tick, but its menu item is disabled.
    const std::array<bool, 3> enabled{true, true, false};
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(DictionaryAction(form, i)->isChecked(), checked[i]);
        QCOMPARE(DictionaryAction(form, i)->isEnabled(), enabled[i]);
        QCOMPARE(form.shelf().IsOpen(int(i)), enabled[i]);
    }
    // Index 2 is the dictionary without data; index 3 lies past the last of the three slots and is
    // also expected to report not open.
    QVERIFY(!form.shelf().IsOpen(2));
    QVERIFY(!form.shelf().IsOpen(3));
}

void MainWindowTest::unreadableHistoryIsReportedAndStartUpGoesOn()
{
    WindowFixture fixture;
    QVERIFY(QDir(fixture.Folder()).mkdir("history.txt")); // neither readable nor creatable as a file
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    // Exactly one box reports the history failure. Start-up then continues with an empty history
    // and an empty drop-down.
    QCOMPARE(fixture.Ui.Messages().size(), 1);
    QVERIFY(fixture.Ui.Messages().constFirst().startsWith(QStringLiteral("无法读写历史记录文件")));
    QVERIFY(form.history().Items().empty());
    QCOMPARE(controls.searchBox->count(), 0);
}

// ---- Search ------------------------------------------------------------------------------------

void MainWindowTest::searchModes_data()
{
    // Stored values: 0 normal (headwords that start with the query), 1 exact, 2 include.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shownQuery");
    QTest::addColumn<QStringList>("rows");
    // The query is upper-cased before the search, so the lowercase headword ab is never found in
    // any row.
    QTest::newRow("normal upper-cases and matches the start") << 0 << "ab"
                                                              << "AB" << QStringList{"AB", "ABC", "ABD"};
    QTest::newRow("exact") << 1 << "abc"
                           << "ABC" << QStringList{"ABC"};
    QTest::newRow("include") << 2 << "b"
                             << "B" << QStringList{"AB", "ABC", "XBY", "ABD"};
    // Include finds 水 anywhere in a headword, in stored order: 水, 山水, 水果.
    QTest::newRow("include chinese") << 2 << "水"
                                     << "水" << QStringList{"水", "山水", "水果"};
    QTest::newRow("normal chinese") << 0 << "水"
                                    << "水" << QStringList{"水", "水果"};
    // Blanks are not trimmed: a two-space query is searched and finds nothing.
    QTest::newRow("blanks are searched") << 0 << "  "
                                         << "  " << QStringList{};
    // Mode 5 stands for no mode, yet it is still used, and it gives no hits rather than an error.
    QTest::newRow("mode out of range matches nothing") << 5 << "a"
                                                       << "A" << QStringList{};
}

void MainWindowTest::searchModes()
{
    QFETCH(int, mode);
    QFETCH(QString, query);
    QFETCH(QString, shownQuery);
    QFETCH(QStringList, rows);
    WindowFixture fixture;
    // Hits come out in stored order after filtering; for example, include B gives AB, ABC, XBY,
    // ABD and skips 水 and 山水.
    AddDictionary(fixture.Folder(), "d1", "词典", true,
                  {{"AB", "1"},
                   {"ABC", "2"},
                   {"XBY", "3"},
                   {Gbk("水"), "4"},
                   {"ABD", "5"},
                   {Gbk("山水"), "6"},
                   {Gbk("水果"), "7"},
                   {"ab", "8"}});
    fixture.SetSetting("查找方式", mode); // a stored mode is used as it is
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(mode));

    fixture.Search(query);

    // The box shows the upper-cased query; Chinese is left unchanged by upper-casing.
    QCOMPARE(controls.searchBox->currentText(), shownQuery);
    QCOMPARE(fixture.RowCaptions(), rows);
    QCOMPARE(RowCount(form), rows.size());
    // Every hit comes from slot 0, the only dictionary.
    for (int32_t i = 0; i < RowCount(form); ++i) {
        QCOMPARE(controls.resultModel->hit(i)->Slot, 0);
        QCOMPARE(controls.resultModel->dictionary(i), QStringLiteral("词典"));
    }
    const QString count = QString::number(rows.size());
    // The count is the row count: normal "ab" gives 3 rows, so the texts are 检索完成。共找到3条 and 词条[3].
    QCOMPARE(PanelText(form, 4), "检索完成。共找到" + count + "条");
    QCOMPARE(controls.resultModel->firstColumnCaption(), "词条[" + count + "]");
    // Only an empty result raises a message box.
    QCOMPARE(fixture.Ui.Messages(), rows.isEmpty() ? QStringList{"没有找到!"} : QStringList{});
    QCOMPARE(controls.searchBox->itemText(0), shownQuery); // added to the history, upper-cased
}

void MainWindowTest::searchOrderAndRefusals_data()
{
    // Slots are "<tick><open>": ticked and readable, ticked and not open, unticked.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("panel4");
    QTest::addColumn<bool>("addedToHistory");
    // a0 is unticked before this search. So with a1 (3 hits), a2 unticked and a3 (2 hits), the
    // rows are W1..W3 and then W1, W2: five in all.
    QTest::newRow("two ticked slots in slot order, unticked passed over")
        << QStringList{"ticked", "unticked", "ticked"} << "w" << QStringList{"W1", "W2", "W3", "W1", "W2"}
        << QStringList{} << "检索完成。共找到5条" << true;
    // Refused for want of a ticked dictionary: the list is emptied, while panel 4 keeps its marker
    // and the history gains nothing.
    QTest::newRow("no ticked slot") << QStringList{"unticked"} << "w" << QStringList{} << QStringList{"请选择一个词典"}
                                    << "before" << false;
    // A ticked slot that cannot open still counts as chosen: the search runs, finds 0 rows and is
    // added to the history.
    QTest::newRow("ticked slot not open")
        << QStringList{"closed"} << "w" << QStringList{} << QStringList{"没有找到!"} << "检索完成。共找到0条" << true;
    // An empty query is refused before the list is touched, so the earlier ZZ row stays.
    QTest::newRow("empty query refused") << QStringList{"ticked"} << "" << QStringList{"ZZ"}
                                         << QStringList{"请输入查询词条!"} << "before" << false;
}

void MainWindowTest::searchOrderAndRefusals()
{
    QFETCH(QStringList, kinds);
    QFETCH(QString, query);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    QFETCH(QString, panel4);
    QFETCH(bool, addedToHistory);
    WindowFixture fixture;
    // a0 is present in every row and ticked, so the first search below always has something to
    // list.
    AddDictionary(fixture.Folder(), "a0", "旧", true, {{"ZZ", "z"}});
    int n = 1;
    for (const QString &kind : kinds) {
        const QString base = QStringLiteral("a%1").arg(n);
        // The first added dictionary holds W1..W3, and each later one holds W1 and W2.
        const int hits = n == 1 ? 3 : 2;
        std::vector<Entry> entries;
        for (int i = 1; i <= hits; ++i) {
            entries.push_back({"W" + std::to_string(i), "x"});
        }
        // Only "unticked" is stored without a tick. "closed" is ticked, and its title file is
        // removed next so the slot cannot open.
        AddDictionary(fixture.Folder(), base, QStringLiteral("词典%1").arg(n), kind != "unticked", entries);
        if (kind == "closed") {
            QFile::remove(fixture.Path("title." + base));
        }
        ++n;
    }
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // An earlier search fills the list, so what a refusal leaves can be seen.
    fixture.Search("ZZ");
    QCOMPARE(RowCount(form), 1);
    DictionaryAction(form, 0)->trigger(); // the first dictionary is searched no more
    // A marker on panel 4 shows whether the next search writes that panel.
    Child<QLabel>(form, "StatusPanel4")->setText("before");
    fixture.Ui.ClearLog();
    // Read after the ZZ search, so only the query under test is counted.
    const size_t historyBefore = form.history().Items().size();

    fixture.Search(query);

    QCOMPARE(fixture.RowCaptions(), rows);
    QCOMPARE(RowCount(form), rows.size());
    QCOMPARE(fixture.Ui.Messages(), messages);
    QCOMPARE(PanelText(form, 4), panel4);
    QCOMPARE(form.history().Items().size(), historyBefore + (addedToHistory ? 1 : 0));
    if (rows.size() == 5) {
        // The lower slot's hits come first.
        QCOMPARE(controls.resultModel->hit(0)->Slot, 1);
        // Slot numbers count a0 as well, so a3 is slot 3 and a1 is slot 1.
        QCOMPARE(controls.resultModel->hit(4)->Slot, 3);
        QCOMPARE(controls.resultModel->dictionary(4), QStringLiteral("词典3"));
    }
}

void MainWindowTest::searchKeepsFirst5000Hits()
{
    WindowFixture fixture;
    // 7000 headwords that all start with A, so every one matches the query.
    AddDictionary(fixture.Folder(), "big", "大", true, NumberedEntries(7000));
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    fixture.Search("A");

    // Only the first kMaxHits are kept, 5000 by the texts below; the rest are dropped without a
    // message.
    QCOMPARE(RowCount(form), kMaxHits);
    QCOMPARE(controls.resultModel->totalRows(), kMaxHits);
    QCOMPARE(RowCaption(form, 0), QStringLiteral("A00000"));
    QCOMPARE(RowCaption(form, 4999), QStringLiteral("A04999"));
    // The last kept row maps to slot 0, entry 4999, so the kept hits are the first entries in
    // stored order.
    QCOMPARE(controls.resultModel->hit(4999), std::optional<Hit>(Hit{0, 4999}));
    QCOMPARE(PanelText(form, 4), QStringLiteral("检索完成。共找到5000条"));
    QCOMPARE(controls.resultModel->firstColumnCaption(), QStringLiteral("词条[5000]"));
    QVERIFY(fixture.Ui.Messages().isEmpty());
}

void MainWindowTest::enterWithAnyModifierSearches_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Plain, Shift, Ctrl and keypad Enter must all start the search.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void MainWindowTest::enterWithAnyModifierSearches()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"KEY", "k"}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    // setEditText types nothing, so only the key click below can start the search.
    controls.searchBox->setEditText("ke");
    QTest::keyClick(controls.searchBox->lineEdit(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(fixture.RowCaptions(), QStringList{"KEY"});
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("KE"));
    QCOMPARE(controls.searchBox->count(), 1); // the history gained the query, the box inserted nothing
}

void MainWindowTest::modeItemsAreExclusiveAndNotStored()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"AB", "1"}, {"ABC", "2"}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    const std::array<QAction *, 3> items{controls.normalModeAction, controls.exactModeAction,
                                         controls.includeModeAction};
    // The order 1, 2, 0, 1 shows each item checking itself and clearing the one checked before it.
    for (int chosen : {1, 2, 0, 1}) {
        items[static_cast<size_t>(chosen)]->trigger();
        QCOMPARE(Services(form).searchMode(), SearchModeFromValue(chosen));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[static_cast<size_t>(i)]->isChecked(), i == chosen);
        }
    }
    fixture.Search("AB");
    QCOMPARE(fixture.RowCaptions(), QStringList{"AB"}); // exact
    QCOMPARE(fixture.Setting("查找方式").toInt(), 0);   // not stored by the menu
}

void MainWindowTest::tickToggleRewritesCatalogueAndMode()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "一", true, {{"A", "1"}});
    AddDictionary(fixture.Folder(), "d2", "二", false, {{"B", "2"}});
    // A foreign key and a SELECTED of 2 in the second descriptor.
    WriteFileBytes(fixture.Path("d2.ini"), QByteArray("[Sumara]\r\nNAME=") + QByteArray::fromStdString(Gbk("二")) +
                                               "\r\nINDEXFILE=index.d2\r\nTITLEFILE=title.d2\r\nNRFILE=nr.d2\r\n"
                                               "SELECTED=2\r\nEXTRA=keep\r\n");
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const QString panel0 = PanelText(form, 0);
    // Include mode is chosen from the menu, so the test can see whether the tick handler stores
    // the current mode.
    controls.includeModeAction->trigger();

    // Unticking slot 0 rewrites every descriptor and stores 查找方式 as well.
    DictionaryAction(form, 0)->trigger();

    QCOMPARE(Ticks(form), (std::vector<bool>{false, true}));
    QVERIFY(!DictionaryAction(form, 0)->isChecked());
    // The menu alone never stores the mode (see modeItemsAreExclusiveAndNotStored); this 2 is
    // written by the tick handler.
    QCOMPARE(fixture.Setting("查找方式").toInt(), 2);
    QVERIFY(ReadFileBytes(fixture.Path("d1.ini")).contains("SELECTED=0"));
    const QByteArray second = ReadFileBytes(fixture.Path("d2.ini"));
    // SELECTED=2 was read as ticked and is written back as 1, while the unknown EXTRA key survives
    // the rewrite.
    QVERIFY(second.contains("SELECTED=1"));
    QVERIFY(second.contains("EXTRA=keep"));
    QCOMPARE(PanelText(form, 0), panel0); // the counts are not refreshed
}

void MainWindowTest::handlerErrorIsShownAndProgramGoesOn()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "一", true, {{"A", "1"}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The descriptor's place is taken by a folder: it cannot be written.
    QVERIFY(QFile::remove(fixture.Path("d1.ini")));
    QVERIFY(QDir(fixture.Folder()).mkdir("d1.ini"));

    // The write fails inside the menu handler, and the error ends up as one message box instead of
    // leaving the handler.
    DictionaryAction(form, 0)->trigger();

    QCOMPARE(fixture.Ui.Messages().size(), 1);
    // The message names the path of the descriptor that could not be written.
    QVERIFY(fixture.Ui.Messages().constFirst().startsWith(QStringLiteral("Unable to write to ")));
    QVERIFY(fixture.Ui.Messages().constFirst().endsWith(QStringLiteral("d1.ini")));
    fixture.Search("A");                       // the window goes on working
    QCOMPARE(fixture.Ui.Messages().size(), 2); // "请选择一个词典": the tick was taken off
}

// ---- Display -----------------------------------------------------------------------------------

void MainWindowTest::choosingRowShowsEntry_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("content"); // stored bytes
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("length");
    // length counts the shown text in GBK bytes, each line break as CR LF: 【水】 is 6, CR LF 2, ABC
    // 3, CR LF 2, giving 13.
    QTest::newRow("one Chinese character") << "水" << QByteArray("ABC") << "【水】\nABC\n" << 13;
    // 【水果】 is 8 bytes, then two CR LF with nothing between them: 12.
    QTest::newRow("empty explanation") << "水果" << QByteArray() << "【水果】\n\n" << 12;
    // </P> turns into two line breaks: 【X】 5, CR LF 2, a 1, two CR LF 4, b 1, CR LF 2, giving 15.
    QTest::newRow("paragraphs") << "X" << QByteArray("a</P>b") << "【X】\na\n\nb\n" << 1 + 6 + 8;
    QTest::newRow("Chinese explanation") << "W" << QByteArray::fromStdString(Gbk("解释")) << "【W】\n解释\n" << 13;
}

void MainWindowTest::choosingRowShowsEntry()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(int, length);
    WindowFixture fixture;
    // The entry under test goes in third among five numbered Q entries, so it is row 2 of six once
    // all of them are listed.
    std::vector<Entry> entries = NumberedEntries(5, "Q");
    entries.insert(entries.begin() + 2, Entry{Gbk(title), content.toStdString()});
    AddDictionary(fixture.Folder(), "d", "词典", true, entries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.browse(0); // lists all six entries

    SelectRow(form, 2);

    // entryTitle gives the stored GBK bytes, so both sides are converted before comparing.
    QCOMPARE(QString::fromStdString(form.entryTitle()), QString::fromStdString(Gbk(title)));
    // "</P>" becomes two line breaks in the stored explanation.
    QCOMPARE(controls.display->toPlainText(), shown);
    QCOMPARE(PanelText(form, 3), "长度:" + QString::number(length) + " bytes");
    // Panel 2 shows the one-based row over the list size: row 2 of 6 reads 3/6.
    QCOMPARE(PanelText(form, 2), QStringLiteral("3/6"));
    // After the entry is loaded, the display's cursor is back at the start.
    QCOMPARE(controls.display->textCursor().position(), 0);

    // A new search leaves the entry on show and panel 2 as they were.
    fixture.Search("Q0000");
    QCOMPARE(controls.display->toPlainText(), shown);
    QCOMPARE(PanelText(form, 2), QStringLiteral("3/6"));
}

void MainWindowTest::rowPicturesFollowSelection()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, NumberedEntries(3));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // Sized and shown, so the real mouse clicks below land on laid-out rows.
    form.resize(734, 455);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    fixture.Search("A");

    const auto images = [&form, &controls] {
        QList<int> list;
        for (int32_t row = 0; row < RowCount(form); ++row) {
            list << controls.resultModel->imageIndex(row);
        }
        return list;
    };
    SelectRow(form, 0);
    // imageIndex is 1 only for the selected row and 0 for every other row.
    QCOMPARE(images(), QList<int>({1, 0, 0}));
    // A real click on the centre of row 2 selects it through the view itself rather than through
    // SelectRow.
    QTest::mouseClick(controls.resultList->viewport(), Qt::LeftButton, {},
                      controls.resultList->visualRect(controls.resultModel->index(2, 0)).center());
    QCOMPARE(images(), QList<int>({0, 0, 1}));
    QCOMPARE(PanelText(form, 2), QStringLiteral("3/3"));
    const QString shown = controls.display->toPlainText();

    // A click on empty space deselects; the entry stays on show.
    QTest::mouseClick(controls.resultList->viewport(), Qt::LeftButton, {},
                      QPoint(10, controls.resultList->viewport()->height() - 5));
    // A point near the bottom of the viewport lies below the three rows, so that click hits no
    // item and clears the selection.
    QCOMPARE(images(), QList<int>({0, 0, 0}));
    QCOMPARE(SelectedRow(form), -1);
    QCOMPARE(controls.display->toPlainText(), shown);
    QCOMPARE(PanelText(form, 2), QStringLiteral("3/3"));
    controls.addFavouriteAction->trigger(); // no row: nothing to add
}

void MainWindowTest::lookupSelectedText_data()
{
    QTest::addColumn<QByteArray>("content"); // stored explanation
    QTest::addColumn<int>("from");           // selection in the display, in characters
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message"); // empty: looked up
    // 300 ASCII bytes, one byte for each character.
    const QByteArray ascii(300, 'K');
    const QByteArray chinese = QByteArray::fromStdString(Gbk(QString(130, QChar(0x6c34)))); // 水 x 130
    QTest::newRow("nothing selected") << ascii << 4 << 0 << "请选择词条";
    // The limit is 250 bytes: 250 K's are accepted and 251 are refused.
    QTest::newRow("250 bytes of ASCII") << ascii << 4 << 250 << "";
    QTest::newRow("251 bytes of ASCII") << ascii << 4 << 251 << "太长了";
    QTest::newRow("125 Chinese characters are 250 bytes") << chinese << 4 << 125 << "";
    QTest::newRow("126 Chinese characters are 252 bytes") << chinese << 4 << 126 << "太长了";
    // "【X】" + line break + 246 ASCII: 2 + 1 + 2 + 2 (CR LF) + 243 = 250 bytes.
    QTest::newRow("line break counts as CR LF, 250") << ascii << 0 << 247 << "";
    QTest::newRow("line break counts as CR LF, 251") << ascii << 0 << 248 << "太长了";
}

void MainWindowTest::lookupSelectedText()
{
    QFETCH(QByteArray, content);
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QString, message);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"X", content.toStdString()}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // Finding and showing X puts 【X】, a line break and then the content into the display.
    fixture.Search("X");
    SelectRow(form, 0);
    // from = 4 skips 【X】 and its line break (3 + 1 characters), so the selection starts inside the
    // content.
    SelectInMemo(form, from, count);
    // The log is cleared, so only the look-up's own box is compared.
    fixture.Ui.ClearLog();
    const QString selected = controls.display->textCursor().selectedText();

    QTest::mouseClick(controls.lookUpButton, Qt::LeftButton);

    if (message.isEmpty()) {
        // Looked up as a query: the box holds the selection, upper-cased, with stored line ends.
        QString query = selected;
        // QTextCursor::selectedText returns line breaks as U+2029, while the query is expected to
        // carry CR LF, as in the stored text.
        query.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        QCOMPARE(controls.searchBox->currentText(), query.toUpper());
        // The history keeps items as GBK bytes, so the expected item is encoded the same way.
        QCOMPARE(form.history().Items().front(), Gbk(query.toUpper()));
        QVERIFY(PanelText(form, 4).startsWith(QStringLiteral("检索完成。共找到")));
    } else {
        QCOMPARE(fixture.Ui.Messages(), QStringList{message});
        // A refused look-up leaves the box holding the earlier query X.
        QCOMPARE(controls.searchBox->currentText(), QStringLiteral("X"));
    }
}

void MainWindowTest::lookupButtonFollowsSelection()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"X", "content"}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QCOMPARE(controls.selectionTimer->interval(), 1000);
    QVERIFY(controls.selectionTimer->isActive());
    QVERIFY(controls.lookUpButton->isEnabled());
    // Called directly, so the test need not wait for the one-second timer; with nothing selected,
    // the button turns off.
    form.updateLookUpButton();
    QVERIFY(!controls.lookUpButton->isEnabled());
    fixture.Search("X");
    SelectRow(form, 0);
    // Two selected characters of the shown entry turn the button back on.
    SelectInMemo(form, 0, 2);
    form.updateLookUpButton();
    QVERIFY(controls.lookUpButton->isEnabled());
}

// ---- History -----------------------------------------------------------------------------------

void MainWindowTest::historyThroughTheWindow_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("file"); // history.txt at start-up
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("list");     // the drop-down list afterwards
    QTest::addColumn<QByteArray>("fileAfter"); // history.txt afterwards
    // Capacity 3 with three items: the new query goes first and GHI, the last item, is dropped.
    // The file is rewritten with CR LF ends.
    QTest::newRow("full list drops its last")
        << 3 << QByteArray("ABC\r\nDEF\r\nGHI\r\n") << "xyz" << QStringList{"XYZ", "ABC", "DEF"}
        << QByteArray("XYZ\r\nABC\r\nDEF\r\n");
    // DEF is already present, so nothing moves and nothing is written; the file keeps its LF ends.
    QTest::newRow("query already there: nothing moves, file untouched")
        << 3 << QByteArray("XYZ\nABC\nDEF\n") << "DEF" << QStringList{"XYZ", "ABC", "DEF"}
        << QByteArray("XYZ\nABC\nDEF\n");
    // Matching is case-sensitive: "abc" becomes ABC, which counts as new and goes before the
    // stored abc.
    QTest::newRow("case counts") << 10 << QByteArray("abc\r\n") << "abc" << QStringList{"ABC", "abc"}
                                 << QByteArray("ABC\r\nabc\r\n");
    // An empty line is kept in its place as an empty item.
    QTest::newRow("empty line is an item") << 10 << QByteArray("A\r\n\r\nB\r\n") << "c"
                                           << QStringList{"C", "A", "", "B"} << QByteArray("C\r\nA\r\n\r\nB\r\n");
    // Capacity 0: the drop-down shows nothing and the file stays as it was.
    QTest::newRow("capacity 0 keeps no history")
        << 0 << QByteArray("A\r\n") << "b" << QStringList{} << QByteArray("A\r\n");
}

void MainWindowTest::historyThroughTheWindow()
{
    QFETCH(int, capacity);
    QFETCH(QByteArray, file);
    QFETCH(QString, query);
    QFETCH(QStringList, list);
    QFETCH(QByteArray, fileAfter);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"A", "1"}});
    // Set before opening, because the capacity is read at start-up.
    fixture.SetSetting("历史词条数", capacity);
    // Written before opening, so the window loads these items.
    WriteFileBytes(fixture.Path("history.txt"), file);
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    fixture.Search(query);

    QStringList shown;
    for (int i = 0; i < controls.searchBox->count(); ++i) {
        shown << controls.searchBox->itemText(i);
    }
    QCOMPARE(shown, list);
    QCOMPARE(ReadFileBytes(fixture.Path("history.txt")), fileAfter);
    QCOMPARE(controls.searchBox->currentText(), query.toUpper()); // the box keeps the query
}

void MainWindowTest::historyLoadKeepsCapacityLines()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"A", "1"}});
    QByteArray file;
    // Fifteen lines Q1..Q15 with LF ends.
    for (int i = 1; i <= 15; ++i) {
        file += "Q" + QByteArray::number(i) + "\n";
    }
    WriteFileBytes(fixture.Path("history.txt"), file);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // Only the first 10 lines are loaded, 10 being the default capacity: Q1..Q10.
    QCOMPARE(controls.searchBox->count(), 10);
    QCOMPARE(controls.searchBox->itemText(9), QStringLiteral("Q10"));
    QCOMPARE(ReadFileBytes(fixture.Path("history.txt")), file); // not rewritten at start-up

    // A list longer than the capacity keeps its length: the item at the capacity goes.
    MakeOptionsDialog(form)->applyHistory({"H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8"}, 5);
    // NEW at the front pushes H5 to index 5, which equals the capacity, and that item is removed,
    // leaving eight.
    fixture.Search("new");
    QCOMPARE(Lines(ReadFileBytes(fixture.Path("history.txt"))),
             QStringList({"NEW", "H1", "H2", "H3", "H4", "H6", "H7", "H8"}));
    QCOMPARE(controls.searchBox->count(), 8);
}

// ---- Re-entry and shutdown ---------------------------------------------------------------------

void MainWindowTest::secondSearchAndCloseDuringSearch()
{
    WindowFixture fixture;
    // Three P headwords plus two, so a search run to the end would list five rows.
    AddDictionary(fixture.Folder(), "d1", "一", true, NumberedEntries(3, "P"));
    AddDictionary(fixture.Folder(), "d2", "二", true, NumberedEntries(2, "P"));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Runs while the search yields before its first dictionary.
    int yields = 0;
    QTimer::singleShot(0, &form, [&] {
        ++yields;
        // isBusy holds for the whole search, which is why the calls below are refused or deferred.
        QVERIFY(Services(form).isBusy());
        // A nested search for Q would change the list, so the P rows listed afterwards show that
        // the nested search was refused.
        controls.searchBox->setEditText("Q");
        form.search();          // refused
        form.browse(0);         // refused
        // close returns false: the close waits until the search returns and is carried out then.
        QVERIFY(!form.close()); // deferred
        // The dictionaries stay open while the search still needs them.
        QVERIFY(form.shelf().IsOpen(0));
    });
    fixture.Search("p");

    QCOMPARE(yields, 1);
    QVERIFY(!Services(form).isBusy());
    // The close cut the search short after the first dictionary: its hits are listed, each row
    // with the hit it stands for.
    QCOMPARE(fixture.RowCaptions(), QStringList({"P00000", "P00001", "P00002"}));
    for (int i = 0; i < RowCount(form); ++i) {
        QCOMPARE(controls.resultModel->hit(i), std::optional<Hit>(Hit{0, i}));
    }
    // The deferred close has taken effect: the window is hidden and both dictionaries are closed.
    QVERIFY(!form.isVisible());
    QVERIFY(!form.shelf().IsOpen(0) && !form.shelf().IsOpen(1));
    // Neither refused call raised a message box.
    QVERIFY(fixture.Ui.Messages().isEmpty());
}

void MainWindowTest::dictionaryCutAndReplacedByAnotherProgram()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, NumberedEntries(20, "OLD"));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Search("OLD");
    QCOMPARE(RowCount(form), 20);

    // Another program cuts the headwords and the index short in place.
    for (const char *name : {"title.d", "index.d"}) {
        // Cut to 7 bytes in place, so the open dictionary's files are now shorter than what the
        // current list was built from.
        std::filesystem::resize_file(fixture.Path(name).toStdString(), 7);
    }
    fixture.Ui.ClearLog();
    SelectRow(form, 19); // a row listed before the cut: shown or not, the window goes on
    form.browse(0);      // the index holds no whole record any more
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(controls.resultModel->firstColumnCaption(), QStringLiteral("词条[0]"));
    // Searching the cut files finds nothing and reports it with the usual box.
    fixture.Search("OLD");
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(fixture.Ui.Messages(), QStringList{"没有找到!"});

    // It then puts a sound dictionary in place, each file renamed over the old one.
    const QDir folder(fixture.Folder());
    QVERIFY(folder.mkdir("new"));
    WriteDataFiles(fixture.Path("new"), "d", NumberedEntries(3, "NEW"));
    for (const char *name : {"index.d", "title.d", "nr.d"}) {
        QVERIFY(std::rename(fixture.Path(QStringLiteral("new/") + name).toLocal8Bit().constData(),
                            fixture.Path(name).toLocal8Bit().constData()) == 0);
    }
    // The renamed files are picked up by the next search, without reopening the window.
    fixture.Search("NEW");
    QCOMPARE(fixture.RowCaptions(), QStringList({"NEW00000", "NEW00001", "NEW00002"}));
    SelectRow(form, 2);
    // The explanation C00002 comes from the replacing files.
    QCOMPARE(controls.display->toPlainText(), QStringLiteral("【NEW00002】\nC00002\n"));
    // The slot is still open after both the cut and the replacement.
    QVERIFY(form.shelf().IsOpen(0));
}

void MainWindowTest::closeWritesOnlyFont()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, {{"A", "1"}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    // Exact mode is chosen from the menu; it is not written on exit.
    controls.exactModeAction->trigger();
    // The scripted UI hands this font to the next font dialog, which the button then opens.
    fixture.Ui.Fonts.push_back(QFont(QStringLiteral("DejaVu Sans"), 12));
    controls.fontButton->click();
    // Descriptor bytes are read before exit, so the test can show that closing leaves them
    // unchanged.
    const QByteArray descriptor = ReadFileBytes(fixture.Path("d.ini"));

    controls.exitAction->trigger();

    QVERIFY(!form.isVisible());
    QCOMPARE(fixture.Setting("字体名").toString(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(fixture.Setting("字体大小").toInt(), 12);
    QCOMPARE(fixture.Setting("查找方式").toInt(), 0); // the menu's mode is lost
    QCOMPARE(ReadFileBytes(fixture.Path("d.ini")), descriptor);
    QVERIFY(!form.shelf().IsOpen(0));
    // After closing, the dictionary items are gone from the menu, so index 0 finds none.
    QVERIFY(DictionaryAction(form, 0) == nullptr);
}

// ---- Panels and layout --------------------------------------------------------------------------

void MainWindowTest::panelsSpeakTheirText_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("text"); // after a search with three hits and the second row chosen
    QTest::newRow("dictionaries") << 0 << QStringLiteral("词典数") << QStringLiteral("1本词典可用/选择了1本词典");
    QTest::newRow("state, empty") << 1 << QStringLiteral("状态") << QString();
    // Panel 2: the second row of three.
    QTest::newRow("place") << 2 << QStringLiteral("位置") << QStringLiteral("2/3");
    // 【P00001】 is 10 bytes and the two CR LF are 4, which leaves 6 bytes of explanation in the
    // total of 20.
    QTest::newRow("length") << 3 << QStringLiteral("长度") << QStringLiteral("长度:20 bytes");
    QTest::newRow("progress") << 4 << QStringLiteral("检索进度") << QStringLiteral("检索完成。共找到3条");
}

void MainWindowTest::panelsSpeakTheirText()
{
    QFETCH(int, panel);
    QFETCH(QString, role);
    QFETCH(QString, text);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d", "词典", true, NumberedEntries(3, "P"));
    MainWindow &form = fixture.Open();
    form.show();
    fixture.Search("P");
    SelectRow(form, 1);
    QCOMPARE(PanelText(form, panel), text);

    // What a screen reader hears: the figures themselves, and the panel's role as description
    // (an empty panel is named by its role).
    const QByteArray name = "StatusPanel" + QByteArray::number(panel);
    // Queried through Qt's accessibility layer, as a screen reader would query it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(Child<QLabel>(form, name.constData()));
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), text.isEmpty() ? role : text);
    QCOMPARE(accessible->text(QAccessible::Description), role);
}

void MainWindowTest::windowsSpeakAsWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title"); // what window lists show and a screen reader announces
    QTest::newRow("reading") << QStringLiteral("reading") << QStringLiteral("阅读");
    QTest::newRow("help") << QStringLiteral("help") << QStringLiteral("帮助");
    QTest::newRow("import progress") << QStringLiteral("import") << QStringLiteral("导入进度");
    QTest::newRow("export progress") << QStringLiteral("export") << QStringLiteral("导出进度");
}

void MainWindowTest::windowsSpeakAsWindows()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    // Owns the progress dialog for the import and export rows only; the reading and help windows
    // are not owned here.
    std::unique_ptr<ImportProgressDialog> progress;
    QWidget *shown = nullptr;
    if (window == "reading") {
        form.readingTools().showReadingWindow();
        shown = form.readingTools().readingWindow();
    } else if (window == "help") {
        shown = HelpWindow::forOwner(&form);
    } else {
        progress = std::make_unique<ImportProgressDialog>(&form);
        if (window == "export") {
            // Export uses the same dialog with its label changed, and its window title is expected
            // to follow the label.
            progress->setProgressLabel(QStringLiteral("导出进度"));
        }
        shown = progress.get();
    }
    QCOMPARE(shown->windowTitle(), title);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Window); // not a "filler"
    QCOMPARE(accessible->text(QAccessible::Name), title);
}

void MainWindowTest::listColumnsFollowWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("askedListWidth"); // as a drag of the splitter would ask; 0: none
    QTest::newRow("first start") << 734 << 0;
    QTest::newRow("list dragged wider") << 734 << 250;
    // 700 is more than the room beside the buttons; the list width is only compared for asks under
    // 500, so this row checks the columns and buttons.
    QTest::newRow("list dragged over the buttons") << 734 << 700;
    QTest::newRow("large window") << 1280 << 0;
}

void MainWindowTest::listColumnsFollowWidth()
{
    QFETCH(int, windowWidth);
    QFETCH(int, askedListWidth);
    WindowFixture fixture;
    // A long headword that forces the headword column wider than the view.
    const std::string longName = Gbk("水调歌头·明月几时有水调歌头·明月几时有");
    AddDictionary(fixture.Folder(), "d", "汉英词典(一)A-H", true, {{longName, Gbk("内容")}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(windowWidth, 455);
    auto *splitter = Child<QSplitter>(form, "Splitter1");
    if (askedListWidth > 0) {
        // The total of both panes is kept, and whatever the list does not take goes to the second
        // pane.
        splitter->setSizes({askedListWidth, splitter->sizes().value(0) + splitter->sizes().value(1) - askedListWidth});
    }
    fixture.Search(QStringLiteral("水"));
    // Pending resize and layout events finish before any width is read.
    QCoreApplication::processEvents();

    QTreeView *list = controls.resultList;
    QHeaderView *header = list->header();
    if (windowWidth == 734 && askedListWidth == 0) {
        QCOMPARE(list->width(), 152); // the first-start layout
    }
    if (askedListWidth > 0 && askedListWidth < 500) {
        QCOMPARE(list->width(), askedListWidth);
    }
    if (windowWidth > 734) {
        QVERIFY2(list->width() > 152, qPrintable(QString::number(list->width()))); // the list grows too
    }
    // The headword column takes what the name column leaves, and more when its headwords need it
    // (the list then scrolls sideways); the name column fits its names.
    QVERIFY2(header->sectionSize(0) + header->sectionSize(1) >= list->viewport()->width(),
             qPrintable(QString::number(header->sectionSize(0))));
    // Wider than the long headword's text, so the headword shows in full once scrolled to.
    QVERIFY2(header->sectionSize(0) > list->fontMetrics().horizontalAdvance(toQt(longName)),
             qPrintable(QString::number(header->sectionSize(0))));
    const int nameWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("汉英词典"));
    // The name column is at least as wide as 汉英词典, even when the rest of the name is cut off.
    QVERIFY2(header->sectionSize(1) >= nameWidth, qPrintable(QString::number(header->sectionSize(1))));
    QVERIFY(header->sectionSize(0) > 0);
    // A long name takes at most half the list, so that the headwords still show.
    QVERIFY2(header->sectionSize(1) <= list->viewport()->width() / 2,
             qPrintable(QString::number(header->sectionSize(1)) + " of " + QString::number(list->viewport()->width())));
    // No button of the row above the display leaves the window.
    for (QPushButton *button :
         {controls.lookUpButton, controls.fontButton, controls.printButton, controls.saveButton, controls.helpButton}) {
        // Each button's rectangle, mapped into window coordinates, must lie inside the window and
        // be fully visible, neither clipped nor covered.
        const QRect place(button->mapTo(&form, QPoint(0, 0)), button->size());
        QVERIFY2(form.rect().contains(place), button->objectName().toLatin1().constData());
        QVERIFY2(button->visibleRegion().boundingRect() == button->rect(), button->objectName().toLatin1().constData());
    }
}

void MainWindowTest::layoutKeptBetweenRuns()
{
    WindowFixture fixture;
    {
        MainWindow &form = fixture.Open();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A size other than the default and a 300-pixel list are set, so that they are stored when
        // the window closes.
        form.resize(900, 500);
        auto *splitter = Child<QSplitter>(form, "Splitter1");
        // The second pane gets what the list gives up, which keeps the splitter's total unchanged.
        splitter->setSizes({300, splitter->sizes().value(0) + splitter->sizes().value(1) - 300});
        QCoreApplication::processEvents();
        QVERIFY(form.close());
        // 列表宽度 holds the list pane's width, and 窗口位置 must hold some non-empty bytes.
        QCOMPARE(fixture.Setting("列表宽度").toInt(), 300);
        QVERIFY(!fixture.Setting("窗口位置").toByteArray().isEmpty());
        fixture.Discard();
    }
    // A second window opened over the same store comes back at 900 by 500 with a list 300 wide.
    MainWindow &again = fixture.Open();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), QSize(900, 500));
    QCOMPARE(Child<QTreeView>(again, "ListView1")->width(), 300);
}

// QTEST_MAIN creates the application object and runs every private slot; the moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
