// SPDX-License-Identifier: MIT
// The About box: version, computer, user, operating system, the maker and two web links.
#pragma once

#include <QDialog>

class QLabel;

namespace lexivo {

class UiServices;

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    /// versionText is the main window's version text; ui opens the two addresses.
    AboutDialog(const QString &versionText, UiServices &ui, QWidget *parent = nullptr);

    /// The computer's name, "未知" when it cannot be read.
    static QString computerName();
    /// The name of the user running the program, "未知" when it cannot be read.
    static QString userName();
    /// The operating-system line: system name, a blank, kernel version, a blank and an addition
    /// in brackets ("Linux 6.1.0-18-amd64 (x86_64)"); empty when the system cannot be asked.
    static QString systemDescription();
    /// The line made of its three pieces.
    static QString systemLine(const QString &name, const QString &version, const QString &addition);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The labels that are read when the box is shown.
    void fillLabels();
    void openMakerAddress();
    void openAuthorPage();

    QString m_versionText;
    UiServices &m_ui;
    bool m_shown = false;
    QLabel *m_versionLabel = nullptr;  // "版本:" + version
    QLabel *m_makerLink = nullptr;     // the maker's address
    QLabel *m_authorLink = nullptr;    // the author's home page
    QLabel *m_computerLabel = nullptr; // "机算机:" + computer name
    QLabel *m_userLabel = nullptr;     // "用  户:" + user name
    QLabel *m_systemLabel = nullptr;   // operating system
};

} // namespace lexivo
