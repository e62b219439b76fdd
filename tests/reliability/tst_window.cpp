// SPDX-License-Identifier: MIT
// The window program on a read-only program folder and on a full disk, each a small filesystem
// mounted for the test (root only; skipped otherwise): it starts, searches and shows entries; the
// history and the favourites are not written and nothing is said; every other write shows its
// message; nothing in the folder changes.
#include "guifixture.h"
#include "mainwindow.h"
#include "scratchfs.h"
#include "store/catalogue.h"
#include "store/encoding.h"
#include "store/taggedtext.h"
#include "testsupport.h"
#include "uiservices.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <filesystem>
#include <map>

using namespace lexivo;
using namespace lexivo::reliability;
using lexivo::test::Controls;
using lexivo::test::ReadBytes;
using lexivo::test::ScriptedUiServices;
using lexivo::test::WriteBytes;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

/// Searches as the user does: the query typed, the find button pressed.
void Search(const MainWindow &window, const QString &query)
{
    const Controls controls(window);
    controls.searchBox->setEditText(query);
    QTest::mouseClick(controls.findButton, Qt::LeftButton);
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    return files;
}

// A ticked dictionary of 100 entries "词0" .. "词99", made as the program makes one.
void AddDictionary(const std::string &folder, const std::string &sourcePath)
{
    std::string source;
    for (int i = 0; i < 100; ++i) {
        source += "<#BLOCK>" + FromUtf8("词") + std::to_string(i) + "<#NR>" + FromUtf8("解释") + std::to_string(i);
    }
    source += "<#BLOCK><#NR>";
    WriteBytes(sourcePath, source);
    DictionarySlot slot = CreateDictionaryFiles(folder, 0, FromUtf8("可靠"));
    QCOMPARE(ImportTaggedText(sourcePath, {slot.IndexPath, slot.TitlePath, slot.ContentPath}).Added, 100);
    slot.Selected = true;
    QCOMPARE(SaveCatalogue({slot}), -1);
}

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestWindowOnBrokenFolders : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Ui = std::make_unique<ScriptedUiServices>();
        const QString settings = SettingsDir.filePath(QStringLiteral("Qmtl.conf"));
        QFile::remove(settings);
        Factory = [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); };
    }

    void readOnlyFolder()
    {
        ScratchFilesystem disk(8 * kMiB);
        if (!disk.Mounted()) {
            QSKIP(qPrintable("cannot mount a small filesystem for this test: " + QString::fromStdString(disk.Error)));
        }
        AddDictionary(disk.Path, Work.filePath(QStringLiteral("source.txt")).toStdString());
        WriteBytes(disk.File("history.txt"), "ABC\r\n");
        WriteBytes(disk.File("ReUse.txt"), "ab\r\n");
        QVERIFY(disk.MakeReadOnly());
        const auto before = Contents(disk.Path);

        MainWindow window(QString::fromStdString(disk.Path), Factory, Ui.get());
        const Controls controls(window);
        QCOMPARE(Ui->Messages(), QStringList());
        QVERIFY(window.shelf().IsOpen(0));
        QCOMPARE(lexivo::test::PanelText(window, 0), Text("1本词典可用/选择了1本词典"));

        // Search and display work; the history and the favourites are kept in memory only.
        Search(window, Text("词1"));
        QCOMPARE(lexivo::test::RowCount(window), 11);
        QCOMPARE(window.history().Items().front(), FromUtf8("词1"));
        lexivo::test::SelectRow(window, 0);
        QCOMPARE(window.entryTitle(), FromUtf8("词1"));
        QCOMPARE(controls.display->toPlainText(), Text("【词1】\n解释1\n"));
        controls.addFavouriteAction->trigger();
        QCOMPARE(Ui->Messages(), QStringList());

        // Every other write says why it failed.
        const QString target = QString::fromStdString(disk.File("export.txt"));
        DictionaryRuns runs = lexivo::test::Runs(window);
        runs.importDictionary(0, Work.filePath(QStringLiteral("source.txt")));
        runs.exportDictionary(0, target);
        runGuarded(*Ui, &window, [&] { runs.createDictionary(Text("新")); });
        QCOMPARE(Ui->Messages(), (QStringList{Text("导入失败"), Text("文件") + target + Text("创建失败!"),
                                              QString::fromStdString("Unable to write to " + disk.File("cd1.ini"))}));
        QVERIFY(window.shelf().IsOpen(0)); // the reader came back after the failed import

        // The program goes on: another search.
        Search(window, Text("词2"));
        QCOMPARE(lexivo::test::RowCount(window), 11);
        QVERIFY(Contents(disk.Path) == before);
    }

    void readOnlyFolderWithoutHistory()
    {
        ScratchFilesystem disk(kMiB);
        if (!disk.Mounted()) {
            QSKIP(qPrintable("cannot mount a small filesystem for this test: " + QString::fromStdString(disk.Error)));
        }
        QVERIFY(disk.MakeReadOnly());
        MainWindow window(QString::fromStdString(disk.Path), Factory, Ui.get());
        // The history file cannot be made: said once, and the program starts with an empty history.
        QCOMPARE(Ui->Messages(),
                 QStringList{Text("无法读写历史记录文件") + QString::fromStdString(disk.File("history.txt"))});
        QVERIFY(window.history().Items().empty());
        QCOMPARE(lexivo::test::PanelText(window, 0), Text("0本词典可用/选择了0本词典"));
        QVERIFY(Contents(disk.Path).empty());
    }

    void fullDisk()
    {
        ScratchFilesystem disk(kMiB);
        if (!disk.Mounted()) {
            QSKIP(qPrintable("cannot mount a small filesystem for this test: " + QString::fromStdString(disk.Error)));
        }
        AddDictionary(disk.Path, Work.filePath(QStringLiteral("source.txt")).toStdString());
        std::string favourites;
        while (favourites.size() < 4096) {
            favourites += "ab\r\n"; // a whole page: the next line needs a new one
        }
        WriteBytes(disk.File("history.txt"), "ABC\r\n");
        WriteBytes(disk.File("ReUse.txt"), favourites);
        QVERIFY(disk.Fill());
        const auto before = Contents(disk.Path);

        MainWindow window(QString::fromStdString(disk.Path), Factory, Ui.get());
        for (const char *query : {"词1", "词2"}) {
            Search(window, Text(query));
            QCOMPARE(lexivo::test::RowCount(window), 11);
            QCOMPARE(window.history().Items().front(), FromUtf8(query));
            lexivo::test::SelectRow(window, 0);
            Controls(window).addFavouriteAction->trigger();
        }
        QCOMPARE(Ui->Messages(), QStringList());
        QVERIFY(Contents(disk.Path) == before);
    }

private:
    QTemporaryDir Work;
    QTemporaryDir SettingsDir;
    std::unique_ptr<ScriptedUiServices> Ui;
    SettingsFactory Factory;
};

QTEST_MAIN(TestWindowOnBrokenFolders)
#include "tst_window.moc"
