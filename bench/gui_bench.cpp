// SPDX-License-Identifier: MIT
// Window benchmarks, on the offscreen platform: start-up to the window shown over 20 dictionaries
// of 50000 entries, and from Enter to the list filled for queries of about 5000 hits (and of many
// more, of which 5000 are listed), with the resident memory after them.
#include "benchdata.h"
#include "main.h"
#include "uiservices.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

using namespace lexivo;

namespace {

struct Fixture
{
    QTemporaryDir Folder;
    QTemporaryDir SettingsFolder;
    ScriptedUiServices Ui;

    Fixture() { bench::MakeProgramFolder(Folder.path().toStdString() + "/", 20, 50000); }

    std::unique_ptr<TForm1> Open()
    {
        const QString settings = SettingsFolder.filePath("settings.ini");
        auto form = std::make_unique<TForm1>(
            Folder.path(), [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &Ui);
        return form;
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
        benchmark::DoNotOptimize(form->SlotCount);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToWindowShown)->Unit(benchmark::kMillisecond);

void Search(benchmark::State &state, const char *utf8Query, int8_t mode)
{
    auto form = Data().Open();
    form->show();
    QCoreApplication::processEvents();
    form->SearchMode = mode;
    for (auto _ : state) {
        form->Edit1->setEditText(QString::fromUtf8(utf8Query));
        form->BitBtn1Click();
        QCoreApplication::processEvents(); // the rows painted
        benchmark::DoNotOptimize(form->ResultCount);
    }
    state.counters["rows"] = form->ResultCount;
    state.counters["rss_MB"] = ResidentMegabytes();
}

// 啊 is the most common character of the generated headwords; 的 a middling one.
void BM_EnterToList_Normal_Many(benchmark::State &state) { Search(state, "啊", 0); }
void BM_EnterToList_Include_Many(benchmark::State &state) { Search(state, "啊", 2); }
void BM_EnterToList_Include_Some(benchmark::State &state) { Search(state, "的", 2); }
BENCHMARK(BM_EnterToList_Normal_Many)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToList_Include_Many)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterToList_Include_Some)->Unit(benchmark::kMillisecond);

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
