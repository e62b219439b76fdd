// SPDX-License-Identifier: MIT
// The entry page in the window: a link followed looks its word up, a word no dictionary holds
// says so in the status bar, the same headword from the other ticked dictionaries below the
// picked entry (and not with "只显示所选词条"), and an MDict entry with its style sheet and
// picture from the .mdd, its entry:// link, a sound of a kind not played, and nothing fetched
// from a remote address.
#include "entryview.h"
#include "guifixture.h"
#include "mainwindow.h"
#include "search/shelf.h"
#include "soundplayer.h"
#include "testsupport.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// The address of the first link whose text is text; empty when the page has none.
QString LinkOf(const QTextEdit &display, const QString &text)
{
    for (QTextBlock block = display.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor() && fragment.text() == text) {
                return fragment.charFormat().anchorHref();
            }
        }
    }
    return {};
}

/// Follows a link of the page as a click on it does.
void Follow(MainWindow &form, const QString &text)
{
    auto *view = Child<EntryView>(form, "Memo1");
    const QString href = LinkOf(*view, text);
    QVERIFY2(!href.isEmpty(), qPrintable("no link " + text + " on\n" + view->toHtml()));
    emit view->anchorClicked(QUrl(href));
}

std::vector<Entry> ChineseEnglish()
{
    return {{Gbk("呵"), Gbk("ā　繁体：呵\r\n1. variant of 啊[ā]\r\n2. see 没有的词[méi yǒu de cí]")},
            {Gbk("啊"), Gbk("ā　繁体：啊\r\n1. interjection of surprise")}};
}

QByteArray Png()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class EntryPageTest : public QObject
{
    Q_OBJECT

private slots:
    void linksLookWordsUp();
    void otherDictionariesBelow();
    void mdictEntryAsLaidOut();
};

void EntryPageTest::linksLookWordsUp()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "hy1", "汉英词典", true, ChineseEnglish());
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Search("呵");
    SelectRow(form, 0);
    QVERIFY(controls.display->toPlainText().contains(QStringLiteral("variant of 啊[ā]")));

    Follow(form, QStringLiteral("啊"));
    QCOMPARE(controls.searchBox->currentText(), QStringLiteral("啊"));
    QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("啊")});
    QVERIFY(controls.display->toPlainText().contains(QStringLiteral("interjection of surprise")));

    // A word no dictionary holds: said in the status bar, no box; the page stays.
    fixture.Search("呵");
    SelectRow(form, 0);
    Follow(form, QStringLiteral("没有的词"));
    QCOMPARE(PanelText(form, 4), QStringLiteral("没有找到!"));
    QVERIFY(controls.display->toPlainText().contains(QStringLiteral("variant of")));
    QCOMPARE(fixture.Ui.Messages(), QStringList());
}

void EntryPageTest::otherDictionariesBelow()
{
    WindowFixture fixture;
    AddDictionary(fixture.Folder(), "hy1", "汉英词典", true, ChineseEnglish());
    AddDictionary(fixture.Folder(), "x1", "<b>第二</b>词典", true, {{Gbk("呵"), Gbk("另一本词典的<i>解释</i>")}});
    AddDictionary(fixture.Folder(), "x2", "不选的词典", false, {{Gbk("呵"), Gbk("不该出现")}});
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    fixture.Search("呵");
    SelectRow(form, 0);
    const QString page = controls.display->toPlainText();
    QVERIFY2(page.contains(QStringLiteral("<b>第二</b>词典\n【呵】\n另一本词典的<i>解释</i>")), qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("不该出现")));
    const QString length = PanelText(form, 3); // the picked entry's, sections or not

    Child<QAction>(form, "Menu_PickedOnly")->trigger();
    QVERIFY(!controls.display->toPlainText().contains(QStringLiteral("另一本")));
    QCOMPARE(PanelText(form, 3), length);
    QCOMPARE(fixture.Setting(QStringLiteral("只显示所选词条")).toInt(), 1);
}

void EntryPageTest::mdictEntryAsLaidOut()
{
    WindowFixture fixture;
    const std::string mdx = fixture.Path("书.mdx").toStdString();
    WriteBytes(mdx, MakeMdict({{"apple", "<link rel=\"stylesheet\" href=\"s.css\"><p class=\"k\">red apple</p>"
                                         "<img src=\"pic.png\"><img src=\"http://127.0.0.1:9/far.png\">"
                                         "<a href=\"entry://fruit\">fruit</a><a href=\"sound://voice.spx\">voice</a>"
                                         "<script>document.write('ran')</script>"},
                               {"fruit", "<p>any fruit</p>"}}));
    MdictOptions resources;
    resources.Resources = true;
    const QByteArray png = Png();
    WriteBytes(
        fixture.Path("书.mdd").toStdString(),
        MakeMdict({{"\\s.css", ".k { color: #00ff00; }"}, {"\\pic.png", png.toStdString()}, {"\\voice.spx", "Speex"}},
                  resources));
    {
        DictionaryShelf shelf(fixture.Folder().toStdString() + "/");
        shelf.Load();
        QCOMPARE(shelf.AddMdict(mdx, "书").status, MdictOutcome::Status::Done);
    }
    MainWindow &form = fixture.Open();
    auto *view = Child<EntryView>(form, "Memo1");
    fixture.Search("apple");
    QCOMPARE(fixture.RowCaptions(), QStringList{QStringLiteral("apple")});
    SelectRow(form, 0);

    const QTextDocument &page = *view->document();
    QVERIFY(page.toPlainText().contains(QStringLiteral("red apple")));
    QVERIFY(!page.toPlainText().contains(QStringLiteral("ran")));
    // The style sheet and the picture came from the .mdd.
    const QTextCursor red = page.find(QStringLiteral("red apple"));
    QCOMPARE(red.charFormat().foreground().color(), QColor(0, 255, 0));
    const QVariant picture = page.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
    QVERIFY(picture.isValid());
    QCOMPARE(view->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).toByteArray(), png);
    // Nothing remote, nothing of the disk.
    for (const char *address : {"http://127.0.0.1:9/far.png", "file:///etc/hostname", "//host/pic.png"}) {
        QVERIFY2(!view->loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(address))).isValid(),
                 address);
    }

    // A sound the player cannot play is said so plainly.
    Follow(form, QStringLiteral("voice"));
    QCOMPARE(PanelText(form, 4), QString::fromUtf16(kSpeexNotSupported));

    Follow(form, QStringLiteral("fruit"));
    QVERIFY(view->toPlainText().contains(QStringLiteral("any fruit")));
}

QTEST_MAIN(EntryPageTest)
#include "tst_entrypage.moc"
