// SPDX-License-Identifier: MIT
// The main window: controls and menus, start-up and shutdown, catalogue, settings, history,
// search, display and browsing.
#include "main.h"

#include "apperror.h"
#include "gbqt.h"
#include "gbtext.h"
#include "icons.h"
#include "messages.h"
#include "lexivo_version.h"
#include "resultmodel.h"
#include "selbrow.h"
#include "uiservices.h"
#include "userlists.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <set>

namespace lexivo {

// The one window the program treats as current; the constructor points it at itself, and it is
// cleared on failure or destruction only while it still points at that same window.
TForm1 *Form1 = nullptr;

// This is the default settings source when the constructor is given an empty factory: a native,
// per-user settings store opened under a fixed organisation and application name.
std::unique_ptr<QSettings> OpenProgramSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                       QStringLiteral("Qmtl"));
}

namespace {

// Names of the stored settings.
const QString kExecutableValue = QStringLiteral("执行文件");
const QString kVersionValue = QStringLiteral("版本");
const QString kSearchModeValue = QStringLiteral("查找方式");
const QString kDisplayModeValue = QStringLiteral("显示方式");
const QString kFontNameValue = QStringLiteral("字体名");
const QString kFontSizeValue = QStringLiteral("字体大小");
// These key names are stored as they stand, so renaming one leaves the old value unread and the
// default is written under the new name.
const QString kHistoryCapacityValue = QStringLiteral("历史词条数");

// These are minimum widths for status panels 0 to 3, in the order they are created in
// CreateControls.
constexpr std::array<int, kStatusPanels - 1> kPanelWidths{170, 40, 70, 100}; // the last one stretches

/// Clears a flag at the end of a scope, however it is left.
class FlagScope
{
public:
    // The flag is raised on construction, so the scope's lifetime is exactly the time the flag
    // reads true.
    explicit FlagScope(bool &flag) : Flag(flag) { Flag = true; }
    ~FlagScope() { Flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &Flag;
};

// The button never takes keyboard focus, so clicking it leaves the caret in the search box; its
// tooltip doubles as its accessible name.
QToolButton *MakeSpeedButton(QWidget *parent, const char *name, const QString &hint, Picture picture)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(ThemeIcon(picture));
    button->setIconSize(QSize(14, 14));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Unlike the speed buttons, these buttons keep the default focus policy and show their caption
// beside a 14-pixel icon.
QPushButton *MakeBitBtn(QWidget *parent, const char *name, const QString &caption, Picture picture)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(ThemeIcon(picture));
    button->setIconSize(QSize(14, 14));
    return button;
}

QAction *MakeAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// ---- Construction and layout -------------------------------------------------------------------

QFont TForm1::DesignFont()
{
    // The design font is sized in pixels, not points, so the fixed geometries below keep their
    // proportions on any screen density.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    return font;
}

QFont TForm1::MemoDesignFont()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    return font;
}

// An empty factory falls back to OpenProgramSettings, and a null ui makes the window own a
// QtUiServices, so Ui is never null after construction.
TForm1::TForm1(const QString &programFolder, SettingsFactory settings, UiServices *ui, QWidget *parent)
    : QMainWindow(parent), Settings(settings ? std::move(settings) : SettingsFactory(&OpenProgramSettings))
{
    if (ui == nullptr) {
        OwnUi = std::make_unique<QtUiServices>();
        ui = OwnUi.get();
    }
    Ui = ui;
    setObjectName(QStringLiteral("Form1"));
    // Form1 is set before the controls are built, so handlers run during start-up already see this
    // window.
    Form1 = this;
    try {
        // Step 1: the window and all its controls; step 2: the members start as declared.
        CreateControls();
        CreateMenus();
        ConnectControls();
        StartUp(programFolder);
    } catch (...) {
        // When any step throws, the readers and slot menu items made so far are released and the
        // global is reset before rethrowing, since a window that fails to construct never runs its
        // destructor.
        ReleaseSlots();
        if (Form1 == this) {
            Form1 = nullptr;
        }
        throw;
    }
}

