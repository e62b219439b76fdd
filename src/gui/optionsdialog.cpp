// SPDX-License-Identifier: MIT
#include "optionsdialog.h"

#include "gbqt.h"
#include "search/shelf.h"
#include "settingsstore.h"
#include "spinedit.h"
#include "store/historylist.h"
#include "store/userlists.h"
#include "uiservices.h"
#include "windowservices.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace lexivo {

namespace {

// Each row keeps the bytes it was loaded from, so text that does not convert cleanly is written
// back as it was unless the user changed it.
constexpr int kStoredRole = Qt::UserRole + 1;

// Copies the stored bytes as they are, with the length taken from size(), so no decoding happens
// and embedded zero bytes are kept.
QByteArray asBytes(const std::string &stored)
{
    return QByteArray(stored.data(), static_cast<qsizetype>(stored.size()));
}

// If the row still carries its loaded bytes and they convert to the text now shown, those bytes
// are returned unchanged; otherwise the shown text is converted anew. A row added with "增加" has no
// stored data, so "新增" or its edit goes through toStored.
std::string rowBytes(const QString &text, const QVariant &data)
{
    const QByteArray bytes = data.toByteArray();
    if (data.isValid() && toQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) == text) {
        return bytes.toStdString();
    }
    return toStored(text);
}

// Shared by the dictionary list and the history list: one headerless column, no tree decoration,
// and at most one selected row.
QTreeWidget *makeOneColumnList(QWidget *parent, const char *name, const QString &accessible)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(accessible);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return list;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Every button is 80 by 26; the fixed size keeps the button rows the same width on each page.
    button->setFixedSize(80, 26);
    // No button is the default: keyPressEvent clicks only a button that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

/// The column of a page: what is added goes from the top down, the list given taking the height
/// the tab bar leaves, so the row of buttons at the bottom is always whole inside the page.
QVBoxLayout *pageColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    return column;
}

/// A row of widgets placed right, each 10 pixels apart.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    // The leading stretch takes the free width, which pushes the buttons to the right edge.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    for (QWidget *button : buttons) {
        row->addWidget(button);
    }
    return row;
}

} // namespace

