// SPDX-License-Identifier: MIT
// The main window's commands on the dictionaries (menu items, ticks, creation, import, export,
// management), the options dialog, the display font, printing and saving, always-on-top, help
// and the About box.
#include "aboutdialog.h"
#include "apperror.h"
#include "appsetup.h"
#include "dictionarymanager.h"
#include "entryoutput.h"
#include "gbqt.h"
#include "helpwindow.h"
#include "importprogressdialog.h"
#include "indexprogresswindow.h"
#include "mainwindow.h"
#include "optionsdialog.h"
#include "store/messages.h"
#include "uiservices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWindow>

namespace lexivo {

// ---- Dictionaries --------------------------------------------------------------------------------

std::vector<std::string> MainWindow::dictionaryNames() const
{
    std::vector<std::string> names;
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        names.push_back(m_shelf.Name(slot));
    }
    return names;
}

bool MainWindow::isDictionaryOpen(int32_t slot) const
{
    return m_shelf.IsOpen(slot);
}

std::vector<bool> MainWindow::dictionaryTicks() const
{
    std::vector<bool> ticks;
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        ticks.push_back(m_shelf.IsTicked(slot));
    }
    return ticks;
}

void MainWindow::addDictionaryAction(int32_t slot)
{
    if (!m_shelf.HasSlot(slot)) {
        return;
    }
    const auto i = static_cast<size_t>(slot);
    auto *action = new QAction(
        QStringLiteral("&") + QString::number(slot + 1) + QStringLiteral(".") + toQt(m_shelf.Name(slot)), this);
    action->setObjectName(QStringLiteral("SlotMenuItem%1").arg(slot));
    action->setCheckable(true);
    action->setChecked(m_shelf.IsTicked(slot));
    action->setEnabled(m_shelf.IsOpen(slot));
    m_optionMenu->addAction(action);
    delete m_dictionaryActions[i];
    m_dictionaryActions[i] = action;
    connect(action, &QAction::triggered, this,
            [this, slot] { runGuarded(*m_ui, this, [this, slot] { toggleDictionary(slot); }); });
}

void MainWindow::syncOptionMenu()
{
    m_normalModeAction->setChecked(m_searchMode == 0);
    m_exactModeAction->setChecked(m_searchMode == 1);
    m_includeModeAction->setChecked(m_searchMode == 2);
    m_pinyinModeAction->setChecked(m_searchMode == 3);
    m_fullTextModeAction->setChecked(m_searchMode == 4);
    m_foldAction->setChecked(m_fold);
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        if (QAction *action = m_dictionaryActions[static_cast<size_t>(slot)]) {
            action->setChecked(m_shelf.IsTicked(slot));
        }
    }
}

void MainWindow::setSearchMode(int8_t mode)
{
    m_searchMode = mode; // the menu's choice lasts until the program ends; it is not stored
    syncOptionMenu();
}

void MainWindow::toggleFold()
{
    applyFold(!m_fold);
}

void MainWindow::applyFold(bool on)
{
    m_fold = on;
    m_foldAction->setChecked(m_fold);
    m_settings.writeFold(m_fold);
}

void MainWindow::connectShelfProgress()
{
    // Index builds at first need (or after an import) show their progress window.
    m_indexProgress = std::make_unique<IndexProgressWindow>(this);
    m_shelf.SetIndexProgress([this](int32_t slot, int64_t done, int64_t total) {
        if (done == 0) {
            m_indexProgress->start(utf8ToQt(msg::kIndexProgress) + QStringLiteral(" ") + toQt(m_shelf.Name(slot)),
                                   total);
        }
        m_indexProgress->progress(done);
        if (done >= total) {
            m_indexProgress->finish();
        }
    });
    FullTextObserver observer;
    observer.Started = [this](int32_t slot, int64_t entries) {
        m_indexProgress->start(utf8ToQt(msg::kFullTextIndexing) + QStringLiteral(" ") + toQt(m_shelf.Name(slot)),
                               entries);
    };
    observer.Progress = [this](int64_t done) { m_indexProgress->progress(done); };
    observer.Finished = [this] { m_indexProgress->finish(); };
    observer.Notice = [this](const std::string &message) { showMessage(message); };
    m_shelf.SetFullTextObserver(std::move(observer));
}

