// SPDX-License-Identifier: MIT
#include "dictionarymanager.h"

#include "gbqt.h"
#include "importhelpdialog.h"
#include "newdictionarydialog.h"
#include "search/shelf.h"
#include "store/encoding.h"
#include "store/messages.h"
#include "uiservices.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace lexivo {

// `m_runs` works on the same shelf, services and window as the dialog, and the dialog is parented
// to that window.
DictionaryManager::DictionaryManager(DictionaryShelf &shelf, WindowServices &main, UiServices &ui, QWidget &window)
    : QDialog(&window), m_shelf(shelf), m_ui(ui), m_runs(shelf, main, ui, window)
{
    setObjectName(QStringLiteral("MngForm"));
    setWindowTitle(QStringLiteral("词典管理"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    setFixedSize(405, 224);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_dictionaryList = new QTreeWidget(this);
    m_dictionaryList->setObjectName(QStringLiteral("SelCdLv"));
    m_dictionaryList->setAccessibleName(QStringLiteral("词典"));
    m_dictionaryList->setGeometry(8, 8, 389, 138);
    m_dictionaryList->setColumnCount(1);
    // A single headerless column with single row selection lets `selectedSlot` take a row's index
    // as its slot.
    m_dictionaryList->setHeaderHidden(true);
    m_dictionaryList->setColumnWidth(0, 165);
    m_dictionaryList->setRootIsDecorated(false);
    m_dictionaryList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dictionaryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dictionaryList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The four action buttons in one row, "关闭(&C)" centred below them.
    const auto makeButton = [this](const char *name, const QString &caption, int x, int y) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, y, 89, 26);
        return button;
    };
    auto *createButton = makeButton("BitBtn1", QStringLiteral("新增词典"), 8, 154);
    auto *exportButton = makeButton("BitBtn3", QStringLiteral("导出文件"), 108, 154);
    auto *importButton = makeButton("BitBtn4", QStringLiteral("导入词条"), 208, 154);
    auto *browseButton = makeButton("BitBtn6", QStringLiteral("浏览词典"), 308, 154);
    auto *closeButton = makeButton("BitBtn5", QStringLiteral("关闭(&C)"), 158, 190);
    auto *importOtherButton = makeButton("BitBtnImportOther", QStringLiteral("导入其他格式"), 276, 190);
    // `makeButton` sets a width of 89, which is widened here to 121 for the longer caption.
    importOtherButton->setGeometry(276, 190, 121, 26);
    // A dictionary of another format comes as one file, or as the folder it was unpacked into.
    auto *importOtherMenu = new QMenu(importOtherButton);
    importOtherMenu->setObjectName(QStringLiteral("ImportOtherMenu"));
    importOtherMenu->setFont(font); // a pop-up does not take its parent's font by itself
    QAction *fromFileAction = importOtherMenu->addAction(QStringLiteral("从文件导入…"));
    fromFileAction->setObjectName(QStringLiteral("ImportOtherFile"));
    QAction *fromFolderAction = importOtherMenu->addAction(QStringLiteral("从文件夹导入…"));
    fromFolderAction->setObjectName(QStringLiteral("ImportOtherFolder"));
    QAction *mdictAction = importOtherMenu->addAction(QStringLiteral("添加MDict词典…"));
    mdictAction->setObjectName(QStringLiteral("AddMdict"));
    importOtherButton->setMenu(importOtherMenu);
    m_exportEncodingBox = new QComboBox(this);
    m_exportEncodingBox->setObjectName(QStringLiteral("ExportEncodingBox"));
    m_exportEncodingBox->setAccessibleName(QStringLiteral("导出编码"));
    m_exportEncodingBox->setGeometry(8, 190, 140, 26);
    // Each item's data holds the `TextEncoding` as an int, which `exportDictionary` casts back.
    m_exportEncodingBox->addItem(QStringLiteral("导出为 GBK"), static_cast<int>(TextEncoding::Gb18030));
    m_exportEncodingBox->addItem(QStringLiteral("导出为 UTF-8"), static_cast<int>(TextEncoding::Utf8));
    // Enter chooses the selected dictionary for browsing.
    browseButton->setDefault(true);

    // This turns a member command into a slot that runs it through `runGuarded` with `m_ui` and
    // this dialog.
    const auto guarded = [this](void (DictionaryManager::*command)()) {
        return [this, command] { runGuarded(m_ui, this, [this, command] { (this->*command)(); }); };
    };
    connect(createButton, &QPushButton::clicked, this, guarded(&DictionaryManager::createDictionary));
    connect(exportButton, &QPushButton::clicked, this, guarded(&DictionaryManager::exportDictionary));
    connect(importButton, &QPushButton::clicked, this, guarded(&DictionaryManager::importDictionary));
    connect(browseButton, &QPushButton::clicked, this, guarded(&DictionaryManager::chooseForBrowsing));
    connect(fromFileAction, &QAction::triggered, this, guarded(&DictionaryManager::importOtherFile));
    connect(fromFolderAction, &QAction::triggered, this, guarded(&DictionaryManager::importOtherFolder));
    connect(mdictAction, &QAction::triggered, this, guarded(&DictionaryManager::addMdict));
    // Escape and the close box reject through QDialog itself.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // The tab order follows the buttons' screen order: the first row left to right, then the
    // second.
    setTabOrder(m_dictionaryList, createButton);
    setTabOrder(createButton, exportButton);
    setTabOrder(exportButton, importButton);
    setTabOrder(importButton, browseButton);
    setTabOrder(browseButton, m_exportEncodingBox);
    setTabOrder(m_exportEncodingBox, closeButton);
    setTabOrder(closeButton, importOtherButton);
}

void DictionaryManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is filled on the first show only. Commands here that change dictionaries refill it
    // themselves.
    if (!m_shown) {
        m_shown = true;
        fillDictionaryList();
    }
}

void DictionaryManager::done(int result)
{
    // Accept, reject, Escape and the close box all pass through `done`, so each of them is ignored
    // while `m_importing` is set.
    if (m_importing) {
        return; // the dialog closes once its import has ended
    }
    QDialog::done(result);
}

void DictionaryManager::fillDictionaryList()
{
    m_dictionaryList->clear();
    QList<QTreeWidgetItem *> rows;
    // Row i is filled from slot i, which `selectedSlot` relies on.
    for (int32_t slot = 0; slot < m_shelf.SlotCount(); ++slot) {
        rows << new QTreeWidgetItem(QStringList{toQt(m_shelf.Name(slot))});
    }
    m_dictionaryList->addTopLevelItems(rows);
    // Nothing is selected after a fill, so `selectedSlot` gives -1 until the user picks a row.
    m_dictionaryList->clearSelection();
    m_dictionaryList->setCurrentItem(nullptr);
}

int32_t DictionaryManager::selectedSlot() const
{
    const QList<QTreeWidgetItem *> selected = m_dictionaryList->selectedItems();
    if (selected.isEmpty()) {
        return -1;
    }
    // The row index of the selected item is the slot number.
    return m_dictionaryList->indexOfTopLevelItem(selected.constFirst());
}

void DictionaryManager::createDictionary()
{
    NewDictionaryDialog dialog(this);
    // The limit is checked before the name dialog opens, so the user is not asked for a name that
    // cannot be used.
    if (!m_runs.canCreateDictionary()) {
        m_ui.showInformation(this, utf8ToQt(msg::kTooManyDictionaries));
        return;
    }
    if (m_ui.execDialog(dialog) != QDialog::Accepted) {
        return;
    }
    m_runs.createDictionary(dialog.dictionaryName());
    // The list is refilled so the new dictionary appears in it.
    fillDictionaryList();
}

void DictionaryManager::exportDictionary()
{
    const int32_t slot = selectedSlot();
    if (!m_shelf.HasSlot(slot)) {
        return;
    }
    FileDialogSetup setup;
    // The suggested file name is the dictionary's name with ".txt" added.
    setup.FileName = toQt(m_shelf.Name(slot)) + QStringLiteral(".txt");
    setup.ConfirmOverwrite = false;
    const std::optional<QString> file = m_ui.getSaveFileName(this, setup);
    if (!file) {
        return;
    }
    // The encoding is read back from the combo box's current item data.
    m_runs.exportDictionary(slot, *file, static_cast<TextEncoding>(m_exportEncodingBox->currentData().toInt()));
}

