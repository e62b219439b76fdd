// SPDX-License-Identifier: MIT
// The main window: construction and connections, start-up and shutdown, the history, search, the
// result list, the display and browsing. Its areas are built in mainwindowlayout.cpp, the
// commands on dictionaries, options, fonts and output are in mainwindowcommands.cpp.
#include "mainwindow.h"

#include "appsetup.h"
#include "characterfinder.h"
#include "entryview.h"
#include "formats/entrypage.h"
#include "gbqt.h"
#include "icons.h"
#include "indexprogresswindow.h"
#include "lexivo_version.h"
#include "rangechooser.h"
#include "resultmodel.h"
#include "search/fulltext.h"
#include "search/fulltextquery.h"
#include "soundplayer.h"
#include "store/encoding.h"
#include "store/flagscope.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "store/userlists.h"
#include "uiservices.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace lexivo {

namespace {

/// The rows in a selection change, each once, in order.
std::set<int> rowsOf(const QItemSelection &selection)
{
    std::set<int> rows;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.insert(row);
        }
    }
    return rows;
}

/// A search in a stored mode that no mode has: the ticked dictionaries are gone through as a
/// search goes through them, and nothing matches.
SearchOutcome searchMatchingNothing(const DictionaryShelf &shelf, const BeforeDictionary &beforeEach)
{
    SearchOutcome outcome;
    if (shelf.TickedCount() == 0) {
        outcome.status = SearchOutcome::Status::NoDictionary;
        return outcome;
    }
    for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
        if (shelf.IsTicked(slot) && !beforeEach(slot)) {
            outcome.status = SearchOutcome::Status::Stopped;
            break;
        }
    }
    return outcome;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

MainWindow::MainWindow(const QString &programFolder, SettingsFactory settings, UiServices *ui, QWidget *parent)
    : QMainWindow(parent),
      m_shelf(localPath(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)),
      m_settings(std::move(settings))
{
    if (ui == nullptr) {
        m_ownUi = std::make_unique<QtUiServices>();
        ui = m_ownUi.get();
    }
    m_ui = ui;
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont(14));
    resize(734, 455);
    setMinimumSize(500, 300);
    setWindowIcon(themeIcon(Picture::Program));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);
    setupTopBar(central);
    setupResultsAndDisplay(central);
    setupStatusBar();
    setupMenus();
    setupConnections();
    connectShelfProgress();
    startUp();
}

MainWindow::~MainWindow()
{
    m_shelf.ReleaseReaders();
}

