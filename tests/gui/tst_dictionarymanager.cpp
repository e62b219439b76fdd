// SPDX-License-Identifier: MIT
// The management dialog with its name and import dialogs: creation up to 20
// dictionaries, export, import with its question and its progress window, the guards that hold
// while an import yields to the event loop, and browsing.
#include "dictionarymanager.h"
#include "guifixture.h"
#include "importhelpdialog.h"
#include "importprogressdialog.h"
#include "newdictionarydialog.h"
#include "store/userlists.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

using namespace lexivo;
using namespace lexivo::test;

namespace {

const std::vector<Entry> kTwoEntries{{"\xb4\xca\xcc\xf5\xd2\xbb", "\xbd\xe2\xca\xcd"},  // 词条一 / 解释
                                     {"\xb4\xca\xcc\xf5\xb6\xfe", "\xbd\xe2\xca\xcd"}}; // 词条二 / 解释

/// Entries of a slot as its browse lists them (the result list shows them afterwards).
int EntryCount(MainWindow &form, int slot)
{
    // Browsing fills the main window's result list, so the count comes from whatever reader the
    // window holds for the slot at that moment. After an import this tells a fresh reader (4 rows)
    // from the old one (2 rows).
    form.browse(slot);
    return RowCount(form);
}

// Captions in column 0 of the manager's top-level dictionary rows, top to bottom. The list is
// looked up again for each row, so a list rebuilt between calls is still read correctly.
QStringList Rows(const DictionaryManager &mng)
{
    QStringList rows;
    for (int i = 0; i < Child<QTreeWidget>(mng, "SelCdLv")->topLevelItemCount(); ++i) {
        rows << Child<QTreeWidget>(mng, "SelCdLv")->topLevelItem(i)->text(0);
    }
    return rows;
}

// Keeps, in log order, the captions of the records of kind "dialog". Comparing the whole list
// catches a dialog that never opened as well as one opened twice.
QStringList DialogsShown(const ScriptedUiServices &ui)
{
    QStringList names;
    for (const auto &record : ui.Log) {
        if (record.Kind == u"dialog") {
            names << record.Caption;
        }
    }
    return names;
}

// Caption and text are joined with "|" so that a single comparison checks both. Only records of
// kind "question" are kept.
QStringList Questions(const ScriptedUiServices &ui)
{
    QStringList texts;
    for (const auto &record : ui.Log) {
        if (record.Kind == u"question") {
            texts << record.Caption + "|" + record.Text;
        }
    }
    return texts;
}

// Import source in the tagged format, ending with the empty block the help text asks for. Its byte
// size is the progress maximum expected in importYieldsButNothingTouchesTheSlot. Importing it into
// a dictionary built from kTwoEntries gives 4 entries.
const QByteArray kTwoMoreEntries =
    QByteArray::fromStdString(Gbk("<#BLOCK>词条三<#NR>解释三<#BLOCK>词条四<#NR>解释四<#BLOCK><#NR>"));

} // namespace

// Each slot builds its own WindowFixture and folder, so no dictionary, setting or scripted answer
// carries over from one test to the next. The _data slots feed rows to the slot of the same name.
class ManagementDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogLayoutAndCaptions();
    void creationUpToTwentyDictionaries();
    void creationOfferDefaultNameEveryTime();
    void creationCancelledCreatesNothing();
    void exportWithoutSelectionDoesNothing();
    void exportProposesNameAndWritesTaggedText();
    void exportOfDictionaryNotOpenIsRefused();
    void importWithoutSelectionShowsNoDialog();
    void importAsksWithPathAsTyped_data();
    void importAsksWithPathAsTyped();
    void importReplacesReaderAndAppends();
    void importOfMissingSourceLeavesReader();
    void importYieldsButNothingTouchesTheSlot();
    void browseClosesWithOk_data();
    void browseClosesWithOk();
};

