// SPDX-License-Identifier: MIT
// Browsing a dictionary through the main window and the range chooser, and the chooser's
// number fields.
#include "guifixture.h"
#include "rangechooser.h"
#include "resultmodel.h"
#include "spinedit.h"

#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// Types text into a field as the user does (replacing what it shows), optionally leaving it.
void Type(SpinEdit *field, const QString &text, bool leave)
{
    // Selecting everything first makes the typed keys replace the shown text instead of being
    // added to it, so typing "99" into a field showing "6" gives "99" and not "699".
    field->lineEdit()->selectAll();
    QTest::keyClicks(field, text);
    if (leave) {
        // A focus-out with the Tab reason stands in for the user leaving the field; spinEditRules
        // shows the text is clamped only on this event, so callers passing leave=false see the
        // text exactly as typed.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
}

/// Works the chooser by a script of steps separated by ';':
///   row:K      choose row K        type1:N / type2:N  type into a field and leave it
///   raw1:N / raw2:N  type without leaving      leave1  enter and leave the first field
///   ok / cancel      how it closes (ok when neither is given)
int WorkChooser(RangeChooser &chooser, const QString &script, QStringList &ranges, QStringList &fields)
{
    // The range captions are read before any step runs, so `ranges` holds what the chooser listed
    // when it opened, whatever the script does next.
    for (int i = 0; i < Child<QTreeWidget>(chooser, "ListView1")->topLevelItemCount(); ++i) {
        ranges << Child<QTreeWidget>(chooser, "ListView1")->topLevelItem(i)->text(0);
    }
    int result = QDialog::Accepted;
    // Empty parts are skipped, so an empty script or a trailing ';' runs no step; an op matching
    // no branch, such as "ok", is ignored and leaves the result at Accepted.
    for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
        const QString op = step.section(':', 0, 0);
        // section(':', 1) keeps everything after the first colon, so "type1:-20" gives the
        // argument "-20" and the minus sign survives.
        const QString arg = step.section(':', 1);
        if (op == "row") {
            // Making a row current is what fills both fields; for 10000 entries, row 1 puts "5001"
            // and "10000" in them, as chooserRanges checks.
            Child<QTreeWidget>(chooser, "ListView1")
                ->setCurrentItem(Child<QTreeWidget>(chooser, "ListView1")->topLevelItem(arg.toInt()));
        } else if (op == "type1" || op == "raw1") {
            // "type1" leaves the field, so its value is clamped to the field's bounds; "raw1"
            // keeps focus, so a typed -20 or 99999 stays as written.
            Type(Child<SpinEdit>(chooser, "CSpinEdit1"), arg, op == "type1");
        } else if (op == "type2" || op == "raw2") {
            Type(Child<SpinEdit>(chooser, "CSpinEdit2"), arg, op == "type2");
        } else if (op == "leave1") {
            // Only the focus-out is sent, with nothing typed, so the starting "0" is clamped to
            // the minimum; browse_data expects "1" after this step.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(Child<SpinEdit>(chooser, "CSpinEdit1"), &out);
        } else if (op == "cancel") {
            result = QDialog::Rejected;
        }
    }
    // The field texts are read after every step has run, so they show what the user sees when the
    // dialog closes, clamped or not.
    fields << Child<SpinEdit>(chooser, "CSpinEdit1")->text() << Child<SpinEdit>(chooser, "CSpinEdit2")->text();
    return result;
}

} // namespace

// Each *_data slot fills the table that the slot of the same name reads through QFETCH, running it
// once per row.
class BrowseTest : public QObject
{
    Q_OBJECT

private slots:
    void spinEditRules();
    void chooserRanges_data();
    void chooserRanges();
    void browse_data();
    void browse();
    void browseWithoutReadableDictionary_data();
    void browseWithoutReadableDictionary();
};

