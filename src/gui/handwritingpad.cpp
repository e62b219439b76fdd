// SPDX-License-Identifier: MIT
#include "handwritingpad.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace lexivo {

namespace {

// This is the side of the recogniser's coordinate square; toPad and toBox scale by the drawn side
// divided by this.
constexpr float kBox = 1000; // the recogniser's box

} // namespace

HandwritingPad::HandwritingPad(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HandwritingPad"));
    setAccessibleName(QStringLiteral("手写板"));
    setAccessibleDescription(QStringLiteral("用鼠标、手写笔或手指在此写一个字"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF HandwritingPad::square() const
{
    // The square is the largest one with a one-pixel margin, and never smaller than 1, so toBox
    // never divides by zero. For example, a 300×200 widget gives side 198, left 51 and top 1.
    const qreal side = std::max(1, std::min(width(), height()) - 2);
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QPointF HandwritingPad::toPad(InkPoint point) const
{
    const QRectF box = square();
    // For example, the box point (500, 500) lands on the centre of the drawn square.
    return {box.left() + point.X * box.width() / kBox, box.top() + point.Y * box.height() / kBox};
}

InkPoint HandwritingPad::toBox(QPointF point) const
{
    const QRectF box = square();
    // This is the inverse of toPad. A point outside the square gives coordinates below 0 or above
    // 1000, and they are not clamped.
    return {static_cast<float>((point.x() - box.left()) * kBox / box.width()),
            static_cast<float>((point.y() - box.top()) * kBox / box.height())};
}

void HandwritingPad::undoStroke()
{
    // With no strokes there is no repaint and no signal.
    if (m_strokes.empty()) {
        return;
    }
    m_strokes.pop_back();
    update();
    emit strokesChanged();
}

void HandwritingPad::clear()
{
    // The unfinished stroke is always dropped, but strokesChanged fires only when finished strokes
    // were removed.
    m_current.clear();
    m_drawing = false;
    if (m_strokes.empty()) {
        update();
        return;
    }
    m_strokes.clear();
    update();
    emit strokesChanged();
}

void HandwritingPad::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    // With WA_OpaquePaintEvent set, the widget must paint every pixel itself, so the margin around
    // the square is filled with the window colour.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF box = square();
    painter.fillRect(box, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    // The square with its middle lines and diagonals, as in a copybook.
    QPen guide(QColor(0xd8, 0x9a, 0x9a));
    painter.setPen(guide);
    painter.drawRect(box);
    guide.setStyle(Qt::DashLine);
    painter.setPen(guide);
    painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    guide.setStyle(Qt::DotLine);
    painter.setPen(guide);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());

    // The pen is one fiftieth of the square's side and at least 3 pixels wide; a side of 278 gives
    // 5.56.
    QPen ink(Qt::black, std::max(3.0, box.width() / 50), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(ink);
    const auto drawStroke = [&](const InkStroke &stroke) {
        if (stroke.empty()) {
            return;
        }
        QPainterPath path(toPad(stroke.front()));
        for (size_t i = 1; i < stroke.size(); ++i) {
            path.lineTo(toPad(stroke[i]));
        }
        // A path of one point draws nothing, so a tap is drawn as a point, which the round cap
        // makes a dot.
        if (stroke.size() == 1) {
            painter.drawPoint(toPad(stroke.front())); // a dot
        } else {
            painter.drawPath(path);
        }
    };
    for (const InkStroke &stroke : m_strokes) {
        drawStroke(stroke);
    }
    // The stroke still being drawn goes last, on top of the finished ones.
    drawStroke(m_current);
}

void HandwritingPad::mousePressEvent(QMouseEvent *event)
{
    // Ignoring the event lets other buttons pass on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_drawing = true;
    // A new stroke starts with the press point, and any unfinished stroke is discarded.
    m_current.assign(1, toBox(event->position()));
    update();
}

void HandwritingPad::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drawing) {
        return;
    }
    const InkPoint point = toBox(event->position());
    // m_current is never empty here, because m_drawing is set only after a press puts in one
    // point. A point equal to the last one is skipped, so a stroke never holds two equal points in
    // a row.
    if (point.X != m_current.back().X || point.Y != m_current.back().Y) {
        m_current.push_back(point);
        update();
    }
}

void HandwritingPad::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drawing || event->button() != Qt::LeftButton) {
        return;
    }
    // This runs while m_drawing is still true, so the release point is added unless it repeats the
    // last one.
    mouseMoveEvent(event); // the point it was let go at
    m_drawing = false;
    m_strokes.push_back(std::move(m_current));
    // The stroke has been moved from, so it is cleared to a known empty state before the next
    // press.
    m_current.clear();
    update();
    emit strokesChanged();
}

} // namespace lexivo