void ManagementDialogTest::dialogLayoutAndCaptions()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The manager is built directly, outside the main window's button. This lets its layout be
    // checked without queuing a script for it.
    DictionaryManager mng(form.shelf(), form, fixture.Ui, form);
    QCOMPARE(mng.parent(), &form);
    QCOMPARE(mng.windowTitle(), QStringLiteral("词典管理"));
    QCOMPARE(mng.size(), QSize(405, 224));
    QVERIFY(Child<QPushButton>(mng, "BitBtn6")->isDefault());
    const QStringList captions{Child<QPushButton>(mng, "BitBtn1")->text(), Child<QPushButton>(mng, "BitBtn3")->text(),
                               Child<QPushButton>(mng, "BitBtn4")->text(), Child<QPushButton>(mng, "BitBtn6")->text(),
                               Child<QPushButton>(mng, "BitBtn5")->text()};
    QCOMPARE(captions, (QStringList{"新增词典", "导出文件", "导入词条", "浏览词典", "关闭(&C)"}));

    NewDictionaryDialog cre(&mng);
    QCOMPARE(cre.windowTitle(), QStringLiteral("新建词典"));
    QCOMPARE(cre.size(), QSize(523, 135));
    QCOMPARE(Child<QLabel>(cre, "Label1")->text(), QStringLiteral("请输入词典名称"));
    QVERIFY(Child<QPushButton>(cre, "BitBtn1")->isDefault());

    // Queued file names are used in order. The first click gets a path, the second gets nullopt,
    // which stands for a cancelled file dialog.
    ImportHelpDialog im(fixture.Ui, &mng);
    QCOMPARE(im.windowTitle(), QStringLiteral("导入词条"));
    QCOMPARE(im.size(), QSize(567, 285));
    QCOMPARE(Child<QPlainTextEdit>(im, "Memo1")->toPlainText().split('\n'),
             (QStringList{"导入词条：", "    是从文本文件中导入词条，文本文件必须事先按一定的格式编辑好。", "格式：",
                          "<#BLOCK>词条一<#NR>解释<#BLOCK>词条二<#NR>解释<#BLOCK><#NR>", "",
                          "注意：<#BLOCK>,<#NR>必须为大写", "     在最后必须有一空的词条，即：<#BLOCK><#NR>", "",
                          "如果是英汉对照，按此格式：", "<#BLOCK>item<#HZ>词条<#NR><#BLOCK><#NR>"}));
    QVERIFY(Child<QLineEdit>(im, "Edit1")->text().isEmpty());
    QVERIFY(Child<QPushButton>(im, "BitBtn1")->isDefault());

    // "选择源文件": a confirmed path replaces the box's text, a cancel keeps it.
    fixture.Ui.FileNames = {QStringLiteral("/x/a.txt"), std::nullopt};
    Child<QPushButton>(im, "BitBtn3")->click();
    QCOMPARE(im.sourceFile(), QStringLiteral("/x/a.txt"));
    Child<QPushButton>(im, "BitBtn3")->click();
    QCOMPARE(im.sourceFile(), QStringLiteral("/x/a.txt"));
    // Only the first recorded file-dialog setup is checked. Both clicks are expected to ask for
    // the same default suffix.
    QCOMPARE(fixture.Ui.FileDialogs.front().DefaultSuffix, QStringLiteral("TXT"));

    ImportProgressDialog progress(&form);
    QCOMPARE(progress.size(), QSize(403, 86));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Child<QLabel>(progress, "Label1")->text(), QStringLiteral("导入进度"));
    QCOMPARE(Child<QProgressBar>(progress, "ProgressBar1")->maximum(), 100);
    // Counts beyond the bar's own range are shown to scale.
    progress.setRange(0, int64_t{1} << 40);
    progress.setPosition(int64_t{1} << 39);
    QCOMPARE(Child<QProgressBar>(progress, "ProgressBar1")->value() * 2,
             Child<QProgressBar>(progress, "ProgressBar1")->maximum() +
                 (Child<QProgressBar>(progress, "ProgressBar1")->maximum() & 1));
}

