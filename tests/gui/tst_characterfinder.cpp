// SPDX-License-Identifier: MIT
// The "查字" window: the handwriting pad drawn on with synthetic mouse strokes (candidates, those
// the ticked dictionaries hold first, undo, clear, a click into the search box at its cursor),
// the radical index, the component search, bad drawings and missing tables.
#include "characterfinder.h"
#include "characters/charactertable.h"
#include "guifixture.h"
#include "handwritingpad.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

// A few rows of characters.tbl as the data build writes them.
constexpr std::string_view kTable = "R\t30\t口\t3\t\tmouth\n"
                                    "R\t75\t木\t4\t\ttree\n"
                                    "R\t85\t水\t4\t氵氺\twater\n"
                                    "A\t⺡\t氵\n"
                                    "C\t口\t30\t0\t3\t\n"
                                    "C\t呆\t30\t4\t7\t口木十一丨八\n"
                                    "C\t木\t75\t0\t4\t十一丨八\n"
                                    "C\t本\t75\t1\t5\t木十一丨八\n"
                                    "C\t杏\t75\t3\t7\t木口十一丨八\n"
                                    "C\t林\t75\t4\t8\t木十一丨八\n"
                                    "C\t水\t85\t0\t4\t亅\n"
                                    "C\t氵\t85\t0\t3\t丶\n"
                                    "C\t沐\t85\t4\t7\t氵木十一丨八\n"
                                    "C\t清\t85\t8\t11\t氵青月\n";

/// A program folder with the character tables (unless bare) and a ticked dictionary holding 十,
/// 杏 and 水.
void WriteFolder(WindowFixture &fixture, bool bare = false)
{
    AddDictionary(fixture.Folder(), QStringLiteral("a"), QStringLiteral("甲典"), true,
                  {{Gbk("十"), Gbk("数目")}, {Gbk("杏"), Gbk("杏树")}, {Gbk("水"), Gbk("无色液体")}});
    if (!bare) {
        WriteFileBytes(fixture.Path(QStringLiteral("strokes.dat")),
                       QByteArray::fromStdString(StrokeDataBytes(SampleMedians())));
        WriteFileBytes(fixture.Path(QStringLiteral("characters.tbl")),
                       QByteArray::fromStdString(CharacterTableHeader(kTable) + std::string(kTable)));
        // Of characters of the same strokes the common come first: 沐, then 杏, then 呆 (unlisted).
        WriteFileBytes(fixture.Path(QStringLiteral("charfreq.txt")),
                       QByteArray::fromStdString(Gbk("沐") + "\t900\n" + Gbk("杏") + "\t500\n"));
    }
}

CharacterFinder &Finder(const MainWindow &form)
{
    return *Child<CharacterFinder>(form, "CharacterFinder");
}

/// Draws one stroke on the pad as a mouse would, point by point, and waits for its candidates.
void Draw(CharacterFinder &finder, const InkStroke &stroke)
{
    HandwritingPad *pad = finder.pad();
    QSignalSpy shown(&finder, &CharacterFinder::candidatesShown);
    const auto at = [pad](InkPoint p) { return pad->toPad(p).toPoint(); };
    QTest::mousePress(pad, Qt::LeftButton, {}, at(stroke.front()));
    for (size_t i = 1; i < stroke.size(); ++i) {
        QTest::mouseMove(pad, at(stroke[i]));
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, at(stroke.back()));
    QVERIFY(shown.wait(20000));
}

void DrawAll(CharacterFinder &finder, const std::vector<InkStroke> &strokes)
{
    for (const InkStroke &stroke : strokes) {
        Draw(finder, stroke);
    }
}

/// Clicks a button that starts a recognition, and waits for its candidates.
void ClickAndWait(CharacterFinder &finder, const char *button)
{
    QSignalSpy shown(&finder, &CharacterFinder::candidatesShown);
    QTest::mouseClick(Child<QPushButton>(finder, button), Qt::LeftButton);
    QVERIFY(shown.count() > 0 || shown.wait(20000));
}

