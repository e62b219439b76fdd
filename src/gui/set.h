// SPDX-License-Identifier: MIT
// The options dialog TSetupForm, three pages: the dictionaries searched and the match mode, the
// search history with its capacity, and the favourite headwords. Each page is loaded from the
// main window when the dialog is shown and written back only by that page's own apply button; a
// page not applied changes nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lexivo {

class TCSpinEdit;
class TForm1;

inline constexpr int32_t kMaxHistoryCapacity = 200;

class TSetupForm : public QDialog
{
    Q_OBJECT

public:
    /// The dialog works on form's state; it is owned by form unless parent says otherwise.
    explicit TSetupForm(TForm1 &form, QWidget *parent = nullptr);

    void FormShow();
    void LoadSearchPage();
    void FillDictionaryChecklist();
    void LoadHistoryPage();
    void LoadFavourites();

    // Page 1 "查询选项".
    void BitBtn2Click(); // "确定": apply page 1 and close
    void BitBtn3Click(); // "应用": apply page 1
    // Page 2 "历史记录".
    void BitBtn8Click(); // "修改": edit the selected row in place
    void BitBtn4Click(); // "增加": a row "新增" while the capacity allows
    void BitBtn9Click(); // "删除": the selected row
    void BitBtn5Click(); // "应用": apply page 2
    /// The capacity box's number brought into 0..200; the box shows it afterwards.
    int32_t CapacityValue();
    // Page 3 "常用词条".
    void BitBtn6Click(); // "选择": the chosen headword into the search box, close
    void UseLbDblClick();

    /// The history row's text as stored bytes: its original bytes while the text is unchanged.
    static std::string StoredText(const QTreeWidgetItem &item);

    QTabWidget *PageControl1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "关闭(&C)"

    // Page 1 "查询选项".
    QWidget *TabSheet1 = nullptr;
    QTreeWidget *SelCdLv = nullptr;     // one ticked row per slot
    QGroupBox *GroupBox1 = nullptr;     // "查找方式"
    QRadioButton *Rb_Normal = nullptr;  // "正常"
    QRadioButton *Rb_Exact = nullptr;   // "精确"
    QRadioButton *Rb_Include = nullptr; // "包含"
    QPushButton *BitBtn2 = nullptr;     // "确定"
    QPushButton *BitBtn3 = nullptr;     // "应用"

    // Page 2 "历史记录".
    QWidget *TabSheet2 = nullptr;
    QLabel *Label1 = nullptr;         // "保存最近的"
    TCSpinEdit *HisSe = nullptr;      // capacity, 0..200
    QLabel *Label2 = nullptr;         // "条查询词条"
    QTreeWidget *HistoryLv = nullptr; // one editable row per history item
    QPushButton *BitBtn8 = nullptr;   // "修改"
    QPushButton *BitBtn4 = nullptr;   // "增加"
    QPushButton *BitBtn9 = nullptr;   // "删除"
    QPushButton *BitBtn5 = nullptr;   // "应用"

    // Page 3 "常用词条".
    QWidget *TabSheet3 = nullptr;
    QListWidget *UseLb = nullptr;   // the favourites
    QPushButton *BitBtn6 = nullptr; // "选择"

protected:
    void showEvent(QShowEvent *event) override;
    /// No default and no cancel button: Enter and Escape act only on a button that has the focus.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void RunGuarded(void (TSetupForm::*handler)());
    QTreeWidgetItem *SelectedHistoryRow() const;

    TForm1 &Form;
    bool Shown = false;
};

} // namespace lexivo
