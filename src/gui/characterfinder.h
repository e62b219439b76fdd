// SPDX-License-Identifier: MIT
// The "查字" window: three ways to a character the user cannot type, each a page.
//  - 手写: a handwriting pad; after each stroke the recogniser's candidates (those the ticked
//    dictionaries hold as a headword first) as buttons; a click puts the character into the main
//    window's search box at its cursor.
//  - 部首: the 214 Kangxi radicals by strokes with their variant forms; a radical lists its
//    characters by the strokes besides it; a click on one searches it.
//  - 部件: parts typed or picked; every character holding all of them, by strokes; a click on one
//    searches it.
// The tables of the program folder (characters.tbl, strokes.dat, the Zinnia models) are read when
// a page first needs them; recognition runs in a background thread, one run at a time. A missing
// or damaged table is said in the window and leaves its pages empty.
#pragma once

#include "characters/charactertable.h"
#include "characters/handwriting.h"

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace lexivo {

class DictionaryShelf;
class HandwritingPad;
class WindowServices;

/// The pages of "查字", in their order.
enum class FinderPage : int
{
    Handwriting,
    Radicals,
    Components
};

class CharacterFinder : public QWidget
{
    Q_OBJECT

public:
    /// window is the main window: it owns this one.
    CharacterFinder(WindowServices &main, DictionaryShelf &shelf, QWidget &window);
    ~CharacterFinder() override;
    CharacterFinder(const CharacterFinder &) = delete;
    CharacterFinder &operator=(const CharacterFinder &) = delete;

    /// Shows the window on the page, brought forward.
    void showPage(FinderPage page);
    FinderPage page() const;

    /// Most candidates shown after a stroke.
    static constexpr int kShownCandidates = 20;
    /// Most characters a component search lists; more are left for a further part to narrow.
    static constexpr int kListedCharacters = 3000;

    HandwritingPad *pad() const { return m_pad; }
    /// The candidates on show, best first.
    QString candidates() const;
    /// Lists the characters of a radical (by its number) as a click on it does.
    void showRadical(int number);
    /// The characters listed (of a radical or of the parts), in order, without the headings.
    static QString listedCharacters(const QListWidget &list);

signals:
    /// The candidates of the strokes as they are now are on show (none for an empty pad).
    void candidatesShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Ink; // the stroke data and the Zinnia models, used by the recognition thread only
    struct Recognised
    {
        std::vector<HandwritingCandidate> Candidates;
        std::string Message; // why there are none: a table missing or damaged
    };

    QWidget *makeHandwritingPage();
    QWidget *makeRadicalPage();
    QWidget *makeComponentPage();
    /// The character table, read at its first use; nullptr (its message on the pages) when it is
    /// missing or damaged.
    const CharacterTable *table();
    void pageShown();

    void recognise();
    void recognitionDone();
    void showCandidates(std::vector<HandwritingCandidate> candidates, const QString &message);
    /// Whether the ticked dictionaries hold the character as a headword.
    bool held(char32_t character) const;
    /// The order of characters of the same strokes: the common first (by the character
    /// frequency table of the program folder), those it does not list after them.
    uint32_t rank(char32_t character);
    /// Beside the main window on the first showing, inside the screen.
    void placeBesideOwner();

    void listRadicals();
    void listComponents();
    /// Fills a list with characters under a heading for each count (remaining or all strokes).
    void listCharacters(QListWidget &list, const std::vector<CharacterStrokes> &found, bool byRemaining);
    void addPart(QListWidgetItem *item);
    void characterChosen(QListWidgetItem *item);
    /// Headings take a whole row of the list, so each group starts a row of its own.
    static void fitHeadings(QListWidget &list);
    bool eventFilter(QObject *watched, QEvent *event) override;

    WindowServices &m_main;
    DictionaryShelf &m_shelf;
    std::string m_folder; // the program folder, ending in '/'

    std::unique_ptr<CharacterTable> m_table;
    bool m_tableRead = false;
    QString m_tableMessage;

    std::unordered_map<char32_t, uint32_t> m_ranks; // rank() as worked out, by character
    bool m_placed = false;

    std::unique_ptr<Ink> m_ink;
    QFutureWatcher<Recognised> m_recognition;
    bool m_recogniseAgain = false; // the strokes changed while a recognition ran

    QTabWidget *m_pages = nullptr;
    HandwritingPad *m_pad = nullptr;
    QPushButton *m_undoButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    std::vector<QPushButton *> m_candidateButtons;
    QLabel *m_handwritingMessage = nullptr;
    QListWidget *m_radicalList = nullptr;
    QListWidget *m_radicalCharacters = nullptr;
    QLabel *m_radicalMessage = nullptr;
    QLineEdit *m_partsBox = nullptr;
    QPushButton *m_partsClearButton = nullptr;
    QListWidget *m_partChoices = nullptr;
    QListWidget *m_componentCharacters = nullptr;
    QLabel *m_componentMessage = nullptr;
};

} // namespace lexivo