// The services are kept as references, so they must outlive the dialog; the pages get their data
// at the first show, not here.
OptionsDialog::OptionsDialog(WindowServices &main, DictionaryShelf &shelf, HistoryList &history,
                             SettingsStore &settings, UiServices &ui, QWidget *parent)
    : QDialog(parent), m_main(main), m_shelf(shelf), m_history(history), m_settings(settings), m_ui(ui)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("选项设置"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    // The tab widget ends at y 6 + 246 = 252 and the close button spans 261 to 287, inside the
    // height of 295.
    setFixedSize(420, 295);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setGeometry(6, 6, 408, 246);
    // The three tabs are shown without scroll arrows.
    m_pages->setUsesScrollButtons(false);
    auto *closeButton = makeButton(this, "BitBtn1", QStringLiteral("关闭(&C)"));
    // (420 - 80) / 2 = 170 centres the close button.
    closeButton->move(170, 261);

    // ---- Page 1: dictionaries and match mode.
    m_searchPage = new QWidget;
    m_searchPage->setObjectName(QStringLiteral("TabSheet1"));
    m_pages->addTab(m_searchPage, QStringLiteral("查询选项"));
    m_dictionaryList = makeOneColumnList(m_searchPage, "SelCdLv", QStringLiteral("词典"));
    // The names never need a horizontal scroll bar (a long one is cut at the edge).
    m_dictionaryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dictionaryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *modeBox = new QGroupBox(QStringLiteral("查找方式"), m_searchPage);
    modeBox->setObjectName(QStringLiteral("GroupBox1"));
    modeBox->setFixedHeight(48);
    // The five radio buttons share modeBox, so Qt makes them exclusive; they sit 76 pixels apart
    // at x 10, 86, 162, 238 and 314.
    m_normalMode = new QRadioButton(QStringLiteral("正常"), modeBox);
    m_normalMode->setObjectName(QStringLiteral("Rb_Normal"));
    m_normalMode->setGeometry(10, 20, 72, 20);
    m_exactMode = new QRadioButton(QStringLiteral("精确"), modeBox);
    m_exactMode->setObjectName(QStringLiteral("Rb_Exact"));
    m_exactMode->setGeometry(86, 20, 72, 20);
    m_includeMode = new QRadioButton(QStringLiteral("包含"), modeBox);
    m_includeMode->setObjectName(QStringLiteral("Rb_Include"));
    m_includeMode->setGeometry(162, 20, 72, 20);
    m_pinyinMode = new QRadioButton(QStringLiteral("拼音"), modeBox);
    m_pinyinMode->setObjectName(QStringLiteral("Rb_Pinyin"));
    m_pinyinMode->setGeometry(238, 20, 72, 20);
    m_fullTextMode = new QRadioButton(QStringLiteral("全文"), modeBox);
    m_fullTextMode->setObjectName(QStringLiteral("Rb_FullText"));
    m_fullTextMode->setGeometry(314, 20, 72, 20);
    m_foldBox = new QCheckBox(QStringLiteral("简繁通查"), m_searchPage);
    m_foldBox->setObjectName(QStringLiteral("Cb_Fold"));
    m_liveBox = new QCheckBox(QStringLiteral("即时查找"), m_searchPage);
    m_liveBox->setObjectName(QStringLiteral("Cb_Live"));
    m_autoShowBox = new QCheckBox(QStringLiteral("自动显示"), m_searchPage);
    m_autoShowBox->setObjectName(QStringLiteral("Cb_AutoShow"));
    auto *okButton = makeButton(m_searchPage, "BitBtn2", QStringLiteral("确定"));
    auto *applySearchButton = makeButton(m_searchPage, "BitBtn3", QStringLiteral("应用"));
    QVBoxLayout *searchColumn = pageColumn(m_searchPage);
    // With stretch factor 1 the list takes whatever height the other rows leave.
    searchColumn->addWidget(m_dictionaryList, 1);
    searchColumn->addWidget(modeBox);
    QHBoxLayout *searchButtons = buttonRow({okButton, applySearchButton});
    auto *searchBoxes = new QHBoxLayout;
    searchBoxes->addWidget(m_foldBox);
    searchBoxes->addWidget(m_liveBox);
    searchBoxes->addWidget(m_autoShowBox);
    searchBoxes->addStretch(1);
    searchColumn->addLayout(searchBoxes);
    searchColumn->addLayout(searchButtons);

    // ---- Page 2: history and its capacity.
    m_historyPage = new QWidget;
    m_historyPage->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_historyPage, QStringLiteral("历史记录"));
    auto *keepLabel = new QLabel(QStringLiteral("保存最近的"), m_historyPage);
    keepLabel->setObjectName(QStringLiteral("Label1"));
    keepLabel->setFixedSize(76, 18);
    m_capacityBox = new SpinEdit(m_historyPage);
    m_capacityBox->setObjectName(QStringLiteral("HisSe"));
    m_capacityBox->setAccessibleName(QStringLiteral("保存最近的查询词条数"));
    m_capacityBox->setFixedSize(64, 22);
    // The box offers 0 to kMaxHistoryCapacity entries.
    m_capacityBox->setMinValue(0);
    m_capacityBox->setMaxValue(kMaxHistoryCapacity);
    keepLabel->setBuddy(m_capacityBox);
    auto *entriesLabel = new QLabel(QStringLiteral("条查询词条"), m_historyPage);
    entriesLabel->setObjectName(QStringLiteral("Label2"));
    m_historyList = makeOneColumnList(m_historyPage, "HistoryLv", QStringLiteral("历史记录"));
    // A history row is edited by clicking it again once it is selected, or with the platform's
    // edit key.
    m_historyList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    auto *editButton = makeButton(m_historyPage, "BitBtn8", QStringLiteral("修改"));
    auto *addButton = makeButton(m_historyPage, "BitBtn4", QStringLiteral("增加"));
    auto *removeButton = makeButton(m_historyPage, "BitBtn9", QStringLiteral("删除"));
    auto *applyHistoryButton = makeButton(m_historyPage, "BitBtn5", QStringLiteral("应用"));
    QVBoxLayout *historyColumn = pageColumn(m_historyPage);
    auto *capacityRow = new QHBoxLayout;
    capacityRow->setSpacing(2);
    capacityRow->addWidget(keepLabel);
    capacityRow->addWidget(m_capacityBox);
    capacityRow->addSpacing(4);
    capacityRow->addWidget(entriesLabel);
    capacityRow->addStretch();
    historyColumn->addLayout(capacityRow);
    historyColumn->addWidget(m_historyList, 1);
    historyColumn->addLayout(buttonRow({editButton, addButton, removeButton, applyHistoryButton}));

    // ---- Page 3: favourites.
    m_favouritesPage = new QWidget;
    m_favouritesPage->setObjectName(QStringLiteral("TabSheet3"));
    m_pages->addTab(m_favouritesPage, QStringLiteral("常用词条"));
    m_favouritesList = new QListWidget(m_favouritesPage);
    m_favouritesList->setObjectName(QStringLiteral("UseLb"));
    m_favouritesList->setAccessibleName(QStringLiteral("常用词条"));
    m_favouritesList->setSelectionMode(QAbstractItemView::SingleSelection);
    // All rows are the same size, which lets the list skip measuring each one.
    m_favouritesList->setUniformItemSizes(true);
    auto *chooseButton = makeButton(m_favouritesPage, "BitBtn6", QStringLiteral("选择"));
    QVBoxLayout *favouritesColumn = pageColumn(m_favouritesPage);
    favouritesColumn->addWidget(m_favouritesList, 1);
    favouritesColumn->addLayout(buttonRow({chooseButton}));

    // Turns a member function pointer into a slot closure that runs it through runGuarded, so
    // every command below is guarded in the same way.
    const auto guarded = [this](void (OptionsDialog::*command)()) { return [this, command] { runGuarded(command); }; };
    // Page "查询选项".
    connect(okButton, &QPushButton::clicked, this, guarded(&OptionsDialog::applySearchOptionsAndClose));
    connect(applySearchButton, &QPushButton::clicked, this, guarded(&OptionsDialog::applySearchOptions));
    // Page "历史记录".
    connect(editButton, &QPushButton::clicked, this, guarded(&OptionsDialog::editHistoryItem));
    connect(addButton, &QPushButton::clicked, this, guarded(&OptionsDialog::addHistoryItem));
    connect(removeButton, &QPushButton::clicked, this, guarded(&OptionsDialog::removeHistoryItem));
    connect(applyHistoryButton, &QPushButton::clicked, this, guarded(&OptionsDialog::applyHistoryPage));
    // Page "常用词条".
    connect(chooseButton, &QPushButton::clicked, this, guarded(&OptionsDialog::useFavourite));
    // A double-click on a favourite does the same as "选择".
    connect(m_favouritesList, &QListWidget::itemDoubleClicked, this, guarded(&OptionsDialog::useFavourite));
    // "关闭(&C)" and the close box drop whatever was not applied.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The namespace qualifier is needed because this member's own name would hide the free runGuarded
