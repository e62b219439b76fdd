// SPDX-License-Identifier: MIT
#include "uiservices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace lexivo {

QString ApplicationTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// ---- QtUiServices ------------------------------------------------------------------------------

namespace {

void ShowBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

QFileDialog::Options DialogOptions(const FileDialogSetup &setup)
{
    QFileDialog::Options options;
    if (!setup.ConfirmOverwrite) {
        options |= QFileDialog::DontConfirmOverwrite;
    }
    return options;
}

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

void QtUiServices::ShowMessage(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtUiServices::ShowInformation(QWidget *parent, const QString &text)
{
    ShowBox(parent, QMessageBox::Information, text);
}

bool QtUiServices::AskOkCancel(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? ApplicationTitle() : caption, text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtUiServices::GetOpenFileName(QWidget *parent, const FileDialogSetup &setup)
{
    return RunFileDialog(parent, setup, QFileDialog::AcceptOpen);
}

std::optional<QString> QtUiServices::GetSaveFileName(QWidget *parent, const FileDialogSetup &setup)
{
    return RunFileDialog(parent, setup, QFileDialog::AcceptSave);
}

std::optional<QFont> QtUiServices::GetFont(QWidget *parent, const QFont &initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok) {
        return std::nullopt;
    }
    return font;
}

bool QtUiServices::SetUpPrinter(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

int QtUiServices::ExecDialog(QDialog &dialog)
{
    return dialog.exec();
}

void QtUiServices::OpenUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// ---- ScriptedUiServices ------------------------------------------------------------------------

QStringList ScriptedUiServices::Messages() const
{
    QStringList texts;
    for (const Record &record : Log) {
        if (record.Kind == u"message" || record.Kind == u"information") {
            texts << record.Text;
        }
    }
    return texts;
}

void ScriptedUiServices::ClearLog()
{
    Log.clear();
    FileDialogs.clear();
}

void ScriptedUiServices::ShowMessage(QWidget *, const QString &text)
{
    Log.push_back({QStringLiteral("message"), ApplicationTitle(), text});
}

void ScriptedUiServices::ShowInformation(QWidget *, const QString &text)
{
    Log.push_back({QStringLiteral("information"), ApplicationTitle(), text});
}

bool ScriptedUiServices::AskOkCancel(QWidget *, const QString &caption, const QString &text)
{
    Log.push_back({QStringLiteral("question"), caption, text});
    if (Answers.empty()) {
        return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

namespace {

std::optional<QString> NextFileName(std::deque<std::optional<QString>> &queue)
{
    if (queue.empty()) {
        return std::nullopt;
    }
    std::optional<QString> answer;
    answer.swap(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

std::optional<QString> ScriptedUiServices::GetOpenFileName(QWidget *, const FileDialogSetup &setup)
{
    Log.push_back({QStringLiteral("open"), setup.Title, setup.FileName});
    FileDialogs.push_back(setup);
    return NextFileName(FileNames);
}

std::optional<QString> ScriptedUiServices::GetSaveFileName(QWidget *, const FileDialogSetup &setup)
{
    Log.push_back({QStringLiteral("save"), setup.Title, setup.FileName});
    FileDialogs.push_back(setup);
    return NextFileName(FileNames);
}

std::optional<QFont> ScriptedUiServices::GetFont(QWidget *, const QFont &initial)
{
    Log.push_back({QStringLiteral("font"), QString(), initial.family()});
    if (Fonts.empty()) {
        return std::nullopt;
    }
    std::optional<QFont> answer = Fonts.front();
    Fonts.pop_front();
    return answer;
}

bool ScriptedUiServices::SetUpPrinter(QWidget *, QPrinter &printer)
{
    Log.push_back({QStringLiteral("print"), QString(), printer.docName()});
    const std::optional<QString> file = NextFileName(PrintFiles);
    if (!file) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*file);
    return true;
}

int ScriptedUiServices::ExecDialog(QDialog &dialog)
{
    Log.push_back({QStringLiteral("dialog"), dialog.objectName(), dialog.windowTitle()});
    if (Dialogs.empty()) {
        return QDialog::Rejected;
    }
    const std::function<int(QDialog &)> work = std::move(Dialogs.front());
    Dialogs.pop_front();
    dialog.show(); // the dialog's show handler fills it, as when it is run for real
    const int result = work ? work(dialog) : QDialog::Rejected;
    dialog.hide();
    return result;
}

void ScriptedUiServices::OpenUrl(const QUrl &url)
{
    Log.push_back({QStringLiteral("url"), QString(), url.toString()});
}

} // namespace lexivo
