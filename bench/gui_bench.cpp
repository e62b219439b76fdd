// SPDX-License-Identifier: MIT
// Window benchmarks, on the offscreen platform: start-up to the window shown over 20 dictionaries
// of 50000 entries, and from Enter to the list filled for queries of about 5000 hits (and of many
// more, of which 5000 are listed), with the resident memory after them.
#include "benchdata.h"
#include "mainwindow.h"
#include "resultmodel.h"
#include "uiservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

using namespace lexivo;

namespace {

/// Answers every box and dialog with Cancel at once: nothing timed ever waits for a screen.
class SilentUi : public UiServices
{
public:
    void showMessage(QWidget *, const QString &) override {}
    void showInformation(QWidget *, const QString &) override {}
    bool askOkCancel(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<QString> getOpenFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QFont> getFont(QWidget *, const QFont &) override { return std::nullopt; }
    bool setUpPrinter(QWidget *, QPrinter &) override { return false; }
    int execDialog(QDialog &) override { return QDialog::Rejected; }
    void openUrl(const QUrl &) override {}
};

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
        benchmark::DoNotOptimize(form->dictionaryNames().size());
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