// ReleaseSlots is safe to run twice (after FormClose as well), because it resets pointers and
// nulls the menu items it deletes.
TForm1::~TForm1()
{
    ReleaseSlots();
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

// Controls are placed with fixed geometries inside plain panels rather than layouts; only the
// outer column, the splitter and the right-hand column resize.
void TForm1::CreateControls()
{
    setFont(DesignFont());
    resize(734, 455);
    setMinimumSize(500, 300);
    setWindowIcon(ThemeIcon(Picture::Program));
    // Index 0 is the normal row image and index 1 is the selected-row image; ListView1SelectItem
    // switches between the two with SetImageIndex.
    ImageList1 = {ThemeIcon(Picture::Row), ThemeIcon(Picture::RowSelected)};

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    // Top bar: search box, find button and the four flat buttons.
    Panel4 = new QFrame(central);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(33);
    Panel4->setFrameShape(QFrame::Panel);
    Panel4->setFrameShadow(QFrame::Raised);
    column->addWidget(Panel4);

    Edit1 = new QComboBox(Panel4);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("查询词条"));
    Edit1->setEditable(true);
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->setCompleter(nullptr);
    Edit1->setMaxVisibleItems(20);
    // The editable combo box never adds typed text to its list and has no completer; its items are
    // managed only by SetHistory.
    Edit1->setGeometry(12, 7, 337, 22);

    BitBtn1 = MakeBitBtn(Panel4, "BitBtn1", QStringLiteral("查找"), Picture::Find);
    BitBtn1->setGeometry(351, 7, 57, 20);
    SpeedButton1 = MakeSpeedButton(Panel4, "SpeedButton1", QStringLiteral("总在前面"), Picture::OnTop);
    SpeedButton1->setCheckable(true);
    SpeedButton1->setGeometry(415, 9, 19, 18);
    SpeedButton2 = MakeSpeedButton(Panel4, "SpeedButton2", QStringLiteral("选项"), Picture::Options);
    SpeedButton2->setGeometry(440, 9, 19, 18);
    SpeedButton4 = MakeSpeedButton(Panel4, "SpeedButton4", QStringLiteral("词典管理"), Picture::Manage);
    SpeedButton4->setGeometry(465, 9, 19, 18);
    SpeedButton3 = MakeSpeedButton(Panel4, "SpeedButton3", QStringLiteral("常用词条"), Picture::Favourites);
    SpeedButton3->setGeometry(492, 9, 17, 17);

    // The result list on the left, the display on the right.
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setAccessibleName(QStringLiteral("分隔条"));
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);

    ListModel = new TResultModel(this);
    ListModel->setObjectName(QStringLiteral("ListModel"));
    ListModel->SetImages(ImageList1);
    ListView1 = new QTreeView(Splitter1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("检索结果"));
    ListView1->setModel(ListModel);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setColumnWidth(0, 100);
    ListView1->setColumnWidth(1, 100);
    ListView1->setMinimumWidth(40);

    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The right pane gets the window width less the list and the splitter handle: 734 - 152 - 3 =
    // 579 pixels.
    Splitter1->setSizes({152, 734 - 152 - 3});

    Panel3 = new QWidget(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(29);
    right->addWidget(Panel3);
    BitBtn2 = MakeBitBtn(Panel3, "BitBtn2", QStringLiteral("查选"), Picture::Lookup);
    BitBtn2->setGeometry(8, 4, 62, 21);
    BitBtn3 = MakeBitBtn(Panel3, "BitBtn3", QStringLiteral("字体"), Picture::Font);
    BitBtn3->setGeometry(78, 4, 62, 21);
    SpeedButton5 = new QToolButton(Panel3);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setText(QStringLiteral("梵文"));
    SpeedButton5->setIcon(ThemeIcon(Picture::Sanskrit));
    SpeedButton5->setIconSize(QSize(14, 14));
    SpeedButton5->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton5->setCheckable(true);
    SpeedButton5->setGeometry(149, 4, 63, 21);
    BitBtn5 = MakeBitBtn(Panel3, "BitBtn5", QStringLiteral("打印"), Picture::Print);
    BitBtn5->setGeometry(219, 4, 63, 21);
    BitBtn6 = MakeBitBtn(Panel3, "BitBtn6", QStringLiteral("另存"), Picture::Save);
    BitBtn6->setGeometry(289, 4, 63, 21);
    BitBtn4 = MakeBitBtn(Panel3, "BitBtn4", QStringLiteral("帮助"), Picture::Help);
    BitBtn4->setGeometry(359, 4, 63, 21);

    // The display is read-only but selectable; a selection is what BitBtn2Click looks up, and
    // Timer1Timer enables that button only while one exists.
    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("词条内容"));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFont(MemoDesignFont());
    right->addWidget(Memo1, 1);

    // Status bar with its five panels.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
    // These accessible names line up with panel indices 0 to 4, which SetPanelText uses:
    // dictionary count, status, position, length and search progress.
    static const std::array<const char *, kStatusPanels> panelNames{"词典数", "状态", "位置", "长度", "检索进度"};
    for (int i = 0; i < kStatusPanels; ++i) {
        auto *panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setAccessibleName(QString::fromUtf8(panelNames[static_cast<size_t>(i)]));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        // Only the last panel stretches (factor 1); its 50-pixel minimum keeps the progress text
        // visible when the window is narrow.
        if (i < kStatusPanels - 1) {
            // The designed width, wider only when the system's font needs more for the text.
            panel->setMinimumWidth(kPanelWidths[static_cast<size_t>(i)]);
            StatusBar1->addWidget(panel);
        } else {
            panel->setMinimumWidth(50);
            StatusBar1->addWidget(panel, 1);
        }
        StatusPanels[static_cast<size_t>(i)] = panel;
    }

    // The one-second interval is set here, but the timer only starts at the end of StartUp, once
    // the controls are connected.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
}

// Actions are parented to the window rather than to their menu, so ConnectControls can reach them
// as members and ReleaseSlots can delete slot items on their own.
void TForm1::CreateMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    N7 = MainMenu1->addMenu(QStringLiteral("文件(&File)"));
    N7->setObjectName(QStringLiteral("N7"));
    N10 = MakeAction(this, "N10", QStringLiteral("另存为(Save &As)"));
    N11 = MakeAction(this, "N11", QStringLiteral("打印(&Print)"));
    N27 = MakeAction(this, "N27", QStringLiteral("字体(F&ont)"));
    N13 = MakeAction(this, "N13", QStringLiteral("退出( E&xit)"));
    N7->addAction(N10);
    N7->addAction(N11);
    N7->addAction(N27);
    N7->addSeparator();
    N7->addAction(N13);

    N8 = MainMenu1->addMenu(QStringLiteral("选项(&Option)"));
    N8->setObjectName(QStringLiteral("N8"));
    N16 = MakeAction(this, "N16", QStringLiteral("总在前面(Al&ways On Top)"));
    N16->setCheckable(true);
    Menu_Normal = MakeAction(this, "Menu_Normal", QStringLiteral("正常(&Normal)"));
    Menu_Exact = MakeAction(this, "Menu_Exact", QStringLiteral("精确(Exa&ct)"));
    Menu_Include = MakeAction(this, "Menu_Include", QStringLiteral("包含(&Include)"));
    // The three search modes are checkable but not grouped; SyncOptionMenu keeps exactly one of
    // them checked from SearchMode.
    for (QAction *item : {Menu_Normal, Menu_Exact, Menu_Include}) {
        item->setCheckable(true);
    }
    N8->addAction(N16);
    N8->addSeparator();
    N8->addAction(Menu_Normal);
    N8->addAction(Menu_Exact);
    N8->addAction(Menu_Include);
    N8->addSeparator();
    // The slot items follow here (AddSlotMenuItem).

    N9 = MainMenu1->addMenu(QStringLiteral("帮助(&Help)"));
    N9->setObjectName(QStringLiteral("N9"));
    N14 = MakeAction(this, "N14", QStringLiteral("目录(&Content)"));
    N15 = MakeAction(this, "N15", QStringLiteral("关于(&About)"));
    N9->addAction(N14);
    N9->addAction(N15);

    // This context menu pops up over the result list at the requested point (see ConnectControls).
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N33 = MakeAction(this, "N33", QStringLiteral("加入常用词条(&A)"));
    N31 = MakeAction(this, "N31", QStringLiteral("词典管理"));
    PopupMenu2->addAction(N33);
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(N31);
}

