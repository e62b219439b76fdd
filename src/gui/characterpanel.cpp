// SPDX-License-Identifier: MIT
#include "characterpanel.h"

#include "characters/charactertable.h"
#include "gbqt.h"
#include "search/frequency.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "windowservices.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace lexivo {

namespace {

// The timer fires about every 16 ms (about 62 ticks a second). `advance` reads `m_clock` instead
// of counting ticks, so a late or missed tick does not slow the writing down.
constexpr int kFrameInterval = 16;      // ms between the animation's frames
constexpr double kStrokeSeconds = 0.55; // to write one stroke
// One stroke and its pause take 0.7 s together. A character of 10 strokes is therefore fully
// written once 9 × 0.7 + 0.55 = 6.85 s have passed.
constexpr double kPauseSeconds = 0.15;  // between two strokes
// The brush is drawn as a pen of this width, in the outline box's own units. It is clipped to the
// stroke's outline, so the width only has to cover the stroke; it never spills outside it.
constexpr double kBrushWidth = 180;     // in the outlines' box: wider than any stroke
// This is passed as the search's `Limit`. Titles that repeat, or that equal the character itself,
// are dropped afterwards, so the list can hold fewer words than this.
constexpr int64_t kMostWords = 200;     // words listed that begin with the character

QPointF pointOf(const InkPoint &p)
{
    return {p.X, p.Y};
}

// Each command reads as many points as its kind uses: Move and Line read one, Quad reads two
// (control point, end), Cubic reads three (two control points, end). Close ends the current
// subpath.
QPainterPath pathOf(const std::vector<OutlineCommand> &commands)
{
    QPainterPath path;
    for (const OutlineCommand &c : commands) {
        switch (c.Type) {
        case OutlineCommand::Kind::Move:
            path.moveTo(pointOf(c.Points[0]));
            break;
        case OutlineCommand::Kind::Line:
            path.lineTo(pointOf(c.Points[0]));
            break;
        case OutlineCommand::Kind::Quad:
            path.quadTo(pointOf(c.Points[0]), pointOf(c.Points[1]));
            break;
        case OutlineCommand::Kind::Cubic:
            path.cubicTo(pointOf(c.Points[0]), pointOf(c.Points[1]), pointOf(c.Points[2]));
            break;
        case OutlineCommand::Kind::Close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

/// The median from its start to the given share of its length.
QPainterPath medianPart(const QPolygonF &median, double length, double share)
{
    // The path walks the median segment by segment, spending the budget `left`. For example,
    // segments of 30 and 50 with share 0.5 give left = 40: the first segment is taken whole
    // (leaving 10), and the second is cut at pointAt(10 / 50 = 0.2).
    QPainterPath path;
    // An empty median gives an empty path, so the brush paints nothing for this stroke.
    if (median.isEmpty()) {
        return path;
    }
    path.moveTo(median.front());
    // Clamping the share means a share above 1 draws the whole median and a negative share draws
    // none of it.
    double left = length * std::clamp(share, 0.0, 1.0);
    // The loop ends as soon as the budget is spent, so no points beyond the cut are added.
    for (qsizetype i = 1; i < median.size() && left > 0; ++i) {
        const QLineF segment(median[i - 1], median[i]);
        if (segment.length() <= left) {
            path.lineTo(median[i]);
            left -= segment.length();
        } else {
            path.lineTo(segment.pointAt(left / segment.length()));
            left = 0;
        }
    }
    // A single element means only the moveTo was added: the share was 0 or the median has one
    // point. A lone moveTo strokes nothing, so a tiny line lets the round cap paint a dot.
    if (path.elementCount() == 1) {
        path.lineTo(median.front() + QPointF(0.01, 0)); // a dot: the brush touches down
    }
    return path;
}

// A character outside the Basic Multilingual Plane becomes a surrogate pair, so the string can be
// two UTF-16 units long.
QString characterText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// The label uses plain-text format, so text from the tables is never read as rich-text markup. It
// is selectable so that facts can be copied.
QLabel *makeFact(QWidget *parent, const char *name, const QString &accessible)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessible);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Stroke order -------------------------------------------------------------------------------

StrokeOrderView::StrokeOrderView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StrokeOrder"));
    setAccessibleName(QStringLiteral("笔顺"));
    setMinimumSize(120, 120);
    // The view keeps a fixed height; the panel gives it a fixed size of 180 in any case.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The timer is parented to the view, so it is deleted with the view.
    m_timer = new QTimer(this);
    m_timer->setInterval(kFrameInterval);
    connect(m_timer, &QTimer::timeout, this, &StrokeOrderView::advance);
}

// Each outline is converted once into a painter path and a median polygon. The median's length is
// summed here so that `paintEvent` does not repeat the sum every frame. The animation then
// restarts from the first stroke.
void StrokeOrderView::setStrokes(const std::vector<StrokeOutline> &strokes)
{
    m_outlines.clear();
    m_outlines.reserve(strokes.size());
    for (const StrokeOutline &stroke : strokes) {
        Stroke s;
        s.Outline = pathOf(stroke.Path);
        for (const InkPoint &p : stroke.Median) {
            s.Median << pointOf(p);
        }
        // A median with fewer than two points keeps a length of 0.
        for (qsizetype i = 1; i < s.Median.size(); ++i) {
            s.Length += QLineF(s.Median[i - 1], s.Median[i]).length();
        }
        m_outlines.push_back(std::move(s));
    }
    replay();
}

// The timer runs only when there are strokes. `update` is called in both cases, so an empty
// character repaints with the placeholder text.
void StrokeOrderView::replay()
{
    m_progress = 0;
    m_clock.start();
    if (m_outlines.empty()) {
        m_timer->stop();
    } else {
        m_timer->start();
    }
    update();
}

bool StrokeOrderView::isAnimating() const
{
    return m_timer->isActive();
}

void StrokeOrderView::setProgress(double strokes)
{
    // Progress is clamped to [0, stroke count]; with no strokes it is always 0.
    m_progress = std::clamp(strokes, 0.0, static_cast<double>(m_outlines.size()));
    update();
}

// Example: at 1.0 s, whole = floor(1.0 / 0.7) = 1 and within = 0.3 / 0.55 ≈ 0.545, giving a
// progress of 1.545. At 0.6 s, within is capped at 1, so during each pause the progress rests on a
// whole number and the stroke shows as written.
void StrokeOrderView::advance()
{
    // A stroke is written in kStrokeSeconds, then the brush rests for kPauseSeconds.
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    const double perStroke = kStrokeSeconds + kPauseSeconds;
    const double whole = std::floor(seconds / perStroke);
    const double within = std::min((seconds - whole * perStroke) / kStrokeSeconds, 1.0);
    setProgress(whole + within);
    // Because `setProgress` clamps to the stroke count, reaching the last stroke makes this test
    // hold exactly, and the timer stops.
    if (m_progress >= static_cast<double>(m_outlines.size())) {
        m_timer->stop();
    }
}

void StrokeOrderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid is the largest square that fits, less 2 px so the 1 px frame stays inside the
    // widget, centred in the view.
    const double side = std::min(width(), height()) - 2.0;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter.fillRect(box, palette().base());
    // The writing grid: a frame, its middle lines and diagonals, dashed.
    painter.setPen(QPen(QColor(220, 160, 160), 1));
    painter.drawRect(box);
    painter.setPen(QPen(QColor(230, 190, 190), 1, Qt::DashLine));
    painter.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
    painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
    if (m_outlines.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("没有笔顺数据"));
        return;
    }
    painter.translate(box.topLeft());
    // From here on the outline coordinates, which lie in a `kOutlineBox`-sized square, map onto
    // the drawn box.
    painter.scale(side / kOutlineBox, side / kOutlineBox);
    painter.setPen(Qt::NoPen);
    // Truncation gives the number of strokes already written, e.g. 1 for a progress of 1.545.
    const size_t done = static_cast<size_t>(m_progress);
    for (size_t i = 0; i < m_outlines.size(); ++i) {
        // Written strokes are filled black and all others light grey. This includes the stroke in
        // progress, whose red brush is then painted over its grey.
        painter.fillPath(m_outlines[i].Outline, i < done ? QColor(20, 20, 20) : QColor(215, 215, 215));
    }
    // A stroke is in progress only when the progress has a fractional part. At a whole number,
    // such as during a pause, no red is painted.
    if (done < m_outlines.size() && m_progress > static_cast<double>(done)) {
        // The stroke being written: the outline filled where a wide brush along the median has been.
        const Stroke &stroke = m_outlines[done];
        painter.save();
        // The wide brush is clipped to the current stroke's outline, so it shows the stroke's
        // shape rather than the pen's.
        painter.setClipPath(stroke.Outline);
        // The fractional part of the progress is the share of the median the brush has covered.
        painter.strokePath(medianPart(stroke.Median, stroke.Length, m_progress - static_cast<double>(done)),
                           QPen(QColor(200, 30, 30), kBrushWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.restore();
    }
}

// ---- The panel ----------------------------------------------------------------------------------

CharacterPanel::CharacterPanel(DictionaryShelf &shelf, WindowServices &main, QWidget *parent)
    : QDockWidget(QStringLiteral("字的信息"), parent), m_shelf(shelf), m_main(main)
{
    setObjectName(QStringLiteral("CharacterPanel"));
    setAccessibleName(QStringLiteral("字的信息"));
    // The panel can be closed and moved but not floated.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *top = new QHBoxLayout;
    m_strokes = new StrokeOrderView(body);
    m_strokes->setFixedSize(180, 180);
    top->addWidget(m_strokes);
    auto *side = new QVBoxLayout;
    m_characterLabel = makeFact(body, "CharacterLabel", QStringLiteral("字"));
    QFont big = m_characterLabel->font();
    big.setPixelSize(48);
    m_characterLabel->setFont(big);
    m_characterLabel->setAlignment(Qt::AlignCenter);
    side->addWidget(m_characterLabel);
    m_replayButton = new QPushButton(QStringLiteral("重播"), body);
    m_replayButton->setObjectName(QStringLiteral("ReplayButton"));
    m_replayButton->setAccessibleName(QStringLiteral("重播笔顺"));
    m_replayButton->setToolTip(QStringLiteral("重新演示笔顺"));
    side->addWidget(m_replayButton);
    side->addStretch(1);
    top->addLayout(side);
    layout->addLayout(top);

    auto *form = new QFormLayout;
    m_radicalLabel = makeFact(body, "RadicalLabel", QStringLiteral("部首"));
    m_strokeCountLabel = makeFact(body, "StrokesLabel", QStringLiteral("笔画"));
    m_partsLabel = makeFact(body, "PartsLabel", QStringLiteral("部件"));
    m_frequencyLabel = makeFact(body, "FrequencyLabel", QStringLiteral("字频"));
    m_orderLabel = makeFact(body, "OrderLabel", QStringLiteral("笔顺"));
    form->addRow(QStringLiteral("部首："), m_radicalLabel);
    form->addRow(QStringLiteral("笔画："), m_strokeCountLabel);
    form->addRow(QStringLiteral("部件："), m_partsLabel);
    form->addRow(QStringLiteral("字频："), m_frequencyLabel);
    form->addRow(QStringLiteral("笔顺："), m_orderLabel);
    layout->addLayout(form);

    auto *wordsCaption = new QLabel(QStringLiteral("以此字开头的词："), body);
    layout->addWidget(wordsCaption);
    m_words = new QListWidget(body);
    m_words->setObjectName(QStringLiteral("CharacterWords"));
    m_words->setAccessibleName(QStringLiteral("以此字开头的词"));
    wordsCaption->setBuddy(m_words);
    // The stretch factor 1 gives the word list all extra height.
    layout->addWidget(m_words, 1);
    m_problemLabel = makeFact(body, "CharacterTablesProblem", QStringLiteral("字表"));
    // The problem label stays hidden until `showFacts` finds a problem to report.
    m_problemLabel->hide();
    layout->addWidget(m_problemLabel);
    setWidget(body);

    connect(m_replayButton, &QPushButton::clicked, m_strokes, &StrokeOrderView::replay);
    // A click (or Enter) on a word looks it up as a clicked word of a text is.
    connect(m_words, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { m_main.showWord(item->text()); });
    // Both a click and an activation open the word, through the main window's `showWord`.
    connect(m_words, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { m_main.showWord(item->text()); });
}

CharacterPanel::~CharacterPanel()
{
    // A `std::thread` destroyed while still joinable calls `std::terminate`. The reader also
    // writes into this object, so the destructor waits for it to finish.
    if (m_tableReader.joinable()) {
        m_tableReader.join();
    }
}

void CharacterPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted()) {
        emit closedByUser();
    }
}

