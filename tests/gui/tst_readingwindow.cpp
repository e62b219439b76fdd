// SPDX-License-Identifier: MIT
// Reading text word by word: the reading window (split shown as links, a click listing the word's
// hits, a second click offering the other words starting there), the "取词" setting, and the
// pop-up fed from the clipboard and the selection (offscreen clipboard, no waiting on time).
#include "guifixture.h"
#include "readingtools.h"
#include "readingwindow.h"
#include "selectionpopup.h"
#include "selectionwatcher.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// Two ticked dictionaries and one not ticked, with a word table favouring 研究 | 生命.
void WriteFolder(WindowFixture &fixture)
{
    // Dictionary "a" holds most of the words, and 起源 has three lines so the pop-up's line limit
    // can be checked.
    AddDictionary(fixture.Folder(), QStringLiteral("a"), QStringLiteral("甲典"), true,
                  {{Gbk("的"), Gbk("助词")},
                   {Gbk("起源"), Gbk("事物发生的根源\r\n第二行\r\n第三行")},
                   {Gbk("生命"), Gbk("生物体所具有的活动能力")},
                   {Gbk("研"), Gbk("细磨")},
                   {Gbk("研究"), Gbk("探求事物的真相")},
                   {Gbk("研究生"), Gbk("大学毕业后继续学习的人")}});
    // A second ticked entry for 研究 makes an exact search list two rows.
    AddDictionary(fixture.Folder(), QStringLiteral("b"), QStringLiteral("乙典"), true,
                  {{Gbk("研究"), Gbk("考虑或商讨")}});
    // Unticked, so 尚未 must not count as a word when text is split.
    AddDictionary(fixture.Folder(), QStringLiteral("c"), QStringLiteral("丙典"), false, {{Gbk("尚未"), Gbk("还没有")}});
    // The counts give 研究 and 生命 20000 each, against 3000 for 研究生 and 500 for 命; each line is a GBK
    // word, a tab and its count.
    std::string table;
    for (const auto &[word, count] : std::vector<std::pair<const char *, int>>{
             {"研究", 20000}, {"生命", 20000}, {"研究生", 3000}, {"的", 300000}, {"起源", 5000}, {"命", 500}}) {
        table += Gbk(word) + "\t" + std::to_string(count) + "\n";
    }
    WriteFileBytes(fixture.Path(QStringLiteral("wordfreq.txt")), QByteArray::fromStdString(table));
}

/// The texts of the pieces that are not separators.
QStringList Words(const std::vector<SplitPiece> &pieces)
{
    QStringList words;
    for (const SplitPiece &piece : pieces) {
        // Separators are dropped: "起源，DNA2研究。" yields 起源, DNA2 and 研究.
        if (piece.PieceKind != SplitPiece::Kind::Separator) {
            words << QString::fromStdString(piece.Text);
        }
    }
    return words;
}

/// Where the link of a piece is drawn in the words view, in viewport coordinates.
QPoint LinkPosition(QTextBrowser *view, int piece)
{
    // Links in the words view are anchored "#N", where N is the piece's index.
    const QString href = QStringLiteral("#%1").arg(piece);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(view->document());
                // The caret after the fragment's first character, moved 2 pixels left, puts the
                // click over that character and so on the link.
                cursor.setPosition(fragment.position() + 1);
                return view->cursorRect(cursor).center() - QPoint(2, 0);
            }
        }
    }
    // qFatal ends the run, so a missing link cannot lead to a click at a wrong place.
    qFatal("no link for piece %d", piece);
}

QStringList MenuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        texts << action->text();
    }
    return texts;
}

} // namespace

class ReadingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pasteIsSplitIntoWords_data();
    void pasteIsSplitIntoWords();
    void clickListsHitsAndShowsFirstEntry();
    void wordNoDictionaryHoldsEmptiesListWithoutBox();
    void secondClickOffersShorterAndLongerWords();
    void buttonAndMenuItemOpenTheWindow();
    void traditionalTextFindsSimplifiedHeadwordsWhenFolding();
    void escClosesTheWindow();
    void clickOnWordBringsMainWindowForward();

    void selectionLookUpIsOffOnFreshStore();
    void selectionLookUpSettingIsReadAndWritten_data();
    void selectionLookUpSettingIsReadAndWritten();

    void copiedTextShowsPopupWithWordsAndEntries();
    void selectionShowsPopup();
    void textsThatArePassedOver_data();
    void textsThatArePassedOver();
    void selectionMadeInsideProgramIsIgnored();
    void popupNeverTakesFocus();
    void popupCloses_data();
    void popupCloses();
    void clickInPopupOpensEntryInMainWindow();