void ManagementDialogTest::creationUpToTwentyDictionaries()
{
    WindowFixture fixture;
    // Slots a01 to a19 are filled and only a01 has entries. The first creation therefore makes the
    // twentieth dictionary and reaches the limit.
    for (int i = 1; i <= 19; ++i) {
        AddDictionary(fixture.Folder(), QStringLiteral("a%1").arg(i, 2, 10, QChar('0')),
                      QStringLiteral("词典%1").arg(i), false, i == 1 ? kTwoEntries : std::vector<Entry>{});
    }
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const QString status = PanelText(form, 0);
    int rowsAfterFirst = -1;
    int rowsAfterSecond = -1;
    bool selectionAfterFirst = true;
    // Results are copied out of the lambda into locals and checked after the dialog closes. The
    // scripts are queued before the click that opens the manager, in the order in which the
    // dialogs appear.
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        QTest::mouseClick(Child<QPushButton>(mng, "BitBtn1"), Qt::LeftButton);
        rowsAfterFirst = Child<QTreeWidget>(mng, "SelCdLv")->topLevelItemCount();
        selectionAfterFirst = !Child<QTreeWidget>(mng, "SelCdLv")->selectedItems().isEmpty();
        // This click is expected to be refused with a message only. The single CreForm script has
        // already been used, and DialogsShown must list CreForm just once.
        QTest::mouseClick(Child<QPushButton>(mng, "BitBtn1"), Qt::LeftButton); // the twentieth is the last
        rowsAfterSecond = Child<QTreeWidget>(mng, "SelCdLv")->topLevelItemCount();
        QTest::mouseClick(Child<QPushButton>(mng, "BitBtn5"), Qt::LeftButton);
    });
    // Types a name and presses the default button. The returned result is what the code that
    // opened the dialog sees.
    fixture.Ui.Dialogs.push_back([](QDialog &dialog) {
        auto &cre = dynamic_cast<NewDictionaryDialog &>(dialog);
        Child<QLineEdit>(cre, "Edit1")->setText(QStringLiteral("我的词典"));
        QTest::mouseClick(Child<QPushButton>(cre, "BitBtn1"), Qt::LeftButton);
        return cre.result();
    });
    controls.managerButton->click();

    QCOMPARE(DialogsShown(fixture.Ui), (QStringList{"MngForm", "CreForm"}));
    QCOMPARE(fixture.Ui.Messages(), QStringList{"不能再增加了"});
    QCOMPARE(rowsAfterFirst, 20);
    QCOMPARE(rowsAfterSecond, 20);
    // After a creation the list is expected to have no selection, so a following export or import
    // does nothing until a row is picked.
    QVERIFY(!selectionAfterFirst);
    QCOMPARE(form.shelf().SlotCount(), 20);
    // The manager was closed with BitBtn5. Only the browse path fills the result list, so 0 rows
    // shows that nothing was browsed.
    QCOMPARE(RowCount(form), 0); // closed with Cancel: nothing browsed

    // The new dictionary's files and descriptor; its menu item is there, unticked and disabled.
    for (const char *name : {"cd20.ini", "index.cd20", "title.cd20", "nr.cd20"}) {
        QVERIFY2(QFile::exists(fixture.Path(name)), name);
    }
    QCOMPARE(QFileInfo(fixture.Path("title.cd20")).size(), 0);
    QVERIFY(ReadFileBytes(fixture.Path("cd20.ini")).contains(QByteArray::fromStdString("NAME=" + Gbk("我的词典"))));
    QAction *item = DictionaryAction(form, 19);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("&20.我的词典"));
    QVERIFY(!item->isChecked());
    QVERIFY(!item->isEnabled());
    // The new dictionary is created unticked and not opened, so the status panel's count of
    // available dictionaries stays as it was before.
    QCOMPARE(PanelText(form, 0), status); // the available count is unchanged

    // The next start finds it again under its name.
    fixture.Open();
    QCOMPARE(fixture.Window().shelf().SlotCount(), 20);
}