void MainWindow::toggleDictionary(int32_t slot)
{
    if (!m_shelf.HasSlot(slot)) {
        return;
    }
    m_shelf.SetTicked(slot, !m_shelf.IsTicked(slot));
    m_dictionaryActions[static_cast<size_t>(slot)]->setChecked(m_shelf.IsTicked(slot));
    storeSearchModeAndCatalogue();
}

void MainWindow::applySearchOptions(int8_t mode, const std::vector<bool> &ticks)
{
    m_searchMode = mode;
    const auto count = std::min<int32_t>(static_cast<int32_t>(ticks.size()), m_shelf.SlotCount());
    for (int32_t slot = 0; slot < count; ++slot) {
        m_shelf.SetTicked(slot, ticks[static_cast<size_t>(slot)]);
    }
    storeSearchModeAndCatalogue();
    syncOptionMenu();
}

void MainWindow::storeSearchModeAndCatalogue()
{
    m_settings.writeSearchMode(m_searchMode);
    if (const std::optional<std::string> failure = m_shelf.SaveCatalogue()) {
        throw AppError(pathForScreen(*failure));
    }
}

void MainWindow::showDictionaryStatus()
{
    setPanelText(0, QString::number(m_shelf.OpenCount()) + utf8ToQt(msg::kDictionariesOpen) +
                        QString::number(m_shelf.TickedCount()) + utf8ToQt(msg::kDictionariesTicked));
}

bool MainWindow::canCreateDictionary() const
{
    return m_shelf.SlotCount() < kMaxSlots;
}

void MainWindow::createDictionary(const QString &name)
{
    const CreateOutcome outcome = m_shelf.Create(toStored(name));
    if (outcome.status == CreateOutcome::Status::TooMany) {
        return;
    }
    addDictionaryAction(outcome.Slot);
    if (outcome.status == CreateOutcome::Status::WriteFailed) {
        throw AppError(pathForScreen(outcome.Message()));
    }
    showDictionaryStatus();
}

void MainWindow::importDictionary(int32_t slot, const QString &sourcePath, TextEncoding encoding)
{
    if (!m_shelf.HasSlot(slot) || isBusy()) {
        return; // one writer at a time, and none during a search
    }
    // From the moment the source is read until the import's message was shown the window does
    // not close; a close asked for meanwhile comes afterwards.
    std::unique_ptr<ImportProgressDialog> progress;
    struct EndImport
    {
        MainWindow &Window;
        ~EndImport()
        {
            if (Window.m_importRunning) {
                Window.m_importRunning = false;
                Window.closeIfRequested();
            }
        }
    } endImport{*this};
    ImportObserver observer;
    observer.Started = [&](int64_t size) {
        progress = std::make_unique<ImportProgressDialog>(this);
        progress->setRange(0, size);
        progress->setPosition(0);
        progress->showCentred();
        m_importRunning = true;
    };
    observer.Yield = [] { QCoreApplication::processEvents(); };
    observer.Progress = [&](int64_t position) {
        if (progress) {
            progress->setPosition(position);
        }
    };
    const ImportResult result = m_shelf.Import(slot, localPath(sourcePath), observer, encoding);
    if (result.status == ImportResult::Status::Failed) {
        showMessage(result.Message()); // shown while the progress window is still up
        progress.reset();
    } else {
        progress.reset();
        showMessage(result.Message());
    }
}

namespace {
constexpr qint64 kExportProgressDelayMs = 100; // an export shorter than this shows no window
} // namespace

std::vector<int32_t> MainWindow::importOtherFormat(const QString &sourcePath, const QString &name)
{
    if (isBusy()) {
        return {}; // one writer at a time, and none during a search
    }
    std::unique_ptr<ImportProgressDialog> progress;
    struct EndImport
    {
        MainWindow &Window;
        ~EndImport()
        {
            QApplication::restoreOverrideCursor();
            if (Window.m_importRunning) {
                Window.m_importRunning = false;
                Window.closeIfRequested();
            }
        }
    } endImport{*this};
    // The source is read whole before anything is written: the cursor says so.
    m_importRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ImportObserver observer;
    observer.Started = [&](int64_t entries) {
        QApplication::restoreOverrideCursor();
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        progress = std::make_unique<ImportProgressDialog>(this);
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
        addDictionaryAction(slot);
    }
    showDictionaryStatus();
    showMessage(outcome.Message());
    return outcome.Slots;
}

