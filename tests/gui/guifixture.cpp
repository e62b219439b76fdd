// SPDX-License-Identifier: MIT
#include "guifixture.h"

#include "dictionarymanager.h"
#include "language/readingtable.h"
#include "optionsdialog.h"
#include "store/dictionaryreader.h"
#include "store/encoding.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cstdio>
#include <stdexcept>

namespace lexivo::test {

// Converts UTF-8 to the stored byte encoding with FromUtf8; the QString overload goes through the
// string's UTF-8 form first.
std::string Gbk(const char *utf8)
{
    return FromUtf8(utf8);
}

std::string Gbk(const QString &text)
{
    return FromUtf8(text.toUtf8().toStdString());
}

// The numbers are zero-padded to five digits, so headword byte order matches numeric order up to
// 99999. For example, n = 2 gives A00000/C00000 and A00001/C00001. The 16-byte buffer holds any
// int.
std::vector<Entry> NumberedEntries(int n, const std::string &prefix)
{
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    char number[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, "%05d", i);
        entries.push_back({prefix + number, "C" + std::string(number)});
    }
    return entries;
}

// Only the word is converted to stored bytes; the readings are written as given. The header is
// computed from the finished body, so the body must be complete before ReadingTableHeader is
// called.
void WriteReadingTable(const QString &folder, const std::vector<std::pair<std::string, std::string>> &lines)
{
    std::string body;
    for (const auto &[word, readings] : lines) {
        body += FromUtf8(word) + "\t" + readings + "\n";
    }
    const std::string bytes = ReadingTableHeader(body) + body;
    WriteFileBytes(QDir(folder).filePath(QStringLiteral("readings.tbl")),
                   QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Returns an empty array when the file cannot be opened, which looks the same as an empty file.
QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// A failed open or a short write throws, so a fixture that could not be written stops the test
// instead of running over partial files.
void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// Each record stores the offsets its title and content will have, taken before they are appended.
// Each string is followed by a NUL that its length leaves out. With titles "A00000" and "A00001",
// the second TitleOffset is 7: six bytes plus the NUL. Lengths are narrowed to uint16_t and
// offsets to int32_t.
void WriteDataFiles(const QString &folder, const QString &base, const std::vector<Entry> &entries)
{
    QByteArray index;
    QByteArray titles;
    QByteArray contents;
    for (const Entry &entry : entries) {
        IndexRecord record;
        record.TitleOffset = static_cast<int32_t>(titles.size());
        record.TitleLength = static_cast<uint16_t>(entry.Title.size());
        record.ContentOffset = static_cast<int32_t>(contents.size());
        record.ContentLength = static_cast<uint16_t>(entry.Content.size());
        unsigned char bytes[kIndexRecordSize];
        EncodeRecord(record, bytes);
        index.append(reinterpret_cast<const char *>(bytes), kIndexRecordSize);
        titles.append(entry.Title.data(), static_cast<qsizetype>(entry.Title.size()));
        titles.append('\0');
        contents.append(entry.Content.data(), static_cast<qsizetype>(entry.Content.size()));
        contents.append('\0');
    }
    WriteFileBytes(folder + "/index." + base, index);
    WriteFileBytes(folder + "/title." + base, titles);
    WriteFileBytes(folder + "/nr." + base, contents);
}

// The descriptor is CR LF lines under [Sumara]. Only NAME goes through Gbk; the three file names
// come from base through toStdString. SELECTED is written as 1 or 0.
void WriteDescriptor(const QString &folder, const QString &base, const QString &name, bool selected)
{
    const std::string text = "[Sumara]\r\nNAME=" + Gbk(name) + "\r\nINDEXFILE=index." + base.toStdString() +
                             "\r\nTITLEFILE=title." + base.toStdString() + "\r\nNRFILE=nr." + base.toStdString() +
                             "\r\nSELECTED=" + (selected ? "1" : "0") + "\r\n";
    WriteFileBytes(folder + "/" + base + ".ini", QByteArray::fromStdString(text));
}

void AddDictionary(const QString &folder, const QString &base, const QString &name, bool selected,
                   const std::vector<Entry> &entries)
{
    // The data files are written before the descriptor that names them.
    WriteDataFiles(folder, base, entries);
    WriteDescriptor(folder, base, name, selected);
}

// Every control is looked up through Child, which calls qFatal if one is missing. Building a
// Controls therefore checks the whole set of object names at once.
Controls::Controls(const MainWindow &window)
    : searchBox(Child<QComboBox>(window, "Edit1")), findButton(Child<QPushButton>(window, "BitBtn1")),
      onTopButton(Child<QToolButton>(window, "SpeedButton1")),
      optionsButton(Child<QToolButton>(window, "SpeedButton2")),
      favouritesButton(Child<QToolButton>(window, "SpeedButton3")),
      managerButton(Child<QToolButton>(window, "SpeedButton4")), resultList(Child<QTreeView>(window, "ListView1")),
      resultModel(Child<ResultModel>(window, "ListModel")), display(Child<QTextEdit>(window, "Memo1")),
      lookUpButton(Child<QPushButton>(window, "BitBtn2")), fontButton(Child<QPushButton>(window, "BitBtn3")),
      helpButton(Child<QPushButton>(window, "BitBtn4")), printButton(Child<QPushButton>(window, "BitBtn5")),
      saveButton(Child<QPushButton>(window, "BitBtn6")), sanskritButton(Child<QToolButton>(window, "SpeedButton5")),
      selectionTimer(Child<QTimer>(window, "Timer1")), optionMenu(Child<QMenu>(window, "N8")),
      saveAction(Child<QAction>(window, "N10")), printAction(Child<QAction>(window, "N11")),
      fontAction(Child<QAction>(window, "N27")), exitAction(Child<QAction>(window, "N13")),
      onTopAction(Child<QAction>(window, "N16")), helpAction(Child<QAction>(window, "N14")),
      aboutAction(Child<QAction>(window, "N15")), addFavouriteAction(Child<QAction>(window, "N33")),
      manageAction(Child<QAction>(window, "N31")), normalModeAction(Child<QAction>(window, "Menu_Normal")),
      exactModeAction(Child<QAction>(window, "Menu_Exact")), includeModeAction(Child<QAction>(window, "Menu_Include")),
      pinyinModeAction(Child<QAction>(window, "Menu_Pinyin")),
      fullTextModeAction(Child<QAction>(window, "Menu_FullText")), foldAction(Child<QAction>(window, "Menu_Fold"))
{
}

// Panel 2 is the label named "StatusPanel2".
QString PanelText(const MainWindow &window, int panel)
{
    const QByteArray name = "StatusPanel" + QByteArray::number(panel);
    return Child<QLabel>(window, name.constData())->text();
}

QAction *DictionaryAction(const MainWindow &window, int slot)
{
    // Unlike Child, a slot with no menu item yields nullptr rather than aborting.
    return window.findChild<QAction *>(QStringLiteral("SlotMenuItem%1").arg(slot));
}

int RowCount(const MainWindow &window)
{
    // Each of these helpers builds a fresh Controls, so every control is looked up again on each
    // call.
    return Controls(window).resultModel->rowCount();
}

QString RowCaption(const MainWindow &window, int row)
{
    return Controls(window).resultModel->caption(row);
}

// Any out-of-range row, -1 included, clears the selection. Otherwise the current index is moved
// with ClearAndSelect | Rows, selecting the whole row as a click does.
void SelectRow(const MainWindow &window, int row)
{
    const Controls controls(window);
    if (row < 0 || row >= controls.resultModel->rowCount()) {
        controls.resultList->clearSelection();
        return;
    }
    controls.resultList->selectionModel()->setCurrentIndex(
        controls.resultModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int SelectedRow(const MainWindow &window)
{
    const QModelIndexList rows = Controls(window).resultList->selectionModel()->selectedRows();
    // Returns the first selected row, or -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

QStringList HistoryItems(const MainWindow &window)
{
    const QComboBox *box = Controls(window).searchBox;
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}

WindowServices &Services(MainWindow &window)
{
    // A MainWindow binds directly to a WindowServices reference, so the window serves as its own
    // services.
    return window;
}

const WindowServices &Services(const MainWindow &window)
{
    return window;
}

std::vector<bool> Ticks(const MainWindow &window)
{
    std::vector<bool> ticks;
    // Goes through the slots in order, from 0 to SlotCount() - 1.
    for (int32_t slot = 0; slot < window.shelf().SlotCount(); ++slot) {
        ticks.push_back(window.shelf().IsTicked(slot));
    }
    return ticks;
}

std::unique_ptr<OptionsDialog> MakeOptionsDialog(MainWindow &window)
{
    // The dialog gets the window's shelf, history, settings and scripted ui, with the window as
    // its parent.
    return std::make_unique<OptionsDialog>(window, window.shelf(), window.history(), window.settings(), window.ui(),
                                           &window);
}

DictionaryRuns Runs(MainWindow &window)
{
    return DictionaryRuns(window.shelf(), window, window.ui(), window);
}

// SettingsDir is declared before SettingsFile, so the temporary folder already exists when the
// path inside it is built. The cache variable is set before any window can open.
WindowFixture::WindowFixture() : SettingsFile(SettingsDir.filePath(QStringLiteral("Orvane/Qmtl.conf")))
{
    // Derived indexes (headword, full text) go to this fixture's own folder, never to the home.
    qputenv("LEXIVO_CACHE_DIR", QFile::encodeName(CacheDir.path()));
}

WindowFixture::~WindowFixture()
{
    // Main is also declared last and so is destroyed first; either way, the window goes before the
    // folders and the Ui it uses.
    Main.reset();
}

SettingsFactory WindowFixture::Factory() const
{
    const QString path = SettingsFile;
    // The path is copied into the lambda, so the factory does not refer back to the fixture. Each
    // call opens a new QSettings on the same INI file.
    return [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
}

MainWindow &WindowFixture::Open()
{
    // The old window is destroyed before the new one is built, so two windows never share the
    // folder and settings file.
    Main.reset();
    Main = std::make_unique<MainWindow>(Dir.path(), Factory(), &Ui);
    return *Main;
}

void WindowFixture::Discard()
{
    Main.reset();
}

QVariant WindowFixture::Setting(const QString &name) const
{
    // A fresh QSettings reads what is on disk. SetSetting calls sync so that a window opened later
    // sees the value.
    QSettings settings(SettingsFile, QSettings::IniFormat);
    return settings.value(name);
}

void WindowFixture::SetSetting(const QString &name, const QVariant &value)
{
    QSettings settings(SettingsFile, QSettings::IniFormat);
    settings.setValue(name, value);
    settings.sync();
}

void WindowFixture::Search(const QString &query)
{
    // Needs Open to have been called first. The click runs the find button's own handler, as a
    // user's click would.
    const Controls controls(*Main);
    controls.searchBox->setEditText(query);
    QTest::mouseClick(controls.findButton, Qt::LeftButton);
}

QStringList WindowFixture::RowCaptions() const
{
    QStringList captions;
    for (int row = 0; row < RowCount(*Main); ++row) {
        captions << RowCaption(*Main, row);
    }
    return captions;
}

void WorkManagement(WindowFixture &fixture, std::function<void(DictionaryManager &)> work)
{
    // Queues a handler in Ui.Dialogs. When the window shows a dialog, the handler casts it to
    // DictionaryManager, which throws std::bad_cast for any other dialog, then runs work. It
    // reports Rejected if work left the dialog open, otherwise the result set when it closed.
    fixture.Ui.Dialogs.push_back([work = std::move(work)](QDialog &dialog) {
        auto &manager = dynamic_cast<DictionaryManager &>(dialog);
        work(manager);
        return manager.isVisible() ? QDialog::Rejected : manager.result();
    });
}

void SelectRow(DictionaryManager &manager, int row)
{
    // topLevelItem gives nullptr for a row outside the list, and setCurrentItem is then given that
    // null.
    auto *list = Child<QTreeWidget>(manager, "SelCdLv");
    list->setCurrentItem(list->topLevelItem(row));
}

} // namespace lexivo::test
