// SPDX-License-Identifier: MIT
// Watches the system's selection and clipboard for "取词": when another program selects text (the
// X11 primary selection) or copies it, the text is handed on once it has settled, so that a
// selection dragged over a line is taken when the mouse stops rather than at every character.
//
// Passed over: changes while switched off, text this program put there itself (it owns the
// selection or the clipboard, or one of its own windows is active), text without a Chinese
// character, text of more than kSelectionLookUpLimit characters, and the same text twice running
// (programs announce one selection again and again, and a copy follows the selection it copies).
#pragma once

#include <QClipboard>
#include <QObject>
#include <QString>

class QTimer;

namespace lexivo {

/// Most characters (not bytes) a selection may have to be looked up.
inline constexpr int kSelectionLookUpLimit = 200;
/// How long a selection must stay unchanged before it is taken, in milliseconds.
inline constexpr int kSelectionSettleMs = 250;

class SelectionWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SelectionWatcher(QClipboard *clipboard, QObject *parent = nullptr);

    /// Whether the desktop lets this program read the selection of others (X11 does; a Wayland
    /// compositor without the primary-selection protocol does not, and then only copies count).
    bool canWatchSelection() const;

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    /// Milliseconds a change must settle; 0 takes it at once.
    void setSettleInterval(int ms);
    /// The next change is taken even when its text is the one taken last (the pop-up was closed).
    void forgetLastText();

    /// Whether a text would be looked up: not blank, at most kSelectionLookUpLimit characters,
    /// with a Chinese character in it.
    static bool isWorthLookingUp(const QString &text);

signals:
    /// A selection or copy from another program, trimmed.
    void textSelected(const QString &text);

private:
    void clipboardChanged(QClipboard::Mode mode);
    void takePending();
    bool madeHere(QClipboard::Mode mode) const;

    QClipboard *m_clipboard = nullptr;
    QTimer *m_settleTimer = nullptr;
    bool m_enabled = false;
    QString m_pending;
    QString m_lastTaken;
};

} // namespace lexivo
