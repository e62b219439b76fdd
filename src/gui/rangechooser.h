// SPDX-License-Identifier: MIT
// The range chooser: offers a large dictionary in ranges of 5000 entries (1-->5000,
// 5001-->10000, ...) and lets the user adjust the first and the last entry number (counted from 1)
// before the main window lists them.
#pragma once

#include <QDialog>
#include <cstdint>

class QTreeWidget;

namespace lexivo {

class SpinEdit;

class RangeChooser : public QDialog
{
    Q_OBJECT

public:
    explicit RangeChooser(QWidget *parent = nullptr);

    /// Bounds 1..count on both fields (their values stay as they are) and one row per range.
    void setEntryCount(int32_t count);
    /// The chosen range: entries first..end-1, counted from 0. first is -1 while the first field
    /// still shows its starting 0. The numbers are the fields' as read, not brought into bounds.
    void range(int32_t &first, int32_t &end);

private:
    /// A row chosen: the fields take that range's first and last number (brought into bounds).
    void rangeChosen(int32_t row);

    QTreeWidget *m_ranges = nullptr;  // one column "词条范围"
    SpinEdit *m_firstField = nullptr; // first entry number
    SpinEdit *m_lastField = nullptr;  // last entry number
};

} // namespace lexivo
