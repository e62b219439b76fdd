// SPDX-License-Identifier: MIT
#include "characterfinder.h"

#include "appsetup.h"
#include "characters/zinniamodels.h"
#include "gbqt.h"
#include "handwritingpad.h"
#include "readinglookup.h"
#include "search/shelf.h"
#include "windowaccessibility.h"
#include "windowservices.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace lexivo {

namespace {

constexpr int kCharacterRole = Qt::UserRole;   // a character's code point, a radical's number
// addPart, characterChosen, fitHeadings, listedCharacters and the Enter handling read this role to
// tell heading rows from characters. A character item never sets it, so toBool gives false for it.
constexpr int kHeadingRole = Qt::UserRole + 1; // true on a heading ("4画")
constexpr int kCandidateColumns = 10;
// Each character item's square size hint, and also the least width fitHeadings gives a heading.
constexpr int kCellSide = 34; // a character's cell in the lists

// Built from one UCS-4 code point, so a character beyond the Basic Multilingual Plane becomes two
// UTF-16 units in the string.
QString characterText(char32_t character)
{
    return QString::fromUcs4(&character, 1);
}

// Works on a copy that first gets the fall-back families and then the pixel size; base is left as
// it was.
QFont characterFont(const QFont &base, int pixels)
{
    QFont font = withHanFallbacks(base);
    font.setPixelSize(pixels);
    return font;
}

// Items run left to right and wrap onto new rows, and Adjust lays them out again when the list is
// resized. Batched layout spreads the layout of a list of thousands of characters over several
// passes. Single selection without editing means a click or Enter acts on one item.
QListWidget *makeCharacterList(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(accessibleName);
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setLayoutMode(QListView::Batched);
    list->setSpacing(1);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFont(characterFont(list->font(), 20));
    return list;
}

// With no item flags a heading cannot be selected or made current. Its kHeadingRole mark is what
// the handlers test, and its width is set later by fitHeadings so that it spans a whole row.
void addHeading(QListWidget &list, const QString &text)
{
    auto *item = new QListWidgetItem(text, &list);
    item->setFlags(Qt::NoItemFlags);
    item->setData(kHeadingRole, true);
    QFont font = list.font();
    font.setPixelSize(13);
    font.setBold(true);
    item->setFont(font);
    item->setForeground(QColor(0x80, 0x40, 0x40));
}

// The value stored under kCharacterRole may differ from the character shown: the radical list
// stores the radical's number, so a variant form leads to its radical. A non-empty tip serves both
// as the tool tip and as the text for assistive tools.
QListWidgetItem *addCharacter(QListWidget &list, char32_t character, uint32_t data, const QString &tip = {})
{
    auto *item = new QListWidgetItem(characterText(character), &list);
    item->setData(kCharacterRole, data);
    item->setTextAlignment(Qt::AlignCenter);
    item->setSizeHint(QSize(kCellSide, kCellSide));
    if (!tip.isEmpty()) {
        item->setToolTip(tip);
        item->setData(Qt::AccessibleTextRole, tip);
    }
    return item;
}

// Stays hidden until say() gives it text. Plain-text format keeps a message from being read as
// rich text.
QLabel *makeMessage(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #a02020"));
    label->hide();
    return label;
}

// An empty text hides the label again, so saying an empty string clears a message.
void say(QLabel &label, const QString &text)
{
    label.setText(text);
    label.setAccessibleName(text);
    label.setVisible(!text.isEmpty());
}

} // namespace

// ---- The recogniser's data, read in the recognition thread at its first run ----------------------

struct CharacterFinder::Ink
{
    // Copied in from the finder's constructor before any recognition can run.
    std::string Folder;
    // Set on the first run whether or not loading succeeds, so a missing or damaged file is tried
    // only once; Status then keeps the reason.
    bool Read = false;
    StrokeData::Status Status = StrokeData::Status::Missing;
    std::unique_ptr<StrokeData> Data;
    std::unique_ptr<ZinniaModels> Models;

    // Runs in the worker thread. The first call loads the stroke data and, only when that
    // succeeds, the Zinnia models; later calls reuse them. Without data the result has no
    // candidates and a message naming the file as missing or damaged. Otherwise it has at most
    // kShownCandidates candidates and an empty message.
    Recognised recognise(const std::vector<InkStroke> &strokes)
    {
        if (!Read) {
            Read = true;
            Data = StrokeData::Load(Folder + std::string(kStrokeDataName), Status);
            if (Data) {
                Models = std::make_unique<ZinniaModels>(); // those missing give no candidates
            }
        }
        if (!Data) {
            return {{},
                    Status == StrokeData::Status::Missing ? msg::CharacterFileMissing(kStrokeDataName)
                                                          : msg::CharacterFileDamaged(kStrokeDataName)};
        }
        return {Candidates(*Data, Models.get(), strokes, kShownCandidates), {}};
    }
};

