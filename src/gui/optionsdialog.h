// SPDX-License-Identifier: MIT
// The options dialog, three pages: the dictionaries searched and the match mode, the search
// history with its capacity, and the favourite headwords. Each page is loaded when the dialog is
// shown (the search options from the main window and the shelf, the history from the history
// list, the favourites from their file) and handed back only by that page's own apply button; a
// page not applied changes nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QListWidget;
class QCheckBox;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lexivo {

class DictionaryShelf;
class HistoryList;
class SettingsStore;
class SpinEdit;
class UiServices;
class WindowServices;

class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Page
    {
        Search,
        History,
        Favourites
    };

    /// The dialog works on the main window's options, the shelf's ticks and the history list; it
    /// is owned by parent (the main window).
    OptionsDialog(WindowServices &main, DictionaryShelf &shelf, HistoryList &history, SettingsStore &settings,
                  UiServices &ui, QWidget *parent);

    void showPage(Page page);
    /// Replaces the history (all items, whatever the capacity), stores it with its capacity and
    /// shows it in the search box's drop-down: what "应用" of page "历史记录" does with the rows.
    void applyHistory(std::vector<std::string> items, int32_t capacity);

protected:
    void showEvent(QShowEvent *event) override;
    /// No default and no cancel button: Enter and Escape act only on a button that has the focus.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadSearchPage();
    void loadHistoryPage();
    void loadFavourites();

    // Page "查询选项".
    void applySearchOptions();         // "应用"
    void applySearchOptionsAndClose(); // "确定"
    // Page "历史记录".
    void editHistoryItem();   // "修改": the selected row, in place
    void addHistoryItem();    // "增加": a row "新增" while the capacity allows
    void removeHistoryItem(); // "删除": the selected row
    void applyHistoryPage();  // "应用"
    /// The capacity box's number brought into 0..200; the box shows it afterwards.
    int32_t capacityValue();
    QTreeWidgetItem *selectedHistoryRow() const;
    // Page "常用词条".
    void useFavourite(); // "选择" or a double click: the headword into the search box, close

    void runGuarded(void (OptionsDialog::*command)());

    WindowServices &m_main;
    DictionaryShelf &m_shelf;
    HistoryList &m_history;
    SettingsStore &m_settings;
    UiServices &m_ui;
    bool m_shown = false;
    QTabWidget *m_pages = nullptr;
    QWidget *m_searchPage = nullptr;
    QWidget *m_historyPage = nullptr;
    QWidget *m_favouritesPage = nullptr;

    // Page "查询选项".
    QTreeWidget *m_dictionaryList = nullptr; // one ticked row per slot
    QRadioButton *m_normalMode = nullptr;
    QRadioButton *m_exactMode = nullptr;
    QRadioButton *m_includeMode = nullptr;
    QRadioButton *m_pinyinMode = nullptr;
    QRadioButton *m_fullTextMode = nullptr;
    QCheckBox *m_foldBox = nullptr;     // "简繁通查"
    QCheckBox *m_liveBox = nullptr;     // "即时查找"
    QCheckBox *m_autoShowBox = nullptr; // "自动显示"

    // Page "历史记录".
    SpinEdit *m_capacityBox = nullptr; // 0..200
    QTreeWidget *m_historyList = nullptr;

    // Page "常用词条".
    QListWidget *m_favouritesList = nullptr;
};

} // namespace lexivo
