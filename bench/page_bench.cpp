// SPDX-License-Identifier: MIT
// The entry page, on the offscreen platform: from a row of the result list picked to the page
// drawn, over the bundled dictionaries (the program folder of the data build: build/prog, or the
// folder LEXIVO_BENCH_PROGRAM names). Cases: the longest poem, the longest 汉字字典 entry, the
// longest entry of all, and 300 entries spread over every dictionary (median and slowest as
// counters). The other ticked dictionaries' sections are part of the page, as the window shows it.
#include "mainwindow.h"
#include "resultmodel.h"
#include "search/shelf.h"
#include "silentui.h"
#include "store/encoding.h"
#include "uiservices.h"
#include "windowservices.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace lexivo;

namespace {

using bench::SilentUi;

struct Pick
{
    Hit Where;
    QString Title;
};

struct Fixture
{
    QTemporaryDir Folder; // links to the bundled files: the window writes nothing beside them
    QTemporaryDir SettingsFolder;
    SilentUi Ui;
    std::unique_ptr<MainWindow> Form;
    Pick LongestPoem, LongestCharacter, Longest;
    std::vector<Pick> Spread;

    Fixture()
    {
        const QByteArray named = qgetenv("LEXIVO_BENCH_PROGRAM");
        const QDir program(named.isEmpty() ? QStringLiteral(LEXIVO_BENCH_PROGRAM) : QString::fromLocal8Bit(named));
        for (const QFileInfo &file : program.entryInfoList(QDir::Files)) {
            if (file.suffix() != QStringLiteral("exe") && !file.isExecutable()) {
                QFile::link(file.absoluteFilePath(), Folder.filePath(file.fileName()));
            }
        }
        DictionaryShelf shelf(Folder.path().toStdString() + "/");
        shelf.Load();
        size_t poem = 0, character = 0, longest = 0;
        for (int32_t slot = 0; slot < shelf.SlotCount(); ++slot) {
            const int32_t count = shelf.EntryCount(slot);
            const std::string &index = shelf.Slot(slot).IndexValue;
            for (int32_t e = 0; e < count; ++e) {
                const auto entry = shelf.ReadEntry({slot, e});
                if (!entry) {
                    continue;
                }
                const size_t size = entry->Content.size();
                const Pick pick{{slot, e}, QString::fromStdString(ToUtf8(entry->Title))};
                if ((index == "index.gs" || index == "index.sc") && size > poem) {
                    poem = size;
                    LongestPoem = pick;
                }
                if (index == "index.zd" && size > character) {
                    character = size;
                    LongestCharacter = pick;
                }
                if (size > longest) {
                    longest = size;
                    Longest = pick;
                }
                if (e % std::max(1, count / 43) == 7 && Spread.size() < 300) {
                    Spread.push_back(pick);
                }
            }
        }
        const QString settings = SettingsFolder.filePath("settings.ini");
        Form = std::make_unique<MainWindow>(
            Folder.path(), [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &Ui);
        Form->resize(900, 640);
        Form->show();
        QCoreApplication::processEvents();
    }

    /// Lists the entry's headword (untimed) and returns its row; -1 when it is not listed.
    int List(const Pick &pick)
    {
        static_cast<WindowServices &>(*Form).showWord(pick.Title);
        const auto *rows = Form->findChild<ResultModel *>(QStringLiteral("ListModel"));
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->hit(row) == pick.Where) {
                return row;
            }
        }
        return -1;
    }

    /// Picks a row as a click does and draws the page.
    void Show(int row)
    {
        auto *list = Form->findChild<QTreeView *>(QStringLiteral("ListView1"));
        auto *page = Form->findChild<QTextEdit *>(QStringLiteral("Memo1"));
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        page->viewport()->repaint();
    }
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

void Unpick()
{
    auto *list = Data().Form->findChild<QTreeView *>(QStringLiteral("ListView1"));
    list->selectionModel()->clearSelection();
}

void BM_PickedToPageShown(benchmark::State &state, Pick Fixture::*which)
{
    const Pick &pick = Data().*which;
    const int row = Data().List(pick);
    if (row < 0) {
        state.SkipWithError("the entry is not listed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Unpick();
        state.ResumeTiming();
        Data().Show(row);
    }
    state.SetLabel(pick.Title.left(12).toStdString());
}
BENCHMARK_CAPTURE(BM_PickedToPageShown, longest_poem, &Fixture::LongestPoem)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PickedToPageShown, longest_character, &Fixture::LongestCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PickedToPageShown, longest_entry, &Fixture::Longest)->Unit(benchmark::kMillisecond);

// One pass over the spread of entries: the median and the slowest pick, in milliseconds.
void BM_PickedToPageShown_Spread(benchmark::State &state)
{
    std::vector<double> times;
    QString slowest;
    double slowestTime = 0;
    for (auto _ : state) {
        times.clear();
        for (const Pick &pick : Data().Spread) {
            state.PauseTiming();
            const int row = Data().List(pick);
            Unpick();
            state.ResumeTiming();
            if (row < 0) {
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            Data().Show(row);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (times.back() > slowestTime) {
                slowestTime = times.back();
                slowest = pick.Title;
            }
        }
    }
    if (times.empty()) {
        state.SkipWithError("no entry listed");
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["entries"] = static_cast<double>(times.size());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["slowest_ms"] = times.back();
    state.SetLabel(slowest.left(12).toStdString());
}
BENCHMARK(BM_PickedToPageShown_Spread)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