void ManagementDialogTest::creationOfferDefaultNameEveryTime()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QStringList offered;
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        Child<QPushButton>(mng, "BitBtn1")->click();
        Child<QPushButton>(mng, "BitBtn1")->click();
        // Both rows are there while the manager is still open. The first keeps the edited name and
        // the second keeps the default it was offered.
        QCOMPARE_EQ(Rows(mng), (QStringList{"改过的名字", "自定义词典"}));
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &cre = dynamic_cast<NewDictionaryDialog &>(dialog);
        offered << cre.dictionaryName();
        Child<QLineEdit>(cre, "Edit1")->setText(QStringLiteral("改过的名字"));
        // Return on the edit box reaches the default button, BitBtn1, so the edited name is
        // accepted without a click.
        QTest::keyClick(Child<QLineEdit>(cre, "Edit1"), Qt::Key_Return); // Enter: the default button
        return cre.result();
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &cre = dynamic_cast<NewDictionaryDialog &>(dialog);
        offered << cre.dictionaryName();
        cre.accept();
        return cre.result();
    });
    controls.managerButton->click();
    // The default name is offered again on the second creation, even after the first one was
    // edited.
    QCOMPARE(offered, (QStringList{"自定义词典", "自定义词典"}));
    QCOMPARE(form.shelf().SlotCount(), 2);
    QVERIFY(ReadFileBytes(fixture.Path("cd2.ini")).contains(QByteArray::fromStdString("NAME=" + Gbk("自定义词典"))));
}

void ManagementDialogTest::creationCancelledCreatesNothing()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    WorkManagement(fixture, [](DictionaryManager &mng) { Child<QPushButton>(mng, "BitBtn1")->click(); });
    fixture.Ui.Dialogs.push_back([](QDialog &dialog) {
        // Escape rejects the name dialog. The expected result is no new slot and no cd1.ini
        // descriptor.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    controls.managerButton->click();
    QCOMPARE(form.shelf().SlotCount(), 0);
    QVERIFY(!QFile::exists(fixture.Path("cd1.ini")));
}

void ManagementDialogTest::exportWithoutSelectionDoesNothing()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // A file name is queued anyway. The check that no file dialog was set up shows that the export
    // stopped before asking for a target, rather than after a cancel.
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](DictionaryManager &mng) { Child<QPushButton>(mng, "BitBtn3")->click(); });
    // The pop-up action is expected to open the same manager as the button. The manager's script
    // runs here as it would for the button.
    controls.manageAction->trigger(); // the result list's pop-up item opens the same dialog
    QCOMPARE(DialogsShown(fixture.Ui), QStringList{"MngForm"});
    QCOMPARE(fixture.Ui.FileDialogs.size(), size_t{0});
    QVERIFY(fixture.Ui.Messages().isEmpty());
    QVERIFY(!QFile::exists(fixture.Path("out.txt")));
}