// ---- Construction --------------------------------------------------------------------------------

CharacterFinder::CharacterFinder(WindowServices &main, DictionaryShelf &shelf, QWidget &window)
    : QWidget(&window, Qt::Window), m_main(main), m_shelf(shelf), m_folder(shelf.ProgramFolder()),
      m_ink(std::make_unique<Ink>())
{
    setObjectName(QStringLiteral("CharacterFinder"));
    presentAsWindow(*this, QStringLiteral("查字"));
    resize(500, 580);
    // The worker reads Folder through m_ink, so it must be set before any stroke can start a run.
    m_ink->Folder = m_folder;

    auto *column = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("CharacterFinderPages"));
    m_pages->setAccessibleName(QStringLiteral("查字方式"));
    m_pages->addTab(makeHandwritingPage(), QStringLiteral("手写"));
    m_pages->addTab(makeRadicalPage(), QStringLiteral("部首"));
    m_pages->addTab(makeComponentPage(), QStringLiteral("部件"));
    column->addWidget(m_pages);

    // Esc closes the window, as it closes the reading window.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    closeKey->setObjectName(QStringLiteral("CharacterFinderCloseKey"));
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // A tab switch may be the first need for the radicals; showEvent covers the page that is
    // current when the window appears.
    connect(m_pages, &QTabWidget::currentChanged, this, &CharacterFinder::pageShown);
    // recognitionDone runs in the GUI thread each time a background run ends.
    connect(&m_recognition, &QFutureWatcher<Recognised>::finished, this, &CharacterFinder::recognitionDone);
}

// The wait has to happen in the body, because members, m_ink among them, are destroyed only after
// the body returns.
CharacterFinder::~CharacterFinder()
{
    m_recognition.waitForFinished(); // the thread uses m_ink
}

// The pad takes the stretch of its row, with the undo and clear buttons stacked beside it.
// Candidate buttons fill a grid of kCandidateColumns per row: button i sits at row i/10, column
// i%10, so button 13 is at row 1, column 3. All start empty and disabled until showCandidates
// fills them.
QWidget *CharacterFinder::makeHandwritingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("HandwritingPage"));
    auto *column = new QVBoxLayout(page);

    auto *row = new QHBoxLayout;
    m_pad = new HandwritingPad(page);
    row->addWidget(m_pad, 1);
    auto *buttons = new QVBoxLayout;
    m_undoButton = new QPushButton(QStringLiteral("退一笔"), page);
    m_undoButton->setObjectName(QStringLiteral("UndoStrokeButton"));
    m_undoButton->setToolTip(QStringLiteral("擦去最后一笔"));
    m_clearButton = new QPushButton(QStringLiteral("清除"), page);
    m_clearButton->setObjectName(QStringLiteral("ClearPadButton"));
    m_clearButton->setToolTip(QStringLiteral("擦去所有笔画"));
    buttons->addWidget(m_undoButton);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    row->addLayout(buttons);
    column->addLayout(row, 1);

    auto *candidates = new QWidget(page);
    candidates->setObjectName(QStringLiteral("HandwritingCandidates"));
    candidates->setAccessibleName(QStringLiteral("候选字"));
    auto *grid = new QGridLayout(candidates);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const QFont font = characterFont(page->font(), 22);
    for (int i = 0; i < kShownCandidates; ++i) {
        auto *button = new QPushButton(candidates);
        button->setObjectName(QStringLiteral("Candidate%1").arg(i));
        button->setFont(font);
        button->setFixedSize(38, 38);
        button->setEnabled(false);
        grid->addWidget(button, i / kCandidateColumns, i % kCandidateColumns);
        // A click puts the button's character into the main window's search box; a button without
        // text adds nothing.
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (!button->text().isEmpty()) {
                m_main.insertIntoSearchBox(button->text());
            }
        });
        m_candidateButtons.push_back(button);
    }
    column->addWidget(candidates);
    m_handwritingMessage = makeMessage(page, "HandwritingMessage");
    column->addWidget(m_handwritingMessage);

    // Every strokesChanged from the pad either starts a recognition or marks one to follow the run
    // under way.
    connect(m_pad, &HandwritingPad::strokesChanged, this, &CharacterFinder::recognise);
    connect(m_undoButton, &QPushButton::clicked, m_pad, &HandwritingPad::undoStroke);
    connect(m_clearButton, &QPushButton::clicked, m_pad, &HandwritingPad::clear);
    return page;
}