void MainWindow::setupConnections()
{
    // Every command runs guarded: an error it raises is shown and the program goes on.
    const auto guarded = [this](void (MainWindow::*command)()) {
        return [this, command] { runGuarded(*m_ui, this, [this, command] { (this->*command)(); }); };
    };

    // Top bar; Enter in the search box is caught in eventFilter.
    m_searchBox->lineEdit()->installEventFilter(this);
    m_searchBox->installEventFilter(this);
    connect(m_findButton, &QPushButton::clicked, this, guarded(&MainWindow::requestSearch));
    // Only what the user types (or pastes) starts a live search, not text the window puts there.
    connect(m_searchBox->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::searchBoxEdited);
    connect(m_liveTimer, &QTimer::timeout, this, guarded(&MainWindow::searchLive));
    connect(m_modeBox, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<SearchMode> mode = SearchModeFromValue(index)) {
            setSearchMode(*mode);
        }
    });
    connect(m_onTopButton, &QToolButton::clicked, this, guarded(&MainWindow::toggleAlwaysOnTop));
    connect(m_optionsButton, &QToolButton::clicked, this,
            [this] { runGuarded(*m_ui, this, [this] { showOptions(false); }); });
    connect(m_favouritesButton, &QToolButton::clicked, this,
            [this] { runGuarded(*m_ui, this, [this] { showOptions(true); }); });
    connect(m_managerButton, &QToolButton::clicked, this, guarded(&MainWindow::manageDictionaries));
    connect(m_handwritingButton, &QToolButton::clicked, this, [this] { showCharacterFinder(FinderPage::Handwriting); });

    // Result list; a click on empty space and a change of width are caught in eventFilter.
    m_resultView->viewport()->installEventFilter(this);
    connect(m_resultModel, &QAbstractItemModel::modelReset, this, &MainWindow::fitNameColumn);
    connect(m_resultModel, &QAbstractItemModel::rowsInserted, this, &MainWindow::fitNameColumn);
    connect(m_resultModel, &QAbstractItemModel::layoutChanged, this, &MainWindow::fitNameColumn);
    connect(m_resultView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                runGuarded(*m_ui, this, [&] {
                    for (int row : rowsOf(deselected)) {
                        rowSelectionChanged(row, false);
                    }
                    for (int row : rowsOf(selected)) {
                        rowSelectionChanged(row, true);
                    }
                });
            });
    connect(m_resultView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_resultMenu->popup(m_resultView->viewport()->mapToGlobal(pos)); });
    connect(m_addFavouriteAction, &QAction::triggered, this, guarded(&MainWindow::addToFavourites));
    connect(m_manageAction, &QAction::triggered, this, guarded(&MainWindow::manageDictionaries));

    // Display and its buttons.
    connect(m_lookUpButton, &QPushButton::clicked, this, guarded(&MainWindow::lookUpSelection));
    connect(m_fontButton, &QPushButton::clicked, this, guarded(&MainWindow::chooseFont));
    connect(m_sanskritButton, &QToolButton::clicked, this, guarded(&MainWindow::toggleSanskrit));
    connect(m_printButton, &QPushButton::clicked, this, guarded(&MainWindow::printEntry));
    connect(m_saveButton, &QPushButton::clicked, this, guarded(&MainWindow::saveEntry));
    connect(m_helpButton, &QPushButton::clicked, this, guarded(&MainWindow::showHelp));
    connect(m_selectionTimer, &QTimer::timeout, this, guarded(&MainWindow::updateLookUpButton));

    // Menus: items that repeat a button run the button's command.
    connect(m_saveAction, &QAction::triggered, this, guarded(&MainWindow::saveEntry));
    connect(m_printAction, &QAction::triggered, this, guarded(&MainWindow::printEntry));
    connect(m_fontAction, &QAction::triggered, this, guarded(&MainWindow::chooseFont));
    connect(m_exitAction, &QAction::triggered, this, [this] { close(); });
    connect(m_onTopAction, &QAction::triggered, this, guarded(&MainWindow::toggleAlwaysOnTop));
    connect(m_normalModeAction, &QAction::triggered, this, [this] { setSearchMode(SearchMode::Normal); });
    connect(m_exactModeAction, &QAction::triggered, this, [this] { setSearchMode(SearchMode::Exact); });
    connect(m_includeModeAction, &QAction::triggered, this, [this] { setSearchMode(SearchMode::Include); });
    connect(m_pinyinModeAction, &QAction::triggered, this, [this] { setSearchMode(SearchMode::Pinyin); });
    connect(m_fullTextModeAction, &QAction::triggered, this, [this] { setSearchMode(SearchMode::FullText); });
    connect(m_foldAction, &QAction::triggered, this, guarded(&MainWindow::toggleFold));
    connect(m_liveAction, &QAction::triggered, this, guarded(&MainWindow::toggleLiveSearch));
    connect(m_autoShowAction, &QAction::triggered, this, guarded(&MainWindow::toggleAutoShow));
    connect(m_toneColoursAction, &QAction::triggered, this, guarded(&MainWindow::toggleToneColours));
    connect(m_pickedOnlyAction, &QAction::triggered, this, guarded(&MainWindow::togglePickedOnly));

    // The entry page: links, its menu, zoom, sounds.
    connect(m_display, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { runGuarded(*m_ui, this, [this, &link] { followLink(link); }); });
    connect(m_display, &EntryView::lookUpRequested, this, guarded(&MainWindow::lookUpSelection));
    connect(m_display, &EntryView::favouriteRequested, this, guarded(&MainWindow::addToFavourites));
    // "字的信息" on the page: the character pointed at (or the selection's first) in the panel.
    connect(m_display, &EntryView::characterInfoRequested, this, [this](const QString &character) {
        runGuarded(*m_ui, this, [this, &character] { showCharacterInfo(character); });
    });
    connect(m_zoomInAction, &QAction::triggered, this, [this] { m_display->setZoom(m_display->zoom() + 1); });
    connect(m_zoomOutAction, &QAction::triggered, this, [this] { m_display->setZoom(m_display->zoom() - 1); });
    connect(m_display, &EntryView::zoomChanged, this,
            [this](int steps) { runGuarded(*m_ui, this, [this, steps] { m_settings.writeZoom(steps); }); });
    connect(m_sound, &SoundPlayer::failed, this,
            [this](const QString &message) { setPanelText(StatusPanel::SearchProgress, message); });
    connect(m_handwritingAction, &QAction::triggered, this, [this] { showCharacterFinder(FinderPage::Handwriting); });
    connect(m_radicalAction, &QAction::triggered, this, [this] { showCharacterFinder(FinderPage::Radicals); });
    connect(m_componentAction, &QAction::triggered, this, [this] { showCharacterFinder(FinderPage::Components); });
    connect(m_helpAction, &QAction::triggered, this, guarded(&MainWindow::showHelp));
    connect(m_aboutAction, &QAction::triggered, this, guarded(&MainWindow::showAbout));
}

