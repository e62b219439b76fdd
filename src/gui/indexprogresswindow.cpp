// SPDX-License-Identifier: MIT
#include "indexprogresswindow.h"

#include "importprogressdialog.h"

#include <QCoreApplication>

namespace lexivo {

IndexProgressWindow::IndexProgressWindow(QWidget *owner) : m_owner(owner) {}

IndexProgressWindow::~IndexProgressWindow() = default;

void IndexProgressWindow::start(const QString &caption, int64_t total)
{
    m_window.reset();
    m_caption = caption;
    m_total = total;
    m_running = true;
    m_nextPaint = 0;
    ++m_builds;
    m_clock.start();
    if (total >= kLargeBuild) {
        // Its steps may come seldom: a build this large shows its window from the start.
        showWindow();
        m_window->setPosition(0);
        QCoreApplication::processEvents();
    }
}

void IndexProgressWindow::showWindow()
{
    m_window = std::make_unique<ImportProgressDialog>(m_owner);
    m_window->setProgressLabel(m_caption);
    m_window->setRange(0, m_total);
    m_window->showCentred();
}

void IndexProgressWindow::progress(int64_t done)
{
    if (!m_running) {
        return;
    }
    if (!m_window && m_clock.elapsed() >= kDelay) {
        showWindow();
    }
    if (m_window && m_clock.elapsed() >= m_nextPaint) {
        // A few times a second: the window is painted and the program's events run.
        m_nextPaint = m_clock.elapsed() + 50;
        m_window->setPosition(done);
        QCoreApplication::processEvents();
    }
}

void IndexProgressWindow::finish()
{
    m_running = false;
    m_window.reset();
}

} // namespace lexivo