// Radicals sit above their characters in a vertical splitter. Both lists and their viewports get
// this window's event filter: a viewport reports Resize for fitHeadings, and the list itself
// reports Enter.
QWidget *CharacterFinder::makeRadicalPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("RadicalPage"));
    auto *column = new QVBoxLayout(page);
    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->setObjectName(QStringLiteral("RadicalSplitter"));
    splitter->setAccessibleName(QStringLiteral("分隔条"));
    m_radicalList = makeCharacterList(splitter, "RadicalList", QStringLiteral("部首"));
    m_radicalCharacters = makeCharacterList(splitter, "RadicalCharacters", QStringLiteral("部首的字"));
    splitter->setSizes({200, 220});
    column->addWidget(splitter, 1);
    m_radicalMessage = makeMessage(page, "RadicalMessage");
    column->addWidget(m_radicalMessage);

    for (QListWidget *list : {m_radicalList, m_radicalCharacters}) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    // Following the current item rather than clicks lets the arrow keys browse the radicals. The
    // item's data is the radical's number, not its character.
    connect(m_radicalList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item != nullptr) {
            showRadical(item->data(kCharacterRole).toInt());
        }
    });
    connect(m_radicalCharacters, &QListWidget::itemClicked, this, &CharacterFinder::characterChosen);
    return page;
}

QWidget *CharacterFinder::makeComponentPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ComponentPage"));
    auto *column = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_partsBox = new QLineEdit(page);
    m_partsBox->setObjectName(QStringLiteral("ComponentParts"));
    m_partsBox->setAccessibleName(QStringLiteral("部件"));
    m_partsBox->setPlaceholderText(QStringLiteral("输入或点选部件，如 口木、氵青"));
    m_partsBox->setFont(characterFont(m_partsBox->font(), 18));
    m_partsClearButton = new QPushButton(QStringLiteral("清除部件"), page);
    m_partsClearButton->setObjectName(QStringLiteral("ClearPartsButton"));
    row->addWidget(m_partsBox, 1);
    row->addWidget(m_partsClearButton);
    column->addLayout(row);

    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->setObjectName(QStringLiteral("ComponentSplitter"));
    splitter->setAccessibleName(QStringLiteral("分隔条"));
    m_partChoices = makeCharacterList(splitter, "ComponentChoices", QStringLiteral("可选部件"));
    m_componentCharacters = makeCharacterList(splitter, "ComponentCharacters", QStringLiteral("含这些部件的字"));
    splitter->setSizes({160, 240});
    column->addWidget(splitter, 1);
    m_componentMessage = makeMessage(page, "ComponentMessage");
    column->addWidget(m_componentMessage);

    for (QListWidget *list : {m_partChoices, m_componentCharacters}) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    // Every change of the text re-lists the characters, whether typed, cleared by the button or
    // inserted from a picked part.
    connect(m_partsBox, &QLineEdit::textChanged, this, &CharacterFinder::listComponents);
    connect(m_partsClearButton, &QPushButton::clicked, m_partsBox, &QLineEdit::clear);
    connect(m_partChoices, &QListWidget::itemClicked, this, &CharacterFinder::addPart);
    connect(m_componentCharacters, &QListWidget::itemClicked, this, &CharacterFinder::characterChosen);
    return page;
}

// ---- Pages ---------------------------------------------------------------------------------------

void CharacterFinder::showPage(FinderPage page)
{
    // While the window is hidden, the currentChanged this may emit reaches pageShown, which
    // returns early. show() then reaches pageShown through showEvent, so the radicals are listed
    // once the window is visible.
    m_pages->setCurrentIndex(static_cast<int>(page));
    placeBesideOwner();
    show();
    raise();
    activateWindow();
    if (page == FinderPage::Handwriting) {
        m_pad->setFocus();
    } else if (page == FinderPage::Components) {
        m_partsBox->setFocus();
    }
}