void MainWindow::fitNameColumn()
{
    m_resultView->resizeColumnToContents(1);
    QHeaderView *header = m_resultView->header();
    const int width = m_resultView->viewport()->width();
    const int half = std::max(1, width / 2);
    if (header->sectionSize(1) > half) {
        header->resizeSection(1, half);
    }
    // The widest headwords are among the longest in bytes: those are measured, not every row.
    constexpr int kMeasured = 32;
    const int32_t rows = m_resultModel->totalRows();
    std::vector<std::pair<size_t, int32_t>> longest; // bytes, row
    for (int32_t row = 0; row < rows; ++row) {
        const size_t bytes = m_resultModel->storedCaption(row).size();
        if (longest.size() < kMeasured || bytes > longest.front().first) {
            longest.emplace_back(bytes, row);
            std::push_heap(longest.begin(), longest.end(), std::greater<>());
            if (longest.size() > kMeasured) {
                std::pop_heap(longest.begin(), longest.end(), std::greater<>());
                longest.pop_back();
            }
        }
    }
    const QFontMetrics metrics(m_resultView->font());
    int widest = 0;
    for (const auto &[bytes, row] : longest) {
        widest = std::max(widest, metrics.horizontalAdvance(m_resultModel->caption(row)));
    }
    // Room for the row picture and the cell's margins beside the text.
    const int needed = widest + m_resultView->iconSize().width() +
                       3 * m_resultView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    header->resizeSection(0, std::max(needed, width - header->sectionSize(1)));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_searchBox || watched == m_searchBox->lineEdit()) && event->type() == QEvent::KeyPress) {
        // Enter searches, with any modifiers.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            runGuarded(*m_ui, this, [this] { requestSearch(); });
            return true;
        }
    }
    if (watched == m_resultView->viewport() && event->type() == QEvent::Resize) {
        fitNameColumn();
    }
    if (watched == m_resultView->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on empty space leaves no row selected.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_resultView->indexAt(mouse->position().toPoint()).isValid()) {
            m_resultView->clearSelection();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Start-up and shutdown ---------------------------------------------------------------------

QString MainWindow::versionText()
{
    return QStringLiteral(" V%1.%2.%3(build:%4)")
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionRelease)
        .arg(kVersionBuild);
}

uint32_t MainWindow::versionNumber()
{
    return (kVersionMajor << 16) | (kVersionMinor & 0xFFFFu);
}

namespace {
int s_backgroundIndexDelay = 1000;
} // namespace

void MainWindow::setBackgroundIndexDelay(int milliseconds)
{
    s_backgroundIndexDelay = milliseconds;
}

void MainWindow::startUp()
{
    setWindowTitle(QStringLiteral("Lexivo ") + versionText());
    // The catalogue comes before the settings store is touched.
    m_shelf.Load();
    const StoredSettings stored = m_settings.readAtStartUp(QCoreApplication::applicationFilePath(), versionNumber());
    m_searchMode = stored.searchMode;
    m_fold = stored.fold;
    m_liveSearch = stored.liveSearch;
    m_autoShow = stored.autoShow;
    m_fontName = stored.fontName;
    m_fontSize = stored.fontSize;
    m_history.SetCapacity(stored.historyCapacity);
    m_keptLayout = m_settings.readWindowLayout();

    QFont displayFont = m_display->font();
    if (!m_fontName.isEmpty()) {
        displayFont.setFamily(m_fontName);
    }
    if (m_fontSize > 0) {
        displayFont.setPointSize(m_fontSize);
    }
    m_display->setFont(withHanFallbacks(displayFont));
    m_page = m_settings.readPageSettings();
    {
        const QSignalBlocker quiet(m_display); // the zoom read is no zoom to write back
        m_display->setZoom(m_page.zoom);
    }
    m_toneColoursAction->setChecked(m_page.toneColours);
    m_pickedOnlyAction->setChecked(m_page.pickedOnly);

    loadHistory();
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        addDictionaryAction(slot);
    }
    showDictionaryCounts();
    syncOptionMenu();
    setupReading(stored.selectionLookUp);
    setupCharacters(stored.characterPanel);
    m_selectionTimer->start();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The place, size and list width the user left, else the first-start layout, centred.
        if (m_keptLayout.geometry.isEmpty() || !restoreGeometry(m_keptLayout.geometry)) {
            if (const QScreen *screen = this->screen()) {
                const QRect area = screen->availableGeometry();
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        }
        if (m_keptLayout.listWidth > 0) {
            // The list keeps the width the user gave it, however the window's size then settles
            // (a window restored maximised gets its full size only later); the display takes
            // the rest.
            m_splitter->setStretchFactor(0, 0);
            const QList<int> sizes = m_splitter->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            m_splitter->setSizes({m_keptLayout.listWidth, std::max(total - m_keptLayout.listWidth, 0)});
        }
        m_searchBox->setFocus();
        if (s_backgroundIndexDelay >= 0) {
            QTimer::singleShot(s_backgroundIndexDelay, this, [this] {
                m_indexingStarted = true;
                startBackgroundIndexing();
            });
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        // A search or an import is under way: the window closes when it has ended.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    if (!m_closed) {
        closeDown();
    }
    event->accept();
}

