// SPDX-License-Identifier: MIT
// The dictionary management dialog: new dictionary, export, import and the choice of a dictionary
// to browse. It does no file work of its own: it asks the user and hands the choices to the
// dictionary runs (dictionaryruns.h); the main window browses the dictionary chosen. Row i of its
// list is always slot i.
#pragma once

#include "dictionaryruns.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QComboBox;
class QTreeWidget;

namespace lexivo {

class DictionaryShelf;
class UiServices;
class WindowServices;

class DictionaryManager : public QDialog
{
    Q_OBJECT

public:
    /// The dialog works on the shelf's dictionaries; it is owned by window, the main window.
    DictionaryManager(DictionaryShelf &shelf, WindowServices &main, UiServices &ui, QWidget &window);

    /// The slot the main window browses when the dialog closed with OK.
    int32_t browseSlot() const { return m_browseSlot; }
    /// An import started here is running: the dialog takes no input and does not close.
    bool isImporting() const { return m_importing; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    /// One row per slot in use, with the slot's name; no row selected afterwards.
    void fillDictionaryList();
    /// The selected row (= slot), or -1.
    int32_t selectedSlot() const;
    void createDictionary(); // "新增词典"
    void exportDictionary(); // "导出文件"
    void importDictionary(); // "导入词条"
    // "导入其他格式": new dictionaries from a CC-CEDICT, StarDict or dictd dictionary, chosen as
    // a file ("从文件导入…") or as the folder holding one StarDict or dictd dictionary
    // ("从文件夹导入…"); both then ask for the optional name and import.
    void importOtherFile();
    void importOtherFolder();
    void importOtherSource(const QString &path);
    void addMdict();          // "添加MDict词典…": an .mdx read where it lies
    void chooseForBrowsing(); // "浏览词典": browseSlot = selected row, close with OK

    /// Runs an import with this dialog disabled, marked as importing until it returns.
    void whileImporting(const std::function<void()> &import);

    DictionaryShelf &m_shelf;
    UiServices &m_ui;
    DictionaryRuns m_runs;
    QTreeWidget *m_dictionaryList = nullptr;
    QComboBox *m_exportEncodingBox = nullptr; // the encoding "导出文件" writes: GBK (GB18030) or UTF-8
    int32_t m_browseSlot = 0;
    bool m_shown = false;
    bool m_importing = false;
};

} // namespace lexivo
