// SPDX-License-Identifier: MIT
// Looking up as the user types, in the real window on the platform it is run on (xcb under Xvfb
// for the figures): each query is typed into the search box as keys (Chinese characters as an
// input method commits them), and two times are taken per run:
//   pause  from the end of the pause after the last key (the live timer firing) to the list
//          filled and painted: the work the window does for a key;
//   key    from the last key to the list filled and painted, the pause included;
//   cpu    the window thread's CPU time from the pause's end to the list painted (on a machine
//          shared with other work the wall times above grow with the load; this does not).
// Medians and 95th percentiles over the runs are printed, one line per query.
//
//   live_bench [--folder DIR | --generated [DIR]] [--runs N] [--rss]
//
// --folder: a program folder as the user has it (default build/prog, the bundled dictionaries);
// --generated: 20 dictionaries of 50000 headwords made for the run (the 1,000,000-headword
// figure; DIR: a folder bench_makefolder made, so that its making is not in the window's memory),
// with Enter to the list timed too; --rss: the resident memory after 100 live searches.
//
//   live_bench --order [--folder DIR] [--runs N]
//
// The cost of the common word first: pinyin and full-text searches of the shelf over the folder
// as it is and with its word and character tables set aside for a while.
//
//   live_bench --fresh [--folder DIR] [--runs N] [--query TEXT] [--wait MS]
//
// The first search of a fresh profile: each run opens a window with new settings (简繁通查 on, as
// a fresh store has it) and an empty cache folder, waits MS after it is shown (300; the indexes
// are built in the background from 1 s on), and times Enter on the query (中) to the list filled
// and painted, with the window thread's CPU time.
#include "benchdata.h"
#include "mainwindow.h"
#include "resultmodel.h"
#include "silentui.h"
#include "uiservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace lexivo;

namespace {

using bench::SilentUi;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Watches the live timer firing and the list being painted.
class Watch : public QObject
{
public:
    QElapsedTimer Clock;
    qint64 Fired = -1;
    qint64 Painted = -1;
    double FiredCpu = 0, PaintedCpu = 0; // ms of the thread's CPU time
    QObject *Timer = nullptr;
    QObject *Viewport = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Timer && event->type() == QEvent::Timer) {
            Fired = Clock.nsecsElapsed();
            FiredCpu = ThreadCpuMs();
        }
        if (watched == Viewport && event->type() == QEvent::Paint && Fired >= 0) {
            Painted = Clock.nsecsElapsed();
            PaintedCpu = ThreadCpuMs();
        }
        return false;
    }
};

void TypeText(QLineEdit *edit, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
}

void Erase(QLineEdit *edit)
{
    edit->selectAll();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(std::min<double>(values.size() - 1, p * (values.size() - 1) + 0.5));
    return values[at];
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

// Where the resident memory lies: the largest mappings by file ("[anon]" for the heap and the
// other memory that no file backs), from /proc/self/smaps.
void PrintResidentMappings(int count = 12)
{
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> kilobytes;
    std::string line, name;
    while (std::getline(smaps, line)) {
        const std::string first = line.substr(0, line.find(' '));
        const bool header = first.find('-') != std::string::npos && first.find(':') == std::string::npos;
        if (header) {
            const size_t path = line.find('/');
            const size_t bracket = line.find('[');
            name = path != std::string::npos      ? line.substr(path)
                   : bracket != std::string::npos ? line.substr(bracket)
                                                  : "[anon]";
        } else if (line.rfind("Rss:", 0) == 0) {
            kilobytes[name] += std::stol(line.substr(4));
            if (std::getenv("LEXIVO_BENCH_MAPPINGS") != nullptr && name == "[anon]" &&
                std::stol(line.substr(4)) > 1024) {
                std::printf("    anonymous mapping: %ld kB\n", std::stol(line.substr(4)));
            }
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto &[file, kb] : kilobytes) {
        sorted.emplace_back(kb, file);
    }
    std::sort(sorted.rbegin(), sorted.rend());
    for (int i = 0; i < count && i < static_cast<int>(sorted.size()); ++i) {
        std::printf("  %7.1f MB  %s\n", static_cast<double>(sorted[static_cast<size_t>(i)].first) / 1024.0,
                    sorted[static_cast<size_t>(i)].second.c_str());
    }
}

void WaitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

int OrderCost(const QString &folder, int runs)
{
    // The folder as it is beside a copy without the word and character tables, searched in turn
    // so that both see the same load: each shelf with its own derived indexes.
    QTemporaryDir bare;
    const QStringList tables = {QStringLiteral("wordfreq.txt"), QStringLiteral("charfreq.txt")};
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files)) {
        if (!tables.contains(file.fileName()) && !QFile::copy(file.filePath(), bare.filePath(file.fileName()))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(file.filePath()));
            return 1;
        }
    }
    DictionaryShelf ordered(folder.toStdString() + "/");
    DictionaryShelf unordered(bare.path().toStdString() + "/");
    ordered.Load();
    unordered.Load();
    const std::pair<const char *, SearchMode> queries[] = {{"shui", SearchMode::Pinyin},
                                                           {"xian", SearchMode::Pinyin},
                                                           {"shu", SearchMode::Pinyin},
                                                           {"WATER", SearchMode::FullText},
                                                           {"TO", SearchMode::FullText}};
    const char *names[] = {"pinyin shui", "pinyin xian", "pinyin shu", "fulltext water", "fulltext to"};
    std::printf("%-16s %12s %12s %8s   (medians of %d, in turn)\n", "search", "unordered", "frequency", "cost", runs);
    for (size_t q = 0; q < std::size(queries); ++q) {
        SearchRequest request;
        request.Query = queries[q].first;
        request.Mode = queries[q].second;
        std::vector<double> times[2];
        DictionaryShelf *shelves[2] = {&unordered, &ordered};
        for (DictionaryShelf *shelf : shelves) {
            shelf->Search(request); // indexes read or built
        }
        for (int run = 0; run < runs; ++run) {
            for (int s = 0; s < 2; ++s) {
                QElapsedTimer clock;
                clock.start();
                const SearchOutcome outcome = shelves[s]->Search(request);
                times[s].push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                if (outcome.Hits.empty()) {
                    std::fprintf(stderr, "%s: no hit\n", queries[q].first);
                }
            }
        }
        const double without = Percentile(times[0], 0.5);
        const double with = Percentile(times[1], 0.5);
        std::printf("%-16s %10.3fms %10.3fms %+7.1f%%\n", names[q], without, with, (with / without - 1) * 100);
    }
    return 0;
}

