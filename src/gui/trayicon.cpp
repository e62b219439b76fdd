// SPDX-License-Identifier: MIT
#include "trayicon.h"

#include "icons.h"

#include <QAction>
#include <QMenu>

namespace lexivo {

// The window is the icon's QObject parent, so the icon is deleted with it, and m_window is only a
// reference that this code expects to stay valid while the icon lives.
TrayIcon::TrayIcon(QWidget &window, QAction *selectionLookUp) : QSystemTrayIcon(&window), m_window(window)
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
    // The quit connection uses the window as its context, so it goes away if the window is
    // destroyed first, and close() lets the window run its usual close handling.
    connect(quit, &QAction::triggered, &m_window, [this] { m_window.close(); });
    // Only a single click (Trigger) or a double click brings the window forward; any other
    // activation reason, such as Context or MiddleClick, does nothing in this handler.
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

// showNormal() first un-minimises the window or makes a hidden one visible, and only then do
// raise() and activateWindow() bring it to the top and give it the focus.
void TrayIcon::showMain()
{
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
}

} // namespace lexivo
