// SPDX-License-Identifier: MIT
// The main window: the search box with its history, the result list, the display of the entry on
// show with its buttons, the menus and the status bar. It is a view over the dictionary shelf of
// the program folder (shelf.h): the shelf finds, lists, creates, imports and exports; the window
// asks, shows and keeps the user's choices (settings store, history, fonts).
//
// The dialogs reach the window only through the public calls below; none holds its state.
#pragma once

#include "search/shelf.h"
#include "settingsstore.h"
#include "store/encoding.h"
#include "store/historylist.h"

#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeView;

namespace lexivo {

class ReadingTools;
class IndexProgressWindow;
class ResultModel;
class UiServices;

inline constexpr int kLookUpLimit = 250; // bytes of selected text "查选" looks up
inline constexpr int kStatusPanels = 5;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// Builds the window and runs the start-up sequence. An empty programFolder means the folder of
    /// the running executable; an empty settings factory means the program's own store; a null ui
    /// means the platform's boxes. Raises AppError when start-up cannot complete.
    explicit MainWindow(const QString &programFolder = {}, SettingsFactory settings = {}, UiServices *ui = nullptr,
                        QWidget *parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    /// " V2.2.2(build:72)" from the build's version, and major * 65536 + minor.
    static QString versionText();
    static uint32_t versionNumber();

    const std::string &programFolder() const { return m_shelf.ProgramFolder(); }
    UiServices &ui() const { return *m_ui; }
    /// A search or an import is under way: no search, browse, "查选", management or import starts.
    bool isBusy() const;

    // ---- The dictionaries, for the dialogs -----------------------------------------------------
    /// Names of the dictionaries in slot order, stored bytes.
    std::vector<std::string> dictionaryNames() const;
    bool isDictionaryOpen(int32_t slot) const;
    bool canCreateDictionary() const;
    /// A new empty dictionary in the next slot, with its menu item. Raises AppError when its
    /// descriptor cannot be written (the dictionary exists all the same).
    void createDictionary(const QString &name);
    /// Imports a tagged text file into a slot with a progress window, reading it in the given
    /// encoding (Auto: recognised); the result is shown.
    void importDictionary(int32_t slot, const QString &sourcePath, TextEncoding encoding = TextEncoding::Auto);
    /// Imports a dictionary of another format (CC-CEDICT, StarDict, dictd) into new slots named
    /// after name (empty: the source's own name), with a progress window; the new slots get their
    /// menu items and the outcome is shown. Returns the slots made.
    std::vector<int32_t> importOtherFormat(const QString &sourcePath, const QString &name);
    /// Exports a slot as tagged text in the given encoding with a progress window; a failure is shown.
    void exportDictionary(int32_t slot, const QString &targetPath, TextEncoding encoding = TextEncoding::Gb18030);
    /// Lists a slot's entries, through the range chooser above 5000 entries.
    void browse(int32_t slot);

    // ---- Search options, history and favourites, for the options dialog ------------------------
    int8_t searchMode() const { return m_searchMode; }
    /// "简繁通查": traditional and simplified characters are found as one.
    bool foldsCharacters() const { return m_fold; }
    /// Sets "简繁通查" and stores it.
    void applyFold(bool on);
    std::vector<bool> dictionaryTicks() const;
    /// Sets the mode and the ticks (one per slot, from slot 0) and stores both.
    void applySearchOptions(int8_t mode, const std::vector<bool> &ticks);
    const HistoryList &history() const { return m_history; }
    /// Replaces the history (all items, whatever the capacity) and stores it with its capacity.
    void applyHistory(std::vector<std::string> items, int32_t capacity);
    /// Puts stored text into the search box.
    void setSearchText(const std::string &stored);

    // ---- Commands ----------------------------------------------------------------------------
    /// Searches the ticked dictionaries for the search box's text.
    void search();
    /// Searches for the text selected in the display ("查选").
    void lookUpSelection();
    /// "查选" is enabled only while the display has a selection (run every second).
    void updateLookUpButton();
    /// The headword on show, stored bytes.
    const std::string &entryTitle() const { return m_entryTitle; }

    // ---- Reading text word by word, for the reading window and the pop-up (mainwindowreading.cpp)
    /// Splits a text over the ticked dictionaries (folded as foldsForReading() says).
    DictionaryShelf::SplitOutcome splitText(const QString &text);
    /// Whether splitting and word look-ups fold traditional characters to simplified. The one
    /// place where the "简繁通查" setting reaches reading.
    bool foldsForReading() const;
    /// Lists the word's hits in the result list (exact search over the ticked dictionaries; the
    /// search mode and the history stay as they are) and shows the first entry. False when
    /// nothing was found (the list is then empty) or a search or import is under way.
    bool showWord(const QString &word);
    /// The headwords among the beginnings of a text (1 to kLongestWord characters), shortest first.
    QStringList wordsStartingWith(const QString &text);
    /// The first entries of a word, for the pop-up.
    struct EntryPreview
    {
        QString Dictionary;
        QString Title;
        QString Lines; // the explanation's first lines, joined by line feeds
    };
    std::vector<EntryPreview> previewWord(const QString &word, int maxEntries, int maxLines);
    ReadingTools &readingTools() const { return *m_reading; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The dictionary column as wide as its names, at most half the list.
    void fitNameColumn();

    // Building (mainwindow.cpp).
    void setupTopBar(QWidget *central);
    void setupResultsAndDisplay(QWidget *central);
    void setupStatusBar();
    void setupMenus();
    void setupConnections();
    void startUp();
    void closeDown();
    void closeIfRequested();
    void setupReading(bool selectionLookUp); // mainwindowreading.cpp

    // Dictionaries and options.
    void addDictionaryAction(int32_t slot);
    void syncOptionMenu();
    void toggleDictionary(int32_t slot);
    void setSearchMode(int8_t mode);
    void toggleFold();
    void storeSearchModeAndCatalogue();
    void showDictionaryStatus();
    void showOptions(bool favouritesPage);
    void manageDictionaries();

    // History, results and display.
    void loadHistory();
    void showHistory();
    void addToHistory(const std::string &query);
    void showHits(const std::vector<Hit> &hits);
    void showHitCount();
    void rowSelectionChanged(int32_t row, bool selected);
    void showEntry();
    void highlightMatches();
    void connectShelfProgress();
    void setPanelText(int panel, const QString &text);
    void addToFavourites();

    // Display font, output, window placement, help.
    void chooseFont();
    void toggleSanskrit();
    void printEntry();
    void saveEntry();
    void toggleAlwaysOnTop();
    void showHelp();
    void showAbout();
    void showMessage(std::string_view utf8);
    void showMessage(const QString &text);
    static QFont windowFont(int pixels); // "宋体" at a pixel size
    static QFont displayDefaultFont();   // used while no display font is chosen

    // ---- State ---------------------------------------------------------------------------------
    DictionaryShelf m_shelf;
    SettingsStore m_settings;
    HistoryList m_history;
    UiServices *m_ui = nullptr;
    std::unique_ptr<UiServices> m_ownUi;
    std::unique_ptr<IndexProgressWindow> m_indexProgress; // the progress window of index builds
    int8_t m_searchMode = 0; // 0 normal, 1 exact, 2 include, 3 pinyin, 4 full text; any other matches nothing
    bool m_fold = true;      // "简繁通查"
    std::string m_listQuery; // the query of the search that made the list, for highlighting
    bool m_listIsFullText = false;
    bool m_listFolded = false;
    QString m_fontName;       // display font; empty until one is chosen
    int32_t m_fontSize = 0;   // display font size in points
    std::string m_entryTitle; // entry on show, stored bytes
    std::string m_entryContent;
    bool m_alwaysOnTop = false;
    bool m_sanskritOn = false;
    bool m_searchRunning = false;  // from the search's start until its messages were shown
    bool m_importRunning = false;  // from the source's reading until the import's message was shown
    bool m_closeRequested = false; // a close came while busy: done when the work has ended
    bool m_closed = false;
    bool m_shown = false;
    ReadingTools *m_reading = nullptr; // the reading window, 取词, the tray icon
    WindowLayout m_keptLayout;         // as read at start-up, applied when first shown

    // ---- Top bar -----------------------------------------------------------------------------
    QFrame *m_topBar = nullptr;
    QComboBox *m_searchBox = nullptr; // drop-down list = history
    QPushButton *m_findButton = nullptr;
    QToolButton *m_onTopButton = nullptr;
    QToolButton *m_optionsButton = nullptr;
    QToolButton *m_managerButton = nullptr;
    QToolButton *m_favouritesButton = nullptr;

    // ---- Result list ---------------------------------------------------------------------------
    QSplitter *m_splitter = nullptr;
    QTreeView *m_resultView = nullptr;
    ResultModel *m_resultModel = nullptr;
    std::array<QIcon, 2> m_rowIcons; // not selected, selected
    QMenu *m_resultMenu = nullptr;
    QAction *m_addFavouriteAction = nullptr;
    QAction *m_manageAction = nullptr;

    // ---- Display ---------------------------------------------------------------------------------
    QWidget *m_displayPanel = nullptr;
    QWidget *m_displayButtons = nullptr;
    QPushButton *m_lookUpButton = nullptr;
    QPushButton *m_fontButton = nullptr;
    QToolButton *m_sanskritButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPlainTextEdit *m_display = nullptr;
    QTimer *m_selectionTimer = nullptr;

    // ---- Status bar ------------------------------------------------------------------------------
    QStatusBar *m_statusBar = nullptr;
    std::array<QLabel *, kStatusPanels> m_statusPanels{};

    // ---- Menus -------------------------------------------------------------------------------------
    QMenu *m_fileMenu = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_fontAction = nullptr;
    QAction *m_exitAction = nullptr;
    QMenu *m_optionMenu = nullptr;
    QAction *m_onTopAction = nullptr;
    QAction *m_normalModeAction = nullptr;
    QAction *m_exactModeAction = nullptr;
    QAction *m_includeModeAction = nullptr;
    QAction *m_pinyinModeAction = nullptr;
    QAction *m_fullTextModeAction = nullptr;
    QAction *m_foldAction = nullptr;
    std::array<QAction *, kMaxSlots> m_dictionaryActions{}; // one per slot, after the modes
    QMenu *m_helpMenu = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_aboutAction = nullptr;
};

} // namespace lexivo
