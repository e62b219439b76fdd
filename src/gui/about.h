// SPDX-License-Identifier: MIT
// The About box TAboutForm (version, computer, user, operating system, the maker and two web
// links) and the help window THelpForm, which shows the help file at its contents.
#pragma once

#include <QDialog>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace lexivo {

class UiServices;

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    /// versionText is the main window's version text; ui opens the two addresses.
    TAboutForm(const QString &versionText, UiServices &ui, QWidget *parent = nullptr);

    void FormShow();
    /// The computer's name, "未知" when it cannot be read.
    static QString ReadComputerName();
    /// The name of the user running the program, "未知" when it cannot be read.
    static QString ReadUserName();
    /// The operating-system line: system name, a blank, kernel version, a blank and an addition
    /// in brackets ("Linux 6.1.0-18-amd64 (x86_64)"); empty when the system cannot be asked.
    static QString DescribeSystem();
    /// The line made of its three pieces.
    static QString SystemLine(const QString &name, const QString &version, const QString &addition);

    void Label2Click(); // the maker's address
    void Label7Click(); // the author's home page

    QLabel *Image2 = nullptr;       // the program's icon
    QLabel *Image1 = nullptr;       // banner with the program's name
    QLabel *Label1 = nullptr;       // "版本:" + version
    QLabel *Label2 = nullptr;       // link: the maker's address
    QLabel *Label3 = nullptr;       // the maker's name
    QLabel *Label7 = nullptr;       // link: the author's home page
    QFrame *Bevel2 = nullptr;       // rule
    QLabel *Label4 = nullptr;       // "机算机:" + computer name
    QLabel *Label5 = nullptr;       // "用  户:" + user name
    QLabel *Label6 = nullptr;       // operating system
    QPushButton *Button1 = nullptr; // "确定(&Ok)"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString VersionText;
    UiServices &Ui;
    bool Shown = false;
};

/// The help window: the help file (HTML) in a browser with back and forward, opened at its
/// contents. There is one per main window; asking again brings it to the front at the contents.
class THelpForm : public QWidget
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *owner);

    /// Opens path at its contents; false when it cannot be read.
    bool OpenContents(const QString &path);

    /// The owner's help window, made when there is none yet.
    static THelpForm *ForOwner(QWidget *owner);

    QTextBrowser *Browser = nullptr;
};

} // namespace lexivo
