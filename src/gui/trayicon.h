// SPDX-License-Identifier: MIT
// The tray icon, made only where the desktop has a system tray: its menu switches "取词" and shows
// or quits the program; a click on the icon brings the main window forward.
#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

namespace lexivo {

class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    /// window is the main window, which the icon shows and closes; selectionLookUp is the option
    /// menu's "取词" item, shared so that both always agree.
    TrayIcon(QWidget &window, QAction *selectionLookUp);
    ~TrayIcon() override;

private:
    void showMain();

    QWidget &m_window;
    QMenu *m_menu = nullptr;
};

} // namespace lexivo
