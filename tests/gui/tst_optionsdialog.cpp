// SPDX-License-Identifier: MIT
// The options dialog: its pages loaded at show, page 1 (ticks and match mode) and
// page 2 (history and capacity) applied or dropped, in-place editing of history rows, and the
// favourites: added from the result list, shown on page 3 and chosen back into the search box.
#include "guifixture.h"
#include "optionsdialog.h"
#include "spinedit.h"
#include "store/encoding.h"
#include "store/userlists.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

// Collects the first-column text of every top-level row of the dialog's "HistoryLv" tree, in list
// order. historyPageApplied uses it to capture the history page as the dialog holds it before a
// button is pressed, so the form's drop-down and the history file can be compared with it
// afterwards.
QStringList HistoryRows(const OptionsDialog &dialog)
{
    QStringList rows;
    for (int i = 0; i < Child<QTreeWidget>(dialog, "HistoryLv")->topLevelItemCount(); ++i) {
        rows << Child<QTreeWidget>(dialog, "HistoryLv")->topLevelItem(i)->text(0);
    }
    return rows;
}

// Reads the search box's drop-down items from the form with HistoryItems. It is named for the
// control that the assertions compare.
QStringList DropDown(const MainWindow &form)
{
    return HistoryItems(form);
}

// Splits the raw bytes of a file into lines and passes each through ToUtf8 before reading it as
// UTF-8. This lets a history file written with Gbk by WriteHistory be compared with a QStringList
// of Chinese items.
QStringList FileLines(const QString &path)
{
    QStringList lines;
    for (const std::string &line : SplitLines(ReadFileBytes(path).toStdString())) {
        lines << QString::fromUtf8(ToUtf8(line));
    }
    return lines;
}

// Builds prefix1 to prefixN, so Numbered("q", 3) gives q1, q2, q3. An n of 0 gives an empty list,
// which capacityRulesOfAdd uses to start with no history.
QStringList Numbered(const QString &prefix, int n)
{
    QStringList items;
    for (int i = 1; i <= n; ++i) {
        items << prefix + QString::number(i);
    }
    return items;
}

/// The open in-place editor of a list, or nullptr.
QLineEdit *OpenEditor(const QTreeWidget *list)
{
    // A line edit child that is hidden is skipped, so only an editor on screen is returned. The
    // dialog must be shown for any child to count as visible.
    for (QLineEdit *editor : list->findChildren<QLineEdit *>()) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

// Encodes each item with Gbk and ends it with CRLF, the last one included, to write the fixture's
// history.txt. The tests call it before fixture.Open(), so the form loads these items at start.
void WriteHistory(WindowFixture &fixture, const QStringList &items)
{
    QByteArray bytes;
    for (const QString &item : items) {
        bytes += QByteArray::fromStdString(Gbk(item)) + "\r\n";
    }
    WriteFileBytes(fixture.Path("history.txt"), bytes);
}

/// Types into the capacity box as the user does, replacing what it shows.
void TypeCapacity(OptionsDialog &dialog, const QString &text)
{
    // Selecting all first makes the keystrokes replace the shown value instead of inserting into
    // it. An empty text is sent as Delete on that selection, which leaves the box empty.
    Child<SpinEdit>(dialog, "HisSe")->lineEdit()->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(Child<SpinEdit>(dialog, "HisSe")->lineEdit(), Qt::Key_Delete);
    } else {
        QTest::keyClicks(Child<SpinEdit>(dialog, "HisSe")->lineEdit(), text);
    }
}

} // namespace

// Each slot is one Qt Test case. A slot ending in _data adds the rows that QFETCH reads in the
// slot of the same name. Every case builds its own WindowFixture, so settings and files do not
// carry over from one case to the next.
class OptionsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnItsPageAndLoadsAllThree_data();
    void opensOnItsPageAndLoadsAllThree();
    void searchPageAppliedOrDropped_data();
    void searchPageAppliedOrDropped();
    void newModesAndFoldLoadedAndApplied_data();
    void newModesAndFoldLoadedAndApplied();
    void enterAndEscapeTriggerNoButton();
    void capacityRulesOfAdd_data();
    void capacityRulesOfAdd();
    void historyPageApplied_data();
    void historyPageApplied();
    void historyRowsEditedInPlace_data();
    void historyRowsEditedInPlace();
    void favouritesAddedAndChosen();
    void chooseWithoutSelectionKeepsDialogOpen();
    void everyButtonLiesWholeInItsPage();
};