void ManagementDialogTest::exportProposesNameAndWritesTaggedText()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, {});
    AddDictionary(fixture.Folder(), "d2", "a/b:c", true, kTwoEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // 500 bytes is more than the export writes. Any tail left from an in-place overwrite would
    // therefore make the byte comparison at 511 fail.
    WriteFileBytes(fixture.Path("out.txt"), QByteArray(500, 'x')); // replaced whole
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](DictionaryManager &mng) {
        SelectRow(mng, 1);
        Child<QPushButton>(mng, "BitBtn3")->click();
    });
    controls.managerButton->click();

    QCOMPARE(fixture.Ui.FileDialogs.size(), size_t{1});
    const FileDialogSetup &setup = fixture.Ui.FileDialogs.front();
    QCOMPARE(setup.FileName, QStringLiteral("a/b:c.txt")); // the name unchanged
    QVERIFY(setup.Title.isEmpty());
    QVERIFY(setup.Filter.isEmpty());
    QVERIFY(setup.DefaultSuffix.isEmpty());
    QVERIFY(!setup.ConfirmOverwrite);
    QVERIFY(fixture.Ui.Messages().isEmpty()); // success is silent
    // Each entry is written as a block tag plus headword, then the explanation tag plus
    // explanation, each line ending in CRLF, with a blank line between entries. The file ends with
    // the empty terminating block and no trailing line break.
    QCOMPARE(ReadFileBytes(fixture.Path("out.txt")),
             QByteArray::fromStdString(
                 Gbk("<#BLOCK>词条一\r\n<#NR>解释\r\n\r\n<#BLOCK>词条二\r\n<#NR>解释\r\n\r\n<#BLOCK><#NR>")));
    // An export is not expected to leave a progress dialog among the window's children.
    QVERIFY(form.findChild<ImportProgressDialog *>() == nullptr);
}

void ManagementDialogTest::exportOfDictionaryNotOpenIsRefused()
{
    WindowFixture fixture;
    // This dictionary has no entries. The test expects export of it to be refused with the "not
    // open" message and no output file.
    AddDictionary(fixture.Folder(), "d1", "空词典", true, {});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](DictionaryManager &mng) {
        SelectRow(mng, 0);
        Child<QPushButton>(mng, "BitBtn3")->click();
    });
    controls.managerButton->click();
    QCOMPARE(fixture.Ui.Messages(), QStringList{"词典未打开，不能导出"});
    QVERIFY(!QFile::exists(fixture.Path("out.txt")));
}

void ManagementDialogTest::importWithoutSelectionShowsNoDialog()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // With no row selected, the import button is expected to open no help dialog and ask no
    // question.
    WorkManagement(fixture, [](DictionaryManager &mng) { Child<QPushButton>(mng, "BitBtn4")->click(); });
    controls.managerButton->click();
    QCOMPARE(DialogsShown(fixture.Ui), QStringList{"MngForm"});
    QVERIFY(Questions(fixture.Ui).isEmpty());
}

void ManagementDialogTest::importAsksWithPathAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
    // Each row gives the text typed into the source box and the answer to the confirmation. A "no"
    // answer must leave the dictionary at its two entries.
    QTest::newRow("typed with dots and doubled slashes, cancelled") << QStringLiteral("./sub//../src.txt") << false;
    QTest::newRow("blanks kept, cancelled") << QStringLiteral(" src.txt ") << false;
    QTest::newRow("plain, confirmed") << QStringLiteral("src.txt") << true;
}

void ManagementDialogTest::importAsksWithPathAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "自定义词典", true, kTwoEntries);
    WriteFileBytes(fixture.Path("src.txt"), kTwoMoreEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const QString previous = QDir::currentPath();
    // Relative paths are resolved against the process's current directory. The test switches to
    // its folder for the click and switches back straight after it.
    QDir::setCurrent(fixture.Folder()); // relative paths name files of the test folder
    fixture.Ui.Answers.push_back(answer);
    WorkManagement(fixture, [](DictionaryManager &mng) {
        SelectRow(mng, 0);
        Child<QPushButton>(mng, "BitBtn4")->click();
    });
    fixture.Ui.Dialogs.push_back([typed](QDialog &dialog) {
        auto &im = dynamic_cast<ImportHelpDialog &>(dialog);
        QTest::keyClicks(Child<QLineEdit>(im, "Edit1"), typed);
        QTest::mouseClick(Child<QPushButton>(im, "BitBtn1"), Qt::LeftButton);
        return im.result();
    });
    controls.managerButton->click();
    QDir::setCurrent(previous);

    // The question quotes the path exactly as typed, with leading dots, doubled slashes and
    // surrounding blanks kept. The target in the question is the dictionary's name, not its slot.
    QCOMPARE(Questions(fixture.Ui), QStringList{"警告|确实要将" + typed + "导入自定义词典中吗？"});
    QCOMPARE(fixture.Ui.Messages(), answer ? QStringList{"文件导入完成"} : QStringList{});
    // Confirmed imports add the two entries of kTwoMoreEntries to the existing two. Cancelled ones
    // add nothing.
    QCOMPARE(EntryCount(form, 0), answer ? 4 : 2);
}

