// SPDX-License-Identifier: MIT
#include "pro.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <climits>

namespace lexivo {

// The Tool and frameless flags give a small borderless helper window; with no parent the window
// stands alone and ShowCentred falls back to the primary screen.
TProcessForm::TProcessForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProcessForm"));
    setWindowTitle(QStringLiteral("ProcessForm"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(403, 86);
    // Showing the window does not activate it, so the window the user is working in keeps the
    // focus while progress is shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);

    Label1 = new QLabel(QStringLiteral("导入进度"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 13, 360, 20);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 43, 360, 16);
    ProgressBar1->setTextVisible(false);
    // Until SetRange is called the bar runs 0..100 with Shift 0, matching the default
    // CurrentMinimum and CurrentMaximum.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void TProcessForm::SetProgressLabel(const QString &text)
{
    Label1->setText(text);
}

int TProcessForm::Scaled(int64_t value) const
{
    // The right shift divides by 2 to the power Shift, so every value handed to the bar goes
    // through the same scale as the range.
    return static_cast<int>(value >> Shift);
}

void TProcessForm::SetRange(int64_t minimum, int64_t maximum)
{
    CurrentMinimum = minimum;
    CurrentMaximum = maximum;
    Shift = 0;
    // The shift grows until both ends fit in an int. For example, a maximum of 5,000,000,000 is
    // still above INT_MAX after one shift (2,500,000,000) but not after two (1,250,000,000), so
    // Shift becomes 2.
    while ((maximum >> Shift) > INT_MAX || (minimum >> Shift) < INT_MIN) {
        ++Shift;
    }
    ProgressBar1->setRange(Scaled(minimum), Scaled(maximum));
    // The stored position is applied again under the new shift, so a range change never leaves the
    // bar showing a value scaled the old way.
    SetPosition(CurrentPosition);
}

void TProcessForm::SetPosition(int64_t position)
{
    CurrentPosition = position;
    ProgressBar1->setValue(Scaled(position));
}

void TProcessForm::ShowCentred()
{
    const QScreen *screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // The window is centred on the screen's whole geometry, taken from the parent's screen
        // when there is a parent.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // repaint paints at once instead of waiting for the event loop, so the window has its contents
    // even if the loop does not run again soon.
    repaint();
}

} // namespace lexivo
