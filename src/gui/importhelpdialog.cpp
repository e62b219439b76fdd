// SPDX-License-Identifier: MIT
#include "importhelpdialog.h"

#include "gbqt.h"
#include "uiservices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace lexivo {

// The text matches ImportHelpLines in im.cpp line for line.
QStringList importHelpLines()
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

ImportHelpDialog::ImportHelpDialog(UiServices &ui, QWidget *parent) : QDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("ImForm"));
    setWindowTitle(QStringLiteral("导入词条"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(567, 285);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The help box, the label and the buttons are held only through the dialog as their parent,
    // and no member keeps them.
    auto *helpText = new QPlainTextEdit(this);
    // The object names are the same as TImForm's ("Memo1", "Edit1", "BitBtn1" to "BitBtn3"), so a
    // search by name finds the matching widget in either dialog.
    helpText->setObjectName(QStringLiteral("Memo1"));
    helpText->setAccessibleName(QStringLiteral("格式说明"));
    helpText->setGeometry(8, 6, 551, 202);
    helpText->setPlainText(importHelpLines().join(u'\n'));
    helpText->setTabChangesFocus(true);
    helpText->document()->setDocumentMargin(2);

    auto *label = new QLabel(QStringLiteral("源文件"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(8, 210, 120, 18);
    m_sourceBox = new QLineEdit(this);
    m_sourceBox->setObjectName(QStringLiteral("Edit1"));
    m_sourceBox->setAccessibleName(QStringLiteral("源文件"));
    m_sourceBox->setGeometry(8, 228, 431, 24);
    label->setBuddy(m_sourceBox);
    auto *chooseButton = new QPushButton(QStringLiteral("选择源文件"), this);
    chooseButton->setObjectName(QStringLiteral("BitBtn3"));
    chooseButton->setGeometry(447, 227, 112, 26);

    // The source's encoding: recognised, or chosen by the user.
    auto *encodingLabel = new QLabel(QStringLiteral("编码"), this);
    encodingLabel->setObjectName(QStringLiteral("EncodingLabel"));
    encodingLabel->setGeometry(8, 260, 36, 18);
    m_encodingBox = new QComboBox(this);
    m_encodingBox->setObjectName(QStringLiteral("EncodingBox"));
    m_encodingBox->setAccessibleName(QStringLiteral("源文件编码"));
    m_encodingBox->setGeometry(46, 257, 140, 25);
    // Each item carries its enum value as int data, so encoding() and setEncoding go by data, not
    // by position. Auto comes first, so it is the starting choice.
    for (const TextEncoding encoding :
         {TextEncoding::Auto, TextEncoding::Gb18030, TextEncoding::Utf8, TextEncoding::Utf16}) {
        const std::string_view name = EncodingName(encoding);
        m_encodingBox->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                               static_cast<int>(encoding));
    }
    encodingLabel->setBuddy(m_encodingBox);
    m_foundLabel = new QLabel(this);
    m_foundLabel->setObjectName(QStringLiteral("FoundEncoding"));
    // The label sits right of the cancel button, from x 380 to 559, on the same row as the
    // encoding box.
    m_foundLabel->setGeometry(380, 260, 179, 18);

    auto *importButton = new QPushButton(QStringLiteral("导入"), this);
    importButton->setObjectName(QStringLiteral("BitBtn1"));
    importButton->setGeometry(196, 257, 80, 25);
    importButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("BitBtn2"));
    cancelButton->setGeometry(292, 257, 80, 25);

    // The chooser goes through runGuarded with m_ui and this dialog; import and cancel only accept
    // or reject.
    connect(chooseButton, &QPushButton::clicked, this,
            [this] { runGuarded(m_ui, this, [this] { chooseSourceFile(); }); });
    connect(importButton, &QPushButton::clicked, this, &QDialog::accept);
    // Every change of the path reruns detection, whether typed or chosen. Typing reads the file
    // again at each keystroke whenever the text names a file.
    connect(m_sourceBox, &QLineEdit::textChanged, this, [this] { showFoundEncoding(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(m_sourceBox, chooseButton);
    setTabOrder(chooseButton, m_encodingBox);
    setTabOrder(m_encodingBox, importButton);
    setTabOrder(importButton, cancelButton);
    setTabOrder(cancelButton, helpText);
    m_sourceBox->setFocus();
}

void ImportHelpDialog::chooseSourceFile()
{
    FileDialogSetup setup;
    setup.DefaultSuffix = QStringLiteral("TXT");
    if (const std::optional<QString> path = m_ui.getOpenFileName(this, setup)) {
        m_sourceBox->setText(*path);
    }
}

QString ImportHelpDialog::sourceFile() const
{
    return m_sourceBox->text();
}

TextEncoding ImportHelpDialog::encoding() const
{
    // Every item was given int data, so this converts the current item's data back to the enum.
    return static_cast<TextEncoding>(m_encodingBox->currentData().toInt());
}

void ImportHelpDialog::setEncoding(TextEncoding encoding)
{
    const int index = m_encodingBox->findData(static_cast<int>(encoding));
    // A value not in the list selects item 0, which is Auto.
    m_encodingBox->setCurrentIndex(index < 0 ? 0 : index);
}

void ImportHelpDialog::showFoundEncoding()
{
    const QString path = m_sourceBox->text();
    std::optional<TextEncoding> found;
    // Detection runs only for a regular file; an empty path, a directory or a missing file skips
    // it.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // localPath turns the path into the file system's own form before detection.
        found = DetectFileEncoding(localPath(path));
    }
    // With no file, or no answer from DetectFileEncoding, the label is blanked rather than keeping
    // an earlier result.
    if (!found) {
        m_foundLabel->clear();
        return;
    }
    const std::string_view name = EncodingName(*found);
    // For example, this shows "识别为 " followed by EncodingName's text for the detected encoding.
    m_foundLabel->setText(QStringLiteral("识别为 ") +
                          QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace lexivo
