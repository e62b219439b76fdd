// SPDX-License-Identifier: MIT
// The import dialog: explains the tagged text format and asks for the source file. A fresh one is
// made at every use, so the source box always starts empty.
#pragma once

#include "store/encoding.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

namespace lexivo {

class UiServices;

/// The ten lines of the help text, one string each.
QStringList importHelpLines();

class ImportHelpDialog : public QDialog
{
    Q_OBJECT

public:
    /// ui answers the open-file dialog.
    explicit ImportHelpDialog(UiServices &ui, QWidget *parent = nullptr);

    /// The source box's text, unaltered.
    QString sourceFile() const;
    /// The encoding the source is read in: "自动" (recognised), GB18030, UTF-8 or UTF-16.
    TextEncoding encoding() const;
    void setEncoding(TextEncoding encoding);

private:
    /// "选择源文件": the open-file dialog; a confirmed path goes into the source box.
    void chooseSourceFile();

    UiServices &m_ui;
    /// Shows the encoding the source box's file is recognised in.
    void showFoundEncoding();

    QLineEdit *m_sourceBox = nullptr;
    QComboBox *m_encodingBox = nullptr;
    QLabel *m_foundLabel = nullptr;
};

} // namespace lexivo
