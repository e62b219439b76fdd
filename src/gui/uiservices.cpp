// SPDX-License-Identifier: MIT
#include "uiservices.h"

#include "apperror.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace lexivo {

// Drops the folder and the last extension from the running executable's path: for example,
// "C:/Apps/lexivo.exe" gives "lexivo", while "lexivo.app.bin" gives "lexivo.app".
QString applicationTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// ---- QtUiServices ------------------------------------------------------------------------------

namespace {

// The box is modal and has only OK, so exec() blocks until it is dismissed, and its result is
// ignored.
void ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

// Starts from no options, so DontConfirmOverwrite is the only option ever set, and only when the
// setup turns confirmation off; this makes a difference only to save dialogs.
QFileDialog::Options DialogOptions(const FileDialogSetup &setup)
{
    QFileDialog::Options options;
    if (!setup.ConfirmOverwrite) {
        options |= QFileDialog::DontConfirmOverwrite;
    }
    return options;
}

// A save dialog accepts any name, while an open dialog accepts only an existing file; empty setup
// fields leave the dialog's own defaults in place.
std::optional<QString> RunFileDialog(QWidget *parent, const FileDialogSetup &setup, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, setup.Title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOptions(DialogOptions(setup));
    if (!setup.Filter.isEmpty()) {
        dialog.setNameFilter(setup.Filter);
    }
    if (!setup.DefaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(setup.DefaultSuffix);
    }
    if (!setup.FileName.isEmpty()) {
        dialog.selectFile(setup.FileName);
    }
    // The emptiness check is what keeps constFirst() from being called on an empty list, so
    // cancelling and choosing nothing both give nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

void QtUiServices::showMessage(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtUiServices::showInformation(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Information, text);
}

// OK is the default button, so Enter confirms, and Cancel is the escape button, so Esc or closing
// the box gives Cancel; the result is true only when exec() returns Ok.
bool QtUiServices::askOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? applicationTitle() : caption, text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtUiServices::getOpenFileName(QWidget *parent, const FileDialogSetup &setup)
{
    return RunFileDialog(parent, setup, QFileDialog::AcceptOpen);
}

std::optional<QString> QtUiServices::getSaveFileName(QWidget *parent, const FileDialogSetup &setup)
{
    return RunFileDialog(parent, setup, QFileDialog::AcceptSave);
}

std::optional<QString> QtUiServices::getExistingDirectory(QWidget *parent, const FileDialogSetup &setup)
{
    // FileName serves as the folder the dialog starts in, and the empty string this static dialog
    // returns on cancel becomes nullopt.
    const QString folder = QFileDialog::getExistingDirectory(parent, setup.Title, setup.FileName);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

void prepareFontDialog(QFontDialog &dialog)
{
    // Qt's own dialog, so that its sample can show what this program displays: Chinese text.
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    static const QString latinSample = QStringLiteral("AaBbYyZz");
    // Only a line edit holding exactly the Latin sample gets the new text, so fields such as the
    // size box keep theirs; if no field holds it, nothing changes.
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
        if (edit->text() == latinSample) {
            edit->setText(kFontSample);
        }
    }
}

std::optional<QFont> QtUiServices::getFont(QWidget *parent, const QFont &initial)
{
    QFontDialog dialog(initial, parent);
    // The dialog is prepared before exec() so that its sample already shows the mixed text when it
    // opens.
    prepareFontDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFont();
}

bool QtUiServices::hasPrinter()
{
    // The result is true as soon as the system lists at least one printer name.
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool QtUiServices::setUpPrinter(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    // setOptions() replaces every option, so PrintShowPageSize is the only option set.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

int QtUiServices::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

void QtUiServices::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void runGuarded(UiServices &ui, QWidget *parent, const std::function<void()> &handler)
{
    // AppError is caught first so that its own Message is shown, while any other std::exception
    // shows what() decoded from the local 8-bit encoding; a thrown value of any other type is not
    // caught here and leaves the function.
    try {
        handler();
    } catch (const AppError &error) {
        ui.showMessage(parent, error.Message);
    } catch (const std::exception &error) {
        ui.showMessage(parent, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace lexivo
