// SPDX-License-Identifier: MIT
// The management dialog TMngForm with its name and import dialogs: creation up to 20
// dictionaries, export, import with its question and its progress window, the guards that hold
// while an import yields to the event loop, and browsing.
#include "cre.h"
#include "guifixture.h"
#include "im.h"
#include "mng.h"
#include "pro.h"
#include "userlists.h"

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

/// Queues the work of the management dialog; its result is how the script closed it.
void WorkManagement(WindowFixture &fixture, std::function<void(TMngForm &)> work)
{
    fixture.Ui.Dialogs.push_back([work = std::move(work)](QDialog &dialog) {
        auto &mng = dynamic_cast<TMngForm &>(dialog);
        work(mng);
        return mng.isVisible() ? QDialog::Rejected : mng.result();
    });
}

void SelectRow(TMngForm &mng, int row)
{
    mng.SelCdLv->setCurrentItem(mng.SelCdLv->topLevelItem(row));
}

QStringList Rows(const TMngForm &mng)
{
    QStringList rows;
    for (int i = 0; i < mng.SelCdLv->topLevelItemCount(); ++i) {
        rows << mng.SelCdLv->topLevelItem(i)->text(0);
    }
    return rows;
}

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

const QByteArray kTwoMoreEntries =
    QByteArray::fromStdString(Gbk("<#BLOCK>词条三<#NR>解释三<#BLOCK>词条四<#NR>解释四<#BLOCK><#NR>"));

} // namespace

class ManagementDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogLooksAsDesigned();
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

void ManagementDialogTest::dialogLooksAsDesigned()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    TForm1 &form = fixture.Open();
    TMngForm mng(form);
    QCOMPARE(mng.parent(), &form);
    QCOMPARE(mng.windowTitle(), QStringLiteral("词典管理"));
    QCOMPARE(mng.size(), QSize(405, 224));
    QVERIFY(mng.BitBtn6->isDefault());
    const QStringList captions{mng.BitBtn1->text(), mng.BitBtn3->text(), mng.BitBtn4->text(), mng.BitBtn6->text(),
                               mng.BitBtn5->text()};
    QCOMPARE(captions, (QStringList{"新增词典", "导出文件", "导入词条", "浏览词典", "关闭(&C)"}));

    TCreForm cre(&mng);
    QCOMPARE(cre.windowTitle(), QStringLiteral("新建词典"));
    QCOMPARE(cre.size(), QSize(523, 135));
    QCOMPARE(cre.Label1->text(), QStringLiteral("请输入词典名称"));
    QVERIFY(cre.BitBtn1->isDefault());

    TImForm im(fixture.Ui, &mng);
    QCOMPARE(im.windowTitle(), QStringLiteral("导入词条"));
    QCOMPARE(im.size(), QSize(567, 285));
    QCOMPARE(im.Memo1->toPlainText().split('\n'),
             (QStringList{"导入词条：", "    是从文本文件中导入词条，文本文件必须事先按一定的格式编辑好。", "格式：",
                          "<#BLOCK>词条一<#NR>解释<#BLOCK>词条二<#NR>解释<#BLOCK><#NR>", "",
                          "注意：<#BLOCK>,<#NR>必须为大写", "     在最后必须有一空的词条，即：<#BLOCK><#NR>", "",
                          "如果是英汉对照，按此格式：", "<#BLOCK>item<#HZ>词条<#NR><#BLOCK><#NR>"}));
    QVERIFY(im.Edit1->text().isEmpty());
    QVERIFY(im.BitBtn1->isDefault());

    // "选择源文件": a confirmed path replaces the box's text, a cancel keeps it.
    fixture.Ui.FileNames = {QStringLiteral("/x/a.txt"), std::nullopt};
    im.BitBtn3->click();
    QCOMPARE(im.GetSourceFile(), QStringLiteral("/x/a.txt"));
    im.BitBtn3->click();
    QCOMPARE(im.GetSourceFile(), QStringLiteral("/x/a.txt"));
    QCOMPARE(fixture.Ui.FileDialogs.front().DefaultSuffix, QStringLiteral("TXT"));

    TProcessForm progress(&form);
    QCOMPARE(progress.size(), QSize(403, 86));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(progress.Label1->text(), QStringLiteral("导入进度"));
    QCOMPARE(progress.ProgressBar1->maximum(), 100);
    // Counts beyond the bar's own range are shown to scale.
    progress.SetRange(0, int64_t{1} << 40);
    progress.SetPosition(int64_t{1} << 39);
    QCOMPARE(progress.ProgressBar1->value() * 2,
             progress.ProgressBar1->maximum() + (progress.ProgressBar1->maximum() & 1));
}