void TForm1::ConnectControls()
{
    // Every handler runs guarded: an error it raises is shown and the program goes on.
    const auto handler = [this](void (TForm1::*method)()) {
        // The handler adapter turns a member function pointer into a slot that runs it through
        // RunGuarded, so an exception from any button or menu handler ends as a message box.
        return [this, method] { RunGuarded([this, method] { (this->*method)(); }); };
    };

    // Top bar.
    Edit1->lineEdit()->installEventFilter(this);
    // Both the combo box and its inner line edit are filtered, because Enter can reach either one
    // depending on which of them holds focus.
    Edit1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, handler(&TForm1::BitBtn1Click));
    connect(SpeedButton1, &QToolButton::clicked, this, handler(&TForm1::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, handler(&TForm1::SpeedButton2Click));
    connect(SpeedButton4, &QToolButton::clicked, this, handler(&TForm1::SpeedButton4Click));
    connect(SpeedButton3, &QToolButton::clicked, this, handler(&TForm1::SpeedButton3Click));

    // Result list.
    ListView1->viewport()->installEventFilter(this);
    // Deselected rows are handled before selected ones, so the old row drops its highlight image
    // before the new row shows its entry; the sets also remove duplicates and keep the rows in
    // ascending order.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                RunGuarded([&] {
                    std::set<int> gone;
                    for (const QItemSelectionRange &range : deselected) {
                        for (int row = range.top(); row <= range.bottom(); ++row) {
                            gone.insert(row);
                        }
                    }
                    // With single selection, a click on another row usually yields one row in each
                    // set, for example row 3 deselected and then row 5 selected.
                    for (int row : gone) {
                        ListView1SelectItem(row, false);
                    }
                    std::set<int> chosen;
                    for (const QItemSelectionRange &range : selected) {
                        for (int row = range.top(); row <= range.bottom(); ++row) {
                            chosen.insert(row);
                        }
                    }
                    for (int row : chosen) {
                        ListView1SelectItem(row, true);
                    }
                });
            });
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not from
    // the view itself.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(ListView1->viewport()->mapToGlobal(pos)); });

    // Display area and its buttons.
    connect(BitBtn2, &QPushButton::clicked, this, handler(&TForm1::BitBtn2Click));
    connect(BitBtn3, &QPushButton::clicked, this, handler(&TForm1::BitBtn3Click));
    connect(SpeedButton5, &QToolButton::clicked, this, handler(&TForm1::SpeedButton5Click));
    connect(BitBtn5, &QPushButton::clicked, this, handler(&TForm1::BitBtn5Click));
    connect(BitBtn6, &QPushButton::clicked, this, handler(&TForm1::BitBtn6Click));
    connect(BitBtn4, &QPushButton::clicked, this, handler(&TForm1::BitBtn4Click));
    // The timer tick is guarded like every other handler, so an error raised inside it is shown
    // instead of escaping.
    connect(Timer1, &QTimer::timeout, this, handler(&TForm1::Timer1Timer));

    // Menus: items that repeat a button run the button's handler.
    connect(N10, &QAction::triggered, this, handler(&TForm1::BitBtn6Click));
    connect(N11, &QAction::triggered, this, handler(&TForm1::BitBtn5Click));
    connect(N27, &QAction::triggered, this, handler(&TForm1::BitBtn3Click));
    connect(N13, &QAction::triggered, this, handler(&TForm1::N13Click));
    connect(N16, &QAction::triggered, this, handler(&TForm1::SpeedButton1Click));
    connect(Menu_Normal, &QAction::triggered, this, handler(&TForm1::Menu_NormalClick));
    connect(Menu_Exact, &QAction::triggered, this, handler(&TForm1::Menu_ExactClick));
    connect(Menu_Include, &QAction::triggered, this, handler(&TForm1::Menu_IncludeClick));
    connect(N14, &QAction::triggered, this, handler(&TForm1::BitBtn4Click));
    connect(N15, &QAction::triggered, this, handler(&TForm1::N15Click));
    connect(N33, &QAction::triggered, this, handler(&TForm1::N33Click));
    connect(N31, &QAction::triggered, this, handler(&TForm1::SpeedButton4Click));
}

// Enter in the search box is consumed here (return true), so the combo box never handles it
// itself; only Edit1KeyDown sees it, and the modifiers make no difference.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit1 || watched == Edit1->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int code = key->key();
            const Qt::KeyboardModifiers shift = key->modifiers();
            RunGuarded([&] { Edit1KeyDown(code, shift); });
            return true;
        }
    }
    // Mouse presses on the list viewport are never consumed; they reach the view after the check
    // below.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on empty space leaves no row selected.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!ListView1->indexAt(mouse->position().toPoint()).isValid()) {
            ListView1->clearSelection();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Start-up and shutdown ---------------------------------------------------------------------