void CharacterFinder::placeBesideOwner()
{
    // Only the first showing is placed; later showings keep wherever the user moved the window.
    if (m_placed) {
        return;
    }
    m_placed = true;
    const QWidget *owner = parentWidget();
    // m_placed is already set, so a window without a screen is not placed on a later showing
    // either.
    const QScreen *screen = owner->screen();
    if (screen == nullptr) {
        return;
    }
    // To the right of the main window where the screen has room, else to its left, else over it.
    const QRect room = screen->availableGeometry();
    const QRect beside = owner->frameGeometry();
    // Example with a 500-wide window: with the owner's frame spanning x 100 to 899 on a screen
    // 1920 wide, the window goes at x 907. If the frame spans 1100 to 1600, the window would
    // overrun the screen, so x becomes max(0, 1100 - 500 - 8) = 592.
    QPoint place(beside.right() + 8, beside.top());
    if (place.x() + width() > room.right()) {
        place.setX(std::max(room.left(), beside.left() - width() - 8));
    }
    // Keeps the top within the screen and leaves 40 pixels below. The max keeps the upper bound
    // from falling below the lower one when the window is taller than the room.
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - height() - 40)));
    move(place);
}

FinderPage CharacterFinder::page() const
{
    // The tab index maps straight onto FinderPage because the tabs were added in the enum's order.
    return static_cast<FinderPage>(m_pages->currentIndex());
}

void CharacterFinder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    pageShown();
}

void CharacterFinder::pageShown()
{
    // This also catches the currentChanged that showPage causes before the window is shown. The
    // handwriting page never needs the character table here.
    if (!isVisible() || page() == FinderPage::Handwriting) {
        return;
    }
    // The radicals are listed on both pages: to pick one, and to pick a part.
    if (m_radicalList->count() == 0 && table() != nullptr) {
        listRadicals();
    }
}

const CharacterTable *CharacterFinder::table()
{
    // m_tableRead is set before loading, so a missing or damaged table is not tried again and its
    // message stays. Each later call returns nullptr at once.
    if (!m_tableRead) {
        m_tableRead = true;
        CharacterTable::Status status;
        m_table = CharacterTable::Load(m_folder + std::string(kCharacterTableName), status);
        if (!m_table) {
            m_tableMessage =
                utf8ToQt(status == CharacterTable::Status::Missing ? msg::CharacterFileMissing(kCharacterTableName)
                                                                   : msg::CharacterFileDamaged(kCharacterTableName));
            say(*m_radicalMessage, m_tableMessage);
            say(*m_componentMessage, m_tableMessage);
        }
    }
    return m_table.get();
}

// ---- Handwriting ---------------------------------------------------------------------------------

void CharacterFinder::recognise()
{
    // One run at a time: a burst of strokes during a run costs only one more run after it, not one
    // per stroke.
    if (m_recognition.isRunning()) {
        m_recogniseAgain = true; // served when the run under way ends
        return;
    }
    const std::vector<InkStroke> strokes = m_pad->strokes();
    // An empty pad, for example after clear, blanks the candidates at once without starting a
    // thread.
    if (strokes.empty()) {
        showCandidates({}, {});
        return;
    }
    Ink *ink = m_ink.get();
    // The strokes are captured by value, so the worker works on its own copy while the pad goes on
    // changing. The raw ink pointer stays valid because the destructor waits for the run.
    m_recognition.setFuture(QtConcurrent::run([ink, strokes] { return ink->recognise(strokes); }));
}

void CharacterFinder::recognitionDone()
{
    // When the strokes changed during the run, its result is dropped and a new run starts. So
    // candidatesShown is only emitted for candidates of the strokes on the pad now.
    if (m_recogniseAgain) {
        m_recogniseAgain = false;
        recognise(); // this run's strokes are no longer those on the pad
        return;
    }
    Recognised found = m_recognition.result();
    // HeldFirst is given held() as its test, and each test runs a one-hit search of the shelf here
    // in the GUI thread.
    HeldFirst(found.Candidates, [this](char32_t c) { return held(c); });
    showCandidates(std::move(found.Candidates), utf8ToQt(found.Message));
}

uint32_t CharacterFinder::rank(char32_t character)
{
    // try_emplace inserts the largest uint32 only for a character not seen before, so each
    // character's weight is looked up once. A character the frequency table lacks keeps that value
    // and sorts after every known one.
    auto [known, added] = m_ranks.try_emplace(character, std::numeric_limits<uint32_t>::max());
    if (added) {
        if (const std::optional<double> weight = m_shelf.Characters().LogWeight(toStored(characterText(character)))) {
            // A smaller rank means more common. For example, a log weight of -2.5 gives 2,500,000.
            // The 4e9 cap stays below 2^32 (about 4.29e9), so even a very rare known character
            // ranks ahead of an unknown one.
            known->second = static_cast<uint32_t>(std::min(-*weight * 1e6, 4e9)); // a weight is at most 0
        }
    }
    return known->second;
}