// Each row pairs the main-window tool button that opens the dialog with the page the dialog must
// show first. Both rows expect the same loaded contents on all three pages.
void OptionsDialogTest::opensOnItsPageAndLoadsAllThree_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::newRow("选项") << "SpeedButton2"
                          << "TabSheet1";
    QTest::newRow("常用词条") << "SpeedButton3"
                              << "TabSheet3";
}

void OptionsDialogTest::opensOnItsPageAndLoadsAllThree()
{
    QFETCH(QString, button);
    QFETCH(QString, page);
    WindowFixture fixture;
    // d1 is added with true and d2 with false, and the dictionary list is expected to show ticks
    // true, false in that order.
    AddDictionary(fixture.Folder(), "d1", "词典一", true, NumberedEntries(2));
    AddDictionary(fixture.Folder(), "d2", "词典二", false, NumberedEntries(2));
    WriteHistory(fixture, {"甲", "乙"});
    // The favourites file has an empty middle line, and the expected list keeps it as an empty
    // row, so blank lines are loaded as rows.
    WriteFileBytes(fixture.Path("ReUse.txt"), QByteArray::fromStdString(Gbk("常用一\r\n\r\n常用二")));
    // Stored mode 2 is expected to appear as Rb_Include checked and the other two radios
    // unchecked.
    fixture.SetSetting("查找方式", 2);
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    struct Seen
    {
        QString Title;
        QSize Size;
        QString Page;
        QStringList Tabs;
        QStringList Dictionaries;
        QList<bool> Ticks;
        bool Include = false;
        QString Capacity;
        QStringList History;
        QStringList Favourites;
    } seen;
    // The fixture hands the dialog that the window opens to this callback and takes its return
    // value as the dialog's result. Every control is read here while the dialog is up, and
    // Rejected then ends it.
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &setup = dynamic_cast<OptionsDialog &>(dialog);
        seen.Title = setup.windowTitle();
        seen.Size = setup.size();
        seen.Page = Child<QTabWidget>(setup, "PageControl1")->currentWidget()->objectName();
        for (int i = 0; i < Child<QTabWidget>(setup, "PageControl1")->count(); ++i) {
            seen.Tabs << Child<QTabWidget>(setup, "PageControl1")->tabText(i);
        }
        for (int i = 0; i < Child<QTreeWidget>(setup, "SelCdLv")->topLevelItemCount(); ++i) {
            seen.Dictionaries << Child<QTreeWidget>(setup, "SelCdLv")->topLevelItem(i)->text(0);
            seen.Ticks << (Child<QTreeWidget>(setup, "SelCdLv")->topLevelItem(i)->checkState(0) == Qt::Checked);
        }
        seen.Include = Child<QRadioButton>(setup, "Rb_Include")->isChecked() &&
                       !Child<QRadioButton>(setup, "Rb_Normal")->isChecked() &&
                       !Child<QRadioButton>(setup, "Rb_Exact")->isChecked();
        // No capacity setting is stored in this case, so "10" is the value the box is expected to
        // show when the setting is absent.
        seen.Capacity = Child<SpinEdit>(setup, "HisSe")->text();
        seen.History = HistoryRows(setup);
        for (int i = 0; i < Child<QListWidget>(setup, "UseLb")->count(); ++i) {
            seen.Favourites << Child<QListWidget>(setup, "UseLb")->item(i)->text();
        }
        return QDialog::Rejected;
    });
    form.findChild<QToolButton *>(button)->click();

    QCOMPARE(seen.Title, QStringLiteral("选项设置"));
    QCOMPARE(seen.Size, QSize(420, 295));
    QCOMPARE(seen.Page, page);
    QCOMPARE(seen.Tabs, (QStringList{"查询选项", "历史记录", "常用词条"}));
    QCOMPARE(seen.Dictionaries, (QStringList{"词典一", "词典二"}));
    QCOMPARE(seen.Ticks, (QList<bool>{true, false}));
    QVERIFY(seen.Include);
    QCOMPARE(seen.Capacity, QStringLiteral("10"));
    QCOMPARE(seen.History, (QStringList{"甲", "乙"}));
    QCOMPARE(seen.Favourites, (QStringList{"常用一", "", "常用二"}));
}

