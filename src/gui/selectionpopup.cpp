// SPDX-License-Identifier: MIT
#include "selectionpopup.h"

#include "readinglookup.h"
#include "windowservices.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace lexivo {

namespace {

// Interval of the pointer poll that runs only while the pop-up is shown; each tick hands the
// current global position to pointerAt.
constexpr int kPointerPollMs = 100;
// The label's fixed width makes word wrap set the height, which adjustSize then gives the frame.
constexpr int kPopupWidth = 360;

} // namespace

// The tool tip flags and the no-focus flag, together with WA_ShowWithoutActivating below, keep
// show() from activating the pop-up. The program the selection came from therefore keeps the
// keyboard. As a child of the main window, the pop-up is destroyed with it.
SelectionPopup::SelectionPopup(WindowServices &main, DictionaryShelf &shelf, QWidget &window)
    : QFrame(&window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_main(main), m_shelf(shelf)
{
    setObjectName(QStringLiteral("SelectionPopup"));
    setAccessibleName(QStringLiteral("取词"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("SelectionPopupText"));
    m_text->setAccessibleName(QStringLiteral("取词结果"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFixedWidth(kPopupWidth);
    column->addWidget(m_text);
    // Each word's link target is its index in m_words, so the clicked link converts back into the
    // number openWord expects.
    connect(m_text, &QLabel::linkActivated, this, [this](const QString &link) { openWord(link.toInt()); });

    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(kPointerPollMs);
    connect(m_pointerTimer, &QTimer::timeout, this, [this] { pointerAt(QCursor::pos()); });
}

void SelectionPopup::showText(const QString &text, const QPoint &pointer)
{
    const DictionaryShelf::SplitOutcome split = splitText(m_shelf, m_main, text);
    m_words.clear();
    QString html;
    QStringList said; // what assistive technology is told: the same words and lines as plain text
    // Stops once kPopupWords distinct words are taken. Pieces and Holders are read with the same
    // index, so Holders needs an entry for every piece.
    for (size_t i = 0; i < split.Pieces.size() && m_words.size() < kPopupWords; ++i) {
        const SplitPiece &piece = split.Pieces[i];
        if (piece.PieceKind == SplitPiece::Kind::Separator || split.Holders[i].empty()) {
            continue; // only what a ticked dictionary holds is worth a line
        }
        const QString word = QString::fromUtf8(piece.Text.data(), static_cast<qsizetype>(piece.Text.size()));
        // A repeated word is shown once, at its first occurrence, which keeps the words in text
        // order.
        if (m_words.contains(word)) {
            continue;
        }
        // The link number is m_words.size() read before this word is appended, which is exactly
        // the index the word will get. The word is HTML-escaped, so markup characters in a
        // selection show as text.
        html += QStringLiteral("<p style='margin:2px 0'><a href='%1'><b>%2</b></a>")
                    .arg(m_words.size())
                    .arg(word.toHtmlEscaped());
        said << word;
        for (const EntryPreview &entry : previewWord(m_shelf, m_main, word, kPopupEntries, kPopupLines)) {
            html += QStringLiteral("<br><span style='color:gray'>[%1]</span> %2")
                        .arg(entry.Dictionary.toHtmlEscaped(),
                             entry.Lines.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
            said << QStringLiteral("[%1] %2").arg(entry.Dictionary, entry.Lines);
        }
        html += QStringLiteral("</p>");
        m_words << word;
    }
    // When no word is held by a ticked dictionary, the pop-up hides rather than showing an empty
    // frame. This also closes a pop-up still open for an earlier text.
    if (m_words.isEmpty()) {
        hide();
        return;
    }
    m_text->setText(html);
    setAccessibleDescription(said.join(u'\n'));
    m_text->setAccessibleDescription(accessibleDescription());
    // Sizing must come before placeBeside, which reads width() and height() of the new contents.
    adjustSize();
    placeBeside(pointer);
    // Each showing starts unentered and measures wandering from this new position.
    m_shownAt = pointer;
    m_entered = false;
    show();
    raise();
    // The application-wide filter and the poll exist only while the pop-up is shown; hideEvent
    // removes them again.
    qApp->installEventFilter(this);
    m_pointerTimer->start();
}

void SelectionPopup::placeBeside(const QPoint &pointer)
{
    // Below and to the right of the pointer, kept on its screen: above it when there is no room.
    QPoint place = pointer + QPoint(12, 16);
    // screenAt returns null for a point outside every screen, and then the primary screen is used.
    // With no screen at all, the pop-up goes to the offset position unadjusted.
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // Example: with area right 1919, width 380 and pointer x 1700, the place x is 1712 and
        // 1712 + 380 > 1919, so x becomes 1539. The max keeps the left edge inside the area when
        // the pop-up is wider than it.
        if (place.x() + width() > area.right()) {
            place.setX(std::max(area.left(), area.right() - width()));
        }
        if (place.y() + height() > area.bottom()) {
            // Flipped above the pointer with its bottom edge 8 pixels over it, never above the
            // area's top.
            place.setY(std::max(area.top(), pointer.y() - 8 - height()));
        }
    }
    move(place);
}

void SelectionPopup::openWord(int n)
{
    // The number comes from a link in the shown text, so anything outside the current words is
    // ignored.
    if (n < 0 || n >= m_words.size()) {
        return;
    }
    // The word is copied before hide(), which emits closed. It therefore stays intact whatever a
    // receiver of closed does to m_words.
    const QString word = m_words[n];
    hide();
    m_main.showWord(word);
    // The user asked for the full entry: here the main window may take the focus.
    m_main.bringToFront();
}

void SelectionPopup::pointerAt(const QPoint &global)
{
    if (!isVisible()) {
        return;
    }
    // Being inside the frame marks the pop-up as entered, and from then on any position outside it
    // closes it.
    if (frameGeometry().contains(global)) {
        m_entered = true;
        return;
    }
    // Before it is entered, the pop-up closes only when the Manhattan distance from where it
    // appeared exceeds kPopupWanderLimit. Example: shown at (100,100), a pointer at (200,160) is
    // 160 away, so it hides.
    if (m_entered || (global - m_shownAt).manhattanLength() > kPopupWanderLimit) {
        hide();
    }
}

void SelectionPopup::keyPressEvent(QKeyEvent *event)
{
    // This only sees keys sent to the pop-up itself. Esc pressed in the program's other windows is
    // caught by eventFilter.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SelectionPopup::enterEvent(QEnterEvent *event)
{
    // Both this event and the poll set m_entered, so entry counts whichever notices it first.
    m_entered = true;
    QFrame::enterEvent(event);
}

void SelectionPopup::leaveEvent(QEvent *event)
{
    if (m_entered) {
        hide();
    }
    QFrame::leaveEvent(event);
}

void SelectionPopup::hideEvent(QHideEvent *event)
{
    // Every way of closing passes here, so the poll and the filter are always removed, and closed
    // is emitted after the base handling.
    m_pointerTimer->stop();
    qApp->removeEventFilter(this);
    QFrame::hideEvent(event);
    emit closed();
}

bool SelectionPopup::eventFilter(QObject *watched, QEvent *event)
{
    // While shown: Esc in any window of this program, and a click in one outside the pop-up.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Esc is consumed, so the window it was typed in does not also act on it.
        hide();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        // Clicks on the pop-up or its label pass through so the links still work. A click on any
        // other widget of this program closes it and is still delivered, since the filter does not
        // stop it.
        if (widget != nullptr && widget != this && !isAncestorOf(widget)) {
            hide();
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace lexivo
