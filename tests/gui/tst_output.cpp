// SPDX-License-Identifier: MIT
// Output and presentation of the main window: the print layout (header, pitch, copies, pages),
// printing into a PDF, the display's wrapped lines, the proposed file name and saving, the font
// dialog, the transliteration font with its installation, and always-on-top.
#include "entryoutput.h"
#include "guifixture.h"
#include "store/encoding.h"

#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// A paint device that keeps every text drawn on it, with its baseline position.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating anything itself, so each piece of text
    // reaches drawTextItem as text together with its baseline origin.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // One call per run of glyphs in a single font, so a mixed Latin and Chinese line can arrive as
    // several entries that share a y.
    void drawTextItem(const QPointF &p, const QTextItem &item) override { Texts.push_back({p, item.text()}); }
    Type type() const override { return QPaintEngine::User; }

    // Drawn pieces in drawing order, each with the baseline point it was drawn at.
    std::vector<std::pair<QPointF, QString>> Texts;
};

// A fixed 800 by 1100 pixel page at 96 dpi whose only engine is the recording one, so tests can
// read back what a painter drew.
class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine is const in QPaintDevice, which is why Engine is mutable and can still be handed
    // out for painting.
    QPaintEngine *paintEngine() const override { return &Engine; }
    mutable RecordingEngine Engine;

protected:
    // Gives the metrics QPainter and QFontMetrics ask for; at 96 dpi a 12 point font measures 16
    // pixels, and any metric not listed reads as 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 1100;
        case PdmWidthMM:
            return 211;
        case PdmHeightMM:
            return 291;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a pixel ratio of 1 the scaled value is just the scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

/// The scripted boxes, with a number of copies chosen in the print dialog.
class CopiesUi : public ScriptedUiServices
{
public:
    // Default of one copy, the same count as a print dialog left untouched.
    int Copies = 1;
    // Lets the scripted dialog run first, then sets the copy count as though it had been picked,
    // and still returns the dialog's result so that a cancel stays a cancel.
    bool setUpPrinter(QWidget *parent, QPrinter &printer) override
    {
        const bool ok = ScriptedUiServices::setUpPrinter(parent, printer);
        printer.setCopyCount(Copies);
        return ok;
    }
};