void DictionaryManager::importDictionary()
{
    ImportHelpDialog dialog(m_ui, this);
    const int32_t slot = selectedSlot();
    // With no valid selection the command does nothing, and the help dialog is never shown.
    if (!m_shelf.HasSlot(slot)) {
        return;
    }
    if (m_ui.execDialog(dialog) != QDialog::Accepted) {
        return;
    }
    const QString file = dialog.sourceFile();
    const QByteArray fileUtf8 = file.toUtf8();
    // The file and dictionary names are passed to the message as UTF-8.
    const QByteArray nameUtf8 = toQt(m_shelf.Name(slot)).toUtf8();
    QString question = utf8ToQt(msg::ConfirmImport(fileUtf8.toStdString(), nameUtf8.toStdString()));
    // A source that is not in the dictionary's own GB18030, read in a chosen encoding, or valid
    // as UTF-8 and as GB18030 alike (and so taken by its characters), is named.
    const TextEncoding chosen = dialog.encoding();
    bool byCharacters = false;
    const std::optional<TextEncoding> found = DetectFileEncoding(localPath(file), &byCharacters);
    // A note is added when an encoding was chosen, when detection found something other than
    // GB18030, or when detection went by characters. With Auto and no result, and not by
    // characters, no note is added.
    if (chosen != TextEncoding::Auto || (found && *found != TextEncoding::Gb18030) || byCharacters) {
        // A chosen encoding is used as given. With Auto, the detected encoding is used, or GB18030
        // when nothing was detected.
        const TextEncoding readAs = chosen == TextEncoding::Auto ? found.value_or(TextEncoding::Gb18030) : chosen;
        question +=
            QStringLiteral("\n") +
            utf8ToQt(msg::SourceConversion(found ? EncodingName(*found) : std::string_view(), EncodingName(readAs)));
    }
    if (!m_ui.askOkCancel(this, utf8ToQt(msg::kWarning), question)) {
        return;
    }
    // The encoding passed on is the user's choice, which may still be Auto.
    whileImporting([&] { m_runs.importDictionary(slot, file, chosen); });
}

// While an import yields to the event loop, this dialog takes no input and stays open.
void DictionaryManager::whileImporting(const std::function<void()> &import)
{
    m_importing = true;
    setEnabled(false);
    // The destructor restores the dialog even if the import throws, so the dialog is never left
    // disabled or unable to close.
    struct Restore
    {
        DictionaryManager &Dialog;
        ~Restore()
        {
            Dialog.m_importing = false;
            Dialog.setEnabled(true);
        }
    } restore{*this};
    import();
}

void DictionaryManager::importOtherFile()
{
    FileDialogSetup setup;
    setup.Title = QStringLiteral("导入其他格式");
    setup.Filter = QStringLiteral("词典文件 (*.ifo *.index *.u8 *.txt *.idx *.dict *.dz);;所有文件 (*)");
    const std::optional<QString> file = m_ui.getOpenFileName(this, setup);
    // An empty file name is treated like a cancel.
    if (!file || file->isEmpty()) {
        return;
    }
    importOtherSource(*file);
}

void DictionaryManager::importOtherFolder()
{
    FileDialogSetup setup;
    setup.Title = QStringLiteral("导入其他格式：选择词典所在的文件夹");
    const std::optional<QString> folder = m_ui.getExistingDirectory(this, setup);
    if (!folder || folder->isEmpty()) {
        return;
    }
    importOtherSource(*folder);
}

void DictionaryManager::importOtherSource(const QString &path)
{
    // The name is optional: empty takes the name the source gives, else its file name.
    QInputDialog nameDialog(this);
    nameDialog.setObjectName(QStringLiteral("ImportNameForm"));
    nameDialog.setWindowTitle(QStringLiteral("导入其他格式"));
    nameDialog.setLabelText(QStringLiteral("词典名称（可不填）："));
    nameDialog.setInputMode(QInputDialog::TextInput);
    if (m_ui.execDialog(nameDialog) != QDialog::Accepted) {
        return;
    }
    // The name is trimmed, so a name of only spaces becomes empty.
    whileImporting([&] { m_runs.importOtherFormat(path, nameDialog.textValue().trimmed()); });
    // The list is refilled after the import so its result appears.
    fillDictionaryList();
}

void DictionaryManager::addMdict()
{
    FileDialogSetup setup;
    setup.Title = QStringLiteral("添加MDict词典");
    setup.Filter = QStringLiteral("MDict词典 (*.mdx *.MDX);;所有文件 (*)");
    const std::optional<QString> file = m_ui.getOpenFileName(this, setup);
    if (!file || file->isEmpty()) {
        return;
    }
    m_runs.addMdict(*file);
    fillDictionaryList();
}

void DictionaryManager::chooseForBrowsing()
{
    const int32_t slot = selectedSlot();
    // With no selection `m_browseSlot` keeps its earlier value, and the dialog is still accepted.
    if (slot >= 0) {
        m_browseSlot = slot;
    }
    accept();
}

} // namespace lexivo