void OptionsDialogTest::searchPageAppliedOrDropped_data()
{
    QTest::addColumn<int>("startMode");
    QTest::addColumn<QString>("radio");     // radio button to switch on, or empty
    QTest::addColumn<QList<bool>>("ticks"); // the rows' ticks set before the button
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");             // SearchMode afterwards
    QTest::addColumn<QList<bool>>("selected"); // slots' Selected afterwards
    QTest::addColumn<bool>("written");         // descriptors and the stored mode written
    QTest::addColumn<bool>("open");            // the dialog still open
    // These are the ticks as loaded (d1 on, d2 off), and also the ticks expected when nothing is
    // applied.
    const QList<bool> start{true, false};
    // BitBtn3 applies and keeps the dialog open, BitBtn2 applies and closes it, and BitBtn1 closes
    // it without applying. The radios map Rb_Normal to 0, Rb_Exact to 1 and Rb_Include to 2.
    QTest::newRow("应用: exact, second ticked")
        << 0 << "Rb_Exact" << QList<bool>{true, true} << "BitBtn3" << 1 << QList<bool>{true, true} << true << true;
    QTest::newRow("确定: applies, then closes")
        << 0 << "Rb_Include" << QList<bool>{false, true} << "BitBtn2" << 2 << QList<bool>{false, true} << true << false;
    QTest::newRow("关闭: nothing applied")
        << 0 << "Rb_Exact" << QList<bool>{false, true} << "BitBtn1" << 0 << start << false << false;
    QTest::newRow("unticking every dictionary is allowed")
        << 1 << "" << QList<bool>{false, false} << "BitBtn3" << 1 << QList<bool>{false, false} << true << true;
    // Mode 7 lies outside 0..2, so no radio is checked. Applying without picking a radio keeps 7
    // and writes it back.
    QTest::newRow("a mode out of range shows no radio and stays")
        << 7 << "" << start << "BitBtn3" << 7 << start << true << true;
}

void OptionsDialogTest::searchPageAppliedOrDropped()
{
    QFETCH(int, startMode);
    QFETCH(QString, radio);
    QFETCH(QList<bool>, ticks);
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(QList<bool>, selected);
    QFETCH(bool, written);
    QFETCH(bool, open);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, NumberedEntries(2));
    AddDictionary(fixture.Folder(), "d2", "词典二", false, NumberedEntries(2));
    fixture.SetSetting("查找方式", startMode);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The descriptor of d2 is saved byte for byte, so a case that applies nothing can show the
    // file was left untouched.
    const QByteArray descriptor2 = ReadFileBytes(fixture.Path("d2.ini"));
    // The setting is overwritten after the form has loaded startMode. If 99 is still there
    // afterwards, the dialog never wrote the mode.
    fixture.SetSetting("查找方式", 99); // to see whether it is written

    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    QCOMPARE(dialog.parent(), &form);
    dialog.show();
    // A radio is expected to be checked exactly when the start mode is 0, 1 or 2.
    QCOMPARE(Child<QRadioButton>(dialog, "Rb_Normal")->isChecked() ||
                 Child<QRadioButton>(dialog, "Rb_Exact")->isChecked() ||
                 Child<QRadioButton>(dialog, "Rb_Include")->isChecked(),
             startMode >= 0 && startMode <= 2);
    if (!radio.isEmpty()) {
        QTest::mouseClick(dialog.findChild<QRadioButton *>(radio), Qt::LeftButton);
    }
    // Ticks are set on the tree items directly instead of by clicking. The form's flags are read
    // back through Ticks(form) only after the button is pressed.
    for (int i = 0; i < ticks.size(); ++i) {
        Child<QTreeWidget>(dialog, "SelCdLv")
            ->topLevelItem(i)
            ->setCheckState(0, ticks[i] ? Qt::Checked : Qt::Unchecked);
    }
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(mode));
    QCOMPARE((QList<bool>{bool(Ticks(form)[0]), bool(Ticks(form)[1])}), selected);
    QCOMPARE(fixture.Setting("查找方式").toInt(), written ? mode : 99);
    const QByteArray after = ReadFileBytes(fixture.Path("d2.ini"));
    // Applying rewrites d2.ini with a SELECTED line that matches the tick. Only that text is
    // looked for, not the rest of the file.
    if (written) {
        QVERIFY(after.contains(selected[1] ? "SELECTED=1" : "SELECTED=0"));
    } else {
        QCOMPARE(after, descriptor2);
    }
    // The Option menu follows an applied page.
    QCOMPARE(controls.exactModeAction->isChecked(), written ? mode == 1 : startMode == 1);
    QCOMPARE(DictionaryAction(form, 1)->isChecked(), bool(Ticks(form)[1]));
}

