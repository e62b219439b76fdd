// SPDX-License-Identifier: MIT
#include "entryoutput.h"

#include "gbqt.h"
#include "search/shelf.h"
#include "store/fileutil.h"
#include "store/gbtext.h"
#include "store/messages.h"
#include "uiservices.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

namespace lexivo {

namespace {

/// Stored text with every line end as CR LF (CR and LF never occur inside a double-byte
/// character, so the bytes can be walked one by one).
std::string withCrLf(std::string_view text)
{
    // The reserve adds a sixteenth for the CR bytes inserted before bare LF line ends; text with
    // shorter lines simply grows past it.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone CR and a CR LF pair both become exactly one CR LF: "a\rb" and "a\r\nb" both give
        // "a\r\nb", never a doubled pair.
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            // A bare LF gets its CR, so "a\nb" becomes "a\r\nb".
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

/// The display's text as it stands in the document, lines separated by '\n'.
QString displayText(const QPlainTextEdit &display)
{
    // toRawText keeps block and in-block breaks as U+2029 and U+2028; both become '\n', so
    // saveEntry can compare this text with the entry's stored text.
    QString text = display.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QString documentName(const std::string &title)
{
    // The print job's name wraps the headword in the two bracket characters after Lexivo: headword
    // 猫 gives Lexivo【猫】.
    return QStringLiteral("Lexivo【") + toQt(title) + QStringLiteral("】");
}

} // namespace

bool isFontInstalled(const QString &face)
{
    // The exact-case match means "diacritic" does not find a family named "Diacritic".
    return QFontDatabase::families().contains(face, Qt::CaseSensitive);
}

QStringList displayLines(QPlainTextEdit &display)
{
    QStringList lines;
    QTextDocument *document = display.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A document that ends in a line break has a last block holding only its separator (length
        // 1), which is skipped. A document whose only block is empty still yields one empty line.
        if (!block.next().isValid() && block.length() <= 1 && block != document->begin()) {
            break; // the empty line after the final line break
        }
        layout->blockBoundingRect(block); // lays the block out at the box's width
        const QTextLayout *text = block.layout();
        const QString paragraph = block.text();
        // A block that has no layout or no lines yet is taken whole, as a single line.
        if (text == nullptr || text->lineCount() == 0) {
            lines << paragraph;
            continue;
        }
        // Each wrapped line is cut from the paragraph by its start and length. A paragraph the box
        // wraps after 10, 10 and 5 characters gives three strings.
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

std::vector<PrintedLine> layOutPrintJob(const QStringList &lines, int copies, int lineHeight, int pageHeight)
{
    std::vector<PrintedLine> placed;
    // With kPrintGap 10, a lineHeight of 20 gives a pitch of 30 between line tops.
    const int pitch = lineHeight + kPrintGap;
    int page = 0;
    int n = 0; // lines on the current page
    const auto place = [&](const QString &text) {
        // A line starts a new page when its bottom, n * pitch + lineHeight, would pass pageHeight.
        // With pitch 30, lineHeight 20 and pageHeight 100, lines sit at 0, 30 and 60, and the
        // fourth (90 + 20 = 110) opens the next page. The n > 0 test puts at least one line on
        // every page; the 64-bit product avoids int overflow.
        if (n > 0 && static_cast<int64_t>(n) * pitch + lineHeight > pageHeight) {
            ++page; // the line would reach below the printable area
            n = 0;
        }
        placed.push_back({page, n * pitch, text});
        ++n;
    };
    // Zero or negative copies are laid out as one copy.
    for (int copy = 0; copy < std::max(copies, 1); ++copy) {
        if (copy > 0) {
            ++page; // every copy starts on a page of its own
            n = 0;
        }
        for (qsizetype j = 0; j < lines.size(); ++j) {
            // The header is placed only before a copy's first line, so an empty list places
            // nothing at all.
            if (j == 0) {
                place(QString::fromUtf16(kPrintHeader));
            }
            place(lines[j]);
        }
    }
    return placed;
}

int drawPrintJob(QPainter &painter, const QStringList &lines, int copies, int pageHeight,
                 const std::function<bool()> &newPage)
{
    const QFontMetrics metrics = painter.fontMetrics();
    // The line height is measured on one CJK character in the painter's current font, the same
    // font the lines are drawn with.
    const int h = metrics.size(Qt::TextSingleLine, QStringLiteral("一")).height();
    int page = 0;
    for (const PrintedLine &line : layOutPrintJob(lines, copies, h, pageHeight)) {
        // Each page after the first is begun with one newPage call, because the painter already
        // stands on page 0. A false result stops drawing, and only the pages begun so far are
        // counted.
        if (line.Page != page) {
            if (!newPage()) {
                return page + 1;
            }
            page = line.Page;
        }
        // drawText positions text by its baseline, so the ascent is added to the line's top Y.
        painter.drawText(QPoint(kPrintLeft, line.Y + metrics.ascent()), line.Text);
    }
    // Pages are numbered from 0, so a one-page job returns 1; an empty job also returns 1.
    return page + 1;
}

std::string proposedFileName(std::string_view headword)
{
    static constexpr std::string_view kNotInNames = "*/:<>?\\|";
    std::string name;
    name.reserve(headword.size());
    for (size_t i = 0; i < headword.size();) {
        // Only one-byte characters are checked against kNotInNames, so a trailing byte of a
        // double-byte character is kept: "a/b" gives "ab".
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

bool writeTextFile(const std::string &path, std::string_view bytes)
{
    return ReplaceFile(path, bytes);
}

void printEntry(const ShownEntry &entry, UiServices &ui, QWidget *parent, const QString &fontName, int fontSize)
{
    // An empty display opens no dialog at all.
    if (entry.Display.document()->isEmpty()) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName(entry.Title));
    // With a printer, the print dialog sets up the printer and may be cancelled; without one, the
    // user is asked first and then chooses a PDF path.
    if (ui.hasPrinter()) {
        if (!ui.setUpPrinter(parent, printer)) {
            return;
        }
    } else {
        // Without a printer the print dialog could only fail; a PDF file stands in for paper.
        if (!ui.askOkCancel(parent, QString(), QString::fromUtf16(kNoPrinterQuestion))) {
            return;
        }
        FileDialogSetup setup;
        setup.Filter = QStringLiteral("PDF (*.pdf)");
        setup.DefaultSuffix = QStringLiteral("pdf");
        // The proposed PDF name is the filtered headword plus .pdf: "a/b" gives "ab.pdf".
        setup.FileName = toQt(proposedFileName(entry.Title)) + QStringLiteral(".pdf");
        const std::optional<QString> path = ui.getSaveFileName(parent, setup);
        if (!path) {
            return;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*path);
    }
    // The copies are drawn here, each from a new page; the print system makes one.
    const int copies = std::max(printer.copyCount(), 1);
    printer.setCopyCount(1);
    printer.setDocName(documentName(entry.Title));

    QPainter painter;
    // begin fails when the output cannot be opened, for example an unwritable PDF path; nothing is
    // drawn then.
    if (!painter.begin(&printer)) {
        ui.showMessage(parent, QString::fromUtf16(kPrintFailed));
        return;
    }
    QFont font;
    if (!fontName.isEmpty()) {
        font.setFamily(fontName);
    }
    // A size of 0 or less falls back to 9 points. With no font name, the family stays QFont's
    // default.
    font.setPointSize(fontSize > 0 ? fontSize : 9);
    painter.setFont(font);
    // The page height is taken in device pixels, the same units as the painter's font metrics, so
    // the line height and the page height compare directly.
    const int pageHeight = printer.pageRect(QPrinter::DevicePixel).toRect().height();
    // The lines come from the display's wrapping at the box's width, so printed lines break where
    // the screen breaks them.
    drawPrintJob(painter, displayLines(entry.Display), copies, pageHeight, [&printer] { return printer.newPage(); });
    painter.end();
}

void saveEntry(const ShownEntry &entry, UiServices &ui, QWidget *parent)
{
    if (entry.Display.document()->isEmpty()) {
        return;
    }
    FileDialogSetup setup;
    setup.Title = QStringLiteral("保存文件");
    setup.Filter = QStringLiteral("Text files (*.txt)");
    setup.DefaultSuffix = QStringLiteral("TXT");
    setup.FileName = toQt(proposedFileName(entry.Title));
    setup.ConfirmOverwrite = true;
    const std::optional<QString> path = ui.getSaveFileName(parent, setup);
    if (!path) {
        return;
    }
    const QString shown = displayText(entry.Display);
    // The entry's stored text with every line end of its explanation as CR LF.
    std::string bytes = EntryText(entry.Title, withCrLf(entry.Content));
    // The stored bytes are written only when, converted to screen line ends, they equal the shown
    // text. Any difference makes the shown text, converted back to stored line ends and bytes, the
    // file's content.
    if (withScreenLineEnds(toQt(bytes)) != shown) {
        bytes = toStored(withStoredLineEnds(shown));
    }
    if (!writeTextFile(localPath(*path), bytes)) {
        const QByteArray shownPath = path->toUtf8();
        // The failure message names the path the dialog returned, passed as UTF-8.
        ui.showInformation(parent, utf8ToQt(msg::SaveFailed(shownPath.toStdString())));
    }
}

} // namespace lexivo
