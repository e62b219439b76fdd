// SPDX-License-Identifier: MIT
#include "readingtools.h"

#include "gbqt.h"
#include "readingwindow.h"
#include "selectionpopup.h"
#include "selectionwatcher.h"
#include "store/messages.h"
#include "trayicon.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QToolButton>

namespace lexivo {

// The main window is the QObject parent, so the tools are destroyed with it.
ReadingTools::ReadingTools(WindowServices &main, DictionaryShelf &shelf, QWidget &window)
    : QObject(&window), m_main(main), m_shelf(shelf), m_window(window)
{
    setObjectName(QStringLiteral("ReadingTools"));
    m_readingAction = new QAction(QStringLiteral("阅读(&Read)"), this);
    m_readingAction->setObjectName(QStringLiteral("ReadingItem"));
    m_selectionLookUpAction = new QAction(QStringLiteral("取词(Pic&k Up)"), this);
    m_selectionLookUpAction->setObjectName(QStringLiteral("SelectionLookUpItem"));
    m_selectionLookUpAction->setCheckable(true);

    // The watcher follows the application clipboard. The tip depends on whether the desktop lets
    // the watcher follow the selection or only copies.
    m_watcher = new SelectionWatcher(QGuiApplication::clipboard(), this);
    m_watcher->setObjectName(QStringLiteral("SelectionWatcher"));
    const QString tip = selectionLookUpTip(m_watcher->canWatchSelection());
    m_selectionLookUpAction->setToolTip(tip);
    m_selectionLookUpAction->setStatusTip(tip);
    m_popup = new SelectionPopup(main, shelf, window);

    // The tray icon is made only where a system tray exists; otherwise m_tray stays nullptr, which
    // trayIcon() reports.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new TrayIcon(window, m_selectionLookUpAction);
        m_tray->show();
    }

    connect(m_readingAction, &QAction::triggered, this, &ReadingTools::showReadingWindow);
    // A user toggle from the menu or the tray starts or stops the watcher, hides any open pop-up
    // when switched off, and emits the signal the main window stores the setting from.
    connect(m_selectionLookUpAction, &QAction::toggled, this, [this](bool on) {
        m_watcher->setEnabled(on);
        if (!on) {
            m_popup->hide();
        }
        emit selectionLookUpToggled(on);
    });
    connect(m_watcher, &SelectionWatcher::textSelected, this, &ReadingTools::selectionTaken);
    // Each time the pop-up closes, the watcher is told to forget its last text.
    connect(m_popup, &SelectionPopup::closed, m_watcher, &SelectionWatcher::forgetLastText);
}

QString ReadingTools::selectionLookUpTip(bool canWatchSelection)
{
    if (canWatchSelection) {
        return utf8ToQt(msg::kSelectionLookUpTip);
    }
    return utf8ToQt(msg::kSelectionLookUpCopiesOnly);
}

// The button is made only on the first call. Later calls return that same button and ignore
// parent.
QToolButton *ReadingTools::readingButton(QWidget *parent)
{
    if (m_readingButton == nullptr) {
        m_readingButton = new QToolButton(parent);
        m_readingButton->setObjectName(QStringLiteral("ReadingButton"));
        m_readingButton->setText(QStringLiteral("阅读"));
        m_readingButton->setToolTip(utf8ToQt(msg::kReadingButtonTip));
        m_readingButton->setAccessibleName(QStringLiteral("阅读"));
        m_readingButton->setAutoRaise(true);
        // NoFocus keeps a click on the button from taking the focus away from the main window's
        // controls.
        m_readingButton->setFocusPolicy(Qt::NoFocus);
        connect(m_readingButton, &QToolButton::clicked, this, &ReadingTools::showReadingWindow);
    }
    return m_readingButton;
}

void ReadingTools::setSelectionLookUp(bool on)
{
    // The blocker silences toggled, so the start-up value is neither written back by the main
    // window nor acted on by the lambda. The watcher is therefore switched here directly.
    const QSignalBlocker quiet(m_selectionLookUpAction);
    m_selectionLookUpAction->setChecked(on);
    m_watcher->setEnabled(on);
}

bool ReadingTools::selectionLookUp() const
{
    return m_selectionLookUpAction->isChecked();
}

void ReadingTools::showReadingWindow()
{
    // One reading window is kept for the tools' lifetime; closing it only hides it, and later
    // calls show the same window again.
    if (m_readingWindow == nullptr) {
        m_readingWindow = new ReadingWindow(m_main, m_shelf, m_window);
    }
    m_readingWindow->show();
    // Raise and activate bring the window forward even when it is already open behind others.
    m_readingWindow->raise();
    m_readingWindow->activateWindow();
}

void ReadingTools::selectionTaken(const QString &text)
{
    // The pop-up is placed at the pointer's position when the text arrives.
    m_popup->showText(text, QCursor::pos());
}

} // namespace lexivo
