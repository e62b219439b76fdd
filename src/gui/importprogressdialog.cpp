// SPDX-License-Identifier: MIT
#include "importprogressdialog.h"

#include "gbqt.h"
#include "store/messages.h"
#include "windowaccessibility.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <climits>

namespace lexivo {

// As a frameless tool window it has no title bar and no frame from the window manager.
ImportProgressDialog::ImportProgressDialog(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ProcessForm"));
    presentAsWindow(*this, utf8ToQt(msg::kImportProgress));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(403, 86);
    // Showing it does not take activation from the window below.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    // A raised border: without a frame from the window manager the window would blend into the
    // dialog behind it.
    auto *border = new QFrame(this);
    border->setObjectName(QStringLiteral("ProcessBorder"));
    border->setFrameStyle(QFrame::Panel | QFrame::Raised);
    border->setLineWidth(2);
    // The border frame covers the whole fixed 403×86 window.
    border->setGeometry(0, 0, 403, 86);

    m_caption = new QLabel(utf8ToQt(msg::kImportProgress), this);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_caption->setGeometry(20, 13, 360, 20);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setGeometry(20, 43, 360, 16);
    m_bar->setTextVisible(false);
    // The bar runs 0 to 100 until setRange is called.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
}

void ImportProgressDialog::setProgressLabel(const QString &text)
{
    m_caption->setText(text);
    // Window lists and screen readers name the window by what it shows.
    presentAsWindow(*this, text);
}

int ImportProgressDialog::scaled(int64_t value) const
{
    // The value is shifted right by m_shift, so the position and both ends of the range are scaled
    // by the same power of two.
    return static_cast<int>(value >> m_shift);
}

void ImportProgressDialog::setRange(int64_t minimum, int64_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_shift = 0;
    // The range is halved until both ends fit an int. For example, a maximum of 5,000,000,000
    // needs a shift of 2, giving 1,250,000,000, which is below INT_MAX (2,147,483,647).
    while ((maximum >> m_shift) > INT_MAX || (minimum >> m_shift) < INT_MIN) {
        ++m_shift;
    }
    m_bar->setRange(scaled(minimum), scaled(maximum));
    // The kept position is shown again under the new shift.
    setPosition(m_position);
}

void ImportProgressDialog::setPosition(int64_t position)
{
    m_position = position;
    m_bar->setValue(scaled(position));
}

void ImportProgressDialog::showCentred()
{
    // The window is centred on the parent's screen, or on the primary screen without a parent, and
    // it is shown anyway when neither screen exists.
    const QScreen *screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // The window is painted at once instead of waiting for the next paint from the event loop.
    repaint();
}

} // namespace lexivo
