// SPDX-License-Identifier: MIT
// The About box (its labels, links and OK button) and the help window opened by
// "帮助" and "目录(&Content)".
#include "aboutdialog.h"
#include "guifixture.h"
#include "helpwindow.h"
#include "store/product.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

// The size is passed explicitly because a string_view need not end in a null character.
QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A minimal help page that the tests write as qmtl.hlp. Its title is what the help window must
// show, and its #search link gives the test somewhere to navigate away from the contents.
const QByteArray kHelp = "<html><head><meta charset=\"utf-8\"><title>Lexivo 帮助</title></head><body>"
                         "<h1><a name=\"top\"></a>Lexivo 帮助</h1><h2><a name=\"contents\"></a>目录</h2>"
                         "<ol><li><a href=\"#search\">查找词条</a></li></ol>"
                         "<h2><a name=\"search\"></a>1. 查找词条</h2><p>输入字词。</p></body></html>";

} // namespace

class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void aboutBoxShowsVersionComputerUserSystem();
    void systemLineShape_data();
    void systemLineShape();
    void helpOpensAtContents();
    void missingHelpFileIsReported();
    void escClosesHelp();
};

// QCOMPARE cannot run inside a lambda that returns int. The queued function therefore only copies
// what it sees into seen, and all checks run after trigger() returns.
void AboutTest::aboutBoxShowsVersionComputerUserSystem()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    struct Seen
    {
        QString Title;
        QSize Size;
        bool Fixed = false;
        QStringList Labels;
        QString Button;
        bool Default = false;
        // -1 makes the Accepted comparison fail if the queued function never ran.
        int Result = -1;
    } seen;
    fixture.Ui.Dialogs.push_back([&](QDialog &dialog) {
        // The reference dynamic_cast throws if the executed dialog is not an AboutDialog.
        auto &about = dynamic_cast<AboutDialog &>(dialog);
        seen.Title = about.windowTitle();
        seen.Size = about.size();
        seen.Fixed = about.minimumSize() == about.maximumSize();
        // This order fixes the indexes checked below: 0 version, 1 maker address, 2 maker name, 3
        // author address, 4 computer, 5 user, 6 system line.
        for (QLabel *label :
             {Child<QLabel>(about, "Label1"), Child<QLabel>(about, "Label2"), Child<QLabel>(about, "Label3"),
              Child<QLabel>(about, "Label7"), Child<QLabel>(about, "Label4"), Child<QLabel>(about, "Label5"),
              Child<QLabel>(about, "Label6")}) {
            seen.Labels << label->text();
        }
        seen.Button = Child<QPushButton>(about, "Button1")->text();
        seen.Default = Child<QPushButton>(about, "Button1")->isDefault();
        // Label2 and Label7 must each log one url record. Label3 must log nothing, which the
        // comparison of opened proves.
        QTest::mouseClick(Child<QLabel>(about, "Label2"), Qt::LeftButton);
        QTest::mouseClick(Child<QLabel>(about, "Label7"), Qt::LeftButton);
        QTest::mouseClick(Child<QLabel>(about, "Label3"), Qt::LeftButton); // no link
        // Return activates the default OK button, so result() is read only after the dialog has
        // been accepted.
        QTest::keyClick(&about, Qt::Key_Return);
        seen.Result = about.result();
        return about.result();
    });
    controls.aboutAction->trigger();

    QCOMPARE(seen.Title, QStringLiteral("关于Lexivo"));
    QCOMPARE(seen.Size, QSize(312, 227));
    QVERIFY(seen.Fixed);
    QCOMPARE(seen.Button, QStringLiteral("确定(&Ok)"));
    QVERIFY(seen.Default);
    QCOMPARE(seen.Result, int(QDialog::Accepted));
    QCOMPARE(seen.Labels.at(0), QStringLiteral("版本: V2.2.2(build:72)"));
    QCOMPARE(seen.Labels.at(1), FromView(kMakerAddress));
    QCOMPARE(seen.Labels.at(2), FromView(kMakerName));
    QCOMPARE(seen.Labels.at(3), FromView(kAuthorAddress));
    QCOMPARE(seen.Labels.at(4), "机算机:" + AboutDialog::computerName());
    QVERIFY(AboutDialog::computerName() != QStringLiteral("未知"));
    QCOMPARE(seen.Labels.at(5), "用  户:" + AboutDialog::userName());
    QVERIFY(AboutDialog::userName() != QStringLiteral("未知"));
    // The system line must be exactly three non-blank words with the last in parentheses, e.g.
    // "Linux 6.1.0-18-amd64 (x86_64)".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\S+ \\S+ \\(\\S+\\)$")).match(seen.Labels.at(6)).hasMatch(),
             qPrintable(seen.Labels.at(6)));

    // The links open the fixed addresses.
    QStringList opened;
    for (const auto &record : fixture.Ui.Log) {
        if (record.Kind == u"url") {
            opened << record.Text;
        }
    }
    QCOMPARE(opened, (QStringList{FromView(kMakerAddress), FromView(kAuthorAddress)}));
}