void OptionsDialogTest::newModesAndFoldLoadedAndApplied_data()
{
    QTest::addColumn<int>("startMode");
    QTest::addColumn<int>("startFold");
    QTest::addColumn<QString>("shownRadio"); // the radio button on when the dialog opens, or empty
    QTest::addColumn<QString>("radio");      // radio button to switch on, or empty
    QTest::addColumn<bool>("fold");          // the check box set before the button
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");       // mode afterwards
    QTest::addColumn<int>("storedFold"); // "简繁通查" afterwards
    // Modes 3 and 4 map to Rb_Pinyin and Rb_FullText. Cb_Fold shows the "简繁通查" setting, stored as
    // 0 or 1.
    QTest::newRow("拼音 shown, 全文 applied, fold turned off") << 3 << 1 << "Rb_Pinyin"
                                                               << "Rb_FullText" << false << "BitBtn3" << 4 << 0;
    QTest::newRow("全文 shown, 拼音 applied with 确定, fold turned on") << 4 << 0 << "Rb_FullText"
                                                                        << "Rb_Pinyin" << true << "BitBtn2" << 3 << 1;
    QTest::newRow("正常 to 拼音, fold left on") << 0 << 1 << "Rb_Normal"
                                                << "Rb_Pinyin" << true << "BitBtn3" << 3 << 1;
    // BitBtn1 applies neither change, so the mode stays 3 and the fold stays 1 even though the
    // radio and the box were changed.
    QTest::newRow("关闭 applies neither") << 3 << 1 << "Rb_Pinyin"
                                          << "Rb_Exact" << false << "BitBtn1" << 3 << 1;
    // Mode 9 checks no radio and is kept as it is. The fold box still applies on its own, turning
    // 0 into 1.
    QTest::newRow("no mode: no radio, the fold still applies") << 9 << 0 << ""
                                                               << "" << true << "BitBtn3" << 9 << 1;
}

