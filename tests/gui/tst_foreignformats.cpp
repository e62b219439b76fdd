// SPDX-License-Identifier: MIT
// The management dialog with sources in other encodings and formats: the import question names
// the encoding a tagged text is recognised in and the import reads it in the chosen one, the
// export writes GBK or UTF-8, and "导入其他格式" makes new dictionaries from a CC-CEDICT text or
// from the folder of a StarDict dictionary.
#include "dictionarymanager.h"
#include "guifixture.h"
#include "importhelpdialog.h"
#include "store/messages.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

using namespace lexivo;
using namespace lexivo::test;

namespace {

const std::vector<Entry> kOneEntry{{"\xb4\xca\xcc\xf5\xd2\xbb", "\xbd\xe2\xca\xcd"}}; // 词条一 / 解释

// Collects, in logged order, every question the scripted UI was asked as "caption|text", so a test
// can check both the wording and that exactly one question was asked.
QStringList Questions(const ScriptedUiServices &ui)
{
    QStringList questions;
    for (const auto &entry : ui.Log) {
        if (entry.Kind == QStringLiteral("question")) {
            questions << entry.Caption + "|" + entry.Text;
        }
    }
    return questions;
}

// Builds UTF-16 little-endian bytes: the byte-order mark first, then each code unit low byte
// before high byte. For example, 你 (U+4F60) becomes 0x60 then 0x4F. A character outside the basic
// plane is already two QChar units, so it comes out as a surrogate pair.
QByteArray Utf16Le(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xff));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

// The slots ending in _data feed rows to the slot of the same name, which runs once per row with a
// fresh WindowFixture.
class ForeignFormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void importQuestionNamesTheEncoding_data();
    void importQuestionNamesTheEncoding();
    void exportInTheChosenEncoding_data();
    void exportInTheChosenEncoding();
    void importOtherFormatMakesNewDictionaries_data();
    void importOtherFormatMakesNewDictionaries();
    void importOtherFolder_data();
    void importOtherFolder();
};

void ForeignFormatsTest::importQuestionNamesTheEncoding_data()
{
    // A one-entry tagged text that each row encodes differently, so only the bytes on disk vary.
    const QString text = QStringLiteral("<#BLOCK>你好\r\n<#NR>hello\r\n<#BLOCK><#NR>");
    QTest::addColumn<QByteArray>("source");
    // The choice is an index into the box, checked against these four captions by the test itself;
    // 0 keeps the recognised encoding.
    QTest::addColumn<int>("choice"); // row of the encoding box: 自动, GB18030, UTF-8, UTF-16
    QTest::addColumn<QString>("shownFound");
    QTest::addColumn<QString>("questionEnd"); // after "中吗？"; empty: nothing added
    QTest::addColumn<QString>("headword");    // the imported entry's headword as shown
    QTest::newRow("UTF-8, recognised") << text.toUtf8() << 0 << "识别为 UTF-8"
                                       << "\n源文件编码：UTF-8，按 UTF-8 读入，转换为 GB18030。"
                                       << "你好";
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8() << 0 << "识别为 UTF-8"
                                       << "\n源文件编码：UTF-8，按 UTF-8 读入，转换为 GB18030。"
                                       << "你好";
    // Choosing GB18030 overrides what was recognised. The label still names UTF-8, but the same
    // bytes decode to a different headword.
    QTest::newRow("UTF-8 read as GB18030 by choice") << text.toUtf8() << 1 << "识别为 UTF-8"
                                                     << "\n源文件编码：UTF-8，按 GB18030 读入，转换为 GB18030。"
                                                     << "浣犲ソ";
    QTest::newRow("UTF-16 with a mark") << Utf16Le(text) << 0 << "识别为 UTF-16"
                                        << "\n源文件编码：UTF-16，按 UTF-16 读入，转换为 GB18030。"
                                        << "你好";
    // For GBK input nothing is added, so the question ends at "中吗？" exactly as before encodings
    // were named.
    QTest::newRow("GBK: the question as ever") << QByteArray::fromStdString(Gbk(text)) << 0 << "识别为 GB18030"
                                               << ""
                                               << "你好";
}