// Reads the PDF as Latin-1 so each byte is one character, and counts "/Type /Page" objects; the
// [^s] keeps the "/Pages" tree node from counting as a page.
int PdfPages(const QString &path)
{
    const QByteArray pdf = ReadFileBytes(path);
    return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Turns a layout into "page:y:text" items separated by spaces, the same form as the expected
// strings in printLayout_data.
QString Placed(const std::vector<PrintedLine> &lines)
{
    QStringList out;
    for (const PrintedLine &line : lines) {
        out << QStringLiteral("%1:%2:%3").arg(line.Page).arg(line.Y).arg(line.Text);
    }
    return out.join(' ');
}

/// A copy of a system font renamed to family; empty when the renaming tool is missing.
QString RenamedFont(const QString &folder, const QString &file, const QString &family)
{
    // The process starts even when this file is absent; the existence check below is what then
    // returns the empty result.
    const QString source = QStringLiteral("/usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf");
    const QString target = folder + '/' + file;
    // Sets TrueType name records 1, 4 and 16 (family, full and typographic family) to the new
    // family, and the PostScript name, record 6, to the same name with its spaces removed.
    const QString script = QStringLiteral("import sys\n"
                                          "from fontTools.ttLib import TTFont\n"
                                          "f = TTFont(sys.argv[1])\n"
                                          "for r in f['name'].names:\n"
                                          "    if r.nameID in (1, 4, 16): r.string = sys.argv[3]\n"
                                          "    elif r.nameID == 6: r.string = sys.argv[3].replace(' ', '')\n"
                                          "f.save(sys.argv[2])\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, source, target, family});
    // A missing source, a run longer than 60 seconds or a non-zero exit all count as "tool
    // missing" and give an empty path.
    if (!QFile::exists(source) || !python.waitForFinished(60000) || python.exitCode() != 0) {
        return {};
    }
    return target;
}

/// A window over one dictionary, showing its first entry.
MainWindow &ShowFirstEntry(WindowFixture &fixture, const std::vector<Entry> &entries)
{
    // Adds one enabled dictionary holding the given entries; browse(0) and SelectRow then bring up
    // its first entry in the display.
    AddDictionary(fixture.Folder(), "d1", "词典一", true, entries);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.browse(0);
    SelectRow(form, 0);
    return form;
}

} // namespace

// Each slot ending in _data fills the rows for the test slot of the same name, and QTest runs that
// test once for each row.
class OutputTest : public QObject
{
    Q_OBJECT

private slots:
    void printLayout_data();
    void printLayout();
    void printDrawsHeaderAndLinesAtPitch();
    void printsIntoPdf_data();
    void printsIntoPdf();
    void noPrinterOffersPdfFile_data();
    void noPrinterOffersPdfFile();
    void displayLinesFollowWrapping();
    void proposedFileName_data();
    void proposedFileName();
    void saveWritesDisplayBytes();
    void saveFailureIsReported();
    void emptyDisplayNeitherPrintsNorSaves();
    void fontDialogSetsDisplayFont();
    void fontDialogSampleShowsChinese();
    void sanskritToggle();
    void sanskritFontInstalledAndRecognisedExactly();
    void alwaysOnTopButtonAndMenuAgree();
};

void OutputTest::printLayout_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("pageHeight");
    // Pitch is the line height plus 10, so with height 20 successive lines sit at y 0, 30, 60 and
    // 90.
    QTest::addColumn<QString>("placed"); // page:y:text, line height 20, pitch 30
    const QString h = QStringLiteral("Lexivo->打印");
    QTest::newRow("3 lines, 2 copies: each copy on its own page")
        << QStringList{"a", "b", "c"} << 2 << 1000
        << QStringLiteral("0:0:%1 0:30:a 0:60:b 0:90:c 1:0:%1 1:30:a 1:60:b 1:90:c").arg(h);
    // With page height 100, c would take y 90 to 110, past 100, so it starts page 1 at y 0 and d
    // and e follow it.
    QTest::newRow("next line below the page: new page")
        << QStringList{"a", "b", "c", "d", "e"} << 1 << 100
        << QStringLiteral("0:0:%1 0:30:a 0:60:b 1:0:c 1:30:d 1:60:e").arg(h);
    // At height 80, b takes y 60 to exactly 80, which still counts as fitting.
    QTest::newRow("a line that just fits stays")
        << QStringList{"a", "b"} << 1 << 80 << QStringLiteral("0:0:%1 0:30:a 0:60:b").arg(h);
    // Even when no line fits, each page takes one line, so the layout always moves forward instead
    // of looping.
    QTest::newRow("a page lower than a line takes one line")
        << QStringList{"a"} << 1 << 10 << QStringLiteral("0:0:%1 1:0:a").arg(h);
    QTest::newRow("no copies chosen counts as one")
        << QStringList{"a"} << 0 << 1000 << QStringLiteral("0:0:%1 0:30:a").arg(h);
}

void OutputTest::printLayout()
{
    QFETCH(QStringList, lines);
    QFETCH(int, copies);
    QFETCH(int, pageHeight);
    QFETCH(QString, placed);
    // The arguments are lines, copies, line height and page height.
    QCOMPARE(Placed(layOutPrintJob(lines, copies, 20, pageHeight)), placed);
}