private:
    MainWindow &openWithSelectionLookUp();

    std::unique_ptr<WindowFixture> m_fixture;
};

void ReadingWindowTest::init()
{
    // A new fixture per test, with its folder written before any test opens the window.
    m_fixture = std::make_unique<WindowFixture>();
    WriteFolder(*m_fixture);
    // Clearing the system clipboard keeps text set by one test from carrying into the next.
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void ReadingWindowTest::cleanup()
{
    m_fixture.reset();
}

MainWindow &ReadingWindowTest::openWithSelectionLookUp()
{
    MainWindow &form = m_fixture->Open();
    form.readingTools().selectionLookUpAction()->setChecked(true);
    // The action is checked to switch the watcher on, and a settle interval of 0 lets each test
    // check the pop-up right after setting the clipboard.
    form.readingTools().watcher().setSettleInterval(0);
    return form;
}

// ---- Reading window ------------------------------------------------------------------------------

void ReadingWindowTest::pasteIsSplitIntoWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("sentence") << QStringLiteral("研究生命的起源") << QStringList{"研究", "生命", "的", "起源"};
    QTest::newRow("punctuation and Latin") << QStringLiteral("起源，DNA2研究。") << QStringList{"起源", "DNA2", "研究"};
    // 尚未 is a headword of a dictionary not ticked: two characters.
    QTest::newRow("unticked dictionary") << QStringLiteral("尚未") << QStringList{"尚", "未"};
    // The line break acts as a separator, never as part of a word.
    QTest::newRow("lines") << QStringLiteral("生命\n的起源") << QStringList{"生命", "的", "起源"};
}

void ReadingWindowTest::pasteIsSplitIntoWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    MainWindow &form = m_fixture->Open();
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    // Setting the text in the edit is enough to split it; no further call is made.
    Child<QPlainTextEdit>(*reading, "ReadingText")->setPlainText(text);
    QCOMPARE(Words(reading->pieces()), words);
    // Every word is a link in the view, the text reads as written.
    auto *view = Child<QTextBrowser>(*reading, "ReadingWords");
    QCOMPARE(view->toPlainText(), text);
}

void ReadingWindowTest::clickListsHitsAndShowsFirstEntry()
{
    MainWindow &form = m_fixture->Open();
    // A different search text is set first so the click's change to the search box can be seen.
    Services(form).setSearchText(Gbk("生"));
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->setText(QStringLiteral("研究生命的起源"));
    auto *view = Child<QTextBrowser>(*reading, "ReadingWords");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, LinkPosition(view, 0));
    QCOMPARE(reading->chosenPiece(), 0);
    // Exact search over the ticked dictionaries: 研究 in both, not 研究生.
    QCOMPARE(m_fixture->RowCaptions(), (QStringList{"研究", "研究"}));
    QCOMPARE(SelectedRow(form), 0);
    QVERIFY(Controls(form).display->toPlainText().startsWith(QStringLiteral("【研究】\n探求事物的真相")));
    QCOMPARE(Controls(form).searchBox->currentText(), QStringLiteral("研究"));
    QVERIFY(HistoryItems(form).isEmpty()); // clicking through a text leaves the history alone
    // The search made by the click leaves the search mode at value 0.
    QCOMPARE(Services(form).searchMode(), SearchModeFromValue(0));
    QVERIFY(m_fixture->Ui.Messages().isEmpty());
}

void ReadingWindowTest::wordNoDictionaryHoldsEmptiesListWithoutBox()
{
    MainWindow &form = m_fixture->Open();
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->setText(QStringLiteral("生命尚未"));
    reading->choosePiece(0);
    QCOMPARE(RowCount(form), 1);
    reading->choosePiece(1); // 尚
    // 尚 is held only by the unticked dictionary, so the list is emptied and panel 4 says so with
    // no message box.
    QCOMPARE(RowCount(form), 0);
    QCOMPARE(PanelText(form, 4), QStringLiteral("没有找到!"));
    QVERIFY(m_fixture->Ui.Messages().isEmpty());
}

