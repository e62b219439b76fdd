// SPDX-License-Identifier: MIT
#include "dictionaryruns.h"

#include "apperror.h"
#include "gbqt.h"
#include "importprogressdialog.h"
#include "search/shelf.h"
#include "store/messages.h"
#include "uiservices.h"
#include "windowservices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace lexivo {

namespace {

constexpr qint64 kExportProgressDelayMs = 100; // an export shorter than this shows no window

/// The window is busy with an import from start() until this goes out of scope; a close asked
/// for meanwhile comes then.
class ImportRunning
{
public:
    explicit ImportRunning(WindowServices &main) : m_main(main) {}
    ~ImportRunning()
    {
        if (m_running) {
            m_running = false;
            m_main.setImportRunning(false);
        }
    }
    ImportRunning(const ImportRunning &) = delete;
    ImportRunning &operator=(const ImportRunning &) = delete;

    void start()
    {
        m_running = true;
        m_main.setImportRunning(true);
    }

private:
    WindowServices &m_main;
    bool m_running = false;
};

} // namespace

DictionaryRuns::DictionaryRuns(DictionaryShelf &shelf, WindowServices &main, UiServices &ui, QWidget &window)
    : m_shelf(shelf), m_main(main), m_ui(ui), m_window(window)
{
}

bool DictionaryRuns::canCreateDictionary() const
{
    return m_shelf.SlotCount() < kMaxSlots;
}

void DictionaryRuns::createDictionary(const QString &name)
{
    const CreateOutcome outcome = m_shelf.Create(toStored(name));
    if (outcome.status == CreateOutcome::Status::TooMany) {
        return;
    }
    m_main.dictionaryAdded(outcome.Slot);
    if (outcome.status == CreateOutcome::Status::WriteFailed) {
        throw AppError(pathForScreen(outcome.Message()));
    }
    m_main.showDictionaryCounts();
}

void DictionaryRuns::importDictionary(int32_t slot, const QString &sourcePath, TextEncoding encoding)
{
    if (!m_shelf.HasSlot(slot) || m_main.isBusy()) {
        return; // one writer at a time, and none during a search
    }
    // From the moment the source is read until the import's message was shown the window does
    // not close; a close asked for meanwhile comes afterwards.
    std::unique_ptr<ImportProgressDialog> progress;
    ImportRunning running(m_main);
    ImportObserver observer;
    observer.Started = [&](int64_t size) {
        progress = std::make_unique<ImportProgressDialog>(&m_window);
        progress->setRange(0, size);
        progress->setPosition(0);
        progress->showCentred();
        running.start();
    };
    observer.Yield = [] { QCoreApplication::processEvents(); };
    observer.Progress = [&](int64_t position) {
        if (progress) {
            progress->setPosition(position);
        }
    };
    const ImportResult result = m_shelf.Import(slot, localPath(sourcePath), observer, encoding);
    if (result.status == ImportResult::Status::Failed) {
        m_ui.showMessage(&m_window, utf8ToQt(result.Message())); // shown while the progress window is still up
        progress.reset();
    } else {
        progress.reset();
        m_ui.showMessage(&m_window, utf8ToQt(result.Message()));
    }
}

std::vector<int32_t> DictionaryRuns::importOtherFormat(const QString &sourcePath, const QString &name)
{
    if (m_main.isBusy()) {
        return {}; // one writer at a time, and none during a search
    }
    std::unique_ptr<ImportProgressDialog> progress;
    ImportRunning running(m_main);
    struct RestoreCursor
    {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    // The source is read whole before anything is written: the cursor says so.
    running.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ImportObserver observer;
    observer.Started = [&](int64_t entries) {
        QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        progress = std::make_unique<ImportProgressDialog>(&m_window);
        progress->setRange(0, entries);
        progress->setPosition(0);
        progress->showCentred();
    };
    observer.Yield = [] { QCoreApplication::processEvents(); };
    observer.Progress = [&](int64_t position) {
        if (progress) {
            progress->setPosition(position);
        }
    };
    const DictionaryImportOutcome outcome = m_shelf.ImportDictionary(localPath(sourcePath), toStored(name), observer);
    progress.reset();
    for (const int32_t slot : outcome.Slots) {
        m_main.dictionaryAdded(slot);
    }
    m_main.showDictionaryCounts();
    m_ui.showMessage(&m_window, utf8ToQt(outcome.Message()));
    return outcome.Slots;
}

void DictionaryRuns::addMdict(const QString &path)
{
    if (m_main.isBusy()) {
        return;
    }
    const MdictOutcome outcome = m_shelf.AddMdict(localPath(path), {});
    if (outcome.status == MdictOutcome::Status::Done) {
        m_main.dictionaryAdded(outcome.Slot);
        m_main.showDictionaryCounts();
    }
    m_ui.showMessage(&m_window, utf8ToQt(outcome.Message()));
}

void DictionaryRuns::exportDictionary(int32_t slot, const QString &targetPath, TextEncoding encoding)
{
    // The progress window appears once the export has lasted a moment, and the screen is kept
    // up to date while it runs (no user input is taken meanwhile).
    std::unique_ptr<ImportProgressDialog> progress;
    QElapsedTimer clock;
    ExportObserver observer;
    observer.Started = [&](int64_t maximum) {
        progress = std::make_unique<ImportProgressDialog>(&m_window);
        progress->setProgressLabel(utf8ToQt(msg::kExportProgress));
        progress->setRange(0, maximum);
        progress->setPosition(0);
        clock.start();
    };
    observer.Progress = [&](int64_t position) {
        if (!progress) {
            return;
        }
        progress->setPosition(position);
        if ((position & 0xFF) == 0) {
            if (!progress->isVisible() && clock.elapsed() >= kExportProgressDelayMs) {
                progress->showCentred();
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    observer.Finished = [&] { progress.reset(); };
    const ExportResult result = m_shelf.Export(slot, localPath(targetPath), observer, encoding);
    progress.reset();
    if (const std::string message = result.Message(); !message.empty()) {
        m_ui.showMessage(&m_window, utf8ToQt(message));
    }
}

} // namespace lexivo
