// SPDX-License-Identifier: MIT
// Looking up as the user types, in the real window on the platform it is run on (xcb under Xvfb
// for the figures): each query is typed into the search box as keys (Chinese characters as an
// input method commits them), and two times are taken per run:
//   pause  from the end of the pause after the last key (the live timer firing) to the list
//          filled and painted: the work the window does for a key;
//   key    from the last key to the list filled and painted, the pause included.
// Medians and 95th percentiles over the runs are printed, one line per query.
//
//   live_bench [--folder DIR | --generated] [--runs N] [--rss]
//
// --folder: a program folder as the user has it (default build/prog, the bundled dictionaries);
// --generated: 20 dictionaries of 50000 headwords made for the run (the 1,000,000-headword
// figure), with Enter to the list timed too; --rss: the resident memory after 100 live searches.
#include "benchdata.h"
#include "mainwindow.h"
#include "resultmodel.h"
#include "uiservices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace lexivo;

namespace {

class SilentUi : public UiServices
{
public:
    void showMessage(QWidget *, const QString &) override {}
    void showInformation(QWidget *, const QString &) override {}
    bool askOkCancel(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<QString> getOpenFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QString> getExistingDirectory(QWidget *, const FileDialogSetup &) override { return std::nullopt; }
    std::optional<QFont> getFont(QWidget *, const QFont &) override { return std::nullopt; }
    bool hasPrinter() override { return false; }
    bool setUpPrinter(QWidget *, QPrinter &) override { return false; }
    int execDialog(QDialog &) override { return QDialog::Rejected; }
    void openUrl(const QUrl &) override {}
};

/// Watches the live timer firing and the list being painted.
class Watch : public QObject
{
public:
    QElapsedTimer Clock;
    qint64 Fired = -1;
    qint64 Painted = -1;
    QObject *Timer = nullptr;
    QObject *Viewport = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Timer && event->type() == QEvent::Timer) {
            Fired = Clock.nsecsElapsed();
        }
        if (watched == Viewport && event->type() == QEvent::Paint && Fired >= 0) {
            Painted = Clock.nsecsElapsed();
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

void WaitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString folder = QStringLiteral("build/prog");
    bool generated = false;
    bool rss = false;
    int runs = 30;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == QLatin1String("--generated")) {
            generated = true;
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == QLatin1String("--rss")) {
            rss = true;
        }
    }
    QTemporaryDir made;
    if (generated) {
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
    std::printf("%-12s %5s %6s %10s %10s %10s %10s\n", "query", "runs", "rows", "pause p50", "pause p95", "key p50",
                "key p95");
    for (const QString &query : queries) {
        // Once unmeasured: indexes read or built, pages in memory.
        Erase(edit);
        TypeText(edit, query);
        WaitUntil([&] { return !timer->isActive() && rows->totalRows() > 0; });
        std::vector<double> pause, key;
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
        }
        std::printf("%-12s %5d %6d %8.1fms %8.1fms %8.1fms %8.1fms\n", query.toUtf8().constData(), runs,
                    rows->totalRows(), Percentile(pause, 0.5), Percentile(pause, 0.95), Percentile(key, 0.5),
                    Percentile(key, 0.95));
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
        const QString typed[] = {QStringLiteral("水"), QStringLiteral("shui"), QStringLiteral("water"),
                                 QStringLiteral("中国")};
        for (int i = 0; i < 100; ++i) {
            Erase(edit);
            TypeText(edit, generated ? (i % 2 == 0 ? QStringLiteral("啊") : QStringLiteral("的")) : typed[i % 4]);
            WaitUntil([&] { return !timer->isActive() && rows->totalRows() > 0; });
        }
        std::printf("resident memory after 100 live searches: %.1f MB\n", ResidentMegabytes());
    }
    return 0;
}