void ReadingWindowTest::secondClickOffersShorterAndLongerWords()
{
    MainWindow &form = m_fixture->Open();
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->setText(QStringLiteral("研究生命的起源"));
    auto *view = Child<QTextBrowser>(*reading, "ReadingWords");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, LinkPosition(view, 0));
    // The first click on a piece lists its hits and opens no menu; a second click on the same
    // piece opens it.
    QVERIFY(!reading->choicesMenu()->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, LinkPosition(view, 0));
    QMenu *menu = reading->choicesMenu();
    QVERIFY(menu->isVisible());
    // The menu offers the other words starting at the piece: the shorter 研 and the longer 研究生, but
    // not the chosen 研究.
    QCOMPARE(MenuTexts(menu), (QStringList{"研", "研究生"}));
    menu->actions().last()->trigger();
    QCOMPARE(m_fixture->RowCaptions(), QStringList{"研究生"});
    QVERIFY(Controls(form).display->toPlainText().startsWith(QStringLiteral("【研究生】")));
    menu->hide();

    // A word with no other word starting there: one disabled line.
    reading->choosePiece(2); // 的
    reading->choosePiece(2);
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    menu->hide();
}

void ReadingWindowTest::buttonAndMenuItemOpenTheWindow()
{
    MainWindow &form = m_fixture->Open();
    // The reading window does not exist until first asked for.
    QCOMPARE(form.readingTools().readingWindow(), nullptr);
    Child<QToolButton>(form, "ReadingButton")->click();
    ReadingWindow *reading = form.readingTools().readingWindow();
    QVERIFY(reading != nullptr && reading->isVisible());
    reading->close();
    Child<QAction>(form, "ReadingItem")->trigger();
    QVERIFY(reading->isVisible());
    QCOMPARE(form.readingTools().readingWindow(), reading); // one reading window, kept
    // Both items sit in the option menu.
    QVERIFY(Controls(form).optionMenu->actions().contains(Child<QAction>(form, "ReadingItem")));
    QVERIFY(Controls(form).optionMenu->actions().contains(Child<QAction>(form, "SelectionLookUpItem")));
}

void ReadingWindowTest::traditionalTextFindsSimplifiedHeadwordsWhenFolding()
{
    AddDictionary(m_fixture->Folder(), QStringLiteral("d"), QStringLiteral("丁典"), true,
                  {{Gbk("观"), Gbk("看")}, {Gbk("观点"), Gbk("看法")}});
    MainWindow &form = openWithSelectionLookUp();
    // With folding on, the traditional 觀點 finds the simplified headword 观点, while the pop-up keeps
    // the word as written.
    Services(form).setFoldsCharacters(true);
    // The pop-up shows the entry lines of the simplified headword.
    QGuiApplication::clipboard()->setText(QStringLiteral("觀點"), QClipboard::Clipboard);
    SelectionPopup &popup = form.readingTools().popup();
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.words(), QStringList{"觀點"});
    QVERIFY(Child<QLabel>(popup, "SelectionPopupText")->text().contains(QStringLiteral("看法")));
    popup.hide();
    // The word menu offers the shorter word.
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->setText(QStringLiteral("觀點"));
    reading->choosePiece(0);
    reading->choosePiece(0);
    // The shorter word is offered in the text's own traditional form.
    QCOMPARE(MenuTexts(reading->choicesMenu()), QStringList{"觀"});
    reading->choicesMenu()->hide();
}

void ReadingWindowTest::escClosesTheWindow()
{
    MainWindow &form = m_fixture->Open();
    form.show();
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->activateWindow();
    // The window must be active before Esc is sent, so the key is handled while it has focus.
    QVERIFY(QTest::qWaitForWindowActive(reading));
    QTest::keyClick(Child<QPlainTextEdit>(*reading, "ReadingText"), Qt::Key_Escape);
    QVERIFY(!reading->isVisible());
    QVERIFY(form.isVisible());
}

void ReadingWindowTest::clickOnWordBringsMainWindowForward()
{
    MainWindow &form = m_fixture->Open();
    form.show();
    form.readingTools().showReadingWindow();
    ReadingWindow *reading = form.readingTools().readingWindow();
    reading->setText(QStringLiteral("研究生命"));
    reading->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(reading));
    QCOMPARE(QApplication::activeWindow(), reading);
    auto *view = Child<QTextBrowser>(*reading, "ReadingWords");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, LinkPosition(view, 1));
    QCOMPARE(m_fixture->RowCaptions(), QStringList{"生命"});
    // Activation goes through the window system, so the comparison is retried until it holds or
    // times out.
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    QVERIFY(reading->isVisible());
}

// ---- The "取词" setting --------------------------------------------------------------------------

