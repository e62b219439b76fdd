// SPDX-License-Identifier: MIT
#include "guifixture.h"

#include "encoding.h"
#include "dictionaryreader.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdio>
#include <stdexcept>

namespace lexivo::test {

std::string Gbk(const char *utf8)
{
    return FromUtf8(utf8);
}

std::string Gbk(const QString &text)
{
    return FromUtf8(text.toUtf8().toStdString());
}

std::vector<Entry> NumberedEntries(int n, const std::string &prefix)
{
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    char number[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, "%05d", i);
        entries.push_back({prefix + number, "C" + std::string(number)});
    }
    return entries;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void WriteDataFiles(const QString &folder, const QString &base, const std::vector<Entry> &entries)
{
    QByteArray index;
    QByteArray titles;
    QByteArray contents;
    for (const Entry &entry : entries) {
        IndexRecord record;
        record.TitleOffset = static_cast<int32_t>(titles.size());
        record.TitleLength = static_cast<uint16_t>(entry.Title.size());
        record.ContentOffset = static_cast<int32_t>(contents.size());
        record.ContentLength = static_cast<uint16_t>(entry.Content.size());
        unsigned char bytes[kIndexRecordSize];
        EncodeRecord(record, bytes);
        index.append(reinterpret_cast<const char *>(bytes), kIndexRecordSize);
        titles.append(entry.Title.data(), static_cast<qsizetype>(entry.Title.size()));
        titles.append('\0');
        contents.append(entry.Content.data(), static_cast<qsizetype>(entry.Content.size()));
        contents.append('\0');
    }
    WriteFileBytes(folder + "/index." + base, index);
    WriteFileBytes(folder + "/title." + base, titles);
    WriteFileBytes(folder + "/nr." + base, contents);
}

void WriteDescriptor(const QString &folder, const QString &base, const QString &name, bool selected)
{
    const std::string text = "[Sumara]\r\nNAME=" + Gbk(name) + "\r\nINDEXFILE=index." + base.toStdString() +
                             "\r\nTITLEFILE=title." + base.toStdString() + "\r\nNRFILE=nr." + base.toStdString() +
                             "\r\nSELECTED=" + (selected ? "1" : "0") + "\r\n";
    WriteFileBytes(folder + "/" + base + ".ini", QByteArray::fromStdString(text));
}

void AddDictionary(const QString &folder, const QString &base, const QString &name, bool selected,
                   const std::vector<Entry> &entries)
{
    WriteDataFiles(folder, base, entries);
    WriteDescriptor(folder, base, name, selected);
}

WindowFixture::WindowFixture() : SettingsFile(SettingsDir.filePath(QStringLiteral("Orvane/Qmtl.conf"))) {}

WindowFixture::~WindowFixture()
{
    Window.reset();
}

SettingsFactory WindowFixture::Factory() const
{
    const QString path = SettingsFile;
    return [path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); };
}

TForm1 &WindowFixture::Open()
{
    Window.reset();
    Window = std::make_unique<TForm1>(Dir.path(), Factory(), &Ui);
    return *Window;
}

void WindowFixture::Discard()
{
    Window.reset();
}

QVariant WindowFixture::Setting(const QString &name) const
{
    QSettings settings(SettingsFile, QSettings::IniFormat);
    return settings.value(name);
}

void WindowFixture::SetSetting(const QString &name, const QVariant &value)
{
    QSettings settings(SettingsFile, QSettings::IniFormat);
    settings.setValue(name, value);
    settings.sync();
}

void WindowFixture::Search(const QString &query)
{
    Window->Edit1->setEditText(query);
    QTest::mouseClick(Window->BitBtn1, Qt::LeftButton);
}

QStringList WindowFixture::RowCaptions() const
{
    QStringList captions;
    for (int32_t row = 0; row < Window->RowCount(); ++row) {
        captions << Window->RowCaption(row);
    }
    return captions;
}

} // namespace lexivo::test
