// SPDX-License-Identifier: MIT
#include "newdictionarydialog.h"

#include "gbqt.h"
#include "store/messages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lexivo {

// With a null parent the dialog is a top-level window.
NewDictionaryDialog::NewDictionaryDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreForm"));
    setWindowTitle(QStringLiteral("新建词典"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(523, 135);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("请输入词典名称"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(24, 20, 300, 20);

    // The box starts with msg::kDefaultDictionaryName as its text.
    m_nameBox = new QLineEdit(utf8ToQt(msg::kDefaultDictionaryName), this);
    m_nameBox->setObjectName(QStringLiteral("Edit1"));
    m_nameBox->setAccessibleName(QStringLiteral("词典名称"));
    m_nameBox->setGeometry(24, 46, 475, 24);
    label->setBuddy(m_nameBox);

    auto *okButton = new QPushButton(QStringLiteral("确定(&O)"), this);
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    okButton->setGeometry(160, 92, 80, 27);
    // As the default button, Enter in the name box accepts the dialog.
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton->setGeometry(283, 92, 80, 27);

    // Escape and the close box reject through QDialog itself.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The whole default name is selected and focused, so typing replaces it at once.
    m_nameBox->selectAll();
    m_nameBox->setFocus();
}

// The caller gets exactly what was typed, empty or padded text included.
QString NewDictionaryDialog::dictionaryName() const
{
    return m_nameBox->text();
}

} // namespace lexivo