bool CharacterFinder::held(char32_t character) const
{
    if (m_main.isBusy()) {
        return false; // no look-up while the main window searches or imports
    }
    // Asks for at most one hit with the character as the word.
    return !m_shelf.Search(wordRequest(m_main, characterText(character), 1)).Hits.empty();
}

void CharacterFinder::showCandidates(std::vector<HandwritingCandidate> candidates, const QString &message)
{
    // Button i shows candidate i; buttons past the candidates are blanked and disabled, and
    // candidates past the buttons are not shown. With 7 candidates, buttons 0 to 6 are enabled and
    // buttons 7 to 19 are empty.
    for (size_t i = 0; i < m_candidateButtons.size(); ++i) {
        QPushButton *button = m_candidateButtons[i];
        const QString text = i < candidates.size() ? characterText(candidates[i].Character) : QString();
        button->setText(text);
        button->setAccessibleName(text);
        button->setEnabled(!text.isEmpty());
    }
    // An empty message hides the label. The signal follows, so a listener sees the buttons already
    // filled.
    say(*m_handwritingMessage, message);
    emit candidatesShown();
}

QString CharacterFinder::candidates() const
{
    QString shown;
    for (const QPushButton *button : m_candidateButtons) {
        // Blank buttons add nothing, so the string holds just the shown candidates in order; a
        // character outside the BMP takes two UTF-16 units.
        shown += button->text();
    }
    return shown;
}

// ---- Radicals and parts --------------------------------------------------------------------------

void CharacterFinder::listRadicals()
{
    const CharacterTable *characters = table();
    // Without the table nothing is listed; table() has already put its message on the pages.
    if (characters == nullptr) {
        return;
    }
    // Each form under its own strokes (氵 under 3, 水 under 4), as a paper index has them.
    std::map<int, std::vector<std::pair<char32_t, const Radical *>>> byStrokes;
    for (const Radical &radical : characters->Radicals()) {
        byStrokes[radical.Strokes].emplace_back(radical.Form, &radical);
        for (char32_t variant : radical.Variants) {
            const CharacterStrokes *known = characters->Find(variant);
            // A variant goes under its own stroke count when the table knows it with a count above
            // zero, and otherwise under its radical's count.
            byStrokes[known != nullptr && known->Strokes > 0 ? known->Strokes : radical.Strokes].emplace_back(variant,
                                                                                                              &radical);
        }
    }
    // Both lists get the same entries and headings; only the stored data differs.
    for (QListWidget *list : {m_radicalList, m_partChoices}) {
        list->clear();
        for (const auto &[strokes, forms] : byStrokes) {
            addHeading(*list, QStringLiteral("%1画").arg(strokes));
            for (const auto &[form, radical] : forms) {
                // The tip gives the radical's number and main form, then its variants in
                // full-width brackets when it has any, then its meaning after a blank.
                QString tip = QStringLiteral("第%1部 %2").arg(radical->Number).arg(characterText(radical->Form));
                if (!radical->Variants.empty()) {
                    tip += QStringLiteral("（") + QString::fromStdU32String(radical->Variants) + QStringLiteral("）");
                }
                tip += QLatin1Char(' ') + QString::fromStdString(radical->Meaning);
                // The radical list stores the radical's number for showRadical. The part list
                // stores the form's code point, though addPart uses the item's text.
                addCharacter(*list, form, list == m_radicalList ? static_cast<uint32_t>(radical->Number) : form, tip);
            }
        }
        // Run after filling, so each heading spans the list's current width.
        fitHeadings(*list);
    }
}

void CharacterFinder::showRadical(int number)
{
    const CharacterTable *characters = table();
    // A number the table does not know, for example from a caller of this public method, lists
    // nothing and leaves the previous list.
    if (characters == nullptr || characters->RadicalNumbered(number) == nullptr) {
        return;
    }
    // Characters are grouped by the strokes besides the radical, with the order inside a group
    // coming from rank().
    listCharacters(*m_radicalCharacters,
                   characters->CharactersOfRadical(number, -1, [this](char32_t c) { return rank(c); }), true);
}

