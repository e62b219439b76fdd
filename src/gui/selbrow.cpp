// SPDX-License-Identifier: MIT
#include "selbrow.h"

#include "spinedit.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace lexivo {

// The dialog keeps a fixed size and places every child at fixed pixel coordinates, so moving or
// resizing one widget means adjusting its neighbours by hand.
TSBrow::TSBrow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SBrow"));
    setWindowTitle(QStringLiteral("SBrow"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(274, 200);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("词条范围"));
    ListView1->setGeometry(12, 4, 250, 113);
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({QStringLiteral("词条范围")});
    ListView1->setColumnWidth(0, 200);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Label1 = new QLabel(QStringLiteral("从第"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 136);
    CSpinEdit1 = new TCSpinEdit(this);
    CSpinEdit1->setObjectName(QStringLiteral("CSpinEdit1"));
    CSpinEdit1->setAccessibleName(QStringLiteral("从第"));
    CSpinEdit1->setGeometry(40, 132, 65, 22);
    Label2 = new QLabel(QStringLiteral("条到第"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(108, 136);
    CSpinEdit2 = new TCSpinEdit(this);
    CSpinEdit2->setObjectName(QStringLiteral("CSpinEdit2"));
    CSpinEdit2->setAccessibleName(QStringLiteral("条到第"));
    CSpinEdit2->setGeometry(152, 132, 65, 22);
    Label3 = new QLabel(QStringLiteral("条"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(220, 136);
    Label1->setBuddy(CSpinEdit1);
    Label2->setBuddy(CSpinEdit2);

    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(44, 164, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(144, 164, 75, 25);

    // Escape rejects through QDialog itself; the two buttons close with OK and Cancel.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Each selection change is handed to ListView1SelectItem row by row, deselected rows first.
    // Since deselections are ignored there, only the newly selected row sets the two fields. With
    // one column and whole-row selection, each selected row yields exactly one index.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QModelIndex &index : deselected.indexes()) {
                    ListView1SelectItem(index.row(), false);
                }
                for (const QModelIndex &index : selected.indexes()) {
                    ListView1SelectItem(index.row(), true);
                }
            });
    setTabOrder(ListView1, CSpinEdit1);
    setTabOrder(CSpinEdit1, CSpinEdit2);
    setTabOrder(CSpinEdit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void TSBrow::FillRanges(int32_t count)
{
    // Both fields get their bounds before the list is rebuilt. A count of 0 leaves the loop below
    // without a pass, so the list stays empty.
    for (TCSpinEdit *field : {CSpinEdit1, CSpinEdit2}) {
        field->SetMinValue(1);
        field->SetMaxValue(count);
    }
    ListView1->clear();
    QList<QTreeWidgetItem *> rows;
    // start and last are 64-bit so start + kBrowseRange cannot overflow near INT32_MAX. Example:
    // count 12000 gives the rows "1-->5000", "5001-->10000" and "10001-->12000", the last range
    // cut to count.
    for (int64_t start = 0; start < count; start += kBrowseRange) {
        const int64_t last = std::min<int64_t>(start + kBrowseRange, count);
        rows << new QTreeWidgetItem(
            QStringList{QString::number(start + 1) + QStringLiteral("-->") + QString::number(last)});
    }
    ListView1->addTopLevelItems(rows);
    // No row starts selected or current, so the fields change only when the user picks a range.
    ListView1->clearSelection();
    ListView1->setCurrentItem(nullptr);
}

void TSBrow::ListView1SelectItem(int32_t row, bool selected)
{
    // Deselections and negative rows leave the fields untouched.
    if (!selected || row < 0) {
        return;
    }
    // Row n covers numbers n*5000+1 to n*5000+5000, so row 2 gives 10001 and 15000. The last
    // number is not cut to the dictionary's count in this code. The 64-bit product is capped at
    // INT32_MAX before the int32 cast.
    const int64_t first = static_cast<int64_t>(row) * kBrowseRange;
    CSpinEdit1->SetValue(static_cast<int32_t>(std::min<int64_t>(first + 1, INT32_MAX)));
    CSpinEdit2->SetValue(static_cast<int32_t>(std::min<int64_t>(first + kBrowseRange, INT32_MAX)));
}

void TSBrow::GetRange(int32_t &first, int32_t &end)
{
    // Turns the 1-based first number into a 0-based index, so 10001 becomes 10000. The subtraction
    // is done in 64 bits and capped at INT32_MIN, so a field value of INT32_MIN cannot wrap. end
    // is passed on as read: fields 10001 and 15000 give entries 10000..14999, with 15000 one past
    // the last.
    first = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(CSpinEdit1->Value()) - 1, INT32_MIN));
    end = CSpinEdit2->Value();
}

} // namespace lexivo
