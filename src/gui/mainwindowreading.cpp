// SPDX-License-Identifier: MIT
// The main window's side of reading text word by word: it places the reading tools' menu items
// and button, stores the "取词" setting, and lists one word's hits with its first entry when the
// reading window or the pop-up asks. The reading window, "取词" and the tray icon themselves live
// in ReadingTools (readingtools.h), their look-ups over the shelf in readinglookup.h.
#include "gbqt.h"
#include "mainwindow.h"
#include "readinglookup.h"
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
    m_reading = new ReadingTools(*this, m_shelf, *this);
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

bool MainWindow::showWord(const QString &word)
{
    if (isBusy() || word.isEmpty()) {
        return false;
    }
    const SearchRequest request = wordRequest(*this, word, kMaxHits);
    SearchOutcome outcome;
    {
        ResultUpdate update(*m_resultModel);
        m_resultModel->clear();
        m_liveListQuery.clear();
        outcome = m_shelf.Search(request);
        showHits(outcome.Hits);
        showHitCount();
    }
    // The word stands in the search box, so that Enter searches it again in the chosen mode.
    setSearchText(request.Query);
    if (outcome.Hits.empty()) {
        // No box: a reader clicking through a text is told in the status bar.
        setPanelText(StatusPanel::SearchProgress, utf8ToQt(msg::kNotFound));
        return false;
    }
    setPanelText(StatusPanel::SearchProgress, utf8ToQt(msg::kSearchDonePrefix) + QString::number(outcome.Hits.size()) +
                                                  utf8ToQt(msg::kSearchDoneSuffix));
    m_resultView->selectionModel()->setCurrentIndex(m_resultModel->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_resultView->scrollToTop();
    return true;
}

void MainWindow::bringToFront()
{
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    activateWindow();
}

} // namespace lexivo