void MainWindow::closeDown()
{
    // The close itself is never vetoed: a failing write is shown and the readers go all the same.
    m_indexer.Stop(); // a build under way stops; it goes on at the next start
    runGuarded(*m_ui, this, [this] { m_settings.writeFont(m_fontName, m_fontSize); });
    runGuarded(*m_ui, this, [this] { m_settings.writeWindowLayout({saveGeometry(), m_splitter->sizes().value(0)}); });
    m_shelf.ReleaseReaders();
    for (QAction *&action : m_dictionaryActions) {
        delete action;
        action = nullptr;
    }
    m_closed = true;
}

void MainWindow::closeIfRequested()
{
    if (m_closeRequested && !isBusy()) {
        m_closeRequested = false;
        close();
    }
}

bool MainWindow::isBusy() const
{
    return m_searchRunning || m_importRunning || m_shelf.Busy();
}

void MainWindow::setImportRunning(bool running)
{
    m_importRunning = running;
    if (running) {
        m_indexer.Stop(); // the files change: what it built would be stale
    } else {
        startBackgroundIndexing();
        closeIfRequested();
    }
}

void MainWindow::showMessage(std::string_view utf8)
{
    m_ui->showMessage(this, utf8ToQt(utf8));
}

void MainWindow::showMessage(const QString &text)
{
    m_ui->showMessage(this, text);
}

// ---- History -------------------------------------------------------------------------------------

void MainWindow::loadHistory()
{
    if (m_history.Load(programFolder()) == HistoryList::LoadResult::Failed) {
        // The program starts with an empty history instead of ending.
        showMessage(utf8ToQt(msg::kHistoryFileFailed) + pathForScreen(programFolder() + std::string(kHistoryFile)));
    }
    showHistory();
}

void MainWindow::showHistory()
{
    const QString text = m_searchBox->currentText();
    QStringList items;
    items.reserve(static_cast<qsizetype>(m_history.Items().size()));
    for (const std::string &item : m_history.Items()) {
        items << toQt(item);
    }
    m_searchBox->clear();
    m_searchBox->addItems(items);
    m_searchBox->setCurrentIndex(-1);
    m_searchBox->setEditText(text);
}

void MainWindow::addToHistory(const std::string &query)
{
    if (m_history.Add(query)) {
        showHistory();
        m_history.Save(programFolder()); // a history that cannot be written is kept in memory
    }
}

void MainWindow::setSearchText(const std::string &stored)
{
    m_searchBox->setEditText(toQt(stored));
}

void MainWindow::insertIntoSearchBox(const QString &text)
{
    m_searchBox->lineEdit()->insert(text);
    if (m_liveSearch) {
        searchBoxEdited();
    } else {
        runGuarded(*m_ui, this, [this] { requestSearch(); });
    }
}

void MainWindow::searchFor(const QString &text)
{
    m_searchBox->setEditText(text);
    runGuarded(*m_ui, this, [this] { requestSearch(); });
}

// ---- Search and result list --------------------------------------------------------------------

SearchRequest MainWindow::searchRequest(const std::string &query) const
{
    SearchRequest request;
    request.Query = query;
    request.Mode = m_searchMode.value_or(SearchMode::Normal); // without a mode the shelf is not asked
    request.Fold = m_fold;
    // One box for what is typed: a Latin query that finds no headword is tried as pinyin and in
    // the explanations, unless live searching (and with it all that is new) is off.
    request.Auto = m_liveSearch;
    return request;
}

