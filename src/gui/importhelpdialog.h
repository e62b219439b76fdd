// SPDX-License-Identifier: MIT
// The import dialog: explains the tagged text format and asks for the source file. A fresh one is
// made at every use, so the source box always starts empty.
#pragma once

#include <QDialog>
#include <QStringList>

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

private:
    /// "选择源文件": the open-file dialog; a confirmed path goes into the source box.
    void chooseSourceFile();

    UiServices &m_ui;
    QLineEdit *m_sourceBox = nullptr;
};

} // namespace lexivo
