// SPDX-License-Identifier: MIT
// Helpers of the window tests: program folders with small dictionaries written byte by byte, a
// settings file of their own, a main window built over both with scripted boxes, the main
// window's controls found by their object names, and the dialogs and runs over the main window as
// the window makes them.
#pragma once

#include "dictionaryruns.h"
#include "mainwindow.h"
#include "resultmodel.h"
#include "scripteduiservices.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeView;

namespace lexivo {
class DictionaryManager;
class OptionsDialog;
} // namespace lexivo

namespace lexivo::test {

/// UTF-8 source text as stored bytes.
std::string Gbk(const char *utf8);
std::string Gbk(const QString &text);

struct Entry
{
    std::string Title;   // stored bytes
    std::string Content; // stored bytes
};

/// n entries whose headwords are prefix followed by a 5-digit number, contents "C" + number.
std::vector<Entry> NumberedEntries(int n, const std::string &prefix = "A");

/// Writes the three data files "index.<base>", "title.<base>", "nr.<base>" into folder.
void WriteDataFiles(const QString &folder, const QString &base, const std::vector<Entry> &entries);
/// Writes the descriptor "<base>.ini" naming those files.
void WriteDescriptor(const QString &folder, const QString &base, const QString &name, bool selected);
/// Both.
void AddDictionary(const QString &folder, const QString &base, const QString &name, bool selected,
                   const std::vector<Entry> &entries);

/// Writes the reading table "readings.tbl" of pinyin search into folder: UTF-8 words, each with
/// its readings separated by tabs ("shui3", "shei2\tshui2").
void WriteReadingTable(const QString &folder, const std::vector<std::pair<std::string, std::string>> &lines);

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

/// A child of a window by its object name; fails the test when there is none.
template <typename T> T *Child(const QObject &window, const char *name)
{
    T *child = window.findChild<T *>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no child %s", name);
    }
    return child;
}

/// The main window's controls, found by their object names.
struct Controls
{
    explicit Controls(const MainWindow &window);

    // Each found by its object name (docs/object-names.md).
    QComboBox *searchBox;
    QPushButton *findButton;
    QToolButton *onTopButton, *optionsButton, *favouritesButton, *managerButton;
    QTreeView *resultList;
    ResultModel *resultModel;
    QTextEdit *display;
    QPushButton *lookUpButton, *fontButton, *helpButton, *printButton, *saveButton;
    QToolButton *sanskritButton; // the transliteration font
    QTimer *selectionTimer;
    QMenu *optionMenu;
    QAction *saveAction, *printAction, *fontAction, *exitAction, *onTopAction, *helpAction, *aboutAction,
        *addFavouriteAction, *manageAction;
    QAction *normalModeAction, *exactModeAction, *includeModeAction, *pinyinModeAction, *fullTextModeAction,
        *foldAction;
};

/// A status panel's text.
QString PanelText(const MainWindow &window, int panel);
/// The option menu's item of a slot (nullptr when there is none).
QAction *DictionaryAction(const MainWindow &window, int slot);
/// The result list: rows, captions, selection as a click makes it.
int RowCount(const MainWindow &window);
QString RowCaption(const MainWindow &window, int row);
void SelectRow(const MainWindow &window, int row); // -1 clears the selection
int SelectedRow(const MainWindow &window);
/// The drop-down list of the search box.
QStringList HistoryItems(const MainWindow &window);

/// The main window as the dialogs and the reading tools know it.
WindowServices &Services(MainWindow &window);
const WindowServices &Services(const MainWindow &window);
/// Whether each dictionary is ticked, from slot 0.
std::vector<bool> Ticks(const MainWindow &window);
/// The options dialog over the main window, as its buttons make it.
std::unique_ptr<OptionsDialog> MakeOptionsDialog(MainWindow &window);
/// The runs of the management dialog over the main window.
DictionaryRuns Runs(MainWindow &window);

/// A temporary program folder and settings file, and the window over them.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    QString Folder() const { return Dir.path(); }
    QString Path(const QString &name) const { return Dir.filePath(name); }
    QString SettingsPath() const { return SettingsFile; }
    QString CachePath() const { return CacheDir.path(); }
    SettingsFactory Factory() const;

    /// Builds the window (the start-up sequence runs); raises what the start-up raises.
    MainWindow &Open();
    MainWindow &Window() { return *Main; }
    /// Destroys the window without closing it (nothing is written).
    void Discard();

    /// A value of the settings file as stored; invalid when missing.
    QVariant Setting(const QString &name) const;
    void SetSetting(const QString &name, const QVariant &value);

    /// Types a query into the search box and presses the find button.
    void Search(const QString &query);
    /// The headwords of the result list's rows, as shown.
    QStringList RowCaptions() const;

    ScriptedUiServices Ui;

private:
    QTemporaryDir Dir;
    QTemporaryDir SettingsDir;
    QTemporaryDir CacheDir; // LEXIVO_CACHE_DIR while the fixture lives
    QString SettingsFile;
    std::unique_ptr<MainWindow> Main;
};

/// Queues the work of the management dialog; its result is how the script closed it.
void WorkManagement(WindowFixture &fixture, std::function<void(DictionaryManager &)> work);
/// Selects a row of the management dialog's dictionary list.
void SelectRow(DictionaryManager &manager, int row);

} // namespace lexivo::test