void MainWindow::requestSearch()
{
    if (m_liveRunning) {
        m_searchAfterLive = true; // the live search stops at its next dictionary; this one follows
        return;
    }
    search();
}

void MainWindow::search()
{
    if (isBusy()) {
        return; // one search at a time; none while a dictionary is being written
    }
    m_liveTimer->stop(); // this search answers the text as it is
    if (m_searchBox->currentText().isEmpty()) {
        showMessage(msg::kEmptyQuery);
        return;
    }
    // The query is read once: text typed while the search yields reaches the next search.
    const std::string query = FoldCase(toStored(m_searchBox->currentText()));
    setSearchText(query);
    {
        FlagScope running(m_searchRunning);
        ResultUpdate update(*m_resultModel);
        m_resultModel->clear();
        m_liveListQuery.clear();
        const SearchRequest request = searchRequest(query);
        const BeforeDictionary beforeEach = [this](int32_t slot) {
            if (m_closeRequested) {
                return false; // the window is closing: the search ends here, quietly
            }
            setPanelText(StatusPanel::SearchProgress, utf8ToQt(msg::kSearching) + toQt(m_shelf.Name(slot)));
            QCoreApplication::processEvents(); // once per dictionary, so the status text is painted
            return true;
        };
        const SearchOutcome outcome =
            m_searchMode ? m_shelf.Search(request, beforeEach) : searchMatchingNothing(m_shelf, beforeEach);
        if (m_closeRequested) {
            // Closing: no message, no history.
            showOutcome(outcome, query, request.Fold, false);
        } else {
            if (const std::string message = outcome.Message(); !message.empty()) {
                showMessage(message);
            }
            if (outcome.status == SearchOutcome::Status::NoDictionary) {
                showHits(outcome.Hits); // the list emptied; its caption and status panel 4 stay
                return;
            }
            showOutcome(outcome, query, request.Fold, false);
            if (!outcome.Searched()) {
                return;
            }
        }
    }
    if (m_closeRequested) {
        closeIfRequested();
        return;
    }
    addToHistory(query);
}

void MainWindow::searchBoxEdited()
{
    if (m_liveSearch) {
        m_liveTimer->start(); // again from the last key
    }
}

void MainWindow::searchLive()
{
    if (!m_liveSearch || m_closeRequested || m_closed) {
        return;
    }
    if (isBusy()) {
        if (!m_liveRunning) {
            m_liveTimer->start(); // after the search or the import under way
        }
        return; // a live search under way notices the new text at its next dictionary
    }
    const QString text = m_searchBox->currentText();
    if (text.isEmpty()) {
        clearLiveList();
        return;
    }
    const std::string query = FoldCase(toStored(text));
    const std::optional<SearchMode> mode = m_searchMode;
    const SearchRequest request = searchRequest(query);
    // Another key, another mode, Enter or a close while it runs: this search is dropped at the
    // next dictionary (its list would be stale) and the newer wish is served after it.
    const auto overtaken = [this, &text, mode] {
        return m_closeRequested || m_searchAfterLive || m_searchMode != mode || m_searchBox->currentText() != text;
    };
    SearchOutcome outcome;
    {
        FlagScope running(m_searchRunning);
        FlagScope live(m_liveRunning);
        const BeforeDictionary beforeEach = [this, &overtaken](int32_t slot) {
            if (overtaken()) {
                return false;
            }
            setPanelText(StatusPanel::SearchProgress, utf8ToQt(msg::kSearching) + toQt(m_shelf.Name(slot)));
            QCoreApplication::processEvents();
            return !overtaken();
        };
        outcome = mode ? m_shelf.Search(request, beforeEach) : searchMatchingNothing(m_shelf, beforeEach);
    }
    if (m_closeRequested) {
        closeIfRequested();
        return;
    }
    if (m_searchAfterLive) {
        m_searchAfterLive = false;
        search();
        return;
    }
    if (overtaken() || outcome.status == SearchOutcome::Status::Stopped) {
        m_liveTimer->start(0); // the text as it is now
        return;
    }
    {
        ResultUpdate update(*m_resultModel);
        showOutcome(outcome, query, request.Fold, true);
    }
    if (outcome.Searched() && !outcome.Hits.empty()) {
        m_liveListQuery = query; // goes to the history when the user opens one of its entries
    }
}

void MainWindow::clearLiveList()
{
    {
        ResultUpdate update(*m_resultModel);
        m_resultModel->clear();
    }
    m_liveListQuery.clear();
    m_resultModel->setFirstColumnCaption(utf8ToQt(msg::kEntriesColumn));
    setPanelText(StatusPanel::SearchProgress, QString());
    setPanelText(StatusPanel::Position, QString());
}

