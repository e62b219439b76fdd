// SPDX-License-Identifier: MIT
// The reading window "阅读": the user pastes or types a text, and below it the text is shown again
// with its words set apart (alternating shades), each word a link. A click on a word lists its
// hits in the main window, shows the first entry and brings the main window forward; a second
// click on the same word offers, in a small menu, the shorter and longer words that start at the
// same character, since the split picks one reading and the user may want another. Esc closes it.
#pragma once

#include "search/shelf.h"

#include <QWidget>

class QMenu;
class QPlainTextEdit;
class QTextBrowser;

namespace lexivo {

class WindowServices;

class ReadingWindow : public QWidget
{
    Q_OBJECT

public:
    /// A window of its own, owned by window (the main window), where main lists the words clicked.
    ReadingWindow(WindowServices &main, DictionaryShelf &shelf, QWidget &window);

    /// Replaces the text (as a paste does); the words are shown at once.
    void setText(const QString &text);
    /// The pieces of the text as last split.
    const std::vector<SplitPiece> &pieces() const { return m_split.Pieces; }
    /// The piece that was clicked last, -1 for none.
    int chosenPiece() const { return m_chosen; }
    /// What a click on a piece does (first click: its hits; again: the menu of other words).
    void choosePiece(int index);
    /// The menu of the words starting at the chosen piece.
    QMenu *choicesMenu() const { return m_choices; }

private:
    void splitAndShow();
    void showChoices(int index);
    /// Lists the word's hits in the main window and brings that window forward.
    void showInMainWindow(const QString &word);
    QString pieceText(int index) const;

    WindowServices &m_main;
    DictionaryShelf &m_shelf;
    QPlainTextEdit *m_input = nullptr;
    QTextBrowser *m_words = nullptr;
    QMenu *m_choices = nullptr;
    QString m_text; // as split
    DictionaryShelf::SplitOutcome m_split;
    int m_chosen = -1;
};

} // namespace lexivo
