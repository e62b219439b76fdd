// SPDX-License-Identifier: MIT
#include "mng.h"

#include "cre.h"
#include "gbqt.h"
#include "im.h"
#include "main.h"
#include "uiservices.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace lexivo {

// The dialog works on form's catalogue by reference, so form must outlive it; with no parent
// given, form becomes the Qt parent and deletes the dialog with itself.
TMngForm::TMngForm(TForm1 &form, QWidget *parent) : QDialog(parent != nullptr ? parent : &form), Form(form)
{
    setObjectName(QStringLiteral("MngForm"));
    setWindowTitle(QStringLiteral("词典管理"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    // All children sit at fixed coordinates that assume this 405 by 224 size.
    setFixedSize(405, 224);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    SelCdLv = new QTreeWidget(this);
    SelCdLv->setObjectName(QStringLiteral("SelCdLv"));
    SelCdLv->setAccessibleName(QStringLiteral("词典"));
    SelCdLv->setGeometry(8, 8, 389, 138);
    SelCdLv->setColumnCount(1);
    SelCdLv->setHeaderHidden(true);
    SelCdLv->setColumnWidth(0, 165);
    SelCdLv->setRootIsDecorated(false);
    SelCdLv->setSelectionMode(QAbstractItemView::SingleSelection);
    SelCdLv->setSelectionBehavior(QAbstractItemView::SelectRows);
    SelCdLv->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The four action buttons in one row, "关闭(&C)" centred below them.
    const auto makeButton = [this](const char *name, const QString &caption, int x, int y) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, y, 89, 26);
        return button;
    };
    // Buttons 1, 3, 4 and 6 are 100 pixels apart at y 154; "关闭(&C)" at x 158 is centred, since
    // (405 - 89) / 2 = 158.
    BitBtn1 = makeButton("BitBtn1", QStringLiteral("新增词典"), 8, 154);
    BitBtn3 = makeButton("BitBtn3", QStringLiteral("导出文件"), 108, 154);
    BitBtn4 = makeButton("BitBtn4", QStringLiteral("导入词条"), 208, 154);
    BitBtn6 = makeButton("BitBtn6", QStringLiteral("浏览词典"), 308, 154);
    BitBtn5 = makeButton("BitBtn5", QStringLiteral("关闭(&C)"), 158, 190);
    // As the default button, Enter in the dialog presses "浏览词典", which closes it with OK.
    BitBtn6->setDefault(true);

    // Each handler is called through RunGuarded rather than directly, so the main window's Ui and
    // this dialog take part in every call.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunGuarded(&TMngForm::BitBtn1Click); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { RunGuarded(&TMngForm::BitBtn3Click); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { RunGuarded(&TMngForm::BitBtn4Click); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { RunGuarded(&TMngForm::BitBtn6Click); });
    // Escape and the close box reject through QDialog itself.
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::reject);

    // Tab goes from the list through the buttons in their left-to-right order and ends on
    // "关闭(&C)".
    setTabOrder(SelCdLv, BitBtn1);
    setTabOrder(BitBtn1, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);
    setTabOrder(BitBtn4, BitBtn6);
    setTabOrder(BitBtn6, BitBtn5);
}

// Wraps the member pointer in a lambda so TForm1::RunGuarded can take a plain callable, with the
// main window's Ui and this dialog as its other arguments.
void TMngForm::RunGuarded(void (TMngForm::*handler)())
{
    TForm1::RunGuarded(*Form.Ui, this, [this, handler] { (this->*handler)(); });
}

void TMngForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown makes FormShow run on the first show only; a later show keeps the list as it was, and
    // the handlers that change slots refill it themselves.
    if (!Shown) {
        Shown = true;
        FormShow();
    }
}

void TMngForm::FormShow()
{
    FillDictionaryList();
}

// Accept, reject, Escape and the close box all end here, so while ImportRunning is set every way
// of closing is ignored.
void TMngForm::done(int result)
{
    if (ImportRunning) {
        return; // the dialog closes once its import has ended
    }
    QDialog::done(result);
}