void AboutTest::systemLineShape_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("addition");
    QTest::addColumn<QString>("line");
    QTest::newRow("Linux") << "Linux"
                           << "6.1.0-18-amd64"
                           << "(x86_64)"
                           << "Linux 6.1.0-18-amd64 (x86_64)";
    // Empty parts keep their separators: "" + " " + "10.0" + " " + "" gives " 10.0 ".
    QTest::newRow("no name: starts with a blank") << ""
                                                  << "10.0"
                                                  << ""
                                                  << " 10.0 ";
}

void AboutTest::systemLineShape()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, addition);
    QFETCH(QString, line);
    QCOMPARE(AboutDialog::systemLine(name, version, addition), line);
}

void AboutTest::helpOpensAtContents()
{
    WindowFixture fixture;
    WriteFileBytes(fixture.Path("qmtl.hlp"), kHelp);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    controls.helpButton->click();
    auto *help = form.findChild<HelpWindow *>();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Lexivo 帮助"));
    QVERIFY(Child<QTextBrowser>(*help, "HelpBrowser")->toPlainText().contains(QStringLiteral("目录")));
    QVERIFY(fixture.Ui.Messages().isEmpty());

    // Following a link and asking again: the same window, back at the contents.
    Child<QTextBrowser>(*help, "HelpBrowser")->setSource(QUrl(QStringLiteral("#search")));
    controls.helpAction->trigger();
    QCOMPARE(form.findChildren<HelpWindow *>().size(), 1);
    QVERIFY(Child<QTextBrowser>(*help, "HelpBrowser")->source().fragment().isEmpty());
    help->close();
    // Flushing deferred deletions makes a window deleted on close actually disappear before the
    // findChild check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.findChild<HelpWindow *>() == nullptr);
}

void AboutTest::missingHelpFileIsReported()
{
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    controls.helpButton->click();
    // The message carries the full expected path of the help file, not just its name.
    QCOMPARE(fixture.Ui.Messages(), QStringList{"找不到帮助文件" + fixture.Path("qmtl.hlp")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto *help = form.findChild<HelpWindow *>();
    // Either outcome passes: the window may have been deleted, or kept but hidden.
    QVERIFY(help == nullptr || !help->isVisible());
}

void AboutTest::escClosesHelp()
{
    WindowFixture fixture;
    WriteFileBytes(fixture.Path("qmtl.hlp"), kHelp);
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    form.show();
    controls.helpButton->click();
    auto *help = form.findChild<HelpWindow *>();
    QVERIFY(help != nullptr);
    help->activateWindow();
    // The key click only reaches the help window once it is really active, so the test waits for
    // that first.
    QVERIFY(QTest::qWaitForWindowActive(help));
    QTest::keyClick(Child<QTextBrowser>(*help, "HelpBrowser"), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    QVERIFY(form.isVisible());
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(AboutTest)
#include "tst_aboutdialog.moc"