void ManagementDialogTest::importReplacesReaderAndAppends()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    WriteFileBytes(fixture.Path("src.txt"), kTwoMoreEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QCOMPARE(EntryCount(form, 0), 2);
    const QString status = PanelText(form, 0);

    fixture.Ui.Answers.push_back(true);
    WorkManagement(fixture, [](DictionaryManager &mng) {
        SelectRow(mng, 0);
        Child<QPushButton>(mng, "BitBtn4")->click();
        // Closing the manager right after the import button only works if the import has already
        // finished when the click returns.
        QTest::mouseClick(Child<QPushButton>(mng, "BitBtn5"), Qt::LeftButton);
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &im = dynamic_cast<ImportHelpDialog &>(dialog);
        Child<QLineEdit>(im, "Edit1")->setText(fixture.Path("src.txt"));
        im.accept();
        return im.result();
    });
    controls.managerButton->click();

    QCOMPARE(fixture.Ui.Messages(), QStringList{"文件导入完成"});
    // The status panel is not refreshed by the import. A stale text here is expected behaviour.
    QCOMPARE(PanelText(form, 0), status); // not refreshed by the import
    QCOMPARE(EntryCount(form, 0), 4);     // a new reader: the old one saw two entries
    // The appended entries keep file order: the last block of the source becomes the fourth row.
    QCOMPARE(RowCaption(form, 3), QStringLiteral("词条四"));
    QVERIFY(form.findChild<ImportProgressDialog *>() == nullptr);
    // A search must find all four entries, so the appended entries are indexed as well as
    // browsable.
    fixture.Search("词条");
    QCOMPARE(RowCount(form), 4);
}

void ManagementDialogTest::importOfMissingSourceLeavesReader()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // Calls the import directly, skipping the dialogs. The source is missing, so it must fail
    // before closing the slot's reader.
    Runs(form).importDictionary(0, fixture.Path("missing.txt"));
    QCOMPARE(fixture.Ui.Messages(), QStringList{"打开源文件失败"});
    QVERIFY(form.shelf().IsOpen(0));
    QCOMPARE(EntryCount(form, 0), 2);
    QVERIFY(!QFile::exists(fixture.Path("missing.txt"))); // the source is never created
}