QListWidgetItem *ItemOf(const QListWidget &list, const QString &text)
{
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text() == text && (list.item(row)->flags() & Qt::ItemIsEnabled)) {
            return list.item(row);
        }
    }
    qFatal("no item %s in %s", qPrintable(text), qPrintable(list.objectName()));
}

void ClickItem(QListWidget &list, const QString &text)
{
    QListWidgetItem *item = ItemOf(list, text);
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

QString SearchText(const MainWindow &form)
{
    return Controls(form).searchBox->currentText();
}

} // namespace

class CharacterFinderTest : public QObject
{
    Q_OBJECT

private slots:
    // The 手写 button and Ctrl+H open the pad, the menu items the other pages; the tables are
    // read only when a page needs them.
    void opensOnItsPages()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        QVERIFY(form.findChild<CharacterFinder *>() == nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(Controls(form).searchBox->lineEdit(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(Finder(form).isVisible());
        QCOMPARE(Finder(form).page(), FinderPage::Handwriting);
        Finder(form).hide();
        QTest::mouseClick(Child<QToolButton>(form, "HandwritingButton"), Qt::LeftButton);
        QVERIFY(Finder(form).isVisible());
        Child<QAction>(form, "RadicalItem")->trigger();
        QCOMPARE(Finder(form).page(), FinderPage::Radicals);
        Child<QAction>(form, "ComponentItem")->trigger();
        QCOMPARE(Finder(form).page(), FinderPage::Components);
        Child<QAction>(form, "HandwritingItem")->trigger();
        QCOMPARE(Finder(form).page(), FinderPage::Handwriting);
    }

    // 水 drawn stroke by stroke is the first candidate; candidates held by the ticked
    // dictionaries come first; undo takes back a stroke, clear all of them.
    void drawnCharacterIsAmongTheCandidates()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        Child<QToolButton>(form, "HandwritingButton")->click();
        CharacterFinder &finder = Finder(form);
        QVERIFY(QTest::qWaitForWindowExposed(&finder));
        const std::vector<InkStroke> &water = SampleMedians().at(U'水');
        DrawAll(finder, water);
        QCOMPARE(finder.pad()->strokes().size(), water.size());
        QVERIFY2(finder.candidates().startsWith(QStringLiteral("水")), qPrintable(finder.candidates()));
        QVERIFY(Child<QPushButton>(finder, "Candidate0")->isEnabled());

        ClickAndWait(finder, "UndoStrokeButton");
        QCOMPARE(finder.pad()->strokes().size(), water.size() - 1);
        QVERIFY(!finder.candidates().isEmpty());
        ClickAndWait(finder, "ClearPadButton");
        QVERIFY(finder.pad()->strokes().empty());
        QCOMPARE(finder.candidates(), QString());
        QVERIFY(!Child<QPushButton>(finder, "Candidate0")->isEnabled());

        // A horizontal stroke: 一 matches it best, but 十, which the dictionary holds, comes first.
        Draw(finder, {{150, 500}, {500, 490}, {850, 500}});
        const QString candidates = finder.candidates();
        QVERIFY2(candidates.startsWith(QStringLiteral("十")) && candidates.contains(QStringLiteral("一")),
                 qPrintable(candidates));
    }

    // A candidate goes into the search box at its cursor: the live search follows, or without
    // "即时查找" the box is searched.
    void candidateGoesIntoTheSearchBoxAtTheCursor()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        Child<QToolButton>(form, "HandwritingButton")->click();
        CharacterFinder &finder = Finder(form);
        DrawAll(finder, SampleMedians().at(U'水'));

        QLineEdit *box = Controls(form).searchBox->lineEdit();
        box->setText(QStringLiteral("山泉"));
        box->setCursorPosition(1);
        QTest::mouseClick(Child<QPushButton>(finder, "Candidate0"), Qt::LeftButton);
        QCOMPARE(SearchText(form), QStringLiteral("山水泉"));
        QCOMPARE(box->cursorPosition(), 2);
        QVERIFY(Child<QTimer>(form, "LiveTimer")->isActive());

        Child<QAction>(form, "Menu_Live")->trigger(); // off
        box->clear();
        QTest::mouseClick(Child<QPushButton>(finder, "Candidate0"), Qt::LeftButton);
        QCOMPARE(SearchText(form), QStringLiteral("水"));
        QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("水")});
        QVERIFY(HistoryItems(form).contains(QStringLiteral("水")));
    }

    // No stroke, a stroke of one point, more strokes than a character has: no crash, and the
    // pad stays usable.
    void badDrawingsDoNotCrash()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        Child<QToolButton>(form, "HandwritingButton")->click();
        CharacterFinder &finder = Finder(form);
        Child<QPushButton>(finder, "UndoStrokeButton")->click();
        Child<QPushButton>(finder, "ClearPadButton")->click();
        QCOMPARE(finder.candidates(), QString());

        Draw(finder, {{500, 500}});
        QCOMPARE(finder.pad()->strokes().size(), size_t{1});
        for (int i = 0; i < 70; ++i) {
            const float y = 100 + static_cast<float>(i) * 11;
            Draw(finder, {{200, y}, {800, y}});
        }
        QCOMPARE(finder.pad()->strokes().size(), size_t{71});
        ClickAndWait(finder, "ClearPadButton");
        DrawAll(finder, SampleMedians().at(U'水'));
        QVERIFY2(finder.candidates().startsWith(QStringLiteral("水")), qPrintable(finder.candidates()));
    }

    // The radicals by strokes, variant forms under their own strokes; a radical lists its
    // characters by the strokes besides it; a click on one searches it.
    void radicalListsItsCharacters()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        Child<QAction>(form, "RadicalItem")->trigger();
        CharacterFinder &finder = Finder(form);
        QVERIFY(QTest::qWaitForWindowExposed(&finder));
        auto *radicals = Child<QListWidget>(finder, "RadicalList");
        QCOMPARE(CharacterFinder::listedCharacters(*radicals), QStringLiteral("口氵木水氺"));
        QCOMPARE(radicals->item(0)->text(), QStringLiteral("3画"));

        auto *characters = Child<QListWidget>(finder, "RadicalCharacters");
        const std::pair<QString, QString> cases[] = {
            {QStringLiteral("木"), QStringLiteral("木本杏林")},
            {QStringLiteral("氵"), QStringLiteral("水氵沐清")}, // a variant form lists its radical's characters
            {QStringLiteral("口"), QStringLiteral("口呆")},
        };
        for (const auto &[radical, listed] : cases) {
            ClickItem(*radicals, radical);
            QCOMPARE(CharacterFinder::listedCharacters(*characters), listed);
        }
        QCOMPARE(characters->item(0)->text(), QStringLiteral("部外0画"));

        ClickItem(*radicals, QStringLiteral("木"));
        ClickItem(*characters, QStringLiteral("杏"));
        QCOMPARE(SearchText(form), QStringLiteral("杏"));
        QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("杏")});
    }

    // Parts typed or picked list the characters holding all of them, by strokes; a click on one
    // searches it.
    void partsListTheCharactersHoldingThemAll()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &form = fixture.Open();
        Child<QAction>(form, "ComponentItem")->trigger();
        CharacterFinder &finder = Finder(form);
        QVERIFY(QTest::qWaitForWindowExposed(&finder));
        auto *parts = Child<QLineEdit>(finder, "ComponentParts");
        auto *characters = Child<QListWidget>(finder, "ComponentCharacters");
        auto *message = Child<QLabel>(finder, "ComponentMessage");
        const std::pair<QString, QString> cases[] = {
            {QStringLiteral("口木"), QStringLiteral("杏呆")},
            {QStringLiteral("木 口"), QStringLiteral("杏呆")},
            {QStringLiteral("水木"), QStringLiteral("沐")},         // a radical stands for its variant forms
            {QStringLiteral("木"), QStringLiteral("木本沐杏呆林")}, // of 7 strokes the common first
            {QStringLiteral("龍"), QString()},
            {QString(), QString()},
        };
        for (const auto &[typed, listed] : cases) {
            parts->setText(typed);
            QCOMPARE(CharacterFinder::listedCharacters(*characters), listed);
            QCOMPARE(message->isVisibleTo(&finder), !typed.isEmpty() && listed.isEmpty());
        }
        QCOMPARE(message->text(), QString());

        // Picked from the radicals.
        ClickItem(*Child<QListWidget>(finder, "ComponentChoices"), QStringLiteral("氵"));
        ClickItem(*Child<QListWidget>(finder, "ComponentChoices"), QStringLiteral("木"));
        QCOMPARE(parts->text(), QStringLiteral("氵木"));
        QCOMPARE(CharacterFinder::listedCharacters(*characters), QStringLiteral("沐"));
        QCOMPARE(characters->item(0)->text(), QStringLiteral("7画"));
        Child<QPushButton>(finder, "ClearPartsButton")->click();
        QCOMPARE(characters->count(), 0);

        parts->setText(QStringLiteral("口木"));
        ClickItem(*characters, QStringLiteral("杏"));
        QCOMPARE(SearchText(form), QStringLiteral("杏"));
        QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("杏")});
    }

    // Without the tables each page says so, in Chinese, and nothing breaks.
    void missingTablesAreSaid()
    {
        WindowFixture fixture;
        WriteFolder(fixture, true);
        MainWindow &form = fixture.Open();
        Child<QToolButton>(form, "HandwritingButton")->click();
        CharacterFinder &finder = Finder(form);
        QVERIFY(QTest::qWaitForWindowExposed(&finder));
        Draw(finder, {{150, 500}, {850, 500}});
        QCOMPARE(finder.candidates(), QString());
        QCOMPARE(Child<QLabel>(finder, "HandwritingMessage")->text(),
                 QString::fromStdString(msg::CharacterFileMissing(kStrokeDataName)));

        Child<QAction>(form, "RadicalItem")->trigger();
        QCOMPARE(Child<QListWidget>(finder, "RadicalList")->count(), 0);
        QCOMPARE(Child<QLabel>(finder, "RadicalMessage")->text(),
                 QString::fromStdString(msg::CharacterFileMissing(kCharacterTableName)));
        Child<QAction>(form, "ComponentItem")->trigger();
        Child<QLineEdit>(finder, "ComponentParts")->setText(QStringLiteral("口木"));
        QCOMPARE(Child<QListWidget>(finder, "ComponentCharacters")->count(), 0);
        QCOMPARE(Child<QLabel>(finder, "ComponentMessage")->text(),
                 QString::fromStdString(msg::CharacterFileMissing(kCharacterTableName)));
    }

    // Over the bundled stroke data (when the data build has made it): 水 drawn from its medians
    // is among at least ten candidates.
    void bundledStrokeData()
    {
        const QString bundled = QString::fromStdString(BuiltProgramFolder()) + QStringLiteral("strokes.dat");
        if (!QFile::exists(bundled)) {
            QSKIP("no bundled strokes.dat (cmake --build build --target lexivo_data)");
        }
        WindowFixture fixture;
        WriteFolder(fixture, true);
        QVERIFY(QFile::copy(bundled, fixture.Path(QStringLiteral("strokes.dat"))));
        MainWindow &form = fixture.Open();
        Child<QToolButton>(form, "HandwritingButton")->click();
        CharacterFinder &finder = Finder(form);
        DrawAll(finder, SampleMedians().at(U'水'));
        const QString candidates = finder.candidates();
        QVERIFY2(candidates.toUcs4().size() >= 10 && candidates.contains(QStringLiteral("水")), qPrintable(candidates));
    }
};

QTEST_MAIN(CharacterFinderTest)
#include "tst_characterfinder.moc"
