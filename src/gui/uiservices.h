// SPDX-License-Identifier: MIT
// Everything the windows ask of the user through the platform's own boxes: message boxes,
// questions, the file, font and print dialogs, modal dialogs and opening addresses. The program
// uses QtUiServices; the window tests give their own answers through the same interface, so no
// box ever waits for a screen.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QDialog;
class QFontDialog;
class QPrinter;
class QWidget;

namespace lexivo {

/// The caption of every message box: the executable's file name without its extension.
QString applicationTitle();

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

    /// A modal box with one sentence and an OK button, captioned with applicationTitle().
    virtual void showMessage(QWidget *parent, const QString &text) = 0;
    /// The same with the information sign.
    virtual void showInformation(QWidget *parent, const QString &text) = 0;
    /// A question with OK and Cancel; true only for OK. An empty caption means applicationTitle().
    virtual bool askOkCancel(QWidget *parent, const QString &caption, const QString &text) = 0;

    /// The chosen path, or nothing when the user cancels.
    virtual std::optional<QString> getOpenFileName(QWidget *parent, const FileDialogSetup &setup) = 0;
    virtual std::optional<QString> getSaveFileName(QWidget *parent, const FileDialogSetup &setup) = 0;
    /// An existing folder (setup: its title, and the folder it starts in as FileName), or
    /// nothing when the user cancels.
    virtual std::optional<QString> getExistingDirectory(QWidget *parent, const FileDialogSetup &setup) = 0;
    /// The chosen font, or nothing when the user cancels.
    virtual std::optional<QFont> getFont(QWidget *parent, const QFont &initial) = 0;
    /// True when the system has at least one printer to print on.
    virtual bool hasPrinter() = 0;
    /// The print dialog over printer (choice of printer and copies); false when cancelled.
    virtual bool setUpPrinter(QWidget *parent, QPrinter &printer) = 0;

    /// Shows a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog &dialog) = 0;

    /// Opens an address (web page, help file) with the desktop's handler.
    virtual void openUrl(const QUrl &url) = 0;
};

/// The platform's boxes and dialogs.
class QtUiServices : public UiServices
{
public:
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

/// The sample the font dialog shows: Latin and Chinese, as entries mix them.
inline const QString kFontSample = QStringLiteral("AaBbYyZz 汉字字典 永");

/// Readies Qt's font dialog: Qt's own (not the desktop's), its sample text kFontSample.
void prepareFontDialog(QFontDialog &dialog);

/// Runs an event handler: an AppError (or other exception) it raises is shown in a message box
/// over parent and the program goes on.
void runGuarded(UiServices &ui, QWidget *parent, const std::function<void()> &handler);

} // namespace lexivo
