// SPDX-License-Identifier: MIT
// What the program sets up before its first window: Qt's standard dialogs and buttons in Chinese,
// and Chinese characters of every CJK extension drawn by some installed font in the window's
// controls (the result list, the display, the search box with its history, the pop-up menus).
#include "appsetup.h"
#include "guifixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGlyphRun>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QTreeView>
#include <QtTest/QTest>

using namespace lexivo;
using namespace lexivo::test;

namespace {

/// The glyphs text gets in font after the fall-back, as (family, glyph index) pairs; glyph 0 is
/// the missing-glyph box.
QStringList missingGlyphs(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList missing;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) {
                missing << run.rawFont().familyName();
            }
        }
    }
    return missing;
}

} // namespace

class AppSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardDialogsSpeakChinese_data();
    void standardDialogsSpeakChinese();
    void everyExtensionHasAGlyph_data();
    void everyExtensionHasAGlyph();
};

void AppSetupTest::initTestCase()
{
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
    installHanFallbacks();
    QVERIFY2(hanFallbackFamilies().size() == 4, qPrintable(hanFallbackFamilies().join(", ")));
}

void AppSetupTest::standardDialogsSpeakChinese_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << QStringLiteral("确定");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringLiteral("取消");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << QStringLiteral("是");
    QTest::newRow("No") << int(QDialogButtonBox::No) << QStringLiteral("否");
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << QStringLiteral("保存");
}

void AppSetupTest::standardDialogsSpeakChinese()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
    // The caption with its mnemonic marker dropped.
    QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text().remove('&').section('(', 0, 0), caption);
}

void AppSetupTest::everyExtensionHasAGlyph_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("common characters") << QStringLiteral("水调歌头");
    QTest::newRow("Extension A") << QString(QChar(0x3400)) + QChar(0x4DB5);
    QTest::newRow("Extension B") << QString::fromUcs4(U"\U00020021\U0002A6D6");
    QTest::newRow("Extension C") << QString::fromUcs4(U"\U0002A700\U0002B734");
    QTest::newRow("Extension D") << QString::fromUcs4(U"\U0002B740\U0002B81D");
    QTest::newRow("Extension E") << QString::fromUcs4(U"\U0002B820\U0002CEA1");
    QTest::newRow("Extension F") << QString::fromUcs4(U"\U0002CEB0\U0002EBE0");
    QTest::newRow("Extension G") << QString::fromUcs4(U"\U00030000\U0003134A");
}

void AppSetupTest::everyExtensionHasAGlyph()
{
    QFETCH(QString, text);
    WindowFixture fixture;
    MainWindow &form = fixture.Open();
    const Controls controls(form);
    QMenu popup;
    const std::vector<std::pair<const char *, QFont>> fonts{
        {"result list", controls.resultList->font()},
        {"display", controls.display->font()},
        {"search box", controls.searchBox->font()},
        {"history list", controls.searchBox->view()->font()},
        {"pop-up menu", popup.font()},
    };
    for (const auto &[where, font] : fonts) {
        const QStringList missing = missingGlyphs(font, text);
        QVERIFY2(missing.isEmpty(), qPrintable(QString::fromLatin1(where) + ": " + missing.join(", ")));
    }
    // A display font of the user's choice falls back as well.
    fixture.Ui.Fonts.push_back(QFont(QStringLiteral("DejaVu Sans"), 12));
    controls.fontButton->click();
    QCOMPARE(controls.display->font().family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(missingGlyphs(controls.display->font(), text).isEmpty());
}

QTEST_MAIN(AppSetupTest)
#include "tst_appsetup.moc"