void ReadingWindowTest::selectionLookUpIsOffOnFreshStore()
{
    MainWindow &form = m_fixture->Open();
    // On a fresh store the setting exists after opening and reads 0.
    QCOMPARE(m_fixture->Setting(QStringLiteral("取词")).toInt(), 0);
    QVERIFY(m_fixture->Setting(QStringLiteral("取词")).isValid());
    QVERIFY(!form.readingTools().selectionLookUpAction()->isChecked());
    QVERIFY(!form.readingTools().watcher().isEnabled());
}

void ReadingWindowTest::selectionLookUpSettingIsReadAndWritten_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("1") << QVariant(1) << true;
    // Any nonzero number, and "1" stored as text, both count as on.
    QTest::newRow("other number") << QVariant(7) << true;
    QTest::newRow("as text") << QVariant(QStringLiteral("1")) << true;
}

void ReadingWindowTest::selectionLookUpSettingIsReadAndWritten()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, on);
    m_fixture->SetSetting(QStringLiteral("取词"), stored);
    MainWindow &form = m_fixture->Open();
    QAction *item = Child<QAction>(form, "SelectionLookUpItem");
    QCOMPARE(item->isChecked(), on);
    QCOMPARE(form.readingTools().watcher().isEnabled(), on);
    QCOMPARE(m_fixture->Setting(QStringLiteral("取词")), stored); // reading writes nothing back
    item->trigger();
    // Triggering flips the setting and stores it as the number 0 or 1.
    QCOMPARE(m_fixture->Setting(QStringLiteral("取词")).toInt(), on ? 0 : 1);
    QCOMPARE(form.readingTools().watcher().isEnabled(), !on);
}

// ---- The pop-up ----------------------------------------------------------------------------------

void ReadingWindowTest::copiedTextShowsPopupWithWordsAndEntries()
{
    MainWindow &form = openWithSelectionLookUp();
    // The spaces around the text become no words.
    QGuiApplication::clipboard()->setText(QStringLiteral("  研究生命的起源 "), QClipboard::Clipboard);
    SelectionPopup &popup = form.readingTools().popup();
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.words(), (QStringList{"研究", "生命", "的", "起源"}));
    const QString shown = Child<QLabel>(popup, "SelectionPopupText")->text();
    // Both dictionaries' entries of 研究; of 起源 only the first two lines.
    QVERIFY(shown.contains(QStringLiteral("探求事物的真相")));
    QVERIFY(shown.contains(QStringLiteral("考虑或商讨")));
    QVERIFY(shown.contains(QStringLiteral("第二行")));
    // Only the first two lines of an entry are shown, so 第三行 is left out.
    QVERIFY(!shown.contains(QStringLiteral("第三行")));
    // A screen reader is told the same words and lines.
    const QString told = QAccessible::queryAccessibleInterface(&popup)->text(QAccessible::Description);
    // The description lists each word, then one "[title] line" per dictionary entry; further lines
    // of an entry follow with no prefix.
    QVERIFY(told.startsWith(QStringLiteral("研究\n[甲典] 探求事物的真相\n[乙典] 考虑或商讨\n生命")));
    QVERIFY(told.contains(QStringLiteral("起源\n[甲典] 事物发生的根源\n第二行")) &&
            !told.contains(QStringLiteral("第三行")));
}

void ReadingWindowTest::selectionShowsPopup()
{
    // Platforms whose clipboard has no selection mode skip this test.
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        QSKIP("this platform has no selection");
    }
    MainWindow &form = openWithSelectionLookUp();
    QGuiApplication::clipboard()->setText(QStringLiteral("生命的起源"), QClipboard::Selection);
    QVERIFY(form.readingTools().popup().isVisible());
    QCOMPARE(form.readingTools().popup().words(), (QStringList{"生命", "的", "起源"}));
}

void ReadingWindowTest::textsThatArePassedOver_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::newRow("200 characters") << QString(198, u' ') + QStringLiteral("生命") << true;
    QTest::newRow("201 characters") << QStringLiteral("生命") + QString(197, u'x') + QStringLiteral("起源") << false;
    // 200 characters outside the BMP are 400 UTF-16 units: the limit counts characters.
    QTest::newRow("200 wide characters") << QStringLiteral("生命") + QString::fromUcs4(U"\U00020000").repeated(198)
                                         << true;
    QTest::newRow("no Chinese") << QStringLiteral("hello world") << false;
    QTest::newRow("blank") << QStringLiteral(" \n ") << false;
    // 尚未 splits into characters that no ticked dictionary holds, so nothing is shown.
    QTest::newRow("no word held") << QStringLiteral("尚未") << false;
}

