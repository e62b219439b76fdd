// SPDX-License-Identifier: MIT
// The main window's commands on the dictionaries (menu items, ticks, the management dialog), the
// search options and the options dialog, the display font, printing and saving, always-on-top,
// help and the About box.
#include "aboutdialog.h"
#include "apperror.h"
#include "appsetup.h"
#include "characterfinder.h"
#include "dictionarymanager.h"
#include "entryoutput.h"
#include "entryview.h"
#include "gbqt.h"
#include "helpwindow.h"
#include "indexprogresswindow.h"
#include "mainwindow.h"
#include "optionsdialog.h"
#include "store/messages.h"
#include "uiservices.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

namespace lexivo {

// ---- Dictionaries --------------------------------------------------------------------------------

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
    m_normalModeAction->setChecked(m_searchMode == SearchMode::Normal);
    m_exactModeAction->setChecked(m_searchMode == SearchMode::Exact);
    m_includeModeAction->setChecked(m_searchMode == SearchMode::Include);
    m_pinyinModeAction->setChecked(m_searchMode == SearchMode::Pinyin);
    m_fullTextModeAction->setChecked(m_searchMode == SearchMode::FullText);
    m_foldAction->setChecked(m_fold);
    m_liveAction->setChecked(m_liveSearch);
    m_autoShowAction->setChecked(m_autoShow);
    {
        const QSignalBlocker quiet(m_modeBox); // showing the mode is no choice of one
        m_modeBox->setCurrentIndex(m_searchMode ? static_cast<int>(*m_searchMode) : -1);
    }
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        if (QAction *action = m_dictionaryActions[static_cast<size_t>(slot)]) {
            action->setChecked(m_shelf.IsTicked(slot));
        }
    }
}

void MainWindow::setSearchMode(SearchMode mode)
{
    const bool changed = m_searchMode != mode;
    m_searchMode = mode; // the menu's choice lasts until the program ends; it is not stored
    syncOptionMenu();
    if (changed && m_liveSearch && !m_searchBox->currentText().isEmpty()) {
        m_liveTimer->start(0); // the list follows the mode as it follows the text
    }
}

void MainWindow::toggleLiveSearch()
{
    setSearchesLive(!m_liveSearch);
}

void MainWindow::setSearchesLive(bool on)
{
    m_liveSearch = on;
    if (!on) {
        m_liveTimer->stop();
    }
    m_liveAction->setChecked(m_liveSearch);
    m_settings.writeLiveSearch(m_liveSearch);
}

void MainWindow::toggleAutoShow()
{
    setShowsBestHit(!m_autoShow);
}

void MainWindow::setShowsBestHit(bool on)
{
    m_autoShow = on;
    m_autoShowAction->setChecked(m_autoShow);
    m_settings.writeAutoShow(m_autoShow);
}

void MainWindow::toggleFold()
{
    setFoldsCharacters(!m_fold);
}

void MainWindow::setFoldsCharacters(bool on)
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
    observer.Notice = [this](const std::string &message) {
        if (m_liveRunning) {
            return; // no box while the user types (a long paste is cut without a word)
        }
        showMessage(message);
    };
    m_shelf.SetFullTextObserver(std::move(observer));
    // A search that needs an index the background is building waits for that one, in the same
    // progress window.
    m_shelf.SetIndexGate([this](int32_t slot, DerivedKind kind) {
        const QString caption =
            utf8ToQt(kind == DerivedKind::Headwords ? msg::kIndexProgress : msg::kFullTextIndexing) +
            QStringLiteral(" ") + toQt(m_shelf.Name(slot));
        bool started = false;
        const bool waited = m_indexer.Claim(slot, kind, [&](int64_t done, int64_t total) {
            if (!started) {
                m_indexProgress->start(caption, total);
                started = true;
            }
            m_indexProgress->progress(done);
        });
        if (waited && started) {
            m_indexProgress->finish();
        }
    });
}

void MainWindow::startBackgroundIndexing()
{
    if (m_indexingStarted && !m_closed && !m_importRunning) {
        m_indexer.Start(programFolder(), m_shelf.IndexJobs());
    }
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

void MainWindow::applySearchOptions(std::optional<SearchMode> mode)
{
    m_searchMode = mode;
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

void MainWindow::showDictionaryCounts()
{
    setPanelText(StatusPanel::Dictionaries, QString::number(m_shelf.OpenCount()) + utf8ToQt(msg::kDictionariesOpen) +
                                                QString::number(m_shelf.TickedCount()) +
                                                utf8ToQt(msg::kDictionariesTicked));
}

void MainWindow::manageDictionaries()
{
    if (isBusy()) {
        return; // no dictionary work while a search runs
    }
    DictionaryManager manager(m_shelf, *this, *m_ui, *this);
    const int result = m_ui->execDialog(manager);
    startBackgroundIndexing(); // dictionaries may have come, gone or changed
    if (result == QDialog::Accepted) {
        browse(manager.browseSlot());
    }
}

void MainWindow::showOptions(bool favouritesPage)
{
    OptionsDialog options(*this, m_shelf, m_history, m_settings, *m_ui, this);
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
    // The entry's text broken where the display would break it as plain text: the box is laid out
    // at the display's place, under it, while the job runs.
    m_plainText->setFont(m_display->font());
    m_plainText->setGeometry(m_display->geometry());
    m_plainText->stackUnder(m_display);
    m_plainText->show();
    const std::unique_ptr<QPlainTextEdit, void (*)(QPlainTextEdit *)> hidden(m_plainText,
                                                                             [](QPlainTextEdit *box) { box->hide(); });
    lexivo::printEntry({*m_plainText, m_entryTitle, m_entryContent}, *m_ui, this, m_fontName, m_fontSize);
}

void MainWindow::saveEntry()
{
    lexivo::saveEntry({*m_plainText, m_entryTitle, m_entryContent}, *m_ui, this);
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
    const QString path = pathForScreen(programFolder() + kHelpFile);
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

void MainWindow::showCharacterFinder(FinderPage page)
{
    if (m_characterFinder == nullptr) {
        m_characterFinder = new CharacterFinder(*this, m_shelf, *this);
    }
    m_characterFinder->showPage(page);
}

void MainWindow::showAbout()
{
    AboutDialog about(versionText(), *m_ui, this);
    m_ui->execDialog(about);
}

} // namespace lexivo