// Paints into the recording device, so positions can be checked without a printer.
void OutputTest::printDrawsHeaderAndLinesAtPitch()
{
    RecordingDevice device;
    QPainter painter(&device);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    // Measures the height of one Chinese line in this font; the pitch on the page is then h + 10.
    const int h = metrics.size(Qt::TextSingleLine, QStringLiteral("一")).height();
    int pagesBegun = 0;
    // Two copies on a page 1000 high give two pages; the callback runs only when a further page
    // begins, so once here, since the first page needs none.
    const int pages = drawPrintJob(painter, {"第一行", "第二行"}, 2, 1000, [&] {
        ++pagesBegun;
        return true;
    });
    painter.end();

    QCOMPARE(pages, 2);
    QCOMPARE(pagesBegun, 1);
    // A line drawn in several fonts (Latin and Chinese) comes as several pieces on one baseline.
    QStringList drawn;
    std::vector<QPointF> starts;
    for (const auto &[point, text] : device.Engine.Texts) {
        // Pieces on the same baseline, found with a fuzzy comparison of y, are joined back into
        // one line, and each line's start point is that of its first piece.
        if (!starts.empty() && qFuzzyCompare(starts.back().y(), point.y())) {
            drawn.back() += text;
        } else {
            drawn << text;
            starts.push_back(point);
        }
    }
    QCOMPARE(drawn, (QStringList{"Lexivo->打印", "第一行", "第二行", "Lexivo->打印", "第一行", "第二行"}));
    for (size_t i = 0; i < starts.size(); ++i) {
        QCOMPARE(starts[i].x(), 10.0);
        // Baseline minus ascent is the top of the line; i % 3 restarts at 0 for each copy, because
        // every copy prints the header and two lines from the top of a new page: 0, h+10, 2(h+10).
        QCOMPARE(qRound(starts[i].y()) - metrics.ascent(), int(i % 3) * (h + 10));
    }
}

void OutputTest::printsIntoPdf_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("copies");
    // 300 lines cannot fit on one page, so pages must be more than copies; 3 lines print one page
    // per copy.
    QTest::addColumn<bool>("morePages"); // more pages than copies
    QTest::newRow("short entry, one copy") << 3 << 1 << false;
    QTest::newRow("short entry, two copies") << 3 << 2 << false;
    QTest::newRow("long entry runs on to further pages") << 300 << 1 << true;
}

void OutputTest::printsIntoPdf()
{
    QFETCH(int, lines);
    QFETCH(int, copies);
    QFETCH(bool, morePages);
    WindowFixture fixture;
    QStringList content;
    // The entry text is "第1行" through "第N行" joined with CRLF and stored as GBK.
    for (int i = 1; i <= lines; ++i) {
        content << QStringLiteral("第%1行").arg(i);
    }
    AddDictionary(fixture.Folder(), "d1", "词典一", true, {{Gbk("词条"), Gbk(content.join("\r\n"))}});
    CopiesUi ui;
    ui.Copies = copies;
    const QString pdf = fixture.Path("out.pdf");
    // The scripted print dialog prints into this file rather than onto paper.
    ui.PrintFiles.push_back(pdf);
    // The printing font is the chosen one, also while the display shows the transliteration face.
    fixture.SetSetting("字体名", "DejaVu Serif");
    MainWindow form(fixture.Folder(), fixture.Factory(), &ui);
    const Controls controls(form);
    form.browse(0);
    SelectRow(form, 0);
    // Switches the display to the transliteration face, so the check below shows that printing
    // ignores it.
    controls.sanskritButton->click();
    QCOMPARE(controls.display->font().family(), QStringLiteral("Diacritic"));
    controls.printButton->click();

    QCOMPARE(ui.Log.back().Kind, QStringLiteral("print"));
    QCOMPARE(ui.Log.back().Text, QStringLiteral("Lexivo【词条】")); // the job's title
    // DejaVu Serif appears in the PDF under its PostScript name, which has no space.
    QVERIFY(ReadFileBytes(pdf).contains("DejaVuSerif"));
    const int pages = PdfPages(pdf);
    if (morePages) {
        QVERIFY2(pages > copies, qPrintable(QString::number(pages)));
    } else {
        QCOMPARE(pages, copies);
    }
}

void OutputTest::noPrinterOffersPdfFile_data()
{
    QTest::addColumn<bool>("accept");      // OK in the no-printer question
    QTest::addColumn<QString>("fileName"); // chosen in the save dialog; empty: cancelled
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QStringList>("messages");
    // Rows cover declining the question, cancelling the save dialog, a good target and a target in
    // a folder that does not exist, which must report kPrintFailed.
    QTest::newRow("declined") << false << QString() << false << QStringList();
    QTest::newRow("save dialog cancelled") << true << QString() << false << QStringList();
    QTest::newRow("printed into the chosen file") << true << QStringLiteral("chosen.pdf") << true << QStringList();
    QTest::newRow("file cannot be written") << true << QStringLiteral("no-such-folder/chosen.pdf") << false
                                            << QStringList{QString::fromUtf16(kPrintFailed)};
}

