// SPDX-License-Identifier: MIT
#include "readingwindow.h"

#include "gbqt.h"
#include "readinglookup.h"
#include "store/messages.h"
#include "windowaccessibility.h"
#include "windowservices.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lexivo {

namespace {

// Neighbouring words take turns between two shades, so that where one ends shows without adding
// anything to the text (a copy from the view is the text as written); a word no ticked dictionary holds is grey.
const QString kShades[2] = {QStringLiteral("#cfe0f7"), QStringLiteral("#f7e3b5")};

} // namespace

// The Qt::Window flag makes it a separate top-level window, though as a child of the main window
// it is destroyed with it.
ReadingWindow::ReadingWindow(WindowServices &main, DictionaryShelf &shelf, QWidget &window)
    : QWidget(&window, Qt::Window), m_main(main), m_shelf(shelf)
{
    setObjectName(QStringLiteral("ReadingForm"));
    presentAsWindow(*this, QStringLiteral("阅读"));
    resize(560, 420);

    auto *column = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("ReadingSplitter"));
    splitter->setAccessibleName(QStringLiteral("分隔条"));
    column->addWidget(splitter);

    m_input = new QPlainTextEdit(splitter);
    m_input->setObjectName(QStringLiteral("ReadingText"));
    m_input->setAccessibleName(QStringLiteral("阅读原文"));
    m_input->setPlaceholderText(utf8ToQt(msg::kReadingPlaceholder));
    m_words = new QTextBrowser(splitter);
    m_words->setObjectName(QStringLiteral("ReadingWords"));
    m_words->setAccessibleName(QStringLiteral("分词结果"));
    // Links are not followed by the browser itself. A click only emits anchorClicked, so the view
    // keeps the split text.
    m_words->setOpenLinks(false);
    QFont wordsFont = m_words->font();
    // The word view's font is 4 points larger than the default.
    wordsFont.setPointSize(wordsFont.pointSize() + 4);
    m_words->setFont(wordsFont);
    splitter->setSizes({120, 300});

    m_choices = new QMenu(this);
    m_choices->setObjectName(QStringLiteral("ReadingChoices"));
    m_choices->setAccessibleName(QStringLiteral("从此字起的词"));

    // Esc closes the window, as it closes the help window.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setObjectName(QStringLiteral("ReadingCloseKey"));
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // Every change to the text, each keystroke included, splits the whole text again and redraws
    // the view.
    connect(m_input, &QPlainTextEdit::textChanged, this, &ReadingWindow::splitAndShow);
    // Each link's fragment is its piece index. A fragment that is not a number is ignored.
    connect(m_words, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        bool ok = false;
        const int index = link.fragment().toInt(&ok);
        if (ok) {
            choosePiece(index);
        }
    });
}

void ReadingWindow::setText(const QString &text)
{
    m_input->setPlainText(text);
}

// The index is not checked here; callers pass an index into m_split.Pieces.
QString ReadingWindow::pieceText(int index) const
{
    const std::string &text = m_split.Pieces[static_cast<size_t>(index)].Text;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ReadingWindow::splitAndShow()
{
    // The text is kept as split because showChoices reads piece start offsets against its UTF-8
    // form.
    m_text = m_input->toPlainText();
    m_split = splitText(m_shelf, m_main, m_text);
    // The new split renumbers the pieces, so no piece stays chosen.
    m_chosen = -1;
    QString html;
    int shade = 0;
    for (size_t i = 0; i < m_split.Pieces.size(); ++i) {
        const SplitPiece &piece = m_split.Pieces[i];
        const QString text = pieceText(static_cast<int>(i)).toHtmlEscaped();
        // Separators are written as plain text with line feeds turned into <br>. They are not
        // links and do not switch the shade, so the words on either side still differ.
        if (piece.PieceKind == SplitPiece::Kind::Separator) {
            html += QString(text).replace(u'\n', QStringLiteral("<br>"));
            continue;
        }
        // Holders runs parallel to Pieces. A word with no holder is drawn grey, and one held by a
        // ticked dictionary is drawn black.
        const bool held = !m_split.Holders[i].empty();
        html += QStringLiteral("<a href='#%1' style='text-decoration:none;color:%2;background-color:%3'>%4</a>")
                    .arg(i)
                    .arg(held ? QStringLiteral("#000000") : QStringLiteral("#808080"), kShades[shade], text);
        shade = 1 - shade;
    }
    // setHtml would scroll back to the top, so the scroll position is saved and restored around
    // it.
    const int scroll = m_words->verticalScrollBar()->value();
    m_words->setHtml(html);
    m_words->verticalScrollBar()->setValue(scroll);
}

void ReadingWindow::choosePiece(int index)
{
    // An index outside the pieces, or one naming a separator, does nothing.
    if (index < 0 || static_cast<size_t>(index) >= m_split.Pieces.size() ||
        m_split.Pieces[static_cast<size_t>(index)].PieceKind == SplitPiece::Kind::Separator) {
        return;
    }
    // A second click on the piece already chosen opens the menu of other words instead of listing
    // it again.
    if (index == m_chosen) {
        showChoices(index);
        return;
    }
    m_chosen = index;
    showInMainWindow(pieceText(index));
}

void ReadingWindow::showInMainWindow(const QString &word)
{
    m_main.showWord(word);
    m_main.bringToFront();
}

void ReadingWindow::showChoices(int index)
{
    // The text from the piece's first character on: the words that start there.
    const QByteArray utf8 = m_text.toUtf8();
    // Start is taken as a byte offset into the UTF-8 of m_text, which is why the text is converted
    // before rest is cut from it.
    const size_t start = m_split.Pieces[static_cast<size_t>(index)].Start;
    const QString rest = QString::fromUtf8(utf8.constData() + start, utf8.size() - static_cast<qsizetype>(start));
    const QString current = pieceText(index);
    m_choices->clear();
    for (const QString &word : wordsStartingWith(m_shelf, m_main, rest)) {
        // The piece's own word is left out, since a click on it already listed it.
        if (word == current) {
            continue;
        }
        QAction *action = m_choices->addAction(word);
        // Each action keeps its own copy of the word, so it still works after the menu is cleared
        // for the next piece.
        connect(action, &QAction::triggered, this, [this, word] { showInMainWindow(word); });
    }
    // When no other word starts there, the menu shows one disabled item saying so, instead of
    // opening empty.
    if (m_choices->isEmpty()) {
        QAction *none = m_choices->addAction(utf8ToQt(msg::kNoOtherWords));
        none->setEnabled(false);
    }
    m_choices->popup(QCursor::pos());
}

} // namespace lexivo
