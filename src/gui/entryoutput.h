// SPDX-License-Identifier: MIT
// The output of the entry on show: the display's lines as it shows them, the layout and drawing
// of a print job with its pages, printing, the proposed file name of a saved entry and saving it,
// and the test for an installed font face.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QPlainTextEdit;
class QWidget;

namespace lexivo {

class UiServices;

inline constexpr char16_t kPrintHeader[] = u"Lexivo->打印"; // first line of every printed copy
inline constexpr int kPrintLeft = 10;                       // left edge of every printed line
inline constexpr int kPrintGap = 10;                        // added to the text height: the pitch

/// Asked when the system has no printer; OK prints into a PDF file chosen in a save dialog.
inline constexpr char16_t kNoPrinterQuestion[] = u"没有找到打印机。要打印到 PDF 文件吗？";
/// Shown when the printer (or the PDF file) cannot be written.
inline constexpr char16_t kPrintFailed[] = u"无法打印：打印输出不能写入。";

inline constexpr char16_t kSanskritFace[] = u"Diacritic"; // the transliteration font
inline constexpr char kSanskritFontFile[] = "Dia.ttf";    // beside the program

/// True when a font family of exactly this name (letter case counting) is available.
bool isFontInstalled(const QString &face);

/// The lines of a text box as it shows them: each paragraph broken where the box wraps it. The
/// empty line after the text's final line break is not a line.
QStringList displayLines(QPlainTextEdit &display);

/// One line of a print job: its page (from 0), the top of its text on that page and the text.
struct PrintedLine
{
    int Page = 0;
    int Y = 0;
    QString Text;
};

/// Places a print job: for each of copies copies, the header line and then lines, one line
/// every lineHeight + 10 device units from the top of the page. Every copy after the first
/// starts on a new page, and a new page starts whenever the next line would reach below
/// pageHeight (a page always takes at least one line).
std::vector<PrintedLine> layOutPrintJob(const QStringList &lines, int copies, int lineHeight, int pageHeight);

/// Draws a print job laid out by layOutPrintJob with the painter's font, each line's top-left
/// corner at (10, Y). newPage is called before each page after the first; when it returns false
/// the job stops there. Returns the number of pages begun.
int drawPrintJob(QPainter &painter, const QStringList &lines, int copies, int pageHeight,
                 const std::function<bool()> &newPage);

/// The proposed file name of a saved entry: the headword's stored bytes without every
/// single-byte character among * / : < > ? \ | (bytes of a double-byte character are kept,
/// whatever their value). No extension is added.
std::string proposedFileName(std::string_view headword);

/// Replaces the file at path by one holding bytes: written to a temporary file beside it and
/// renamed over it, so a failed save leaves an older file as it was. False on failure.
bool writeTextFile(const std::string &path, std::string_view bytes);

/// The entry on show and how the display shows it, for printing and saving.
struct ShownEntry
{
    QPlainTextEdit &Display;
    const std::string &Title;   // stored bytes
    const std::string &Content; // stored bytes
};

/// Prints the display after the print dialog: the chosen number of copies, each from a new page,
/// in the display font's family (when one was chosen) at fontSize points (9 when 0 or less).
/// With no printer on the system, kNoPrinterQuestion offers a PDF file instead (chosen in a save
/// dialog, laid out and paginated as on paper). A job that cannot begin shows kPrintFailed.
/// Nothing for an empty display or a cancelled dialog.
void printEntry(const ShownEntry &entry, UiServices &ui, QWidget *parent, const QString &fontName, int fontSize);

/// Saves the display's text after the save dialog (proposing the headword's file name): the
/// entry's own bytes while the display shows it unchanged, else the shown text converted; lines
/// end in CR LF. A file that cannot be written is reported. Nothing for an empty display.
void saveEntry(const ShownEntry &entry, UiServices &ui, QWidget *parent);

} // namespace lexivo