void CharacterPanel::openOutlines()
{
    // `exchange` returns the old flag, so opening is tried once only. A failure is not retried,
    // and its message stays for every later character.
    if (std::exchange(m_outlinesOpened, true)) {
        return;
    }
    OutlineData::Status status;
    m_outlines = OutlineData::Open(m_shelf.ProgramFolder() + std::string(kOutlineDataName), status);
    // On failure the pointer is null, and the status tells a missing file from a damaged one,
    // which chooses the message.
    if (!m_outlines) {
        m_outlineProblem =
            utf8ToQt(status == OutlineData::Status::Missing ? msg::CharacterFactsMissing(kOutlineDataName)
                                                            : msg::CharacterFactsDamaged(kOutlineDataName));
    }
}

void CharacterPanel::startReadingTable()
{
    // Only the first call starts the reader; later calls find the state Reading or Read and
    // return.
    if (m_tableState != TableState::NotRead) {
        return;
    }
    m_tableState = TableState::Reading;
    // The path is built on the GUI thread and captured by value. The thread writes only
    // `m_readTable` and `m_readProblem`, which the GUI thread touches only in `tableRead`, after
    // the thread has posted its call.
    m_tableReader = std::thread([this, path = m_shelf.ProgramFolder() + std::string(kCharacterTableName)] {
        CharacterTable::Status status;
        m_readTable = CharacterTable::Load(path, status);
        if (!m_readTable) {
            m_readProblem =
                utf8ToQt(status == CharacterTable::Status::Missing ? msg::CharacterFactsMissing(kCharacterTableName)
                                                                   : msg::CharacterFactsDamaged(kCharacterTableName));
        }
        // The queued call runs `tableRead` on the panel's own thread, through its event loop.
        QMetaObject::invokeMethod(this, &CharacterPanel::tableRead, Qt::QueuedConnection);
    });
}