// inside the class.
void OptionsDialog::runGuarded(void (OptionsDialog::*command)())
{
    lexivo::runGuarded(m_ui, this, [this, command] { (this->*command)(); });
}

void OptionsDialog::showPage(Page page)
{
    switch (page) {
    case Page::Search:
        m_pages->setCurrentWidget(m_searchPage);
        break;
    case Page::History:
        m_pages->setCurrentWidget(m_historyPage);
        break;
    case Page::Favourites:
        m_pages->setCurrentWidget(m_favouritesPage);
        break;
    }
}

void OptionsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The pages load only at the first show; showing the dialog again keeps what the pages held
    // when it was hidden.
    if (!m_shown) {
        m_shown = true;
        loadSearchPage();
        loadHistoryPage();
        loadFavourites();
    }
}

void OptionsDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Escape is swallowed, so it does not reject the dialog; only "关闭(&C)" and the close box do.
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks only a push button that has the focus; with focus elsewhere the key does
        // nothing.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
        }
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// ---- Page "查询选项" ----------------------------------------------------------------------------

void OptionsDialog::loadSearchPage()
{
    // With no mode from the main window, no radio button is set and all five stay as they were.
    if (const std::optional<SearchMode> mode = m_main.searchMode()) {
        switch (*mode) {
        case SearchMode::Normal:
            m_normalMode->setChecked(true);
            break;
        case SearchMode::Exact:
            m_exactMode->setChecked(true);
            break;
        case SearchMode::Include:
            m_includeMode->setChecked(true);
            break;
        case SearchMode::Pinyin:
            m_pinyinMode->setChecked(true);
            break;
        case SearchMode::FullText:
            m_fullTextMode->setChecked(true);
            break;
        }
    } // no mode: no radio button on
    m_foldBox->setChecked(m_main.foldsCharacters());
    m_liveBox->setChecked(m_main.searchesLive());
    m_autoShowBox->setChecked(m_main.showsBestHit());
    m_dictionaryList->clear();
    QList<QTreeWidgetItem *> rows;
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        auto *row = new QTreeWidgetItem(QStringList{toQt(m_shelf.Name(slot))});
        // Rows are checkable but not editable, and the check mirrors whether the shelf has the
        // slot ticked.
        row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        row->setCheckState(0, m_shelf.IsTicked(slot) ? Qt::Checked : Qt::Unchecked);
        rows << row;
    }
    m_dictionaryList->addTopLevelItems(rows);
    // The one column is 5 pixels narrower than the list, and since the horizontal scroll bar is
    // off, longer names are cut.
    m_dictionaryList->setColumnWidth(0, m_dictionaryList->width() - 5);
}

