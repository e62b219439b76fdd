// SPDX-License-Identifier: MIT
// The main window's side of reading text word by word: splitting a text over the ticked
// dictionaries, listing one word's hits and showing its first entry, the headwords that begin a
// text, and short previews of a word's entries for the pop-up. The reading window, "取词" and the
// tray icon themselves live in ReadingTools (readingtools.h); this file only places their menu
// items and button.
#include "gbqt.h"
#include "language/wordsplit.h"
#include "mainwindow.h"
#include "readingtools.h"
#include "resultmodel.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "uiservices.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace lexivo {

void MainWindow::setupReading(bool selectionLookUp)
{
    m_reading = new ReadingTools(*this);
    // The button after the top bar's flat buttons, the two items after "总在前面".
    QToolButton *button = m_reading->readingButton(m_topBar);
    button->setGeometry(517, 8, 44, 20);
    const QList<QAction *> items = m_optionMenu->actions();
    QAction *before = items.size() > 1 ? items[1] : nullptr; // the separator after "总在前面"
    m_optionMenu->insertAction(before, m_reading->readingAction());
    m_optionMenu->insertAction(before, m_reading->selectionLookUpAction());
    m_optionMenu->setToolTipsVisible(true); // the tip of "取词" says when only copies count
    m_reading->setSelectionLookUp(selectionLookUp);
    connect(m_reading, &ReadingTools::selectionLookUpToggled, this,
            [this](bool on) { runGuarded(*m_ui, this, [this, on] { m_settings.writeSelectionLookUp(on); }); });
}

bool MainWindow::foldsForReading() const
{
    // Reading follows the "简繁通查" setting of the search.
    return m_fold;
}

DictionaryShelf::SplitOutcome MainWindow::splitText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return m_shelf.Split(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), {}, foldsForReading());
}

bool MainWindow::showWord(const QString &word)
{
    if (isBusy() || word.isEmpty()) {
        return false;
    }
    SearchRequest request;
    request.Query = UpperCaseQuery(toStored(word));
    request.Mode = SearchMode::Exact;
    request.Fold = foldsForReading();
    SearchOutcome outcome;
    {
        ResultUpdate update(*m_resultModel);
        m_resultModel->clear();
        outcome = m_shelf.Search(request);
        showHits(outcome.Hits);
        showHitCount();
    }
    // The word stands in the search box, so that Enter searches it again in the chosen mode.
    setSearchText(request.Query);
    if (outcome.Hits.empty()) {
        // No box: a reader clicking through a text is told in the status bar.
        setPanelText(4, utf8ToQt(msg::kNotFound));
        return false;
    }
    setPanelText(4, utf8ToQt(msg::kSearchDonePrefix) + QString::number(outcome.Hits.size()) +
                        utf8ToQt(msg::kSearchDoneSuffix));
    m_resultView->selectionModel()->setCurrentIndex(m_resultModel->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_resultView->scrollToTop();
    return true;
}

QStringList MainWindow::wordsStartingWith(const QString &text)
{
    QStringList words;
    if (isBusy()) {
        return words;
    }
    const QList<uint> characters = text.toUcs4();
    QString prefix;
    for (qsizetype i = 0; i < characters.size() && static_cast<size_t>(i) < kLongestWord; ++i) {
        const char32_t character = characters[i];
        if (!IsChineseCharacter(character)) {
            break; // words are looked for inside one run of Chinese characters
        }
        prefix += QString::fromUcs4(&character, 1);
        SearchRequest request;
        request.Query = UpperCaseQuery(toStored(prefix));
        request.Mode = SearchMode::Exact;
        request.Limit = 1;
        if (!m_shelf.Search(request).Hits.empty()) {
            words << prefix;
        }
    }
    return words;
}

std::vector<MainWindow::EntryPreview> MainWindow::previewWord(const QString &word, int maxEntries, int maxLines)
{
    std::vector<EntryPreview> previews;
    if (isBusy() || word.isEmpty()) {
        return previews;
    }
    SearchRequest request;
    request.Query = UpperCaseQuery(toStored(word));
    request.Mode = SearchMode::Exact;
    request.Limit = maxEntries;
    for (const Hit &hit : m_shelf.Search(request).Hits) {
        std::optional<DictionaryShelf::Entry> entry = m_shelf.ReadEntry(hit);
        if (!entry) {
            continue;
        }
        const QStringList lines = withScreenLineEnds(toQt(entry->Content)).split(u'\n', Qt::SkipEmptyParts);
        previews.push_back({toQt(m_shelf.Name(hit.Slot)), toQt(entry->Title), lines.mid(0, maxLines).join(u'\n')});
    }
    return previews;
}

} // namespace lexivo
