// SPDX-License-Identifier: MIT
// The main window: the search box with its history, the result list, the display of the entry on
// show with its buttons, the menus and the status bar. It is a view over the dictionary shelf of
// the program folder (shelf.h): the shelf finds, lists, creates, imports and exports; the window
// asks, shows and keeps the user's choices (settings store, history, fonts).
//
// The dialogs and the reading tools know the window only as WindowServices (windowservices.h);
// its public calls serve the start-up and the tests.
#pragma once

#include "search/hit.h"
#include "search/shelf.h"
#include "settingsstore.h"
#include "store/historylist.h"
#include "windowservices.h"

#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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
class QUrl;

namespace lexivo {

class EntryView;
class CharacterFinder;
enum class FinderPage : int;
class CharacterPanel;
class SpeechPlayer;
class ReadingTools;
class SoundPlayer;
class IndexProgressWindow;
class ResultModel;
class UiServices;

inline constexpr int kLookUpLimit = 250; // bytes of selected text "查选" looks up
inline constexpr int kLivePause = 150;   // ms after the last key before a live search

/// The status bar's panels, left to right (object names "StatusPanel0" … "StatusPanel4").
enum class StatusPanel
{
    Dictionaries,   // "词典数": dictionaries open and ticked
    State,          // "状态"
    Position,       // "位置": the row on show, of the list's rows
    EntryLength,    // "长度": the length of the entry on show
    SearchProgress, // "检索进度": the dictionary searched, then the hits found
};
inline constexpr int kStatusPanels = static_cast<int>(StatusPanel::SearchProgress) + 1;

class MainWindow : public QMainWindow, public WindowServices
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

    /// The build's version as stored in the settings: major * 65536 + minor.
    static uint32_t versionNumber();

    /// How long after the window is first shown the missing indexes begin to be built in the
    /// background, in ms; negative: never (for tests that count the builds a search makes).
    static void setBackgroundIndexDelay(int milliseconds);
    /// The background builds (for tests).
    const BackgroundIndexer &backgroundIndexer() const { return m_indexer; }

    // ---- What the dialogs and the reading tools are built over -----------------------------------
    DictionaryShelf &shelf() { return m_shelf; }
    const DictionaryShelf &shelf() const { return m_shelf; }
    HistoryList &history() { return m_history; }
    const HistoryList &history() const { return m_history; }
    SettingsStore &settings() { return m_settings; }
    UiServices &ui() const { return *m_ui; }
    ReadingTools &readingTools() const { return *m_reading; }

    // ---- Commands ----------------------------------------------------------------------------
    /// Searches the ticked dictionaries for the search box's text (Enter, "查找").
    void search();
    /// The search run while the user types ("即时查找"), about kLivePause after the last key: the
    /// list follows the search box; no message box, no history. Runs at once when called.
    void searchLive();
    /// Lists a slot's entries, through the range chooser above 5000 entries.
    void browse(int32_t slot);
    /// "查选" is enabled only while the display has a selection (run every second).
    void updateLookUpButton();
    /// The headword on show, stored bytes.
    const std::string &entryTitle() const { return m_entryTitle; }
    /// 字的信息: the character panel for the first character of the text, shown whatever the
    /// option says (mainwindowcharacters.cpp).
    void showCharacterInfo(const QString &character);
    /// 发音 (Ctrl+R): speaks the display's selection, else the headword; while speaking, stops.
    void speak();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- WindowServices: reached through the interface only ---------------------------------------
    bool isBusy() const override;
    void setImportRunning(bool running) override;
    std::optional<SearchMode> searchMode() const override { return m_searchMode; }
    void applySearchOptions(std::optional<SearchMode> mode) override;
    bool foldsCharacters() const override { return m_fold; }
    void setFoldsCharacters(bool on) override;
    bool searchesLive() const override { return m_liveSearch; }
    void setSearchesLive(bool on) override;
    bool showsBestHit() const override { return m_autoShow; }
    void setShowsBestHit(bool on) override;
    void setSearchText(const std::string &stored) override;
    void insertIntoSearchBox(const QString &text) override;
    void searchFor(const QString &text) override;
    void historyChanged() override { showHistory(); }
    bool showWord(const QString &word) override; // mainwindowreading.cpp
    void bringToFront() override;                // mainwindowreading.cpp
    void dictionaryAdded(int32_t slot) override { addDictionaryAction(slot); }
    void showDictionaryCounts() override;