QString TForm1::BuildVersionText()
{
    // The major version fills the high 16 bits and the minor the low 16; for example 3.2 gives
    // 0x00030002 = 196610, which ReadSettings stores under the version key.
    VersionNumber = (kVersionMajor << 16) | (kVersionMinor & 0xFFFFu);
    return QStringLiteral(" V%1.%2.%3(build:%4)")
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionRelease)
        .arg(kVersionBuild);
}

// The order matters: settings come before the font, because FontName and FontSize come from them,
// and the catalogue (read inside ReadSettings) comes before the readers and menu items are built
// from Slots.
void TForm1::StartUp(const QString &programFolder)
{
    VersionText = BuildVersionText();
    setWindowTitle(QStringLiteral("Lexivo ") + VersionText);
    // An empty folder argument means the executable's folder; the result is normalised, so
    // HelpFile and history paths can append file names directly.
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    ProgramFolder = NormaliseFolder(LocalPath(folder));
    HelpFile = ProgramFolder + "qmtl.hlp";
    SanskritOn = false;
    ResultCount = 0;

    ReadSettings();

    QFont memoFont = Memo1->font();
    // An empty stored font name or a size of zero or below leaves that part of the design font
    // unchanged.
    if (!FontName.isEmpty()) {
        memoFont.setFamily(FontName);
    }
    if (FontSize > 0) {
        memoFont.setPointSize(FontSize);
    }
    Memo1->setFont(memoFont);

    CurrentTitle.clear();
    CurrentContent.clear();
    LoadHistory();

    // Every reader is made before its menu item, so AddSlotMenuItem can enable the item only when
    // OpenReader finds the reader open.
    for (int32_t i = 0; i < SlotCount; ++i) {
        const DictionarySlot &slot = Slots[static_cast<size_t>(i)];
        Readers[static_cast<size_t>(i)] = std::make_unique<DictionaryReader>(slot.IndexPath, slot.TitlePath, slot.ContentPath);
        AddSlotMenuItem(i);
    }
    ShowCatalogueStatus();
    SyncOptionMenu();
    // From here on Timer1Timer runs every second.
    Timer1->start();
}

// The Shown flag means centring on the available screen area and focusing the search box happen on
// the first show only, not on later restores.
void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!Shown) {
        Shown = true;
        if (const QScreen *screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
        FormShow();
    }
}

void TForm1::FormShow()
{
    Edit1->setFocus();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // The close is refused while a search or slot work runs; CloseIfRequested repeats it once
    // EndSlotWork or the search loop finds the window idle.
    if (Busy()) {
        // A search or an import is under way: the window closes when it has ended.
        CloseRequested = true;
        event->ignore();
        return;
    }
    // The Closed flag keeps FormClose from running twice if a second close event arrives after the
    // first was accepted.
    if (!Closed) {
        FormClose();
    }
    event->accept();
}

void TForm1::FormClose()
{
    // The close itself is never vetoed: a failing write is shown and the readers go all the same.
    RunGuarded([this] { WriteFontSettings(); });
    // The readers are released only after the font settings write has been attempted, whether or
    // not it succeeded.
    ReleaseSlots();
    Closed = true;
}

void TForm1::N13Click()
{
    close();
}

// Every slot index is cleared, not just those below SlotCount; a null menu item makes the delete a
// no-op.
void TForm1::ReleaseSlots()
{
    for (size_t i = 0; i < Readers.size(); ++i) {
        Readers[i].reset();
        delete SlotMenuItems[i];
        SlotMenuItems[i] = nullptr;
    }
}

// CloseRequested is cleared before close() runs, so the closeEvent it triggers cannot ask for a
// close again.
void TForm1::CloseIfRequested()
{
    if (CloseRequested && !Busy()) {
        CloseRequested = false;
        close();
    }
}

// ---- Catalogue ---------------------------------------------------------------------------------

DictionaryReader *TForm1::OpenReader(int32_t slot) const
{
    // A null result means "skip": the slot is out of range, busy being written, has no reader, or
    // its reader failed to open.
    if (slot < 0 || slot >= SlotCount || slot >= kMaxSlots) {
        return nullptr;
    }
    const auto i = static_cast<size_t>(slot);
    if (SlotBusy[i] || !Readers[i] || !Readers[i]->IsOpen()) {
        return nullptr;
    }
    return Readers[i].get();
}

// While a slot is marked busy, OpenReader refuses it and Busy() reports true, which blocks
// searches, lookups, browsing and closing.
void TForm1::BeginSlotWork(int32_t slot)
{
    if (slot >= 0 && slot < kMaxSlots) {
        SlotBusy[static_cast<size_t>(slot)] = true;
    }
}

void TForm1::EndSlotWork(int32_t slot)
{
    if (slot >= 0 && slot < kMaxSlots) {
        SlotBusy[static_cast<size_t>(slot)] = false;
    }
    // Each end of slot work gives a close that was refused earlier its chance to go ahead.
    CloseIfRequested();
}

// Busy is true during a search or while any slot is marked busy, including slots beyond SlotCount.
bool TForm1::Busy() const
{
    return SearchRunning || std::any_of(SlotBusy.begin(), SlotBusy.end(), [](bool busy) { return busy; });
}

void TForm1::LoadCatalogue()
{
    // Slots beyond kMaxSlots are dropped, so every array indexed by slot (Readers, SlotBusy,
    // SlotMenuItems, SlotNameCache) stays in range.
    Slots = lexivo::LoadCatalogue(ProgramFolder);
    if (Slots.size() > static_cast<size_t>(kMaxSlots)) {
        Slots.resize(static_cast<size_t>(kMaxSlots));
    }
    SlotCount = static_cast<int32_t>(Slots.size());
}

void TForm1::SaveCatalogue()
{
    const int failed = lexivo::SaveCatalogue(Slots);
    // SaveCatalogue returns the index of the first slot whose descriptor could not be written, and
    // a negative value when every write succeeded.
    if (failed >= 0) {
        const std::string message = msg::UnableToWrite(Slots[static_cast<size_t>(failed)].DescriptorPath);
        throw AppError(QFile::decodeName(QByteArray::fromStdString(message)));
    }
}

