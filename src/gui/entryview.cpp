// SPDX-License-Identifier: MIT
#include "entryview.h"

#include "settingsstore.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

namespace lexivo {

EntryView::EntryView(QWidget *parent) : QTextBrowser(parent)
{
    // Clicking a link never changes the page here; only the anchorClicked signal reports it.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // The actions are children of the view, so every context menu reuses them and other widgets
    // reach them through the getters. Their object names let them be found by name.
    m_copyAction = new QAction(QStringLiteral("复制"), this);
    m_copyAction->setObjectName(QStringLiteral("PageCopy"));
    m_lookUpAction = new QAction(QStringLiteral("查选"), this);
    m_lookUpAction->setObjectName(QStringLiteral("PageLookUp"));
    m_favouriteAction = new QAction(QStringLiteral("加入收藏"), this);
    m_favouriteAction->setObjectName(QStringLiteral("PageAddFavourite"));
    m_characterAction = new QAction(QStringLiteral("字的信息"), this);
    m_characterAction->setObjectName(QStringLiteral("PageCharacterInfo"));
    connect(m_copyAction, &QAction::triggered, this, &QTextEdit::copy);
    connect(m_lookUpAction, &QAction::triggered, this, &EntryView::lookUpRequested);
    connect(m_favouriteAction, &QAction::triggered, this, &EntryView::favouriteRequested);
    // The character sent is the one recorded when the menu opened, not one under the pointer when
    // the action fires.
    connect(m_characterAction, &QAction::triggered, this, [this] { emit characterInfoRequested(m_menuCharacter); });
}

QVariant EntryView::loadResource(int type, const QUrl &name)
{
    // Only names inside the dictionary: never the network, never a file of the disk.
    if (!name.scheme().isEmpty() || !name.host().isEmpty() || !m_resources) {
        return {};
    }
    // Full decoding turns percent escapes back into characters, so "a%20b.png" asks the source for
    // "a b.png".
    QString path = name.path(QUrl::FullyDecoded);
    while (path.startsWith(u'/')) {
        path.remove(0, 1); // "/img/pic.png" is "img/pic.png" of the dictionary
    }
    const std::optional<QByteArray> bytes = m_resources(path);
    if (!bytes) {
        return {};
    }
    // A style sheet is returned as a string read as UTF-8; pictures and other resources get the
    // raw bytes.
    if (type == QTextDocument::StyleSheetResource) {
        return QString::fromUtf8(*bytes);
    }
    return *bytes;
}

void EntryView::setZoom(int steps)
{
    // A value outside the range is clamped, and a value equal to the current zoom emits nothing.
    steps = std::clamp(steps, static_cast<int>(kMinZoom), static_cast<int>(kMaxZoom));
    if (steps == m_zoom) {
        return;
    }
    m_zoom = steps;
    applyZoom();
    emit zoomChanged(m_zoom);
}

void EntryView::applyZoom()
{
    // The document's font, not the widget's: the display font stays the one chosen.
    QFont zoomed = font();
    // Point-sized fonts grow one point per step. Pixel-sized fonts grow 4/3 pixel per step,
    // truncated: step 1 adds 1 and step 3 adds 4. Neither size drops below 1.
    if (zoomed.pointSizeF() > 0) {
        zoomed.setPointSizeF(std::max(1.0, zoomed.pointSizeF() + m_zoom));
    } else if (zoomed.pixelSize() > 0) {
        zoomed.setPixelSize(std::max(1, zoomed.pixelSize() + m_zoom * 4 / 3));
    }
    // font() holds the widget's unzoomed font, so each call starts from it and steps never
    // compound.
    document()->setDefaultFont(zoomed);
}

QString EntryView::characterAt(const QPoint &point) const
{
    const QTextCursor selection = textCursor();
    QTextCursor cursor = cursorForPosition(point);
    // A point inside the selection, ends included, gives the selection's first character.
    if (selection.hasSelection() && cursor.position() >= selection.selectionStart() &&
        cursor.position() <= selection.selectionEnd()) {
        cursor.setPosition(selection.selectionStart());
    } else {
        // The character whose cell holds the point: the one after the cursor, or before it.
        const QRect before = cursorRect(cursor);
        // cursorForPosition picks the nearest gap between characters. A point left of that gap
        // lies in the previous character's cell, so the cursor steps back unless it is at the
        // block's start.
        if (point.x() < before.left() && !cursor.atBlockStart()) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
        }
    }
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QString character = cursor.selectedText();
    // Whitespace, the separator selectedText gives for a block end, and the end of the text all
    // give an empty result.
    if (character.isEmpty() || character.at(0).isSpace() || character.at(0) == QChar::ParagraphSeparator) {
        return {};
    }
    return character;
}

void EntryView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextBrowser::wheelEvent(event);
        return;
    }
    // Deltas add up, so a fine wheel sending 40 and then 80 makes one step at 120. Turning 240 at
    // once makes two steps, and any remainder waits for the next event.
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) {
        setZoom(m_zoom + steps);
    }
    // A Ctrl+wheel event is consumed even when no whole step is reached, so the text does not
    // scroll.
    event->accept();
}

void EntryView::contextMenuEvent(QContextMenuEvent *event)
{
    // Copy and look-up need a selection, and character info needs a character under the pointer;
    // adding a favourite is always enabled.
    const bool selected = textCursor().hasSelection();
    m_menuCharacter = characterAt(event->pos());
    m_copyAction->setEnabled(selected);
    m_lookUpAction->setEnabled(selected);
    m_characterAction->setEnabled(!m_menuCharacter.isEmpty());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PageMenu"));
    menu.addAction(m_copyAction);
    menu.addAction(m_lookUpAction);
    menu.addAction(m_favouriteAction);
    menu.addSeparator();
    menu.addAction(m_characterAction);
    // exec blocks until the menu closes. The stack menu then goes away, while the actions stay
    // with the view.
    menu.exec(event->globalPos());
}

void EntryView::changeEvent(QEvent *event)
{
    // The base handler runs first, so font() already holds the new font when the zoom is
    // reapplied.
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyZoom(); // the widget gave the document its new font: zoomed again
    }
}

} // namespace lexivo
