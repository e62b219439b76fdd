// SPDX-License-Identifier: MIT
// The progress window TProcessForm of the import and the export: a small borderless window,
// centred on the screen, with a caption line and a progress bar. It is never modal; its owner
// creates it, sets the bar's range and position while it works and destroys it at the end.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace lexivo {

class TProcessForm : public QWidget
{
    Q_OBJECT

public:
    explicit TProcessForm(QWidget *parent = nullptr);

    /// The caption line: the import keeps "导入进度", the export sets "导出进度".
    void SetProgressLabel(const QString &text);

    /// The bar's range as a count of bytes or entries. A count beyond the bar's own range is
    /// shown to scale, so the bar still runs from empty to full.
    void SetRange(int64_t minimum, int64_t maximum);
    void SetPosition(int64_t position);
    int64_t Position() const { return CurrentPosition; }
    int64_t Maximum() const { return CurrentMaximum; }

    /// Shows the window centred on the screen and paints it at once.
    void ShowCentred();

    QLabel *Label1 = nullptr;             // "导入进度" / "导出进度"
    QProgressBar *ProgressBar1 = nullptr; // 360 x 16

private:
    int Scaled(int64_t value) const;

    int64_t CurrentMinimum = 0;
    int64_t CurrentMaximum = 100;
    int64_t CurrentPosition = 0;
    int Shift = 0; // the bar holds value >> Shift
};

} // namespace lexivo