// Available counts readers OpenReader accepts, so busy or unopened slots are left out; selected
// counts ticked slots whether or not they can be read.
void TForm1::ShowCatalogueStatus()
{
    int available = 0;
    int selected = 0;
    for (int32_t i = 0; i < SlotCount; ++i) {
        available += OpenReader(i) != nullptr ? 1 : 0;
        selected += Slots[static_cast<size_t>(i)].Selected ? 1 : 0;
    }
    SetPanelText(0, QString::number(available) + QStringLiteral("本词典可用/选择了") + QString::number(selected) +
                        QStringLiteral("本词典"));
}

// The caption starts with an accelerator digit one above the index: slot 0 named "X" becomes
// "&1.X", which shows as "1.X" with 1 as its key.
void TForm1::AddSlotMenuItem(int32_t i)
{
    if (i < 0 || i >= SlotCount || i >= kMaxSlots) {
        return;
    }
    const auto slot = static_cast<size_t>(i);
    auto *item =
        new QAction(QStringLiteral("&") + QString::number(i + 1) + QStringLiteral(".") + ToQt(Slots[slot].Name), this);
    item->setObjectName(QStringLiteral("SlotMenuItem%1").arg(i));
    item->setCheckable(true);
    item->setChecked(Slots[slot].Selected);
    item->setEnabled(OpenReader(i) != nullptr);
    N8->addAction(item);
    // The new item is appended before the old one for the same slot is deleted, and deleting the
    // old action also removes it from the menu.
    delete SlotMenuItems[slot];
    SlotMenuItems[slot] = item;
    connect(item, &QAction::triggered, this, [this, item] { RunGuarded([this, item] { SlotMenuItemClick(item); }); });
}

// This reflects the state in the menus; it writes nothing itself.
void TForm1::SyncOptionMenu()
{
    Menu_Normal->setChecked(SearchMode == 0);
    Menu_Exact->setChecked(SearchMode == 1);
    Menu_Include->setChecked(SearchMode == 2);
    for (int32_t i = 0; i < SlotCount; ++i) {
        if (QAction *item = SlotMenuItems[static_cast<size_t>(i)]) {
            item->setChecked(Slots[static_cast<size_t>(i)].Selected);
        }
    }
}

// The slot is found by comparing action pointers; the null check skips empty entries, and a click
// from an item that is no longer listed does nothing.
void TForm1::SlotMenuItemClick(QAction *sender)
{
    for (int32_t i = 0; i < SlotCount; ++i) {
        const auto slot = static_cast<size_t>(i);
        // The selection is toggled, mirrored in the check mark, and then
        // WriteSearchModeAndCatalogue is called.
        if (SlotMenuItems[slot] != nullptr && SlotMenuItems[slot] == sender) {
            Slots[slot].Selected = !Slots[slot].Selected;
            sender->setChecked(Slots[slot].Selected);
            WriteSearchModeAndCatalogue();
            return;
        }
    }
}

// ---- Settings ----------------------------------------------------------------------------------

std::unique_ptr<QSettings> TForm1::OpenSettingsKey() const
{
    // Each call makes a fresh settings object from the factory; a factory that returns null
    // throws, which at start-up ends the program.
    std::unique_ptr<QSettings> key = Settings();
    if (!key) {
        throw AppError(QStringLiteral("Failed to set data for '") + kExecutableValue + QStringLiteral("'"));
    }
    return key;
}

int32_t TForm1::ReadIntegerSetting(QSettings &key, const QString &name, int32_t def)
{
    // A missing value is written with its default and that default is returned, so the store fills
    // itself on first start.
    if (!key.contains(name)) {
        WriteSetting(key, name, def);
        return def;
    }
    const QVariant value = key.value(name);
    bool ok = false;
    qlonglong number = 0;
    // Text is trimmed and read in base 10, so " 12 " reads as 12; any type other than text or an
    // integer throws.
    if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toLongLong(&ok, 10);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt ||
               value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong) {
        number = value.toLongLong(&ok);
    }
    // A 32-bit value, written signed or unsigned.
    if (!ok || number < INT32_MIN || number > static_cast<qlonglong>(UINT32_MAX)) {
        throw AppError(QStringLiteral("Invalid data type for '") + name + QStringLiteral("'"));
    }
    // Values above INT32_MAX are taken as unsigned bit patterns: 4294967295 reads as -1 and
    // 2147483648 reads as INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

// A missing value is written as the default, as in ReadIntegerSetting; text types are accepted,
// and any other type throws.
QString TForm1::ReadStringSetting(QSettings &key, const QString &name, const QString &def)
{
    if (!key.contains(name)) {
        WriteSetting(key, name, def);
        return def;
    }
    const QVariant value = key.value(name);
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    // A value such as a,b read back as a list of two items is returned as "a, b", with a space the
    // original may not have had.
    if (value.typeId() == QMetaType::QStringList) {
        // A text with commas, written by hand without quotes.
        return value.toStringList().join(QStringLiteral(", "));
    }
    throw AppError(QStringLiteral("Invalid data type for '") + name + QStringLiteral("'"));
}

// The sync forces the write now, so a store that cannot be written is reported here rather than
// lost silently.
void TForm1::WriteSetting(QSettings &key, const QString &name, const QVariant &value)
{
    key.setValue(name, value);
    // Without this sync the status below would not reflect the failed write yet.
    key.sync();
    if (key.status() != QSettings::NoError) {
        throw AppError(QStringLiteral("Failed to set data for '") + name + QStringLiteral("'"));
    }
}

