// SPDX-License-Identifier: MIT
#include "selectionwatcher.h"

#include "language/wordsplit.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace lexivo {

SelectionWatcher::SelectionWatcher(QClipboard *clipboard, QObject *parent) : QObject(parent), m_clipboard(clipboard)
{
    // Single-shot, and each change restarts it, so only a text that stays unchanged for the whole
    // interval reaches takePending.
    m_settleTimer = new QTimer(this);
    m_settleTimer->setObjectName(QStringLiteral("SelectionSettleTimer"));
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(kSelectionSettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &SelectionWatcher::takePending);
    connect(m_clipboard, &QClipboard::changed, this, &SelectionWatcher::clipboardChanged);
}

bool SelectionWatcher::canWatchSelection() const
{
    return m_clipboard->supportsSelection();
}

void SelectionWatcher::setEnabled(bool on)
{
    m_enabled = on;
    // Switching off drops any text still settling, so it cannot be taken after switching back on.
    // m_lastTaken is kept.
    if (!on) {
        m_settleTimer->stop();
        m_pending.clear();
    }
}

void SelectionWatcher::setSettleInterval(int ms)
{
    m_settleTimer->setInterval(ms);
}

void SelectionWatcher::forgetLastText()
{
    m_lastTaken.clear();
}

bool SelectionWatcher::isWorthLookingUp(const QString &text)
{
    // Counts code points after trimming, so a whitespace-only text is rejected and a character
    // outside the basic plane counts once. Example: 201 characters fail even when all are Chinese.
    const QList<uint> characters = text.trimmed().toUcs4();
    if (characters.isEmpty() || characters.size() > kSelectionLookUpLimit) {
        return false;
    }
    for (uint c : characters) {
        if (IsChineseCharacter(static_cast<char32_t>(c))) {
            return true;
        }
    }
    return false;
}

bool SelectionWatcher::madeHere(QClipboard::Mode mode) const
{
    // Ownership is checked for the mode that changed: the selection for Selection, the clipboard
    // for Clipboard.
    if (mode == QClipboard::Selection ? m_clipboard->ownsSelection() : m_clipboard->ownsClipboard()) {
        return true;
    }
    // A selection is made in the window the user is in; while that is one of ours (the pop-up
    // never becomes active), the text came from here even where ownership cannot be told.
    const QWidget *active = QApplication::activeWindow();
    return active != nullptr && active->isVisible();
}

void SelectionWatcher::clipboardChanged(QClipboard::Mode mode)
{
    // Modes other than the selection and the clipboard are ignored.
    if (!m_enabled || (mode != QClipboard::Selection && mode != QClipboard::Clipboard)) {
        return;
    }
    if (madeHere(mode)) {
        return;
    }
    m_pending = m_clipboard->text(mode).trimmed();
    // An interval of 0 takes the text at once, inside the clipboard signal.
    if (m_settleTimer->interval() == 0) {
        takePending();
    } else {
        m_settleTimer->start();
    }
}

void SelectionWatcher::takePending()
{
    const QString text = m_pending;
    // The pending text is cleared before the checks, so a rejected text is not tried again.
    m_pending.clear();
    if (!m_enabled || text == m_lastTaken || !isWorthLookingUp(text)) {
        return;
    }
    // Only a text that passes becomes m_lastTaken. A sequence A, rejected B, A therefore does not
    // fire A a second time.
    m_lastTaken = text;
    emit textSelected(text);
}

} // namespace lexivo
