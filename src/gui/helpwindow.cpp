// SPDX-License-Identifier: MIT
#include "helpwindow.h"

#include "windowaccessibility.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lexivo {

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    presentAsWindow(*this, QStringLiteral("帮助"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setOpenLinks(true);
    column->addWidget(m_browser);
    // Esc closes the help as it closes every other window of the program.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setObjectName(QStringLiteral("HelpCloseKey"));
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        presentAsWindow(*this, title.isEmpty() ? QStringLiteral("帮助") : title);
    });
}

bool HelpWindow::openContents(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        return false;
    }
    m_browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::HtmlResource);
    if (m_browser->document()->isEmpty()) {
        return false;
    }
    // The contents: the part so named, else the top of the file.
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->scrollToAnchor(QStringLiteral("contents"));
    return true;
}

HelpWindow *HelpWindow::forOwner(QWidget *owner)
{
    if (auto *existing = owner->findChild<HelpWindow *>(QStringLiteral("HelpForm"), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    auto *help = new HelpWindow(owner);
    // Beside its owner, a little down and to the right.
    help->move(owner->frameGeometry().topLeft() + QPoint(40, 40));
    return help;
}

} // namespace lexivo
