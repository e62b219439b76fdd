// SPDX-License-Identifier: MIT
// The new-dictionary dialog: asks for the name of the dictionary to create. A fresh one is made
// at every use, so the name box always starts with "自定义词典".
#pragma once

#include <QDialog>

class QLineEdit;

namespace lexivo {

class NewDictionaryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewDictionaryDialog(QWidget *parent = nullptr);

    /// The name box's text, unaltered (no trimming, no check).
    QString dictionaryName() const;

private:
    QLineEdit *m_nameBox = nullptr;
};

} // namespace lexivo
