// SPDX-License-Identifier: MIT
#include "set.h"

#include "gbqt.h"
#include "main.h"
#include "spinedit.h"
#include "uiservices.h"
#include "userlists.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace lexivo {

namespace {

// Each row keeps the bytes it was loaded from, so text that does not convert cleanly is written
// back as it was unless the user changed it.
constexpr int kStoredRole = Qt::UserRole + 1;

// Copies the exact byte count, embedded zero bytes included, for keeping in a row's kStoredRole.
QByteArray AsBytes(const std::string &stored)
{
    return QByteArray(stored.data(), static_cast<qsizetype>(stored.size()));
}

// An untouched row is written back byte for byte: its stored bytes are returned when they still
// convert to the shown text. An edited row, or one with no stored bytes, is converted from its
// text with ToStored.
std::string RowBytes(const QString &text, const QVariant &data)
{
    const QByteArray bytes = data.toByteArray();
    // An invalid variant means a row added with 增加, which never had stored bytes.
    if (data.isValid() && ToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) == text) {
        return bytes.toStdString();
    }
    return ToStored(text);
}

// One column without header or tree decoration, and one whole row selectable at a time. Edit
// triggers are left to each caller.
QTreeWidget *MakeOneColumnList(QWidget *parent, const char *name, const QString &accessible)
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

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // No button is the default: keyPressEvent clicks only a button that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// Without an explicit parent the dialog belongs to the main form. It reads and writes that form's
// settings through Form, so the form must outlive it.
TSetupForm::TSetupForm(TForm1 &form, QWidget *parent) : QDialog(parent != nullptr ? parent : &form), Form(form)
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("选项设置"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(420, 295);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(6, 6, 408, 246);
    PageControl1->setUsesScrollButtons(false);
    BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("关闭(&C)"), QRect(170, 261, 80, 26));

    // ---- Page 1: dictionaries and match mode.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("查询选项"));
    SelCdLv = MakeOneColumnList(TabSheet1, "SelCdLv", QStringLiteral("词典"));
    SelCdLv->setGeometry(6, 6, 390, 120);
    SelCdLv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupBox1 = new QGroupBox(QStringLiteral("查找方式"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(6, 130, 390, 48);
    Rb_Normal = new QRadioButton(QStringLiteral("正常"), GroupBox1);
    Rb_Normal->setObjectName(QStringLiteral("Rb_Normal"));
    Rb_Normal->setGeometry(24, 20, 90, 20);
    Rb_Exact = new QRadioButton(QStringLiteral("精确"), GroupBox1);
    Rb_Exact->setObjectName(QStringLiteral("Rb_Exact"));
    Rb_Exact->setGeometry(150, 20, 90, 20);
    Rb_Include = new QRadioButton(QStringLiteral("包含"), GroupBox1);
    Rb_Include->setObjectName(QStringLiteral("Rb_Include"));
    Rb_Include->setGeometry(276, 20, 90, 20);
    BitBtn2 = MakeButton(TabSheet1, "BitBtn2", QStringLiteral("确定"), QRect(226, 184, 80, 26));
    BitBtn3 = MakeButton(TabSheet1, "BitBtn3", QStringLiteral("应用"), QRect(316, 184, 80, 26));

    // ---- Page 2: history and its capacity.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("历史记录"));
    Label1 = new QLabel(QStringLiteral("保存最近的"), TabSheet2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 10, 76, 18);
    HisSe = new TCSpinEdit(TabSheet2);
    HisSe->setObjectName(QStringLiteral("HisSe"));
    HisSe->setAccessibleName(QStringLiteral("保存最近的查询词条数"));
    HisSe->setGeometry(86, 7, 64, 22);
    // The field's bounds match the clamp that CapacityValue applies when the value is read.
    HisSe->SetMinValue(0);
    HisSe->SetMaxValue(kMaxHistoryCapacity);
    Label1->setBuddy(HisSe);
    Label2 = new QLabel(QStringLiteral("条查询词条"), TabSheet2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(156, 10, 100, 18);
    HistoryLv = MakeOneColumnList(TabSheet2, "HistoryLv", QStringLiteral("历史记录"));
    HistoryLv->setGeometry(6, 36, 390, 142);
    // Besides 修改, a history row can be edited in place by clicking it while selected or by the
    // edit key.
    HistoryLv->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    BitBtn8 = MakeButton(TabSheet2, "BitBtn8", QStringLiteral("修改"), QRect(46, 184, 80, 26));
    BitBtn4 = MakeButton(TabSheet2, "BitBtn4", QStringLiteral("增加"), QRect(136, 184, 80, 26));
    BitBtn9 = MakeButton(TabSheet2, "BitBtn9", QStringLiteral("删除"), QRect(226, 184, 80, 26));
    BitBtn5 = MakeButton(TabSheet2, "BitBtn5", QStringLiteral("应用"), QRect(316, 184, 80, 26));

    // ---- Page 3: favourites.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("常用词条"));
    UseLb = new QListWidget(TabSheet3);
    UseLb->setObjectName(QStringLiteral("UseLb"));
    UseLb->setAccessibleName(QStringLiteral("常用词条"));
    UseLb->setGeometry(6, 6, 390, 172);
    UseLb->setSelectionMode(QAbstractItemView::SingleSelection);
    UseLb->setUniformItemSizes(true);
    BitBtn6 = MakeButton(TabSheet3, "BitBtn6", QStringLiteral("选择"), QRect(316, 184, 80, 26));

    // Page 1.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn2Click); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn3Click); });
    // Page 2.
    connect(BitBtn8, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn8Click); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn4Click); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn9Click); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn5Click); });
    // Page 3.
    connect(BitBtn6, &QPushButton::clicked, this, [this] { RunGuarded(&TSetupForm::BitBtn6Click); });
    connect(UseLb, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded(&TSetupForm::UseLbDblClick); });
    // "关闭(&C)" and the close box drop whatever was not applied.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetupForm::RunGuarded(void (TSetupForm::*handler)())
{
    // Each button handler runs inside TForm1::RunGuarded with the main form's Ui and this dialog.
    // What happens when a handler fails is decided there.
    TForm1::RunGuarded(*Form.Ui, this, [this, handler] { (this->*handler)(); });
}

void TSetupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The pages are loaded only on the first showing; a later showing keeps whatever the lists
    // hold.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TSetupForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Escape is swallowed and never closes the dialog; only 关闭 and the close box reject it.
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks only a focused button and is accepted in every case, so QDialog never
        // treats it as accepting the dialog.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
        }
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TSetupForm::FormShow()
{
    LoadSearchPage();
    LoadHistoryPage();
    LoadFavourites();
}

// ---- Page 1 ------------------------------------------------------------------------------------

void TSetupForm::LoadSearchPage()
{
    // SearchMode values 0, 1 and 2 check 正常, 精确 and 包含.
    switch (Form.SearchMode) {
    case 0:
        Rb_Normal->setChecked(true);
        break;
    case 1:
        Rb_Exact->setChecked(true);
        break;
    case 2:
        Rb_Include->setChecked(true);
        break;
    default:
        break; // no mode: no radio button on
    }
    FillDictionaryChecklist();
    // The column takes the list's width less 5 pixels.
    SelCdLv->setColumnWidth(0, SelCdLv->width() - 5);
}

void TSetupForm::FillDictionaryChecklist()
{
    SelCdLv->clear();
    QList<QTreeWidgetItem *> rows;
    // Row i is built from Form.Slots[i], which is how BitBtn3Click maps rows back to slots by
    // index.
    for (int32_t i = 0; i < Form.SlotCount; ++i) {
        const DictionarySlot &slot = Form.Slots[static_cast<size_t>(i)];
        auto *row = new QTreeWidgetItem(QStringList{ToQt(slot.Name)});
        // Checkable but never editable; the check state alone carries the slot's Selected flag.
        row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        row->setCheckState(0, slot.Selected ? Qt::Checked : Qt::Unchecked);
        rows << row;
    }
    SelCdLv->addTopLevelItems(rows);
}

