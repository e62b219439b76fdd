// SPDX-License-Identifier: MIT
// The new-dictionary dialog TCreForm: asks for the name of the dictionary to create. A fresh one
// is made at every use, so the name box always starts with "自定义词典".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lexivo {

class TCreForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCreForm(QWidget *parent = nullptr);

    /// The name box's text, unaltered (no trimming, no check).
    QString GetDictionaryName() const;

    QLabel *Label1 = nullptr;       // "请输入词典名称"
    QLineEdit *Edit1 = nullptr;     // the name
    QPushButton *BitBtn1 = nullptr; // "确定(&O)", default button
    QPushButton *BitBtn2 = nullptr; // "取消(&C)", cancel button
};

} // namespace lexivo
