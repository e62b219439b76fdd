// SPDX-License-Identifier: MIT
#include "cre.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lexivo {

// Widgets are placed at fixed pixel positions in a fixed-size dialog, with no layout.
TCreForm::TCreForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreForm"));
    setWindowTitle(QStringLiteral("新建词典"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(523, 135);
    // This removes the title-bar help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("请输入词典名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 20, 300, 20);

    Edit1 = new QLineEdit(QStringLiteral("自定义词典"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("词典名称"));
    Edit1->setGeometry(24, 46, 475, 24);
    Label1->setBuddy(Edit1);

    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(160, 92, 80, 27);
    // As the default button it accepts the dialog when Enter is pressed in the name box.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(283, 92, 80, 27);

    // Escape and the close box reject through QDialog itself.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // With the default name selected and focused, typing replaces it at once.
    Edit1->selectAll();
    Edit1->setFocus();
}

QString TCreForm::GetDictionaryName() const
{
    // The text is read when called, so callers read it after `exec` has accepted.
    return Edit1->text();
}

} // namespace lexivo
