// SPDX-License-Identifier: MIT
#include "settingsstore.h"

#include "apperror.h"
#include "gbqt.h"
#include "store/messages.h"

#include <QSettings>
#include <algorithm>
#include <climits>

namespace lexivo {

namespace {

// The stored values' names.
const QString kExecutableValue = QStringLiteral("执行文件");
// Only the low byte of this value is used, as a signed byte: a stored 0x1FF gives 0xFF, that is
// -1, and 130 (0x82) gives -126.
const QString kVersionValue = QStringLiteral("版本");
const QString kSearchModeValue = QStringLiteral("查找方式");
const QString kDisplayModeValue = QStringLiteral("显示方式");
const QString kFontNameValue = QStringLiteral("字体名");
const QString kFontSizeValue = QStringLiteral("字体大小");
const QString kHistoryCapacityValue = QStringLiteral("历史词条数");
const QString kSelectionLookUpValue = QStringLiteral("取词");
// This value and the list width are read by readWindowLayout without writing defaults, so a fresh
// store holds neither until a layout is written.
const QString kWindowGeometryValue = QStringLiteral("窗口位置");
const QString kListWidthValue = QStringLiteral("列表宽度");
const QString kFoldValue = QStringLiteral("简繁通查");
const QString kLiveSearchValue = QStringLiteral("即时查找");
const QString kAutoShowValue = QStringLiteral("自动显示");
// The zoom, tone colours and picked-only values are read by readPageSettings, which writes no
// defaults, so they appear only once changed.
const QString kZoomValue = QStringLiteral("显示缩放");
const QString kToneColoursValue = QStringLiteral("声调着色");
const QString kPickedOnlyValue = QStringLiteral("只显示所选词条");
const QString kCharacterPanelValue = QStringLiteral("字的信息");

// The message is built from the name's UTF-8 bytes and turned back into a QString for the
// AppError.
AppError InvalidDataType(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    return AppError(utf8ToQt(msg::InvalidDataType(utf8.toStdString())));
}

AppError FailedToSetData(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    return AppError(utf8ToQt(msg::FailedToSetData(utf8.toStdString())));
}

} // namespace

// This is the per-user store in the platform's native format, so each user keeps separate
// settings.
std::unique_ptr<QSettings> OpenProgramSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                                       QStringLiteral("Qmtl"));
}

// If the factory is empty, OpenProgramSettings is used, so open() always has a callable factory.
SettingsStore::SettingsStore(SettingsFactory factory)
    : m_factory(factory ? std::move(factory) : SettingsFactory(&OpenProgramSettings))
{
}

// Every operation calls this and gets a fresh store, which is dropped when that operation returns.
// A factory that yields null raises before anything is read or written.
std::unique_ptr<QSettings> SettingsStore::open() const
{
    std::unique_ptr<QSettings> store = m_factory();
    if (!store) {
        // The first thing ever written is the executable's path.
        throw FailedToSetData(kExecutableValue);
    }
    return store;
}

// The path and version are written before any read, so a store that cannot be written fails here
// before start-up uses any value.
StoredSettings SettingsStore::readAtStartUp(const QString &executablePath, uint32_t versionNumber)
{
    const auto store = open();
    write(*store, kExecutableValue, executablePath);
    write(*store, kVersionValue, versionNumber);
    StoredSettings settings;
    // Only the low byte of the stored modes counts, as a signed and an unsigned byte.
    const auto searchMode = static_cast<int8_t>(static_cast<uint8_t>(readInteger(*store, kSearchModeValue, 0) & 0xFF));
    settings.searchMode = SearchModeFromValue(searchMode);
    if (!settings.searchMode) {
        // The unknown byte is kept so that writeSearchMode(nullopt) can store the same value again
        // instead of replacing it with a real mode.
        m_valueOfNoMode = searchMode;
    }
    // Only the low byte is kept, taken as unsigned: a stored 300 gives 44.
    settings.displayMode = static_cast<uint8_t>(readInteger(*store, kDisplayModeValue, 0) & 0xFF);
    settings.fontName = readString(*store, kFontNameValue, QString());
    settings.fontSize = readInteger(*store, kFontSizeValue, 9);
    settings.historyCapacity = readInteger(*store, kHistoryCapacityValue, 10);
    // A missing value is written with the default shown and that default is used. Any non-zero
    // number counts as on.
    settings.selectionLookUp = readInteger(*store, kSelectionLookUpValue, 0) != 0;
    settings.fold = readInteger(*store, kFoldValue, 1) != 0;
    settings.liveSearch = readInteger(*store, kLiveSearchValue, 1) != 0;
    settings.autoShow = readInteger(*store, kAutoShowValue, 1) != 0;
    settings.characterPanel = readInteger(*store, kCharacterPanelValue, 1) != 0;
    return settings;
}

// There are two separate writes, each synced. If the size fails, the name is already stored.
void SettingsStore::writeFont(const QString &name, int32_t size)
{
    const auto store = open();
    write(*store, kFontNameValue, name);
    write(*store, kFontSizeValue, size);
}

void SettingsStore::writeHistoryCapacity(int32_t capacity)
{
    const auto store = open();
    write(*store, kHistoryCapacityValue, capacity);
}