void CharacterPanel::tableRead()
{
    // The thread has already posted this call as its last step, so the join returns at once. The
    // join also leaves `m_tableReader` unjoinable, so the destructor skips it.
    m_tableReader.join();
    m_table = std::move(m_readTable);
    m_tableProblem = m_readProblem;
    // The state becomes Read even when loading failed. In that case `m_table` stays null and the
    // problem text explains why.
    m_tableState = TableState::Read;
    // A Character of 0 means no character has been shown yet, so there is nothing to refill.
    if (m_facts.Character != 0) {
        showFacts();
    }
}

void CharacterPanel::showCharacter(char32_t character)
{
    // The outlines must be open before `setStrokes` below can use them. The table is only started
    // here; while it loads, `showFacts` works with a null table and runs again from `tableRead`.
    openOutlines();
    startReadingTable();
    m_facts.Character = character;
    const QString text = characterText(character);
    setWindowTitle(QStringLiteral("字的信息：") + text);
    m_characterLabel->setText(text);
    m_characterLabel->setAccessibleName(QStringLiteral("字：") + text);
    // Without outline data the view gets no strokes: it shows the placeholder, and the replay
    // button is disabled.
    m_strokes->setStrokes(m_outlines ? m_outlines->StrokesOf(character) : std::vector<StrokeOutline>{});
    m_replayButton->setEnabled(m_strokes->strokeCount() > 0);
    showFacts();
    listWords();
}

