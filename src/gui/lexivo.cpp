// SPDX-License-Identifier: MIT
// The program entry: builds the one main window (which runs the start-up sequence), shows it and
// runs the event loop. The program takes no arguments of its own.
#include "apperror.h"
#include "icons.h"
#include "main.h"
#include "uiservices.h"

#include <QApplication>
#include <memory>

namespace {

/// The application object: an error that escapes an event handler is shown and the program goes
/// on. Handlers of the windows catch their own errors; this is the last line.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv, lexivo::UiServices &ui) : QApplication(argc, argv), Ui(ui) {}

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const lexivo::AppError &error) {
            Ui.ShowMessage(activeWindow(), error.Message);
        } catch (const std::exception &error) {
            Ui.ShowMessage(activeWindow(), QString::fromLocal8Bit(error.what()));
        }
        return false;
    }

private:
    lexivo::UiServices &Ui;
};

} // namespace

int main(int argc, char *argv[])
{
    lexivo::QtUiServices ui;
    TApplication application(argc, argv, ui);
    TApplication::setWindowIcon(lexivo::ThemeIcon(lexivo::Picture::Program));

    std::unique_ptr<lexivo::TForm1> form;
    try {
        form = std::make_unique<lexivo::TForm1>(QString(), lexivo::SettingsFactory(), &ui);
    } catch (const lexivo::AppError &error) {
        // A start-up error: shown, and the program ends.
        ui.ShowMessage(nullptr, error.Message);
        return 0;
    } catch (const std::exception &error) {
        ui.ShowMessage(nullptr, QString::fromLocal8Bit(error.what()));
        return 0;
    }
    form->show();
    TApplication::exec();
    return 0;
}