void ManagementDialogTest::creationUpToTwentyDictionaries()
{
    WindowFixture fixture;
    for (int i = 1; i <= 19; ++i) {
        AddDictionary(fixture.Folder(), QStringLiteral("a%1").arg(i, 2, 10, QChar('0')),
                      QStringLiteral("词典%1").arg(i), false, i == 1 ? kTwoEntries : std::vector<Entry>{});
    }
    TForm1 &form = fixture.Open();
    const QString status = form.PanelText(0);
    int rowsAfterFirst = -1;
    int rowsAfterSecond = -1;
    bool selectionAfterFirst = true;
    WorkManagement(fixture, [&](TMngForm &mng) {
        QTest::mouseClick(mng.BitBtn1, Qt::LeftButton);
        rowsAfterFirst = mng.SelCdLv->topLevelItemCount();
        selectionAfterFirst = !mng.SelCdLv->selectedItems().isEmpty();
        QTest::mouseClick(mng.BitBtn1, Qt::LeftButton); // the twentieth is the last
        rowsAfterSecond = mng.SelCdLv->topLevelItemCount();
        QTest::mouseClick(mng.BitBtn5, Qt::LeftButton);
    });
    fixture.Ui.Dialogs.push_back([](QDialog &dialog) {
        auto &cre = dynamic_cast<TCreForm &>(dialog);
        cre.Edit1->setText(QStringLiteral("我的词典"));
        QTest::mouseClick(cre.BitBtn1, Qt::LeftButton);
        return cre.result();
    });
    form.SpeedButton4->click();

    QCOMPARE(DialogsShown(fixture.Ui), (QStringList{"MngForm", "CreForm"}));
    QCOMPARE(fixture.Ui.Messages(), QStringList{"不能再增加了"});
    QCOMPARE(rowsAfterFirst, 20);
    QCOMPARE(rowsAfterSecond, 20);
    QVERIFY(!selectionAfterFirst);
    QCOMPARE(form.SlotCount, 20);
    QCOMPARE(form.RowCount(), 0); // closed with Cancel: nothing browsed

    // The new dictionary's files and descriptor; its menu item is there, unticked and disabled.
    for (const char *name : {"cd20.ini", "index.cd20", "title.cd20", "nr.cd20"}) {
        QVERIFY2(QFile::exists(fixture.Path(name)), name);
    }
    QCOMPARE(QFileInfo(fixture.Path("title.cd20")).size(), 0);
    QVERIFY(ReadFileBytes(fixture.Path("cd20.ini")).contains(QByteArray::fromStdString("NAME=" + Gbk("我的词典"))));
    QAction *item = form.SlotMenuItems[19];
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("&20.我的词典"));
    QVERIFY(!item->isChecked());
    QVERIFY(!item->isEnabled());
    QCOMPARE(form.PanelText(0), status); // the available count is unchanged

    // The next start finds it again under its name.
    fixture.Open();
    QCOMPARE(fixture.Form().SlotCount, 20);
}

void ManagementDialogTest::creationOfferDefaultNameEveryTime()
{
    WindowFixture fixture;
    TForm1 &form = fixture.Open();
    QStringList offered;
    WorkManagement(fixture, [&](TMngForm &mng) {
        mng.BitBtn1->click();
        mng.BitBtn1->click();
        QCOMPARE_EQ(Rows(mng), (QStringList{"改过的名字", "自定义词典"}));
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &cre = dynamic_cast<TCreForm &>(dialog);
        offered << cre.GetDictionaryName();
        cre.Edit1->setText(QStringLiteral("改过的名字"));
        QTest::keyClick(cre.Edit1, Qt::Key_Return); // Enter: the default button
        return cre.result();
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &cre = dynamic_cast<TCreForm &>(dialog);
        offered << cre.GetDictionaryName();
        cre.accept();
        return cre.result();
    });
    form.SpeedButton4->click();
    QCOMPARE(offered, (QStringList{"自定义词典", "自定义词典"}));
    QCOMPARE(form.SlotCount, 2);
    QVERIFY(ReadFileBytes(fixture.Path("cd2.ini")).contains(QByteArray::fromStdString("NAME=" + Gbk("自定义词典"))));
}

