// SPDX-License-Identifier: MIT
// The character panel and 发音: the panel opens for a one-character entry with the facts of the
// character tables, draws and replays the stroke order, still tells the rest of a character
// without stroke data, lists the words beginning with the character (a click looks one up), and
// its option and close box are kept in the settings; 发音 speaks or says once why it cannot.
#include "characterpanel.h"
#include "characters/charactertable.h"
#include "guifixture.h"
#include "testsupport.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

using Kind = OutlineCommand::Kind;

void WriteFolder(WindowFixture &fixture)
{
    AddDictionary(fixture.Folder(), QStringLiteral("a"), QStringLiteral("甲典"), true,
                  {{Gbk("水"), Gbk("water")},
                   {Gbk("水果"), Gbk("fruit")},
                   {Gbk("水平"), Gbk("level")},
                   {Gbk("清"), Gbk("clear")},
                   {Gbk("河水"), Gbk("river")}});
    constexpr std::string_view body = "R\t85\t水\t4\t氵氺\twater\n"
                                      "C\t水\t85\t0\t4\t亅\n"
                                      "C\t清\t85\t8\t11\t氵青\n";
    WriteFileBytes(fixture.Path(QString::fromLatin1(kCharacterTableName.data())),
                   QByteArray::fromStdString(CharacterTableHeader(body) + std::string(body)));
    // 水 in two strokes of our own; 清 has none.
    const std::string water = OutlineRecord(
        {{{{Kind::Move, {{480, 80}}}, {Kind::Line, {{540, 80}}}, {Kind::Line, {{540, 900}}}, {Kind::Close, {}}},
          {{510, 80}, {510, 900}}},
         {{{Kind::Move, {{150, 400}}},
           {Kind::Quad, {{300, 380}, {400, 420}}},
           {Kind::Line, {{120, 800}}},
           {Kind::Close, {}}},
          {{150, 400}, {380, 420}, {120, 790}}}});
    WriteFileBytes(fixture.Path(QString::fromLatin1(kOutlineDataName.data())),
                   QByteArray::fromStdString(OutlineFile({{U'水', water}})));
    WriteFileBytes(fixture.Path(QStringLiteral("charfreq.txt")),
                   QByteArray::fromStdString(Gbk("水") + "\t500\n" + Gbk("清") + "\t90\n"));
}

CharacterPanel *Panel(const MainWindow &window)
{
    return Child<CharacterPanel>(window, "CharacterPanel");
}

QString Fact(const MainWindow &window, const char *name)
{
    return Child<QLabel>(window, name)->text();
}

/// Searches the query and picks the row of the headword.
void Pick(WindowFixture &fixture, const QString &query, const QString &headword)
{
    fixture.Search(query);
    const int row = static_cast<int>(fixture.RowCaptions().indexOf(headword));
    QVERIFY2(row >= 0, qPrintable(fixture.RowCaptions().join(QLatin1Char(' '))));
    SelectRow(fixture.Window(), row);
}

} // namespace

class CharacterPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void opensForOneCharacterWithItsFacts()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &window = fixture.Open();
        CharacterPanel *panel = Panel(window);
        QVERIFY(panel->isHidden());
        Pick(fixture, QStringLiteral("水"), QStringLiteral("水"));
        QVERIFY(!panel->isHidden());
        QTRY_VERIFY(panel->hasTable()); // read on a thread of its own
        QCOMPARE(Fact(window, "RadicalLabel"), QStringLiteral("水（第85部，water）"));
        QCOMPARE(Fact(window, "StrokesLabel"), QStringLiteral("4"));
        QCOMPARE(Fact(window, "PartsLabel"), QStringLiteral("亅"));
        QCOMPARE(Fact(window, "FrequencyLabel"), QStringLiteral("第1位"));
        QCOMPARE(Fact(window, "OrderLabel"), QStringLiteral("2画"));
        StrokeOrderView *strokes = panel->strokeOrder();
        QCOMPARE(strokes->strokeCount(), size_t{2});
        QVERIFY(strokes->isAnimating());
        // Drawn at every stage, replayed from the start.
        for (double progress : {0.0, 0.5, 1.0, 1.7, 2.0}) {
            strokes->setProgress(progress);
            QVERIFY(!strokes->grab().isNull());
        }
        QTest::mouseClick(Child<QPushButton>(window, "ReplayButton"), Qt::LeftButton);
        QCOMPARE(strokes->progress(), 0.0);
        QVERIFY(strokes->isAnimating());

        // A word hides it; the next character shows it again.
        Pick(fixture, QStringLiteral("水果"), QStringLiteral("水果"));
        QVERIFY(panel->isHidden());
        Pick(fixture, QStringLiteral("清"), QStringLiteral("清"));
        QVERIFY(!panel->isHidden());
        QCOMPARE(panel->character(), U'清');
    }

    void characterWithoutStrokeDataShowsTheRest()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &window = fixture.Open();
        Pick(fixture, QStringLiteral("清"), QStringLiteral("清"));
        QTRY_VERIFY(Panel(window)->hasTable());
        QCOMPARE(Fact(window, "RadicalLabel"), QStringLiteral("氵（第85部，water）"));
        QCOMPARE(Fact(window, "StrokesLabel"), QStringLiteral("11"));
        QCOMPARE(Fact(window, "PartsLabel"), QStringLiteral("氵青"));
        QCOMPARE(Fact(window, "FrequencyLabel"), QStringLiteral("第2位"));
        QCOMPARE(Fact(window, "OrderLabel"), QStringLiteral("没有笔顺数据"));
        QCOMPARE(Panel(window)->strokeOrder()->strokeCount(), size_t{0});
        QVERIFY(!Panel(window)->strokeOrder()->grab().isNull());
        QVERIFY(!Child<QPushButton>(window, "ReplayButton")->isEnabled());
        QVERIFY(!Panel(window)->strokeOrder()->isAnimating());

        // Without the stroke outlines at all: the facts, and a line that says what is missing.
        QFile::remove(fixture.Path(QString::fromLatin1(kOutlineDataName.data())));
        fixture.Discard();
        MainWindow &again = fixture.Open();
        again.showCharacterInfo(QStringLiteral("水"));
        QTRY_VERIFY(Panel(again)->hasTable());
        QCOMPARE(Fact(again, "PartsLabel"), QStringLiteral("亅"));
        QCOMPARE(Fact(again, "OrderLabel"), QStringLiteral("没有笔顺数据"));
        QVERIFY(Fact(again, "CharacterTablesProblem").contains(QStringLiteral("outlines.dat")));
    }

    void wordsBeginningWithTheCharacterAreLookedUp()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &window = fixture.Open();
        Pick(fixture, QStringLiteral("水"), QStringLiteral("水"));
        auto *words = Child<QListWidget>(window, "CharacterWords");
        QStringList listed;
        for (int i = 0; i < words->count(); ++i) {
            listed << words->item(i)->text();
        }
        QCOMPARE(listed, (QStringList{QStringLiteral("水果"), QStringLiteral("水平")}));
        const QRect place = words->visualItemRect(words->item(1));
        QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("水平")});
        QCOMPARE(window.entryTitle(), Gbk("水平"));
    }

    void optionAndCloseBoxAreKept()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &window = fixture.Open();
        auto *option = Child<QAction>(window, "Menu_CharacterPanel");
        QVERIFY(option->isChecked());
        Pick(fixture, QStringLiteral("水"), QStringLiteral("水"));
        Panel(window)->close(); // the close box
        QVERIFY(Panel(window)->isHidden());
        QVERIFY(!option->isChecked());
        QCOMPARE(fixture.Setting(QStringLiteral("字的信息")).toInt(), 0);
        Pick(fixture, QStringLiteral("清"), QStringLiteral("清"));
        QVERIFY(Panel(window)->isHidden());
        option->trigger(); // on again: the entry on show gets its panel
        QVERIFY(!Panel(window)->isHidden());
        QCOMPARE(fixture.Setting(QStringLiteral("字的信息")).toInt(), 1);

        // Asked for by name, it shows even with the option off.
        option->trigger();
        QVERIFY(Panel(window)->isHidden());
        window.showCharacterInfo(QStringLiteral("水"));
        QVERIFY(!Panel(window)->isHidden());
        QCOMPARE(Panel(window)->character(), U'水');
        QVERIFY(option->isChecked());

        // Kept for the next start.
        option->trigger();
        fixture.Discard();
        MainWindow &again = fixture.Open();
        QVERIFY(!Child<QAction>(again, "Menu_CharacterPanel")->isChecked());
        Pick(fixture, QStringLiteral("水"), QStringLiteral("水"));
        QVERIFY(Panel(again)->isHidden());
    }

    void speakSaysOnceWhyItCannot()
    {
        WindowFixture fixture;
        WriteFolder(fixture);
        MainWindow &window = fixture.Open();
        Pick(fixture, QStringLiteral("水"), QStringLiteral("水"));
        auto *button = Child<QPushButton>(window, "SpeakButton");
        QTest::mouseClick(button, Qt::LeftButton);
        if (button->isChecked()) {
            // A sound output: speaking until the button is pressed again.
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(!button->isChecked());
            return;
        }
        // Headless, without a sound output: said once in a box, then in the status bar only.
        QCOMPARE(fixture.Ui.Messages().size(), 1);
        Child<QAction>(window, "SpeakAction")->trigger();
        QCOMPARE(fixture.Ui.Messages().size(), 1);
        QVERIFY(PanelText(window, 4).contains(QStringLiteral("不能发音")));
    }
};

QTEST_MAIN(CharacterPanelTest)
#include "tst_characterpanel.moc"