void MainWindow::showOutcome(const SearchOutcome &outcome, const std::string &query, bool fold, bool live)
{
    m_resultModel->clear();
    m_liveListQuery.clear();
    // The list keeps the shelf's order; a full-text list highlights this query in its entries.
    m_listQuery = query;
    m_listIsFullText = outcome.FoundAs == SearchMode::FullText;
    m_listFolded = fold;
    showHits(outcome.Hits);
    if (!outcome.Searched()) {
        // Refused: no count of an earlier search stays beside the empty list.
        m_resultModel->setFirstColumnCaption(utf8ToQt(msg::kEntriesColumn));
        setPanelText(StatusPanel::SearchProgress, live ? utf8ToQt(outcome.Message()) : QString());
        setPanelText(StatusPanel::Position, QString());
        return;
    }
    const QString count = QString::number(outcome.Hits.size());
    QString said;
    if (outcome.FoundAs != SearchMode::Normal && m_searchMode && outcome.FoundAs != *m_searchMode) {
        said = utf8ToQt(outcome.FoundAs == SearchMode::Pinyin ? msg::kFoundByPinyinPrefix
                                                              : msg::kFoundInExplanationsPrefix) +
               count + utf8ToQt(msg::kSearchDoneSuffix);
    } else if (outcome.Hits.empty() && live) {
        said = utf8ToQt(msg::kNotFound);                // no box while typing: the status bar says it
        setPanelText(StatusPanel::Position, QString()); // nor a place in the list that is gone
    } else {
        said = utf8ToQt(msg::kSearchDonePrefix) + count + utf8ToQt(msg::kSearchDoneSuffix);
    }
    setPanelText(StatusPanel::SearchProgress, said);
    showHitCount();
    if (m_autoShow && !outcome.Hits.empty()) {
        // Shown once the rows have reached the view (at the end of the update bracket).
        QTimer::singleShot(0, this, [this] { selectBestHit(); });
    }
}