// A read or write failure here throws out of StartUp and the constructor, so the window is never
// made.
void TForm1::ReadSettings()
{
    LoadCatalogue(); // the catalogue comes before the settings store is touched
    const auto key = OpenSettingsKey();
    // The executable path and the version are rewritten on every start, whatever they held before.
    WriteSetting(*key, kExecutableValue, QCoreApplication::applicationFilePath());
    WriteSetting(*key, kVersionValue, VersionNumber);
    // Only the low byte is kept: a stored 258 reads as mode 2, and 255 becomes -1 in the signed
    // mode.
    SearchMode = static_cast<int8_t>(static_cast<uint8_t>(ReadIntegerSetting(*key, kSearchModeValue, 0) & 0xFF));
    DisplayMode = static_cast<uint8_t>(ReadIntegerSetting(*key, kDisplayModeValue, 0) & 0xFF);
    FontName = ReadStringSetting(*key, kFontNameValue, QString());
    FontSize = ReadIntegerSetting(*key, kFontSizeValue, 9);
    HistoryCapacity = ReadIntegerSetting(*key, kHistoryCapacityValue, 10);
}

// Only the font is written at close; other settings are written elsewhere or not at all.
void TForm1::WriteFontSettings()
{
    const auto key = OpenSettingsKey();
    WriteSetting(*key, kFontNameValue, FontName);
    WriteSetting(*key, kFontSizeValue, FontSize);
}

// ---- Search history ----------------------------------------------------------------------------

void TForm1::LoadHistory()
{
    std::vector<std::string> items;
    // A failed load still lets the program start with an empty history; only the file path in the
    // message tells the user which file is involved.
    if (lexivo::LoadHistory(ProgramFolder, HistoryCapacity, items) == HistoryLoad::Failed) {
        // The program starts with an empty history instead of ending.
        items.clear();
        ShowMessage(QStringLiteral("无法读写历史记录文件") +
                    QFile::decodeName(QByteArray::fromStdString(ProgramFolder + std::string(kHistoryFile))));
    }
    SetHistory(std::move(items));
}

// The query is taken as the combo's current text converted to the stored form, exactly as typed.
void TForm1::AddToHistory()
{
    AddQueryToHistory(SearchText());
}

void TForm1::AddQueryToHistory(const std::string &query)
{
    // The combo box is refilled and the file rewritten only when AddToHistory reports that the
    // list changed.
    if (lexivo::AddToHistory(History, query, HistoryCapacity)) {
        SetHistory(History);
        SaveHistory();
    }
}

void TForm1::SaveHistory()
{
    lexivo::SaveHistory(ProgramFolder, History); // a history that cannot be written is kept in memory
}

void TForm1::SetHistory(std::vector<std::string> items)
{
    if (&items != &History) {
        History = std::move(items);
    }
    // Clearing the combo box wipes its edit text, so the text is saved first and put back after
    // the items are replaced.
    const QString text = Edit1->currentText();
    QStringList list;
    list.reserve(static_cast<qsizetype>(History.size()));
    for (const std::string &item : History) {
        list << ToQt(item);
    }
    Edit1->clear();
    Edit1->addItems(list);
    // No history item is selected after a refill, so the edit text stays what the user had typed.
    Edit1->setCurrentIndex(-1);
    Edit1->setEditText(text);
}

// ---- Search and result list --------------------------------------------------------------------

std::string TForm1::SearchText() const
{
    // The query passes through the stored encoding, the same form the readers search and the
    // history keeps.
    return ToStored(Edit1->currentText());
}

void TForm1::SetSearchText(const std::string &stored)
{
    Edit1->setEditText(ToQt(stored));
}

// Only Return and Enter reach this method from eventFilter; every other key is ignored here.
void TForm1::Edit1KeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift); // Shift+Enter and Ctrl+Enter search too
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BitBtn1Click();
    }
}

// This single path serves the button, the Enter key and BitBtn2Click; an early return here adds
// nothing to the history.
void TForm1::BitBtn1Click()
{
    if (Busy()) {
        return; // one search at a time; none while a dictionary is being written
    }
    // The check uses the displayed text, before conversion or upper-casing.
    if (Edit1->currentText().isEmpty()) {
        ShowMessage(QStringLiteral("请输入查询词条!"));
        return;
    }
    // The query is read once: text typed while the search yields reaches the next search.
    const std::string query = UpperCaseQuery(SearchText());
    // The search box shows the upper-cased query, so the user sees what was searched.
    SetSearchText(query);

    {
        // SearchRunning is raised for the whole loop, so Busy() refuses a nested search started
        // from events processed in SearchDictionary.
        FlagScope running(SearchRunning);
        // The bracket pairs BeginListUpdate with EndListUpdate, even when an exception leaves the
        // block.
        struct Bracket
        {
            TForm1 &Form;
            explicit Bracket(TForm1 &form) : Form(form) { Form.BeginListUpdate(); }
            ~Bracket() { Form.EndListUpdate(); }
        } bracket(*this);
        // Old results are dropped before any dictionary is searched, so a cancelled search leaves
        // a partial or empty list.
        ClearResults();

        bool ticked = false;
        // A close requested while the search yields stops the loop before the next dictionary.
        for (int32_t slot = 0; slot < SlotCount && !CloseRequested; ++slot) {
            if (!Slots[static_cast<size_t>(slot)].Selected) {
                continue;
            }
            // Panel 4 names the dictionary before the yield in SearchDictionary, so this text is
            // painted while that dictionary is searched.
            SetPanelText(4, QStringLiteral("检索:") + ToQt(Slots[static_cast<size_t>(slot)].Name));
            ticked = true;
            SearchDictionary(query, slot);
        }

        // A close stops the search with no messages and no history entry.
        if (CloseRequested) {
            // The window is closing: the search ends here, quietly.
        } else if (!ticked) {
            ShowMessage(QStringLiteral("请选择一个词典"));
            // With no ticked dictionary the results stay cleared and the query is not added to the
            // history.
            return;
        } else {
            // Panel 4 reports the total found, for example "检索完成。共找到12条", and the first column
            // caption becomes "词条[12]".
            if (ResultCount == 0) {
                ShowMessage(QStringLiteral("没有找到!"));
            }
            SetPanelText(4, QStringLiteral("检索完成。共找到") + QString::number(ResultCount) + QStringLiteral("条"));
            ListModel->SetFirstColumnCaption(QStringLiteral("词条[") + QString::number(ResultCount) +
                                             QStringLiteral("]"));
        }
    }
    // This runs after the scope, once FlagScope has lowered SearchRunning; inside it Busy() would
    // still be true and the close would never go ahead.
    if (CloseRequested) {
        CloseIfRequested();
        return;
    }
    // Only completed searches reach the history, including those that found nothing.
    AddQueryToHistory(query);
}