void TMngForm::FillDictionaryList()
{
    // Rows are built in slot order 0 to SlotCount - 1 and added in one call, which keeps row i
    // equal to slot i.
    SelCdLv->clear();
    QList<QTreeWidgetItem *> rows;
    for (int32_t i = 0; i < Form.SlotCount; ++i) {
        rows << new QTreeWidgetItem(QStringList{ToQt(Form.Slots[static_cast<size_t>(i)].Name)});
    }
    SelCdLv->addTopLevelItems(rows);
    SelCdLv->clearSelection();
    // With no current or selected row, SelectedRow gives -1 until the user picks one.
    SelCdLv->setCurrentItem(nullptr);
}

int32_t TMngForm::SelectedRow() const
{
    // The list allows one selection, so the first selected item is the only one and its top-level
    // index is its slot.
    const QList<QTreeWidgetItem *> selected = SelCdLv->selectedItems();
    if (selected.isEmpty()) {
        return -1;
    }
    return SelCdLv->indexOfTopLevelItem(selected.constFirst());
}

void TMngForm::BitBtn1Click()
{
    TCreForm cre(this);
    // Once kMaxSlots slots are in use, the user is told and no name is asked for.
    if (Form.SlotCount >= kMaxSlots) {
        Form.Ui->ShowInformation(this, QStringLiteral("不能再增加了"));
        return;
    }
    if (Form.Ui->ExecDialog(cre) != QDialog::Accepted) {
        return;
    }
    // The list is refilled so the new slot shows up as a row.
    Form.CreateDictionary(cre.GetDictionaryName());
    FillDictionaryList();
}

void TMngForm::BitBtn3Click()
{
    const int32_t slot = SelectedRow();
    // The range check against SlotCount also turns away a row that has no slot behind it.
    if (slot < 0 || slot >= Form.SlotCount) {
        return;
    }
    FileDialogSetup setup;
    // The suggested file is the slot's name plus ".txt", e.g. a slot "自定义词典" gives "自定义词典.txt".
    setup.FileName = ToQt(Form.Slots[static_cast<size_t>(slot)].Name) + QStringLiteral(".txt");
    // The save dialog does not ask before an existing file is chosen.
    setup.ConfirmOverwrite = false;
    const std::optional<QString> file = Form.Ui->GetSaveFileName(this, setup);
    if (!file) {
        return;
    }
    Form.ExportTaggedText(slot, *file);
}

void TMngForm::BitBtn4Click()
{
    TImForm im(*Form.Ui, this);
    const int32_t slot = SelectedRow();
    if (slot < 0 || slot >= Form.SlotCount) {
        return;
    }
    if (Form.Ui->ExecDialog(im) != QDialog::Accepted) {
        return;
    }
    const QString file = im.GetSourceFile();
    const QString question = QStringLiteral("确实要将") + file + QStringLiteral("导入") +
                             ToQt(Form.Slots[static_cast<size_t>(slot)].Name) + QStringLiteral("中吗？");
    if (!Form.Ui->AskOkCancel(this, QStringLiteral("警告"), question)) {
        return;
    }
    // While the import yields to the event loop, this dialog takes no input and stays open.
    ImportRunning = true;
    setEnabled(false);
    // Restore's destructor clears ImportRunning and enables the dialog again when this handler
    // ends, also when ImportTaggedText throws, so the dialog can close afterwards.
    struct Restore
    {
        TMngForm &Dialog;
        ~Restore()
        {
            Dialog.ImportRunning = false;
            Dialog.setEnabled(true);
        }
    } restore{*this};
    Form.ImportTaggedText(slot, file);
}

void TMngForm::BitBtn6Click()
{
    const int32_t slot = SelectedRow();
    // With no row selected, BrowseSlot keeps its earlier value (0 at first) and the dialog still
    // closes with OK.
    if (slot >= 0) {
        BrowseSlot = slot;
    }
    accept();
}

} // namespace lexivo
