// SPDX-License-Identifier: MIT
// The window tests' answers to every box and dialog: ScriptedUiServices answers from queues and
// records what it was asked, so no box ever waits for a screen.
#pragma once

#include "uiservices.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace lexivo::test {

/// Answers from queues and records every request. An empty queue answers Cancel (false, nothing,
/// QDialog::Rejected).
class ScriptedUiServices : public UiServices
{
public:
    struct Record
    {
        QString Kind;    // "message", "information", "question", "open", "save", "folder", "font",
                         // "print", "dialog", "url"
        QString Caption; // question caption; dialog object name; file dialog title
        QString Text;    // message or question text; proposed file name; address
    };

    // What the user will answer, in order.
    std::deque<bool> Answers;                      // questions
    std::deque<std::optional<QString>> FileNames;  // open and save dialogs
    std::deque<std::optional<QString>> Folders;    // folder dialog
    std::deque<std::optional<QFont>> Fonts;        // font dialog
    std::deque<std::optional<QString>> PrintFiles; // print dialog: print into this PDF file
    bool PrinterInstalled = true;                  // false: the system has no printer
    /// Modal dialogs: the dialog is shown, the function works it and returns its result; it is
    /// hidden afterwards.
    std::deque<std::function<int(QDialog &)>> Dialogs;

    // What was asked, in order.
    std::vector<Record> Log;
    std::vector<FileDialogSetup> FileDialogs; // open, save and folder dialogs

    /// Texts of the message and information boxes shown, in order.
    QStringList Messages() const;
    /// Forgets what was recorded.
    void ClearLog();

    void showMessage(QWidget *parent, const QString &text) override;
    void showInformation(QWidget *parent, const QString &text) override;
    bool askOkCancel(QWidget *parent, const QString &caption, const QString &text) override;
    std::optional<QString> getOpenFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QString> getSaveFileName(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QString> getExistingDirectory(QWidget *parent, const FileDialogSetup &setup) override;
    std::optional<QFont> getFont(QWidget *parent, const QFont &initial) override;
    bool hasPrinter() override;
    bool setUpPrinter(QWidget *parent, QPrinter &printer) override;
    int execDialog(QDialog &dialog) override;
    void openUrl(const QUrl &url) override;
};

} // namespace lexivo::test
