// SPDX-License-Identifier: MIT
// The "取词" pop-up: a small frameless window beside the mouse pointer showing the words of a
// selection made in another program, each with the first lines of its first entries. A click on a
// word opens its full entry in the main window. The pop-up never takes the keyboard focus from
// the program the user is in (it is a tool tip window shown without activation); it closes on Esc
// (when a window of this program has the keyboard), on a click in this program outside it, when
// the pointer leaves it, or when the pointer moves well away without ever entering it, which is
// how a click in another program begins (clicks there cannot be seen without taking the mouse).
#pragma once

#include <QFrame>
#include <QPoint>
#include <QStringList>

class QLabel;
class QTimer;

namespace lexivo {

class DictionaryShelf;
class WindowServices;

/// Words shown at most, and per word entries and lines of each.
inline constexpr int kPopupWords = 8;
inline constexpr int kPopupEntries = 2;
inline constexpr int kPopupLines = 2;
/// How far the pointer may wander from where the pop-up appeared without entering it, in pixels.
inline constexpr int kPopupWanderLimit = 150;

class SelectionPopup : public QFrame
{
    Q_OBJECT

public:
    /// Owned by window, the main window: a click on a word lists it there and brings it forward.
    SelectionPopup(WindowServices &main, DictionaryShelf &shelf, QWidget &window);

    /// Splits the text and shows its words beside the pointer position given (global).
    void showText(const QString &text, const QPoint &pointer);
    /// The words shown, each once, in text order.
    const QStringList &words() const { return m_words; }
    /// What a click on the n-th word does.
    void openWord(int n);
    /// The pointer is at a global position (polled while the pop-up is shown).
    void pointerAt(const QPoint &global);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBeside(const QPoint &pointer);

    WindowServices &m_main;
    DictionaryShelf &m_shelf;
    QLabel *m_text = nullptr;
    QTimer *m_pointerTimer = nullptr;
    QStringList m_words;
    QPoint m_shownAt;
    bool m_entered = false;
};

} // namespace lexivo