void MainWindow::exportDictionary(int32_t slot, const QString &targetPath, TextEncoding encoding)
{
    // The progress window appears once the export has lasted a moment, and the screen is kept
    // up to date while it runs (no user input is taken meanwhile).
    std::unique_ptr<ImportProgressDialog> progress;
    QElapsedTimer clock;
    ExportObserver observer;
    observer.Started = [&](int64_t maximum) {
        progress = std::make_unique<ImportProgressDialog>(this);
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
        showMessage(message);
    }
}

void MainWindow::manageDictionaries()
{
    if (isBusy()) {
        return; // no dictionary work while a search runs
    }
    DictionaryManager manager(*this);
    if (m_ui->execDialog(manager) == QDialog::Accepted) {
        browse(manager.browseSlot());
    }
}

void MainWindow::showOptions(bool favouritesPage)
{
    OptionsDialog options(*this);
    options.showPage(favouritesPage ? OptionsDialog::Page::Favourites : OptionsDialog::Page::Search);
    m_ui->execDialog(options);
}

// ---- Display font, output, placement, help -------------------------------------------------------

void MainWindow::chooseFont()
{
    // The display's font, but never the transliteration face: the chosen one, else the display's default.
    QFont initial = m_display->font();
    initial.setFamily(m_fontName.isEmpty() ? displayDefaultFont().family() : m_fontName);
    if (m_fontSize > 0) {
        initial.setPointSize(m_fontSize);
    }
    const std::optional<QFont> chosen = m_ui->getFont(this, initial);
    if (!chosen) {
        return;
    }
    m_display->setFont(withHanFallbacks(*chosen));
    m_fontName = chosen->family();
    m_fontSize = chosen->pointSize() > 0 ? chosen->pointSize() : QFontInfo(*chosen).pointSize();
}

void MainWindow::toggleSanskrit()
{
    QFont font = m_display->font();
    if (m_sanskritOn) {
        font.setFamily(m_fontName.isEmpty() ? displayDefaultFont().family() : m_fontName);
        m_display->setFont(withHanFallbacks(font));
        m_sanskritOn = false;
        m_sanskritButton->setChecked(false);
        return;
    }
    const QString face = QString::fromUtf16(kSanskritFace);
    if (!isFontInstalled(face) && m_ui->askOkCancel(this, QString(), utf8ToQt(msg::kAskInstallSanskritFont))) {
        // Made available to this run only; nothing is copied or registered for good.
        if (QFontDatabase::addApplicationFont(pathForScreen(programFolder() + kSanskritFontFile)) < 0) {
            m_ui->showInformation(this, utf8ToQt(msg::kFontInstallFailed));
        }
    }
    // Whatever the answer: without the font the display shows a substitute face.
    font.setFamily(face);
    m_display->setFont(withHanFallbacks(font));
    m_sanskritOn = true;
    m_sanskritButton->setChecked(true);
}

void MainWindow::printEntry()
{
    lexivo::printEntry({*m_display, m_entryTitle, m_entryContent}, *m_ui, this, m_fontName, m_fontSize);
}

void MainWindow::saveEntry()
{
    lexivo::saveEntry({*m_display, m_entryTitle, m_entryContent}, *m_ui, this);
}

void MainWindow::toggleAlwaysOnTop()
{
    m_alwaysOnTop = !m_alwaysOnTop;
    // The window system is told directly, so the window is neither hidden nor moved.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, m_alwaysOnTop);
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle()) {
        window->setFlags(flags);
    }
    m_onTopButton->setChecked(m_alwaysOnTop);
    m_onTopAction->setChecked(m_alwaysOnTop);
}

void MainWindow::showHelp()
{
    const QString path = pathForScreen(programFolder() + "qmtl.hlp");
    HelpWindow *help = HelpWindow::forOwner(this);
    if (!help->openContents(path)) {
        help->close();
        showMessage(utf8ToQt(msg::kHelpFileMissing) + path);
        return;
    }
    help->show();
    help->raise();
    help->activateWindow();
}

void MainWindow::showAbout()
{
    AboutDialog about(versionText(), *m_ui, this);
    m_ui->execDialog(about);
}

} // namespace lexivo
