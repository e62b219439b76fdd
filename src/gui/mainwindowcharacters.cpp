// SPDX-License-Identifier: MIT
// The main window's side of the character panel and of 发音: the panel docked beside the display,
// its "字的信息" option (menu item and close box, kept in the settings), the 发音 button with
// Ctrl+R, and Esc that stops the speech. The panel itself is CharacterPanel
// (characterpanel.h), the speech SpeechPlayer (speechplayer.h).
#include "characterpanel.h"
#include "entryview.h"
#include "gbqt.h"
#include "mainwindow.h"
#include "speechplayer.h"
#include "store/encoding.h"
#include "uiservices.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

namespace lexivo {

namespace {

constexpr int kCentralWidth = 734; // the first-start width of the window: the top bar's buttons all show

} // namespace

void MainWindow::setupCharacters(bool panelShown)
{
    const auto guarded = [this](void (MainWindow::*command)()) {
        return [this, command] { runGuarded(*m_ui, this, [this, command] { (this->*command)(); }); };
    };
    m_characterPanelShown = panelShown;
    m_characterPanel = new CharacterPanel(m_shelf, *this, this);
    addDockWidget(Qt::RightDockWidgetArea, m_characterPanel);
    m_characterPanel->hide(); // until a one-character entry or 字的信息 asks for it
    connect(m_characterPanel, &CharacterPanel::closedByUser, this,
            [this] { runGuarded(*m_ui, this, [this] { setCharacterPanelShown(false); }); });

    // The option after "自动显示".
    m_characterPanelAction = new QAction(QStringLiteral("字的信息(&Character Panel)"), this);
    m_characterPanelAction->setObjectName(QStringLiteral("Menu_CharacterPanel"));
    m_characterPanelAction->setCheckable(true);
    m_characterPanelAction->setChecked(m_characterPanelShown);
    const QList<QAction *> items = m_optionMenu->actions();
    const qsizetype at = items.indexOf(m_autoShowAction);
    m_optionMenu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, m_characterPanelAction);
    connect(m_characterPanelAction, &QAction::triggered, this,
            [this](bool on) { runGuarded(*m_ui, this, [this, on] { setCharacterPanelShown(on); }); });

    // 发音 after the last button of the row above the display: its words only, so that the row
    // still leaves a list dragged to 250 pixels its width in the first-start window.
    m_speakButton = new QPushButton(QStringLiteral("发音"), m_displayButtons);
    m_speakButton->setObjectName(QStringLiteral("SpeakButton"));
    m_speakButton->setAccessibleName(QStringLiteral("发音"));
    m_speakButton->setToolTip(QStringLiteral("读出词条或选中的文字 (Ctrl+R)；再按一下停止 (Esc)"));
    m_speakButton->setCheckable(true);
    m_speakButton->setGeometry(429, 4, 42, 21);
    m_displayButtons->setMinimumWidth(429 + 42 + 8);
    m_speakAction = new QAction(QStringLiteral("发音"), this);
    m_speakAction->setObjectName(QStringLiteral("SpeakAction"));
    m_speakAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_speakAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_speakAction);
    m_speech = new SpeechPlayer(this);
    m_speech->setObjectName(QStringLiteral("SpeechPlayer"));
    // Esc stops the speech; while nothing is spoken it is left to the others.
    auto *stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey->setObjectName(QStringLiteral("StopSpeechKey"));
    stopKey->setContext(Qt::WindowShortcut);
    stopKey->setEnabled(false);
    connect(m_speakButton, &QPushButton::clicked, this, guarded(&MainWindow::speak));
    connect(m_speakAction, &QAction::triggered, this, guarded(&MainWindow::speak));
    connect(stopKey, &QShortcut::activated, m_speech, &SpeechPlayer::stop);
    connect(m_speech, &SpeechPlayer::speakingChanged, this, [this, stopKey](bool speaking) {
        m_speakButton->setChecked(speaking);
        stopKey->setEnabled(speaking);
    });
}

void MainWindow::speak()
{
    if (m_speech->isSpeaking()) {
        m_speech->stop();
        return;
    }
    QString text = m_display->textCursor().selectedText();
    if (text.trimmed().isEmpty()) {
        text = toQt(m_entryTitle);
    }
    const QString problem = m_speech->speak(text);
    m_speakButton->setChecked(m_speech->isSpeaking());
    if (problem.isEmpty()) {
        return;
    }
    // Why it cannot speak is said once in a box, then only in the status bar.
    setPanelText(StatusPanel::SearchProgress, problem);
    if (!std::exchange(m_speechProblemTold, true)) {
        showMessage(problem);
    }
}

void MainWindow::showCharacterInfo(const QString &character)
{
    const std::u32string text = character.toStdU32String();
    if (text.empty()) {
        return;
    }
    if (!m_characterPanelShown) {
        setCharacterPanelShown(true);
    }
    m_characterPanel->showCharacter(text.front());
    revealCharacterPanel();
    m_characterPanel->raise();
}

void MainWindow::revealCharacterPanel()
{
    if (!m_characterPanel->isHidden()) {
        return;
    }
    // The panel takes its width from the window's right side: a window too narrow for both grows
    // (within its screen) rather than hide the top bar's buttons. It keeps that width after.
    const int wanted = kCentralWidth + m_characterPanel->sizeHint().width();
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && width() < wanted) {
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        const int grown = area.isValid() ? std::min(wanted, area.width()) : wanted;
        if (area.isValid() && x() + grown > area.right()) {
            move(std::max(area.left(), area.right() - grown), y());
        }
        resize(grown, height());
    }
    m_characterPanel->show();
}

void MainWindow::showCharacterPanelFor(const std::string &storedHeadword)
{
    if (!m_characterPanel) {
        return; // start-up: the panel comes after the first entries
    }
    const std::u32string text = DecodeUtf8(ToUtf8(storedHeadword));
    if (!m_characterPanelShown || text.size() != 1 || text.front() < 0x2E80) {
        m_characterPanel->hide(); // a word, a letter, or the option off
        return;
    }
    if (m_characterPanel->character() != text.front() || m_characterPanel->isHidden()) {
        m_characterPanel->showCharacter(text.front());
    }
    revealCharacterPanel();
}

void MainWindow::setCharacterPanelShown(bool on)
{
    m_characterPanelShown = on;
    m_characterPanelAction->setChecked(on);
    m_settings.writeCharacterPanel(on);
    if (on) {
        showCharacterPanelFor(m_entryTitle);
    } else {
        m_characterPanel->hide();
    }
}

} // namespace lexivo