void ManagementDialogTest::creationCancelledCreatesNothing()
{
    WindowFixture fixture;
    TForm1 &form = fixture.Open();
    WorkManagement(fixture, [](TMngForm &mng) { mng.BitBtn1->click(); });
    fixture.Ui.Dialogs.push_back([](QDialog &dialog) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    form.SpeedButton4->click();
    QCOMPARE(form.SlotCount, 0);
    QVERIFY(!QFile::exists(fixture.Path("cd1.ini")));
}

void ManagementDialogTest::exportWithoutSelectionDoesNothing()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    TForm1 &form = fixture.Open();
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](TMngForm &mng) { mng.BitBtn3->click(); });
    form.N31->trigger(); // the result list's pop-up item opens the same dialog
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
    TForm1 &form = fixture.Open();
    WriteFileBytes(fixture.Path("out.txt"), QByteArray(500, 'x')); // replaced whole
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](TMngForm &mng) {
        SelectRow(mng, 1);
        mng.BitBtn3->click();
    });
    form.SpeedButton4->click();

    QCOMPARE(fixture.Ui.FileDialogs.size(), size_t{1});
    const FileDialogSetup &setup = fixture.Ui.FileDialogs.front();
    QCOMPARE(setup.FileName, QStringLiteral("a/b:c.txt")); // the name unchanged
    QVERIFY(setup.Title.isEmpty());
    QVERIFY(setup.Filter.isEmpty());
    QVERIFY(setup.DefaultSuffix.isEmpty());
    QVERIFY(!setup.ConfirmOverwrite);
    QVERIFY(fixture.Ui.Messages().isEmpty()); // success is silent
    QCOMPARE(ReadFileBytes(fixture.Path("out.txt")),
             QByteArray::fromStdString(
                 Gbk("<#BLOCK>词条一\r\n<#NR>解释\r\n\r\n<#BLOCK>词条二\r\n<#NR>解释\r\n\r\n<#BLOCK><#NR>")));
    QVERIFY(form.findChild<TProcessForm *>() == nullptr);
}

void ManagementDialogTest::exportOfDictionaryNotOpenIsRefused()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "空词典", true, {});
    TForm1 &form = fixture.Open();
    fixture.Ui.FileNames.push_back(fixture.Path("out.txt"));
    WorkManagement(fixture, [](TMngForm &mng) {
        SelectRow(mng, 0);
        mng.BitBtn3->click();
    });
    form.SpeedButton4->click();
    QCOMPARE(fixture.Ui.Messages(), QStringList{"词典未打开，不能导出"});
    QVERIFY(!QFile::exists(fixture.Path("out.txt")));
}

void ManagementDialogTest::importWithoutSelectionShowsNoDialog()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    TForm1 &form = fixture.Open();
    WorkManagement(fixture, [](TMngForm &mng) { mng.BitBtn4->click(); });
    form.SpeedButton4->click();
    QCOMPARE(DialogsShown(fixture.Ui), QStringList{"MngForm"});
    QVERIFY(Questions(fixture.Ui).isEmpty());
}

void ManagementDialogTest::importAsksWithPathAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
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
    TForm1 &form = fixture.Open();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixture.Folder()); // relative paths name files of the test folder
    fixture.Ui.Answers.push_back(answer);
    WorkManagement(fixture, [](TMngForm &mng) {
        SelectRow(mng, 0);
        mng.BitBtn4->click();
    });
    fixture.Ui.Dialogs.push_back([typed](QDialog &dialog) {
        auto &im = dynamic_cast<TImForm &>(dialog);
        QTest::keyClicks(im.Edit1, typed);
        QTest::mouseClick(im.BitBtn1, Qt::LeftButton);
        return im.result();
    });
    form.SpeedButton4->click();
    QDir::setCurrent(previous);

    QCOMPARE(Questions(fixture.Ui), QStringList{"警告|确实要将" + typed + "导入自定义词典中吗？"});
    QCOMPARE(fixture.Ui.Messages(), answer ? QStringList{"文件导入完成"} : QStringList{});
    QCOMPARE(form.OpenReader(0)->EntryCount(), answer ? 4 : 2);
}

void ManagementDialogTest::importReplacesReaderAndAppends()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    WriteFileBytes(fixture.Path("src.txt"), kTwoMoreEntries);
    TForm1 &form = fixture.Open();
    QCOMPARE(form.OpenReader(0)->EntryCount(), 2);
    const QString status = form.PanelText(0);

    fixture.Ui.Answers.push_back(true);
    WorkManagement(fixture, [](TMngForm &mng) {
        SelectRow(mng, 0);
        mng.BitBtn4->click();
        QTest::mouseClick(mng.BitBtn5, Qt::LeftButton);
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &im = dynamic_cast<TImForm &>(dialog);
        im.Edit1->setText(fixture.Path("src.txt"));
        im.accept();
        return im.result();
    });
    form.SpeedButton4->click();

    QCOMPARE(fixture.Ui.Messages(), QStringList{"文件导入完成"});
    const DictionaryReader *after = form.OpenReader(0);
    QVERIFY(after != nullptr); // a new reader: the old one saw two entries
    QCOMPARE(after->EntryCount(), 4);
    QCOMPARE(after->GetTitle(3), Gbk("词条四"));
    QCOMPARE(form.PanelText(0), status); // not refreshed by the import
    QVERIFY(form.findChild<TProcessForm *>() == nullptr);
    fixture.Search("词条");
    QCOMPARE(form.RowCount(), 4);
}

