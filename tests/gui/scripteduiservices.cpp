// SPDX-License-Identifier: MIT
#include "scripteduiservices.h"

#include <QDialog>
#include <QPrinter>

namespace lexivo::test {

// Walks Log in recorded order and keeps only the texts of "message" and "information" records, so
// question, dialog and url records never appear here even though they share the same log.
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

// Only the records are dropped: unconsumed Answers, FileNames, Folders, Fonts, PrintFiles and
// Dialogs stay queued and still answer later requests.
void ScriptedUiServices::ClearLog()
{
    Log.clear();
    FileDialogs.clear();
}

void ScriptedUiServices::showMessage(QWidget *, const QString &text)
{
    // Message boxes take no caption argument, so the application title is recorded as the caption
    // instead.
    Log.push_back({QStringLiteral("message"), applicationTitle(), text});
}

void ScriptedUiServices::showInformation(QWidget *, const QString &text)
{
    Log.push_back({QStringLiteral("information"), applicationTitle(), text});
}

bool ScriptedUiServices::askOkCancel(QWidget *, const QString &caption, const QString &text)
{
    // The question is logged before the queue is checked, so an unanswered question still shows up
    // in Log.
    Log.push_back({QStringLiteral("question"), caption, text});
    if (Answers.empty()) {
        return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

namespace {

// An exhausted queue and a queued std::nullopt both give std::nullopt, so a test cannot tell "ran
// out of answers" from "user cancelled". The swap moves the front value out before it is popped.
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

std::optional<QString> ScriptedUiServices::getOpenFileName(QWidget *, const FileDialogSetup &setup)
{
    Log.push_back({QStringLiteral("open"), setup.Title, setup.FileName});
    FileDialogs.push_back(setup);
    // Open and save dialogs draw from the one FileNames queue, so answers are consumed in the
    // order the dialogs appear, whatever their kind.
    return NextFileName(FileNames);
}

std::optional<QString> ScriptedUiServices::getSaveFileName(QWidget *, const FileDialogSetup &setup)
{
    Log.push_back({QStringLiteral("save"), setup.Title, setup.FileName});
    FileDialogs.push_back(setup);
    return NextFileName(FileNames);
}

std::optional<QString> ScriptedUiServices::getExistingDirectory(QWidget *, const FileDialogSetup &setup)
{
    Log.push_back({QStringLiteral("folder"), setup.Title, setup.FileName});
    FileDialogs.push_back(setup);
    // Folder dialogs use their own Folders queue, separate from FileNames.
    return NextFileName(Folders);
}

std::optional<QFont> ScriptedUiServices::getFont(QWidget *, const QFont &initial)
{
    Log.push_back({QStringLiteral("font"), QString(), initial.family()});
    if (Fonts.empty()) {
        return std::nullopt;
    }
    std::optional<QFont> answer = Fonts.front();
    Fonts.pop_front();
    return answer;
}

bool ScriptedUiServices::hasPrinter()
{
    return PrinterInstalled;
}

bool ScriptedUiServices::setUpPrinter(QWidget *, QPrinter &printer)
{
    Log.push_back({QStringLiteral("print"), QString(), printer.docName()});
    // No queued file counts as the user cancelling the print setup. Otherwise the printer is
    // redirected to a PDF file, so printing writes to disk.
    const std::optional<QString> file = NextFileName(PrintFiles);
    if (!file) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*file);
    return true;
}

int ScriptedUiServices::execDialog(QDialog &dialog)
{
    Log.push_back({QStringLiteral("dialog"), dialog.objectName(), dialog.windowTitle()});
    if (Dialogs.empty()) {
        return QDialog::Rejected;
    }
    // The function is taken out and popped before it runs, so an execDialog nested inside it takes
    // the next queued function rather than this one.
    const std::function<int(QDialog &)> work = std::move(Dialogs.front());
    Dialogs.pop_front();
    dialog.show(); // the dialog's show handler fills it, as when it is run for real
    // A queued empty std::function counts as Rejected, the same as an empty queue.
    const int result = work ? work(dialog) : QDialog::Rejected;
    dialog.hide();
    return result;
}

void ScriptedUiServices::openUrl(const QUrl &url)
{
    Log.push_back({QStringLiteral("url"), QString(), url.toString()});
}

} // namespace lexivo::test