void CharacterPanel::showFacts()
{
    const WordTable &frequencies = m_shelf.Characters(); // shared with the frequency order of hits
    // `m_facts` is replaced whole, keeping only the character passed in. The table may be null
    // while it loads or after a failure, and the frequency rank comes from the shelf's character
    // list.
    m_facts = GatherCharacterFacts(
        m_facts.Character, m_table.get(), [&](char32_t c) { return CharacterFrequencyRank(frequencies, c); },
        m_outlines.get());
    // A radical number of 0 means there is no radical to show. Otherwise, for radical 9 without a
    // meaning, the text is its form followed by "（第9部）".
    if (m_facts.RadicalNumber != 0) {
        QString radical = characterText(m_facts.RadicalForm) + QStringLiteral("（第") +
                          QString::number(m_facts.RadicalNumber) + QStringLiteral("部");
        if (!m_facts.RadicalMeaning.empty()) {
            radical += QStringLiteral("，") + QString::fromStdString(m_facts.RadicalMeaning);
        }
        m_radicalLabel->setText(radical + QStringLiteral("）"));
    } else {
        m_radicalLabel->setText(QString());
    }
    // A stroke count of 0 leaves the label blank.
    m_strokeCountLabel->setText(m_facts.Strokes > 0 ? QString::number(m_facts.Strokes) : QString());
    m_partsLabel->setText(QString::fromStdU32String(m_facts.Parts));
    m_frequencyLabel->setText(
        m_facts.Rank ? QStringLiteral("第") + QString::number(*m_facts.Rank) + QStringLiteral("位") : QString());
    m_orderLabel->setText(m_facts.Order ? QString::number(*m_facts.Order) + QStringLiteral("画")
                                        : QStringLiteral("没有笔顺数据"));
    QStringList problems;
    // The outline problem and the table problem each get a line of their own, and the label shows
    // only when at least one exists.
    for (const QString &problem : {m_outlineProblem, m_tableProblem}) {
        if (!problem.isEmpty()) {
            problems << problem;
        }
    }
    m_problemLabel->setText(problems.join(QLatin1Char('\n')));
    m_problemLabel->setVisible(!problems.isEmpty());
    // `factsShown` is emitted only once the table has been read. The early call made while the
    // table is still loading emits nothing.
    if (m_tableState == TableState::Read) {
        emit factsShown();
    }
}

void CharacterPanel::listWords()
{
    // The list is cleared first, so a busy main window leaves it empty rather than showing the
    // previous character's words.
    m_words->clear();
    if (m_main.isBusy()) {
        return; // an import or a search holds the dictionaries: no list this time
    }
    SearchRequest request;
    // The query is the case-folded stored form of the character. Folding of characters follows the
    // main window's setting.
    const std::string stored = toStored(characterText(m_facts.Character));
    request.Query = FoldCase(stored);
    request.Mode = SearchMode::Normal;
    request.Limit = kMostWords;
    request.Fold = m_main.foldsCharacters();
    const SearchOutcome outcome = m_shelf.Search(request);
    // The set is seeded with the character itself, so it is never listed as its own word. The set
    // also drops titles that several dictionaries share, keeping the first in hit order.
    std::set<std::string> listed{stored};
    for (const Hit &hit : outcome.Hits) {
        std::string title = m_shelf.Title(hit);
        if (listed.insert(title).second) {
            m_words->addItem(toQt(title));
        }
    }
}

} // namespace lexivo
