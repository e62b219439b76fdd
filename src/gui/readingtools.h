// SPDX-License-Identifier: MIT
// What the main window offers for reading text word by word, kept apart from its own code: the
// reading window "阅读" with its menu item and button, "取词" (a selection made in another program
// shown word by word in a pop-up beside the pointer) with its check item, and the tray icon.
// The main window places the item and the button and stores the "取词" setting; all else is here,
// over the shelf and the main window's services (windowservices.h).
#pragma once

#include <QObject>

class QAction;
class QToolButton;
class QWidget;

namespace lexivo {

class DictionaryShelf;
class ReadingWindow;
class SelectionPopup;
class SelectionWatcher;
class TrayIcon;
class WindowServices;

class ReadingTools : public QObject
{
    Q_OBJECT

public:
    /// window is the main window: it owns the tools and their windows, and the tray icon shows it.
    ReadingTools(WindowServices &main, DictionaryShelf &shelf, QWidget &window);

    QAction *readingAction() const { return m_readingAction; }
    QAction *selectionLookUpAction() const { return m_selectionLookUpAction; }
    /// The top bar's "阅读" button, made once under the given parent.
    QToolButton *readingButton(QWidget *parent);

    /// Switches "取词" as stored at start-up (nothing is written).
    void setSelectionLookUp(bool on);
    bool selectionLookUp() const;

    /// Opens the reading window (made on first use) and brings it forward.
    void showReadingWindow();
    ReadingWindow *readingWindow() const { return m_readingWindow; }
    SelectionWatcher &watcher() const { return *m_watcher; }
    SelectionPopup &popup() const { return *m_popup; }
    /// nullptr where the desktop has no system tray.
    TrayIcon *trayIcon() const { return m_tray; }

    /// The tip of the "取词" item: what it does, or why only copies count on this desktop.
    static QString selectionLookUpTip(bool canWatchSelection);

signals:
    /// The user switched "取词" (menu or tray): the main window stores it.
    void selectionLookUpToggled(bool on);

private:
    void selectionTaken(const QString &text);

    WindowServices &m_main;
    DictionaryShelf &m_shelf;
    QWidget &m_window;
    QAction *m_readingAction = nullptr;
    QAction *m_selectionLookUpAction = nullptr;
    QToolButton *m_readingButton = nullptr;
    ReadingWindow *m_readingWindow = nullptr;
    SelectionWatcher *m_watcher = nullptr;
    SelectionPopup *m_popup = nullptr;
    TrayIcon *m_tray = nullptr;
};

} // namespace lexivo