void CharacterFinder::listComponents()
{
    std::u32string parts;
    // Blanks are dropped, so "口 木" asks for the same characters as "口木".
    for (char32_t c : m_partsBox->text().toStdU32String()) {
        if (!QChar::isSpace(c)) {
            parts += c;
        }
    }
    // Resetting to the table's message first clears an earlier "none" or "left out" note, while
    // keeping a table error. That message is empty when the table was read or not yet tried.
    say(*m_componentMessage, m_tableMessage);
    // With no parts the table is not read and the list is emptied.
    const CharacterTable *characters = parts.empty() ? nullptr : table();
    if (characters == nullptr) {
        m_componentCharacters->clear();
        return;
    }
    std::vector<CharacterStrokes> found = characters->WithComponents(parts, [this](char32_t c) { return rank(c); });
    if (found.empty()) {
        say(*m_componentMessage, utf8ToQt(msg::kNoCharacterHoldsParts));
    } else if (found.size() > static_cast<size_t>(kListedCharacters)) {
        say(*m_componentMessage, utf8ToQt(msg::CharactersLeftOut(found.size(), kListedCharacters)));
        found.resize(static_cast<size_t>(kListedCharacters));
    }
    listCharacters(*m_componentCharacters, found, false);
}

void CharacterFinder::listCharacters(QListWidget &list, const std::vector<CharacterStrokes> &found, bool byRemaining)
{
    // Repainting is held off while thousands of items are added, then allowed again once the
    // headings are fitted.
    list.setUpdatesEnabled(false);
    list.clear();
    int group = -1;
    // A heading is added each time the count differs from the previous character's, so found must
    // keep equal counts together. With counts 2, 2, 3 there are two headings, for 2 and 3.
    for (const CharacterStrokes &c : found) {
        const int strokes = byRemaining ? c.Remaining : c.Strokes;
        if (strokes != group) {
            group = strokes;
            addHeading(list,
                       byRemaining ? QStringLiteral("部外%1画").arg(strokes) : QStringLiteral("%1画").arg(strokes));
        }
        addCharacter(list, c.Character, c.Character);
    }
    fitHeadings(list);
    list.setUpdatesEnabled(true);
    list.scrollToTop();
}

void CharacterFinder::addPart(QListWidgetItem *item)
{
    if (item == nullptr || item->data(kHeadingRole).toBool()) {
        return;
    }
    // Inserted at the cursor of the parts box. The textChanged this causes re-lists the characters
    // through listComponents.
    m_partsBox->insert(item->text());
}

void CharacterFinder::characterChosen(QListWidgetItem *item)
{
    // Heading rows and empty calls, such as Enter with no current item, are ignored.
    if (item == nullptr || item->data(kHeadingRole).toBool()) {
        return;
    }
    m_main.searchFor(item->text());
}

void CharacterFinder::fitHeadings(QListWidget &list)
{
    // A heading fills a row, so the items after it wrap onto a new one. Example: a 400-pixel
    // viewport with spacing 1 gives 400 - 2 - 1 = 397, and never less than kCellSide.
    const int width = std::max(kCellSide, list.viewport()->width() - 2 * list.spacing() - 1);
    const int height = QFontMetrics(list.font()).height() / 2 + 10;
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem *item = list.item(row);
        if (item->data(kHeadingRole).toBool()) {
            item->setSizeHint(QSize(width, height));
        }
    }
}

bool CharacterFinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // A Resize from a list's viewport finds the list as the viewport's parent. For the list
        // itself the parent is the splitter, so the cast fails and nothing happens.
        if (auto *list = qobject_cast<QListWidget *>(watched->parent()); list != nullptr) {
            fitHeadings(*list);
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Enter on a listed character does what a click does.
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *list = qobject_cast<QListWidget *>(watched);
        // Enter is consumed on every watched list. On the radical list it does nothing, since the
        // current radical's characters are already listed.
        if (list != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (list == m_partChoices) {
                addPart(list->currentItem());
            } else if (list != m_radicalList) {
                characterChosen(list->currentItem());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Static, so it can read any of the lists; heading rows are skipped.
QString CharacterFinder::listedCharacters(const QListWidget &list)
{
    QString listed;
    for (int row = 0; row < list.count(); ++row) {
        if (!list.item(row)->data(kHeadingRole).toBool()) {
            listed += list.item(row)->text();
        }
    }
    return listed;
}

} // namespace lexivo
