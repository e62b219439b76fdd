// SPDX-License-Identifier: MIT
#include "trayicon.h"

#include "icons.h"
#include "mainwindow.h"

#include <QAction>
#include <QMenu>

namespace lexivo {

TrayIcon::TrayIcon(MainWindow &main, QAction *selectionLookUp) : QSystemTrayIcon(&main), m_main(main)
{
    setObjectName(QStringLiteral("TrayIcon"));
    setIcon(themeIcon(Picture::Program));
    setToolTip(QStringLiteral("Lexivo"));

    m_menu = new QMenu; // a tray menu has no parent window; deleted with the icon
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    QAction *show = m_menu->addAction(QStringLiteral("显示主窗口(&Show)"));
    show->setObjectName(QStringLiteral("TrayShow"));
    m_menu->addAction(selectionLookUp);
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("退出(E&xit)"));
    quit->setObjectName(QStringLiteral("TrayExit"));
    setContextMenu(m_menu);

    connect(show, &QAction::triggered, this, &TrayIcon::showMain);
    connect(quit, &QAction::triggered, &m_main, [this] { m_main.close(); });
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger || reason == DoubleClick) {
            showMain();
        }
    });
}

TrayIcon::~TrayIcon()
{
    delete m_menu;
}

void TrayIcon::showMain()
{
    m_main.showNormal();
    m_main.raise();
    m_main.activateWindow();
}

} // namespace lexivo
