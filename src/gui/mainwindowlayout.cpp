// SPDX-License-Identifier: MIT
// The main window's areas as they are built: the top bar, the result list beside the display with
// its button row, the status bar and the menus. Every control keeps its fixed object name.
#include "appsetup.h"
#include "entryview.h"
#include "icons.h"
#include "mainwindow.h"
#include "resultmodel.h"
#include "soundplayer.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lexivo {

namespace {

// First-start width of the result list, in pixels. The display panel gets 734 - 152 - 3 = 579 of
// the window width; 734 is the same figure as kCentralWidth in the character panel code, and 3 is
// the splitter's handle width.
constexpr int kFirstListWidth = 152;
// Minimum widths for every status panel except the last, in order. The last panel has no entry
// here: it gets a minimum of 50 and takes all the width left over.
constexpr std::array<int, kStatusPanels - 1> kPanelWidths{170, 40, 70, 100}; // the last one stretches

// Builds an icon-only, auto-raised tool button with a 14 by 14 icon. It takes no keyboard focus.
// Because it has no text, the hint serves as both tooltip and accessible name. The caller places
// the button with setGeometry.
QToolButton *makeFlatButton(QWidget *parent, const char *name, const QString &hint, Picture picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(themeIcon(picture));
    button->setIconSize(QSize(14, 14));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Builds a captioned push button with a 14 by 14 icon at an absolute place inside parent. The rows
// it is used in have no layout, so place alone decides where the button sits.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, Picture picture, QRect place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(themeIcon(picture));
    button->setIconSize(QSize(14, 14));
    button->setGeometry(place);
    return button;
}

// Sets only the caption and the fixed object name. Checkability, shortcuts and menu placement are
// left to the caller.
QAction *makeAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Takes the kWindowFace family at a size in pixels rather than points, then passes it through
// withHanFallbacks before returning it.
QFont MainWindow::windowFont(int pixels)
{
    QFont font(QString::fromUtf16(kWindowFace));
    font.setPixelSize(pixels);
    return withHanFallbacks(font);
}

// The 15-pixel window face. chooseFont and toggleSanskrit fall back to this family whenever
// m_fontName is empty.
QFont MainWindow::displayDefaultFont()
{
    return windowFont(15);
}

// The top bar's children are placed at fixed pixel positions, not by a layout. Read left to right:
// search box 12 to 313, handwriting 315 to 349, find 351 to 408, then the flat buttons from 415.
// The gap from about 509 to 568 is left for the reading button before the mode box.
void MainWindow::setupTopBar(QWidget *central)
{
    // Search box, find button and the four flat buttons.
    m_topBar = new QFrame(central);
    m_topBar->setObjectName(QStringLiteral("Panel4"));
    m_topBar->setFixedHeight(33);
    m_topBar->setFrameShape(QFrame::Panel);
    m_topBar->setFrameShadow(QFrame::Raised);
    // The central layout receives the top bar first and the splitter afterwards in
    // setupResultsAndDisplay. So this must run first for the bar to sit above the list and
    // display. central must already have a layout.
    central->layout()->addWidget(m_topBar);

    m_searchBox = new QComboBox(m_topBar);
    m_searchBox->setObjectName(QStringLiteral("Edit1"));
    m_searchBox->setAccessibleName(QStringLiteral("查询词条"));
    m_searchBox->setEditable(true);
    // Entering text never adds an item to the drop-down list, and no completer offers suggestions
    // while typing.
    m_searchBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchBox->setCompleter(nullptr);
    m_searchBox->setMaxVisibleItems(20);
    m_searchBox->setGeometry(12, 7, 301, 22);
    // The handwriting pad beside the search box, for a character the user cannot type.
    m_handwritingButton = new QToolButton(m_topBar);
    m_handwritingButton->setObjectName(QStringLiteral("HandwritingButton"));
    m_handwritingButton->setText(QStringLiteral("手写"));
    m_handwritingButton->setToolTip(QStringLiteral("手写查字 (Ctrl+H)"));
    m_handwritingButton->setAccessibleName(QStringLiteral("手写"));
    m_handwritingButton->setAutoRaise(true);
    m_handwritingButton->setFocusPolicy(Qt::NoFocus);
    m_handwritingButton->setGeometry(315, 7, 34, 22);

    m_findButton = makeButton(m_topBar, "BitBtn1", QStringLiteral("查找"), Picture::Find, QRect(351, 7, 57, 20));
    m_onTopButton = makeFlatButton(m_topBar, "SpeedButton1", QStringLiteral("总在前面"), Picture::OnTop);
    m_onTopButton->setCheckable(true);
    m_onTopButton->setGeometry(415, 9, 19, 18);
    m_optionsButton = makeFlatButton(m_topBar, "SpeedButton2", QStringLiteral("选项"), Picture::Options);
    m_optionsButton->setGeometry(440, 9, 19, 18);
    m_managerButton = makeFlatButton(m_topBar, "SpeedButton4", QStringLiteral("词典管理"), Picture::Manage);
    m_managerButton->setGeometry(465, 9, 19, 18);
    m_favouritesButton = makeFlatButton(m_topBar, "SpeedButton3", QStringLiteral("常用词条"), Picture::Favourites);
    m_favouritesButton->setGeometry(492, 9, 17, 17);

    // The search mode at hand, after the reading button (setupReading); the option menu's modes
    // in the same order.
    m_modeBox = new QComboBox(m_topBar);
    m_modeBox->setObjectName(QStringLiteral("ComboBox1"));
    m_modeBox->setAccessibleName(QStringLiteral("查找方式"));
    // The item order must match SearchMode's order. syncOptionMenu selects
    // static_cast<int>(*m_searchMode) here, and sets -1 (no item) when there is no mode.
    m_modeBox->addItems({QStringLiteral("正常"), QStringLiteral("精确"), QStringLiteral("包含"), QStringLiteral("拼音"),
                         QStringLiteral("全文")});
    m_modeBox->setToolTip(QStringLiteral("查找方式 (Ctrl+1 … Ctrl+5)"));
    // Click focus only, so Tab moves past the mode box.
    m_modeBox->setFocusPolicy(Qt::ClickFocus);
    m_modeBox->setGeometry(568, 7, 66, 22);

    // Single shot: each start runs the live search once, after kLivePause. setSearchesLive(false)
    // stops a pending run, and setSearchMode starts it with no delay when the mode changes during
    // live search.
    m_liveTimer = new QTimer(this);
    m_liveTimer->setObjectName(QStringLiteral("LiveTimer"));
    m_liveTimer->setSingleShot(true);
    m_liveTimer->setInterval(kLivePause);
}

void MainWindow::setupResultsAndDisplay(QWidget *central)
{
    // The result list on the left, the display on the right.
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    // The 3-pixel handle is the 3 subtracted from the display's first width below.
    m_splitter->setHandleWidth(3);
    m_splitter->setAccessibleName(QStringLiteral("分隔条"));
    m_splitter->setChildrenCollapsible(false);
    // The static_cast assumes central's layout is a QVBoxLayout; addWidget on the base class gives
    // no stretch. With stretch 1, the splitter takes all the height the fixed 33-pixel top bar
    // leaves.
    static_cast<QVBoxLayout *>(central->layout())->addWidget(m_splitter, 1);

    // Two icons, plain row and selected row, kept on the window and handed to the model.
    m_rowIcons = {themeIcon(Picture::Row), themeIcon(Picture::RowSelected)};
    m_resultModel = new ResultModel(this);
    m_resultModel->setObjectName(QStringLiteral("ListModel"));
    m_resultModel->setImages(m_rowIcons);
    m_resultView = new QTreeView(m_splitter);
    m_resultView->setObjectName(QStringLiteral("ListView1"));
    m_resultView->setAccessibleName(QStringLiteral("检索结果"));
    m_resultView->setModel(m_resultModel);
    m_resultView->setRootIsDecorated(false);
    m_resultView->setItemsExpandable(false);
    m_resultView->setUniformRowHeights(true);
    m_resultView->setAllColumnsShowFocus(true);
    m_resultView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultView->setIconSize(QSize(16, 16));
    m_resultView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dictionary's name gets the width its names need, but never more than half the list; the
    // headword the rest, or more when its headwords need it, with a horizontal scroll bar then
    // (fitNameColumn).
    m_resultView->header()->setStretchLastSection(false);
    m_resultView->header()->setSectionsMovable(false);
    m_resultView->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_resultView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_resultView->setMinimumWidth(40);

    m_displayPanel = new QWidget(m_splitter);
    m_displayPanel->setObjectName(QStringLiteral("Panel2"));
    auto *right = new QVBoxLayout(m_displayPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // First start: a list 152 pixels wide; a larger window gives the list a fifth of the extra.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 4);
    m_splitter->setSizes({kFirstListWidth, 734 - kFirstListWidth - 3});

    // The button row above the display.
    m_displayButtons = new QWidget(m_displayPanel);
    m_displayButtons->setObjectName(QStringLiteral("Panel3"));
    m_displayButtons->setFixedHeight(29);
    // The splitter stops before the last button leaves the row.
    m_displayButtons->setMinimumWidth(359 + 63 + 8);
    right->addWidget(m_displayButtons);
    QWidget *row = m_displayButtons;
    m_lookUpButton = makeButton(row, "BitBtn2", QStringLiteral("查选"), Picture::Lookup, QRect(8, 4, 62, 21));
    m_fontButton = makeButton(row, "BitBtn3", QStringLiteral("字体"), Picture::Font, QRect(78, 4, 62, 21));
    m_sanskritButton = new QToolButton(row);
    m_sanskritButton->setObjectName(QStringLiteral("SpeedButton5"));
    m_sanskritButton->setText(QStringLiteral("梵文"));
    m_sanskritButton->setIcon(themeIcon(Picture::Sanskrit));
    m_sanskritButton->setIconSize(QSize(14, 14));
    m_sanskritButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sanskritButton->setCheckable(true);
    m_sanskritButton->setGeometry(149, 4, 63, 21);
    m_printButton = makeButton(row, "BitBtn5", QStringLiteral("打印"), Picture::Print, QRect(219, 4, 63, 21));
    m_saveButton = makeButton(row, "BitBtn6", QStringLiteral("另存"), Picture::Save, QRect(289, 4, 63, 21));
    m_helpButton = makeButton(row, "BitBtn4", QStringLiteral("帮助"), Picture::Help, QRect(359, 4, 63, 21));

    m_display = new EntryView(m_displayPanel);
    m_display->setObjectName(QStringLiteral("Memo1"));
    m_display->setAccessibleName(QStringLiteral("词条内容"));
    // Links and selection work, by mouse and by keyboard, but the text cannot be edited. Selected
    // text is what speak reads aloud.
    m_display->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // With the scroll bar always present, the wrapping width does not change between short and
    // long entries. m_plainText is set the same way and gets the display's geometry when printing,
    // so its lines break where the display's do.
    m_display->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_display->setLineWrapMode(QTextEdit::WidgetWidth);
    m_display->setFont(displayDefaultFont());
    right->addWidget(m_display, 1);
    // The entry's text as it was always shown, never on screen: printing lays it out at the
    // display's width, saving writes it.
    m_plainText = new QPlainTextEdit(m_displayPanel);
    m_plainText->setObjectName(QStringLiteral("EntryText"));
    m_plainText->setReadOnly(true);
    m_plainText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_plainText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_plainText->setFocusPolicy(Qt::NoFocus);
    m_plainText->hide();
    m_sound = new SoundPlayer(this);
    m_zoomInAction = makeAction(this, "PageZoomIn", QStringLiteral("放大"));
    // Besides the platform's zoom-in key, Ctrl+= also zooms in, so no Shift is needed on layouts
    // where + shares the = key.
    m_zoomInAction->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOutAction = makeAction(this, "PageZoomOut", QStringLiteral("缩小"));
    m_zoomOutAction->setShortcut(QKeySequence::ZoomOut);
    // The zoom actions are in no menu. Adding them to the window with WindowShortcut makes their
    // keys work anywhere in the window.
    for (QAction *zoom : {m_zoomInAction, m_zoomOutAction}) {
        zoom->setShortcutContext(Qt::WindowShortcut);
        addAction(zoom);
    }

    // A repeating timer with a one-second interval; it is not single shot.
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setObjectName(QStringLiteral("Timer1"));
    m_selectionTimer->setInterval(1000);
}

void MainWindow::setupStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(true);
    setStatusBar(m_statusBar);
    // One name for each panel, in index order. Each name is fixed as the accessible description
    // and is also the starting accessible name, which setPanelText later replaces with the panel's
    // text.
    static const std::array<const char *, kStatusPanels> panelNames{"词典数", "状态", "位置", "长度", "检索进度"};
    for (int i = 0; i < kStatusPanels; ++i) {
        auto *panel = new QLabel(m_statusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The role is the description; the name follows the text (setPanelText).
        panel->setAccessibleDescription(QString::fromUtf8(panelNames[static_cast<size_t>(i)]));
        panel->setAccessibleName(panel->accessibleDescription());
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        // The fixed-width panels come first. The last panel is added with stretch 1 so it absorbs
        // whatever width the status bar has to spare.
        if (i < kStatusPanels - 1) {
            // The set width, wider only when the system's font needs more for the text.
            panel->setMinimumWidth(kPanelWidths[static_cast<size_t>(i)]);
            m_statusBar->addWidget(panel);
        } else {
            panel->setMinimumWidth(50);
            m_statusBar->addWidget(panel, 1);
        }
        // Panels are stored by their index, which is the order of panelNames. setPanelText calls
        // such as StatusPanel::SearchProgress rely on that order.
        m_statusPanels[static_cast<size_t>(i)] = panel;
    }
}

void MainWindow::setupMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));

    // File menu.
    m_fileMenu = menuBar()->addMenu(QStringLiteral("文件(&File)"));
    m_fileMenu->setObjectName(QStringLiteral("N7"));
    m_saveAction = makeAction(this, "N10", QStringLiteral("另存为(Save &As)"));
    m_printAction = makeAction(this, "N11", QStringLiteral("打印(&Print)"));
    m_fontAction = makeAction(this, "N27", QStringLiteral("字体(F&ont)"));
    m_exitAction = makeAction(this, "N13", QStringLiteral("退出( E&xit)"));
    m_fileMenu->addActions({m_saveAction, m_printAction, m_fontAction});
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    // Option menu: always on top, the five modes, "简繁通查", then one item per dictionary
    // (addDictionaryAction).
    m_optionMenu = menuBar()->addMenu(QStringLiteral("选项(&Option)"));
    m_optionMenu->setObjectName(QStringLiteral("N8"));
    m_onTopAction = makeAction(this, "N16", QStringLiteral("总在前面(Al&ways On Top)"));
    m_onTopAction->setCheckable(true);
    m_normalModeAction = makeAction(this, "Menu_Normal", QStringLiteral("正常(&Normal)"));
    m_exactModeAction = makeAction(this, "Menu_Exact", QStringLiteral("精确(Exa&ct)"));
    m_includeModeAction = makeAction(this, "Menu_Include", QStringLiteral("包含(&Include)"));
    m_pinyinModeAction = makeAction(this, "Menu_Pinyin", QStringLiteral("拼音(&Pinyin)"));
    m_fullTextModeAction = makeAction(this, "Menu_FullText", QStringLiteral("全文(&Full Text)"));
    m_foldAction = makeAction(this, "Menu_Fold", QStringLiteral("简繁通查(&Traditional = Simplified)"));
    m_foldAction->setCheckable(true);
    m_liveAction = makeAction(this, "Menu_Live", QStringLiteral("即时查找(&Look Up As You Type)"));
    m_liveAction->setCheckable(true);
    m_autoShowAction = makeAction(this, "Menu_AutoShow", QStringLiteral("自动显示(&Auto Show)"));
    m_autoShowAction->setCheckable(true);
    m_handwritingAction = makeAction(this, "HandwritingItem", QStringLiteral("手写查字(&Handwriting)"));
    // Ctrl+H, the same key as the handwriting button's tooltip.
    m_handwritingAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_handwritingAction->setShortcutContext(Qt::WindowShortcut);
    // The same pattern as the search modes below. Actions in a closed menu get no key events, so
    // the window holds them too.
    addAction(m_handwritingAction); // the key works with the menu closed
    m_radicalAction = makeAction(this, "RadicalItem", QStringLiteral("部首查字(&Radicals)"));
    m_componentAction = makeAction(this, "ComponentItem", QStringLiteral("部件查字(Com&ponents)"));
    m_optionMenu->addAction(m_onTopAction);
    m_optionMenu->addActions({m_handwritingAction, m_radicalAction, m_componentAction});
    m_optionMenu->addSeparator();
    // Qt::Key_1 through Qt::Key_5 are consecutive key codes. Counting up from Key_1 therefore
    // gives Normal Ctrl+1 through Full Text Ctrl+5, matching the mode box's tooltip.
    int key = Qt::Key_1;
    for (QAction *mode :
         {m_normalModeAction, m_exactModeAction, m_includeModeAction, m_pinyinModeAction, m_fullTextModeAction}) {
        mode->setCheckable(true);
        mode->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(key++)));
        mode->setShortcutContext(Qt::WindowShortcut);
        addAction(mode); // the keys work with the menu closed
        m_optionMenu->addAction(mode);
    }
    m_optionMenu->addAction(m_foldAction);
    m_optionMenu->addAction(m_liveAction);
    // setupCharacters inserts 字的信息 right after this item, which puts it before the separator that
    // follows.
    m_optionMenu->addAction(m_autoShowAction);
    m_optionMenu->addSeparator();
    m_toneColoursAction = makeAction(this, "Menu_ToneColours", QStringLiteral("声调着色(&Tone Colours)"));
    m_toneColoursAction->setCheckable(true);
    m_pickedOnlyAction = makeAction(this, "Menu_PickedOnly", QStringLiteral("只显示所选词条(&Picked Entry Only)"));
    m_pickedOnlyAction->setCheckable(true);
    m_optionMenu->addAction(m_toneColoursAction);
    m_optionMenu->addAction(m_pickedOnlyAction);
    // The closing separator sets off the per-dictionary items. addDictionaryAction appends them
    // with addAction, so they always come after it, numbered &1, &2 and so on.
    m_optionMenu->addSeparator();

    // Help menu.
    m_helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&Help)"));
    m_helpMenu->setObjectName(QStringLiteral("N9"));
    m_helpAction = makeAction(this, "N14", QStringLiteral("目录(&Content)"));
    m_aboutAction = makeAction(this, "N15", QStringLiteral("关于(&About)"));
    m_helpMenu->addActions({m_helpAction, m_aboutAction});

    // The result list's pop-up menu.
    m_resultMenu = new QMenu(this);
    m_resultMenu->setObjectName(QStringLiteral("PopupMenu2"));
    m_addFavouriteAction = makeAction(this, "N33", QStringLiteral("加入常用词条(&A)"));
    m_manageAction = makeAction(this, "N31", QStringLiteral("词典管理"));
    m_resultMenu->addAction(m_addFavouriteAction);
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(m_manageAction);
}

} // namespace lexivo