int FirstFoldedSearch(const QString &folder, int runs, const QString &query, int wait)
{
    std::vector<double> wall, cpu;
    int hits = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir cache, settingsFolder;
        qputenv("LEXIVO_CACHE_DIR", cache.path().toUtf8());
        const QString settings = settingsFolder.filePath(QStringLiteral("settings.ini"));
        SilentUi ui;
        MainWindow form(
            folder, [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &ui);
        form.show();
        WaitUntil([] { return false; }, wait);
        auto *searchBox = form.findChild<QComboBox *>(QStringLiteral("Edit1"));
        auto *list = form.findChild<QTreeView *>(QStringLiteral("ListView1"));
        const auto *rows = form.findChild<ResultModel *>(QStringLiteral("ListModel"));
        searchBox->setEditText(query);
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ThreadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(searchBox->lineEdit(), &press);
        list->viewport()->repaint();
        wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(ThreadCpuMs() - cpuStart);
        hits = rows->totalRows();
        std::printf("run %d: %d rows, %.1f ms, window thread %.1f ms CPU\n", run + 1, hits, wall.back(), cpu.back());
    }
    std::printf("first search of a fresh profile (%s, folded): p50 %.1f ms wall, %.1f ms CPU over %d runs\n",
                query.toUtf8().constData(), Percentile(wall, 0.5), Percentile(cpu, 0.5), runs);
    return hits > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString folder = QStringLiteral("build/prog");
    bool generated = false;
    bool rss = false;
    bool order = false;
    bool fresh = false;
    QString freshQuery = QStringLiteral("中");
    int freshWait = 300;
    int runs = 30;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == QLatin1String("--generated")) {
            generated = true;
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"))) {
                folder = args[++i]; // made before by bench_makefolder DIR 20 50000
            }
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--rss")) {
            rss = true;
        } else if (args[i] == QLatin1String("--order")) {
            order = true;
        } else if (args[i] == QLatin1String("--fresh")) {
            fresh = true;
        } else if (args[i] == QLatin1String("--query") && i + 1 < args.size()) {
            freshQuery = args[++i];
        } else if (args[i] == QLatin1String("--wait") && i + 1 < args.size()) {
            freshWait = args[++i].toInt();
        }
    }
    if (fresh) {
        return FirstFoldedSearch(folder, runs, freshQuery, freshWait);
    }
    if (order) {
        return OrderCost(folder, runs);
    }
    QTemporaryDir made;
    if (generated && folder == QLatin1String("build/prog")) {
        bench::MakeProgramFolder(made.path().toStdString() + "/", 20, 50000);
        folder = made.path();
    }
    QTemporaryDir settingsFolder;
    const QString settings = settingsFolder.filePath(QStringLiteral("settings.ini"));
    SilentUi ui;
    MainWindow form(
        folder, [settings] { return std::make_unique<QSettings>(settings, QSettings::IniFormat); }, &ui);
    form.show();
    WaitUntil([] { return false; }, 500);
    if (rss) {
        std::printf("resident memory at start: %.1f MB\n", ResidentMegabytes());
    }

    auto *searchBox = form.findChild<QComboBox *>(QStringLiteral("Edit1"));
    auto *timer = form.findChild<QTimer *>(QStringLiteral("LiveTimer"));
    auto *list = form.findChild<QTreeView *>(QStringLiteral("ListView1"));
    const auto *rows = form.findChild<ResultModel *>(QStringLiteral("ListModel"));
    QLineEdit *edit = searchBox->lineEdit();
    Watch watch;
    watch.Timer = timer;
    watch.Viewport = list->viewport();
    timer->installEventFilter(&watch);
    list->viewport()->installEventFilter(&watch);
    watch.Clock.start();

    const std::vector<QString> queries =
        generated
            ? std::vector<QString>{QStringLiteral("啊"), QStringLiteral("的"), QStringLiteral("啊啊")}
            : std::vector<QString>{QStringLiteral("水"),        QStringLiteral("中国"),     QStringLiteral("中国人"),
                                   QStringLiteral("shui"),      QStringLiteral("zhongguo"), QStringLiteral("water"),
                                   QStringLiteral("dictionary")};
    std::printf("%-12s %5s %6s %10s %10s %10s %10s %10s %10s\n", "query", "runs", "rows", "pause p50", "pause p95",
                "key p50", "key p95", "cpu p50", "cpu p95");
    for (const QString &query : queries) {
        // Once unmeasured: indexes read or built, pages in memory.
        Erase(edit);
        TypeText(edit, query);
        WaitUntil([&] { return !timer->isActive() && rows->totalRows() > 0; });
        if (rss && &query == &queries.front()) {
            std::printf("resident memory after the first search: %.1f MB\n", ResidentMegabytes());
        }
        std::vector<double> pause, key, cpu;
        for (int run = 0; run < runs; ++run) {
            Erase(edit);
            WaitUntil([&] { return !timer->isActive() && rows->totalRows() == 0; });
            WaitUntil([] { return false; }, 20);
            watch.Fired = watch.Painted = -1;
            TypeText(edit, query);
            const qint64 typed = watch.Clock.nsecsElapsed();
            WaitUntil([&] { return watch.Painted >= 0 && !timer->isActive() && rows->totalRows() > 0; });
            if (watch.Painted < 0) {
                std::fprintf(stderr, "%s: no list\n", qPrintable(query));
                return 1;
            }
            pause.push_back(static_cast<double>(watch.Painted - watch.Fired) / 1e6);
            key.push_back(static_cast<double>(watch.Painted - typed) / 1e6);
            cpu.push_back(watch.PaintedCpu - watch.FiredCpu);
        }
        std::printf("%-12s %5d %6d %8.1fms %8.1fms %8.1fms %8.1fms %8.1fms %8.1fms\n", query.toUtf8().constData(), runs,
                    rows->totalRows(), Percentile(pause, 0.5), Percentile(pause, 0.95), Percentile(key, 0.5),
                    Percentile(key, 0.95), Percentile(cpu, 0.5), Percentile(cpu, 0.95));
        if (generated) {
            // Enter to the list filled and painted.
            std::vector<double> enter;
            for (int run = 0; run < runs; ++run) {
                searchBox->setEditText(query);
                const qint64 start = watch.Clock.nsecsElapsed();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(edit, &press);
                list->viewport()->repaint();
                enter.push_back(static_cast<double>(watch.Clock.nsecsElapsed() - start) / 1e6);
            }
            std::printf("%-12s %5d %6d Enter to list painted: p50 %.1f ms, p95 %.1f ms\n", query.toUtf8().constData(),
                        runs, rows->totalRows(), Percentile(enter, 0.5), Percentile(enter, 0.95));
        }
    }
    if (rss) {
        std::printf("resident memory before: %.1f MB\n", ResidentMegabytes());
        const QString typed[] = {QStringLiteral("水"), QStringLiteral("shui"), QStringLiteral("water"),
                                 QStringLiteral("中国")};
        for (int i = 0; i < 100; ++i) {
            Erase(edit);
            TypeText(edit, generated ? (i % 2 == 0 ? QStringLiteral("啊") : QStringLiteral("的")) : typed[i % 4]);
            WaitUntil([&] { return !timer->isActive() && rows->totalRows() > 0; });
        }
        std::printf("resident memory after 100 live searches: %.1f MB, the largest parts:\n", ResidentMegabytes());
        PrintResidentMappings();
    }
    return 0;
}
