// SPDX-License-Identifier: MIT
// TForm1's handlers that open dialogs or produce output: placement, options, management, fonts,
// printing, saving, help, About, dictionary creation, import and export.
#include "main_dialogs.h"

#include "about.h"
#include "apperror.h"
#include "encoding.h"
#include "fileutil.h"
#include "gbqt.h"
#include "gbtext.h"
#include "main.h"
#include "mng.h"
#include "pro.h"
#include "set.h"
#include "taggedtext.h"
#include "uiservices.h"
#include "userlists.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSettings>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace lexivo {

namespace {

QString FromUtf8View(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString PathForScreen(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

/// Stored text with every line end as CR LF (CR and LF never occur inside a double-byte
/// character, so the bytes can be walked one by one).
std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

/// The display's text as it stands in the document, lines separated by '\n'.
QString DisplayText(const QPlainTextEdit &memo)
{
    QString text = memo.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

// ---- Output helpers ----------------------------------------------------------------------------

QStringList DisplayLines(QPlainTextEdit &memo)
{
    QStringList lines;
    QTextDocument *document = memo.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.next().isValid() && block.length() <= 1 && block != document->begin()) {
            break; // the empty line after the final line break
        }
        layout->blockBoundingRect(block); // lays the block out at the box's width
        const QTextLayout *text = block.layout();
        const QString paragraph = block.text();
        if (text == nullptr || text->lineCount() == 0) {
            lines << paragraph;
            continue;
        }
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

std::vector<PrintedLine> LayOutPrintJob(const QStringList &lines, int copies, int lineHeight, int pageHeight)
{
    std::vector<PrintedLine> placed;
    const int pitch = lineHeight + kPrintGap;
    int page = 0;
    int n = 0; // lines on the current page
    const auto place = [&](const QString &text) {
        if (n > 0 && static_cast<int64_t>(n) * pitch + lineHeight > pageHeight) {
            ++page; // the line would reach below the printable area
            n = 0;
        }
        placed.push_back({page, n * pitch, text});
        ++n;
    };
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        if (copy > 0) {
            ++page; // every copy starts on a page of its own
            n = 0;
        }
        for (qsizetype j = 0; j < lines.size(); ++j) {
            if (j == 0) {
                place(QString::fromUtf16(kPrintHeader));
            }
            place(lines[j]);
        }
    }
    return placed;
}

int DrawPrintJob(QPainter &painter, const QStringList &lines, int copies, int pageHeight,
                 const std::function<bool()> &newPage)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = metrics.size(Qt::TextSingleLine, QStringLiteral("一")).height();
    int page = 0;
    for (const PrintedLine &line : LayOutPrintJob(lines, copies, h, pageHeight)) {
        if (line.Page != page) {
            if (!newPage()) {
                return page + 1;
            }
            page = line.Page;
        }
        painter.drawText(QPoint(kPrintLeft, line.Y + metrics.ascent()), line.Text);
    }
    return page + 1;
}

std::string MakeFileName(std::string_view headword)
{
    static constexpr std::string_view kNotInNames = "*/:<>?\\|";
    std::string name;
    name.reserve(headword.size());
    for (size_t i = 0; i < headword.size();) {
        const size_t length = CharLength(headword.data() + i, headword.size() - i);
        if (length == 1 && kNotInNames.find(headword[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        name.append(headword.substr(i, length));
        i += length;
    }
    return name;
}

bool WriteTextFile(const std::string &path, std::string_view bytes)
{
    return ReplaceFile(path, bytes);
}

bool IsFontInstalled(const QString &face)
{
    return QFontDatabase::families().contains(face, Qt::CaseSensitive);
}

// ---- Always on top -----------------------------------------------------------------------------

void TForm1::SpeedButton1Click()
{
    AlwaysOnTop = !AlwaysOnTop;
    // The window system is told directly, so the window is neither hidden nor moved.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, AlwaysOnTop);
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle()) {
        window->setFlags(flags);
    }
    SpeedButton1->setChecked(AlwaysOnTop);
    N16->setChecked(AlwaysOnTop);
}

// ---- Options dialog ----------------------------------------------------------------------------

void TForm1::SpeedButton2Click()
{
    TSetupForm dialog(*this);
    dialog.PageControl1->setCurrentWidget(dialog.TabSheet1);
    Ui->ExecDialog(dialog);
}

void TForm1::SpeedButton3Click()
{
    TSetupForm dialog(*this);
    dialog.PageControl1->setCurrentWidget(dialog.TabSheet3);
    Ui->ExecDialog(dialog);
}

void TForm1::N33Click()
{
    const int32_t row = SelectedRow();
    if (row < 0) {
        return;
    }
    AppendFavourite(ProgramFolder, RowTitle(row)); // a file that cannot be written is passed over
}

// ---- Dictionary management ---------------------------------------------------------------------

void TForm1::SpeedButton4Click()
{
    if (Busy()) {
        return; // no dictionary work while a search runs
    }
    TMngForm dialog(*this);
    if (Ui->ExecDialog(dialog) == QDialog::Accepted) {
        BrowseDictionary(dialog.BrowseSlot);
    }
}

void TForm1::CreateDictionary(const QString &name)
{
    if (SlotCount >= kMaxSlots) {
        return;
    }
    // The number follows SlotCount, moved past any number whose files already exist.
    const int32_t i = SlotCount;
    DictionarySlot slot = CreateDictionaryFiles(ProgramFolder, i, ToStored(name));
    Slots.push_back(std::move(slot));
    SlotCount = i + 1;
    const DictionarySlot &created = Slots[static_cast<size_t>(i)];
    SlotBusy[static_cast<size_t>(i)] = false;
    Readers[static_cast<size_t>(i)] =
        std::make_unique<DictionaryReader>(created.IndexPath, created.TitlePath, created.ContentPath);
    AddSlotMenuItem(i);
    SaveCatalogue();
    ShowCatalogueStatus();
}

void TForm1::ImportTaggedText(int32_t slot, const QString &sourcePath)
{
    if (slot < 0 || slot >= SlotCount || Busy()) {
        return; // one writer at a time, and none during a search
    }
    const auto i = static_cast<size_t>(slot);
    DictionaryPaths paths;
    if (Readers[i]) {
        Readers[i]->GetPaths(paths.IndexPath, paths.TitlePath, paths.ContentPath);
    } else {
        paths = {Slots[i].IndexPath, Slots[i].TitlePath, Slots[i].ContentPath};
    }

    // From the moment the source is read until the new reader is built the slot has no reader
    // and counts as not open everywhere; the window does not close meanwhile.
    std::unique_ptr<TProcessForm> progress;
    bool working = false;
    const auto finish = [&] {
        progress.reset();
        if (working && !Readers[i]) {
            Readers[i] = std::make_unique<DictionaryReader>(paths.IndexPath, paths.TitlePath, paths.ContentPath);
        }
    };
    struct EndWork
    {
        TForm1 &Form;
        int32_t Slot;
        bool &Working;
        const std::function<void()> Finish;
        ~EndWork()
        {
            Finish();
            if (Working) {
                Working = false;
                Form.EndSlotWork(Slot);
            }
        }
    } endWork{*this, slot, working, finish};

    ImportObserver observer;
    observer.Started = [&](int64_t size) {
        progress = std::make_unique<TProcessForm>(this);
        progress->SetRange(0, size);
        progress->SetPosition(0);
        progress->ShowCentred();
        BeginSlotWork(slot);
        working = true;
        Readers[i].reset();
    };
    observer.Yield = [] { QCoreApplication::processEvents(); };
    observer.Progress = [&](int64_t position) {
        if (progress) {
            progress->SetPosition(position);
        }
    };
    const ImportResult result = lexivo::ImportTaggedText(LocalPath(sourcePath), paths, observer);
    const QString message = FromUtf8View(result.Message());
    if (result.status == ImportResult::Status::Failed) {
        ShowMessage(message); // shown while the progress window is still up
        finish();
    } else {
        finish();
        ShowMessage(message);
    }
}

void TForm1::ExportTaggedText(int32_t slot, const QString &path)
{
    DictionaryReader *reader = OpenReader(slot);
    if (reader == nullptr) {
        ShowMessage(FromUtf8View(msg::kExportNotOpen));
        return;
    }
    std::unique_ptr<TProcessForm> progress;
    ExportObserver observer;
    observer.Started = [&](int64_t maximum) {
        progress = std::make_unique<TProcessForm>(this);
        progress->SetProgressLabel(QStringLiteral("导出进度"));
        progress->SetRange(0, maximum);
        progress->SetPosition(0);
        progress->ShowCentred();
    };
    observer.Progress = [&](int64_t position) {
        if (progress) {
            progress->SetPosition(position);
        }
    };
    observer.Finished = [&] { progress.reset(); };
    const ExportResult result = lexivo::ExportTaggedText(*reader, LocalPath(path), observer);
    progress.reset();
    const QByteArray shownPath = path.toUtf8();
    const std::string message =
        result.Message(std::string_view(shownPath.constData(), static_cast<size_t>(shownPath.size())));
    if (!message.empty()) {
        ShowMessage(FromUtf8View(message));
    }
}

// ---- Fonts -------------------------------------------------------------------------------------

void TForm1::BitBtn3Click()
{
    // The display's font, but never the transliteration face: the chosen one, else the design's.
    QFont initial = Memo1->font();
    initial.setFamily(FontName.isEmpty() ? MemoDesignFont().family() : FontName);
    if (FontSize > 0) {
        initial.setPointSize(FontSize);
    }
    const std::optional<QFont> chosen = Ui->GetFont(this, initial);
    if (!chosen) {
        return;
    }
    Memo1->setFont(*chosen);
    FontName = chosen->family();
    FontSize = chosen->pointSize() > 0 ? chosen->pointSize() : QFontInfo(*chosen).pointSize();
}

void TForm1::SpeedButton5Click()
{
    QFont font = Memo1->font();
    if (SanskritOn) {
        font.setFamily(FontName.isEmpty() ? MemoDesignFont().family() : FontName);
        Memo1->setFont(font);
        SanskritOn = false;
        SpeedButton5->setChecked(false);
        return;
    }
    const QString face = QString::fromUtf16(kSanskritFace);
    if (!IsFontInstalled(face) && Ui->AskOkCancel(this, QString(), QStringLiteral("梵文字体未安装，要安装吗？"))) {
        // Made available to this run only; nothing is copied or registered for good.
        const QString path = PathForScreen(ProgramFolder + kSanskritFontFile);
        if (QFontDatabase::addApplicationFont(path) < 0) {
            Ui->ShowInformation(this, QStringLiteral("安装字体失败"));
        }
    }
    // Whatever the answer: without the font the display shows a substitute face.
    font.setFamily(face);
    Memo1->setFont(font);
    SanskritOn = true;
    SpeedButton5->setChecked(true);
}

// ---- Printing and saving -----------------------------------------------------------------------

void TForm1::BitBtn5Click()
{
    if (Memo1->document()->isEmpty()) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Lexivo【") + ToQt(CurrentTitle) + QStringLiteral("】"));
    if (!Ui->SetUpPrinter(this, printer)) {
        return;
    }
    // The copies are drawn here, each from a new page; the print system makes one.
    const int copies = std::max(printer.copyCount(), 1);
    printer.setCopyCount(1);
    printer.setDocName(QStringLiteral("Lexivo【") + ToQt(CurrentTitle) + QStringLiteral("】"));

    QPainter painter;
    if (!painter.begin(&printer)) {
        return; // the print system reports its own failures
    }
    QFont font;
    if (!FontName.isEmpty()) {
        font.setFamily(FontName);
    }
    font.setPointSize(FontSize > 0 ? FontSize : 9);
    painter.setFont(font);
    const int pageHeight = printer.pageRect(QPrinter::DevicePixel).toRect().height();
    DrawPrintJob(painter, DisplayLines(*Memo1), copies, pageHeight, [&printer] { return printer.newPage(); });
    painter.end();
}

void TForm1::BitBtn6Click()
{
    if (Memo1->document()->isEmpty()) {
        return;
    }
    FileDialogSetup setup;
    setup.Title = QStringLiteral("保存文件");
    setup.Filter = QStringLiteral("Text files (*.txt)");
    setup.DefaultSuffix = QStringLiteral("TXT");
    setup.FileName = ToQt(MakeFileName(CurrentTitle));
    setup.ConfirmOverwrite = true;
    const std::optional<QString> path = Ui->GetSaveFileName(this, setup);
    if (!path) {
        return;
    }
    // The display's text as stored bytes: the entry's own bytes while the display shows it
    // unchanged, else the shown text converted; lines end in CR LF.
    const QString shown = DisplayText(*Memo1);
    std::string bytes = FromUtf8("【") + CurrentTitle + FromUtf8("】") + "\r\n" + WithCrLf(CurrentContent) + "\r\n";
    if (WithScreenLineEnds(ToQt(bytes)) != shown) {
        bytes = ToStored(WithStoredLineEnds(shown));
    }
    if (!WriteTextFile(LocalPath(*path), bytes)) {
        Ui->ShowInformation(this, QStringLiteral("创建文件:") + *path + QStringLiteral("失败"));
    }
}

// ---- Help and About ----------------------------------------------------------------------------

void TForm1::BitBtn4Click()
{
    const QString path = PathForScreen(HelpFile);
    THelpForm *help = THelpForm::ForOwner(this);
    if (!help->OpenContents(path)) {
        help->close();
        ShowMessage(QStringLiteral("找不到帮助文件") + path);
        return;
    }
    help->show();
    help->raise();
    help->activateWindow();
}

void TForm1::N15Click()
{
    TAboutForm dialog(VersionText, *Ui, this);
    Ui->ExecDialog(dialog);
}

// ---- Settings written by the dialogs -----------------------------------------------------------

void TForm1::WriteHistoryCapacity()
{
    const auto key = OpenSettingsKey();
    WriteSetting(*key, QStringLiteral("历史词条数"), HistoryCapacity);
}

void TForm1::WriteSearchModeAndCatalogue()
{
    const auto key = OpenSettingsKey();
    WriteSetting(*key, QStringLiteral("查找方式"), static_cast<int32_t>(SearchMode));
    SaveCatalogue();
}

} // namespace lexivo
