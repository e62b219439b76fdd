// SPDX-License-Identifier: MIT
// The progress window of the import (and of the export, under another caption): a small
// borderless window, centred on the screen, with a caption line and a progress bar. It is never
// modal; the main window creates it when the work starts, moves the bar from the work's progress
// calls and destroys it at the end.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace lexivo {

class ImportProgressDialog : public QWidget
{
    Q_OBJECT

public:
    explicit ImportProgressDialog(QWidget *parent = nullptr);

    /// The caption line, which is the window's title too: the import keeps "导入进度", the export
    /// sets "导出进度".
    void setProgressLabel(const QString &text);

    /// The bar's range as a count of bytes or entries. A count beyond the bar's own range is
    /// shown to scale, so the bar still runs from empty to full.
    void setRange(int64_t minimum, int64_t maximum);
    void setPosition(int64_t position);
    int64_t position() const { return m_position; }
    int64_t maximum() const { return m_maximum; }

    /// Shows the window centred on the screen and paints it at once.
    void showCentred();

private:
    int scaled(int64_t value) const;

    int64_t m_minimum = 0;
    int64_t m_maximum = 100;
    int64_t m_position = 0;
    int m_shift = 0;             // the bar holds value >> m_shift
    QLabel *m_caption = nullptr; // "导入进度" / "导出进度"
    QProgressBar *m_bar = nullptr;
};

} // namespace lexivo