void OptionsDialogTest::newModesAndFoldLoadedAndApplied()
{
    QFETCH(int, startMode);
    QFETCH(int, startFold);
    QFETCH(QString, shownRadio);
    QFETCH(QString, radio);
    QFETCH(bool, fold);
    QFETCH(QString, button);
    QFETCH(int, mode);
    QFETCH(int, storedFold);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, NumberedEntries(2));
    fixture.SetSetting("查找方式", startMode);
    fixture.SetSetting("简繁通查", startFold);
    MainWindow &form = fixture.Open();
    const Controls controls(form);

    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    const QStringList radios{"Rb_Normal", "Rb_Exact", "Rb_Include", "Rb_Pinyin", "Rb_FullText"};
    QCOMPARE(Child<QRadioButton>(dialog, "Rb_Pinyin")->text(), QStringLiteral("拼音"));
    QCOMPARE(Child<QRadioButton>(dialog, "Rb_FullText")->text(), QStringLiteral("全文"));
    QCOMPARE(Child<QCheckBox>(dialog, "Cb_Fold")->text(), QStringLiteral("简繁通查"));
    // Only the radio named by shownRadio may be checked, and none when it is empty.
    for (const QString &name : radios) {
        QCOMPARE(Child<QRadioButton>(dialog, name.toLatin1().constData())->isChecked(), name == shownRadio);
    }
    QCOMPARE(Child<QCheckBox>(dialog, "Cb_Fold")->isChecked(), startFold != 0);
    if (!radio.isEmpty()) {
        QTest::mouseClick(dialog.findChild<QRadioButton *>(radio), Qt::LeftButton);
    }
    Child<QCheckBox>(dialog, "Cb_Fold")->setChecked(fold);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(mode));
    // The stored mode is compared directly here. In the BitBtn1 row it is still the startMode that
    // the fixture wrote.
    QCOMPARE(fixture.Setting("查找方式").toInt(), mode);
    QCOMPARE(Services(form).foldsCharacters(), storedFold != 0);
    QCOMPARE(fixture.Setting("简繁通查").toInt(), storedFold);
    // The Option menu is in step with the dialog.
    QCOMPARE(controls.pinyinModeAction->isChecked(), mode == 3);
    QCOMPARE(controls.fullTextModeAction->isChecked(), mode == 4);
    QCOMPARE(controls.foldAction->isChecked(), storedFold != 0);
    // And the dialog opened again shows what the menu changed.
    controls.foldAction->trigger();
    controls.pinyinModeAction->trigger();
    const std::unique_ptr<OptionsDialog> againOwned = MakeOptionsDialog(form);
    OptionsDialog &again = *againOwned;
    again.show();
    QVERIFY(Child<QRadioButton>(again, "Rb_Pinyin")->isChecked());
    QCOMPARE(Child<QCheckBox>(again, "Cb_Fold")->isChecked(), storedFold == 0);
}

void OptionsDialogTest::enterAndEscapeTriggerNoButton()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", false, NumberedEntries(2));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    Child<QTreeWidget>(dialog, "SelCdLv")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    Child<QTreeWidget>(dialog, "SelCdLv")->setFocus();
    // Return and Escape go to the focused tree. The dialog must neither apply the tick, so the
    // form's flag stays off, nor close.
    QTest::keyClick(Child<QTreeWidget>(dialog, "SelCdLv"), Qt::Key_Return);
    QTest::keyClick(Child<QTreeWidget>(dialog, "SelCdLv"), Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(!Ticks(form)[0]);
    // A button that has the focus takes Enter.
    Child<QPushButton>(dialog, "BitBtn3")->setFocus();
    QTest::keyClick(Child<QPushButton>(dialog, "BitBtn3"), Qt::Key_Return);
    QVERIFY(Ticks(form)[0]);
    QVERIFY(dialog.isVisible());
}

void OptionsDialogTest::capacityRulesOfAdd_data()
{
    QTest::addColumn<int>("capacity");  // stored
    QTest::addColumn<int>("items");     // history rows at start
    QTest::addColumn<QString>("typed"); // typed into the box first, or "-" for nothing
    QTest::addColumn<int>("clicks");    // "增加" pressed
    QTest::addColumn<int>("rows");      // rows afterwards
    // Ten rows at capacity 10 leave no room, so a click on 增加 adds nothing.
    QTest::newRow("full at 10") << 10 << 10 << "-" << 1 << 10;
    // Typing 11 lets exactly one of the three clicks add a row. The value in the box, not the
    // stored capacity, limits 增加.
    QTest::newRow("raised to 11 without applying: one more") << 10 << 10 << "11" << 3 << 11;
    // Seven rows at capacity 10 leave room for three, so five clicks end with 10 rows.
    QTest::newRow("room for three") << 10 << 7 << "-" << 5 << 10;
    QTest::newRow("capacity 0: never") << 0 << 0 << "-" << 2 << 0;
    // A typed 500 is limited to 200, so all three clicks add rows to an empty list.
    QTest::newRow("typed 500 counts as 200") << 10 << 0 << "500" << 3 << 3;
    // An empty box counts as 0, so the click adds no row.
    QTest::newRow("typed nonsense counts as 0") << 10 << 0 << "" << 1 << 0;
}