void BrowseTest::spinEditRules()
{
    SpinEdit field;
    QCOMPARE(field.text(), QStringLiteral("0"));
    field.setMinValue(1);
    field.setMaxValue(20);
    QCOMPARE(field.text(), QStringLiteral("0")); // bounds leave the text alone
    QCOMPARE(field.value(), 0);                  // read as it stands

    // setValue clamps at once, unlike setting the bounds: 25 above the maximum 20 shows "20", and
    // -3 below the minimum 1 shows "1".
    field.setValue(25);
    QCOMPARE(field.text(), QStringLiteral("20"));
    field.setValue(-3);
    QCOMPARE(field.text(), QStringLiteral("1"));

    // Stepping clamps as well: from 1, a step of -1 stays at 1, +5 reaches 6, and +100 stops at
    // the maximum 20.
    field.stepBy(-1);
    QCOMPARE(field.value(), 1);
    field.stepBy(5);
    QCOMPARE(field.value(), 6);
    field.stepBy(100);
    QCOMPARE(field.value(), 20);

    Type(&field, "99", false);
    QCOMPARE(field.value(), 99); // typed and not left: as typed
    // Leaving the field is what clamps the typed 99 down to the maximum 20.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&field, &out);
    QCOMPARE(field.text(), QStringLiteral("20"));

    Type(&field, "x7y", false); // letters are not taken
    QCOMPARE(field.text(), QStringLiteral("7"));
    // Setting the line edit's text directly does not go through typed keys, which is how a lone
    // minus sign gets into the field.
    field.lineEdit()->setText("-");
    QCOMPARE(field.value(), 1); // no number: minValue, and the field shows it
    QCOMPARE(field.text(), QStringLiteral("1"));
}

// Each listed range covers 5000 entries and the last one ends at the count: 12345 entries give
// three rows, the last being 10001-->12345.
void BrowseTest::chooserRanges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("fields");
    // With 5001 entries the second range holds a single entry, so both fields show "5001".
    QTest::newRow("5001") << 5001 << QStringList{"1-->5000", "5001-->5001"} << 1 << QStringList{"5001", "5001"};
    QTest::newRow("10000") << 10000 << QStringList{"1-->5000", "5001-->10000"} << 1 << QStringList{"5001", "10000"};
    QTest::newRow("12345") << 12345 << QStringList{"1-->5000", "5001-->10000", "10001-->12345"} << 2
                           << QStringList{"10001", "12345"};
    QTest::newRow("12345, first row") << 12345 << QStringList{"1-->5000", "5001-->10000", "10001-->12345"} << 0
                                      << QStringList{"1", "5000"};
}

void BrowseTest::chooserRanges()
{
    QFETCH(int, count);
    QFETCH(QStringList, ranges);
    QFETCH(int, row);
    QFETCH(QStringList, fields);
    RangeChooser chooser;
    // Title and size are checked before any entry count is set.
    QCOMPARE(chooser.windowTitle(), QStringLiteral("SBrow"));
    QCOMPARE(chooser.size(), QSize(274, 200));
    chooser.setEntryCount(count);

    QStringList shown;
    for (int i = 0; i < Child<QTreeWidget>(chooser, "ListView1")->topLevelItemCount(); ++i) {
        shown << Child<QTreeWidget>(chooser, "ListView1")->topLevelItem(i)->text(0);
    }
    QCOMPARE(shown, ranges);
    // Before a row is chosen nothing is selected and the first field still shows its starting "0".
    QVERIFY(Child<QTreeWidget>(chooser, "ListView1")->selectedItems().isEmpty());
    QCOMPARE(Child<SpinEdit>(chooser, "CSpinEdit1")->text(), QStringLiteral("0"));
    // The second field's upper bound follows the entry count.
    QCOMPARE(Child<SpinEdit>(chooser, "CSpinEdit2")->maxValue(), count);

    Child<QTreeWidget>(chooser, "ListView1")
        ->setCurrentItem(Child<QTreeWidget>(chooser, "ListView1")->topLevelItem(row));
    QCOMPARE(
        QStringList({Child<SpinEdit>(chooser, "CSpinEdit1")->text(), Child<SpinEdit>(chooser, "CSpinEdit2")->text()}),
        fields);
    int32_t first = 0;
    int32_t end = 0;
    // range() turns the one-based fields into a zero-based first and an exclusive end: "5001" and
    // "10000" give first 5000 and end 10000.
    chooser.range(first, end);
    QCOMPARE(first, fields[0].toInt() - 1);
    QCOMPARE(end, fields[1].toInt());
}

