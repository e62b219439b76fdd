// SPDX-License-Identifier: MIT
// The program entry: builds the one main window (which runs the start-up sequence), shows it and
// runs the event loop. Qt's own dialogs speak Chinese and Chinese characters fall back to the
// fonts that have them (appsetup.h). The program takes no arguments of its own. When the window cannot start,
// its message is shown and the program ends with status 1.
#include "apperror.h"
#include "appsetup.h"
#include "icons.h"
#include "mainwindow.h"
#include "search/layoutmemo.h"
#include "uiservices.h"

#include <QApplication>
#include <memory>

namespace {

/// The application object: an error that escapes an event handler is shown and the program goes
/// on. Handlers of the windows catch their own errors; this is the last line.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv, lexivo::UiServices &ui) : QApplication(argc, argv), m_ui(ui) {}

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const lexivo::AppError &error) {
            m_ui.showMessage(activeWindow(), error.Message);
        } catch (const std::exception &error) {
            m_ui.showMessage(activeWindow(), QString::fromLocal8Bit(error.what()));
        }
        return false;
    }

private:
    lexivo::UiServices &m_ui;
};

} // namespace

int main(int argc, char *argv[])
{
    lexivo::QtUiServices ui;
    Application application(argc, argv, ui);
    lexivo::installQtTranslations(application);
    lexivo::installHanFallbacks();
    Application::setWindowIcon(lexivo::themeIcon(lexivo::Picture::Program));
    // The window's readers keep their titles after a first search: the sorted headwords serve
    // processes that search each dictionary once, and making them would slow the first search
    // after an import. Those another process made are still used.
    lexivo::ProcessLayoutMemo()->KeepSortedHeadwords(false);

    std::unique_ptr<lexivo::MainWindow> window;
    try {
        window = std::make_unique<lexivo::MainWindow>(QString(), lexivo::SettingsFactory(), &ui);
    } catch (const lexivo::AppError &error) {
        // A start-up error: shown, and the program ends with a failure status.
        ui.showMessage(nullptr, error.Message);
        return 1;
    } catch (const std::exception &error) {
        ui.showMessage(nullptr, QString::fromLocal8Bit(error.what()));
        return 1;
    }
    window->show();
    Application::exec();
    return 0;
}