void OptionsDialog::applySearchOptions()
{
    // If no radio button is on, the main window gets its own mode back, which may be empty.
    std::optional<SearchMode> mode = m_main.searchMode(); // no radio button on: the mode stays
    if (m_normalMode->isChecked()) {
        mode = SearchMode::Normal;
    } else if (m_exactMode->isChecked()) {
        mode = SearchMode::Exact;
    } else if (m_includeMode->isChecked()) {
        mode = SearchMode::Include;
    } else if (m_pinyinMode->isChecked()) {
        mode = SearchMode::Pinyin;
    } else if (m_fullTextMode->isChecked()) {
        mode = SearchMode::FullText;
    }
    // Row i stands for slot i.
    const int32_t count = std::min<int32_t>(m_dictionaryList->topLevelItemCount(), m_shelf.SlotCount());
    for (int32_t slot = 0; slot < count; ++slot) {
        m_shelf.SetTicked(slot, m_dictionaryList->topLevelItem(slot)->checkState(0) == Qt::Checked);
    }
    // Tick states reach the shelf first; after that the mode and the three check boxes go to the
    // main window.
    m_main.applySearchOptions(mode);
    m_main.setFoldsCharacters(m_foldBox->isChecked());
    m_main.setSearchesLive(m_liveBox->isChecked());
    m_main.setShowsBestHit(m_autoShowBox->isChecked());
}

void OptionsDialog::applySearchOptionsAndClose()
{
    // The dialog is accepted only after the apply step has returned.
    applySearchOptions();
    accept();
}

// ---- Page "历史记录" ----------------------------------------------------------------------------

void OptionsDialog::loadHistoryPage()
{
    // The box shows HistoryList::OfferedCapacity of the stored capacity.
    m_capacityBox->setValue(HistoryList::OfferedCapacity(m_history.Capacity()));
    m_historyList->clear();
    QList<QTreeWidgetItem *> rows;
    for (const std::string &item : m_history.Items()) {
        auto *row = new QTreeWidgetItem(QStringList{toQt(item)});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        // The loaded bytes are kept under kStoredRole so rowBytes can write unchanged rows back
        // byte for byte.
        row->setData(0, kStoredRole, asBytes(item));
        rows << row;
    }
    m_historyList->addTopLevelItems(rows);
    m_historyList->setColumnWidth(0, m_historyList->width() - 5);
}

