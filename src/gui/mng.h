// SPDX-License-Identifier: MIT
// The dictionary management dialog TMngForm: new dictionary, export, import and the choice of a
// dictionary to browse. It does no file work of its own; it hands the user's choices to the main
// window. Row i of its list is always catalogue slot i.
#pragma once

#include <QDialog>
#include <cstdint>

class QPushButton;
class QTreeWidget;

namespace lexivo {

class TForm1;

class TMngForm : public QDialog
{
    Q_OBJECT

public:
    /// The dialog works on form's catalogue; it is owned by form unless parent says otherwise.
    explicit TMngForm(TForm1 &form, QWidget *parent = nullptr);

    /// One row per slot in use, with the slot's name; no row selected afterwards.
    void FillDictionaryList();
    /// The selected row (= slot), or -1.
    int32_t SelectedRow() const;

    void FormShow();
    void BitBtn1Click(); // "新增词典"
    void BitBtn3Click(); // "导出文件"
    void BitBtn4Click(); // "导入词条"
    void BitBtn6Click(); // "浏览词典": BrowseSlot = selected row, close with OK

    /// The slot the main window browses when the dialog closed with OK.
    int32_t BrowseSlot = 0;

    QTreeWidget *SelCdLv = nullptr; // dictionaries, one column
    QPushButton *BitBtn1 = nullptr; // "新增词典"
    QPushButton *BitBtn3 = nullptr; // "导出文件"
    QPushButton *BitBtn4 = nullptr; // "导入词条"
    QPushButton *BitBtn6 = nullptr; // "浏览词典", default button, closes with OK
    QPushButton *BitBtn5 = nullptr; // "关闭(&C)", cancel button

    /// An import started here is running: the dialog takes no input and does not close.
    bool Importing() const { return ImportRunning; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RunGuarded(void (TMngForm::*handler)());

    TForm1 &Form;
    bool Shown = false;
    bool ImportRunning = false;
};

} // namespace lexivo
