// SPDX-License-Identifier: MIT
// The settings store's reading rules: numbers written signed or unsigned in 32 bits, the low byte
// of the search mode, a font name written by hand with commas, and the values of a wrong kind.
#include "apperror.h"
#include "settingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace lexivo;

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void readsStoredValues_data();
    void readsStoredValues();
};

void SettingsStoreTest::readsStoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("read"); // what start-up takes, as text; empty: the error below
    QTest::addColumn<QString>("error");
    QTest::newRow("size with blanks") << "字体大小" << QVariant("  12 ") << "12"
                                      << "";
    // The unsigned 32-bit value 4294967295 has the same bits as the signed -1, and it is read that
    // way.
    QTest::newRow("size unsigned 32 bits") << "字体大小" << QVariant("4294967295") << "-1"
                                           << "";
    QTest::newRow("size lowest signed") << "字体大小" << QVariant("-2147483648") << "-2147483648"
                                        << "";
    QTest::newRow("size beyond 32 bits") << "字体大小" << QVariant("4294967296") << ""
                                         << "Invalid data type for '字体大小'";
    QTest::newRow("size below 32 bits") << "字体大小" << QVariant("-2147483649") << ""
                                        << "Invalid data type for '字体大小'";
    QTest::newRow("size no number") << "字体大小" << QVariant("12pt") << ""
                                    << "Invalid data type for '字体大小'";
    // 258 is 0x102, so the low byte gives 2. In the next row 255 is the signed byte -1.
    QTest::newRow("mode takes the low byte") << "查找方式" << QVariant("258") << "2"
                                             << "";
    QTest::newRow("mode byte is signed") << "查找方式" << QVariant("255") << "-1"
                                         << "";
    QTest::newRow("capacity as stored") << "历史词条数" << QVariant("500") << "500"
                                        << "";
    // A string list is written as a comma-separated value. The store reads it back joined with ",
    // ", the way a font name written by hand with commas would appear.
    QTest::newRow("font name with commas")
        << "字体名" << QVariant(QStringList{"Noto Serif", "Bold"}) << "Noto Serif, Bold"
        << "";
    QTest::newRow("font name of bytes") << "字体名" << QVariant(QByteArray("x")) << ""
                                        << "Invalid data type for '字体名'";
}

void SettingsStoreTest::readsStoredValues()
{
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(QString, read);
    QFETCH(QString, error);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Qmtl.conf"));
    {
        // The QSettings object lives in its own scope. Its destruction writes the value to disk
        // before the store reads the file.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(name, stored);
    }
    // The store gets a factory that opens a fresh QSettings on the same file each time it is
    // called.
    SettingsStore store([path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); });

    try {
        const StoredSettings settings = store.readAtStartUp(QStringLiteral("/p/lexivo"), 131074);
        // Reaching this line on a row that expects an error means start-up accepted a bad value,
        // so the test fails here.
        QVERIFY2(error.isEmpty(), "start-up went on over a value of the wrong kind");
        // Each setting is turned into text, so a single compare checks whichever name the row
        // wrote.
        const QMap<QString, QString> values{{"字体大小", QString::number(settings.fontSize)},
                                            {"查找方式", QString::number(store.searchModeValue(settings.searchMode))},
                                            {"历史词条数", QString::number(settings.historyCapacity)},
                                            {"字体名", settings.fontName}};
        QCOMPARE(values.value(name), read);
    } catch (const AppError &raised) {
        // The raised message must match the expected one exactly. This also fails rows that
        // expected no error.
        QCOMPARE(raised.Message, error);
    }
    // A value read is never rewritten, whatever its kind.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(name), stored);
}

QTEST_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