int32_t OptionsDialog::capacityValue()
{
    // The box brings a number typed outside 0..200 to the nearer bound, and reads anything that
    // is no whole number as 0.
    const int32_t value = HistoryList::OfferedCapacity(m_capacityBox->value());
    // The settled value is written back into the box, so the user sees the capacity that is used.
    m_capacityBox->setValue(value);
    return value;
}

QTreeWidgetItem *OptionsDialog::selectedHistoryRow() const
{
    const QList<QTreeWidgetItem *> selected = m_historyList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

void OptionsDialog::editHistoryItem()
{
    if (QTreeWidgetItem *row = selectedHistoryRow()) {
        // Focus and the current item are set before editItem, so the editor opens on that row with
        // the keyboard in it.
        m_historyList->setFocus();
        m_historyList->setCurrentItem(row);
        m_historyList->editItem(row, 0); // Enter keeps the edit, Escape drops it
    }
}

void OptionsDialog::addHistoryItem()
{
    // No row is added once the list holds as many rows as the capacity; with capacity 0, or 20
    // rows at capacity 20, nothing happens.
    if (m_historyList->topLevelItemCount() >= capacityValue()) {
        return;
    }
    // The new row has no stored bytes, so rowBytes converts its text when it is applied.
    auto *row = new QTreeWidgetItem(QStringList{QStringLiteral("新增")});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    m_historyList->addTopLevelItem(row);
}

void OptionsDialog::removeHistoryItem()
{
    if (QTreeWidgetItem *row = selectedHistoryRow()) {
        // Deleting a QTreeWidgetItem also takes it out of its tree.
        delete row;
    }
}

void OptionsDialog::applyHistoryPage()
{
    // Reading the capacity first also settles the value in the box before the rows are collected.
    const int32_t capacity = capacityValue();
    // Every row goes into the list and the file, also beyond the capacity.
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(m_historyList->topLevelItemCount()));
    for (int i = 0; i < m_historyList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem &row = *m_historyList->topLevelItem(i);
        items.push_back(rowBytes(row.text(0), row.data(0, kStoredRole)));
    }
    applyHistory(std::move(items), capacity);
}

void OptionsDialog::applyHistory(std::vector<std::string> items, int32_t capacity)
{
    // The capacity is set before the items; the main window is told before the file is written,
    // and the setting is written last.
    m_history.SetCapacity(capacity);
    m_history.SetItems(std::move(items));
    m_main.historyChanged();
    m_history.Save(m_shelf.ProgramFolder()); // a history that cannot be written is kept in memory
    m_settings.writeHistoryCapacity(capacity);
}

// ---- Page "常用词条" ----------------------------------------------------------------------------

void OptionsDialog::loadFavourites()
{
    m_favouritesList->clear();
    // Favourites are read from the program folder each time this runs, which is only at the first
    // show.
    for (const std::string &headword : LoadFavourites(m_shelf.ProgramFolder())) {
        auto *item = new QListWidgetItem(toQt(headword));
        item->setData(kStoredRole, asBytes(headword));
        // A fixed row height of 16 pixels goes with setUniformItemSizes.
        item->setSizeHint(QSize(0, 16));
        m_favouritesList->addItem(item);
    }
}

void OptionsDialog::useFavourite()
{
    const int i = m_favouritesList->currentRow();
    // There must be a current row that is also selected; a current row with no selection does
    // nothing.
    if (i < 0 || i >= m_favouritesList->count() || !m_favouritesList->item(i)->isSelected()) {
        return;
    }
    const QListWidgetItem *item = m_favouritesList->item(i);
    // The item's text was made from its stored bytes, so rowBytes returns the headword exactly as
    // the file held it.
    m_main.setSearchText(rowBytes(item->text(), item->data(kStoredRole)));
    accept();
}

} // namespace lexivo
