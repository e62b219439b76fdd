// SPDX-License-Identifier: MIT
// Window benchmarks, on the offscreen platform: start-up to the window shown over 20 dictionaries
// of 50000 entries, and from Enter to the list filled for queries of about 5000 hits (and of many
// more, of which 5000 are listed), with the resident memory after them; a 200-character paste into
// the reading window split and shown, and the 取词 pop-up from a clipboard change to shown; the
// character panel from asked for to its first stroke drawn.
#include "benchdata.h"
#include "characterpanel.h"
#include "gbqt.h"
#include "mainwindow.h"
#include "readinglookup.h"
#include "readingtools.h"
#include "readingwindow.h"
#include "resultmodel.h"
#include "selectionpopup.h"
#include "selectionwatcher.h"
#include "silentui.h"
#include "store/gbtext.h"
#include "uiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <memory>

using namespace lexivo;

namespace {

using bench::SilentUi;

/// Answers every box and dialog with Cancel at once: nothing timed ever waits for a screen.
struct Fixture
{
    QTemporaryDir Folder;
    QTemporaryDir SettingsFolder;
    SilentUi Ui;

    Fixture() { bench::MakeProgramFolder(Folder.path().toStdString() + "/", 20, 50000); }

    /// The window over the dictionaries, searching in the given mode.
    std::unique_ptr<MainWindow> Open(int8_t mode = 0)
    {
        const QString settings = SettingsFolder.filePath("settings.ini");
        {
            QSettings store(settings, QSettings::IniFormat);
            store.setValue(QStringLiteral("查找方式"), mode);
        }
        return std::make_unique<MainWindow>(
            Folder.path(), [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &Ui);
    }
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

void BM_StartUpToWindowShown(benchmark::State &state)
{
    for (auto _ : state) {
        auto form = Data().Open();
        form->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form->shelf().SlotCount());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToWindowShown)->Unit(benchmark::kMillisecond);

void Search(benchmark::State &state, const char *utf8Query, int8_t mode)
{
    auto form = Data().Open(mode);
    form->show();
    QCoreApplication::processEvents();
    auto *searchBox = form->findChild<QComboBox *>(QStringLiteral("Edit1"));
    const auto *rows = form->findChild<ResultModel *>(QStringLiteral("ListModel"));
    for (auto _ : state) {
        searchBox->setEditText(QString::fromUtf8(utf8Query));
        form->search();
        QCoreApplication::processEvents(); // the rows painted
        benchmark::DoNotOptimize(rows->totalRows());
    }
    state.counters["rows"] = rows->totalRows();
    state.counters["rss_MB"] = ResidentMegabytes();
}

// 啊 is the most common character of the generated headwords; 的 a middling one.
void BM_EnterToList_Normal_Many(benchmark::State &state)
{
    Search(state, "啊", 0);
}
void BM_EnterToList_Include_Many(benchmark::State &state)
{
    Search(state, "啊", 2);
}
void BM_EnterToList_Include_Some(benchmark::State &state)
{
    Search(state, "的", 2);
}
BENCHMARK(BM_EnterToList_Normal_Many)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToList_Include_Many)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToList_Include_Some)->Unit(benchmark::kMillisecond);

// ---- Reading text word by word ------------------------------------------------------------------
// Over the dictionaries of a program folder as a user has them: by default the bundled ones in
// build/prog (LEXIVO_BENCH_FOLDER names another folder).

// About 200 characters of ordinary news prose.
const QString kReadingParagraph =
    QStringLiteral("国家统计局今天发布数据显示，今年前三季度国内生产总值同比增长百分之五，经济运行总体平稳，"
                   "就业形势基本稳定，居民消费价格温和上涨。专家认为，随着一系列政策措施落地见效，市场信心逐步"
                   "恢复，消费需求持续释放，新兴产业发展势头良好，研究生命科学的企业和高校合作日益紧密。"
                   "与此同时，外部环境依然复杂严峻，部分行业面临较大压力，需要进一步巩固经济回升向好的基础，"
                   "推动高质量发展取得新的成效，为明年经济工作打下坚实基础。");

std::unique_ptr<MainWindow> OpenReadingFolder(benchmark::State &state)
{
    const char *folder = std::getenv("LEXIVO_BENCH_FOLDER");
    const QString path = QString::fromLocal8Bit(folder != nullptr ? folder : "build/prog");
    const QString settings = Data().SettingsFolder.filePath("reading.ini");
    auto form = std::make_unique<MainWindow>(
        path, [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &Data().Ui);
    if (splitText(form->shelf(), *form, QStringLiteral("预热")).Holders.empty() ||
        !QFile::exists(path + "/wordfreq.txt")) {
        state.SkipWithError("no dictionaries or word table in the folder: build the bundled data first");
        return nullptr;
    }
    return form; // the first split above gathered the headwords, as the first paste does
}

// A paste into the reading window: split, shown as links and painted.
void BM_ReadingPasteSplitAndShown(benchmark::State &state)
{
    auto form = OpenReadingFolder(state);
    if (!form) {
        return;
    }
    form->readingTools().showReadingWindow();
    ReadingWindow *reading = form->readingTools().readingWindow();
    QCoreApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        // Alternate two texts, so that each round is a change.
        reading->setText(flip ? kReadingParagraph : kReadingParagraph + QStringLiteral("。"));
        reading->repaint();
        QCoreApplication::processEvents();
        flip = !flip;
    }
    state.counters["pieces"] = static_cast<double>(reading->pieces().size());
}
BENCHMARK(BM_ReadingPasteSplitAndShown)->Unit(benchmark::kMillisecond);

// 字的信息: from the call to the panel painted with its first stroke written, over the bundled
// character tables. The first opening reads the index of outlines.dat and starts reading
// characters.tbl on a thread (facts_ms: the time that takes, after the first stroke, apart from
// the figure); every later character reads its record of outlines.dat, gathers its facts and
// lists its words.
void CharacterPanelShown(benchmark::State &state, bool first)
{
    auto form = OpenReadingFolder(state);
    if (!form) {
        return;
    }
    form->show();
    QCoreApplication::processEvents();
    const QString characters = QStringLiteral("永清的爱龍學水木");
    qsizetype next = 0;
    for (auto _ : state) {
        if (first) {
            // A fresh window that has searched, as the one where a user picks a character.
            state.PauseTiming();
            form = OpenReadingFolder(state);
            form->show();
            SearchRequest request;
            request.Query = FoldCase(toStored(characters.mid(next % characters.size(), 1)));
            benchmark::DoNotOptimize(form->shelf().Search(request).Hits.size());
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        form->showCharacterInfo(characters.mid(next++ % characters.size(), 1));
        auto *panel = form->findChild<CharacterPanel *>(QStringLiteral("CharacterPanel"));
        panel->strokeOrder()->setProgress(1.0); // the first stroke written
        panel->strokeOrder()->repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel->facts().Order);
        if (first) {
            // Apart from the figure: until the facts of characters.tbl, read on a thread, are in.
            state.PauseTiming();
            QElapsedTimer clock;
            clock.start();
            while (!panel->hasTable()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            state.counters["facts_ms"] = static_cast<double>(clock.elapsed());
            state.ResumeTiming();
        }
    }
}
void BM_CharacterPanelFirstOpening(benchmark::State &state)
{
    CharacterPanelShown(state, true);
}
void BM_CharacterPanelNextCharacter(benchmark::State &state)
{
    CharacterPanelShown(state, false);
}
BENCHMARK(BM_CharacterPanelFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CharacterPanelNextCharacter)->Unit(benchmark::kMillisecond);

// 取词: from a change of the clipboard to the pop-up shown with its words and entries (the
// settling pause a dragged selection gets is left out: 0 here).
void BM_PopupFromSelectionChangeToShown(benchmark::State &state, const QString &text)
{
    auto form = OpenReadingFolder(state);
    if (!form) {
        return;
    }
    form->readingTools().selectionLookUpAction()->setChecked(true);
    form->readingTools().watcher().setSettleInterval(0);
    SelectionPopup &popup = form->readingTools().popup();
    bool flip = false;
    for (auto _ : state) {
        QGuiApplication::clipboard()->setText(flip ? text : text + QStringLiteral("。"), QClipboard::Clipboard);
        popup.repaint();
        QCoreApplication::processEvents();
        if (!popup.isVisible()) {
            state.SkipWithError("the pop-up was not shown");
            return;
        }
        flip = !flip;
    }
    state.counters["words"] = static_cast<double>(popup.words().size());
}
BENCHMARK_CAPTURE(BM_PopupFromSelectionChangeToShown, sentence, QStringLiteral("研究生命的起源"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PopupFromSelectionChangeToShown, paragraph, kReadingParagraph.left(190))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Data(); // the dictionaries are written before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
