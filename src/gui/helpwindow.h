// SPDX-License-Identifier: MIT
// The help window: the help file (HTML) in a browser with back and forward, opened at its
// contents. There is one per main window; asking again brings it to the front at the contents.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace lexivo {

inline constexpr char kHelpFile[] = "qmtl.hlp"; // the help file (HTML), beside the program

class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *owner);

    /// Opens path at its contents; false when it cannot be read.
    bool openContents(const QString &path);

    /// The owner's help window, made when there is none yet.
    static HelpWindow *forOwner(QWidget *owner);

private:
    QTextBrowser *m_browser = nullptr;
};

} // namespace lexivo