void MainWindow::selectBestHit()
{
    if (m_resultModel->rowCount() == 0 || m_resultView->selectionModel()->hasSelection()) {
        return;
    }
    FlagScope selecting(m_selectingBest);
    m_resultView->selectionModel()->setCurrentIndex(m_resultModel->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_resultView->scrollToTop();
}

void MainWindow::showHits(const std::vector<Hit> &hits)
{
    std::array<std::optional<QString>, kMaxSlots> names; // each dictionary's name converted once
    for (const Hit &hit : hits) {
        std::optional<QString> &name = names[static_cast<size_t>(hit.Slot)];
        if (!name) {
            name = toQt(m_shelf.Name(hit.Slot));
        }
        m_resultModel->append(hit, m_shelf.Title(hit), *name);
    }
}

void MainWindow::showHitCount()
{
    m_resultModel->setFirstColumnCaption(utf8ToQt(msg::kEntriesColumn) + QStringLiteral("[") +
                                         QString::number(m_resultModel->totalRows()) + QStringLiteral("]"));
}

void MainWindow::browse(int32_t slot)
{
    if (isBusy() || !m_shelf.HasSlot(slot)) {
        return; // refused during a search or an import; no dictionary in that slot
    }
    // A dictionary that is not open is browsed as one without entries.
    const int32_t count = m_shelf.EntryCount(slot);
    int32_t first = 0;
    int32_t end = count;
    if (count > kMaxHits) {
        RangeChooser chooser(this);
        chooser.setEntryCount(count);
        if (m_ui->execDialog(chooser) != QDialog::Accepted) {
            return;
        }
        chooser.range(first, end);
    }
    if (first == -1 || end == -1) {
        return;
    }
    ResultUpdate update(*m_resultModel);
    m_resultModel->clear();
    m_liveListQuery.clear();
    m_listQuery.clear();
    m_listIsFullText = false;
    showHits(m_shelf.Browse(slot, first, end));
    showHitCount();
}

// ---- Entry display and status bar --------------------------------------------------------------

void MainWindow::rowSelectionChanged(int32_t row, bool selected)
{
    m_resultModel->setImageIndex(row, selected ? 1 : 0);
    const std::optional<Hit> hit = selected ? m_resultModel->hit(row) : std::nullopt;
    if (!hit) {
        return;
    }
    if (!m_selectingBest && !m_liveListQuery.empty()) {
        // The user opened an entry of a live list: its query goes to the history, once.
        addToHistory(std::exchange(m_liveListQuery, std::string()));
    }
    std::optional<DictionaryShelf::Entry> entry = m_shelf.ReadEntry(*hit);
    if (!entry) {
        return; // the dictionary is being written or was cut short: the entry on show stays
    }
    m_entryTitle = std::move(entry->Title);
    m_entryContent = std::move(entry->Content);
    m_entryHit = hit;
    showEntry();
    setPanelText(StatusPanel::Position,
                 QString::number(row + 1) + QStringLiteral("/") + QString::number(m_resultModel->totalRows()));
}

void MainWindow::showEntry()
{
    // The stored text is "【" title "】" CR LF content CR LF; printing and saving take its lines.
    const QString text = QStringLiteral("【") + toQt(m_entryTitle) + QStringLiteral("】\n") +
                         withScreenLineEnds(toQt(m_entryContent)) + QStringLiteral("\n");
    m_plainText->setPlainText(text);

    m_pageResourceSlots.clear();
    const int32_t slot = m_entryHit ? m_entryHit->Slot : -1;
    std::string problem;
    std::optional<std::string> mdictHtml;
    if (m_entryHit && m_shelf.HasSlot(slot) && m_shelf.Slot(slot).IsMdict()) {
        mdictHtml = m_shelf.EntryHtml(*m_entryHit, problem);
        m_pageResourceSlots.push_back(slot);
    }
    const std::string sections = m_page.pickedOnly || !m_entryHit ? std::string() : otherSections(m_pageResourceSlots);
    m_display->setResourceSource([this](const QString &name) -> std::optional<QByteArray> {
        const QByteArray utf8 = name.toUtf8();
        for (const int32_t mdict : m_pageResourceSlots) {
            std::string missing;
            const MdictReader *reader = m_shelf.Mdict(mdict);
            if (reader == nullptr) {
                continue;
            }
            if (const auto bytes = reader->Resource(std::string_view(utf8.constData(), utf8.size()), missing)) {
                return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
            }
        }
        return std::nullopt;
    });

    const PageKind kind =
        m_entryHit && m_shelf.HasSlot(slot) ? PageKindOf(m_shelf.Slot(slot).IndexValue) : PageKind::Plain;
    if (mdictHtml) {
        m_display->setHtml(utf8ToQt(SafeMdictHtml(*mdictHtml) + sections));
    } else if (kind == PageKind::Plain) {
        // A dictionary the rules do not know reads exactly as it always did.
        m_display->setPlainText(text);
        if (!sections.empty()) {
            QTextCursor end(m_display->document());
            end.movePosition(QTextCursor::End);
            end.insertHtml(utf8ToQt(sections));
        }
    } else {
        const PageStyle style{.ToneColours = m_page.toneColours};
        m_display->setHtml(utf8ToQt(EntryPageHtml(kind, m_entryTitle, m_entryContent, style) + sections));
    }
    QTextCursor cursor = m_display->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_display->setTextCursor(cursor);
    m_display->ensureCursorVisible();
    highlightMatches();
    setPanelText(StatusPanel::EntryLength, utf8ToQt(msg::kEntryLengthPrefix) +
                                               QString::number(EntryTextLength(m_entryTitle, m_entryContent)) +
                                               utf8ToQt(msg::kEntryLengthSuffix));
    showCharacterPanelFor(m_entryTitle);
}

std::string MainWindow::otherSections(std::vector<int32_t> &resourceSlots)
{
    constexpr int kMostPerDictionary = 4; // entries of one dictionary under its name
    const std::string query = FoldCase(m_entryTitle);
    std::string html;
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        if (slot == m_entryHit->Slot || !m_shelf.IsTicked(slot)) {
            continue;
        }
        std::vector<Hit> hits;
        if (DictionaryReader *reader = m_shelf.Reader(slot)) {
            for (int32_t e = reader->FindFirst(query, kModeExact); e >= 0 && hits.size() < kMostPerDictionary;
                 e = reader->FindNext()) {
                hits.push_back({slot, e});
            }
        }
        if (hits.empty()) {
            continue;
        }
        const bool mdict = m_shelf.Slot(slot).IsMdict();
        const PageKind kind = PageKindOf(m_shelf.Slot(slot).IndexValue);
        std::string entries;
        for (const Hit &hit : hits) {
            std::string problem;
            if (mdict) {
                if (const auto laidOut = m_shelf.EntryHtml(hit, problem)) {
                    entries += SafeMdictHtml(*laidOut);
                }
            } else if (const auto entry = m_shelf.ReadEntry(hit)) {
                entries += EntryPageHtml(kind, entry->Title, entry->Content, {.ToneColours = m_page.toneColours});
            }
        }
        if (entries.empty()) {
            continue;
        }
        if (mdict) {
            resourceSlots.push_back(slot);
        }
        html += PageSectionHtml(ToUtf8(m_shelf.Name(slot)), entries);
    }
    return html;
}