void OutputTest::noPrinterOffersPdfFile()
{
    QFETCH(bool, accept);
    QFETCH(QString, fileName);
    QFETCH(bool, printed);
    QFETCH(QStringList, messages);
    WindowFixture fixture;
    QStringList content;
    for (int i = 1; i <= 300; ++i) {
        content << QStringLiteral("第%1行").arg(i);
    }
    AddDictionary(fixture.Folder(), "d1", "词典一", true, {{Gbk("词条"), Gbk(content.join("\r\n"))}});
    ScriptedUiServices &ui = fixture.Ui;
    const QString onPaper = fixture.Path("paper.pdf");
    // The first print, done while a printer is installed, gives the reference page count for the
    // same entry.
    ui.PrintFiles.push_back(onPaper);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.browse(0);
    SelectRow(form, 0);
    controls.printButton->click(); // with a printer: the print dialog, here into a file
    ui.ClearLog();

    ui.PrinterInstalled = false;
    ui.Answers.push_back(accept);
    const QString chosen = fileName.isEmpty() ? QString() : fixture.Path(fileName);
    // An empty fileName row queues nullopt, which is how the scripted save dialog is cancelled.
    ui.FileNames.push_back(fileName.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
    controls.printButton->click();

    // The user is told, never shown a print dialog that could only fail.
    QCOMPARE(ui.Log.front().Kind, QStringLiteral("question"));
    QCOMPARE(ui.Log.front().Text, QString::fromUtf16(kNoPrinterQuestion));
    for (const auto &record : ui.Log) {
        QVERIFY(record.Kind != QStringLiteral("print"));
    }
    // The save dialog opens only after OK, and it proposes the headword followed by .pdf.
    QCOMPARE(ui.FileDialogs.size(), size_t(accept ? 1 : 0));
    if (accept) {
        QCOMPARE(ui.FileDialogs.back().FileName, QStringLiteral("词条.pdf"));
    }
    QCOMPARE(ui.Messages(), messages);
    QCOMPARE(QFileInfo::exists(chosen), printed);
    if (printed) {
        // Laid out and paginated as on paper.
        QVERIFY(PdfPages(onPaper) > 1);
        // The PDF written without a printer must have as many pages as the one printed through the
        // dialog.
        QCOMPARE(PdfPages(chosen), PdfPages(onPaper));
    }
}

void OutputTest::displayLinesFollowWrapping()
{
    QPlainTextEdit memo;
    memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // One paragraph of 120 Chinese characters, long enough to wrap more often at 250 pixels than
    // at 900.
    const QString paragraph = QStringLiteral("一二三四五六七八九十").repeated(12);
    memo.setPlainText(QStringLiteral("【词条】\n") + paragraph + QStringLiteral("\n\n末行\n"));
    memo.resize(900, 300);
    memo.show();
    const QStringList wide = displayLines(memo);
    memo.resize(250, 300);
    // Lets the resize be laid out before the visual lines are read again.
    QCoreApplication::processEvents();
    const QStringList narrow = displayLines(memo);

    QVERIFY2(narrow.size() > wide.size(), qPrintable(QStringLiteral("%1 %2").arg(narrow.size()).arg(wide.size())));
    for (const QStringList &lines : {wide, narrow}) {
        QCOMPARE(lines.first(), QStringLiteral("【词条】"));
        QCOMPARE(lines.last(), QStringLiteral("末行")); // the empty line after the last break is none
        // Everything between the headword and the last two lines is the wrapped paragraph; joining
        // those lines gives back all of it.
        QCOMPARE(lines.mid(1, lines.size() - 3).join(QString()), paragraph); // broken, nothing lost
        // The blank line between the paragraph and 末行 stays as an empty string in the second to
        // last place.
        QCOMPARE(lines.at(lines.size() - 2), QString());                     // an empty line in between counts
    }
}

void OutputTest::proposedFileName_data()
{
    QTest::addColumn<QByteArray>("headword"); // stored bytes
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("a/b:c") << QByteArray("a/b:c") << QByteArray("abc");
    QTest::newRow("only characters not allowed") << QByteArray("*/:<>?\\|") << QByteArray();
    QTest::newRow("blanks and quotes stay") << QByteArray("a \"b\".") << QByteArray("a \"b\".");
    // Bytes are walked one GBK character at a time, so a 0x5C or 0x7C that is the second byte of a
    // two-byte character is kept, and only the free-standing / or | goes.
    QTest::newRow("second byte 0x5C kept") << QByteArray("x\x81\x5c/y") << QByteArray("x\x81\x5cy");
    QTest::newRow("second byte 0x7C kept") << QByteArray("\x81\x7c|") << QByteArray("\x81\x7c");
    // A four-byte sequence is passed over whole, so its inner bytes are never tested as
    // separators.
    QTest::newRow("four-byte character kept") << QByteArray("\x81\x30\x81\x30?") << QByteArray("\x81\x30\x81\x30");
    // A lead byte with nothing after it is kept rather than dropped.
    QTest::newRow("lone lead byte at the end") << QByteArray("a?\x81") << QByteArray("a\x81");
}

void OutputTest::proposedFileName()
{
    QFETCH(QByteArray, headword);
    QFETCH(QByteArray, name);
    // Goes through std::string because proposedFileName works on the stored byte string.
    QCOMPARE(QByteArray::fromStdString(lexivo::proposedFileName(headword.toStdString())), name);
}

void OutputTest::saveWritesDisplayBytes()
{
    WindowFixture fixture;
    // A stray byte that no conversion keeps is written back as it is stored.
    const std::string content = Gbk("第一行") + "\r\n" + Gbk("第二行") + "\n\x80" + "end";
    MainWindow &form = ShowFirstEntry(fixture, {{Gbk("a/b:词"), content}});
    const Controls controls(form);
    const QString path = fixture.Path("saved.txt");
    // A longer existing file makes sure that saving truncates rather than overwriting only the
    // start.
    WriteFileBytes(path, QByteArray(1000, 'x')); // replaced, no tail left
    // The button saves to path; the menu item then meets nullopt, a cancelled dialog, and writes
    // nothing.
    fixture.Ui.FileNames = {path, std::nullopt};
    controls.saveButton->click();
    controls.saveAction->trigger(); // the menu item does the same; cancelled here

    QCOMPARE(fixture.Ui.FileDialogs.size(), size_t{2});
    const FileDialogSetup &setup = fixture.Ui.FileDialogs.front();
    QCOMPARE(setup.Title, QStringLiteral("保存文件"));
    QCOMPARE(setup.Filter, QStringLiteral("Text files (*.txt)"));
    QCOMPARE(setup.DefaultSuffix, QStringLiteral("TXT"));
    QVERIFY(setup.ConfirmOverwrite);
    // The proposed name is the headword "a/b:词" with / and : taken out.
    QCOMPARE(setup.FileName, QStringLiteral("ab词"));
    const std::string expected =
        Gbk("【a/b:词】") + "\r\n" + Gbk("第一行") + "\r\n" + Gbk("第二行") + "\r\n\x80" + "end\r\n";
    QCOMPARE(ReadFileBytes(path), QByteArray::fromStdString(expected));
    QVERIFY(fixture.Ui.Messages().isEmpty());
}

void OutputTest::saveFailureIsReported()
{
    WindowFixture fixture;
    MainWindow &form = ShowFirstEntry(fixture, {{Gbk("词"), Gbk("解释")}});
    const Controls controls(form);
    const QString path = fixture.Path("missing/saved.txt");
    fixture.Ui.FileNames = {path};
    controls.saveButton->click();
    // A folder that does not exist gives this message, shown in an information box.
    QCOMPARE(fixture.Ui.Messages(), QStringList{"创建文件:" + path + "失败"});
    QCOMPARE(fixture.Ui.Log.back().Kind, QStringLiteral("information"));

    // A target that cannot be replaced keeps what it held.
    QVERIFY(QDir(fixture.Folder()).mkpath("busy.txt/inside"));
    fixture.Ui.FileNames = {fixture.Path("busy.txt")};
    controls.saveButton->click();
    QVERIFY(QFileInfo(fixture.Path("busy.txt/inside")).isDir());
    QCOMPARE(fixture.Ui.Messages().size(), 2);
    // These patterns look for leftovers of a save that writes through a temporary file; none may
    // remain.
    QCOMPARE(QDir(fixture.Folder()).entryList({"*.tmp*", ".*saved*", ".*busy*"}, QDir::Files | QDir::Hidden),
             QStringList{}); // no temporary file left behind
}

void OutputTest::emptyDisplayNeitherPrintsNorSaves()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Ui.FileNames = {fixture.Path("x.txt")};
    fixture.Ui.PrintFiles = {fixture.Path("x.pdf")};
    controls.printButton->click();
    controls.saveButton->click();
    controls.printAction->trigger();
    // With no entry shown, print, save and the print menu item all return before any dialog, even
    // though the queues are primed.
    QVERIFY(fixture.Ui.Log.empty());
}

