// SPDX-License-Identifier: MIT
// The handwriting pad of the "查字" window: a square on which the user draws a character with the
// mouse, a pen or a finger (Qt hands pen and touch input on as mouse events when the widget does
// not take them itself). It keeps the strokes in writing order in the 1000 × 1000 box of the
// recogniser (characters/handwriting.h), y downwards, and says when they change.
#pragma once

#include "characters/handwriting.h"

#include <QWidget>
#include <vector>

namespace lexivo {

class HandwritingPad : public QWidget
{
    Q_OBJECT

public:
    explicit HandwritingPad(QWidget *parent = nullptr);

    /// The strokes drawn, in writing order, in the recogniser's box.
    const std::vector<InkStroke> &strokes() const { return m_strokes; }
    /// Takes back the last stroke; nothing when there is none.
    void undoStroke();
    /// Takes back every stroke.
    void clear();

    /// Where a point of the recogniser's box lies on the pad (the largest square in its middle).
    QPointF toPad(InkPoint point) const;
    InkPoint toBox(QPointF point) const;

    QSize sizeHint() const override { return {280, 280}; }
    QSize minimumSizeHint() const override { return {120, 120}; }

signals:
    /// A stroke was finished, taken back or the pad cleared.
    void strokesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    /// The square the box is drawn in: its left, top and side.
    QRectF square() const;

    std::vector<InkStroke> m_strokes;
    InkStroke m_current; // the stroke being drawn
    bool m_drawing = false;
};

} // namespace lexivo
