// SPDX-License-Identifier: MIT
// What the dialogs and the reading tools ask of the main window, and all they know of it: whether
// it is busy, its search options ("查找方式", "简繁通查"), its search box and history drop-down,
// its result list, and what it shows of the dictionaries. The main window implements it. Whatever
// else they need they take from the dictionary shelf, the settings store, the history list and
// the user interface services they are given.
#pragma once

#include "search/shelf.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace lexivo {

class WindowServices
{
public:
    virtual ~WindowServices() = default;

    /// A search or an import is under way: no search, browse, look-up, management or import starts.
    virtual bool isBusy() const = 0;
    /// An import runs from setImportRunning(true) until setImportRunning(false): the window is
    /// busy meanwhile, and a close asked for in between comes when it has ended.
    virtual void setImportRunning(bool running) = 0;

    /// The mode searches run in; nullopt for a stored value that no mode has, which matches nothing.
    virtual std::optional<SearchMode> searchMode() const = 0;
    /// Takes mode, with the ticks now on the shelf, as the searches' options: both are stored
    /// (settings and catalogue) and the option menu shows them.
    virtual void applySearchOptions(std::optional<SearchMode> mode) = 0;
    /// "简繁通查": traditional and simplified characters are found as one, in searches and in reading.
    virtual bool foldsCharacters() const = 0;
    /// Sets "简繁通查", stores it and shows it in the option menu.
    virtual void setFoldsCharacters(bool on) = 0;
    /// "即时查找": the result list follows the search box while the user types.
    virtual bool searchesLive() const = 0;
    /// Sets "即时查找", stores it and shows it in the option menu.
    virtual void setSearchesLive(bool on) = 0;
    /// "自动显示": after a search the best hit is selected and its entry shown.
    virtual bool showsBestHit() const = 0;
    /// Sets "自动显示", stores it and shows it in the option menu.
    virtual void setShowsBestHit(bool on) = 0;

    /// Puts stored text into the search box.
    virtual void setSearchText(const std::string &stored) = 0;
    /// Puts text into the search box at its cursor (over its selection) as typing would: with
    /// "即时查找" the live search follows, without it the search box is searched.
    virtual void insertIntoSearchBox(const QString &text) = 0;
    /// Puts text into the search box in place of what stood there and searches it, as "查找" does.
    virtual void searchFor(const QString &text) = 0;
    /// The history list was changed: the search box's drop-down shows it afresh.
    virtual void historyChanged() = 0;
    /// Lists the word's hits (exact search over the ticked dictionaries; the search mode and the
    /// history stay as they are) and shows the first entry. False when nothing was found (the
    /// list is then empty) or the window is busy.
    virtual bool showWord(const QString &word) = 0;
    /// Brings the main window forward: shown (out of the tray or restored when minimised, a
    /// maximised window staying so), raised and active.
    virtual void bringToFront() = 0;

    /// A dictionary was added to the shelf in slot: the option menu gets its item.
    virtual void dictionaryAdded(int32_t slot) = 0;
    /// The status bar shows the shelf's counts of dictionaries open and ticked afresh.
    virtual void showDictionaryCounts() = 0;
};

} // namespace lexivo