// The answers and dialog handlers are queued before managerButton is clicked, since the dialogs
// open from within that click. Row 0 is picked and BitBtn4 opens the import dialog, which the
// handler fills and accepts.
void ForeignFormatsTest::importQuestionNamesTheEncoding()
{
    QFETCH(QByteArray, source);
    QFETCH(int, choice);
    QFETCH(QString, shownFound);
    QFETCH(QString, questionEnd);
    QFETCH(QString, headword);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kOneEntry);
    WriteFileBytes(fixture.Path("src.txt"), source);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The single yes answers the confirmation question; Questions() below expects that question
    // and no other.
    fixture.Ui.Answers.push_back(true);
    WorkManagement(fixture, [](DictionaryManager &mng) {
        SelectRow(mng, 0);
        Child<QPushButton>(mng, "BitBtn4")->click();
    });
    QString found;
    QStringList choices;
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &im = dynamic_cast<ImportHelpDialog &>(dialog);
        auto *box = Child<QComboBox>(im, "EncodingBox");
        for (int i = 0; i < box->count(); ++i) {
            choices << box->itemText(i);
        }
        Child<QLineEdit>(im, "Edit1")->setText(fixture.Path("src.txt"));
        // The label is read before the choice changes, so it shows what was recognised in the file
        // rather than what was chosen.
        found = Child<QLabel>(im, "FoundEncoding")->text();
        box->setCurrentIndex(choice);
        im.accept();
        return im.result();
    });
    controls.managerButton->click();

    QCOMPARE(choices, (QStringList{"自动", "GB18030", "UTF-8", "UTF-16"}));
    QCOMPARE(found, shownFound);
    QCOMPARE(Questions(fixture.Ui),
             QStringList{"警告|确实要将" + fixture.Path("src.txt") + "导入词典一中吗？" + questionEnd});
    // One message means the import reported once; the next line pins its text.
    QCOMPARE(fixture.Ui.Messages().size(), 1); // the import's message, whatever its status
    QCOMPARE(fixture.Ui.Messages().first(), QStringLiteral("文件导入完成"));
    form.browse(0);
    // The existing entry comes first, then the imported one under the headword its chosen encoding
    // produced.
    QCOMPARE(fixture.RowCaptions(), (QStringList{"词条一", headword}));
}

void ForeignFormatsTest::exportInTheChosenEncoding_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QByteArray>("written");
    // The export writes the trailing blank line after the entry, so the expected bytes include it.
    const QString text = QStringLiteral("<#BLOCK>词条一\r\n<#NR>解释\r\n\r\n<#BLOCK><#NR>");
    // A choice of -1 leaves the box untouched, which tests that GBK is written by default.
    QTest::newRow("GBK, the default") << -1 << QByteArray::fromStdString(Gbk(text));
    QTest::newRow("GBK, chosen") << 0 << QByteArray::fromStdString(Gbk(text));
    QTest::newRow("UTF-8") << 1 << text.toUtf8();
}

void ForeignFormatsTest::exportInTheChosenEncoding()
{
    QFETCH(int, choice);
    QFETCH(QByteArray, written);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kOneEntry);
    MainWindow &form = fixture.Open();
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    QStringList choices;
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        auto *box = Child<QComboBox>(mng, "ExportEncodingBox");
        for (int i = 0; i < box->count(); ++i) {
            choices << box->itemText(i);
        }
        // The default is checked before any change, so the "-1" row and the "0" row start from the
        // same state.
        QCOMPARE(box->currentIndex(), 0);
        if (choice >= 0) {
            box->setCurrentIndex(choice);
        }
        SelectRow(mng, 0);
        Child<QPushButton>(mng, "BitBtn3")->click();
    });
    Controls(form).managerButton->click();

    QCOMPARE(choices, (QStringList{"导出为 GBK", "导出为 UTF-8"}));
    // A successful export shows no message box, so any message here means a failure.
    QVERIFY(fixture.Ui.Messages().isEmpty());
    QCOMPARE(ReadFileBytes(fixture.Path("out.txt")), written);
}

