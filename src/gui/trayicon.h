// SPDX-License-Identifier: MIT
// The tray icon, made only where the desktop has a system tray: its menu switches "取词" and shows
// or quits the program; a click on the icon brings the main window forward.
#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;

namespace lexivo {

class MainWindow;

class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    /// selectionLookUp is the option menu's "取词" item, shared so that both always agree.
    TrayIcon(MainWindow &main, QAction *selectionLookUp);
    ~TrayIcon() override;

private:
    void showMain();

    MainWindow &m_main;
    QMenu *m_menu = nullptr;
};

} // namespace lexivo