void ManagementDialogTest::importOfMissingSourceLeavesReader()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    TForm1 &form = fixture.Open();
    const DictionaryReader *before = form.OpenReader(0);
    form.ImportTaggedText(0, fixture.Path("missing.txt"));
    QCOMPARE(fixture.Ui.Messages(), QStringList{"打开源文件失败"});
    QCOMPARE(form.OpenReader(0), before);
    QVERIFY(!QFile::exists(fixture.Path("missing.txt"))); // the source is never created
}

void ManagementDialogTest::importYieldsButNothingTouchesTheSlot()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "d1", "词典一", true, kTwoEntries);
    WriteFileBytes(fixture.Path("src.txt"), kTwoMoreEntries);
    TForm1 &form = fixture.Open();
    form.show();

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
    WorkManagement(fixture, [&](TMngForm &mng) {
        SelectRow(mng, 0);
        // Runs at the import's first yield.
        QTimer::singleShot(0, &form, [&] {
            seen.Probed = true;
            seen.ReaderGone = form.OpenReader(0) == nullptr;
            seen.Busy = form.Busy();
            seen.DialogDisabled = !mng.isEnabled();
            if (const auto *progress = form.findChild<TProcessForm *>()) {
                seen.ProgressLabel = progress->Label1->text();
                seen.ProgressMaximum = progress->ProgressBar1->maximum();
            }
            form.ImportTaggedText(0, fixture.Path("src.txt")); // a second import is refused
            fixture.Search("词条");                            // so is a search
            seen.RowsAfterSearch = form.RowCount();
            form.BrowseDictionary(0); // and a browse
            mng.reject();
            seen.DialogStaysOpen = mng.isVisible();
            form.close(); // waits for the import
            seen.WindowStillOpen = form.isVisible();
        });
        mng.BitBtn4->click();
    });
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        auto &im = dynamic_cast<TImForm &>(dialog);
        im.Edit1->setText(fixture.Path("src.txt"));
        im.accept();
        return im.result();
    });
    form.SpeedButton4->click();

    QVERIFY(seen.Probed);
    QVERIFY(seen.ReaderGone);
    QVERIFY(seen.Busy);
    QVERIFY(seen.DialogDisabled);
    QVERIFY(seen.DialogStaysOpen);
    QCOMPARE(seen.ProgressLabel, QStringLiteral("导入进度"));
    QCOMPARE(seen.ProgressMaximum, kTwoMoreEntries.size());
    QCOMPARE(seen.RowsAfterSearch, 0);
    QVERIFY(seen.WindowStillOpen);
    QCOMPARE(fixture.Ui.Messages(), QStringList{"文件导入完成"}); // one import only
    QVERIFY(!form.isVisible());                                   // the close asked for meanwhile happened at the end
    QCOMPARE(form.RowCount(), 0);

    // Nothing appended was lost.
    fixture.Open();
    QCOMPARE(fixture.Form().OpenReader(0)->EntryCount(), 4);
}

void ManagementDialogTest::browseClosesWithOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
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
    TForm1 &form = fixture.Open();
    WorkManagement(fixture, [how](TMngForm &mng) {
        if (how.contains(':')) {
            SelectRow(mng, how.section(':', 1).toInt());
        }
        const QString key = how.section(':', 0, 0);
        if (key == "click") {
            QTest::mouseClick(mng.BitBtn6, Qt::LeftButton);
        } else if (key == "enter") {
            QTest::keyClick(mng.SelCdLv, Qt::Key_Return);
        } else if (key == "escape") {
            QTest::keyClick(mng.SelCdLv, Qt::Key_Escape);
        } else {
            QTest::mouseClick(mng.BitBtn5, Qt::LeftButton);
        }
    });
    form.SpeedButton4->click();
    QCOMPARE(form.RowCount(), rows);
}

QTEST_MAIN(ManagementDialogTest)
#include "tst_dictionarymanager.moc"