void TForm1::SearchDictionary(const std::string &query, int32_t slot)
{
    QCoreApplication::processEvents(); // once per ticked dictionary, so the status text is painted
    // The reader is looked up after yielding: whatever ran meanwhile may have replaced it.
    DictionaryReader *reader = OpenReader(slot);
    // A slot that became busy or closed during the yield is skipped without a message.
    if (reader == nullptr) {
        return;
    }
    // FindFirst and FindNext return a negative index when no more entries match; the mode byte is
    // passed from SearchMode as it stands.
    for (int32_t entry = reader->FindFirst(query, static_cast<uint8_t>(SearchMode)); entry >= 0;
         entry = reader->FindNext()) {
        AppendResult(entry, slot);
    }
}

// Past kMaxResults further matches are dropped silently, though the reader still runs to the end
// of its matches.
void TForm1::AppendResult(int32_t entryIndex, int32_t slot)
{
    if (ResultCount >= kMaxResults) {
        return;
    }
    // Each record links a result to its entry, its slot and the model row it was given, which
    // FindResultByRow later maps back.
    ResultRecord &record = Results[static_cast<size_t>(ResultCount)];
    record.EntryIndex = entryIndex;
    record.Slot = static_cast<int8_t>(slot);
    record.Row = AddResultRow(entryIndex, slot);
    ++ResultCount;
}

// A slot whose reader is gone still gets a row, with an empty title.
int32_t TForm1::AddResultRow(int32_t entryIndex, int32_t slot)
{
    const DictionaryReader *reader = OpenReader(slot);
    std::string title = reader != nullptr ? reader->GetTitle(entryIndex) : std::string();
    return ListModel->Append(std::move(title), SlotDisplayName(slot));
}

// One converted name is cached per slot and rebuilt only when the slot's stored name changes, so a
// long result list converts each name once.
const QString &TForm1::SlotDisplayName(int32_t slot)
{
    const auto i = static_cast<size_t>(slot);
    const std::string &name = Slots[i].Name;
    if (SlotNameCache[i].first != name || SlotNameCache[i].second.isNull()) {
        SlotNameCache[i] = {name, ToQt(name)};
        // A null conversion is replaced by an empty string so the isNull test does not force a
        // rebuild on every call.
        if (SlotNameCache[i].second.isNull()) {
            SlotNameCache[i].second = QLatin1String("");
        }
    }
    return SlotNameCache[i].second;
}

// Only the count is reset; the records beyond it are overwritten by later appends.
void TForm1::ClearResults()
{
    ListModel->Clear();
    ResultCount = 0;
}

// The depth counts nested brackets; every Begin is passed on to the model.
void TForm1::BeginListUpdate()
{
    ++ListUpdateDepth;
    ListModel->BeginUpdate();
}

void TForm1::EndListUpdate()
{
    // An End without a matching Begin is ignored, so the model never receives more EndUpdate calls
    // than BeginUpdate calls.
    if (ListUpdateDepth == 0) {
        return;
    }
    --ListUpdateDepth;
    ListModel->EndUpdate();
}

// The new mode takes effect at the next search; only the check marks change here.
void TForm1::Menu_NormalClick()
{
    SearchMode = 0;
    SyncOptionMenu();
}

void TForm1::Menu_ExactClick()
{
    SearchMode = 1;
    SyncOptionMenu();
}

void TForm1::Menu_IncludeClick()
{
    SearchMode = 2;
    SyncOptionMenu();
}

// ---- Entry display and status bar --------------------------------------------------------------

void TForm1::ListView1SelectItem(int32_t row, bool selected)
{
    // The deselected row only loses its highlight image; the display keeps the last entry shown.
    if (!selected) {
        ListModel->SetImageIndex(row, 0);
        return;
    }
    ListModel->SetImageIndex(row, 1);
    // A row without a result record (none should exist) changes nothing but the image.
    const int32_t r = FindResultByRow(row);
    if (r < 0) {
        return;
    }
    const ResultRecord &record = Results[static_cast<size_t>(r)];
    const DictionaryReader *reader = OpenReader(record.Slot);
    if (reader == nullptr) {
        return; // the dictionary is being written: the entry on show stays
    }
    CurrentTitle = reader->GetTitle(record.EntryIndex);
    CurrentContent = reader->GetContent(record.EntryIndex);
    ShowEntry();
    // Panel 2 shows the position among the results, for example "3/12" for the third of twelve.
    SetPanelText(2, QString::number(r + 1) + QStringLiteral("/") + QString::number(ResultCount));
}

// This is a linear scan over the current results; -1 means the row has no record.
int32_t TForm1::FindResultByRow(int32_t row) const
{
    for (int32_t i = 0; i < ResultCount; ++i) {
        if (Results[static_cast<size_t>(i)].Row == row) {
            return i;
        }
    }
    return -1;
}