void ManagementDialogTest::importYieldsButNothingTouchesTheSlot()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    WriteFileBytes(fixture.Path("src.txt"), kTwoMoreEntries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The window is shown so that isVisible() can show whether the deferred close has happened
    // yet.
    form.show();

    // Observations are stored and checked after the import, because a failed QVERIFY inside the
    // timer lambda would only return from the lambda.
    struct Seen
    {
        bool Probed = false;
        bool ReaderGone = false;
        bool Busy = false;
        bool DialogDisabled = false;
        bool DialogStaysOpen = false;
        QString ProgressLabel;
        int ProgressMaximum = -1;
        int RowsAfterSearch = -1;
        bool WindowStillOpen = false;
    } seen;
    fixture.Ui.Answers.push_back(true);
    WorkManagement(fixture, [&](DictionaryManager &mng) {
        SelectRow(mng, 0);
        // Runs at the import's first yield.
        QTimer::singleShot(0, &form, [&] {
            seen.Probed = true;
            seen.ReaderGone = !form.shelf().IsOpen(0);
            seen.Busy = Services(form).isBusy();
            seen.DialogDisabled = !mng.isEnabled();
            if (const auto *progress = form.findChild<ImportProgressDialog *>()) {
                seen.ProgressLabel = Child<QLabel>(*progress, "Label1")->text();
                seen.ProgressMaximum = Child<QProgressBar>(*progress, "ProgressBar1")->maximum();
            }
            // Each call here is made while the import is still running. The test expects none of
            // them to take effect: one completion message, 0 rows, and the dialog and window still
            // open.
            Runs(form).importDictionary(0, fixture.Path("src.txt")); // a second import is refused
            fixture.Search("词条");                                  // so is a search
            seen.RowsAfterSearch = RowCount(form);
            form.browse(0); // and a browse
            mng.reject();
            seen.DialogStaysOpen = mng.isVisible();
            form.close(); // waits for the import
            seen.WindowStillOpen = form.isVisible();
        });
        Child<QPushButton>(mng, "BitBtn4")->click();
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &im = dynamic_cast<ImportHelpDialog &>(dialog);
        Child<QLineEdit>(im, "Edit1")->setText(fixture.Path("src.txt"));
        im.accept();
        return im.result();
    });
    controls.managerButton->click();

    QVERIFY(seen.Probed);
    QVERIFY(seen.ReaderGone);
    QVERIFY(seen.Busy);
    QVERIFY(seen.DialogDisabled);
    QVERIFY(seen.DialogStaysOpen);
    QCOMPARE(seen.ProgressLabel, QStringLiteral("导入进度"));
    // The progress bar's maximum is expected to equal the byte size of the source, so progress is
    // counted in bytes read.
    QCOMPARE(seen.ProgressMaximum, kTwoMoreEntries.size());
    QCOMPARE(seen.RowsAfterSearch, 0);
    QVERIFY(seen.WindowStillOpen);
    QCOMPARE(fixture.Ui.Messages(), QStringList{"文件导入完成"}); // one import only
    // The close requested during the import happens after the import finishes. By then the result
    // list is empty.
    QVERIFY(!form.isVisible());                                   // the close asked for meanwhile happened at the end
    QCOMPARE(RowCount(form), 0);

    // Nothing appended was lost.
    fixture.Open();
    QCOMPARE(EntryCount(fixture.Window(), 0), 4);
}

void ManagementDialogTest::browseClosesWithOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
    // "how" holds an action key, optionally followed by ":" and a row to select. The second
    // dictionary has three entries and the first has two. With nothing selected, browsing uses the
    // first dictionary.
    QTest::newRow("browse button, second row selected") << "click:1" << 3;
    QTest::newRow("browse button, nothing selected: first dictionary") << "click" << 2;
    QTest::newRow("Enter: the default button") << "enter:1" << 3;
    QTest::newRow("Escape: nothing browsed") << "escape:1" << 0;
    QTest::newRow("close button") << "close:1" << 0;
}

void ManagementDialogTest::browseClosesWithOk()
{
    QFETCH(QString, how);
    QFETCH(int, rows);
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    AddDictionary(fixture.Folder(), "d2", "词典二", true, NumberedEntries(3));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    WorkManagement(fixture, [how](DictionaryManager &mng) {
        // The section before ":" picks the action. Escape and the close button must browse
        // nothing, while Return acts like the default browse button.
        if (how.contains(':')) {
            SelectRow(mng, how.section(':', 1).toInt());
        }
        const QString key = how.section(':', 0, 0);
        if (key == "click") {
            QTest::mouseClick(Child<QPushButton>(mng, "BitBtn6"), Qt::LeftButton);
        } else if (key == "enter") {
            QTest::keyClick(Child<QTreeWidget>(mng, "SelCdLv"), Qt::Key_Return);
        } else if (key == "escape") {
            QTest::keyClick(Child<QTreeWidget>(mng, "SelCdLv"), Qt::Key_Escape);
        } else {
            QTest::mouseClick(Child<QPushButton>(mng, "BitBtn5"), Qt::LeftButton);
        }
    });
    controls.managerButton->click();
    QCOMPARE(RowCount(form), rows);
}

QTEST_MAIN(ManagementDialogTest)
#include "tst_dictionarymanager.moc"