void MainWindow::followLink(const QUrl &link)
{
    const QByteArray href = link.toEncoded();
    const std::string_view address(href.constData(), static_cast<size_t>(href.size()));
    if (const auto sound = LinkedSound(address)) {
        playSound(*sound);
    } else if (const auto word = LinkedWord(address)) {
        showWord(utf8ToQt(*word)); // a word no dictionary holds: "没有找到" in the status bar
    }
}

void MainWindow::playSound(const std::string &name)
{
    for (const int32_t slot : m_pageResourceSlots) {
        std::string problem;
        const MdictReader *reader = m_shelf.Mdict(slot);
        const auto bytes = reader != nullptr ? reader->Resource(name, problem) : std::nullopt;
        if (bytes) {
            const QString refused =
                m_sound->play(utf8ToQt(name), QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
            if (!refused.isEmpty()) {
                setPanelText(StatusPanel::SearchProgress, refused);
            }
            return;
        }
    }
    setPanelText(StatusPanel::SearchProgress, utf8ToQt(msg::kMdictNoResource));
}

void MainWindow::toggleToneColours()
{
    m_page.toneColours = !m_page.toneColours;
    m_toneColoursAction->setChecked(m_page.toneColours);
    m_settings.writeToneColours(m_page.toneColours);
    if (m_entryHit) {
        showEntry();
    }
}

void MainWindow::togglePickedOnly()
{
    m_page.pickedOnly = !m_page.pickedOnly;
    m_pickedOnlyAction->setChecked(m_page.pickedOnly);
    m_settings.writePickedOnly(m_page.pickedOnly);
    if (m_entryHit) {
        showEntry();
    }
}

void MainWindow::highlightMatches()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_listIsFullText && !m_listQuery.empty()) {
        // The ranges are found on the page's text in UTF-8 (a plain page's is the entry's text with
        // its line ends as one LF each), then turned into the document's positions.
        const QString page = m_display->document()->toPlainText();
        const QByteArray utf8 = page.toUtf8();
        const std::string shown(utf8.constData(), static_cast<size_t>(utf8.size()));
        const std::vector<TextRange> ranges = Utf16Ranges(shown, FullTextHighlights(m_listQuery, shown, m_listFolded));
        QTextCharFormat format;
        format.setBackground(QColor(255, 230, 100));
        format.setForeground(Qt::black);
        const int length = m_display->document()->characterCount();
        for (const TextRange &range : ranges) {
            const int start = static_cast<int>(range.Start);
            const int end = std::min(static_cast<int>(range.End), length - 1);
            if (start >= end) {
                continue;
            }
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_display->document());
            mark.cursor.setPosition(start);
            mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
            mark.format = format;
            marks << mark;
        }
    }
    m_display->setExtraSelections(marks);
    if (!marks.isEmpty()) {
        // The first match is brought into view; the cursor stays unselected at its start.
        QTextCursor cursor = m_display->textCursor();
        cursor.setPosition(marks.constFirst().cursor.selectionStart());
        m_display->setTextCursor(cursor);
        m_display->ensureCursorVisible();
    }
}

void MainWindow::lookUpSelection()
{
    if (isBusy()) {
        return;
    }
    const QString selection = withStoredLineEnds(m_display->textCursor().selectedText());
    const size_t length = toStored(selection).size();
    if (length == 0) {
        showMessage(msg::kNoSelection);
        return;
    }
    if (length > static_cast<size_t>(kLookUpLimit)) {
        showMessage(msg::kSelectionTooLong);
        return;
    }
    m_searchBox->setEditText(selection);
    search();
}

void MainWindow::updateLookUpButton()
{
    m_lookUpButton->setEnabled(m_display->textCursor().hasSelection());
}

void MainWindow::setPanelText(StatusPanel panel, const QString &text)
{
    // A screen reader hears the figures themselves; the panel's role is its description.
    QLabel *label = m_statusPanels[static_cast<size_t>(panel)];
    label->setText(text);
    label->setAccessibleName(text.isEmpty() ? label->accessibleDescription() : text);
}

void MainWindow::addToFavourites()
{
    const QModelIndexList rows = m_resultView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    // A file that cannot be written is passed over.
    AppendFavourite(programFolder(), m_resultModel->storedCaption(rows.constFirst().row()));
}

} // namespace lexivo
