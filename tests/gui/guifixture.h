// SPDX-License-Identifier: MIT
// Helpers of the window tests: program folders with small dictionaries written byte by byte, a
// settings file of their own, and a main window built over both with scripted boxes.
#pragma once

#include "main.h"
#include "uiservices.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

namespace lexivo::test {

/// UTF-8 source text as stored bytes.
std::string Gbk(const char *utf8);
std::string Gbk(const QString &text);

struct Entry
{
    std::string Title;   // stored bytes
    std::string Content; // stored bytes
};

/// n entries whose headwords are prefix followed by a 5-digit number, contents "C" + number.
std::vector<Entry> NumberedEntries(int n, const std::string &prefix = "A");

/// Writes the three data files "index.<base>", "title.<base>", "nr.<base>" into folder.
void WriteDataFiles(const QString &folder, const QString &base, const std::vector<Entry> &entries);
/// Writes the descriptor "<base>.ini" naming those files.
void WriteDescriptor(const QString &folder, const QString &base, const QString &name, bool selected);
/// Both.
void AddDictionary(const QString &folder, const QString &base, const QString &name, bool selected,
                   const std::vector<Entry> &entries);

QByteArray ReadFileBytes(const QString &path);
void WriteFileBytes(const QString &path, const QByteArray &bytes);

/// A temporary program folder and settings file, and the window over them.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();

    QString Folder() const { return Dir.path(); }
    QString Path(const QString &name) const { return Dir.filePath(name); }
    QString SettingsPath() const { return SettingsFile; }
    SettingsFactory Factory() const;

    /// Builds the window (the start-up sequence runs); raises what the start-up raises.
    TForm1 &Open();
    TForm1 &Form() { return *Window; }
    /// Destroys the window without closing it (nothing is written).
    void Discard();

    /// A value of the settings file as stored; invalid when missing.
    QVariant Setting(const QString &name) const;
    void SetSetting(const QString &name, const QVariant &value);

    /// Types a query into the search box and presses the find button.
    void Search(const QString &query);
    /// The headwords of the result list's rows, as shown.
    QStringList RowCaptions() const;

    ScriptedUiServices Ui;

private:
    QTemporaryDir Dir;
    QTemporaryDir SettingsDir;
    QString SettingsFile;
    std::unique_ptr<TForm1> Window;
};

} // namespace lexivo::test