void OutputTest::fontDialogSetsDisplayFont()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    const QFont before = controls.display->font();
    // The font queue's nullopt stands for Cancel; the second element is the font the user picks.
    fixture.Ui.Fonts = {std::nullopt, QFont(QStringLiteral("DejaVu Serif"), 14)};
    controls.fontButton->click(); // cancelled
    QCOMPARE(controls.display->font(), before);
    controls.fontAction->trigger();
    // The dialog's log text is the face it was opened with, the default 宋体 while no font has been
    // chosen.
    QCOMPARE(fixture.Ui.Log.back().Text, QStringLiteral("宋体")); // offered: the display's face, none chosen
    QCOMPARE(controls.display->font().family(), QStringLiteral("DejaVu Serif"));
    // The chosen font is what the close stores.
    form.show();
    controls.exitAction->trigger();
    // Closing through the exit action stores the chosen family and point size under these setting
    // keys.
    QCOMPARE(fixture.Setting("字体名").toString(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(fixture.Setting("字体大小").toInt(), 14);
}

void OutputTest::fontDialogSampleShowsChinese()
{
    QFontDialog dialog(QFont(QStringLiteral("DejaVu Sans")));
    // prepareFontDialog puts kFontSample into one of the dialog's line edits, the one used for the
    // preview.
    prepareFontDialog(dialog);
    const auto edits = dialog.findChildren<QLineEdit *>();
    QVERIFY(std::any_of(edits.begin(), edits.end(), [](const QLineEdit *edit) { return edit->text() == kFontSample; }));
    QVERIFY(kFontSample.contains(QStringLiteral("汉字")) && kFontSample.contains(QStringLiteral("Aa")));
}

void OutputTest::sanskritToggle()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The test depends on Diacritic being absent at the start, so that the install question
    // appears.
    QVERIFY(!isFontInstalled(QStringLiteral("Diacritic")));
    const int size = controls.display->font().pointSize();

    // Not installed, Cancel: the face is switched all the same.
    fixture.Ui.Answers = {false};
    controls.sanskritButton->click();
    QCOMPARE(fixture.Ui.Log.back().Kind, QStringLiteral("question"));
    QCOMPARE(fixture.Ui.Log.back().Text, QStringLiteral("梵文字体未安装，要安装吗？"));
    QCOMPARE(controls.display->font().family(), QStringLiteral("Diacritic"));
    QVERIFY(controls.sanskritButton->isChecked());
    QVERIFY(controls.sanskritButton->isChecked());

    // Off again: the default face while no font was chosen, the size as it was.
    controls.sanskritButton->click();
    // Switching off goes back to 宋体 while no font has been chosen, at the original point size.
    QCOMPARE(controls.display->font().family(), QStringLiteral("宋体"));
    QCOMPARE(controls.display->font().pointSize(), size);
    QVERIFY(!controls.sanskritButton->isChecked());
    QVERIFY(!controls.sanskritButton->isChecked());

    // OK without "Dia.ttf": "安装字体失败", and the toggle still goes on.
    fixture.Ui.ClearLog();
    // OK asks for installation, but with no Dia.ttf present installing fails, and the face is
    // switched all the same.
    fixture.Ui.Answers = {true};
    controls.sanskritButton->click();
    QCOMPARE(fixture.Ui.Messages(), QStringList{"安装字体失败"});
    QVERIFY(controls.sanskritButton->isChecked());

    // A font chosen meanwhile replaces the face; the button stays down; off restores that font.
    fixture.Ui.Fonts = {QFont(QStringLiteral("DejaVu Sans"), 11)};
    controls.fontButton->click();
    QVERIFY(controls.sanskritButton->isChecked());
    QCOMPARE(controls.display->font().family(), QStringLiteral("DejaVu Sans"));
    controls.sanskritButton->click();
    QCOMPARE(controls.display->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(controls.display->font().pointSize(), 11);
}

void OutputTest::sanskritFontInstalledAndRecognisedExactly()
{
    WindowFixture fixture;
    // A face of the same name in small letters is not the one.
    const QString lower = RenamedFont(fixture.Folder(), "lower.ttf", "diacritic");
    if (lower.isEmpty()) {
        QSKIP("fontTools or Charis SIL is missing");
    }
    const int lowerId = QFontDatabase::addApplicationFont(lower);
    QVERIFY(lowerId >= 0);
    QVERIFY(isFontInstalled(QStringLiteral("diacritic")));
    QVERIFY(!isFontInstalled(QStringLiteral("Diacritic")));
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    // The answer queue is empty here, and an empty queue answers Cancel.
    controls.sanskritButton->click(); // asked; the queue answers Cancel
    QCOMPARE(fixture.Ui.Log.back().Kind, QStringLiteral("question"));
    controls.sanskritButton->click();
    // Removes the lower-case copy so it cannot satisfy the lookup below.
    QFontDatabase::removeApplicationFont(lowerId);

    // "Dia.ttf" beside the program is loaded for this run, and then nothing is asked.
    QVERIFY(!RenamedFont(fixture.Folder(), "Dia.ttf", "Diacritic").isEmpty());
    fixture.Ui.ClearLog();
    fixture.Ui.Answers = {true};
    controls.sanskritButton->click();
    QVERIFY(fixture.Ui.Messages().isEmpty());
    QVERIFY(isFontInstalled(QStringLiteral("Diacritic")));
    // QFontInfo gives the family that was actually matched, so a fallback face would fail this
    // check.
    QCOMPARE(QFontInfo(controls.display->font()).family(), QStringLiteral("Diacritic"));
    controls.sanskritButton->click();
    fixture.Ui.ClearLog();
    // Once the font is loaded, switching back on asks nothing and opens no dialog.
    controls.sanskritButton->click();
    QVERIFY(fixture.Ui.Log.empty());
    QVERIFY(controls.sanskritButton->isChecked());
}

void OutputTest::alwaysOnTopButtonAndMenuAgree()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    // Changing window flags hides a Qt top-level window, so after each flip it must be visible
    // again and still at this same place.
    const QRect place = form.geometry();
    // Button, menu, menu, button: the state flips each time, whichever is used.
    const QList<std::function<void()>> steps{
        [&] { controls.onTopButton->click(); }, [&] { controls.onTopAction->trigger(); },
        [&] { controls.onTopAction->trigger(); }, [&] { controls.onTopButton->click(); }};
    bool expected = false;
    for (const auto &step : steps) {
        step();
        expected = !expected;
        QCOMPARE(controls.onTopButton->isChecked(), expected);
        QCOMPARE(controls.onTopAction->isChecked(), expected);
        QCOMPARE(bool(form.windowFlags() & Qt::WindowStaysOnTopHint), expected);
        // Both the widget's flags and those of its native window must carry the stays-on-top hint.
        QCOMPARE(bool(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint), expected);
        QVERIFY(form.isVisible());
        QCOMPARE(form.geometry(), place);
    }
}

// Creates the application object and runs every private slot of OutputTest as a test.
QTEST_MAIN(OutputTest)
#include "tst_output.moc"
