// SPDX-License-Identifier: MIT
// Everything the windows ask of the user through the platform's own boxes: message boxes,
// questions, the file, font and print dialogs, modal dialogs and opening addresses. The program
// uses QtUiServices; tests use ScriptedUiServices, which answers from queues and records what it
// was asked, so no box ever waits for a screen.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace lexivo {

/// The caption of every message box: the executable's file name without its extension.
QString ApplicationTitle();

/// How a file dialog is set up.
struct FileDialogSetup
{
    QString Title;                // empty: the platform's default title
    QString Filter;               // e.g. "Text files (*.txt)"; empty: no filter
    QString DefaultSuffix;        // added when the chosen name has none; empty: none
    QString FileName;             // proposed file name or path
    bool ConfirmOverwrite = true; // save: ask before an existing file is replaced
};

class UiServices
{
public:
    virtual ~UiServices() = default;

    /// A modal box with one sentence and an OK button, captioned with ApplicationTitle().
    virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
    /// The same with the information sign.
    virtual void ShowInformation(QWidget *parent, const QString &text) = 0;
    /// A question with OK and Cancel; true only for OK. An empty caption means ApplicationTitle().
    virtual bool AskOkCancel(QWidget *parent, const QString &caption, const QString &text) = 0;

    /// The chosen path, or nothing when the user cancels.
    virtual std::optional<QString> GetOpenFileName(QWidget *parent, const FileDialogSetup &setup) = 0;
    virtual std::optional<QString> GetSaveFileName(QWidget *parent, const FileDialogSetup &setup) = 0;
    /// The chosen font, or nothing when the user cancels.
    virtual std::optional<QFont> GetFont(QWidget *parent, const QFont &initial) = 0;
    /// The print dialog over printer (choice of printer and copies); false when cancelled.
    virtual bool SetUpPrinter(QWidget *parent, QPrinter &printer) = 0;

    /// Shows a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int ExecDialog(QDialog &dialog) = 0;

    /// Opens an address (web page, help file) with the desktop's handler.
    virtual void OpenUrl(const QUrl &url) = 0;
};

/// The platform's boxes and dialogs.
class QtUiServices : public UiServices
{
public:
    void ShowMessage(QWidget *parent, const QString &text) override;
    void ShowInformation(QWidget *parent, const QString &text) override;
    bool AskOkCancel(QWidget *parent, const QString &caption, const QString &text) override;
    std::optional<QString> GetOpenFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QString> GetSaveFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QFont> GetFont(QWidget *parent, const QFont &initial) override;
    bool SetUpPrinter(QWidget *parent, QPrinter &printer) override;
    int ExecDialog(QDialog &dialog) override;
    void OpenUrl(const QUrl &url) override;
};

/// Answers from queues and records every request. An empty queue answers Cancel (false, nothing,
/// QDialog::Rejected).
class ScriptedUiServices : public UiServices
{
public:
    struct Record
    {
        QString Kind;    // "message", "information", "question", "open", "save", "font", "print",
                         // "dialog", "url"
        QString Caption; // question caption; dialog object name; file dialog title
        QString Text;    // message or question text; proposed file name; address
    };

    // What the user will answer, in order.
    std::deque<bool> Answers;                      // questions
    std::deque<std::optional<QString>> FileNames;  // open and save dialogs
    std::deque<std::optional<QFont>> Fonts;        // font dialog
    std::deque<std::optional<QString>> PrintFiles; // print dialog: print into this PDF file
    /// Modal dialogs: the dialog is shown, the function works it and returns its result; it is
    /// hidden afterwards.
    std::deque<std::function<int(QDialog &)>> Dialogs;

    // What was asked, in order.
    std::vector<Record> Log;
    std::vector<FileDialogSetup> FileDialogs;

    /// Texts of the message and information boxes shown, in order.
    QStringList Messages() const;
    /// Forgets what was recorded.
    void ClearLog();

    void ShowMessage(QWidget *parent, const QString &text) override;
    void ShowInformation(QWidget *parent, const QString &text) override;
    bool AskOkCancel(QWidget *parent, const QString &caption, const QString &text) override;
    std::optional<QString> GetOpenFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QString> GetSaveFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QFont> GetFont(QWidget *parent, const QFont &initial) override;
    bool SetUpPrinter(QWidget *parent, QPrinter &printer) override;
    int ExecDialog(QDialog &dialog) override;
    void OpenUrl(const QUrl &url) override;
};

} // namespace lexivo