void ReadingWindowTest::textsThatArePassedOver()
{
    QFETCH(QString, text);
    QFETCH(bool, shown);
    MainWindow &form = openWithSelectionLookUp();
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    QCOMPARE(form.readingTools().popup().isVisible(), shown);
}

void ReadingWindowTest::selectionMadeInsideProgramIsIgnored()
{
    MainWindow &form = openWithSelectionLookUp();
    // Switched off: nothing.
    form.readingTools().selectionLookUpAction()->setChecked(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("生命"), QClipboard::Clipboard);
    QVERIFY(!form.readingTools().popup().isVisible());
    // On, but the text was copied while one of the program's windows was active.
    form.readingTools().selectionLookUpAction()->setChecked(true);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // With the main window active, the copied text is taken as made inside the program.
    QGuiApplication::clipboard()->setText(QStringLiteral("起源"), QClipboard::Clipboard);
    QVERIFY(!form.readingTools().popup().isVisible());
}

void ReadingWindowTest::popupNeverTakesFocus()
{
    MainWindow &form = openWithSelectionLookUp();
    SelectionPopup &popup = form.readingTools().popup();
    // The flag and the attribute let the pop-up appear without becoming active or taking focus
    // from any widget.
    QVERIFY(popup.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    QGuiApplication::clipboard()->setText(QStringLiteral("生命"), QClipboard::Clipboard);
    QVERIFY(popup.isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!popup.isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

void ReadingWindowTest::popupCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("pointer left after entering") << QStringLiteral("leave");
    QTest::newRow("pointer went far without entering") << QStringLiteral("far");
    QTest::newRow("click in another window of the program") << QStringLiteral("click");
    QTest::newRow("取词 switched off") << QStringLiteral("off");
}

void ReadingWindowTest::popupCloses()
{
    QFETCH(QString, how);
    MainWindow &form = openWithSelectionLookUp();
    SelectionPopup &popup = form.readingTools().popup();
    QGuiApplication::clipboard()->setText(QStringLiteral("生命"), QClipboard::Clipboard);
    QVERIFY(popup.isVisible());
    const QPoint inside = popup.frameGeometry().center();
    // Near the pointer and not entered: it stays.
    popup.pointerAt(popup.frameGeometry().topLeft() - QPoint(10, 10));
    QVERIFY(popup.isVisible());
    if (how == "esc") {
        QTest::keyClick(&popup, Qt::Key_Escape);
    } else if (how == "leave") {
        popup.pointerAt(inside);
        QVERIFY(popup.isVisible());
        // Once entered, a pointer just past the bottom-right corner closes it; without entering,
        // only a pointer far away (the 400-pixel case) closes it.
        popup.pointerAt(popup.frameGeometry().bottomRight() + QPoint(5, 5));
    } else if (how == "far") {
        popup.pointerAt(popup.frameGeometry().bottomRight() + QPoint(400, 400));
    } else if (how == "click") {
        QTest::mouseClick(Controls(form).display->viewport(), Qt::LeftButton);
    } else if (how == "off") {
        form.readingTools().selectionLookUpAction()->trigger();
    }
    QVERIFY(!popup.isVisible());
    // Closed, the same text selected again comes back.
    form.readingTools().selectionLookUpAction()->setChecked(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("生命"), QClipboard::Clipboard);
    QVERIFY(popup.isVisible());
}

void ReadingWindowTest::clickInPopupOpensEntryInMainWindow()
{
    MainWindow &form = openWithSelectionLookUp();
    SelectionPopup &popup = form.readingTools().popup();
    QGuiApplication::clipboard()->setText(QStringLiteral("研究生命的起源"), QClipboard::Clipboard);
    QVERIFY(popup.isVisible());
    // The link text is the index of a word in the pop-up's list, so "3" is 起源; activating it hides
    // the pop-up and searches that word in the main window.
    emit Child<QLabel>(popup, "SelectionPopupText")->linkActivated(QStringLiteral("3"));
    QVERIFY(!popup.isVisible());
    QCOMPARE(m_fixture->RowCaptions(), QStringList{"起源"});
    QVERIFY(Controls(form).display->toPlainText().startsWith(QStringLiteral("【起源】")));
    QVERIFY(form.isVisible());
}

QTEST_MAIN(ReadingWindowTest)
#include "tst_readingwindow.moc"