void OptionsDialogTest::capacityRulesOfAdd()
{
    QFETCH(int, capacity);
    QFETCH(int, items);
    QFETCH(QString, typed);
    QFETCH(int, clicks);
    QFETCH(int, rows);
    WindowFixture fixture;
    fixture.SetSetting("历史词条数", capacity);
    WriteHistory(fixture, Numbered("q", items));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    // "-" leaves the stored capacity showing in the box.
    if (typed != "-") {
        TypeCapacity(dialog, typed);
    }
    for (int i = 0; i < clicks; ++i) {
        QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn4"), Qt::LeftButton);
    }
    QCOMPARE(Child<QTreeWidget>(dialog, "HistoryLv")->topLevelItemCount(), rows);
    // When rows were added, the last one must be the "新增" row, with no row selected and no editor
    // open.
    if (rows > items) {
        QCOMPARE(Child<QTreeWidget>(dialog, "HistoryLv")->topLevelItem(rows - 1)->text(0), QStringLiteral("新增"));
        QVERIFY(Child<QTreeWidget>(dialog, "HistoryLv")->selectedItems().isEmpty());
        QVERIFY(OpenEditor(Child<QTreeWidget>(dialog, "HistoryLv")) == nullptr);
    }
    // The form still holds the loaded number of items, because adding rows in the dialog is not
    // applied.
    QCOMPARE(form.history().Items().size(), size_t(items)); // nothing applied
}

void OptionsDialogTest::historyPageApplied_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("typed");  // typed into the capacity box, "-" for nothing
    QTest::addColumn<QString>("button"); // BitBtn5 "应用", findButton "关闭(&C)", fontButton page 1's "应用"
    QTest::addColumn<int>("capacity");   // HistoryCapacity afterwards
    QTest::addColumn<int>("stored");     // stored capacity afterwards
    // Typing 3 before 增加 means six rows leave the click no room. Applying then keeps all six rows
    // even though the capacity becomes 3.
    QTest::newRow("lowered below the rows: every row kept") << 6 << "3"
                                                            << "BitBtn5" << 3 << 3;
    // 500 counts as 200, so the click adds "新增" and the applied history holds three rows.
    QTest::newRow("500 stores 200") << 2 << "500"
                                    << "BitBtn5" << 200 << 200;
    // An empty box counts as 0, so the click adds nothing and 0 is stored.
    QTest::newRow("an empty box stores 0") << 2 << ""
                                           << "BitBtn5" << 0 << 0;
    QTest::newRow("0 stores 0") << 2 << "0"
                                << "BitBtn5" << 0 << 0;
    // With 3 typed and two rows the click adds a row in the dialog. BitBtn1 still leaves the
    // history, the capacity and the stored value as they were loaded.
    QTest::newRow("closed: nothing applied") << 2 << "3"
                                             << "BitBtn1" << 10 << 10;
    // BitBtn3 applies only page 1, so the capacity and history changes on page 2 are not applied.
    QTest::newRow("page 1 apply leaves page 2") << 2 << "3"
                                                << "BitBtn3" << 10 << 10;
}

void OptionsDialogTest::historyPageApplied()
{
    QFETCH(int, items);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(int, capacity);
    QFETCH(int, stored);
    WindowFixture fixture;
    const QStringList history = Numbered("历史", items);
    WriteHistory(fixture, history);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The text being typed in the search box must survive the history being replaced in its
    // drop-down.
    controls.searchBox->setEditText(QStringLiteral("正在输入"));
    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    if (typed != "-") {
        TypeCapacity(dialog, typed);
    }
    QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn4"), Qt::LeftButton); // "新增" while there is room
    // The dialog's rows are taken before the button is pressed. An applied case expects the
    // drop-down and the file to equal them.
    const QStringList rows = HistoryRows(dialog);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);

    const bool applied = button == "BitBtn5";
    QCOMPARE(form.history().Capacity(), capacity);
    QCOMPARE(fixture.Setting("历史词条数").toInt(), stored);
    QCOMPARE(DropDown(form), applied ? rows : history);
    QCOMPARE(FileLines(fixture.Path("history.txt")), applied ? rows : history);
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("正在输入"));
    // After applying, the box reads back the limited value, so a typed 500 shows 200 and an empty
    // box shows 0.
    if (applied) {
        QCOMPARE(Child<SpinEdit>(dialog, "HisSe")->text(), QString::number(capacity));
    }
}