void BrowseTest::browse_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("script"); // empty: the chooser must not be shown
    QTest::addColumn<QStringList>("fields");
    // A rows value of 0 with empty firstRow and lastRow means the list was replaced with nothing.
    QTest::addColumn<int>("rows"); // -1: the list stays as it was
    QTest::addColumn<QString>("firstRow");
    QTest::addColumn<QString>("lastRow");
    // Counts up to 5000 are listed whole with no chooser; captions are "A" plus the zero-based
    // entry number in five digits.
    QTest::newRow("5000 listed whole") << 5000 << "" << QStringList{} << 5000 << "A00000"
                                       << "A04999";
    QTest::newRow("3 listed whole") << 3 << "" << QStringList{} << 3 << "A00000"
                                    << "A00002";
    QTest::newRow("5001, second range") << 5001 << "row:1" << QStringList{"5001", "5001"} << 1 << "A05000"
                                        << "A05000";
    QTest::newRow("10000, second range") << 10000 << "row:1" << QStringList{"5001", "10000"} << 5000 << "A05000"
                                         << "A09999";
    QTest::newRow("12345, last range") << 12345 << "row:2" << QStringList{"10001", "12345"} << 2345 << "A10000"
                                       << "A12344";
    // A first field past the second lists nothing.
    QTest::newRow("12345, 7000 to 6000") << 12345 << "row:0;type1:7000;type2:6000" << QStringList{"7000", "6000"} << 0
                                         << ""
                                         << "";
    // The listing from entry 1 stops after 5000 rows even though the second field asks for 12000.
    QTest::newRow("12345, 1 to 12000 lists 5000")
        << 12345 << "type1:1;type2:12000" << QStringList{"1", "12000"} << 5000 << "A00000"
        << "A04999";
    // Values typed and left are clamped first: -20 becomes 1 and 99999 becomes 12345, and the
    // listing is then cut to 5000 rows.
    QTest::newRow("12345, out of bounds left clamps")
        << 12345 << "type1:-20;type2:99999" << QStringList{"1", "12345"} << 5000 << "A00000"
        << "A04999";
    // Kept as typed, 12340 to 99999 lists only the entries that exist: 12340 through 12345, six
    // rows from A12339 to A12344.
    QTest::newRow("12345, out of bounds not left: only the overlap")
        << 12345 << "raw1:12340;raw2:99999" << QStringList{"12340", "99999"} << 6 << "A12339"
        << "A12344";
    // A first field of -20 that was never left still lists from the first entry, so 3 in the
    // second field gives three rows.
    QTest::newRow("12345, first below the range not left")
        << 12345 << "raw1:-20;type2:3" << QStringList{"-20", "3"} << 3 << "A00000"
        << "A00002";
    // Cancelling keeps the list even though choosing a row has already filled the fields.
    QTest::newRow("cancel changes nothing") << 12345 << "row:1;cancel" << QStringList{"5001", "10000"} << -1 << ""
                                            << "";
    // The two adjacent literals join into "ok", which WorkChooser ignores; accepting with both
    // fields at their starting 0 keeps the list.
    QTest::newRow("OK with the starting 0 changes nothing") << 12345
                                                            << ""
                                                               "ok"
                                                            << QStringList{"0", "0"} << -1 << ""
                                                            << "";
    // First field clamped to 1, second still 0: the list is emptied rather than kept.
    QTest::newRow("first field entered and left, second 0") << 12345 << "leave1" << QStringList{"1", "0"} << 0 << ""
                                                            << "";
}