void ForeignFormatsTest::importOtherFormatMakesNewDictionaries_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("name");     // typed into the name box
    QTest::addColumn<bool>("accepted");    // the name box confirmed
    QTest::addColumn<QStringList>("rows"); // the management dialog's rows afterwards
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("hits");
    // Two lines, each with traditional form, simplified form, pinyin in brackets and
    // slash-separated senses, after a comment line.
    const QByteArray cedict = QStringLiteral("# CC-CEDICT\n"
                                             "水 水 [shui3] /water/river/\n"
                                             "漢字 汉字 [han4 zi4] /Chinese character/\n")
                                  .toUtf8();
    QTest::newRow("a CC-CEDICT text, named")
        << cedict << "我的词典" << true << QStringList{"词典一", "我的词典"} << "汉字" << QStringList{"汉字"};
    QTest::newRow("the name box cancelled: nothing made")
        << cedict << "我的词典" << false << QStringList{"词典一"} << "" << QStringList{};
    // Bytes in no known format, with an empty name, must leave the shelf as it was.
    QTest::newRow("a file of no known format: nothing made")
        << QByteArray("\x01\x02garbage") << "" << true << QStringList{"词典一"} << "" << QStringList{};
}

void ForeignFormatsTest::importOtherFormatMakesNewDictionaries()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QStringList, rows);
    QFETCH(QString, search);
    QFETCH(QStringList, hits);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kOneEntry);
    WriteFileBytes(fixture.Path("cedict_ts.u8"), source);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The queued file name answers the single file dialog the import opens; every row uses the
    // same path.
    fixture.Ui.FileNames.push_back(fixture.Path("cedict_ts.u8"));
    QStringList rowsAfter;
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        auto *button = Child<QPushButton>(mng, "BitBtnImportOther");
        QCOMPARE(button->text(), QStringLiteral("导入其他格式"));
        QCOMPARE(button->menu(), Child<QMenu>(mng, "ImportOtherMenu"));
        QStringList items;
        for (const QAction *action : button->menu()->actions()) {
            items << action->objectName() + "|" + action->text();
        }
        QCOMPARE(items, (QStringList{"ImportOtherFile|从文件导入…", "ImportOtherFolder|从文件夹导入…",
                                     "AddMdict|添加MDict词典…"}));
        // Triggering the action runs the whole import inside the management dialog, so the rows
        // are read afterwards to see what it added.
        Child<QAction>(mng, "ImportOtherFile")->trigger();
        auto *list = Child<QTreeWidget>(mng, "SelCdLv");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rowsAfter << list->topLevelItem(i)->text(0);
        }
    });
    // The name box handler types the row's name and confirms or cancels it as the row says.
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &input = dynamic_cast<QInputDialog &>(dialog);
        input.setTextValue(name);
        return accepted ? QDialog::Accepted : QDialog::Rejected;
    });
    controls.managerButton->click();

    QCOMPARE(fixture.Ui.FileDialogs.size(), size_t{1});
    QVERIFY(fixture.Ui.FileDialogs.front().Filter.contains("*.ifo *.index *.u8 *.txt *.idx *.dict *.dz"));
    QCOMPARE(rowsAfter, rows);
    // Each row of the list stands for one shelf slot, so the counts must agree.
    QCOMPARE(form.shelf().SlotCount(), rows.size());
    // Every outcome of an import that ran is told; a cancelled one says nothing.
    QCOMPARE(fixture.Ui.Messages().size(), accepted ? 1 : 0);
    // Slot 0 is the dictionary made up front; each later slot is a new one, which must have its
    // menu item captioned with its name and be open.
    for (int slot = 1; slot < rows.size(); ++slot) {
        QAction *item = DictionaryAction(form, slot);
        QVERIFY(item != nullptr);
        QVERIFY(item->text().endsWith(rows[slot]));
        QVERIFY(form.shelf().IsOpen(slot));
    }
    // An empty search marks the rows where nothing was made, so there is nothing to look up.
    if (!search.isEmpty()) {
        fixture.Ui.ClearLog();
        for (int slot = 1; slot < rows.size(); ++slot) {
            QVERIFY(form.shelf().IsTicked(slot)); // searched at once
        }
        fixture.Search(search);
        QCOMPARE(fixture.RowCaptions(), hits);
    }
}