void OptionsDialogTest::historyRowsEditedInPlace_data()
{
    QTest::addColumn<QString>("script"); // steps: select:N, edit, type:T, enter, escape, delete, apply
    QTest::addColumn<QStringList>("history");
    const QStringList start{"甲", "乙", "丙"};
    QTest::newRow("Enter keeps the edit") << "select:1;edit;type:改;enter;apply" << QStringList{"甲", "改", "丙"};
    QTest::newRow("Escape drops it") << "select:1;edit;type:改;escape;apply" << start;
    QTest::newRow("edited but not applied") << "select:1;edit;type:改;enter" << start;
    // BitBtn8 with no current row opens no editor, so the type and enter steps that follow find
    // none and do nothing.
    QTest::newRow("no selection: no edit") << "edit;type:改;enter;apply" << start;
    QTest::newRow("delete the selected row") << "select:0;delete;apply" << QStringList{"乙", "丙"};
    // BitBtn9 with no current row removes nothing, and applying keeps all three rows.
    QTest::newRow("delete with no selection") << "delete;apply" << start;
}

void OptionsDialogTest::historyRowsEditedInPlace()
{
    QFETCH(QString, script);
    QFETCH(QStringList, history);
    WindowFixture fixture;
    WriteHistory(fixture, {"甲", "乙", "丙"});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "TabSheet2"));
    // Each step is split on ';' and then at its first ':'. "select:1" gives op select and arg 1,
    // and "edit" gives an empty arg.
    for (const QString &step : script.split(';')) {
        const QString op = step.section(':', 0, 0);
        const QString arg = step.section(':', 1);
        // The editor is looked up before each step, so type, enter and escape act only on an
        // editor that is already open. Without one those steps are skipped.
        QLineEdit *editor = OpenEditor(Child<QTreeWidget>(dialog, "HistoryLv"));
        if (op == "select") {
            Child<QTreeWidget>(dialog, "HistoryLv")
                ->setCurrentItem(Child<QTreeWidget>(dialog, "HistoryLv")->topLevelItem(arg.toInt()));
        } else if (op == "edit") {
            // BitBtn8 asks for an in-place editor on the current row. The next step's lookup finds
            // it if one opened.
            QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn8"), Qt::LeftButton);
        } else if (op == "type" && editor != nullptr) {
            editor->selectAll();
            editor->insert(arg); // typed text that keys cannot spell
        } else if ((op == "enter" || op == "escape") && editor != nullptr) {
            QTest::keyClick(editor, op == "enter" ? Qt::Key_Return : Qt::Key_Escape);
            QCoreApplication::processEvents(); // the list takes a kept edit from the event loop
        } else if (op == "delete") {
            // BitBtn9 removes the current row from the dialog's list only. Nothing reaches the
            // form until BitBtn5 is pressed.
            QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn9"), Qt::LeftButton);
        } else if (op == "apply") {
            QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn5"), Qt::LeftButton);
        }
    }
    QVERIFY(dialog.isVisible()); // Escape in the editor does not close the dialog
    // BitBtn1 closes without applying, so the drop-down and the file show only what an earlier
    // apply step wrote.
    QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(DropDown(form), history);
    QCOMPARE(FileLines(fixture.Path("history.txt")), history);
}

