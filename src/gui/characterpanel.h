// SPDX-License-Identifier: MIT
// 字的信息: the character panel beside the entry display. For one character it draws the stroke
// order stroke by stroke (outlines.dat), and tells the radical with its meaning, the strokes, the
// parts and the frequency rank (characters.tbl, charfreq.txt: GatherCharacterFacts), and lists
// the words of the ticked dictionaries that begin with it; a click on one looks it up. The
// tables are read when the panel first shows a character: the index of outlines.dat at once, so
// that the first stroke is drawn without waiting, and characters.tbl (4.6 MB of text) on a
// thread of its own, its facts filled in when it is read. A table that is missing or damaged
// leaves its facts out and says so at the foot of the panel.
#pragma once

#include "characters/characterfacts.h"
#include "characters/strokeoutlines.h"

#include <QDockWidget>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QString>
#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace lexivo {

class CharacterTable;
class DictionaryShelf;
class WindowServices;

/// The stroke order: the character's strokes in light grey, those written in black, the one being
/// written filled along its median as a brush would.
class StrokeOrderView : public QWidget
{
    Q_OBJECT

public:
    explicit StrokeOrderView(QWidget *parent = nullptr);

    /// The strokes to draw (none: "没有笔顺数据"); the animation starts from the first.
    void setStrokes(const std::vector<StrokeOutline> &strokes);
    /// Starts the animation again from the first stroke.
    void replay();
    /// How far the writing is: 1.5 is the first stroke written and half of the second.
    double progress() const { return m_progress; }
    void setProgress(double strokes);
    size_t strokeCount() const { return m_outlines.size(); }
    bool isAnimating() const;

    QSize sizeHint() const override { return {200, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advance();

    struct Stroke
    {
        QPainterPath Outline;
        QPolygonF Median;
        double Length = 0;
    };
    std::vector<Stroke> m_outlines;
    double m_progress = 0;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
};

class CharacterPanel : public QDockWidget
{
    Q_OBJECT

public:
    CharacterPanel(DictionaryShelf &shelf, WindowServices &main, QWidget *parent = nullptr);
    ~CharacterPanel() override;
    CharacterPanel(const CharacterPanel &) = delete;
    CharacterPanel &operator=(const CharacterPanel &) = delete;

    /// Fills the panel for the character and starts its stroke order.
    void showCharacter(char32_t character);
    char32_t character() const { return m_facts.Character; }
    const CharacterFacts &facts() const { return m_facts; }
    /// The character table is read (or found missing or damaged): the facts are complete.
    bool hasTable() const { return m_tableState == TableState::Read; }
    StrokeOrderView *strokeOrder() const { return m_strokes; }

signals:
    /// The user closed the panel with its close box.
    void closedByUser();
    /// The facts of the character on show are complete (the character table was read).
    void factsShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class TableState
    {
        NotRead,
        Reading,
        Read
    };
    void openOutlines();
    void startReadingTable();
    void tableRead();
    /// The facts of the character on show gathered and shown.
    void showFacts();
    void listWords();

    DictionaryShelf &m_shelf;
    WindowServices &m_main;
    bool m_outlinesOpened = false;
    std::unique_ptr<OutlineData> m_outlines;
    QString m_outlineProblem;
    TableState m_tableState = TableState::NotRead;
    std::thread m_tableReader;
    std::unique_ptr<CharacterTable> m_readTable; // set by the reader before it reports
    QString m_readProblem;                       // likewise
    std::unique_ptr<CharacterTable> m_table;
    QString m_tableProblem;
    CharacterFacts m_facts;

    StrokeOrderView *m_strokes = nullptr;
    QPushButton *m_replayButton = nullptr;
    QLabel *m_characterLabel = nullptr;
    QLabel *m_radicalLabel = nullptr;
    QLabel *m_strokeCountLabel = nullptr;
    QLabel *m_partsLabel = nullptr;
    QLabel *m_frequencyLabel = nullptr;
    QLabel *m_orderLabel = nullptr;
    QLabel *m_problemLabel = nullptr;
    QListWidget *m_words = nullptr;
};

} // namespace lexivo
