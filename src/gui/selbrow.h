// SPDX-License-Identifier: MIT
// The range chooser TSBrow: offers a large dictionary in ranges of 5000 entries (1-->5000,
// 5001-->10000, ...) and lets the user adjust the first and the last entry number (counted from 1)
// before the main window lists them.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace lexivo {

class TCSpinEdit;

inline constexpr int32_t kBrowseRange = 5000;

class TSBrow : public QDialog
{
    Q_OBJECT

public:
    explicit TSBrow(QWidget *parent = nullptr);

    /// Bounds 1..count on both fields (their values stay as they are) and one row per range.
    void FillRanges(int32_t count);
    /// A row chosen: the fields take that range's first and last number (brought into bounds).
    void ListView1SelectItem(int32_t row, bool selected);
    /// The chosen range: entries first..end-1, counted from 0. first is -1 while the first field
    /// still shows its starting 0. The numbers are the fields' as read, not brought into bounds.
    void GetRange(int32_t &first, int32_t &end);

    QTreeWidget *ListView1 = nullptr; // ranges, one column "词条范围"
    QLabel *Label1 = nullptr;         // "从第"
    TCSpinEdit *CSpinEdit1 = nullptr; // first entry number
    QLabel *Label2 = nullptr;         // "条到第"
    TCSpinEdit *CSpinEdit2 = nullptr; // last entry number
    QLabel *Label3 = nullptr;         // "条"
    QPushButton *BitBtn1 = nullptr;   // "确定(&O)", default button
    QPushButton *BitBtn2 = nullptr;   // "取消(&C)", cancel button
};

} // namespace lexivo