void TSetupForm::BitBtn3Click()
{
    // With no radio button checked, SearchMode keeps its earlier value.
    if (Rb_Normal->isChecked()) {
        Form.SearchMode = 0;
    } else if (Rb_Exact->isChecked()) {
        Form.SearchMode = 1;
    } else if (Rb_Include->isChecked()) {
        Form.SearchMode = 2;
    }
    // Row i stands for slot i.
    const int32_t rows = std::min<int32_t>(SelCdLv->topLevelItemCount(), Form.SlotCount);
    for (int32_t i = 0; i < rows; ++i) {
        Form.Slots[static_cast<size_t>(i)].Selected = SelCdLv->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    // The mode and the ticked dictionaries are written first, then the option menu is made to
    // match.
    Form.WriteSearchModeAndCatalogue();
    Form.SyncOptionMenu();
}

void TSetupForm::BitBtn2Click()
{
    // OK applies page 1 only and then accepts. Changes on page 2 need its own 应用.
    BitBtn3Click();
    accept();
}

// ---- Page 2 ------------------------------------------------------------------------------------

void TSetupForm::LoadHistoryPage()
{
    // The capacity is clamped before it is shown. Each history row keeps its original bytes in
    // kStoredRole so untouched rows are saved unchanged.
    HisSe->SetValue(std::clamp<int32_t>(Form.HistoryCapacity, 0, kMaxHistoryCapacity));
    HistoryLv->clear();
    QList<QTreeWidgetItem *> rows;
    for (const std::string &item : Form.History) {
        auto *row = new QTreeWidgetItem(QStringList{ToQt(item)});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        row->setData(0, kStoredRole, AsBytes(item));
        rows << row;
    }
    HistoryLv->addTopLevelItems(rows);
    HistoryLv->setColumnWidth(0, HistoryLv->width() - 5);
}

int32_t TSetupForm::CapacityValue()
{
    // The box brings a number typed outside 0..200 to the nearer bound, and reads anything that
    // is no whole number as 0.
    const int32_t value = std::clamp<int32_t>(HisSe->Value(), 0, kMaxHistoryCapacity);
    // Writes the clamped number back so the field shows the value actually used.
    HisSe->SetValue(value);
    return value;
}

QTreeWidgetItem *TSetupForm::SelectedHistoryRow() const
{
    const QList<QTreeWidgetItem *> selected = HistoryLv->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

void TSetupForm::BitBtn8Click()
{
    if (QTreeWidgetItem *row = SelectedHistoryRow()) {
        HistoryLv->setFocus();
        HistoryLv->setCurrentItem(row);
        HistoryLv->editItem(row, 0); // Enter keeps the edit, Escape drops it
    }
}

void TSetupForm::BitBtn4Click()
{
    // Adding stops at the capacity: with capacity 20 and 20 rows nothing is added, and capacity 0
    // blocks adding entirely. A new row has no stored bytes, so on apply it is converted from its
    // text.
    if (HistoryLv->topLevelItemCount() >= CapacityValue()) {
        return;
    }
    auto *row = new QTreeWidgetItem(QStringList{QStringLiteral("新增")});
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    HistoryLv->addTopLevelItem(row);
}

void TSetupForm::BitBtn9Click()
{
    if (QTreeWidgetItem *row = SelectedHistoryRow()) {
        // Deleting the item also removes it from HistoryLv.
        delete row;
    }
}

std::string TSetupForm::StoredText(const QTreeWidgetItem &item)
{
    return RowBytes(item.text(0), item.data(0, kStoredRole));
}

void TSetupForm::BitBtn5Click()
{
    // The capacity is read, clamped and stored before the rows are collected.
    Form.HistoryCapacity = CapacityValue();
    // Every row goes into the list and the file, also beyond the capacity.
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(HistoryLv->topLevelItemCount()));
    for (int i = 0; i < HistoryLv->topLevelItemCount(); ++i) {
        items.push_back(StoredText(*HistoryLv->topLevelItem(i)));
    }
    // The rows go over in list order. The list is saved and the capacity written only after
    // SetHistory.
    Form.SetHistory(std::move(items));
    Form.SaveHistory();
    Form.WriteHistoryCapacity();
}

// ---- Page 3 ------------------------------------------------------------------------------------

void TSetupForm::LoadFavourites()
{
    UseLb->clear();
    // Favourites are read again from the program folder each time the page loads. This page never
    // writes them; it only picks one.
    for (const std::string &headword : lexivo::LoadFavourites(Form.ProgramFolder)) {
        auto *item = new QListWidgetItem(ToQt(headword));
        item->setData(kStoredRole, AsBytes(headword));
        // Rows are 16 pixels high; with uniform item sizes the list need not measure each item.
        item->setSizeHint(QSize(0, 16));
        UseLb->addItem(item);
    }
}

void TSetupForm::BitBtn6Click()
{
    const int i = UseLb->currentRow();
    // Needs a current row that is also selected; a current row whose selection was cleared does
    // nothing.
    if (i < 0 || i >= UseLb->count() || !UseLb->item(i)->isSelected()) {
        return;
    }
    const QListWidgetItem *item = UseLb->item(i);
    // The main form receives the row's original bytes unless its text no longer matches them, and
    // the dialog then closes by accepting.
    Form.SetSearchText(RowBytes(item->text(), item->data(kStoredRole)));
    accept();
}

void TSetupForm::UseLbDblClick()
{
    // A double-click goes through the same checks as 选择.
    BitBtn6Click();
}

} // namespace lexivo