    const std::string &programFolder() const { return m_shelf.ProgramFolder(); }

    /// " V2.2.2(build:72)" from the build's version.
    static QString versionText();
    /// The dictionary column as wide as its names, at most half the list; the headword column as
    /// wide as its headwords, at least the rest of the list.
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
    void setupCharacters(bool panelShown);   // mainwindowcharacters.cpp
    /// The panel for a one-character headword when the option shows it; hidden for others.
    void showCharacterPanelFor(const std::string &storedHeadword);
    /// "字的信息" in the option menu, and the panel's close box: the option, stored.
    void setCharacterPanelShown(bool on);
    /// Shows the panel, the window grown when it would leave too little room beside it.
    void revealCharacterPanel();

    // Dictionaries and options.
    void addDictionaryAction(int32_t slot);
    void syncOptionMenu();
    void toggleDictionary(int32_t slot);
    void setSearchMode(SearchMode mode);
    void toggleFold();
    void toggleLiveSearch();
    void toggleAutoShow();
    void storeSearchModeAndCatalogue();
    void showOptions(bool favouritesPage);
    void manageDictionaries();

    // History, results and display.
    void loadHistory();
    void showHistory();
    void addToHistory(const std::string &query);
    void lookUpSelection(); // "查选": searches for the text selected in the display
    /// Enter, "查找": the search, or after the live search that is running.
    void requestSearch();
    void searchBoxEdited();
    /// The request of a search of the search box in the current options.
    SearchRequest searchRequest(const std::string &query) const;
    /// The list of an outcome (cleared first): its hits, the count in the column caption, what was
    /// found in status panel 4; a refusal leaves no count. With "自动显示" the first hit is shown.
    /// A live outcome says a refusal or no hit in the status bar instead of a box.
    void showOutcome(const SearchOutcome &outcome, const std::string &query, bool fold, bool live);
    /// Empties the list, its count and status panel 4 (an empty search box while typing).
    void clearLiveList();
    void showHits(const std::vector<Hit> &hits);
    void showHitCount();
    void selectBestHit();
    void rowSelectionChanged(int32_t row, bool selected);
    /// Shows the picked entry as its dictionary's page, with the same headword in the other ticked
    /// dictionaries below it unless "只显示所选词条"; the plain text (print, save) as it always was.
    void showEntry();
    /// The sections of the other ticked dictionaries that hold the headword on show (HTML); the
    /// MDict slots among them join resourceSlots.
    std::string otherSections(std::vector<int32_t> &resourceSlots);
    /// A link of the page followed: a word looked up in the ticked dictionaries (exactly), a sound
    /// played; anything else is not opened.
    void followLink(const QUrl &link);
    void playSound(const std::string &name);
    void toggleToneColours();
    void togglePickedOnly();
    void highlightMatches();
    void connectShelfProgress();
    /// Builds the indexes of the open dictionaries that are missing or stale, in the background,
    /// one at a time (after start-up, an import, a change of the catalogue).
    void startBackgroundIndexing();
    void setPanelText(StatusPanel panel, const QString &text);
    void addToFavourites();