void OptionsDialogTest::favouritesAddedAndChosen()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, {{Gbk("词条一"), Gbk("解释")}, {Gbk("词条二"), Gbk("解释")}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Search("词条");
    // Row -1 clears the selection in the result list, so the trigger that follows has no headword
    // to add.
    SelectRow(form, -1);
    controls.addFavouriteAction->trigger(); // no row selected: nothing
    QVERIFY(!QFile::exists(fixture.Path("ReUse.txt")));
    SelectRow(form, 1);
    controls.addFavouriteAction->trigger();
    controls.addFavouriteAction->trigger(); // the same headword twice gives two lines
    SelectRow(form, 0);
    controls.addFavouriteAction->trigger();
    // Each add appends the selected row's headword as a Gbk line ended by CRLF, in the order added
    // and with duplicates kept. Row 1 holds 词条二 and row 0 holds 词条一.
    QCOMPARE(ReadFileBytes(fixture.Path("ReUse.txt")),
             QByteArray::fromStdString(Gbk("词条二\r\n词条二\r\n词条一\r\n")));

    const int rowsBefore = RowCount(form);
    controls.searchBox->setEditText(QStringLiteral("别的"));
    QStringList shown;
    bool closed = false;
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &setup = dynamic_cast<OptionsDialog &>(dialog);
        for (int i = 0; i < Child<QListWidget>(setup, "UseLb")->count(); ++i) {
            shown << Child<QListWidget>(setup, "UseLb")->item(i)->text();
        }
        // The centre of the third row is clicked to select it and then double-clicked. That must
        // choose it and close the dialog, and the callback returns whatever result this left.
        const QPoint third =
            Child<QListWidget>(setup, "UseLb")->visualItemRect(Child<QListWidget>(setup, "UseLb")->item(2)).center();
        QTest::mouseClick(Child<QListWidget>(setup, "UseLb")->viewport(), Qt::LeftButton, {}, third);
        QTest::mouseDClick(Child<QListWidget>(setup, "UseLb")->viewport(), Qt::LeftButton, {}, third);
        closed = !setup.isVisible();
        return setup.result();
    });
    controls.favouritesButton->click();
    QCOMPARE(shown, (QStringList{"词条二", "词条二", "词条一"}));
    QVERIFY(closed);
    // The chosen favourite replaces the search text but starts no search, so the result rows and
    // the single drop-down entry stay as they were.
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("词条一"));
    QCOMPARE(RowCount(form), rowsBefore);     // no search was started
    QCOMPARE(controls.searchBox->count(), 1); // the drop-down list holds the one search
}

void OptionsDialogTest::chooseWithoutSelectionKeepsDialogOpen()
{
    WindowFixture fixture;
    WriteFileBytes(fixture.Path("ReUse.txt"), QByteArray::fromStdString(Gbk("常用一\r\n")));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    controls.searchBox->setEditText(QStringLiteral("原来的"));
    const std::unique_ptr<OptionsDialog> dialogOwned = MakeOptionsDialog(form);
    OptionsDialog &dialog = *dialogOwned;
    dialog.show();
    Child<QTabWidget>(dialog, "PageControl1")->setCurrentWidget(Child<QWidget>(dialog, "TabSheet3"));
    // BitBtn6 with no current row neither closes the dialog nor changes the search text. With row
    // 0 current, the same click closes the dialog and puts 常用一 in the box.
    QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn6"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("原来的"));
    Child<QListWidget>(dialog, "UseLb")->setCurrentRow(0);
    QTest::mouseClick(Child<QPushButton>(dialog, "BitBtn6"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("常用一"));
}

void OptionsDialogTest::everyButtonLiesWholeInItsPage()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const std::unique_ptr<OptionsDialog> dialog = MakeOptionsDialog(form);
    auto *pages = Child<QTabWidget>(*dialog, "PageControl1");
    // However tall the desktop's font draws the tabs (a Chinese font draws them taller).
    QFont tall = pages->tabBar()->font();
    // A 24-pixel tab font makes the tab bar taller and shrinks the area each page has left for its
    // buttons.
    tall.setPixelSize(24);
    pages->tabBar()->setFont(tall);
    dialog->show();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QWidget *page = pages->currentWidget();
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        // Each page must hold at least one push button, so a page whose buttons went missing fails
        // instead of passing with nothing checked.
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton *button : buttons) {
            // A button's geometry is given in its parent's coordinates, and the whole rectangle
            // must lie inside the page's rect. A failure names the button by its object name.
            QVERIFY2(page->rect().contains(button->geometry()), qPrintable(button->objectName()));
        }
    }
}

// QTEST_MAIN creates the application object the widgets need and runs every slot. The moc include
// supplies the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(OptionsDialogTest)
#include "tst_optionsdialog.moc"
