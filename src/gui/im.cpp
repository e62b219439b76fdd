// SPDX-License-Identifier: MIT
#include "im.h"

#include "main.h"
#include "uiservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace lexivo {

// These are ten lines, two of them blank; the constructor joins them with line feeds into the
// memo.
QStringList ImportHelpLines()
{
    return {
        QStringLiteral("导入词条："),
        QStringLiteral("    是从文本文件中导入词条，文本文件必须事先按一定的格式编辑好。"),
        QStringLiteral("格式："),
        QStringLiteral("<#BLOCK>词条一<#NR>解释<#BLOCK>词条二<#NR>解释<#BLOCK><#NR>"),
        QString(),
        QStringLiteral("注意：<#BLOCK>,<#NR>必须为大写"),
        QStringLiteral("     在最后必须有一空的词条，即：<#BLOCK><#NR>"),
        QString(),
        QStringLiteral("如果是英汉对照，按此格式："),
        QStringLiteral("<#BLOCK>item<#HZ>词条<#NR><#BLOCK><#NR>"),
    };
}

TImForm::TImForm(UiServices &ui, QWidget *parent) : QDialog(parent), Ui(ui)
{
    setObjectName(QStringLiteral("ImForm"));
    setWindowTitle(QStringLiteral("导入词条"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    // The dialog has a fixed size, and every child below is placed at absolute coordinates that
    // fit it.
    setFixedSize(567, 285);
    // This removes the context-help button from the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("格式说明"));
    Memo1->setGeometry(8, 6, 551, 202);
    Memo1->setPlainText(ImportHelpLines().join(u'\n'));
    // Tab leaves the memo instead of typing a tab into it, so it can close the tab cycle below.
    Memo1->setTabChangesFocus(true);
    Memo1->document()->setDocumentMargin(2);

    Label1 = new QLabel(QStringLiteral("源文件"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 210, 120, 18);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("源文件"));
    Edit1->setGeometry(8, 228, 431, 24);
    Label1->setBuddy(Edit1);
    BitBtn3 = new QPushButton(QStringLiteral("选择源文件"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(447, 227, 112, 26);

    BitBtn1 = new QPushButton(QStringLiteral("导入"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(196, 257, 80, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(292, 257, 80, 25);

    // Only the chooser goes through TForm1::RunGuarded with Ui and this dialog.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { TForm1::RunGuarded(Ui, this, [this] { BitBtn3Click(); }); });
    // Import only accepts the dialog; the path is not checked here, so GetSourceFile may return an
    // empty text or one that names no file.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The tab cycle runs from the source box through choose, import and cancel to the help memo.
    setTabOrder(Edit1, BitBtn3);
    setTabOrder(BitBtn3, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Memo1);
    Edit1->setFocus();
}

void TImForm::BitBtn3Click()
{
    FileDialogSetup setup;
    // Only the default suffix is set; the other setup fields keep their defaults.
    setup.DefaultSuffix = QStringLiteral("TXT");
    // A cancelled dialog gives no value and leaves the source box as it was.
    if (const std::optional<QString> path = Ui.GetOpenFileName(this, setup)) {
        Edit1->setText(*path);
    }
}

QString TImForm::GetSourceFile() const
{
    return Edit1->text();
}

} // namespace lexivo