int8_t SettingsStore::searchModeValue(std::optional<SearchMode> mode) const
{
    // For nullopt this returns -1 unless start-up found a mode value that no mode has.
    return mode ? static_cast<int8_t>(*mode) : m_valueOfNoMode;
}

void SettingsStore::writeSearchMode(std::optional<SearchMode> mode)
{
    const auto store = open();
    // The signed byte is widened before it is stored, so -1 is written as -1, not as 255.
    write(*store, kSearchModeValue, static_cast<int32_t>(searchModeValue(mode)));
}

void SettingsStore::writeSelectionLookUp(bool on)
{
    const auto store = open();
    write(*store, kSelectionLookUpValue, on ? 1 : 0);
}

WindowLayout SettingsStore::readWindowLayout()
{
    const auto store = open();
    WindowLayout layout;
    const QVariant geometry = store->value(kWindowGeometryValue);
    // Only a byte array counts as a geometry. A value of any other kind leaves it empty, and the
    // window then uses its first-start layout.
    if (geometry.typeId() == QMetaType::QByteArray) {
        layout.geometry = geometry.toByteArray();
    }
    bool ok = false;
    const int width = store->value(kListWidthValue).toInt(&ok);
    // A missing or non-numeric width, or one of zero or less, gives 0 (none kept).
    layout.listWidth = ok && width > 0 ? width : 0;
    return layout;
}

void SettingsStore::writeWindowLayout(const WindowLayout &layout)
{
    const auto store = open();
    write(*store, kWindowGeometryValue, layout.geometry);
    write(*store, kListWidthValue, layout.listWidth);
}

void SettingsStore::writeFold(bool on)
{
    const auto store = open();
    write(*store, kFoldValue, on ? 1 : 0);
}

void SettingsStore::writeLiveSearch(bool on)
{
    const auto store = open();
    write(*store, kLiveSearchValue, on ? 1 : 0);
}

void SettingsStore::writeAutoShow(bool on)
{
    const auto store = open();
    write(*store, kAutoShowValue, on ? 1 : 0);
}

PageSettings SettingsStore::readPageSettings()
{
    const auto store = open();
    PageSettings page;
    // Absent values stay absent; a value that is no number counts as absent.
    const auto integer = [&store](const QString &name, int32_t absent) {
        bool ok = false;
        const int32_t value = store->value(name).toInt(&ok);
        return ok ? value : absent;
    };
    // The zoom is forced into -6..20: a stored 35 reads as 20, and a missing one reads as 0.
    page.zoom = std::clamp(integer(kZoomValue, 0), kMinZoom, kMaxZoom);
    page.toneColours = integer(kToneColoursValue, 1) != 0;
    page.pickedOnly = integer(kPickedOnlyValue, 0) != 0;
    return page;
}

void SettingsStore::writeZoom(int32_t steps)
{
    const auto store = open();
    write(*store, kZoomValue, steps);
}

void SettingsStore::writeToneColours(bool on)
{
    const auto store = open();
    write(*store, kToneColoursValue, on ? 1 : 0);
}

void SettingsStore::writePickedOnly(bool on)
{
    const auto store = open();
    write(*store, kPickedOnlyValue, on ? 1 : 0);
}

void SettingsStore::writeCharacterPanel(bool on)
{
    const auto store = open();
    write(*store, kCharacterPanelValue, on ? 1 : 0);
}

// A missing value is written with the default and the default is returned. A value that is present
// is accepted only as text or as an integer type; any other kind raises.
int32_t SettingsStore::readInteger(QSettings &store, const QString &name, int32_t defaultValue)
{
    if (!store.contains(name)) {
        write(store, name, defaultValue);
        return defaultValue;
    }
    const QVariant value = store.value(name);
    bool ok = false;
    qlonglong number = 0;
    if (value.typeId() == QMetaType::QString) {
        // Text is trimmed and read in base 10, so a hand-edited " 12 " reads as 12.
        number = value.toString().trimmed().toLongLong(&ok, 10);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt ||
               value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong) {
        number = value.toLongLong(&ok);
    }
    // A 32-bit value, written signed or unsigned.
    if (!ok || number < INT32_MIN || number > static_cast<qlonglong>(UINT32_MAX)) {
        throw InvalidDataType(name);
    }
    // Values above INT32_MAX wrap as unsigned 32-bit: 4294967295 reads as -1, while 4294967296 is
    // out of range and raises.
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

QString SettingsStore::readString(QSettings &store, const QString &name, const QString &defaultValue)
{
    if (!store.contains(name)) {
        write(store, name, defaultValue);
        return defaultValue;
    }
    const QVariant value = store.value(name);
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    // An INI store reads an unquoted "a, b" as a list. Its parts are joined with a comma and a
    // space.
    if (value.typeId() == QMetaType::QStringList) {
        // A text with commas, written by hand without quotes.
        return value.toStringList().join(QStringLiteral(", "));
    }
    throw InvalidDataType(name);
}

// Each write is synced at once, so the status checked next belongs to this write, and a failure
// raises naming the value.
void SettingsStore::write(QSettings &store, const QString &name, const QVariant &value)
{
    store.setValue(name, value);
    store.sync();
    if (store.status() != QSettings::NoError) {
        throw FailedToSetData(name);
    }
}

} // namespace lexivo
