// SPDX-License-Identifier: MIT
#include "rangechooser.h"

#include "search/shelf.h"
#include "spinedit.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

namespace lexivo {

RangeChooser::RangeChooser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SBrow"));
    setWindowTitle(QStringLiteral("SBrow"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(274, 200);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The list has one column and selects one whole row at a time, and it cannot be edited;
    // choosing a row is the only way it acts.
    m_ranges = new QTreeWidget(this);
    m_ranges->setObjectName(QStringLiteral("ListView1"));
    m_ranges->setAccessibleName(QStringLiteral("词条范围"));
    m_ranges->setGeometry(12, 4, 250, 113);
    m_ranges->setColumnCount(1);
    m_ranges->setHeaderLabels({QStringLiteral("词条范围")});
    m_ranges->setColumnWidth(0, 200);
    m_ranges->setRootIsDecorated(false);
    m_ranges->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ranges->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ranges->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *fromLabel = new QLabel(QStringLiteral("从第"), this);
    fromLabel->setObjectName(QStringLiteral("Label1"));
    fromLabel->move(8, 136);
    m_firstField = new SpinEdit(this);
    m_firstField->setObjectName(QStringLiteral("CSpinEdit1"));
    m_firstField->setAccessibleName(QStringLiteral("从第"));
    m_firstField->setGeometry(40, 132, 65, 22);
    auto *toLabel = new QLabel(QStringLiteral("条到第"), this);
    toLabel->setObjectName(QStringLiteral("Label2"));
    toLabel->move(108, 136);
    m_lastField = new SpinEdit(this);
    m_lastField->setObjectName(QStringLiteral("CSpinEdit2"));
    m_lastField->setAccessibleName(QStringLiteral("条到第"));
    m_lastField->setGeometry(152, 132, 65, 22);
    auto *entriesLabel = new QLabel(QStringLiteral("条"), this);
    entriesLabel->setObjectName(QStringLiteral("Label3"));
    entriesLabel->move(220, 136);
    // The buddy links tie each label to the field it names.
    fromLabel->setBuddy(m_firstField);
    toLabel->setBuddy(m_lastField);

    auto *okButton = new QPushButton(QStringLiteral("确定(&O)"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setGeometry(44, 164, 75, 25);
    // As the default button, OK takes Enter.
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton->setGeometry(144, 164, 75, 25);

    // Escape rejects through QDialog itself; the two buttons close with OK and Cancel.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Only newly selected indexes are handled. With one column each selected row gives exactly one
    // index, and a row leaving the selection changes nothing in the fields.
    connect(m_ranges->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                for (const QModelIndex &index : selected.indexes()) {
                    rangeChosen(index.row());
                }
            });
    // Tab moves from the list through the two fields to OK and then Cancel.
    setTabOrder(m_ranges, m_firstField);
    setTabOrder(m_firstField, m_lastField);
    setTabOrder(m_lastField, okButton);
    setTabOrder(okButton, cancelButton);
}

// Both fields take the bounds 1..count. The list gets one row per kMaxHits entries, the last row
// cut short at count. If kMaxHits were 5000, a count of 12000 would give 1-->5000, 5001-->10000
// and 10001-->12000. A count of 0 gives no rows.
void RangeChooser::setEntryCount(int32_t count)
{
    for (SpinEdit *field : {m_firstField, m_lastField}) {
        field->setMinValue(1);
        field->setMaxValue(count);
    }
    m_ranges->clear();
    QList<QTreeWidgetItem *> rows;
    // The loop runs in int64_t, so start + kMaxHits cannot overflow even when count is near
    // INT32_MAX.
    for (int64_t start = 0; start < count; start += kMaxHits) {
        const int64_t last = std::min<int64_t>(start + kMaxHits, count);
        rows << new QTreeWidgetItem(
            QStringList{QString::number(start + 1) + QStringLiteral("-->") + QString::number(last)});
    }
    m_ranges->addTopLevelItems(rows);
    // With nothing selected and no current item, the first click on any row, the top one included,
    // is a selection change and fills the fields.
    m_ranges->clearSelection();
    m_ranges->setCurrentItem(nullptr);
}

// A negative row, meaning no row, leaves the fields as they are.
void RangeChooser::rangeChosen(int32_t row)
{
    if (row < 0) {
        return;
    }
    // For row 2 with a step of 5000, first is 10000, so the fields get 10001 and 15000. The min
    // with INT32_MAX keeps the casts from overflowing for very high rows.
    const int64_t first = static_cast<int64_t>(row) * kMaxHits;
    m_firstField->setValue(static_cast<int32_t>(std::min<int64_t>(first + 1, INT32_MAX)));
    m_lastField->setValue(static_cast<int32_t>(std::min<int64_t>(first + kMaxHits, INT32_MAX)));
}

void RangeChooser::range(int32_t &first, int32_t &end)
{
    // The first field's 1-based number becomes 0-based by subtracting one, done in int64_t so that
    // the subtraction cannot overflow. The last field is used unchanged because an inclusive
    // 1-based last number equals the exclusive 0-based end. For example, 5001 and 10000 give first
    // 5000 and end 10000.
    first = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(m_firstField->value()) - 1, INT32_MIN));
    end = m_lastField->value();
}

} // namespace lexivo
