// SPDX-License-Identifier: MIT
// The main window TForm1: the program's one long-lived object. It owns the dictionary catalogue
// with one reader per slot, the hits of the last search, the entry on show and the settings, and
// runs start-up, search, display, browsing and shutdown. The dialogs read and change its public
// members directly.
//
// Handlers that open a dialog or produce output (options, management, fonts, printing, saving,
// help, About, creation, import and export) live in main_dialogs.cpp.
#pragma once

#include "catalogue.h"
#include "dictionaryreader.h"

#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeView;

namespace lexivo {

class UiServices;
class TResultModel;

inline constexpr int32_t kMaxResults = 5000; // rows of the result list
inline constexpr int kLookupLimit = 250;     // bytes of selected text "查选" looks up
inline constexpr int kStatusPanels = 5;

/// One hit of the result list.
struct ResultRecord
{
    int32_t EntryIndex = 0; // entry number in its dictionary
    int8_t Slot = 0;        // catalogue slot of the dictionary
    int32_t Row = -1;       // the list row that shows this hit
};

/// Makes the settings store of one operation ("\Software\Orvane\Qmtl").
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

/// The store of the running program: QSettings in the platform's native format, organisation
/// "Orvane", application "Qmtl".
std::unique_ptr<QSettings> OpenProgramSettings();

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    /// Builds the window and runs the start-up sequence. An empty programFolder means the folder of
    /// the running executable; an empty settings factory means OpenProgramSettings; a null ui
    /// means the platform's boxes. Raises AppError when start-up cannot complete.
    explicit TForm1(const QString &programFolder = {}, SettingsFactory settings = {}, UiServices *ui = nullptr,
                    QWidget *parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // ---- Start-up, version, shutdown -------------------------------------------------------
    /// " V2.2.2(build:72)" from the build's version; sets VersionNumber.
    QString BuildVersionText();
    void FormShow();
    /// The shutdown: font settings written, readers and slot menu items released.
    void FormClose();
    void N13Click(); // "退出( E&xit)"

    std::string ProgramFolder;  // folder of the executable, ending in '/'
    std::string HelpFile;       // ProgramFolder + "qmtl.hlp"
    QString VersionText;        // " V2.2.2(build:72)", or "()" without version information
    uint32_t VersionNumber = 0; // major * 65536 + minor

    // ---- Catalogue ---------------------------------------------------------------------------
    /// Fills Slots and SlotCount from the descriptors in ProgramFolder.
    void LoadCatalogue();
    /// Writes every slot's descriptor. Raises AppError "Unable to write to <path>".
    void SaveCatalogue();
    /// Status panel 0: open readers and ticked slots.
    void ShowCatalogueStatus();
    /// Creates slot i's item under the Option menu (after its reader exists).
    void AddSlotMenuItem(int32_t i);
    /// Sets the checks of the three mode items and of every slot item.
    void SyncOptionMenu();
    void SlotMenuItemClick(QAction *sender);

    /// Slots 0..SlotCount-1 in use; Slots.size() == SlotCount always.
    std::vector<DictionarySlot> Slots;
    int32_t SlotCount = 0;
    std::array<std::unique_ptr<DictionaryReader>, kMaxSlots> Readers; // reader of each slot, open or not
    std::array<QAction *, kMaxSlots> SlotMenuItems{};      // the slot's item under the Option menu
    /// A slot whose files are being written (an import): it counts as not open everywhere.
    std::array<bool, kMaxSlots> SlotBusy{};

    /// The reader of a slot in use that is open and not busy; nullptr otherwise. Every use of a
    /// reader goes through here (or checks the same).
    DictionaryReader *OpenReader(int32_t slot) const;
    /// Marks a slot as being written (its reader may be gone) and back. While any slot is busy,
    /// closing the window waits; EndSlotWork closes it when that was asked for meanwhile.
    void BeginSlotWork(int32_t slot);
    void EndSlotWork(int32_t slot);
    /// A search or a slot's writing is under way: nothing may start another one.
    bool Busy() const;

    // ---- Settings ----------------------------------------------------------------------------
    /// A new accessor of the store, for one operation.
    std::unique_ptr<QSettings> OpenSettingsKey() const;
    /// The stored integer; when missing, the default is written and returned. Raises AppError
    /// "Invalid data type for '<name>'" when the value is no number.
    int32_t ReadIntegerSetting(QSettings &key, const QString &name, int32_t def);
    QString ReadStringSetting(QSettings &key, const QString &name, const QString &def);
    /// Writes and flushes one value. Raises AppError "Failed to set data for '<name>'".
    void WriteSetting(QSettings &key, const QString &name, const QVariant &value);
    void ReadSettings();
    void WriteFontSettings();
    void WriteHistoryCapacity();        // "历史词条数" = HistoryCapacity
    void WriteSearchModeAndCatalogue(); // "查找方式" = SearchMode, then SaveCatalogue

    int8_t SearchMode = 0;       // 0 normal, 1 exact, 2 include
    uint8_t DisplayMode = 0;     // read at start-up, used by nothing
    QString FontName;            // display font; empty until one is chosen
    int32_t FontSize = 0;        // display font size in points
    int32_t HistoryCapacity = 0; // most search-history items kept

    // ---- Search history ----------------------------------------------------------------------
    /// Reads history.txt into History (trimmed to HistoryCapacity). A file that cannot be created
    /// or read is reported and the history starts empty.
    void LoadHistory();
    /// Puts the search box's text at the top of the history and saves it (capacity rules of the
    /// history). Nothing when it is already there.
    void AddToHistory();
    /// The same for a given query (the search adds the query it ran).
    void AddQueryToHistory(const std::string &query);
    /// Writes History to history.txt; silent when the file cannot be written.
    void SaveHistory();
    /// Replaces the history and refreshes the search box's drop-down list.
    void SetHistory(std::vector<std::string> items);

    /// The history, newest first, as stored bytes; Edit1's drop-down list shows it.
    std::vector<std::string> History;

    // ---- Search and result list --------------------------------------------------------------
    void BitBtn1Click();
    /// Enter (with any modifiers) starts the search.
    void Edit1KeyDown(int key, Qt::KeyboardModifiers shift);
    void SearchDictionary(const std::string &query, int32_t slot);
    void AppendResult(int32_t entryIndex, int32_t slot);
    int32_t AddResultRow(int32_t entryIndex, int32_t slot);
    void ClearResults();
    /// The update bracket of the result list: rows appended inside it appear at its end.
    void BeginListUpdate();
    void EndListUpdate();
    void Menu_NormalClick();
    void Menu_ExactClick();
    void Menu_IncludeClick();
    /// The search box's text as stored bytes.
    std::string SearchText() const;
    void SetSearchText(const std::string &stored);

    std::array<ResultRecord, kMaxResults> Results{};
    int32_t ResultCount = 0;
    /// A search is running (it yields to the event loop once per ticked dictionary). Another
    /// search or a browse asked for meanwhile is refused; closing waits for its end.
    bool SearchRunning = false;

    // ---- Entry display and status bar --------------------------------------------------------
    void ListView1SelectItem(int32_t row, bool selected);
    int32_t FindResultByRow(int32_t row) const;
    void ShowEntry();
    void BitBtn2Click(); // "查选"
    void Timer1Timer();
    void SetPanelText(int panel, const QString &text);
    QString PanelText(int panel) const;
    /// The row now selected in the result list, or -1.
    int32_t SelectedRow() const;
    /// Selects a row of the result list as a click does (-1 clears the selection).
    void SelectRow(int32_t row);
    /// The headword shown in a row of the result list.
    QString RowCaption(int32_t row) const;
    /// The same as stored bytes.
    std::string RowTitle(int32_t row) const;
    int32_t RowCount() const;

    std::string CurrentTitle;   // headword on show, stored bytes
    std::string CurrentContent; // explanation on show, stored bytes

    // ---- Browsing ----------------------------------------------------------------------------
    /// Lists a slot's entries, through the range chooser TSBrow above 5000 entries.
    void BrowseDictionary(int32_t slot);

    // ---- Handlers in main_dialogs.cpp --------------------------------------------------------
    void SpeedButton1Click(); // always on top (also N16)
    void SpeedButton2Click(); // options dialog, search page
    void SpeedButton3Click(); // options dialog, favourites page
    void SpeedButton4Click(); // management dialog, then BrowseDictionary(BrowseSlot) on OK (also N31)
    void N33Click();          // add the selected row's headword to the favourites
    void BitBtn3Click();      // font dialog (also N27)
    void SpeedButton5Click(); // transliteration font
    void BitBtn5Click();      // print (also N11)
    void BitBtn6Click();      // save (also N10)
    void BitBtn4Click();      // help contents (also N14)
    void N15Click();          // About box
    /// A new empty dictionary in the next slot (SlotCount < 20).
    void CreateDictionary(const QString &name);
    void ImportTaggedText(int32_t slot, const QString &sourcePath);
    void ExportTaggedText(int32_t slot, const QString &path);

    bool AlwaysOnTop = false;
    bool SanskritOn = false;

    // ---- Services ------------------------------------------------------------------------------
    /// A message box with one sentence (caption: the program's name).
    void ShowMessage(const QString &text);
    /// Runs an event handler: an AppError (or other exception) it raises is shown in a message
    /// box and the program goes on.
    void RunGuarded(const std::function<void()> &handler);
    /// The same for any window, e.g. a dialog's handler.
    static void RunGuarded(UiServices &ui, QWidget *parent, const std::function<void()> &handler);

    UiServices *Ui = nullptr;

    // ---- Controls ------------------------------------------------------------------------------
    QFrame *Panel4 = nullptr;            // top bar
    QComboBox *Edit1 = nullptr;          // search box; drop-down list = history
    QPushButton *BitBtn1 = nullptr;      // "查找"
    QToolButton *SpeedButton1 = nullptr; // always on top (toggle)
    QToolButton *SpeedButton2 = nullptr; // options
    QToolButton *SpeedButton4 = nullptr; // dictionary management
    QToolButton *SpeedButton3 = nullptr; // favourites
    QTreeView *ListView1 = nullptr;      // result list
    TResultModel *ListModel = nullptr;   // rows of the result list
    QSplitter *Splitter1 = nullptr;      // between list and display
    QWidget *Panel2 = nullptr;           // right side
    QWidget *Panel3 = nullptr;           // button row above the display
    QPushButton *BitBtn2 = nullptr;      // "查选"
    QPushButton *BitBtn3 = nullptr;      // "字体"
    QToolButton *SpeedButton5 = nullptr; // "梵文" (toggle)
    QPushButton *BitBtn5 = nullptr;      // "打印"
    QPushButton *BitBtn6 = nullptr;      // "另存"
    QPushButton *BitBtn4 = nullptr;      // "帮助"
    QPlainTextEdit *Memo1 = nullptr;     // display area
    QStatusBar *StatusBar1 = nullptr;    // five panels
    std::array<QLabel *, kStatusPanels> StatusPanels{};
    QTimer *Timer1 = nullptr;        // keeps "查选" enabled only with a selection
    std::array<QIcon, 2> ImageList1; // row pictures: 0 not selected, 1 selected

    // Main menu MainMenu1 and the result list's pop-up menu.
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N7 = nullptr;    // "文件(&File)"
    QAction *N10 = nullptr; // "另存为(Save &As)"
    QAction *N11 = nullptr; // "打印(&Print)"
    QAction *N27 = nullptr; // "字体(F&ont)"
    QAction *N13 = nullptr; // "退出( E&xit)"
    QMenu *N8 = nullptr;    // "选项(&Option)"
    QAction *N16 = nullptr; // "总在前面(Al&ways On Top)"
    QAction *Menu_Normal = nullptr;
    QAction *Menu_Exact = nullptr;
    QAction *Menu_Include = nullptr;
    QMenu *N9 = nullptr;         // "帮助(&Help)"
    QAction *N14 = nullptr;      // "目录(&Content)"
    QAction *N15 = nullptr;      // "关于(&About)"
    QMenu *PopupMenu2 = nullptr; // pop-up menu of the result list
    QAction *N33 = nullptr;      // "加入常用词条(&A)"
    QAction *N31 = nullptr;      // "词典管理"

    /// The font of every control but the display: "宋体", 14 pixels.
    static QFont DesignFont();
    /// The display's designed font: "宋体", 15 pixels.
    static QFont MemoDesignFont();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectControls();
    void StartUp(const QString &programFolder);
    void ReleaseSlots();
    void CloseIfRequested();
    const QString &SlotDisplayName(int32_t slot);

    SettingsFactory Settings;
    std::unique_ptr<UiServices> OwnUi;
    int32_t ListUpdateDepth = 0;
    std::array<std::pair<std::string, QString>, kMaxSlots> SlotNameCache;
    bool CloseRequested = false;
    bool Closed = false;
    bool Shown = false;
};

/// The one main window, while it exists.
extern TForm1 *Form1;

} // namespace lexivo