void BrowseTest::browse()
{
    QFETCH(int, entries);
    QFETCH(QString, script);
    QFETCH(QStringList, fields);
    QFETCH(int, rows);
    QFETCH(QString, firstRow);
    QFETCH(QString, lastRow);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "big", "大", true, NumberedEntries(entries));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The search runs before the browse so that a kept list can be told apart from a replaced one.
    fixture.Search("A0000"); // ten rows before the browse
    QCOMPARE(RowCount(form), std::min(entries, 10));
    // The marker text on panel 4 reveals whether the browse writes a status.
    Child<QLabel>(form, "StatusPanel4")->setText("kept");
    const QStringList before = fixture.RowCaptions();
    const QString captionBefore = controls.resultModel->firstColumnCaption();

    QStringList ranges;
    QStringList shownFields;
    // The log is cleared so that any entry found afterwards comes from the browse alone.
    fixture.Ui.ClearLog();
    // The queued handler answers the next dialog shown, casting it to the chooser and running the
    // script on it.
    fixture.Ui.Dialogs.push_back(
        [&](QDialog &dialog) { return WorkChooser(static_cast<RangeChooser &>(dialog), script, ranges, shownFields); });
    form.browse(0);

    // An empty log means no dialog was shown, which is expected only for 5000 entries or fewer.
    const bool chooserShown = !fixture.Ui.Log.empty();
    QCOMPARE(chooserShown, entries > 5000);
    if (chooserShown) {
        QCOMPARE(fixture.Ui.Log.front().Kind, QStringLiteral("dialog"));
        QCOMPARE(shownFields, fields);
        // The range count rounds up: (12345 + 4999) / 5000 = 3, and (10000 + 4999) / 5000 = 2.
        QCOMPARE(ranges.size(), (entries + 4999) / 5000);
    }
    if (rows < 0) {
        QCOMPARE(fixture.RowCaptions(), before);
        QCOMPARE(controls.resultModel->firstColumnCaption(), captionBefore);
        return;
    }
    QCOMPARE(RowCount(form), rows);
    QCOMPARE(RowCount(form), rows);
    // The first column caption carries the row count in brackets, for example "词条[5000]".
    QCOMPARE(controls.resultModel->firstColumnCaption(), "词条[" + QString::number(rows) + "]");
    QCOMPARE(PanelText(form, 4), QStringLiteral("kept")); // the browse writes no status
    if (rows > 0) {
        QCOMPARE(RowCaption(form, 0), firstRow);
        QCOMPARE(RowCaption(form, rows - 1), lastRow);
        QCOMPARE(controls.resultModel->dictionary(0), QStringLiteral("大"));
        // A listed row shows its entry like a hit.
        SelectRow(form, rows - 1);
        QCOMPARE(QString::fromStdString(form.entryTitle()), lastRow);
        // Panel 2 shows the selected row against the total, so the last row reads "N/N".
        QCOMPARE(PanelText(form, 2), QString::number(rows) + "/" + QString::number(rows));
    }
}

void BrowseTest::browseWithoutReadableDictionary_data()
{
    // "emptied" tells whether the browse clears the list or leaves the earlier search's rows in
    // place.
    QTest::addColumn<QString>("dictionary"); // "closed": index but no title file; "empty"; "none"
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("reader not open") << "closed" << 0 << true;
    QTest::newRow("empty dictionary") << "empty" << 0 << true;
    QTest::newRow("no slot in the catalogue") << "none" << 0 << false;
    QTest::newRow("slot out of range") << "closed" << 5 << false;
    QTest::newRow("negative slot") << "closed" << -1 << false;
}

void BrowseTest::browseWithoutReadableDictionary()
{
    QFETCH(QString, dictionary);
    QFETCH(int, slot);
    QFETCH(bool, emptied);
    WindowFixture fixture;
    // Removing the title file leaves a dictionary whose reader cannot be opened.
    if (dictionary == "closed") {
        AddDictionary(fixture.Folder(), "c", "坏", false, NumberedEntries(7000));
        QFile::remove(fixture.Path("title.c"));
    } else if (dictionary == "empty") {
        AddDictionary(fixture.Folder(), "c", "空", false, {});
    }
    const bool none = dictionary == "none";
    if (!none) {
        // A second, readable dictionary gives the list one row to lose; with "none" there is no
        // dictionary at all and the list starts empty.
        AddDictionary(fixture.Folder(), "z", "好", true, {{"A", "1"}}); // searched to fill the list
    }
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const int before = none ? 0 : 1;
    if (!none) {
        fixture.Search("A");
    }
    const QString caption = controls.resultModel->firstColumnCaption();
    QCOMPARE(RowCount(form), before);

    form.browse(slot);

    QVERIFY(fixture.Ui.Log.empty()); // no chooser, no message
    QCOMPARE(RowCount(form), emptied ? 0 : before);
    // The model's total must agree with the rows the window shows.
    QCOMPARE(controls.resultModel->totalRows(), RowCount(form));
    QCOMPARE(controls.resultModel->firstColumnCaption(), emptied ? QStringLiteral("词条[0]") : caption);
}

QTEST_MAIN(BrowseTest)
#include "tst_rangechooser.moc"