void ForeignFormatsTest::importOtherFolder_data()
{
    QTest::addColumn<bool>("chosen");      // the folder dialog answered, not cancelled
    QTest::addColumn<bool>("dictionary");  // the folder holds a StarDict dictionary
    QTest::addColumn<QStringList>("rows"); // the management dialog's rows afterwards
    // The %1 is replaced with the temporary folder's path when compared below, since that path is
    // only known at run time.
    QTest::addColumn<QString>("message");  // %1: the folder; empty: nothing said
    QTest::addColumn<QStringList>("hits"); // searching 水 in every dictionary afterwards
    QTest::newRow("a StarDict folder") << true << true << QStringList{"词典一", "Test Book"}
                                       << "文件导入完成：2条词条，1部词典：Test Book" << QStringList{"水", "水果"};
    QTest::newRow("an empty folder: its reason, nothing made")
        << true << false << QStringList{"词典一"}
        << "无法读取%1：" + QString::fromUtf8(msg::kNoDictionaryInFolder.data(), msg::kNoDictionaryInFolder.size()) +
               "，没有导入"
        << QStringList{};
    QTest::newRow("the folder dialog cancelled") << false << true << QStringList{"词典一"} << "" << QStringList{};
}

void ForeignFormatsTest::importOtherFolder()
{
    QFETCH(bool, chosen);
    QFETCH(bool, dictionary);
    QFETCH(QStringList, rows);
    QFETCH(QString, message);
    QFETCH(QStringList, hits);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kOneEntry);
    // Without a dictionary the temporary folder stays empty, which gives the "no dictionary"
    // outcome.
    const test::TempFolder source;
    if (dictionary) {
        test::WriteStarDict(source.Path, "fruit", test::MakeStarDict({{"水", "water"}, {"水果", "fruit"}}, "m"));
    }
    const QString folder = QString::fromStdString(source.Path);
    MainWindow &form = fixture.Open();
    // The file list from before is compared later, to prove that a failed or cancelled import
    // leaves no file behind.
    const QStringList filesBefore = QDir(fixture.Folder()).entryList(QDir::Files);
    // A nullopt answer plays the user cancelling the folder picker.
    fixture.Ui.Folders.push_back(chosen ? std::optional<QString>(folder) : std::nullopt);
    QStringList rowsAfter;
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        Child<QAction>(mng, "ImportOtherFolder")->trigger();
        auto *list = Child<QTreeWidget>(mng, "SelCdLv");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rowsAfter << list->topLevelItem(i)->text(0);
        }
    });
    // The name box is accepted with its text untouched; the first row then expects the caption
    // "Test Book".
    fixture.Ui.Dialogs.push_back([](QDialog &) { return QDialog::Accepted; }); // the name left empty
    Controls(form).managerButton->click();

    QStringList asked;
    for (const auto &entry : fixture.Ui.Log) {
        asked << entry.Kind + "|" + entry.Caption;
    }
    // The log must show, in order, the management dialog and then the folder picker with its
    // caption. When a folder was chosen, the name box and one message titled with the application
    // title follow, even for the empty folder.
    QStringList expectedAsked{"dialog|MngForm", "folder|导入其他格式：选择词典所在的文件夹"};
    if (chosen) {
        expectedAsked << "dialog|ImportNameForm"
                      << "message|" + applicationTitle();
    }
    QCOMPARE(asked, expectedAsked);
    QCOMPARE(fixture.Ui.Messages(),
             message.isEmpty() ? QStringList{} : QStringList{QString(message).replace("%1", folder)});
    QCOMPARE(rowsAfter, rows);
    QCOMPARE(form.shelf().SlotCount(), rows.size());
    // A single row means nothing was made, so only the unchanged folder is left to check.
    if (rows.size() == 1) {
        QCOMPARE(QDir(fixture.Folder()).entryList(QDir::Files), filesBefore); // not even an empty one
        return;
    }
    // Slot 1 is the imported dictionary; it is ticked without user action, so the search below
    // reaches it.
    QVERIFY(DictionaryAction(form, 1)->isChecked()); // an imported dictionary is searched at once
    fixture.Search("水");
    QCOMPARE(fixture.RowCaptions(), hits);
}

// QTEST_MAIN supplies main() and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ForeignFormatsTest)
#include "tst_foreignformats.moc"