    // Display font, output, window placement, help.
    void chooseFont();
    void toggleSanskrit();
    void printEntry();
    void saveEntry();
    void toggleAlwaysOnTop();
    void showHelp();
    void showAbout();
    /// "查字": the window (made at its first use) on a page.
    void showCharacterFinder(FinderPage page);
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
    std::unique_ptr<IndexProgressWindow> m_indexProgress;        // the progress window of index builds
    BackgroundIndexer m_indexer;                                 // index builds before they are needed
    bool m_indexingStarted = false;                              // the first background builds were started
    std::optional<SearchMode> m_searchMode = SearchMode::Normal; // nullopt: a stored value no mode has
    bool m_fold = true;                                          // "简繁通查"
    bool m_liveSearch = true;                                    // "即时查找"
    bool m_autoShow = true;                                      // "自动显示"
    std::string m_listQuery; // the query of the search that made the list, for highlighting
    bool m_listIsFullText = false;
    bool m_listFolded = false;
    QString m_fontName;       // display font; empty until one is chosen
    int32_t m_fontSize = 0;   // display font size in points
    std::string m_entryTitle; // entry on show, stored bytes
    std::string m_entryContent;
    std::optional<Hit> m_entryHit;            // where the entry on show came from
    std::vector<int32_t> m_pageResourceSlots; // the MDict dictionaries whose resources the page shows
    PageSettings m_page;
    bool m_alwaysOnTop = false;
    bool m_sanskritOn = false;
    bool m_searchRunning = false;   // from the search's start until its messages were shown
    bool m_liveRunning = false;     // a live search is running (m_searchRunning too)
    bool m_searchAfterLive = false; // Enter or "查找" came during a live search: searched after it
    std::string m_liveListQuery;    // the query of a list a live search made, until it goes to the history
    bool m_selectingBest = false;   // the window, not the user, selects the first hit
    bool m_importRunning = false;   // from the source's reading until the import's message was shown
    bool m_closeRequested = false;  // a close came while busy: done when the work has ended
    bool m_closed = false;
    bool m_shown = false;
    ReadingTools *m_reading = nullptr; // the reading window, 取词, the tray icon
    WindowLayout m_keptLayout;         // as read at start-up, applied when first shown

    CharacterFinder *m_characterFinder = nullptr; // "查字": handwriting, radicals, parts
    // 字的信息 and 发音 (mainwindowcharacters.cpp).
    bool m_characterPanelShown = true; // the option: the panel shows for a one-character headword
    bool m_speechProblemTold = false;  // 发音 said once why it cannot speak

    // ---- Top bar -----------------------------------------------------------------------------
    QFrame *m_topBar = nullptr;
    QComboBox *m_searchBox = nullptr; // drop-down list = history
    QComboBox *m_modeBox = nullptr;   // the search mode at hand, in step with the option menu
    QTimer *m_liveTimer = nullptr;    // the pause after the last key before a live search
    QPushButton *m_findButton = nullptr;
    QToolButton *m_onTopButton = nullptr;
    QToolButton *m_optionsButton = nullptr;
    QToolButton *m_managerButton = nullptr;
    QToolButton *m_favouritesButton = nullptr;
    QToolButton *m_handwritingButton = nullptr; // "手写": the handwriting pad of "查字"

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
    EntryView *m_display = nullptr;        // "Memo1": the entry page
    QPlainTextEdit *m_plainText = nullptr; // the entry's text as the display once showed it: printed and saved
    SoundPlayer *m_sound = nullptr;
    QAction *m_zoomInAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QPushButton *m_speakButton = nullptr;
    CharacterPanel *m_characterPanel = nullptr;
    SpeechPlayer *m_speech = nullptr;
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
    QAction *m_liveAction = nullptr;                        // "即时查找"
    QAction *m_autoShowAction = nullptr;                    // "自动显示"
    QAction *m_toneColoursAction = nullptr;                 // "声调着色"
    QAction *m_pickedOnlyAction = nullptr;                  // "只显示所选词条"
    QAction *m_characterPanelAction = nullptr;              // "字的信息"
    QAction *m_speakAction = nullptr;                       // 发音, Ctrl+R
    std::array<QAction *, kMaxSlots> m_dictionaryActions{}; // one per slot, after the modes

    // "查字" on its three pages, after "总在前面".
    QAction *m_handwritingAction = nullptr;
    QAction *m_radicalAction = nullptr;
    QAction *m_componentAction = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_aboutAction = nullptr;
};

} // namespace lexivo
