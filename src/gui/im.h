// SPDX-License-Identifier: MIT
// The import dialog TImForm: explains the tagged text format and asks for the source file. A
// fresh one is made at every use, so the source box always starts empty.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lexivo {

class UiServices;

/// The ten lines of the help text, one string each.
QStringList ImportHelpLines();

class TImForm : public QDialog
{
    Q_OBJECT

public:
    /// ui answers the open-file dialog.
    explicit TImForm(UiServices &ui, QWidget *parent = nullptr);

    /// "选择源文件": the open-file dialog; a confirmed path goes into the source box.
    void BitBtn3Click();
    /// The source box's text, unaltered.
    QString GetSourceFile() const;

    QPlainTextEdit *Memo1 = nullptr; // the help text; editable, affects nothing
    QLabel *Label1 = nullptr;        // "源文件"
    QLineEdit *Edit1 = nullptr;      // the source file's path
    QPushButton *BitBtn3 = nullptr;  // "选择源文件"
    QPushButton *BitBtn1 = nullptr;  // "导入", default button
    QPushButton *BitBtn2 = nullptr;  // "取消(&C)", cancel button

private:
    UiServices &Ui;
};

} // namespace lexivo