// The display uses the screen's line ends, while the byte count below is for the stored form.
void TForm1::ShowEntry()
{
    // The stored text is "【" title "】" CR LF content CR LF; the box shows its lines.
    const QString text = QStringLiteral("【") + ToQt(CurrentTitle) + QStringLiteral("】\n") +
                         WithScreenLineEnds(ToQt(CurrentContent)) + QStringLiteral("\n");
    Memo1->setPlainText(text);
    QTextCursor cursor = Memo1->textCursor();
    // The cursor goes back to the start, so a long entry is shown from its top rather than its
    // end.
    cursor.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
    // Two 2-byte brackets and two CR LF pairs.
    const size_t length = CurrentTitle.size() + CurrentContent.size() + 8;
    // For example a 4-byte title with 100 bytes of content gives 112 bytes.
    SetPanelText(3, QStringLiteral("长度:") + QString::number(length) + QStringLiteral(" bytes"));
}

// Looking up a selection starts a search, so it is refused at the same times a search is.
void TForm1::BitBtn2Click()
{
    if (Busy()) {
        return;
    }
    // The selection is put back into the stored line-end form before it is measured or searched.
    const QString selection = WithStoredLineEnds(Memo1->textCursor().selectedText());
    const size_t length = ToStored(selection).size();
    if (length == 0) {
        ShowMessage(QStringLiteral("请选择词条"));
        return;
    }
    // The limit is counted in stored bytes, not in displayed characters.
    if (length > static_cast<size_t>(kLookupLimit)) {
        ShowMessage(QStringLiteral("太长了"));
        return;
    }
    // BitBtn1Click then upper-cases the selection and searches it like typed text.
    Edit1->setEditText(selection);
    BitBtn1Click();
}

// The button state is polled once a second rather than tracked on each selection change.
void TForm1::Timer1Timer()
{
    BitBtn2->setEnabled(Memo1->textCursor().hasSelection());
}

// An out-of-range panel number is ignored.
void TForm1::SetPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < kStatusPanels) {
        StatusPanels[static_cast<size_t>(panel)]->setText(text);
    }
}

// An out-of-range panel number gives an empty string.
QString TForm1::PanelText(int panel) const
{
    if (panel < 0 || panel >= kStatusPanels) {
        return {};
    }
    return StatusPanels[static_cast<size_t>(panel)]->text();
}

// Returns -1 when no row is selected; with single selection there is at most one.
int32_t TForm1::SelectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

// An out-of-range row clears the selection; a valid row is selected through the selection model,
// which emits selectionChanged and so shows its entry.
void TForm1::SelectRow(int32_t row)
{
    if (row < 0 || row >= ListModel->rowCount()) {
        ListView1->clearSelection();
        return;
    }
    const QModelIndex index = ListModel->index(row, 0);
    ListView1->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// This is the row's caption as the model displays it.
QString TForm1::RowCaption(int32_t row) const
{
    return ListModel->Caption(row);
}

// This is the same caption in its stored form, as the model keeps it.
std::string TForm1::RowTitle(int32_t row) const
{
    return ListModel->StoredCaption(row);
}

// This counts the model's rows, which match ResultCount as long as every append returned a new
// row.
int32_t TForm1::RowCount() const
{
    return ListModel->rowCount();
}

// ---- Browsing ----------------------------------------------------------------------------------

void TForm1::BrowseDictionary(int32_t slot)
{
    // A slot outside the catalogue is refused before any reader is touched.
    if (Busy() || slot < 0 || slot >= SlotCount) {
        return; // refused during a search or an import; no dictionary in that slot
    }
    // A reader that is not open is browsed as a dictionary without entries.
    const DictionaryReader *reader = OpenReader(slot);
    // Small dictionaries (up to kBrowseRange entries) are listed whole; larger ones ask for a
    // range, and a cancelled dialog leaves first and end at -1.
    const int32_t count = reader != nullptr ? reader->EntryCount() : 0;
    int32_t first = -1;
    int32_t end = -1;
    if (count <= kBrowseRange) {
        first = 0;
        end = count;
    } else {
        TSBrow chooser(this);
        chooser.FillRanges(count);
        if (Ui->ExecDialog(chooser) == QDialog::Accepted) {
            chooser.GetRange(first, end);
        }
    }
    // This check catches a cancelled range dialog.
    if (first == -1 || end == -1) {
        return;
    }

    // Only entries 0..EntryCount()-1 of the reader as it is now are listed.
    reader = OpenReader(slot);
    // The reader is fetched again because the modal dialog ran the event loop; the range is
    // clamped to the entries it now has, so a chosen range 0..300 over 250 entries lists entries 0
    // to 249.
    const int64_t available = reader != nullptr ? reader->EntryCount() : 0;
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(end, available);
    // The list update is bracketed by hand here, without the scope guard BitBtn1Click uses.
    BeginListUpdate();
    ClearResults();
    // Browsing also stops at kMaxResults, so a very large range lists only its first kMaxResults
    // entries.
    for (int64_t entry = from; entry < to && ResultCount < kMaxResults; ++entry) {
        AppendResult(static_cast<int32_t>(entry), slot);
    }
    ListModel->SetFirstColumnCaption(QStringLiteral("词条[") + QString::number(ResultCount) + QStringLiteral("]"));
    EndListUpdate();
}

// ---- Services ----------------------------------------------------------------------------------

void TForm1::ShowMessage(const QString &text)
{
    // Messages go through the services object, which the constructor supplies when none is given.
    Ui->ShowMessage(this, text);
}

// Messages from handlers are parented to this window.
void TForm1::RunGuarded(const std::function<void()> &handler)
{
    RunGuarded(*Ui, this, handler);
}

// AppError and standard exceptions become a message and the call returns normally; exceptions of
// any other type pass on to the caller.
void TForm1::RunGuarded(UiServices &ui, QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const AppError &error) {
        ui.ShowMessage(parent, error.Message);
    } catch (const std::exception &error) {
        ui.ShowMessage(parent, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace lexivo
